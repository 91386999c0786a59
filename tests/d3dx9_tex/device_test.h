// A device on the scripted driver for the D3DX tests, and small readers of
// texture contents.
#pragma once

#include <d3dx9.h>

#include <vector>

#include "tests/d3d9/d3d9_fixture.h"

namespace d3dx9_test {

class DeviceTest : public d3d9_test::D3D9Test {
 protected:
  void SetUp() override {
    D3D9Test::SetUp();
    device = Create();
    ASSERT_NE(device, nullptr);
  }
  void TearDown() override {
    if (device) {
      EXPECT_EQ(device->Release(), 0u) << "every D3DX object released";
    }
    D3D9Test::TearDown();
  }

  IDirect3DTexture9* MakeTexture(UINT width, UINT height, UINT levels, D3DFORMAT format,
                                 D3DPOOL pool = D3DPOOL_MANAGED, DWORD usage = 0) {
    IDirect3DTexture9* texture = nullptr;
    EXPECT_EQ(device->CreateTexture(width, height, levels, usage, format, pool, &texture, nullptr), D3D_OK);
    return texture;
  }

  // The bytes of one level, row after row without padding.
  static std::vector<BYTE> LevelBytes(IDirect3DTexture9* texture, UINT level, UINT bytesPerTexel) {
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(level, &desc);
    D3DLOCKED_RECT locked{};
    std::vector<BYTE> bytes;
    if (FAILED(texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY))) return bytes;
    const BYTE* row = static_cast<const BYTE*>(locked.pBits);
    for (UINT y = 0; y < desc.Height; ++y, row += locked.Pitch) bytes.insert(bytes.end(), row, row + desc.Width * bytesPerTexel);
    texture->UnlockRect(level);
    return bytes;
  }

  IDirect3DDevice9* device = nullptr;
};

}  // namespace d3dx9_test
