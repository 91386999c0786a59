// D3DXFillTexture: one call of the function per texel, at the texel centre
// of each level, the output converted to the texture's format.
#include <d3dx9.h>

#include "platform/d3dx9/tex/pixel_format.h"
#include "platform/d3dx9/tex/texture_access.h"

HRESULT WINAPI D3DXFillTexture(LPDIRECT3DTEXTURE9 texture, LPD3DXFILL2D function, LPVOID data) {
  using namespace platform::d3dx9;
  if (texture == nullptr || function == nullptr) return D3DERR_INVALIDCALL;
  D3DSURFACE_DESC top{};
  const HRESULT described = texture->GetLevelDesc(0, &top);
  if (FAILED(described)) return described;
  const PixelLayout* layout = FindPixelLayout(top.Format);
  if (layout == nullptr || layout->storage == Storage::Block) return D3DERR_INVALIDCALL;

  return WriteLevels(texture, [&](UINT, const D3DSURFACE_DESC& desc, const D3DLOCKED_RECT& bits) {
    const float width = static_cast<float>(desc.Width), height = static_cast<float>(desc.Height);
    const D3DXVECTOR2 texelSize(1.0f / width, 1.0f / height);
    BYTE* row = static_cast<BYTE*>(bits.pBits);
    for (UINT y = 0; y < desc.Height; ++y, row += bits.Pitch) {
      BYTE* texel = row;
      const float v = (static_cast<float>(y) + 0.5f) / height;
      for (UINT x = 0; x < desc.Width; ++x, texel += layout->bytes) {
        const D3DXVECTOR2 coord((static_cast<float>(x) + 0.5f) / width, v);
        // Every texel starts from opaque black, so a channel the function
        // leaves alone is the same everywhere.
        D3DXVECTOR4 colour(0.0f, 0.0f, 0.0f, 1.0f);
        function(&colour, &coord, &texelSize, data);
        EncodeTexel(*layout, &colour.x, texel);
      }
    }
    return S_OK;
  });
}
