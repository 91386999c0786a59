/*
 * Picks a reader for an image file by its first bytes and turns one stored level into float
 * texels. LevelAsFloats works on what the readers leave in SourceImage, so it needs an image read
 * with its texels and a level that exists.
 */
#include "platform/d3dx9/tex/image_source.h"

#include <algorithm>
#include <cstring>

#include "platform/d3dx9/tex/pixel_format.h"

namespace platform::d3dx9 {

HRESULT ReadImage(const std::uint8_t* data, std::size_t size, bool infoOnly, SourceImage& image) {
  // Clears earlier results first, since ReadDds appends its levels.
  image = SourceImage{};
  if (data == nullptr || size == 0) return D3DXERR_INVALIDDATA;
  if (size >= 4 && std::memcmp(data, "DDS ", 4) == 0) return ReadDds(data, size, infoOnly, image);
  return ReadWithStb(data, size, infoOnly, image);
}

std::vector<float> LevelAsFloats(const SourceImage& image, UINT level) {
  const PixelLayout& layout = *FindPixelLayout(image.format);
  const UINT width = std::max(1u, image.info.Width >> level), height = std::max(1u, image.info.Height >> level);
  std::vector<float> out(static_cast<std::size_t>(width) * height * 4);
  const std::vector<BYTE>& bytes = image.levels[level];
  if (layout.storage == Storage::Block) {
    const UINT blocksWide = (width + 3) / 4, blocksHigh = (height + 3) / 4;
    for (UINT by = 0; by < blocksHigh; ++by)
      for (UINT bx = 0; bx < blocksWide; ++bx) {
        float texels[16][4];
        DecodeDxtBlock(image.format, &bytes[(static_cast<std::size_t>(by) * blocksWide + bx) * layout.bytes], texels);
        for (UINT t = 0; t < 16; ++t) {
          const UINT x = bx * 4 + t % 4, y = by * 4 + t / 4;
          // Blocks overhang levels whose sides aren't multiples of 4. A 6 x 6 level has 2 x 2
          // blocks covering 8 x 8, and texels past column or row 5 are dropped.
          if (x < width && y < height) std::memcpy(&out[(static_cast<std::size_t>(y) * width + x) * 4], texels[t], 16);
        }
      }
    return out;
  }
  for (std::size_t i = 0; i < static_cast<std::size_t>(width) * height; ++i)
    DecodeTexel(layout, &bytes[i * layout.bytes], &out[i * 4]);
  return out;
}

}  // namespace platform::d3dx9
