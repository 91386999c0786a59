// A real window with a menu and a Direct3D object on the GL driver, with
// the helpers the device tests share: present parameters and reading what
// the host's composition shows in the window.
#pragma once

#include <windows.h>
#include <d3d9.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/d3d9/window_link.h"
#include "platform/backends/sdl_gl/sdl_host.h"
#include "platform/d3d9/driver.h"

namespace gl_test {

// Builds what a device test needs around one window, then reads pixels back for checking. SetUp
// picks the driver, opens the window and creates the Direct3D object; a test then calls
// CreateDevice, draws, and compares colours. There are two ways to read back: ReadWindow takes
// what the host composed for the window, while ReadTarget and ReadBackBuffer copy a surface from
// the device without a Present. TearDown releases in reverse order of creation and also runs after
// a skipped or failed SetUp, so it checks each pointer for null.
inline LRESULT CALLBACK TestWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

// Drains the queue and returns without waiting. The null window filter takes messages for any
// window of this thread, so it also works after DestroyWindow.
inline void PumpMessages() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

// What the window shows: its content area (menu strip + client area) as
// 0xAARRGGBB rows, and where the client area starts.
struct Shown {
  std::vector<std::uint32_t> pixels;
  int width = 0;
  int height = 0;
  int clientTop = 0;
  // Masking the top byte lets expectations be plain 0xRRGGBB. Coordinates are not range-checked:
  // with width 512, At(512, 0) reads pixel (0, 1).
  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x] & 0xFFFFFFu; }
  std::uint32_t Client(int x, int y) const { return At(x, clientTop + y); }
};

class GlDeviceTest : public ::testing::Test {
 protected:
  static constexpr int kClientSize = 512;

