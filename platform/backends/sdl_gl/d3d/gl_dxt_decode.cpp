/*
 * Unpacks DXT blocks of 4x4 texels into plain RGBA8. DecodeDxtBlocks walks the block grid, decodes
 * each block into a local array of 16 texels in row order and copies them to their places in the
 * output. Colours are decoded first with an alpha of their own; for DXT3 and DXT5 the explicit or
 * interpolated alpha then overwrites it, so that order matters.
 */
#include "platform/backends/sdl_gl/d3d/gl_dxt_decode.h"

#include <cstring>

namespace platform::d3d9::gl {
namespace {

struct Rgba {
  std::uint8_t r, g, b, a;
};

// The top bits are repeated in the freed low bits so that the range stays full: 31 becomes 248 | 7
// = 255, and 16 becomes 128 | 4 = 132.
Rgba Expand565(std::uint16_t c) {
  const unsigned r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
  return Rgba{static_cast<std::uint8_t>((r << 3) | (r >> 2)), static_cast<std::uint8_t>((g << 2) | (g >> 4)),
              static_cast<std::uint8_t>((b << 3) | (b >> 2)), 255};
}

// Adding half the total rounds to nearest: 255 and 0 weighted 2:1 give (510 + 1) / 3 = 170.
std::uint8_t Mix(unsigned a, unsigned b, unsigned wa, unsigned wb, unsigned total) {
  return static_cast<std::uint8_t>((a * wa + b * wb + total / 2) / total);
}

// The colour half of every format: four colours from two 5:6:5 ends. DXT1
// with colour 0 <= colour 1 has three and transparent black.
void DecodeColours(const BYTE* block, bool threeColourMode, Rgba out[16]) {
  std::uint16_t c0 = 0, c1 = 0;
  std::uint32_t indices = 0;
  // memcpy avoids unaligned reads; the fields are little-endian, as the host is taken to be.
  std::memcpy(&c0, block, 2);
  std::memcpy(&c1, block + 2, 2);
  std::memcpy(&indices, block + 4, 4);
  Rgba palette[4] = {Expand565(c0), Expand565(c1), {}, {}};
  const Rgba& a = palette[0];
  const Rgba& b = palette[1];
  if (c0 > c1 || !threeColourMode) {
    palette[2] = Rgba{Mix(a.r, b.r, 2, 1, 3), Mix(a.g, b.g, 2, 1, 3), Mix(a.b, b.b, 2, 1, 3), 255};
    palette[3] = Rgba{Mix(a.r, b.r, 1, 2, 3), Mix(a.g, b.g, 1, 2, 3), Mix(a.b, b.b, 1, 2, 3), 255};
  } else {
    palette[2] = Rgba{Mix(a.r, b.r, 1, 1, 2), Mix(a.g, b.g, 1, 1, 2), Mix(a.b, b.b, 1, 1, 2), 255};
    palette[3] = Rgba{0, 0, 0, 0};
  }
  // Two bits per texel, with texel 0 in the lowest pair.
  for (int i = 0; i < 16; ++i) out[i] = palette[(indices >> (2 * i)) & 3];
}

// DXT5 alpha: two ends and eight (or six plus 0 and 255) steps, 3-bit indices.
void DecodeInterpolatedAlpha(const BYTE* block, Rgba texels[16]) {
  const unsigned a0 = block[0], a1 = block[1];
  unsigned values[8] = {a0, a1};
  if (a0 > a1) {
    // Ends 255 and 0 give values[2] = (6 * 255 + 3) / 7 = 219.
    for (unsigned i = 1; i < 7; ++i) values[i + 1] = ((7 - i) * a0 + i * a1 + 3) / 7;
  } else {
    for (unsigned i = 1; i < 5; ++i) values[i + 1] = ((5 - i) * a0 + i * a1 + 2) / 5;
    values[6] = 0;
    values[7] = 255;
  }
  std::uint64_t bits = 0;
  // Six bytes make 48 bits, exactly 16 indices of 3 bits.
  for (int i = 0; i < 6; ++i) bits |= static_cast<std::uint64_t>(block[2 + i]) << (8 * i);
  for (int i = 0; i < 16; ++i) texels[i].a = static_cast<std::uint8_t>(values[(bits >> (3 * i)) & 7]);
}

}  // namespace

bool DecodeDxtBlocks(D3DFORMAT format, const BYTE* blocks, UINT blocksWide, UINT blocksHigh, UINT pitch,
                     std::uint8_t* rgba, UINT texelsPerRow) {
  if (format != D3DFMT_DXT1 && format != D3DFMT_DXT3 && format != D3DFMT_DXT5) return false;
  const UINT blockBytes = format == D3DFMT_DXT1 ? 8 : 16;
  for (UINT by = 0; by < blocksHigh; ++by) {
    for (UINT bx = 0; bx < blocksWide; ++bx) {
      const BYTE* block = blocks + static_cast<size_t>(by) * pitch + static_cast<size_t>(bx) * blockBytes;
      Rgba texels[16];
      if (format == D3DFMT_DXT1) {
        DecodeColours(block, true, texels);
      } else {
        // The alpha half takes the first 8 bytes, the colours the last 8.
        DecodeColours(block + 8, false, texels);
        if (format == D3DFMT_DXT3) {
          for (int i = 0; i < 16; ++i) {
            const unsigned nibble = (block[i / 2] >> (4 * (i % 2))) & 15;
            // 15 * 17 = 255, so four bits span the full range.
            texels[i].a = static_cast<std::uint8_t>(nibble * 17);
          }
        } else {
          DecodeInterpolatedAlpha(block, texels);
        }
      }
      for (int i = 0; i < 16; ++i) {
        const size_t x = static_cast<size_t>(bx) * 4 + static_cast<size_t>(i % 4);
        const size_t y = static_cast<size_t>(by) * 4 + static_cast<size_t>(i / 4);
        // Whole blocks are written, so the output needs room for blocksHigh * 4 rows, and
        // texelsPerRow must be at least blocksWide * 4.
        std::memcpy(rgba + (y * texelsPerRow + x) * 4, &texels[i], 4);
      }
    }
  }
  return true;
}

}  // namespace platform::d3d9::gl
