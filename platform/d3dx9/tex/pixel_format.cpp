/*
 * Converts single texels between their stored bytes and four floats in r, g, b, a order, driven by
 * one table of formats. A caller looks up a layout with FindPixelLayout and passes it to the
 * encode, decode and size functions. Integer formats pass through a 64-bit value in which each
 * channel is a shift and a bit count; float formats are handled channel by channel.
 * Block-compressed formats appear in the table for their sizes only, and the texel functions don't
 * convert them.
 */
#include "platform/d3dx9/tex/pixel_format.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/d3dx9/math/half.h"

namespace platform::d3dx9 {
namespace {

// A width of 0 bits marks a channel the format lacks; the code tests bits before using such a
// channel.
constexpr ChannelBits None{};
constexpr ChannelBits C(std::uint8_t shift, std::uint8_t bits) { return ChannelBits{shift, bits}; }

// Columns are format, storage, bytes per texel (per 4 x 4 block for Block), channel count (used by
// the float formats only), then red, green, blue, alpha and padding bits. Luminance formats keep
// their value in the red column.
constexpr PixelLayout kLayouts[] = {
    {D3DFMT_A8R8G8B8, Storage::UNorm, 4, 0, C(16, 8), C(8, 8), C(0, 8), C(24, 8), None},
    {D3DFMT_X8R8G8B8, Storage::UNorm, 4, 0, C(16, 8), C(8, 8), C(0, 8), None, C(24, 8)},
    {D3DFMT_A8B8G8R8, Storage::UNorm, 4, 0, C(0, 8), C(8, 8), C(16, 8), C(24, 8), None},
    {D3DFMT_X8B8G8R8, Storage::UNorm, 4, 0, C(0, 8), C(8, 8), C(16, 8), None, C(24, 8)},
    {D3DFMT_R8G8B8, Storage::UNorm, 3, 0, C(16, 8), C(8, 8), C(0, 8), None, None},
    {D3DFMT_R5G6B5, Storage::UNorm, 2, 0, C(11, 5), C(5, 6), C(0, 5), None, None},
    {D3DFMT_X1R5G5B5, Storage::UNorm, 2, 0, C(10, 5), C(5, 5), C(0, 5), None, C(15, 1)},
    {D3DFMT_A1R5G5B5, Storage::UNorm, 2, 0, C(10, 5), C(5, 5), C(0, 5), C(15, 1), None},
    {D3DFMT_A4R4G4B4, Storage::UNorm, 2, 0, C(8, 4), C(4, 4), C(0, 4), C(12, 4), None},
    {D3DFMT_X4R4G4B4, Storage::UNorm, 2, 0, C(8, 4), C(4, 4), C(0, 4), None, C(12, 4)},
    {D3DFMT_R3G3B2, Storage::UNorm, 1, 0, C(5, 3), C(2, 3), C(0, 2), None, None},
    {D3DFMT_A8R3G3B2, Storage::UNorm, 2, 0, C(5, 3), C(2, 3), C(0, 2), C(8, 8), None},
    {D3DFMT_A8, Storage::UNorm, 1, 0, None, None, None, C(0, 8), None},
    {D3DFMT_A2R10G10B10, Storage::UNorm, 4, 0, C(20, 10), C(10, 10), C(0, 10), C(30, 2), None},
    {D3DFMT_A2B10G10R10, Storage::UNorm, 4, 0, C(0, 10), C(10, 10), C(20, 10), C(30, 2), None},
    {D3DFMT_G16R16, Storage::UNorm, 4, 0, C(0, 16), C(16, 16), None, None, None},
    {D3DFMT_A16B16G16R16, Storage::UNorm, 8, 0, C(0, 16), C(16, 16), C(32, 16), C(48, 16), None},
    {D3DFMT_L8, Storage::Luminance, 1, 0, C(0, 8), None, None, None, None},
    {D3DFMT_A8L8, Storage::Luminance, 2, 0, C(0, 8), None, None, C(8, 8), None},
    {D3DFMT_A4L4, Storage::Luminance, 1, 0, C(0, 4), None, None, C(4, 4), None},
    {D3DFMT_L16, Storage::Luminance, 2, 0, C(0, 16), None, None, None, None},
    {D3DFMT_R16F, Storage::Float16, 2, 1, None, None, None, None, None},
    {D3DFMT_G16R16F, Storage::Float16, 4, 2, None, None, None, None, None},
    {D3DFMT_A16B16G16R16F, Storage::Float16, 8, 4, None, None, None, None, None},
    {D3DFMT_R32F, Storage::Float32, 4, 1, None, None, None, None, None},
    {D3DFMT_G32R32F, Storage::Float32, 8, 2, None, None, None, None, None},
    {D3DFMT_A32B32G32R32F, Storage::Float32, 16, 4, None, None, None, None, None},
    {D3DFMT_DXT1, Storage::Block, 8, 0, None, None, None, None, None},
    {D3DFMT_DXT2, Storage::Block, 16, 0, None, None, None, None, None},
    {D3DFMT_DXT3, Storage::Block, 16, 0, None, None, None, None, None},
    {D3DFMT_DXT4, Storage::Block, 16, 0, None, None, None, None, None},
    {D3DFMT_DXT5, Storage::Block, 16, 0, None, None, None, None, None},
};

// Rec. 709 weights: how much each primary adds to the perceived brightness.
constexpr float kLumaR = 0.2125f, kLumaG = 0.7154f, kLumaB = 0.0721f;

// Clamps to 0..1, scales to the channel's largest value and rounds to nearest. For 0.5 in 5 bits
// at shift 11: 0.5 * 31 + 0.5 = 16, stored as 16 << 11 = 0x8000.
std::uint64_t Quantise(float value, ChannelBits channel) {
  const float top = static_cast<float>((std::uint64_t{1} << channel.bits) - 1);
  // NaN fails both comparisons and becomes 0.
  const float clamped = value > 0.0f ? std::min(value, 1.0f) : 0.0f;
  return static_cast<std::uint64_t>(clamped * top + 0.5f) << channel.shift;
}

// The channel must have at least one bit, or this divides 0 by 0. A stored 16 in 5 bits gives 16 /
// 31, about 0.516.
float Expand(std::uint64_t texel, ChannelBits channel) {
  const std::uint64_t top = (std::uint64_t{1} << channel.bits) - 1;
  return static_cast<float>((texel >> channel.shift) & top) / static_cast<float>(top);
}

std::uint64_t Ones(ChannelBits channel) {
  return channel.bits ? ((std::uint64_t{1} << channel.bits) - 1) << channel.shift : 0;
}

// Writes the low byte first whatever the machine's byte order, and only as many bytes as the texel
// has, so a 3-byte R8G8B8 texel doesn't spill into its neighbour.
void Store(BYTE* texel, std::uint64_t value, unsigned bytes) {
  for (unsigned i = 0; i < bytes; ++i) texel[i] = static_cast<BYTE>(value >> (8 * i));
}

std::uint64_t Load(const BYTE* texel, unsigned bytes) {
  std::uint64_t value = 0;
  for (unsigned i = 0; i < bytes; ++i) value |= static_cast<std::uint64_t>(texel[i]) << (8 * i);
  return value;
}

}  // namespace

// The result points into the constant table, so it stays valid and must not be freed. Null means
// the format is not supported here.
const PixelLayout* FindPixelLayout(D3DFORMAT format) {
  for (const PixelLayout& layout : kLayouts)
    if (layout.format == format) return &layout;
  return nullptr;
}

void EncodeTexel(const PixelLayout& layout, const float* rgba, BYTE* texel) {
  switch (layout.storage) {
    case Storage::UNorm: {
      // Unused bits are written as ones, so the X byte of an X8R8G8B8 texel is 0xFF.
      std::uint64_t value = Ones(layout.padding);
      if (layout.r.bits) value |= Quantise(rgba[0], layout.r);
      if (layout.g.bits) value |= Quantise(rgba[1], layout.g);
      if (layout.b.bits) value |= Quantise(rgba[2], layout.b);
      if (layout.a.bits) value |= Quantise(rgba[3], layout.a);
      Store(texel, value, layout.bytes);
      return;
    }
    case Storage::Luminance: {
      // The weights add up to 1, so a grey input keeps its value and white reaches the channel's
      // maximum.
      const float luminance = kLumaR * rgba[0] + kLumaG * rgba[1] + kLumaB * rgba[2];
      std::uint64_t value = Quantise(luminance, layout.r);
      if (layout.a.bits) value |= Quantise(rgba[3], layout.a);
      Store(texel, value, layout.bytes);
      return;
    }
    case Storage::Float16:
      // Float formats store the first channels of r, g, b, a in order and aren't clamped to 0..1
      // here.
      for (unsigned i = 0; i < layout.channels; ++i) Store(texel + 2 * i, HalfFromFloat(rgba[i]), 2);
      return;
    case Storage::Float32:
      std::memcpy(texel, rgba, 4u * layout.channels);
      return;
    // One texel can't be written into a block by itself, so the output is left untouched.
    case Storage::Block:
      return;
  }
}

void DecodeTexel(const PixelLayout& layout, const BYTE* texel, float* rgba) {
  // Colour channels a format lacks read as 1, so R32F gives (r, 1, 1, 1); A8 alone gives black.
  // These defaults must be set before the switch, which overwrites only the channels present.
  const float missingColour = layout.format == D3DFMT_A8 ? 0.0f : 1.0f;
  rgba[0] = rgba[1] = rgba[2] = missingColour;
  rgba[3] = 1.0f;
  switch (layout.storage) {
    case Storage::UNorm: {
      const std::uint64_t value = Load(texel, layout.bytes);
      if (layout.r.bits) rgba[0] = Expand(value, layout.r);
      if (layout.g.bits) rgba[1] = Expand(value, layout.g);
      if (layout.b.bits) rgba[2] = Expand(value, layout.b);
      if (layout.a.bits) rgba[3] = Expand(value, layout.a);
      return;
    }
    case Storage::Luminance: {
      const std::uint64_t value = Load(texel, layout.bytes);
      rgba[0] = rgba[1] = rgba[2] = Expand(value, layout.r);
      if (layout.a.bits) rgba[3] = Expand(value, layout.a);
      return;
    }
    case Storage::Float16:
      for (unsigned i = 0; i < layout.channels; ++i)
        rgba[i] = D3DXFloat16BitsTo32(static_cast<WORD>(Load(texel + 2 * i, 2)));
      return;
    case Storage::Float32:
      std::memcpy(rgba, texel, 4u * layout.channels);
      return;
    // Leaves the defaults in place; LevelAsFloats sends block formats to DecodeDxtBlock instead.
    case Storage::Block:
      return;
  }
}

// Partial blocks count as whole ones: a DXT1 row 5 texels wide takes 2 blocks, 16 bytes.
UINT RowBytes(const PixelLayout& layout, UINT width) {
  if (layout.storage == Storage::Block) return ((width + 3) / 4) * layout.bytes;
  return width * layout.bytes;
}

// Counts rows of blocks for compressed formats, so multiplying by RowBytes gives the packed size
// of a level in either case.
UINT RowsInMemory(const PixelLayout& layout, UINT height) {
  return layout.storage == Storage::Block ? (height + 3) / 4 : height;
}

}  // namespace platform::d3dx9
