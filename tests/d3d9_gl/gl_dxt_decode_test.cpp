// The DXT decoder a GL without S3TC stores textures through: each block
// kind's palette and alpha modes against values worked out by hand.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "platform/backends/sdl_gl/d3d/gl_dxt_decode.h"

namespace gl_test {
namespace {

using Texel = std::array<int, 4>;  // R, G, B, A

std::vector<Texel> Decode(D3DFORMAT format, const std::vector<BYTE>& block) {
  std::vector<std::uint8_t> rgba(16 * 4);
  EXPECT_TRUE(platform::d3d9::gl::DecodeDxtBlocks(format, block.data(), 1, 1, static_cast<UINT>(block.size()),
                                                  rgba.data(), 4));
  std::vector<Texel> texels;
  for (int i = 0; i < 16; ++i) texels.push_back({rgba[i * 4], rgba[i * 4 + 1], rgba[i * 4 + 2], rgba[i * 4 + 3]});
  return texels;
}

TEST(DxtDecodeTest, PalettesAndAlphaModesOfEachBlockKind) {
  // Red and blue ends, texels 0..3 take indices 0..3.
  const std::vector<BYTE> fourColours = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0, 0, 0};
  std::vector<Texel> t = Decode(D3DFMT_DXT1, fourColours);
  EXPECT_EQ(t[0], (Texel{255, 0, 0, 255}));
  EXPECT_EQ(t[1], (Texel{0, 0, 255, 255}));
  EXPECT_EQ(t[2], (Texel{170, 0, 85, 255}));
  EXPECT_EQ(t[3], (Texel{85, 0, 170, 255}));
  // Colour 0 <= colour 1: the midpoint and transparent black.
  const std::vector<BYTE> threeColours = {0x1F, 0x00, 0x00, 0xF8, 0xE4, 0, 0, 0};
  t = Decode(D3DFMT_DXT1, threeColours);
  EXPECT_EQ(t[2], (Texel{128, 0, 128, 255}));
  EXPECT_EQ(t[3], (Texel{0, 0, 0, 0}));

  // DXT3: four explicit bits of alpha per texel, low nibble first.
  std::vector<BYTE> explicitAlpha = {0xF0, 0x08, 0, 0, 0, 0, 0, 0};
  explicitAlpha.insert(explicitAlpha.end(), fourColours.begin(), fourColours.end());
  t = Decode(D3DFMT_DXT3, explicitAlpha);
  EXPECT_EQ(t[0][3], 0);
  EXPECT_EQ(t[1][3], 255);
  EXPECT_EQ(t[2][3], 136);
  EXPECT_EQ(t[0][0], 255);  // colours always in four-colour mode

  // DXT5: eight steps between 255 and 0, or six between 0 and 255 plus 0 and 255.
  std::vector<BYTE> eightSteps = {255, 0, 0x88, 0, 0, 0, 0, 0};
  eightSteps.insert(eightSteps.end(), fourColours.begin(), fourColours.end());
  t = Decode(D3DFMT_DXT5, eightSteps);
  EXPECT_EQ(t[0][3], 255);
  EXPECT_EQ(t[1][3], 0);
  EXPECT_EQ(t[2][3], 219);
  // Texels 0..2 take indices 2, 6, 7.
  std::vector<BYTE> sixSteps = {0, 255, 0xF2, 0x01, 0, 0, 0, 0};
  sixSteps.insert(sixSteps.end(), fourColours.begin(), fourColours.end());
  t = Decode(D3DFMT_DXT5, sixSteps);
  EXPECT_EQ(t[0][3], 51);
  EXPECT_EQ(t[1][3], 0);
  EXPECT_EQ(t[2][3], 255);

  std::vector<std::uint8_t> rgba(64);
  EXPECT_FALSE(platform::d3d9::gl::DecodeDxtBlocks(D3DFMT_A8R8G8B8, fourColours.data(), 1, 1, 8, rgba.data(), 4));
}

}  // namespace
}  // namespace gl_test
