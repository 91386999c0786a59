// What this machine's GL can really do, probed through a context once per
// GL and kept on disk (gl_abilities_file.h). Every Check* answer and every
// caps field that depends on the GL comes from here.
#pragma once

#include <d3d9.h>

#include <string>
#include <vector>

#include "platform/backends/sdl_gl/d3d/gl_formats.h"

namespace platform::host::sdl {
class SdlHost;
}

namespace platform::d3d9::gl {

struct FormatAbilities {
  const GlFormat* format = nullptr;
  bool texture = false;       // a sampled texture can be made
  bool renderTarget = false;  // colour formats: a complete framebuffer with it attached
  bool depthStencil = false;  // depth formats: a complete framebuffer with a renderbuffer of it
  std::vector<int> sampleCounts;  // ascending, each > 1, up to 16
};

struct GlAbilities {
  std::string renderer;  // GL_RENDERER
  UINT maxTextureSize = 0;
  UINT maxRenderbufferSize = 0;
  float maxAnisotropy = 1.0f;
  bool s3tc = false;
  bool clipControl = false;
  bool swapImmediate = false;  // SetSwapInterval(0) accepted
  bool swapOne = false;        // SetSwapInterval(1) accepted
  std::vector<FormatAbilities> formats;

  const FormatAbilities* Find(D3DFORMAT format) const;
};

// Fills what `out` says of the GL itself from the context current now;
// the swap intervals stay as they are (presents go through the host).
void ProbeCurrentContext(GlAbilities& out);
// Fills the swap intervals of `out`: the ones the host can honour, through
// swap control or by pacing presents. Leaves the host's context current on
// its anchor.
void ProbeSwapIntervals(host::sdl::SdlHost& host, GlAbilities& out);

}  // namespace platform::d3d9::gl
