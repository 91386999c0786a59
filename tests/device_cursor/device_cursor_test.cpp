// The device cursor made from a Windows cursor: the image the device gets
// from the system arrow (monochrome) and from a colour icon, the mark, the
// failures that leave the device's cursor alone, and the framework applying
// it to a full-screen device.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/app_commands.h"
#include "helpers/device_cursor.h"
#include "platform/backends/headless/d3d/scripted_driver.h"
#include "platform/backends/headless/headless_host.h"
#include "platform/win32/cursor_data.h"
#include "platform/win32/gdi/gdi_objects.h"
#include "recording_app.h"
#include "surface_refusing_device.h"

namespace {

namespace scripted = platform::d3d9::scripted;
using Image = std::vector<std::uint32_t>;

// Pixels are 32-bit words with alpha in the top byte, so the test colours differ both in opacity
// and in colour. kClear has zero in every channel, which is why a pixel left untouched by the mark
// must compare equal to 0, not merely have zero alpha.
constexpr std::uint32_t kBlack = 0xFF000000;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr std::uint32_t kClear = 0x00000000;
constexpr std::uint32_t kMarkGrey = 0xFF808080;

// The mark in the top-left corner, '#' where its pattern bit is set.
constexpr const char* kMark[] = {
    "##..##..##..",
    "#.#...#.#.#.",
    "#.#..#..#.#.",
    "#.#...#.#.#.",
    "##..##..##..",
};

// Reads one pixel of a 1-bit mask stored top row first, with the leftmost pixel in the highest bit
// of each byte. For width 32 and (x, y) = (10, 2), rows take 4 bytes, so the byte is 2 * 4 + 1 = 9
// and the bit is 0x80 >> 2 = 0x20.
bool MaskBit(const std::vector<std::uint8_t>& mask, int width, int x, int y) {
  // Mask rows are padded to whole 16-bit words: width 32 gives 47 / 16 * 2 = 4 bytes, width 33
  // gives 48 / 16 * 2 = 6. The integer division has to come before the doubling.
  const int rowBytes = (width + 15) / 16 * 2;
  return (mask[static_cast<std::size_t>(y * rowBytes + x / 8)] & (0x80 >> (x % 8))) != 0;
}

// What a person sees of the cursor, read straight from the window
// manager's own description rather than through GDI's bottom-up bitmaps.
Image ExpectedImage(const platform::win32::CursorData& cursor) {
  Image image(static_cast<std::size_t>(cursor.width * cursor.height));
  for (int y = 0; y < cursor.height; ++y) {
    for (int x = 0; x < cursor.width; ++x) {
      std::uint32_t& pixel = image[static_cast<std::size_t>(y * cursor.width + x)];
      if (cursor.monochrome) {
        const bool keepScreen = MaskBit(cursor.andMask, cursor.width, x, y);
        const bool flip = MaskBit(cursor.xorMask, cursor.width, x, y);
        // The AND bit is tested first, so a pixel with both bits set, which Windows would draw by
        // inverting the screen, is expected to be transparent. With the AND bit clear, the XOR bit
        // picks white or black.
        pixel = keepScreen ? kClear : flip ? kWhite : kBlack;
      } else {
        const std::uint32_t colour = cursor.color[static_cast<std::size_t>(y * cursor.width + x)];
        // Alpha is treated as all or nothing: zero gives a fully clear word whatever the colour
        // bits hold, and any other value is raised to 0xFF, so 0x40FF0000 becomes 0xFFFF0000.
        pixel = (colour >> 24) == 0 ? kClear : 0xFF000000 | colour;
      }
    }
  }
  return image;
}

// The pattern is ORed in rather than written over: clear and black pixels both become 0xFF808080,
// while white stays 0xFFFFFFFF. The image is taken by value, so the caller's copy keeps its plain
// pixels. It must be at least 12 wide and 5 high.
Image WithMark(Image image, int width) {
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 12; ++x)
      if (kMark[y][x] == '#') image[static_cast<std::size_t>(y * width + x)] |= kMarkGrey;
  return image;
}

