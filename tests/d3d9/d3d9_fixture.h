// A headless desktop, the scripted driver with its standard world and a
// 512x512 popup window to create devices on.
#pragma once

#include <d3d9.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/backends/headless/d3d/scripted_driver.h"
#include "platform/backends/headless/headless_host.h"

namespace d3d9_test {

namespace scripted = platform::d3d9::scripted;

inline LRESULT CALLBACK PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

// SetUp builds host, window, script and Direct3D object in that order, and TearDown releases the
// object before the window and the script go. A test must release its own devices before it ends.
class D3D9Test : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::host::InstallHeadlessHost();
    // A window class outlives the test that registers it, and registering the same name again
    // fails, so this is done once per process.
    static bool registered = false;
    if (!registered) {
      WNDCLASSA wc{};
      wc.lpfnWndProc = PlainProc;
      wc.lpszClassName = "D3D9 Test";
      ASSERT_NE(RegisterClassA(&wc), 0);
      registered = true;
    }
    // A popup without a border has a client area equal to its full size, which gives the 512x512
    // the tests expect.
    window = CreateWindowExA(0, "D3D9 Test", "device", WS_POPUP | WS_VISIBLE, 10, 10, 512, 512, nullptr, nullptr,
                             nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    script = scripted::Install();
    d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
  }

  void TearDown() override {
    // TearDown also runs when an assertion stops SetUp early, so the object may be missing.
    if (d3d != nullptr) d3d->Release();
    DestroyWindow(window);
    scripted::Uninstall();
  }

  // Windowed, size from the window, X8R8G8B8 back buffer, D16 depth.
  D3DPRESENT_PARAMETERS Windowed(bool depth = true) const {
    // Zeroed, so width and height are taken from the window and the refresh rate is 0, as a
    // windowed device requires.
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.hDeviceWindow = window;
    pp.Windowed = TRUE;
    pp.EnableAutoDepthStencil = depth ? TRUE : FALSE;
    pp.AutoDepthStencilFormat = D3DFMT_D16;
    pp.Flags = depth ? D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL : 0;
    return pp;
  }

  D3DPRESENT_PARAMETERS FullScreen(UINT width = 800, UINT height = 600) const {
    D3DPRESENT_PARAMETERS pp = Windowed();
    pp.Windowed = FALSE;
    pp.BackBufferWidth = width;
    pp.BackBufferHeight = height;
    pp.FullScreen_RefreshRateInHz = 60;
    return pp;
  }

  // A failure is recorded and yields null, so callers check the pointer before using it. The
  // caller owns the returned reference.
  IDirect3DDevice9* Create(D3DPRESENT_PARAMETERS pp, DWORD flags = D3DCREATE_HARDWARE_VERTEXPROCESSING) {
    IDirect3DDevice9* device = nullptr;
    EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, flags, &pp, &device), D3D_OK);
    return device;
  }

  IDirect3DDevice9* Create() { return Create(Windowed()); }

  // Calls of `name` recorded since the last ClearCalls.
  std::vector<std::string> Logged(const std::string& name) const { return script->CallTexts(name); }

  HWND window = nullptr;
  std::shared_ptr<scripted::Script> script;
  IDirect3D9* d3d = nullptr;
};

}  // namespace d3d9_test
