// IEEE 754 binary16 conversions. Float to half rounds to nearest, ties to
// even, through subnormals; overflow gives infinity, NaN stays NaN.
#include <d3dx9math.h>

#include <cstdint>
#include <cstring>

WORD WINAPI D3DXFloat32To16Bits(FLOAT value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const std::uint32_t sign = (bits >> 16) & 0x8000u;
  const std::uint32_t exponent = (bits >> 23) & 0xFFu;
  std::uint32_t mantissa = bits & 0x7FFFFFu;

  if (exponent == 0xFF) {  // infinity or NaN (a NaN keeps a mantissa bit)
    return static_cast<WORD>(sign | 0x7C00u | (mantissa ? 0x200u | (mantissa >> 13) : 0u));
  }
  const int halfExponent = static_cast<int>(exponent) - 127 + 15;
  if (halfExponent >= 31) return static_cast<WORD>(sign | 0x7C00u);
  if (halfExponent <= 0) {
    // Subnormal half (or zero): shift the full mantissa into place and round.
    if (halfExponent < -10) return static_cast<WORD>(sign);
    mantissa |= 0x800000u;
    const unsigned shift = static_cast<unsigned>(14 - halfExponent);
    std::uint32_t half = mantissa >> shift;
    const std::uint32_t rest = mantissa & ((1u << shift) - 1u);
    const std::uint32_t halfway = 1u << (shift - 1);
    if (rest > halfway || (rest == halfway && (half & 1u))) ++half;
    return static_cast<WORD>(sign | half);
  }
  std::uint32_t half = (static_cast<std::uint32_t>(halfExponent) << 10) | (mantissa >> 13);
  const std::uint32_t rest = mantissa & 0x1FFFu;
  // A carry out of the mantissa moves into the exponent, up to infinity.
  if (rest > 0x1000u || (rest == 0x1000u && (half & 1u))) ++half;
  return static_cast<WORD>(sign | half);
}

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