// A failed bound throws through at() and fails the test, but only the combined index is checked:
// an x past the width would read from the next row.
std::uint32_t At(const platform::d3d9::CursorImage& image, int x, int y) {
  return image.pixels.at(static_cast<std::size_t>(y) * image.width + static_cast<std::size_t>(x));
}

// Gives each test a window whose class cursor is the system arrow and a windowed device on the
// scripted driver, so that what reaches the driver can be read back through `script`.
class DeviceCursor : public ::testing::Test {
 protected:
  static LRESULT CALLBACK PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
  }

  void SetUp() override {
    platform::host::InstallHeadlessHost();
    // A window class stays registered for the life of the process and a second registration under
    // the same name fails, so the flag outlives the single fixture object.
    static bool registered = false;
    if (!registered) {
      WNDCLASSA wc{};
      wc.lpfnWndProc = PlainProc;
      wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
      wc.lpszClassName = "Device Cursor Test";
      ASSERT_NE(RegisterClassA(&wc), 0);
      registered = true;
    }
    window = CreateWindowExA(0, "Device Cursor Test", "cursor", WS_POPUP | WS_VISIBLE, 0, 0, 256, 256, nullptr,
                             nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    // The script goes in before the Direct3D object is created and is taken out in TearDown after
    // the device and that object are released.
    script = scripted::Install();
    d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    // The back buffer size stays zero, which for a windowed device means the client size of the
    // window.
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.hDeviceWindow = window;
    pp.Windowed = TRUE;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device),
              D3D_OK);
  }

  void TearDown() override {
    // TearDown also runs when an assertion in SetUp has failed, so either pointer may still be
    // null here.
    if (device != nullptr) {
      // Release returns the references left. A surface holds one on its device, so a surface that
      // ApplyDeviceCursor forgot to release shows up as a nonzero count.
      EXPECT_EQ(device->Release(), 0u) << "a surface was kept";
    }
    if (d3d != nullptr) d3d->Release();
    DestroyWindow(window);
    scripted::Uninstall();
  }

  // The arrow as the window class hands it out.
  HCURSOR ClassCursor() const { return reinterpret_cast<HCURSOR>(GetClassLongPtrA(window, GCLP_HCURSOR)); }

  HWND window = nullptr;
  std::shared_ptr<scripted::Script> script;
  IDirect3D9* d3d = nullptr;
  IDirect3DDevice9* device = nullptr;
};

TEST_F(DeviceCursor, TheArrowBecomesOpaqueBlackAndWhiteOnATransparentGround) {
  HCURSOR arrow = ClassCursor();
  ASSERT_EQ(arrow, LoadCursorA(nullptr, IDC_ARROW));
  const platform::win32::CursorData* data = platform::win32::LookupCursorData(arrow);
  ASSERT_NE(data, nullptr);
  ASSERT_TRUE(data->monochrome);

  ASSERT_EQ(ApplyDeviceCursor(device, arrow, false), S_OK);
  const platform::d3d9::CursorImage& cursor = script->Cursor();
  ASSERT_EQ(cursor.width, 32u);
  ASSERT_EQ(cursor.height, 32u);  // half the two-mask bitmap
  EXPECT_EQ(cursor.hotX, static_cast<UINT>(data->hotX));
  EXPECT_EQ(cursor.hotY, static_cast<UINT>(data->hotY));
  // The whole image is compared with one built from the masks, and the single pixels below are
  // fixed by hand, so a mistake in ExpectedImage itself cannot go unnoticed at those points.
  EXPECT_EQ(cursor.pixels, ExpectedImage(*data));
  // The tip is at the top: a flipped or half-swapped read fails these.
  EXPECT_EQ(At(cursor, 0, 0), kBlack);
  EXPECT_EQ(At(cursor, 1, 2), kWhite);
  EXPECT_EQ(At(cursor, 11, 0), kClear);
  EXPECT_EQ(At(cursor, 0, 31), kClear);
  EXPECT_EQ(script->CallTexts("SetCursorImage").size(), 1u);
}

