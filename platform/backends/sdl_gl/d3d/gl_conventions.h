// Where Direct3D 9's conventions meet GL's, once for every program the
// driver links (converted shaders and fixed function alike):
//   - clip-space z runs over [0, 1] (glClipControl where GL has it, else
//     z' = 2z - w here);
//   - pixel centres lie on integer coordinates: positions move half a pixel;
//   - rows: offscreen targets keep the Direct3D top row first, so y flips;
//     the window's own framebuffer keeps GL's bottom row first and does not.
// The driver fills the block per target and viewport (gl_draw.cpp); the
// front-face winding flips with y.
#pragma once

namespace platform::d3d9::gl {

// dx_fixup: x = 1 / viewport width, y = 1 / viewport height, z = y scale
// (-1 offscreen, +1 window), w = 1 when z must go from [0, 1] to [-1, 1].
// dx_viewport: the Direct3D viewport (x, y, width, height) for
// pre-transformed vertices.
inline constexpr const char* kTargetBlockName = "dx_Target";
inline constexpr const char* kTargetGlsl =
    "layout(std140) uniform dx_Target {\n"
    "  vec4 dx_fixup;\n"
    "  vec4 dx_viewport;\n"
    "};\n"
    "vec4 dx_ToTarget(vec4 p) {\n"
    "  return vec4(p.x + p.w * dx_fixup.x, dx_fixup.z * (p.y - p.w * dx_fixup.y),\n"
    "              p.z + dx_fixup.w * (p.z - p.w), p.w);\n"
    "}\n";

// dx_Clip: the six user clip planes as a vertex shader sees them, in
// Direct3D's clip space (Direct3D 9 dots them with the shader's output
// position, so they meet the position before dx_ToTarget). A converted
// vertex shader writes the clip distances only in its clipping variant
// (kClippingDefine, for draws with any D3DRS_CLIPPLANEENABLE bit): on
// llvmpipe six written distances make every first draw of the program
// compile a clipper for them, about ten milliseconds, and most programs
// never clip. The variant writes all six and a draw enables only the
// GL_CLIP_DISTANCEi the state names; the planes it leaves off are sent as
// zero, a distance that never cuts: llvmpipe cuts by every distance a
// shader writes when no GL_CLIP_DISTANCEi is on.
inline constexpr const char* kClipBlockName = "dx_Clip";
inline constexpr const char* kClippingDefine = "DX_CLIPPING";
inline constexpr const char* kClipGlsl =
    "#ifdef DX_CLIPPING\n"
    "layout(std140) uniform dx_Clip {\n"
    "  vec4 dx_clipPlanes[6];\n"
    "};\n"
    "void dx_WriteClipDistances(vec4 p) {\n"  // constant indices size gl_ClipDistance
    "  gl_ClipDistance[0] = dot(p, dx_clipPlanes[0]);\n"
    "  gl_ClipDistance[1] = dot(p, dx_clipPlanes[1]);\n"
    "  gl_ClipDistance[2] = dot(p, dx_clipPlanes[2]);\n"
    "  gl_ClipDistance[3] = dot(p, dx_clipPlanes[3]);\n"
    "  gl_ClipDistance[4] = dot(p, dx_clipPlanes[4]);\n"
    "  gl_ClipDistance[5] = dot(p, dx_clipPlanes[5]);\n"
    "}\n"
    "#endif\n";

// dx_BumpEnv: each texture stage's bump environment, from its stage
// states, for texbem, texbeml and bem: dx_bumpMat[stage] = (MAT00, MAT01,
// MAT10, MAT11), dx_bumpLum[stage] = (LSCALE, LOFFSET, 0, 0). The driver
// fills it at the draw that follows a change.
inline constexpr const char* kBumpEnvBlockName = "dx_BumpEnv";
inline constexpr const char* kBumpEnvGlsl =
    "layout(std140) uniform dx_BumpEnv {\n"
    "  vec4 dx_bumpMat[8];\n"
    "  vec4 dx_bumpLum[8];\n"
    "};\n";
constexpr unsigned kBumpEnvStages = 8;

// ps_1_x keeps every arithmetic result, and the constants it reads, within
// [-kPixelShader1xMaxValue, kPixelShader1xMaxValue]; the caps report the same
// value (D3DCAPS9::PixelShader1xMaxValue).
constexpr float kPixelShader1xMaxValue = 1.0f;

// Uniform block bindings of every program.
constexpr unsigned kVertexConstantsBinding = 0;
constexpr unsigned kPixelConstantsBinding = 1;
constexpr unsigned kTargetBinding = 2;
constexpr unsigned kClipBinding = 3;
constexpr unsigned kVertexIntegersBinding = 4;
constexpr unsigned kPixelIntegersBinding = 5;
constexpr unsigned kBumpEnvBinding = 6;

// A stage's integer and boolean registers as one block (assembled shaders
// read them; HLSL's arrive as floats): i0..i15 as ivec4, then b0..b15 four
// to an ivec4, non-zero for TRUE.
constexpr unsigned kIntegerRegisters = 16;
constexpr unsigned kBooleanRegisters = 16;
constexpr unsigned kIntegerBlockRegisters = kIntegerRegisters + kBooleanRegisters / 4;
inline constexpr const char* kVertexIntegersBlock = "dx_VsIntegers";
inline constexpr const char* kPixelIntegersBlock = "dx_PsIntegers";

}  // namespace platform::d3d9::gl
