// Full-screen devices on the GL driver: covering the display, going back to
// the window, and the loss sequence of a minimised full-screen window.
#include <cstdlib>
#include <string>

#include "gl_device_fixture.h"

namespace gl_test {
namespace {

class GlFullscreenTest : public GlDeviceTest {
 protected:
  // What the program does around a switch: a popup window without a menu
  // full screen, its frame and menu back for a window.
  void TakeFullscreenStyle() {
    SetWindowLongA(window_, GWL_STYLE, static_cast<LONG>(WS_POPUP | WS_SYSMENU | WS_VISIBLE));
    SetMenu(window_, nullptr);
  }
  void TakeWindowedStyle() {
    SetWindowLongA(window_, GWL_STYLE, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    SetMenu(window_, menu_);
  }
  RECT DisplayBounds() const {
    const platform::host::DisplayInfo display = platform::host::sdl::CurrentSdlHost()->Display(0);
    return RECT{display.bounds.x, display.bounds.y, display.bounds.x + display.bounds.width,
                display.bounds.y + display.bounds.height};
  }
  // Cleared to the colour, the back buffer holds it, and once presented the
  // window shows it (after a present the back buffer's contents are
  // undefined, as under the discard swap effect). SDL's offscreen windows
  // keep the drawable they were created with, so a window grown to cover
  // the display is only read back under X.
  void ClearPresentAndExpectEverywhere(std::uint32_t color) {
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, color, 1.0f, 0), D3D_OK);
    IDirect3DSurface9* backBuffer = nullptr;
    ASSERT_EQ(device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
    D3DSURFACE_DESC desc{};
    backBuffer->GetDesc(&desc);
    IDirect3DSurface9* copy = nullptr;
    ASSERT_EQ(device_->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &copy,
                                                   nullptr),
              D3D_OK);
    EXPECT_EQ(device_->GetRenderTargetData(backBuffer, copy), D3D_OK);
    backBuffer->Release();
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    int wrongInBuffer = 0;
    for (UINT y = 0; y < desc.Height; ++y) {
      const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch);
      for (UINT x = 0; x < desc.Width; ++x) wrongInBuffer += (row[x] & 0xFFFFFFu) != color;
    }
    copy->UnlockRect();
    copy->Release();
    EXPECT_EQ(wrongInBuffer, 0);
    ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);

    const char* videoDriver = std::getenv("SDL_VIDEODRIVER");
    if (videoDriver != nullptr && std::string(videoDriver) == "offscreen") return;
    const Shown shown = ReadWindow();
    ASSERT_FALSE(shown.pixels.empty());
    int wrong = 0;
    for (int y = 0; y < shown.height; ++y)
      for (int x = 0; x < shown.width; ++x) wrong += shown.At(x, y) != color;
    EXPECT_EQ(wrong, 0);
  }
};

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST_F(GlFullscreenTest, CoversTheDisplayAndResetToWindowedPutsTheWindowBack) {
  RECT before{};
  GetWindowRect(window_, &before);
  TakeFullscreenStyle();
  ASSERT_EQ(CreateDevice(FullscreenParams()), D3D_OK);
  PumpMessages();
  RECT covering{};
  GetWindowRect(window_, &covering);
  const RECT display = DisplayBounds();
  EXPECT_TRUE(SameRect(covering, display)) << covering.left << "," << covering.top << " " << covering.right << ","
                                           << covering.bottom;
  EXPECT_TRUE(GetWindowLongA(window_, GWL_EXSTYLE) & WS_EX_TOPMOST);
  ClearPresentAndExpectEverywhere(0x404080);

  TakeWindowedStyle();
  D3DPRESENT_PARAMETERS windowed = WindowedParams();
  ASSERT_EQ(device_->Reset(&windowed), D3D_OK);
  PumpMessages();
  RECT after{};
  GetWindowRect(window_, &after);
  EXPECT_TRUE(SameRect(after, before)) << after.left << "," << after.top << " " << after.right << "," << after.bottom;
  EXPECT_FALSE(GetWindowLongA(window_, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_EQ(ClientSize().cx, kClientSize);
  EXPECT_EQ(ClientSize().cy, kClientSize);
  ClearAndPresent(0x00FF0000);
  EXPECT_EQ(ReadWindow().Client(10, 10), 0xFF0000u);
}

TEST_F(GlFullscreenTest, AModeTheDisplayDoesNotListIsRefused) {
  TakeFullscreenStyle();
  D3DPRESENT_PARAMETERS params = FullscreenParams();
  params.BackBufferWidth = 333;
  params.BackBufferHeight = 222;
  EXPECT_EQ(CreateDevice(params), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_, nullptr);
}

TEST_F(GlFullscreenTest, MinimisingLosesTheDeviceUntilItIsRestoredAndReset) {
  TakeFullscreenStyle();
  ASSERT_EQ(CreateDevice(FullscreenParams()), D3D_OK);
  ClearAndPresent(0x00404080);

  ShowWindow(window_, SW_MINIMIZE);
  PumpMessages();
  EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICELOST);
  D3DPRESENT_PARAMETERS params = FullscreenParams();
  EXPECT_EQ(device_->Reset(&params), D3DERR_DEVICELOST) << "no reset while the window is minimised";

  ShowWindow(window_, SW_RESTORE);
  PumpMessages();
  EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  params = FullscreenParams();
  ASSERT_EQ(device_->Reset(&params), D3D_OK);
  EXPECT_EQ(device_->TestCooperativeLevel(), D3D_OK);
  ClearPresentAndExpectEverywhere(0x00FF00);
}

// The loss is latched when the window is minimised, with no Present or
// TestCooperativeLevel in between (a paused program calls neither), and
// the desktop gets its own mode back (the window leaves full screen, no
// longer topmost) until Reset takes the display again. Where the display
// lists a second mode the test uses it and checks the mode itself.
TEST_F(GlFullscreenTest, MinimisingGivesTheDesktopItsModeBackAtOnce) {
  D3DDISPLAYMODE desktop{};
  ASSERT_EQ(direct3d_->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &desktop), D3D_OK);
  D3DDISPLAYMODE wanted = desktop;
  const UINT count = direct3d_->GetAdapterModeCount(D3DADAPTER_DEFAULT, desktop.Format);
  for (UINT i = 0; i < count; ++i) {
    D3DDISPLAYMODE mode{};
    direct3d_->EnumAdapterModes(D3DADAPTER_DEFAULT, desktop.Format, i, &mode);
    if (mode.Width != desktop.Width || mode.Height != desktop.Height) wanted = mode;
  }
  TakeFullscreenStyle();
  D3DPRESENT_PARAMETERS params = WindowedParams(wanted.Width, wanted.Height);
  params.Windowed = FALSE;
  params.FullScreen_RefreshRateInHz = wanted.RefreshRate;
  ASSERT_EQ(CreateDevice(params), D3D_OK);
  auto topmost = [&] { return (GetWindowLongPtrA(window_, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; };
  auto width = [&] {
    D3DDISPLAYMODE now{};
    direct3d_->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &now);
    return now.Width;
  };
  EXPECT_TRUE(topmost());
  EXPECT_EQ(width(), wanted.Width);
  ShowWindow(window_, SW_MINIMIZE);
  PumpMessages();
  EXPECT_FALSE(topmost());
  EXPECT_EQ(width(), desktop.Width);
  EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICELOST);
  ShowWindow(window_, SW_RESTORE);
  PumpMessages();
  EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  ASSERT_EQ(device_->Reset(&params), D3D_OK);
  EXPECT_TRUE(topmost());
  EXPECT_EQ(width(), wanted.Width);
}