  // A skip or a failed ASSERT returns from this function only, so a derived SetUp must test
  // IsSkipped and HasFatalFailure before using direct3d_.
  void SetUp() override {
    platform::d3d9::SelectDriver("gl");
    if (platform::host::sdl::CurrentSdlHost() == nullptr) GTEST_SKIP() << "no SDL host here";
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = TestWindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    windowClass.lpszClassName = "GlDeviceTest";
    RegisterClassA(&windowClass);
    menu_ = CreateMenu();
    HMENU popup = CreatePopupMenu();
    AppendMenuA(popup, MF_STRING, 40006, "E&xit");
    AppendMenuA(menu_, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), "&File");
    RECT frame{0, 0, kClientSize, kClientSize};
    // Grows the rectangle by borders, caption and one menu row so that the client area comes out
    // at 512 x 512. Left and top go negative, hence the subtractions below.
    AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, TRUE);
    window_ = CreateWindowA("GlDeviceTest", "gl device", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 30,
                            frame.right - frame.left, frame.bottom - frame.top, nullptr, menu_,
                            GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(window_, nullptr);
    PumpMessages();
    direct3d_ = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(direct3d_, nullptr) << "the GL driver did not start";
  }

  void TearDown() override {
    if (device_ != nullptr) {
      // Release returns the remaining count, so anything but 0 means a reference to the device is
      // still held.
      EXPECT_EQ(device_->Release(), 0u);
    }
    if (direct3d_ != nullptr) direct3d_->Release();
    if (window_ != nullptr) DestroyWindow(window_);
    PumpMessages();
    platform::d3d9::SelectDriver("");
  }

  // In windowed mode a zero width or height makes Direct3D use the client area's size.
  D3DPRESENT_PARAMETERS WindowedParams(UINT width = 0, UINT height = 0) const {
    D3DPRESENT_PARAMETERS params{};
    params.BackBufferWidth = width;
    params.BackBufferHeight = height;
    params.BackBufferFormat = D3DFMT_X8R8G8B8;
    params.BackBufferCount = 1;
    params.SwapEffect = D3DSWAPEFFECT_DISCARD;
    params.hDeviceWindow = window_;
    params.Windowed = TRUE;
    params.EnableAutoDepthStencil = TRUE;
    params.AutoDepthStencilFormat = D3DFMT_D24S8;
    params.PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;
    return params;
  }

  D3DPRESENT_PARAMETERS FullscreenParams() const {
    D3DDISPLAYMODE desktop{};
    direct3d_->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &desktop);
    D3DPRESENT_PARAMETERS params = WindowedParams(desktop.Width, desktop.Height);
    params.Windowed = FALSE;
    params.FullScreen_RefreshRateInHz = desktop.RefreshRate;
    return params;
  }

  // Direct3D writes the values it settled on into the by-value copy, so callers don't see them.
  HRESULT CreateDevice(D3DPRESENT_PARAMETERS params, D3DDEVTYPE type = D3DDEVTYPE_HAL) {
    return direct3d_->CreateDevice(D3DADAPTER_DEFAULT, type, window_, D3DCREATE_HARDWARE_VERTEXPROCESSING, &params,
                                   &device_);
  }

  void ClearAndPresent(D3DCOLOR color) {
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, color, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  }

  Shown ReadWindow() const {
    Shown shown;
    auto* host = platform::host::sdl::CurrentSdlHost();
    const platform::host::WindowId id = platform::d3d9::HostWindowOf(window_);
    EXPECT_TRUE(host->ReadComposedPixels(id, shown.pixels, shown.width, shown.height));
    RECT bounds{};
    GetWindowRect(window_, &bounds);
    POINT origin{0, 0};
    ClientToScreen(window_, &origin);
    // With the window's top at screen row 30 and the client origin at row 50, this gives 20, and
    // Client(0, 0) reads row 20.
    shown.clientTop = origin.y - bounds.top;
    return shown;
  }

  // The back buffer (or any render target of the device's format) read
  // back through GetRenderTargetData: 0x00RRGGBB rows, top row first.
  std::vector<std::uint32_t> ReadTarget(IDirect3DSurface9* target) const {
    D3DSURFACE_DESC desc{};
    target->GetDesc(&desc);
    IDirect3DSurface9* copy = nullptr;
    // GetRenderTargetData needs a system-memory surface of the target's own size and format.
    EXPECT_EQ(device_->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &copy,
                                                   nullptr),
              D3D_OK);
    std::vector<std::uint32_t> pixels;
    if (copy == nullptr) return pixels;
    EXPECT_EQ(device_->GetRenderTargetData(target, copy), D3D_OK);
    D3DLOCKED_RECT locked{};
    if (copy->LockRect(&locked, nullptr, D3DLOCK_READONLY) == D3D_OK) {
      for (UINT y = 0; y < desc.Height; ++y) {
        // Pitch counts bytes and may exceed the row's width, so the step is taken on a BYTE
        // pointer: at pitch 16, row 2 starts at byte 32 even if a row holds only three pixels.
        const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const BYTE*>(locked.pBits) +
                                                                 static_cast<size_t>(y) * locked.Pitch);
        for (UINT x = 0; x < desc.Width; ++x) pixels.push_back(row[x] & 0xFFFFFFu);
      }
      copy->UnlockRect();
    }
    copy->Release();
    return pixels;
  }

  std::vector<std::uint32_t> ReadBackBuffer() const {
    IDirect3DSurface9* backBuffer = nullptr;
    EXPECT_EQ(device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
    if (backBuffer == nullptr) return {};
    std::vector<std::uint32_t> pixels = ReadTarget(backBuffer);
    // GetBackBuffer added a reference; keeping it would make a later Reset fail.
    backBuffer->Release();
    return pixels;
  }

  SIZE ClientSize() const {
    RECT client{};
    GetClientRect(window_, &client);
    return SIZE{client.right, client.bottom};
  }

  HWND window_ = nullptr;
  HMENU menu_ = nullptr;
  IDirect3D9* direct3d_ = nullptr;
  IDirect3DDevice9* device_ = nullptr;
};

}  // namespace gl_test
