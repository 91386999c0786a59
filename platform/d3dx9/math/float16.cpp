// IEEE 754 binary16 conversions. Float to half rounds to nearest, ties to
// even, through subnormals; overflow gives infinity, NaN stays NaN (see
// half.h).
#include <d3dx9math.h>

#include <cstdint>
#include <cstring>

#include "platform/d3dx9/math/half.h"


WORD WINAPI D3DXFloat32To16Bits(FLOAT value) { return platform::d3dx9::HalfFromFloat(value); }

FLOAT WINAPI D3DXFloat16BitsTo32(WORD value) {
  const std::uint32_t sign = (static_cast<std::uint32_t>(value) & 0x8000u) << 16;
  const std::uint32_t exponent = (value >> 10) & 0x1Fu;
  std::uint32_t mantissa = value & 0x3FFu;
  std::uint32_t bits;
  if (exponent == 0x1F) {
    bits = sign | 0x7F800000u | (mantissa << 13);
  } else if (exponent != 0) {
    bits = sign | ((exponent + 127 - 15) << 23) | (mantissa << 13);
  } else if (mantissa == 0) {
    bits = sign;
  } else {
    int e = 1;
    while (!(mantissa & 0x400u)) {
      mantissa <<= 1;
      --e;
    }
    mantissa &= 0x3FFu;
    bits = sign | (static_cast<std::uint32_t>(e + 127 - 15) << 23) | (mantissa << 13);
  }
  FLOAT out;
  std::memcpy(&out, &bits, sizeof out);
  return out;
}

D3DXFLOAT16* WINAPI D3DXFloat32To16Array(D3DXFLOAT16* pOut, const FLOAT* pIn, UINT n) {
  for (UINT i = 0; i < n; ++i) pOut[i].value = D3DXFloat32To16Bits(pIn[i]);
  return pOut;
}

FLOAT* WINAPI D3DXFloat16To32Array(FLOAT* pOut, const D3DXFLOAT16* pIn, UINT n) {
  // Backwards when the float output overlaps the halves it is read from.
  for (UINT i = n; i-- > 0;) pOut[i] = D3DXFloat16BitsTo32(pIn[i].value);
  return pOut;
}