TEST_F(DeviceCursor, TheMarkMakesItsPatternOpaqueGreyAndKeepsWhite) {
  HCURSOR arrow = ClassCursor();
  ASSERT_EQ(ApplyDeviceCursor(device, arrow, true), S_OK);
  const platform::d3d9::CursorImage& cursor = script->Cursor();
  ASSERT_EQ(cursor.width, 32u);
  const Image plain = ExpectedImage(*platform::win32::LookupCursorData(arrow));
  EXPECT_EQ(cursor.pixels, WithMark(plain, 32));
  EXPECT_EQ(At(cursor, 0, 0), kMarkGrey);  // black under the mark
  EXPECT_EQ(At(cursor, 4, 0), kMarkGrey);  // transparent under the mark
  EXPECT_EQ(At(cursor, 2, 3), kWhite);     // the arrow's white stays white
  EXPECT_EQ(At(cursor, 2, 0), kClear);     // pattern bit clear: unchanged
}

TEST_F(DeviceCursor, AColourCursorKeepsItsColoursWhereItsMaskIsBlack) {
  // Icon and cursor handles are the same type in Win32, so an icon can stand in where a colour
  // cursor is needed.
  HCURSOR icon = LoadIconA(nullptr, IDI_APPLICATION);
  const platform::win32::CursorData* data = platform::win32::LookupCursorData(icon);
  ASSERT_NE(data, nullptr);
  ASSERT_FALSE(data->monochrome);

  ASSERT_EQ(ApplyDeviceCursor(device, icon, false), S_OK);
  const platform::d3d9::CursorImage& cursor = script->Cursor();
  ASSERT_EQ(cursor.width, static_cast<UINT>(data->width));
  ASSERT_EQ(cursor.height, static_cast<UINT>(data->height));  // the mask's own height
  EXPECT_EQ(cursor.hotX, static_cast<UINT>(data->hotX));
  EXPECT_EQ(cursor.hotY, static_cast<UINT>(data->hotY));
  EXPECT_EQ(cursor.pixels, ExpectedImage(*data));
  EXPECT_EQ(At(cursor, 0, 0), kClear);
  // One sample high up and one lower in the same column tell the top from the bottom, as an
  // upside-down image would otherwise still hold the right colours.
  EXPECT_NE(At(cursor, 16, 5), kWhite) << "the title bar belongs on top";
  EXPECT_EQ(At(cursor, 16, 20), kWhite);
}

// A hot spot off the diagonal tells x from y: the icon's image is the
// platform's own, so the test moves its hot spot for the time it runs.
TEST_F(DeviceCursor, TheHotSpotKeepsItsTwoCoordinatesApart) {
  HCURSOR icon = LoadIconA(nullptr, IDI_APPLICATION);
  auto* data = const_cast<platform::win32::CursorData*>(platform::win32::LookupCursorData(icon));
  ASSERT_NE(data, nullptr);
  const int hotX = data->hotX;
  const int hotY = data->hotY;
  data->hotX = 3;
  data->hotY = 11;
  // The result is kept and asserted after the hot spot is put back: ASSERT_EQ leaves the test at
  // once, and the altered values would then be seen by later users of the shared icon.
  const HRESULT hr = ApplyDeviceCursor(device, icon, false);
  data->hotX = hotX;
  data->hotY = hotY;
  ASSERT_EQ(hr, S_OK);
  EXPECT_EQ(script->Cursor().hotX, 3u);
  EXPECT_EQ(script->Cursor().hotY, 11u);
}

