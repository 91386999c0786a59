// D3DXSaveTextureToFileA: BMP and PNG from the top level as 8-bit RGBA, DDS
// with the texture's format and every level.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/d3dx9/files/file_bytes.h"
#include "platform/d3dx9/tex/image_source.h"
#include "platform/d3dx9/tex/pixel_format.h"
#include "platform/d3dx9/tex/texture_access.h"

namespace {

using namespace platform::d3dx9;

// Levels go into image.levels in order from the top, each packed without row padding. The first
// failure stops the loop and leaves the levels copied so far in image, so the caller must not use
// it then.
HRESULT ReadLevels(IDirect3DTexture9* texture, UINT count, SourceImage& image) {
  for (UINT level = 0; level < count; ++level) {
    const HRESULT result = ReadLevel(texture, level, [&](UINT, const D3DSURFACE_DESC& desc, const D3DLOCKED_RECT& bits) {
      const PixelLayout* layout = FindPixelLayout(desc.Format);
      if (layout == nullptr) return D3DERR_INVALIDCALL;
      // The header fields come from the top level alone, whose size is the size of the whole
      // image; count is 1 for BMP and PNG.
      if (level == 0) {
        image.format = desc.Format;
        image.info = D3DXIMAGE_INFO{desc.Width, desc.Height, 1, count, desc.Format, D3DRTYPE_TEXTURE, D3DXIFF_DDS};
      }
      const UINT rowBytes = RowBytes(*layout, desc.Width), rows = RowsInMemory(*layout, desc.Height);
      std::vector<BYTE>& out = image.levels.emplace_back(static_cast<std::size_t>(rowBytes) * rows);
      const BYTE* from = static_cast<const BYTE*>(bits.pBits);
      // Pitch may be larger than rowBytes, so the rows are copied one by one and the source steps
      // by Pitch, the target by rowBytes.
      for (UINT row = 0; row < rows; ++row, from += bits.Pitch)
        std::memcpy(out.data() + static_cast<std::size_t>(row) * rowBytes, from, rowBytes);
      return S_OK;
    });
    if (FAILED(result)) return result;
  }
  return D3D_OK;
}

BYTE Byte(float v) { return static_cast<BYTE>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

}  // namespace

HRESULT WINAPI D3DXSaveTextureToFileA(LPCSTR file, D3DXIMAGE_FILEFORMAT format, LPDIRECT3DBASETEXTURE9 base,
                                      const PALETTEENTRY*) {
  if (file == nullptr || base == nullptr) return D3DERR_INVALIDCALL;
  if (format != D3DXIFF_BMP && format != D3DXIFF_PNG && format != D3DXIFF_DDS) return D3DERR_INVALIDCALL;
  IDirect3DTexture9* texture = nullptr;
  if (FAILED(base->QueryInterface(IID_IDirect3DTexture9, reinterpret_cast<void**>(&texture))))
    return D3DERR_INVALIDCALL;  // cube and volume textures are not written
  SourceImage image;
  std::vector<std::uint8_t> bytes;
  HRESULT result = ReadLevels(texture, format == D3DXIFF_DDS ? texture->GetLevelCount() : 1, image);
  // QueryInterface added a reference; it is given back before the result is tested, so success and
  // failure both release it.
  texture->Release();
  if (FAILED(result)) return result;
  if (format == D3DXIFF_DDS) {
    result = WriteDds(image, bytes);
  } else {
    // WriteWithStb takes four bytes per texel in r, g, b, a order, so any source format goes
    // through floats first.
    const std::vector<float> rgba = LevelAsFloats(image, 0);
    std::vector<BYTE> eight(rgba.size());
    std::transform(rgba.begin(), rgba.end(), eight.begin(), Byte);
    result = WriteWithStb(format, image.info.Width, image.info.Height, eight, bytes);
  }
  if (FAILED(result)) return result;
  return WriteWholeFile(file, bytes);
}
