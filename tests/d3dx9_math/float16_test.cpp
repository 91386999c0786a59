// 16-bit floats: exact values, round to nearest even at the tie points,
// subnormals, overflow, and the arrays.
#include <d3dx9math.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

// The conversion spelled out field by field, written apart from the
// library's: sign, exponent, mantissa, and the rounding of what is cut off.
WORD ReferenceHalf(float value) {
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

TEST(D3DXFloat16Test, AgreesWithTheFieldByFieldConversionAcrossAllFloats) {
  // Every 251st bit pattern: all exponents, both signs, mantissas near and at the ties.
  for (std::uint64_t bits = 0; bits <= 0xFFFFFFFFull; bits += 251) {
    const std::uint32_t b = static_cast<std::uint32_t>(bits);
    float value;
    std::memcpy(&value, &b, 4);
    if (std::isnan(value)) {
      ASSERT_TRUE(std::isnan(D3DXFloat16BitsTo32(D3DXFloat32To16Bits(value))));
      continue;
    }
    ASSERT_EQ(D3DXFloat32To16Bits(value), ReferenceHalf(value)) << std::hex << b;
  }
  // The rounding points of every exponent: just below, at and just above
  // each place where the cut-off bits are worth half of the last kept bit.
  for (std::uint32_t sign : {0u, 0x80000000u})
    for (std::uint32_t exponent = 0; exponent < 255; ++exponent)
      for (std::uint32_t high : {0u, 0x2000u, 0x7FE000u, 0x3FE000u})
        for (int place = 0; place < 23; ++place)
          for (int offset : {-1, 0, 1}) {
            const std::uint32_t low = (1u << place) + static_cast<std::uint32_t>(offset);
            const std::uint32_t b = sign | (exponent << 23) | ((high | low) & 0x7FFFFFu);
            float value;
            std::memcpy(&value, &b, 4);
            ASSERT_EQ(D3DXFloat32To16Bits(value), ReferenceHalf(value)) << std::hex << b;
          }
}

TEST(D3DXFloat16Test, ConversionsRoundToNearestEven) {
  struct Case {
    float in;
    WORD bits;
  } cases[] = {
      {0.0f, 0x0000},
      {-0.0f, 0x8000},
      {1.0f, 0x3C00},
      {-2.0f, 0xC000},
      {0.5f, 0x3800},
      {65504.0f, 0x7BFF},                  // the largest half
      {65520.0f, 0x7C00},                  // halfway to the next: rounds to infinity
      {65519.0f, 0x7BFF},
      {1e9f, 0x7C00},
      {1.0f + 1.0f / 2048, 0x3C00},        // tie between 1 and 1+2^-10: even (1)
      {1.0f + 3.0f / 2048, 0x3C02},        // tie between 1+2^-10 and 1+2^-9: even (+2)
      {1.0f + 1.0f / 2048 + 1e-7f, 0x3C01},  // just past the tie
      {0.1f, 0x2E66},
      {0.33333334f, 0x3555},
      {6.1035156e-5f, 0x0400},             // smallest normal
      {5.9604645e-8f, 0x0001},             // smallest subnormal, 2^-24
      {2.9802322e-8f, 0x0000},             // 2^-25: tie, even (0)
      {4.4703484e-8f, 0x0001},             // 1.5 * 2^-25: nearer 2^-24
      {8.940697e-8f, 0x0002},              // 1.5 * 2^-24: tie, even (2)
      {6.0975552e-5f, 0x03FF},             // largest subnormal
      {std::numeric_limits<float>::infinity(), 0x7C00},
      {-std::numeric_limits<float>::infinity(), 0xFC00},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(D3DXFloat32To16Bits(c.in), c.bits) << c.in;
    const float back = D3DXFloat16BitsTo32(c.bits);
    const WORD again = D3DXFloat32To16Bits(back);
    EXPECT_EQ(again, c.bits) << "round trip of " << std::hex << c.bits;
  }
  EXPECT_TRUE(std::isnan(D3DXFloat16BitsTo32(D3DXFloat32To16Bits(std::nanf("")))));
  EXPECT_EQ(D3DXFloat16BitsTo32(0x0001), std::ldexp(1.0f, -24));
  EXPECT_EQ(D3DXFloat16BitsTo32(0x3555), 0.333251953125f);
}

TEST(D3DXFloat16Test, TypeAndArrays) {
  D3DXFLOAT16 half = 0.75f;
  EXPECT_EQ(half.value, 0x3A00);
  EXPECT_EQ(static_cast<float>(half), 0.75f);
  EXPECT_TRUE(D3DXFLOAT16(0.0f) == D3DXFLOAT16(-0.0f));
  EXPECT_FALSE(D3DXFLOAT16(std::nanf("")) == D3DXFLOAT16(std::nanf("")));

  const float in[4] = {1.0f, -0.5f, 2.0f, 1e-3f};
  D3DXFLOAT16 halves[4];
  EXPECT_EQ(D3DXFloat32To16Array(halves, in, 4), halves);
  float out[4];
  EXPECT_EQ(D3DXFloat16To32Array(out, halves, 4), out);
  EXPECT_EQ(out[0], 1.0f);
  EXPECT_EQ(out[1], -0.5f);
  EXPECT_EQ(out[2], 2.0f);
  EXPECT_NEAR(out[3], 1e-3f, 1e-6f);
}

}  // namespace
