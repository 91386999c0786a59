// BMP, PNG, JPEG and TGA through stb_image; BMP and PNG out through
// stb_image_write. Both are compiled here, static to this file.
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/d3dx9/tex/image_source.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_BMP
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_TGA
#define STBI_NO_STDIO
#define STBI_MAX_DIMENSIONS 16384
// Every block stb takes starts zeroed: a JPEG scan that uses a Huffman table
// the file never defined then finds no codes, instead of following
// whatever the memory held to an index far outside the table.
#define STBI_MALLOC(size) std::calloc(1, size)
#define STBI_REALLOC(block, size) std::realloc(block, size)
#define STBI_FREE(block) std::free(block)
// stb's JPEG arithmetic wraps on hostile coefficients (signed products and
// shifts past the width of int): wrong pixels for a broken file, never a
// memory fault, since the memory faults are patched in the header's copy.
// The sanitizer's integer checks are lifted for stb's own functions only,
// as is its null-argument check for a memcpy of zero bytes from null.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((no_sanitize("nonnull-attribute", "signed-integer-overflow", "shift"))), \
                             apply_to = function)
#endif
#include <stb_image_checked.h>  // stb_image.h with the Huffman count check (see CMakeLists.txt)
#if defined(__clang__)
#pragma clang attribute pop
#endif

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>

