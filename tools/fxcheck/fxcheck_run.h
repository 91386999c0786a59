// fxcheck --run: the effect created on the GL driver and every pass drawn
// once. A file can compile and still not run: the converted GLSL may not
// compile or link, a pair may need more samplers or varyings than GL gives.
#pragma once

#include <d3dx9.h>

#include <string>

namespace fxcheck {

struct RunOptions {
  bool run = false;
  std::string imageFolder;  // --image: each pass's picture as <technique>_<pass>.png; empty: none
};

// Exit statuses of a run, as fxcheck's own.
enum class RunResult {
  AllDrawn = 0,
  Failed = 1,        // no GL device, the effect was not created, or a pass did not draw
  NoImageFolder = 2,  // --image names a folder that cannot be made: a bad argument
};

// Creates a hidden window and a device on the GL driver (no screen needed:
// SDL's offscreen video driver unless SDL_VIDEODRIVER names another),
// creates the effect from `file` as D3DXCreateEffectFromFile does, and for
// every technique and pass draws one quad that covers the target, with the
// parameters at their initial values (a matrix left all zero becomes the
// identity, so the quad stays in view) and a small checker texture in every
// unbound 2D texture parameter. Prints a line per pass to standard output:
// "drawn", or the failing call with its result and the driver's message.
RunResult RunEffect(const std::string& file, const D3DXMACRO* macros, ID3DXInclude* include,
                    const RunOptions& options);

}  // namespace fxcheck
