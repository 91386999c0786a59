// A host with a clock that only moves when the test moves it, and no
// windows or displays. Installed as the process's host by InstallManualClock.
#pragma once

#include <cstdint>

#include "platform/backends/host.h"

namespace testing_support {

// Stands in for the real host in tests of timing code: window, input and display calls do nothing
// or answer with zero, false or empty values, while time is a single microsecond count that the
// test controls. The performance counter and the millisecond tick are both computed from that
// count, so they cannot drift apart. A test obtains the installed instance from
// InstallManualClock, moves the time, and then runs code that reads the clock through the host.
class ManualClockHost : public platform::host::Host {
 public:
  explicit ManualClockHost(std::int64_t frequency) : frequency_(frequency) {}

  // Moves both clocks on by whole microseconds.
  void AdvanceMicroseconds(std::int64_t micros) {
    micros_ += micros;
  }
  // Sets an absolute time, so it can also move the clocks backwards, and it drops any fraction of
  // a millisecond left by earlier advances.
  void SetMilliseconds(std::uint32_t ms) { micros_ = static_cast<std::int64_t>(ms) * 1000; }

  const char* Name() const override { return "manual-clock"; }
  platform::host::WindowId CreateHostWindow(const platform::host::WindowDesc&) override { return 0; }
  void DestroyWindow(platform::host::WindowId) override {}
  void SetWindowTitle(platform::host::WindowId, const std::string&) override {}
  void SetWindowIcon(platform::host::WindowId, const platform::host::PixelView&) override {}
  void SetWindowBounds(platform::host::WindowId, const platform::host::Rect&) override {}
  platform::host::Rect GetWindowBounds(platform::host::WindowId) override { return {}; }
  void SetWindowVisible(platform::host::WindowId, bool) override {}
  void SetWindowDecorated(platform::host::WindowId, bool) override {}
  void MinimizeWindow(platform::host::WindowId) override {}
  void MaximizeWindow(platform::host::WindowId) override {}
  void RestoreWindow(platform::host::WindowId) override {}
  void SetWindowMinimumSize(platform::host::WindowId, int, int) override {}
  bool CanMinimizeWindow(platform::host::WindowId) override { return false; }
  void RaiseWindow(platform::host::WindowId) override {}
  bool SetWindowFullscreen(platform::host::WindowId, bool, const platform::host::DisplayMode*) override {
    return false;
  }
  void UpdateWindowContent(platform::host::WindowId, const platform::host::PixelView&, int, bool) override {}
  bool PollEvent(platform::host::Event&) override { return false; }
  bool WaitEvent(int) override { return false; }
  void Wake() override {}
  bool IsKeyDown(int) override { return false; }
  void GetCursorPos(int& x, int& y) override { x = y = 0; }
  void SetCursorPos(int, int) override {}
  void SetCursorVisible(bool) override {}
  void SetCursorImage(const platform::host::CursorImage*) override {}
  void ClipCursor(const platform::host::Rect*) override {}
  int DisplayCount() override { return 0; }
  platform::host::DisplayInfo Display(int) override { return {}; }

  std::int64_t CounterFrequency() override { return frequency_; }
  // Multiplies before dividing to keep the fraction: at frequency 1000, 2500 microseconds give
  // 2500 * 1000 / 1000000 = 2 ticks, where dividing first would give 0. The product has to fit in
  // 64 bits.
  std::int64_t CounterValue() override { return micros_ * frequency_ / 1000000; }
  // The narrowing wraps after 4294967295 ms, so a test can set that value, advance 1000
  // microseconds and read 0.
  std::uint32_t Milliseconds() override { return static_cast<std::uint32_t>(micros_ / 1000); }
  bool CanAskTheUser() const override { return false; }

 private:
  std::int64_t frequency_;
  std::int64_t micros_ = 0;
};

// Makes a manual clock the process's host (once) and returns it. A counter
// frequency of 0 simulates a machine without a performance counter.
inline ManualClockHost& InstallManualClock(std::int64_t frequency) {
  // The static runs the installation on the first call only; later calls return the same host,
  // ignore their frequency argument and find the time where the last test left it.
  static ManualClockHost* installed = [frequency] {
    auto host = std::make_unique<ManualClockHost>(frequency);
    // Taken before the move, which empties the unique_ptr. The host owns itself no longer through
    // this function, so the pointer is good only while that host stays installed.
    ManualClockHost* raw = host.get();
    platform::host::ReplaceHost(std::move(host));
    return raw;
  }();
  return *installed;
}

}  // namespace testing_support
