// Shader tokens to GLSL 330, shaped exactly as the SPIR-V path shapes its
// output (gl_shader_convert.h) so that an assembled stage links with a
// compiled one: the same vertex input and varying names by usage, the
// stage's float registers as its uniform block (dx_VsConstants.c[n] /
// dx_PsConstants.c[n]), the same sampler names and units, and the same
// main around the shader's own (target conventions, clip distances, alpha
// test).
//
// Registers become GLSL globals of the same names (r0, a0, aL, p0); the
// shader's `def` values shadow the block's registers; subroutines
// (label ... ret) become functions. Integer and boolean registers come
// from the stage's integer block (gl_conventions.h) unless defi / defb
// define them.
#pragma once

#include <d3d9.h>

#include <string>
#include <vector>

#include "platform/backends/sdl_gl/d3d/gl_shader_convert.h"

namespace platform::d3d9::gl {

// Translates the token stream `words` (version token to end token).
bool TranslateShaderTokens(ShaderStage stage, const DWORD* words, size_t count, ConvertedShader* out,
                           std::string* error);

}  // namespace platform::d3d9::gl
