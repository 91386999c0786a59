// The headless host's own contract: clock, displays, content pixels.
#include <cstdio>
#include <filesystem>

#include "platform/backends/headless/headless_host.h"
#include "window_test_fixture.h"

namespace win32_test {
namespace {

using platform::host::DisplayMode;

// Checks the headless host directly, using windows only where a display mode or pixels need one.
// Time moves by AdvanceClock or by a timed wait, never by itself, which makes exact comparisons
// possible. Full screen changes both the display's mode and the window's bounds, and leaving it
// has to restore both.
class HeadlessHostTest : public WindowTest {};

TEST_F(HeadlessHostTest, TheManualClockMovesOnlyWhenDriven) {
  auto& host = Host();
  const std::uint32_t start = host.Milliseconds();
  const std::int64_t counter = host.CounterValue();
  EXPECT_EQ(host.Milliseconds(), start);
  host.AdvanceClock(250);
  EXPECT_EQ(host.Milliseconds(), start + 250);
  // 250 ms is a quarter of a second, so the counter advances by a quarter of its frequency.
  EXPECT_EQ(host.CounterValue() - counter, host.CounterFrequency() / 4);
  // No event is waiting, so the result is false and the clock jumps by the full timeout: 250 + 40
  // = 290.
  EXPECT_FALSE(host.WaitEvent(40));  // a timed wait lets the time pass at once
  EXPECT_EQ(host.Milliseconds(), start + 290);

  host.SetCounterFrequency(0);  // a machine without a high-resolution counter
  EXPECT_EQ(host.CounterFrequency(), 0);
  EXPECT_EQ(host.CounterValue(), 0);
}

TEST_F(HeadlessHostTest, FullScreenSwitchesTheDisplayModeAndBack) {
  auto& host = Host();
  EXPECT_EQ(host.Display(0).desktop, (DisplayMode{1024, 768, 60, 32}));
  HWND window = CreateMainWindow(200, 100);
  const auto id = HostOf(window);
  const platform::host::Rect windowed = host.FindWindow(id)->bounds;
  const DisplayMode mode{800, 600, 60, 32};
  ASSERT_TRUE(host.SetWindowFullscreen(id, true, &mode));
  EXPECT_EQ(host.Display(0).desktop, mode);
  EXPECT_EQ(host.FindWindow(id)->bounds, (platform::host::Rect{0, 0, 800, 600}));
  const DisplayMode missing{1000, 10, 60, 32};
  // 1000 by 10 is not a mode the display offers, so the switch is refused.
  EXPECT_FALSE(host.SetWindowFullscreen(id, true, &missing));
  ASSERT_TRUE(host.SetWindowFullscreen(id, false, nullptr));
  EXPECT_EQ(host.Display(0).desktop, (DisplayMode{1024, 768, 60, 32}));
  EXPECT_EQ(host.FindWindow(id)->bounds, windowed);
}

TEST_F(HeadlessHostTest, ContentPixelsCanBeReadAndSaved) {
  HWND window = CreateMainWindow(16, 8);
  Pump();
  const auto id = HostOf(window);
  EXPECT_EQ(Host().Pixel(id, 3, 3), 0xFF0AC81Eu);
  // A position outside the content reads as 0 and is no error.
  EXPECT_EQ(Host().Pixel(id, 500, 3), 0u);  // outside the window
  // The random seed and the window handle go into the name to keep separate runs from writing the
  // same file.
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("win32_headless_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                             "_" + std::to_string(reinterpret_cast<std::uintptr_t>(window)) + ".png"))
                               .string();
  ASSERT_TRUE(Host().SavePng(id, path));
  EXPECT_GT(std::filesystem::file_size(path), 0u);
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace win32_test