// The window system tells the host that another application took the focus.
void SendFocusEvent(HWND window, Uint8 which) {
  auto* host = platform::host::sdl::CurrentSdlHost();
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.event = which;
  event.window.windowID = SDL_GetWindowID(host->NativeWindow(platform::d3d9::HostWindowOf(window)));
  SDL_PushEvent(&event);
  PumpMessages();
}

// As on the platform the window is minimised meanwhile, where the desktop
// can minimise it (not on an X server without a window manager); the
// user's switch back restores and focuses it. Where nothing can minimise
// it, the window keeps covering the display with its last frame: resized on
// the way out, a bare X server would show black where the frame was.
TEST_F(GlFullscreenTest, LosingTheFocusToAnotherApplicationLosesTheDevice) {
  TakeFullscreenStyle();
  ASSERT_EQ(CreateDevice(FullscreenParams()), D3D_OK);
  constexpr std::uint32_t kLastFrame = 0x00407F20;
  ClearAndPresent(kLastFrame);
  const RECT covered = DisplayBounds();
  SendFocusEvent(window_, SDL_WINDOWEVENT_FOCUS_LOST);
  const bool canMinimize =
      platform::host::sdl::CurrentSdlHost()->CanMinimizeWindow(platform::d3d9::HostWindowOf(window_));
  EXPECT_EQ(IsIconic(window_) != FALSE, canMinimize);
  if (!canMinimize) {
    RECT bounds{};
    GetWindowRect(window_, &bounds);
    EXPECT_TRUE(SameRect(bounds, covered));
    const char* videoDriver = std::getenv("SDL_VIDEODRIVER");
    if (videoDriver == nullptr || std::string(videoDriver) != "offscreen") {
      const Shown shown = ReadWindow();
      int wrong = 0;
      for (std::size_t i = 0; i < shown.pixels.size(); ++i) wrong += (shown.pixels[i] & 0xFFFFFFu) != kLastFrame;
      EXPECT_EQ(wrong, 0) << "pixels of " << shown.width << "x" << shown.height << " are not the last frame";
    }
  }
  EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICELOST);
  SendFocusEvent(window_, SDL_WINDOWEVENT_RESTORED);
  SendFocusEvent(window_, SDL_WINDOWEVENT_FOCUS_GAINED);
  EXPECT_FALSE(IsIconic(window_));
  EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  D3DPRESENT_PARAMETERS params = FullscreenParams();
  ASSERT_EQ(device_->Reset(&params), D3D_OK);
  EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

}  // namespace
}  // namespace gl_test
