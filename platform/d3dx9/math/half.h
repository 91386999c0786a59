// Float to IEEE binary16, round to nearest even, in a few integer and one
// float operation, for the loops that convert every texel. After Fabian
// Giesen's public-domain "float_to_half_fast3_rtne": subnormal results come
// from one float addition that lets the FPU's own rounding place the bits.
#pragma once

#include <cstdint>
#include <cstring>

namespace platform::d3dx9 {

inline std::uint16_t HalfFromFloat(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, 4);
  const std::uint32_t sign = bits & 0x80000000u;
  bits ^= sign;
  std::uint32_t half;
  if (bits >= (127u + 16u) << 23) {  // too large for a half: infinity, or a NaN stays a NaN
    half = bits > 0x7F800000u ? 0x7E00u : 0x7C00u;
  } else if (bits < 113u << 23) {  // a subnormal half or zero
    // Adding 2^-1 (as the constant's exponent places it) shifts the half's
    // ten mantissa bits to the bottom of the float's, rounded by the FPU.
    constexpr std::uint32_t magicBits = ((127u - 15u) + (23u - 10u) + 1u) << 23;
    float magic, shifted;
    std::memcpy(&magic, &magicBits, 4);
    std::memcpy(&shifted, &bits, 4);
    shifted += magic;
    std::uint32_t out;
    std::memcpy(&out, &shifted, 4);
    half = out - magicBits;
  } else {
    const std::uint32_t odd = (bits >> 13) & 1u;  // ties go to the even mantissa
    bits += ((15u - 127u) << 23) + 0xFFFu + odd;
    half = bits >> 13;
  }
  return static_cast<std::uint16_t>(half | (sign >> 16));
}

}  // namespace platform::d3dx9
