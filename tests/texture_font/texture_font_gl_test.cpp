// TextureFont on the real GL driver without X: the demo's hint line in
// bold 12-point Arial, yellow over a blue clear, read back from the window
// and compared pixel by pixel with the glyph texture composited on the CPU
// (point sampling at one texel per pixel, alpha test at 8, source-alpha
// blending), and nothing drawn outside the text's box.
#include <windows.h>
#include <d3d9.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "helpers/texture_font.h"
#include "platform/d3d9/window_link.h"
#include "platform/backends/sdl_gl/sdl_host.h"
#include "platform/d3d9/driver.h"

namespace {

constexpr int kSize = 512;
constexpr D3DCOLOR kBlue = 0xFF000080;
constexpr D3DCOLOR kYellow = 0xFFFFFF00;
constexpr char kHint[] = "Press 'F2' to configure display";

LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

void Pump() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
}

struct Rgb {
  int r, g, b;
};

Rgb Channels(std::uint32_t argb) { return {int(argb >> 16 & 0xFF), int(argb >> 8 & 0xFF), int(argb & 0xFF)}; }

class TextureFontGlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::d3d9::SelectDriver("gl");
    if (platform::host::sdl::CurrentSdlHost() == nullptr) GTEST_SKIP() << "no SDL host here";
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = Proc;
    windowClass.lpszClassName = "TextureFontGl";
    RegisterClassA(&windowClass);
    RECT frame{0, 0, kSize, kSize};
    AdjustWindowRect(&frame, WS_POPUP, FALSE);
    window = CreateWindowA("TextureFontGl", "font", WS_POPUP | WS_VISIBLE, 0, 0, frame.right - frame.left,
                           frame.bottom - frame.top, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    Pump();
    direct3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(direct3d, nullptr);
    D3DPRESENT_PARAMETERS params{};
    params.BackBufferFormat = D3DFMT_X8R8G8B8;
    params.BackBufferCount = 1;
    params.SwapEffect = D3DSWAPEFFECT_DISCARD;
    params.hDeviceWindow = window;
    params.Windowed = TRUE;
    params.EnableAutoDepthStencil = TRUE;
    params.AutoDepthStencilFormat = D3DFMT_D24S8;
    ASSERT_EQ(direct3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                     &params, &device),
              D3D_OK);
  }

  void TearDown() override {
    if (device != nullptr) {
      EXPECT_EQ(device->Release(), 0u);
    }
    if (direct3d != nullptr) direct3d->Release();
    if (window != nullptr) DestroyWindow(window);
    Pump();
    platform::d3d9::SelectDriver("");
  }

  // The client area as shown, 0x00RRGGBB.
  std::vector<std::uint32_t> ReadClient() {
    std::vector<std::uint32_t> pixels;
    int width = 0, height = 0;
    auto* host = platform::host::sdl::CurrentSdlHost();
    EXPECT_TRUE(host->ReadComposedPixels(platform::d3d9::HostWindowOf(window), pixels, width, height));
    EXPECT_EQ(width, kSize);
    EXPECT_GE(height, kSize);
    std::vector<std::uint32_t> client(std::size_t(kSize) * kSize);
    const int top = height - kSize;  // no menu: the client area is the content area
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) client[y * kSize + x] = pixels[(y + top) * width + x] & 0xFFFFFF;
    return client;
  }

  HWND window = nullptr;
  IDirect3D9* direct3d = nullptr;
  IDirect3DDevice9* device = nullptr;
};

