// Feeds an image file to the readers, first for its description and then
// whole, and decodes every level read to floats as texture creation does.
#include <cstddef>
#include <cstdint>

#include "platform/d3dx9/tex/image_source.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace platform::d3dx9;
  SourceImage info;
  const HRESULT described = ReadImage(data, size, true, info);
  SourceImage image;
  if (FAILED(ReadImage(data, size, false, image))) return 0;
  if (FAILED(described) || info.info.Width != image.info.Width || info.info.Height != image.info.Height)
    __builtin_trap();
  for (UINT level = 0; level < image.levels.size(); ++level) {
    const std::size_t texels = LevelAsFloats(image, level).size() / 4;
    const std::size_t width = image.info.Width >> level ? image.info.Width >> level : 1;
    const std::size_t height = image.info.Height >> level ? image.info.Height >> level : 1;
    if (texels != width * height) __builtin_trap();
  }
  return 0;
}
