// An image file decoded into the texels of one format, level by level, as
// a texture would hold them (rows packed, no padding).
#pragma once

#include <d3dx9.h>

#include <cstdint>
#include <vector>

namespace platform::d3dx9 {

struct SourceImage {
  D3DXIMAGE_INFO info{};  // what D3DXGetImageInfo reports
  D3DFORMAT format = D3DFMT_UNKNOWN;
  std::vector<std::vector<BYTE>> levels;  // level i is max(1, w >> i) x max(1, h >> i)
};

// The most texels a BMP, PNG, JPEG or TGA file is decoded to (8192 x 8192):
// stb's buffer, the texture's copy and the float planes of a conversion
// stay within a couple of gigabytes. A larger image is still described by
// D3DXGetImageInfo; decoding it gives E_OUTOFMEMORY.
constexpr std::uint64_t kLargestDecodedTexels = std::uint64_t{8192} * 8192;

// Reads BMP, PNG, JPEG and TGA (through stb_image, into A8R8G8B8, X8R8G8B8,
// L8 or A8L8) and DDS (the file's own format and levels). With
// `infoOnly` no texels are decoded. D3DXERR_INVALIDDATA for a file that is
// none of these or is broken, E_NOTIMPL for cube and volume DDS files,
// E_OUTOFMEMORY for decoding past kLargestDecodedTexels.
HRESULT ReadImage(const std::uint8_t* data, std::size_t size, bool infoOnly, SourceImage& image);

// DDS in and out.
HRESULT ReadDds(const std::uint8_t* data, std::size_t size, bool infoOnly, SourceImage& image);
HRESULT WriteDds(const SourceImage& image, std::vector<std::uint8_t>& file);

// stb_image and stb_image_write.
HRESULT ReadWithStb(const std::uint8_t* data, std::size_t size, bool infoOnly, SourceImage& image);
// RGBA bytes (r, g, b, a per texel) to a BMP or PNG file.
HRESULT WriteWithStb(D3DXIMAGE_FILEFORMAT format, UINT width, UINT height, const std::vector<BYTE>& rgba,
                     std::vector<std::uint8_t>& file);

// The 16 texels of one DXT block as (r, g, b, a) floats, row by row.
void DecodeDxtBlock(D3DFORMAT format, const BYTE* block, float texels[16][4]);

// Level `level` of the image as floats (r, g, b, a per texel).
std::vector<float> LevelAsFloats(const SourceImage& image, UINT level);

// Levels of a full mip chain of a width × height image, down to 1 × 1.
inline UINT FullChain(UINT width, UINT height) {
  UINT levels = 1;
  while (width > 1 || height > 1) {
    width = width > 1 ? width / 2 : 1;
    height = height > 1 ? height / 2 : 1;
    ++levels;
  }
  return levels;
}

}  // namespace platform::d3dx9