// Every bitmap and DC the routine makes or is handed is gone when it
// returns, on success and on failure alike.
TEST_F(DeviceCursor, NoGdiObjectOutlivesTheCall) {
  // The window and cursors may own GDI objects already, so the test compares against this starting
  // count instead of zero.
  const int before = platform::win32::gdi::LiveObjectCount();
  EXPECT_EQ(ApplyDeviceCursor(device, ClassCursor(), true), S_OK);
  EXPECT_EQ(platform::win32::gdi::LiveObjectCount(), before) << "monochrome";
  EXPECT_EQ(ApplyDeviceCursor(device, LoadIconA(nullptr, IDI_APPLICATION), false), S_OK);
  EXPECT_EQ(platform::win32::gdi::LiveObjectCount(), before) << "colour";
  script->FailNext("SetCursorImage", D3DERR_INVALIDCALL);
  EXPECT_EQ(ApplyDeviceCursor(device, LoadIconA(nullptr, IDI_APPLICATION), false), D3DERR_INVALIDCALL);
  EXPECT_EQ(platform::win32::gdi::LiveObjectCount(), before) << "refused by the device";
}

enum class Handle { ClassArrow, Stale, Null };

// The two injected results act at different stages, and surfacesCreated shows how far the call
// got: 0 when it stops at the handle or the surface, 1 when the driver turns down the finished
// image.
struct FailureCase {
  const char* name;
  Handle handle;
  HRESULT surfaceResult;      // what CreateOffscreenPlainSurface answers
  HRESULT cursorImageResult;  // what the driver answers to the new image
  HRESULT expected;
  int surfacesCreated;
};

TEST_F(DeviceCursor, AFailureReturnsItsCodeAndLeavesTheDeviceCursorAlone) {
  const FailureCase cases[] = {
      {"stale cursor handle", Handle::Stale, D3D_OK, D3D_OK, E_FAIL, 0},
      {"null cursor handle", Handle::Null, D3D_OK, D3D_OK, E_FAIL, 0},
      {"no surface", Handle::ClassArrow, D3DERR_OUTOFVIDEOMEMORY, D3D_OK, D3DERR_OUTOFVIDEOMEMORY, 0},
      {"driver refuses the image", Handle::ClassArrow, D3D_OK, D3DERR_INVALIDCALL, D3DERR_INVALIDCALL, 1},
  };
  // The colour icon is in place; every failing case tries the arrow or junk.
  ASSERT_EQ(ApplyDeviceCursor(device, LoadIconA(nullptr, IDI_APPLICATION), false), S_OK);
  // This is a copy, not a reference as in the tests above, because it must keep the old image
  // while later calls go to the driver.
  const platform::d3d9::CursorImage before = script->Cursor();

  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    SurfaceRefusingDevice proxy(device);
    proxy.surfaceResult = c.surfaceResult;
    // A failure is queued only for the case that reaches the driver; in the others it would stay
    // pending and hit a later call. The last case relies on the queued failure surviving
    // ClearCalls.
    if (FAILED(c.cursorImageResult)) script->FailNext("SetCursorImage", c.cursorImageResult);
    script->ClearCalls();

    const HCURSOR cursor = c.handle == Handle::ClassArrow ? ClassCursor()
                           : c.handle == Handle::Stale ? reinterpret_cast<HCURSOR>(std::uintptr_t{0x7FFF1234})
                                                       : nullptr;
    // The mark is requested here but was not for the icon already in place, so any replaced image
    // would differ in its pixels.
    EXPECT_EQ(ApplyDeviceCursor(&proxy, cursor, true), c.expected);
    EXPECT_EQ(proxy.surfacesCreated, c.surfacesCreated);
    EXPECT_EQ(script->Cursor().pixels, before.pixels);
    EXPECT_EQ(script->Cursor().hotX, before.hotX);
  }
  EXPECT_EQ(ApplyDeviceCursor(nullptr, ClassCursor(), true), E_FAIL);
}

// --- The framework ------------------------------------------------------

