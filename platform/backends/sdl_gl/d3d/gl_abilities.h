// What this machine's GL can really do, asked once through the host's
// context when the driver starts. Every Check* answer and every caps field
// that depends on the GL comes from here.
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

// Fills `out` from the host's context; false when the host has none.
bool ProbeGlAbilities(host::sdl::SdlHost& host, GlAbilities& out);
// Fills what `out` says of the GL itself from the context current now;
// the swap intervals stay as they are (presents go through the host).
void ProbeCurrentContext(GlAbilities& out);

}  // namespace platform::d3d9::gl
