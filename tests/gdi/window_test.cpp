// GDI on windows: window DCs drawing into the client pixels, paint DCs, and
// the bitmaps behind the arrow cursor. Runs on the headless host.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <vector>

#include "platform/backends/headless/headless_host.h"
#include "platform/win32/cursor_data.h"
#include "platform/win32/gdi/gdi_objects.h"
#include "platform/win32/gdi/gdi_services.h"
#include "platform/win32/pixel_target.h"

namespace {

using platform::win32::AcquireClientPixels;
using platform::win32::PixelTarget;

// Opens a visible 240x160 window on the headless host for each test. The tests compare two views
// of it: ClientPixel reads the pixels that GDI draws into, while Shown and host->Pixel read what
// the host has been given, which the tests expect to follow at ReleaseDC.
class GdiWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    host = &platform::host::InstallHeadlessHost();
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "GdiWindowTest";
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    // The result goes unchecked because SetUp runs for each test: registering an existing class
    // fails, but CreateWindowExA can still use the class.
    RegisterClassA(&windowClass);
    window = CreateWindowExA(0, "GdiWindowTest", "gdi", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 240, 160, nullptr,
                             nullptr, windowClass.hInstance, nullptr);
    ASSERT_NE(window, nullptr);
    // Has to follow the creation directly, since another window would become the last created one.
    hostWindow = host->LastCreatedWindow();
  }
  void TearDown() override {
    // A test that destroys the window itself sets this to null, so the handle is not destroyed
    // twice.
    if (window != nullptr) DestroyWindow(window);
  }

  std::uint32_t ClientPixel(int x, int y) {
    PixelTarget target;
    EXPECT_TRUE(AcquireClientPixels(window, target));
    // The stride counts pixels, not bytes, and the mask drops the top byte so that comparisons see
    // colour only.
    return target.pixels[y * target.stride + x] & 0xFFFFFF;
  }

  const platform::host::HeadlessWindow& Shown() { return *host->FindWindow(hostWindow); }

  platform::host::HeadlessHost* host = nullptr;
  platform::host::WindowId hostWindow = platform::host::kNoWindow;
  HWND window = nullptr;
};

TEST_F(GdiWindow, WindowDcDrawsIntoTheClientPixelsWithTheDefaults) {
  RECT client{};
  GetClientRect(window, &client);
  HDC dc = GetDC(window);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 0));
  EXPECT_EQ(GetBkColor(dc), RGB(255, 255, 255));
  EXPECT_EQ(GetBkMode(dc), OPAQUE);
  EXPECT_EQ(GetTextAlign(dc), UINT(TA_LEFT | TA_TOP));
  EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), GetStockObject(SYSTEM_FONT));

  FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
  // The right and bottom edges are exclusive, so this is the last pixel the fill must reach.
  EXPECT_EQ(ClientPixel(client.right - 1, client.bottom - 1), 0x808080u);
  // The loading message: centred, black on an opaque white cell.
  DrawTextA(dc, "Loading... Please wait", -1, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  // The opaque background covers only the text's cell, so the left edge keeps the grey fill.
  EXPECT_EQ(ClientPixel(0, client.bottom / 2), 0x808080u);
  // Each comparison adds 0 or 1. Asking only for some black and some white on the middle row keeps
  // the test independent of exact glyph shapes.
  int black = 0, white = 0;
  for (int x = 0; x < client.right; ++x) {
    black += ClientPixel(x, client.bottom / 2) == 0;
    white += ClientPixel(x, client.bottom / 2) == 0xFFFFFFu;
  }
  EXPECT_GT(black, 0);
  EXPECT_GT(white, 0);
  // The host hears of it once, at release, and shows the pixels in the client.
  const int updates = Shown().contentUpdates;
  EXPECT_EQ(ReleaseDC(window, dc), 1);
  EXPECT_EQ(Shown().contentUpdates, updates + 1);
  EXPECT_TRUE(Shown().clientFromPixels);
  // Host rows start at the menu strip, so client row y is host row menuStripHeight + y.
  EXPECT_EQ(host->Pixel(hostWindow, 0, Shown().menuStripHeight + client.bottom - 1) & 0xFFFFFF, 0x808080u);
  // The first release used up the DC, so a second one reports failure.
  EXPECT_EQ(ReleaseDC(window, dc), 0);
}

TEST_F(GdiWindow, MenuStripDcDrawsTheStripAndLeavesTheClientAlone) {
  HMENU menu = CreateMenu();
  AppendMenuA(menu, MF_STRING, 1, "&File");
  ASSERT_TRUE(SetMenu(window, menu));
  PixelTarget strip;
  ASSERT_TRUE(platform::win32::AcquireMenuStripPixels(window, strip));
  ASSERT_GT(strip.height, 0);
  HDC dc = platform::win32::gdi::GetMenuStripDC(window);
  ASSERT_NE(dc, nullptr);
  RECT all{0, 0, strip.width, strip.height};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(strip.pixels[(strip.height - 1) * strip.stride + strip.width - 1] & 0xFFFFFF, 0u);
  EXPECT_EQ(ClientPixel(0, 0), 0xFFFFFFu) << "the client below is untouched";
  const int updates = Shown().contentUpdates;
  EXPECT_EQ(ReleaseDC(window, dc), 1);
  EXPECT_EQ(Shown().contentUpdates, updates + 1);
  EXPECT_EQ(host->Pixel(hostWindow, 0, 0) & 0xFFFFFF, 0u);
  // Detached first, so that the window never holds a destroyed menu.
  SetMenu(window, nullptr);
  DestroyMenu(menu);
  EXPECT_EQ(platform::win32::gdi::GetMenuStripDC(nullptr), nullptr);
}