class FullScreenCursor : public ::testing::Test {
 protected:
  // The two flags are not members of the fixture, so they carry over between tests unless cleared
  // here. Create is left to each test, since the start mode has to be chosen before it.
  void SetUp() override {
    pauseCount = 0;
    fatalShown = false;
    script = scripted::Install();
    app = std::make_unique<RecordingApp>();
    app->windowTitle = "main";
    app->showCursorFullScreen = true;
  }
  void TearDown() override {
    // The window is closed and its remaining messages are dispatched while the app still exists;
    // the app is destroyed next and the script removed last. The handle is null if Create was not
    // reached or made no window.
    if (app->mainWindow != nullptr) SendMessageA(app->mainWindow, WM_CLOSE, 0, 0);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    app.reset();
    scripted::Uninstall();
  }

  Image MarkedArrow() const {
    return WithMark(ExpectedImage(*platform::win32::LookupCursorData(LoadCursorA(nullptr, IDC_ARROW))), 32);
  }

  std::shared_ptr<scripted::Script> script;
  std::unique_ptr<RecordingApp> app;
};

TEST_F(FullScreenCursor, AFullScreenDeviceGetsTheMarkedArrowWhenOpened) {
  app->startFullScreen = true;
  ASSERT_EQ(app->Create(GetModuleHandleA(nullptr)), S_OK);
  ASSERT_FALSE(app->windowed);
  EXPECT_EQ(script->Cursor().pixels, MarkedArrow());
  // Comparing the full list checks the count as well as the argument: a second ShowCursor call, or
  // one with FALSE, fails.
  EXPECT_EQ(script->CallTexts("ShowCursor"), std::vector<std::string>{"ShowCursor(TRUE)"});
}

TEST_F(FullScreenCursor, TheCursorIsConfinedToTheWindowOnlyWhileFullScreen) {
  auto& host = platform::host::Headless();
  app->showCursorFullScreen = false;
  app->clipCursorFullScreen = true;
  app->startFullScreen = true;
  ASSERT_EQ(app->Create(GetModuleHandleA(nullptr)), S_OK);
  ASSERT_FALSE(app->windowed);
  RECT bounds;
  GetWindowRect(app->mainWindow, &bounds);
  ASSERT_TRUE(host.CursorClip().has_value());
  // The window bounds are two corners and the host's rectangle is a corner with a size, so edges
  // from 10 to 110 would become a width of 100.
  EXPECT_EQ(*host.CursorClip(), (platform::host::Rect{bounds.left, bounds.top, bounds.right - bounds.left,
                                                      bounds.bottom - bounds.top}));

  // SendMessage returns after the window procedure has handled the command, so the new mode and
  // clip can be checked on the next line.
  SendMessageA(app->mainWindow, WM_COMMAND, CmdSwitchDisplayKind, 0);
  ASSERT_TRUE(app->windowed);
  EXPECT_FALSE(host.CursorClip().has_value()) << "windowed: free";
  SendMessageA(app->mainWindow, WM_COMMAND, CmdSwitchDisplayKind, 0);
  ASSERT_FALSE(app->windowed);
  EXPECT_TRUE(host.CursorClip().has_value()) << "full screen again after the reset";

  // The size message is sent by hand, so this covers the framework's reaction to it while the
  // device is still full screen.
  SendMessageA(app->mainWindow, WM_SIZE, SIZE_MINIMIZED, 0);
  EXPECT_FALSE(host.CursorClip().has_value()) << "minimised: free";
}

TEST_F(FullScreenCursor, AWindowedDeviceHasNoneUntilItIsResetIntoFullScreen) {
  ASSERT_EQ(app->Create(GetModuleHandleA(nullptr)), S_OK);
  ASSERT_TRUE(app->windowed);
  // showCursorFullScreen is already set by the fixture, so a count of zero shows that the setting
  // alone does not send an image to a windowed device.
  EXPECT_EQ(script->Count("SetCursorImage"), 0);

  SendMessageA(app->mainWindow, WM_COMMAND, CmdSwitchDisplayKind, 0);
  ASSERT_FALSE(app->windowed);
  ASSERT_EQ(script->Count("Reset"), 1);
  EXPECT_EQ(script->Count("SetCursorImage"), 1);
  EXPECT_EQ(script->Cursor().pixels, MarkedArrow());
}

}  // namespace
