// DXT1-5 blocks decoded: two RGB565 end colours and 2-bit indices for the
// colour, then (DXT2/3) explicit 4-bit alpha or (DXT4/5) two end alphas and
// 3-bit indices.
#include "platform/d3dx9/tex/image_source.h"

#include <cstdint>

namespace platform::d3dx9 {
namespace {

// Each field is divided by its own maximum, so full intensity is exactly 1 in the 6-bit green as
// well as the 5-bit red and blue. 0xF800 becomes (1, 0, 0).
void Expand565(std::uint16_t c, float* rgb) {
  rgb[0] = static_cast<float>((c >> 11) & 31) / 31.0f;
  rgb[1] = static_cast<float>((c >> 5) & 63) / 63.0f;
  rgb[2] = static_cast<float>(c & 31) / 31.0f;
}

void ColourBlock(const BYTE* b, bool fourColours, float texels[16][4]) {
  const std::uint16_t c0 = static_cast<std::uint16_t>(b[0] | (b[1] << 8));
  const std::uint16_t c1 = static_cast<std::uint16_t>(b[2] | (b[3] << 8));
  float palette[4][4] = {};
  Expand565(c0, palette[0]);
  Expand565(c1, palette[1]);
  for (int i = 0; i < 4; ++i) palette[i][3] = 1.0f;
  // In DXT1 the order of the end colours selects the mode, and equal colours fall into the
  // three-colour one. The other formats force four colours whatever the order.
  if (fourColours || c0 > c1) {
    for (int k = 0; k < 3; ++k) {
      palette[2][k] = (2 * palette[0][k] + palette[1][k]) / 3;
      palette[3][k] = (palette[0][k] + 2 * palette[1][k]) / 3;
    }
  } else {
    for (int k = 0; k < 3; ++k) palette[2][k] = (palette[0][k] + palette[1][k]) / 2;
    palette[3][3] = 0.0f;  // DXT1's transparent black
  }
  const std::uint32_t bits = static_cast<std::uint32_t>(b[4]) | (b[5] << 8) | (b[6] << 16) |
                             (static_cast<std::uint32_t>(b[7]) << 24);
  // Texel 0 uses the lowest two bits, texel 15 the highest.
  for (int t = 0; t < 16; ++t)
    for (int k = 0; k < 4; ++k) texels[t][k] = palette[(bits >> (2 * t)) & 3][k];
}

}  // namespace

void DecodeDxtBlock(D3DFORMAT format, const BYTE* block, float texels[16][4]) {
  if (format == D3DFMT_DXT1) {
    ColourBlock(block, false, texels);
    return;
  }
  // The colour half follows the 8 alpha bytes. It must be decoded first because it sets every
  // texel's alpha to 1, which the code below then overwrites.
  ColourBlock(block + 8, true, texels);
  if (format == D3DFMT_DXT2 || format == D3DFMT_DXT3) {
    // The low nibble comes first: texel 5 is the high nibble of block[2].
    for (int t = 0; t < 16; ++t) texels[t][3] = static_cast<float>((block[t / 2] >> (4 * (t % 2))) & 15) / 15.0f;
    return;
  }
  float alpha[8];
  alpha[0] = block[0] / 255.0f;
  alpha[1] = block[1] / 255.0f;
  // A larger first alpha gives six blends in sevenths; otherwise there are four in fifths plus
  // exact 0 and 1.
  if (block[0] > block[1]) {
    for (int i = 1; i < 7; ++i) alpha[i + 1] = ((7 - i) * alpha[0] + i * alpha[1]) / 7;
  } else {
    for (int i = 1; i < 5; ++i) alpha[i + 1] = ((5 - i) * alpha[0] + i * alpha[1]) / 5;
    alpha[6] = 0.0f;
    alpha[7] = 1.0f;
  }
  std::uint64_t bits = 0;
  for (int i = 0; i < 6; ++i) bits |= static_cast<std::uint64_t>(block[2 + i]) << (8 * i);
  for (int t = 0; t < 16; ++t) texels[t][3] = alpha[(bits >> (3 * t)) & 7];
}

}  // namespace platform::d3dx9
