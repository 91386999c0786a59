// The "bytecode" D3DX hands to CreateVertexShader / CreatePixelShader: a
// small container around the program of one stage, in one of two kinds.
//
//   word 0   version token: D3DVS_VERSION(x, y) or D3DPS_VERSION(x, y)
//   word 1   the kind's tag: kShaderContainerTag (SPIR-V, from HLSL) or
//            kShaderTokensTag (Direct3D 9 shader tokens, from assembly)
//   word 2   payload word count N (N > 0)
//   word 3.. N payload words (SPIR-V, then whatever the producer appends;
//            or the token stream from its version token to its end token,
//            shader_tokens.h)
//
// The front checks the header and copies 3 + N words; the driver receives
// them all.
//
// What D3DX puts in the SPIR-V (glslang's HLSL front end, Direct3D 9 mode):
//   - Constants: one uniform block (the only Block-decorated struct in the
//     Uniform storage class, named "$Global"; its Binding number means
//     nothing). A member at Offset 16 * n reads float register cn of the
//     shader's stage, as SetVertexShaderConstantF / SetPixelShaderConstantF
//     wrote it; struct members and array elements start on registers of
//     their own (D3DX pads struct members to four floats, so the block
//     keeps std140 layout), matrices take one register per column (default packing,
//     so mul(v, M) finds transpose(M) in its registers) or per row
//     (row_major). Ints and bools arrive as floats. Members the shader
//     does not read are not in the block.
//   - Samplers: combined image samplers; Binding n reads sampler stage n
//     (pixel shaders) or D3DVERTEXTEXTURESAMPLER0 + n (vertex shaders).
//     Samplers the shader never reads are not in the module.
//   - Inputs and outputs keep their HLSL semantics as HlslSemanticGOOGLE
//     decorations; their Location numbers follow declaration order only, so
//     link stages and vertex declarations by semantic.
#pragma once

#include <d3d9.h>

namespace platform::d3d9 {

constexpr DWORD kShaderContainerTag = MAKEFOURCC('S', 'P', 'V', '9');
constexpr DWORD kShaderTokensTag = MAKEFOURCC('T', 'O', 'K', '9');
constexpr DWORD kShaderContainerHeaderWords = 3;
constexpr DWORD kShaderContainerMaxPayload = 1u << 24;

// Words of the whole container, or 0 when the header is not one of a shader
// of the given kind (`vertex`: version token 0xFFFE...., else 0xFFFF....).
inline DWORD ShaderContainerWords(const DWORD* words, bool vertex) {
  if (words == nullptr) return 0;
  const DWORD kind = words[0] & 0xFFFF0000u;
  if (kind != (vertex ? 0xFFFE0000u : 0xFFFF0000u)) return 0;
  if (words[1] != kShaderContainerTag && words[1] != kShaderTokensTag) return 0;
  if (words[2] == 0 || words[2] > kShaderContainerMaxPayload) return 0;
  return kShaderContainerHeaderWords + words[2];
}

// Whether a container (whose header ShaderContainerWords accepted) holds
// shader tokens rather than SPIR-V.
inline bool ShaderContainerHoldsTokens(const DWORD* words) { return words[1] == kShaderTokensTag; }

}  // namespace platform::d3d9
