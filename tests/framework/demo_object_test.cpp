// The demo object's settings and its device check. The demo is one source
// unit, so the test compiles it in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "demo/main.cpp"
#include "platform/backends/headless/d3d/scripted_driver.h"
#include "platform/backends/headless/headless_host.h"

namespace {

TEST(DemoObject, ChangesTheFrameworkDefaultsItNeeds) {
  // The pause count is a global shared by all the tests in the process, so it is reset before the
  // demo is constructed.
  pauseCount = 0;
  ShadingDemo demo;
  EXPECT_STREQ(demo.windowTitle, "main");
  EXPECT_EQ(demo.initialWidth, 512u);
  EXPECT_EQ(demo.initialHeight, 512u);
  EXPECT_TRUE(demo.catalog.needsDepthBuffer);
  EXPECT_FALSE(demo.startFullScreen);
  EXPECT_FALSE(demo.clipCursorFullScreen);
  EXPECT_TRUE(demo.showLoading);
  EXPECT_EQ(demo.distance, 2.5f);
  // Construction alone registers the object as the current application; Create has not been called
  // here.
  EXPECT_EQ(currentApp, &demo);
  demo.Shutdown();  // what the close path runs: it deletes the mesh wrapper and the font
}

// The flags 0x20, 0x40, 0x50 and 0x80 are software, hardware, pure hardware and mixed vertex
// processing. Vertex shader 1.0 passes only with 0x20, because software processing doesn't depend
// on the device's vertex shaders. Pixel shader 1.4 fails even with 0x20 and vertex shader 3.0.
TEST(DemoObject, DeviceCheckWantsPixelShader2AndVertexShader11UnlessSoftware) {
  pauseCount = 0;
  ShadingDemo demo;
  const struct {
    DWORD vertexShader;
    DWORD pixelShader;
    DWORD flags;
    HRESULT expected;
  } cases[] = {
      {0xFFFE0101, 0xFFFF0200, 0x20, S_OK},   {0xFFFE0101, 0xFFFF0200, 0x40, S_OK},
      {0xFFFE0101, 0xFFFF0200, 0x50, S_OK},   {0xFFFE0101, 0xFFFF0200, 0x80, S_OK},
      {0xFFFE0100, 0xFFFF0200, 0x20, S_OK},   {0xFFFE0100, 0xFFFF0200, 0x40, E_FAIL},
      {0xFFFE0100, 0xFFFF0200, 0x80, E_FAIL}, {0xFFFE0100, 0xFFFF0200, 0x50, E_FAIL},
      {0xFFFE0300, 0xFFFF0104, 0x20, E_FAIL}, {0xFFFE0300, 0xFFFF0104, 0x40, E_FAIL},
  };
  for (const auto& c : cases) {
    // Everything but the two versions stays zero, so the outcome can depend only on them, the
    // flags and the format.
    D3DCAPS9 caps{};
    caps.VertexShaderVersion = c.vertexShader;
    caps.PixelShaderVersion = c.pixelShader;
    EXPECT_EQ(demo.CheckDevice(&caps, c.flags, D3DFMT_X8R8G8B8), c.expected)
        << std::hex << c.vertexShader << " " << c.pixelShader << " flags " << c.flags;
  }
  demo.Shutdown();
}

// Bounds of the dark pixels in the client area, in client coordinates.
struct DarkArea {
  int count = 0;
  // The starting values lie outside any real window, so the first dark pixel sets all four bounds.
  // With no dark pixel they stay inverted, so count must be checked before the bounds are used.
  int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
};

// The pixels are read from the window created last, which must therefore be the one passed in.
DarkArea FindDarkPixels(HWND window) {
  auto& host = platform::host::Headless();
  const platform::host::WindowId id = host.LastCreatedWindow();
  const platform::host::HeadlessWindow* shown = host.FindWindow(id);
  DarkArea area;
  RECT client;
  GetClientRect(window, &client);
  for (int y = 0; y < client.bottom; ++y) {
    for (int x = 0; x < client.right; ++x) {
      // The host's rows include the menu strip above the client area, so client row 0 is read at
      // menuStripHeight.
      const std::uint32_t pixel = host.Pixel(id, x, y + shown->menuStripHeight);
      if (((pixel >> 16) & 0xFF) >= 128) continue;
      ++area.count;
      area.left = std::min(area.left, x);
      area.right = std::max(area.right, x);
      area.top = std::min(area.top, y);
      area.bottom = std::max(area.bottom, y);
    }
  }
  return area;
}

TEST(DemoObject, TheLoadingMessageIsPaintedCentredOnlyDuringInitOnce) {
  pauseCount = 0;
  fatalShown = false;
  // The scripted driver has to be in place before Create, which sets up the device.
  auto script = platform::d3d9::scripted::Install();
  ShadingDemo demo;
  ASSERT_EQ(demo.Create(GetModuleHandleA(nullptr)), S_OK);
  // Create has already painted the message and cleared the flag, but the pixels are still in the
  // window and can be measured below.
  EXPECT_FALSE(demo.showLoading);

  const DarkArea text = FindDarkPixels(demo.mainWindow);
  ASSERT_GT(text.count, 0) << "no loading text in the window";
  // The client area is 512 wide, so the centre is at 256; a few pixels are allowed for the shapes
  // of the outer letters.
  EXPECT_NEAR((text.left + text.right) / 2, 256, 6);
  // The ink sits on the baseline, somewhat below the middle of its line.
  EXPECT_NEAR((text.top + text.bottom) / 2, 256, 16);
  EXPECT_LT(text.bottom - text.top, 30) << "one line";

  HDC dc = GetDC(demo.mainWindow);
  RECT client;
  GetClientRect(demo.mainWindow, &client);
  // Wipes out the first message, so that any dark pixel found after the next WM_PAINT must come
  // from that paint.
  FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  ReleaseDC(demo.mainWindow, dc);
  SendMessageA(demo.mainWindow, WM_PAINT, 0, 0);
  EXPECT_EQ(FindDarkPixels(demo.mainWindow).count, 0) << "a later paint shows no loading text";

  // Closing runs the demo's own cleanup, so the driver script is removed only afterwards.
  SendMessageA(demo.mainWindow, WM_CLOSE, 0, 0);
  platform::d3d9::scripted::Uninstall();
}

}  // namespace
