// The pacing decision behind presents at one vertical blank where the
// window system has no swap control: when each present may be shown.
#include "platform/backends/sdl_gl/sdl_present_pacer.h"

#include <gtest/gtest.h>

namespace platform::host::sdl {
namespace {

using Clock = PresentPacer::Clock;
using std::chrono::milliseconds;

TEST(PresentPacerTest, PresentsWaitForTheNextBeatAndLateOnesGoAtOnce) {
  const Clock::duration period = milliseconds(10);
  const Clock::time_point t0 = Clock::time_point{} + std::chrono::hours(1);
  struct Case {
    int arrivesMs;  // after t0
    int shownMs;
    const char* why;
  };
  // The rows depend on their order, since one pacer runs through them all and each shown time sets
  // the next beat. After 30 the beat is 40, so an arrival at 55 is late and shown at 55; the next
  // beat is then 65, and the arrival at 58 waits for it.
  const Case cases[] = {
      {0, 0, "the first present does not wait"},
      {1, 10, "one period after the last present"},
      {12, 20, "arriving before its beat, it waits for it"},
      {20, 30, "arriving on the last beat it waits a whole period"},
      {55, 55, "late: shown at once, no catching up"},
      {58, 65, "the beat restarts from the late present"},
  };
  PresentPacer pacer;
  for (const Case& c : cases) {
    const Clock::time_point shown = pacer.NextPresent(t0 + milliseconds(c.arrivesMs), period);
    EXPECT_EQ(shown, t0 + milliseconds(c.shownMs)) << c.why;
  }

  // The last present was at 65, so without the restart an arrival at 66 would wait until 75.
  pacer.Restart();
  EXPECT_EQ(pacer.NextPresent(t0 + milliseconds(66), period), t0 + milliseconds(66)) << "a restart forgets the beat";
}

TEST(PresentPacerTest, ThePeriodFollowsTheRefreshRateAndDefaultsTo60Hz) {
  EXPECT_EQ(PresentPacer::PeriodOf(50), milliseconds(20));
  EXPECT_EQ(PresentPacer::PeriodOf(0), PresentPacer::PeriodOf(60));
  EXPECT_EQ(PresentPacer::PeriodOf(-1), PresentPacer::PeriodOf(60));
  // A sixtieth of a second is no whole number of nanoseconds, so the comparison allows a
  // difference of one nanosecond.
  EXPECT_NEAR(std::chrono::duration<double>(PresentPacer::PeriodOf(60)).count(), 1.0 / 60, 1e-9);
}

}  // namespace
}  // namespace platform::host::sdl