TEST_F(TextureFontGlTest, HintLineMatchesItsGlyphsAndStaysInsideItsBox) {
  TextureFont font("Arial", 12, FontBold);
  ASSERT_EQ(font.CreateDeviceResources(device), S_OK);
  ASSERT_EQ(font.RestoreDeviceResources(), S_OK);

  const float x = 2.0f, y = float(kSize - 20);
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBlue, 1.0f, 0), D3D_OK);
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  ASSERT_EQ(font.DrawScreenText(x, y, kYellow, kHint, 0), S_OK);
  ASSERT_EQ(device->EndScene(), D3D_OK);
  ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  const std::vector<std::uint32_t> shown = ReadClient();

  // The expected picture: each quad in order, one texel per pixel (point
  // sampling, pixel centres on texel centres), texels with alpha 0 rejected
  // by the alpha test, the rest blended over what is there.
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(font.texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  std::vector<Rgb> expected(std::size_t(kSize) * kSize, Channels(kBlue));
  const int side = int(font.textureWidth), s = int(font.spacing);
  int penX = int(x) - s;
  int boxLeft = kSize, boxRight = 0, boxTop = kSize, boxBottom = 0;
  for (const char* p = kHint; *p != '\0'; ++p) {
    const float* t = font.glyphCoords[*p - 32];
    const int u0 = int(t[0] * float(side) + 0.5f), v0 = int(t[1] * float(side) + 0.5f);
    const int w = int((t[2] - t[0]) * float(side) + 0.5f), h = int((t[3] - t[1]) * float(side) + 0.5f);
    if (*p != ' ') {
      boxLeft = std::min(boxLeft, penX);
      boxRight = std::max(boxRight, penX + w);
      boxTop = std::min(boxTop, int(y));
      boxBottom = std::max(boxBottom, int(y) + h);
      for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
          const int px = penX + i, py = int(y) + j;
          if (px < 0 || px >= kSize || py < 0 || py >= kSize) continue;
          const WORD texel =
              reinterpret_cast<const WORD*>(static_cast<const BYTE*>(locked.pBits) + (v0 + j) * locked.Pitch)[u0 + i];
          const int alpha = (texel >> 12) * 17;
          if (alpha < 8) continue;
          Rgb& e = expected[py * kSize + px];
          const Rgb yellow = Channels(kYellow);
          e = {(yellow.r * alpha + e.r * (255 - alpha)) / 255, (yellow.g * alpha + e.g * (255 - alpha)) / 255,
               (yellow.b * alpha + e.b * (255 - alpha)) / 255};
        }
    }
    penX += w - 2 * s;
  }
  font.texture->UnlockRect(0);

  // Tolerance: 4-bit coverage expanded to 8 bits and blended once; the
  // driver's rounding may differ from the integer blend above by a step.
  constexpr int kTolerance = 3;
  int mismatched = 0, inked = 0, outside = 0;
  for (int py = 0; py < kSize; ++py)
    for (int px = 0; px < kSize; ++px) {
      const Rgb got = Channels(shown[py * kSize + px]);
      const Rgb& want = expected[py * kSize + px];
      const bool differs = std::abs(got.r - want.r) > kTolerance || std::abs(got.g - want.g) > kTolerance ||
                           std::abs(got.b - want.b) > kTolerance;
      mismatched += differs;
      const bool drawn = shown[py * kSize + px] != (kBlue & 0xFFFFFF);
      inked += drawn;
      if (drawn && (px < boxLeft || px >= boxRight || py < boxTop || py >= boxBottom)) ++outside;
      if (differs && mismatched <= 5)
        ADD_FAILURE() << "pixel " << px << "," << py << ": shown " << got.r << "," << got.g << "," << got.b
                      << ", expected " << want.r << "," << want.g << "," << want.b;
    }
  EXPECT_EQ(mismatched, 0);
  EXPECT_EQ(outside, 0) << "pixels drawn outside the text's box " << boxLeft << "," << boxTop << "-" << boxRight
                        << "," << boxBottom;
  // About a fifth of a line of bold text is ink.
  EXPECT_GT(inked, (boxRight - boxLeft) * (boxBottom - boxTop) / 8);
  // The ink begins at the requested x: the first quad's margin is empty.
  int inkLeft = kSize;
  for (int py = 0; py < kSize; ++py)
    for (int px = 0; px < kSize; ++px)
      if (shown[py * kSize + px] != (kBlue & 0xFFFFFF)) inkLeft = std::min(inkLeft, px);
  EXPECT_GE(inkLeft, int(x));
  EXPECT_LE(inkLeft, int(x) + 2);
  if (const char* dump = std::getenv("TEXTURE_FONT_DUMP")) {  // a picture to look at
    if (FILE* file = std::fopen(dump, "wb")) {
      std::fprintf(file, "P6 %d %d 255\n", kSize, 40);
      for (int py = kSize - 40; py < kSize; ++py)
        for (int px = 0; px < kSize; ++px) {
          const Rgb c = Channels(shown[py * kSize + px]);
          const unsigned char rgb[3] = {(unsigned char)c.r, (unsigned char)c.g, (unsigned char)c.b};
          std::fwrite(rgb, 1, 3, file);
        }
      std::fclose(file);
    }
  }

  // Full-intensity yellow in the stems of the letters.
  int yellow = 0;
  for (std::uint32_t pixel : shown) yellow += pixel == 0xFFFF00;
  EXPECT_GT(yellow, 50);
}

}  // namespace
