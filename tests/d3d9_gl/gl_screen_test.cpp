// What a person sees on an X server: screenshots of the whole screen taken
// with ImageMagick's import, outside this process. Skipped without X.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "gl_device_fixture.h"

namespace gl_test {
namespace {

// Pixels as raw RGB, three bytes each, rows packed from the top with no padding or header.
struct Screenshot {
  std::vector<unsigned char> rgb;
  int width = 0;
  int height = 0;
  // Packs a pixel as 0xRRGGBB, the layout of the expected colours. With width 640, (2, 1) starts
  // at byte (640 + 2) * 3 = 1926. Nothing checks the range, so callers must keep x and y inside
  // the image.
  std::uint32_t At(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
    return (std::uint32_t(rgb[i]) << 16) | (std::uint32_t(rgb[i + 1]) << 8) | rgb[i + 2];
  }
};

class GlScreenTest : public GlDeviceTest {
 protected:
  // The skip returns before the base SetUp, so without DISPLAY no window or device work is started
  // here.
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs an X server (scripts/xvfb-session)";
    GlDeviceTest::SetUp();
  }

  Screenshot TakeScreenshot() {
    // Let the server draw what was swapped before another client looks.
    for (int i = 0; i < 5; ++i) {
      PumpMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    Screenshot shot;
    // Raw RGB carries no dimensions, so they come from the host's display; the size check below
    // catches a mismatch.
    const platform::host::DisplayInfo display = platform::host::sdl::CurrentSdlHost()->Display(0);
    shot.width = display.bounds.width;
    shot.height = display.bounds.height;
    // The process id keeps test processes running side by side off each other's file.
    const std::string path = ::testing::TempDir() + "d3d9_gl_screen_" + std::to_string(getpid()) + ".rgb";
    const std::string command = "import -window root -depth 8 rgb:" + path;
    // A failure is recorded but does not stop the function; rgb can then be empty, which is why
    // callers assert on it before reading pixels.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream file(path, std::ios::binary);
    shot.rgb.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    EXPECT_EQ(shot.rgb.size(), static_cast<std::size_t>(shot.width) * shot.height * 3);
    return shot;
  }
};

TEST_F(GlScreenTest, TheClientAreaShowsTheClearColourUnderTheMenuStrip) {
  ASSERT_EQ(CreateDevice(WindowedParams()), D3D_OK);
  ClearAndPresent(0x00404080);
  const Screenshot shot = TakeScreenshot();
  ASSERT_FALSE(shot.rgb.empty());
  RECT bounds{};
  GetWindowRect(window_, &bounds);
  // Both corners are in screen coordinates, so they index the screenshot directly.
  POINT origin{0, 0};
  ClientToScreen(window_, &origin);
  ASSERT_GT(origin.y, bounds.top) << "a menu strip lies above the client area";
  ASSERT_LE(origin.x + kClientSize, shot.width);
  ASSERT_LE(origin.y + kClientSize, shot.height);
  int wrong = 0;
  for (int y = 0; y < kClientSize; ++y)
    for (int x = 0; x < kClientSize; ++x) wrong += shot.At(origin.x + x, origin.y + y) != 0x404080u;
  EXPECT_EQ(wrong, 0);
  // Counts clear-coloured pixels above the client area, where a frame placed too high would spill.
  int stripCovered = 0;
  for (int y = bounds.top; y < origin.y; ++y)
    for (int x = bounds.left; x < bounds.right; ++x) stripCovered += shot.At(x, y) == 0x404080u;
  EXPECT_EQ(stripCovered, 0);
}

TEST_F(GlScreenTest, AFullScreenDeviceCoversTheWholeScreen) {
  SetWindowLongA(window_, GWL_STYLE, static_cast<LONG>(WS_POPUP | WS_SYSMENU | WS_VISIBLE));
  // Without a menu no strip is left to hide part of the screen from the frame.
  SetMenu(window_, nullptr);
  ASSERT_EQ(CreateDevice(FullscreenParams()), D3D_OK);
  ClearAndPresent(0x00404080);
  const Screenshot shot = TakeScreenshot();
  ASSERT_FALSE(shot.rgb.empty());
  int wrong = 0;
  for (int y = 0; y < shot.height; ++y)
    for (int x = 0; x < shot.width; ++x) wrong += shot.At(x, y) != 0x404080u;
  EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace gl_test
