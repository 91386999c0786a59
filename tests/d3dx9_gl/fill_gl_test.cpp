// D3DXFillTexture into a default-pool R16F render target on the GL driver,
// read back through GetRenderTargetData: every texel is the half nearest
// to what the function wrote at its centre.
#include <d3dx9.h>

#include <cmath>
#include <cstring>

#include "tests/d3d9_gl/gl_device_fixture.h"

namespace {

// The added 1/256 keeps the divisor away from zero near the origin. At the first texel u = v =
// 1/512, so the result is about 1 / (0.0000038 + 0.0039063) = 255.7, well inside the range of a
// half.
void WINAPI Gp(D3DXVECTOR4* out, const D3DXVECTOR2* uv, const D3DXVECTOR2*, void*) {
  const float fresnel = 0.5f + 0.5f * (1.0f - static_cast<float>(std::pow(uv->x, 5.0f)));
  out->x = out->y = out->z = fresnel / (uv->x * uv->y + 0.00390625f);
}

class FillGlTest : public gl_test::GlDeviceTest {};

TEST_F(FillGlTest, RenderTargetHoldsTheFilledHalves) {
  ASSERT_EQ(CreateDevice(WindowedParams()), D3D_OK);
  IDirect3DTexture9* table = nullptr;
  ASSERT_EQ(device_->CreateTexture(256, 256, 1, D3DUSAGE_RENDERTARGET, D3DFMT_R16F, D3DPOOL_DEFAULT, &table, nullptr),
            D3D_OK);
  ASSERT_EQ(D3DXFillTexture(table, Gp, nullptr), D3D_OK);

  IDirect3DSurface9* level = nullptr;
  IDirect3DSurface9* copy = nullptr;
  ASSERT_EQ(table->GetSurfaceLevel(0, &level), D3D_OK);
  // GetRenderTargetData needs a system-memory surface of the same size and format as the source;
  // the copy can then be locked.
  ASSERT_EQ(device_->CreateOffscreenPlainSurface(256, 256, D3DFMT_R16F, D3DPOOL_SYSTEMMEM, &copy, nullptr), D3D_OK);
  ASSERT_EQ(device_->GetRenderTargetData(level, copy), D3D_OK);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  int wrong = 0;
  for (UINT y = 0; y < 256; ++y)
    for (UINT x = 0; x < 256; ++x) {
      WORD stored;
      std::memcpy(&stored, static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch + x * 2, 2);
      // Texel centres: x = 0 gives 0.5/256, the coordinate the fill passes to the function.
      const D3DXVECTOR2 centre((x + 0.5f) / 256, (y + 0.5f) / 256), size(1.0f / 256, 1.0f / 256);
      D3DXVECTOR4 written(0, 0, 0, 1);
      Gp(&written, &centre, &size, nullptr);
      // The counter goes up only on a mismatch, and only the first four are printed.
      if (stored != D3DXFloat32To16Bits(written.x) && ++wrong < 5)
        ADD_FAILURE() << "texel " << x << "," << y << ": " << std::hex << stored;
    }
  EXPECT_EQ(wrong, 0);
  copy->UnlockRect();
  copy->Release();
  level->Release();
  table->Release();
}

}  // namespace