namespace platform::d3dx9 {
namespace {

D3DXIMAGE_FILEFORMAT FileFormatOf(const std::uint8_t* data, std::size_t size) {
  if (size >= 2 && data[0] == 'B' && data[1] == 'M') return D3DXIFF_BMP;
  if (size >= 8 && std::memcmp(data, "\x89PNG\r\n\x1A\n", 8) == 0) return D3DXIFF_PNG;
  if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return D3DXIFF_JPG;
  return D3DXIFF_TGA;  // the one format without a signature
}

// One channel: L8; grey and alpha: A8L8; colour: X8R8G8B8 or A8R8G8B8.
D3DFORMAT FormatFor(int channels) {
  switch (channels) {
    case 1: return D3DFMT_L8;
    case 2: return D3DFMT_A8L8;
    case 3: return D3DFMT_X8R8G8B8;
    default: return D3DFMT_A8R8G8B8;
  }
}

std::uint32_t BigEndian32(const std::uint8_t* at) {
  return (static_cast<std::uint32_t>(at[0]) << 24) | (static_cast<std::uint32_t>(at[1]) << 16) |
         (static_cast<std::uint32_t>(at[2]) << 8) | at[3];
}

// What a PNG's chunk headers say, walked before stb reads them.
struct PngChunks {
  bool fit = true;      // every chunk's claimed length is in the file
  bool ended = false;   // IEND was reached
  std::uint64_t imageDataBytes = 0;  // IDAT chunks' bytes, all of them
};

// stb_image grows its buffer for a PNG's image data to the length each
// chunk claims before reading it, so a small file claiming a gigabyte makes
// it allocate one. PNG chunks follow each other strictly, so every claimed
// length can be checked against the bytes that are really there. stb needs
// only a chunk's 8-byte length and type to allocate, so every chunk whose
// header is there is checked, the last one's CRC cut off or not.
PngChunks WalkPngChunks(const std::uint8_t* data, std::size_t size) {
  PngChunks chunks;
  std::size_t at = 8;  // after the signature
  while (at + 8 <= size) {
    const std::size_t length = BigEndian32(data + at);
    if (length > size - at - 8) {
      chunks.fit = false;
      return chunks;
    }
    if (std::memcmp(data + at + 4, "IEND", 4) == 0) {
      chunks.ended = true;
      return chunks;
    }
    if (std::memcmp(data + at + 4, "IDAT", 4) == 0) chunks.imageDataBytes += length;
    at += 12 + length;
  }
  return chunks;  // a truncated chunk header: stb fails there, before decoding
}

// Deflate spends at least two bits on a match of 258 bytes, so no stream
// inflates to more than 1032 times its length.
constexpr std::uint64_t kDeflateMostExpansion = 1032;

// Channels of each PNG colour type (0 where there is no such type).
constexpr std::uint64_t kPngChannels[] = {1, 0, 3, 1, 2, 0, 4};

// Whether the PNG's image data can inflate to the rows its header claims.
// At IEND stb makes a buffer of the rows' full size before inflating, so
// this is checked first; a file that ends before IEND fails in stb before
// that. The rows take at least a filter byte per image row and the texels'
// bits (an interlaced image's passes take more), so the bound holds for both.
bool PngDataCanHoldItsRows(const std::uint8_t* data, std::size_t size, std::uint64_t width, std::uint64_t height) {
  const PngChunks chunks = WalkPngChunks(data, size);
  if (!chunks.fit) return false;
  if (!chunks.ended || size < 26) return true;
  const std::uint64_t bitDepth = data[24], colourType = data[25];
  const std::uint64_t channels = colourType < std::size(kPngChannels) ? kPngChannels[colourType] : 0;
  if (channels == 0) return false;
  const std::uint64_t fewestRowBytes = height + (width * height * channels * bitDepth + 7) / 8;
  return fewestRowBytes <= chunks.imageDataBytes * kDeflateMostExpansion;
}

// The most texels a byte of each other file can describe: BMP as stb reads
// it is uncompressed (1 bit per texel at the least); a TGA run packet is a
// header byte and one texel value for up to 128 texels; a baseline or
// progressive JPEG spends at least one Huffman bit on every 8 x 8 block.
// The bound is the whole file's size, headers included: a loose bound that
// still keeps what a lying header makes stb allocate within a few kilobytes
// per byte of file.
struct TexelsPerByte {
  D3DXIMAGE_FILEFORMAT format;
  std::uint64_t most;
};
constexpr TexelsPerByte kTexelsPerByte[] = {{D3DXIFF_BMP, 8}, {D3DXIFF_TGA, 64}, {D3DXIFF_JPG, 512}};

// Whether a file of `size` bytes in `format` can hold a width x height image.
bool HeaderCanBeTrue(D3DXIMAGE_FILEFORMAT format, const std::uint8_t* data, std::size_t size, std::uint64_t width,
                     std::uint64_t height) {
  if (format == D3DXIFF_PNG) return PngDataCanHoldItsRows(data, size, width, height);
  for (const TexelsPerByte& limit : kTexelsPerByte)
    if (limit.format == format) return width * height <= static_cast<std::uint64_t>(size) * limit.most;
  return false;
}

void Append(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(context);
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

HRESULT ReadWithStb(const std::uint8_t* data, std::size_t size, bool infoOnly, SourceImage& image) {
  if (size > 0x7FFFFFFF) return D3DXERR_INVALIDDATA;
  int width = 0, height = 0, channels = 0;
  const int length = static_cast<int>(size);
  if (!stbi_info_from_memory(data, length, &width, &height, &channels) || width <= 0 || height <= 0)
    return D3DXERR_INVALIDDATA;
  const D3DXIMAGE_FILEFORMAT fileFormat = FileFormatOf(data, size);
  const std::uint64_t texels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
  // A header claiming more than its file could hold is refused before stb
  // makes a buffer of the claimed size.
  if (!HeaderCanBeTrue(fileFormat, data, size, static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height)))
    return D3DXERR_INVALIDDATA;
  const D3DFORMAT format = FormatFor(channels);
  image.format = format;
  image.info = D3DXIMAGE_INFO{static_cast<UINT>(width), static_cast<UINT>(height), 1, 1, format, D3DRTYPE_TEXTURE,
                              fileFormat};
  if (infoOnly) return D3D_OK;
  if (texels > kLargestDecodedTexels) return E_OUTOFMEMORY;

  const int wanted = channels <= 2 ? channels : 4;
  stbi_uc* pixels = stbi_load_from_memory(data, length, &width, &height, &channels, wanted);
  if (pixels == nullptr) return D3DXERR_INVALIDDATA;
  HRESULT result = D3D_OK;
  try {
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::vector<BYTE>& level = image.levels.emplace_back(count * (wanted == 4 ? 4 : wanted));
    for (std::size_t i = 0; i < count; ++i) {
      if (wanted == 4) {  // r, g, b, a to the B, G, R, A of A8R8G8B8 in memory
        level[i * 4 + 0] = pixels[i * 4 + 2];
        level[i * 4 + 1] = pixels[i * 4 + 1];
        level[i * 4 + 2] = pixels[i * 4 + 0];
        level[i * 4 + 3] = format == D3DFMT_X8R8G8B8 ? 0xFF : pixels[i * 4 + 3];
      } else {
        std::memcpy(&level[i * wanted], &pixels[i * wanted], static_cast<std::size_t>(wanted));
      }
    }
  } catch (const std::bad_alloc&) {
    image.levels.clear();
    result = E_OUTOFMEMORY;
  }
  stbi_image_free(pixels);
  return result;
}

HRESULT WriteWithStb(D3DXIMAGE_FILEFORMAT format, UINT width, UINT height, const std::vector<BYTE>& rgba,
                     std::vector<std::uint8_t>& file) {
  file.clear();
  const int w = static_cast<int>(width), h = static_cast<int>(height);
  int written = 0;
  if (format == D3DXIFF_PNG) written = stbi_write_png_to_func(Append, &file, w, h, 4, rgba.data(), w * 4);
  else if (format == D3DXIFF_BMP) written = stbi_write_bmp_to_func(Append, &file, w, h, 4, rgba.data());
  else return D3DERR_INVALIDCALL;
  return written ? D3D_OK : E_FAIL;
}

}  // namespace platform::d3dx9
