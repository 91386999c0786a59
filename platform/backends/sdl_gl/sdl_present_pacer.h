// Presents at most once per vertical blank where the window system gives no
// swap control (Xvfb's GLX, the offscreen driver): the display's blanks are
// modelled as a steady beat at its refresh rate, and a present that comes
// before the next beat waits for it.
//
// A present that comes late starts a new beat at once instead of catching
// up, so one slow frame is never followed by a burst of unpaced ones.
#pragma once

#include <chrono>

namespace platform::host::sdl {

class PresentPacer {
 public:
  using Clock = std::chrono::steady_clock;

  // One blank period of a display refreshing `hertz` times a second; 60 Hz
  // when the display does not say.
  static Clock::duration PeriodOf(int hertz) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)) / (hertz > 0 ? hertz : 60);
  }

  // When a present arriving at `now` may be shown: `now` itself when it
  // needs no wait. Counts that present as shown on the returned beat.
  Clock::time_point NextPresent(Clock::time_point now, Clock::duration period) {
    const bool first = lastPresent_ == Clock::time_point{};
    const Clock::time_point beat = lastPresent_ + period;
    lastPresent_ = first || now >= beat ? now : beat;
    return lastPresent_;
  }

  // The next present is not held back by any earlier one.
  void Restart() { lastPresent_ = Clock::time_point{}; }

 private:
  Clock::time_point lastPresent_{};
};

}  // namespace platform::host::sdl
