// FrameTimer on a machine without a performance counter: whole milliseconds
// of the system clock.
#include "manual_clock_host.h"

#include "helpers/frame_timer.h"

#include <gtest/gtest.h>

namespace {

testing_support::ManualClockHost& Clock() { return testing_support::InstallManualClock(0); }

// The clock must be in place before the timer's first call fixes its mode.
class FrameTimerMilliseconds : public ::testing::Test {
 protected:
  void SetUp() override { Clock(); }
};

// Must run first in its process: reads before the first start see the
// live clock, and the first start makes application time 0.
TEST_F(FrameTimerMilliseconds, FirstStartMakesApplicationTimeZero) {
  Clock().SetMilliseconds(5000);
  EXPECT_FLOAT_EQ(FrameTimer(TimerCommand::ReadAppTime), 5.0f);
  FrameTimer(TimerCommand::Start);
  EXPECT_EQ(FrameTimer(TimerCommand::ReadAppTime), 0.0f);
}

TEST_F(FrameTimerMilliseconds, TwoReadsWithinOneMillisecondGiveExactlyZero) {
  Clock().SetMilliseconds(1000);
  FrameTimer(TimerCommand::Reset);
  Clock().AdvanceMicroseconds(400);
  EXPECT_EQ(FrameTimer(TimerCommand::ReadElapsed), 0.0f);
  Clock().AdvanceMicroseconds(700);  // now 1001.1 ms
  EXPECT_FLOAT_EQ(FrameTimer(TimerCommand::ReadElapsed), 0.001f);
}

TEST_F(FrameTimerMilliseconds, StopAndStartExcludeTheStoppedInterval) {
  Clock().SetMilliseconds(2000);
  FrameTimer(TimerCommand::Reset);
  Clock().AdvanceMicroseconds(1'500'000);
  FrameTimer(TimerCommand::Stop);
  Clock().AdvanceMicroseconds(10'000'000);
  EXPECT_EQ(FrameTimer(TimerCommand::ReadElapsed), 0.0f);
  EXPECT_FLOAT_EQ(FrameTimer(TimerCommand::ReadAppTime), 1.5f);
  FrameTimer(TimerCommand::Start);
  Clock().AdvanceMicroseconds(250'000);
  EXPECT_FLOAT_EQ(FrameTimer(TimerCommand::ReadAppTime), 1.75f);
  // Advance adds the single-precision tenth, widened.
  FrameTimer(TimerCommand::Stop);
  FrameTimer(TimerCommand::Advance);
  EXPECT_FLOAT_EQ(FrameTimer(TimerCommand::ReadAppTime), static_cast<float>(1.75 + static_cast<double>(0.1f)));
}

TEST_F(FrameTimerMilliseconds, AClockWrapMakesElapsedTimeNegative) {
  Clock().SetMilliseconds(0xFFFFFFFFu - 5);
  FrameTimer(TimerCommand::Reset);
  Clock().AdvanceMicroseconds(10'000);
  EXPECT_LT(FrameTimer(TimerCommand::ReadElapsed), 0.0f);
}

}  // namespace
