// How D3DX reads and writes one texel of each format it handles: a checked
// table from D3DFORMAT to the storage and the place of every channel.
#pragma once

#include <d3dx9.h>

#include <cstdint>

namespace platform::d3dx9 {

enum class Storage : std::uint8_t {
  UNorm,      // packed unsigned normalised channels, up to 64 bits
  Luminance,  // unsigned normalised L (in `r`) and optional alpha
  Float16,    // `channels` halves in the order r, g, b, a
  Float32,    // `channels` floats in the order r, g, b, a
  Block,      // DXT: 4x4 blocks of `bytes` bytes
};

struct ChannelBits {
  std::uint8_t shift = 0;
  std::uint8_t bits = 0;  // 0: the format has no such channel
};

struct PixelLayout {
  D3DFORMAT format;
  Storage storage;
  std::uint8_t bytes;     // per texel; per 4x4 block for Block
  std::uint8_t channels;  // Float16 / Float32 only
  ChannelBits r, g, b, a;
  ChannelBits padding;    // X bits, written as ones
};

// Null for a format D3DX cannot read or write.
const PixelLayout* FindPixelLayout(D3DFORMAT format);

// rgba in, texel bytes out (not for Block). Normalised channels are clamped
// to [0, 1] and rounded to nearest; halves round to nearest even.
void EncodeTexel(const PixelLayout& layout, const float* rgba, BYTE* texel);

// Texel bytes in, rgba out (not for Block). A colour channel the format
// lacks reads as 1 (0 for A8), a missing alpha as 1; L fills r, g and b.
void DecodeTexel(const PixelLayout& layout, const BYTE* texel, float* rgba);

// Bytes of one row of `width` texels (of 4x4 blocks for Block) and the
// number of rows in memory.
UINT RowBytes(const PixelLayout& layout, UINT width);
UINT RowsInMemory(const PixelLayout& layout, UINT height);

}  // namespace platform::d3dx9
