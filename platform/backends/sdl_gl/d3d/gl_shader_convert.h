// Shader containers to GLSL: the SPIR-V inside is converted with
// SPIRV-Cross when the program creates the shader, and reshaped so that
// GL links it the way Direct3D 9 binds shaders:
//   - vertex inputs are named after their HLSL semantic ("dx_in_NORMAL0"),
//     so the vertex binder matches them to declaration elements by usage;
//   - varyings are named after their semantic ("dx_v_TEXCOORD0") and cross
//     between stages as vec4, so vertex outputs reach pixel inputs by
//     semantic, never by declaration order, and of any width (a float2
//     output read as float4 gives (x, y, 0, 1), as on Direct3D);
//   - the vertex output with semantic POSITION becomes gl_Position and goes
//     through the target conventions (gl_conventions.h), after it has
//     written the clip distances of the user clip planes (dx_Clip);
//   - each stage's constant registers are its own uniform block
//     (dx_VsConstants / dx_PsConstants), samplers keep their register.
#pragma once

#include <d3d9.h>

#include <string>
#include <vector>

#include "platform/d3d9/driver.h"

namespace platform::d3d9::gl {

// A vertex input or varying: Direct3D usage and index, and its GLSL name.
struct ShaderInput {
  BYTE usage = D3DDECLUSAGE_POSITION;
  BYTE usageIndex = 0;
  std::string name;
};

// A sampler the shader reads: its GLSL name, GL texture unit and the
// texture kind it expects (2D, 3D or cube).
enum class SamplerKind { Texture2D, Texture3D, Cube };
struct ShaderSampler {
  std::string name;
  UINT unit = 0;
  SamplerKind kind = SamplerKind::Texture2D;
};

struct ConvertedShader {
  ShaderStage stage = ShaderStage::Vertex;
  std::string glsl;
  std::vector<ShaderInput> inputs;   // vertex shaders: the vertex inputs
  std::vector<ShaderInput> outputs;  // vertex shaders: the varyings written (not the position)
  std::vector<ShaderSampler> samplers;
  bool alphaTested = false;  // pixel shaders: the colour output the alpha test reads
};

// GL texture units: pixel samplers 0..15 keep their number, the four
// vertex samplers come after them.
constexpr UINT kVertexSamplerUnitBase = 16;

// Converts `words` (the whole container): SPIR-V through SPIRV-Cross,
// shader tokens through gl_asm_translate.h. False with a reason in `error`
// when the payload is not a program of that stage or cannot be translated.
bool ConvertShader(ShaderStage stage, const std::vector<DWORD>& words, ConvertedShader* out, std::string* error);

// The program's main around the stage's own dx_shader_main, shared by both
// kinds of shader: a vertex shader's position meets the clip planes and the
// target's conventions (gl_conventions.h), a pixel shader's colour
// dx_ps_colour the alpha test. `copies` moves varyings in (pixel, before
// the shader) or out (vertex, after it).
std::string StageMain(bool vertex, const std::string& copies, bool alphaTested);

// A converted vertex shader's GLSL with the clip distances written
// (gl_conventions.h, kClipGlsl): what draws with user clip planes link.
std::string ClippingVariant(const std::string& vertexGlsl);

// The usage and index an HLSL semantic stands for ("TEXCOORD3" = TEXCOORD,
// 3; "COLOR" = COLOR, 0); false for a semantic with no declaration usage.
bool UsageOfSemantic(const std::string& semantic, BYTE* usage, BYTE* usageIndex);

// The GLSL names the converter and the fixed-function generator share.
std::string VertexInputName(BYTE usage, BYTE usageIndex);
std::string VaryingName(BYTE usage, BYTE usageIndex);

}  // namespace platform::d3d9::gl