TEST_F(GdiWindow, PaintDcValidatesAndAGoneWindowHasNoDc) {
  // Gives the window an update region, without which rcPaint could be empty.
  InvalidateRect(window, nullptr, FALSE);
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(window, &paint);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(paint.hdc, dc);
  EXPECT_GT(paint.rcPaint.right, 0);
  EXPECT_TRUE(EndPaint(window, &paint));
  RECT update{};
  EXPECT_FALSE(GetUpdateRect(window, &update, FALSE));

  DestroyWindow(window);
  EXPECT_EQ(GetDC(window), nullptr);
  EXPECT_EQ(BeginPaint(window, &paint), nullptr);
  // Kept until here to try the dead handle; null now tells TearDown there is nothing left to
  // destroy.
  window = nullptr;
}

TEST(GdiIconInfo, ArrowCursorBitmapsReadBackAsTheCursorImage) {
  // Taken before GetIconInfo, whose bitmaps belong to the caller; the count must return to this
  // value once they are deleted.
  const int before = platform::win32::gdi::LiveObjectCount();
  HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
  const platform::win32::CursorData* data = platform::win32::LookupCursorData(arrow);
  ASSERT_NE(data, nullptr);
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(arrow, &info));
  EXPECT_EQ(info.xHotspot, DWORD(data->hotX));
  EXPECT_EQ(info.yHotspot, DWORD(data->hotY));
  EXPECT_EQ(info.hbmColor == nullptr, data->monochrome);

  BITMAP mask{};
  ASSERT_EQ(GetObjectA(info.hbmMask, 24, &mask), 24);
  const int w = mask.bmWidth, hs = mask.bmHeight;
  EXPECT_EQ(w, data->width);
  // A monochrome cursor has no colour bitmap, so its mask stacks the AND half over the XOR half: a
  // height of 32 gives 64 rows.
  EXPECT_EQ(hs, data->monochrome ? 2 * data->height : data->height);

  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(memory, info.hbmMask);
  BITMAPINFO header{};
  // The positive height asks for bottom-up rows. At 32 bits per pixel rows need no padding, so w *
  // hs elements hold the whole image.
  header.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), w, hs, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  std::vector<std::uint32_t> bits(std::size_t(w) * std::size_t(hs));
  ASSERT_EQ(GetDIBits(memory, static_cast<HBITMAP>(info.hbmMask), 0, UINT(hs), bits.data(), &header, DIB_RGB_COLORS),
            hs);
  // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back first.
  SelectObject(memory, old);

  // Mask rows are padded to 16 bits: a width of 32 takes 4 bytes, 33 takes 6.
  const int rowBytes = ((w + 15) / 16) * 2;
  auto bit = [&](const std::vector<std::uint8_t>& packed, int x, int y) {
    // The leftmost pixel is the highest bit: x = 10 reads byte 1, shifted right by 5.
    return (packed[std::size_t(y * rowBytes + x / 8)] >> (7 - x % 8)) & 1;
  };
  const int h = data->height;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Bottom-up copy: the AND half (top of the bitmap) is in the last rows.
      const std::uint32_t andPixel = bits[std::size_t((hs - 1 - y) * w + x)];
      EXPECT_EQ(andPixel, bit(data->andMask, x, y) ? 0xFFFFFFu : 0u) << x << "," << y;
      if (data->monochrome) {
        // XOR row y is bitmap row h + y, which the flip puts at hs - 1 - (h + y) = h - 1 - y. With
        // h = 32, y = 0 reads row 31 here and row 63 for the AND half.
        const std::uint32_t xorPixel = bits[std::size_t((h - 1 - y) * w + x)];
        EXPECT_EQ(xorPixel, bit(data->xorMask, x, y) ? 0xFFFFFFu : 0u) << x << "," << y;
      }
    }
  }
  ReleaseDC(nullptr, screen);
  DeleteDC(memory);
  EXPECT_TRUE(DeleteObject(info.hbmMask));
  if (info.hbmColor != nullptr) {
    EXPECT_TRUE(DeleteObject(info.hbmColor));
  }
  EXPECT_EQ(platform::win32::gdi::LiveObjectCount(), before);

  EXPECT_FALSE(GetIconInfo(nullptr, &info));
  EXPECT_FALSE(GetIconInfo(reinterpret_cast<HICON>(std::uintptr_t(0xBAD0)), &info));
  EXPECT_FALSE(GetIconInfo(arrow, nullptr));
}

}  // namespace
