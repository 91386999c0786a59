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

// stb_image grows its buffer for a PNG's image data to the length each
// chunk claims before reading it, so a small file claiming a gigabyte makes
// it allocate one. PNG chunks follow each other strictly, so every claimed
// length can be checked against the bytes that are really there.
bool PngChunksFit(const std::uint8_t* data, std::size_t size) {
  std::size_t at = 8;  // after the signature
  while (at + 12 <= size) {
    const std::size_t length = (static_cast<std::size_t>(data[at]) << 24) | (static_cast<std::size_t>(data[at + 1]) << 16) |
                               (static_cast<std::size_t>(data[at + 2]) << 8) | data[at + 3];
    if (length > size - at - 12) return false;
    if (std::memcmp(data + at + 4, "IEND", 4) == 0) return true;
    at += 12 + length;
  }
  return true;  // a truncated chunk header: stb reports it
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
  if (FileFormatOf(data, size) == D3DXIFF_PNG && !PngChunksFit(data, size)) return D3DXERR_INVALIDDATA;
  // No format these decoders read packs more than about a thousand texels
  // into a byte (deflate's limit; RLE and JPEG stay well below), so a header
  // claiming more is refused before a buffer of its size is made.
  if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > static_cast<std::uint64_t>(size) * 2048)
    return D3DXERR_INVALIDDATA;
  const D3DFORMAT format = FormatFor(channels);
  image.format = format;
  image.info = D3DXIMAGE_INFO{static_cast<UINT>(width), static_cast<UINT>(height), 1, 1, format, D3DRTYPE_TEXTURE,
                              FileFormatOf(data, size)};
  if (infoOnly) return D3D_OK;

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
