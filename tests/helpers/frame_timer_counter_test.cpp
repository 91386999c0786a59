// FrameTimer on a machine with a performance counter (1 MHz, manual clock).
#include "manual_clock_host.h"

#include "helpers/frame_timer.h"

#include <gtest/gtest.h>

namespace {

constexpr std::int64_t kSecond = 1'000'000;  // microseconds

testing_support::ManualClockHost& Clock() { return testing_support::InstallManualClock(1'000'000); }

// The clock must be in place before the timer's first call fixes its mode.
class FrameTimerCounter : public ::testing::Test {
 protected:
  void SetUp() override { Clock(); }
};

// Must run first in its process: it sees the timer as the program starts it.
TEST_F(FrameTimerCounter, StartsStoppedAndTheFirstStartIsApplicationTimeZero) {
  Clock().AdvanceMicroseconds(4 * kSecond);
  EXPECT_FLOAT_EQ(FrameTimer(TimerCommand::ReadAbsolute), 4.0f);
  EXPECT_EQ(FrameTimer(TimerCommand::Start), 0.0f);
  Clock().AdvanceMicroseconds(kSecond / 2);
  EXPECT_FLOAT_EQ(FrameTimer(TimerCommand::ReadAppTime), 0.5f);
  EXPECT_FLOAT_EQ(FrameTimer(TimerCommand::ReadElapsed), 0.5f);
}

TEST_F(FrameTimerCounter, StoppedIntervalsDoNotCountAsApplicationTime) {
  Clock().AdvanceMicroseconds(5 * kSecond);
  FrameTimer(TimerCommand::Reset);
  Clock().AdvanceMicroseconds(2 * kSecond);
  FrameTimer(TimerCommand::Stop);
  const float absoluteAtStop = FrameTimer(TimerCommand::ReadAbsolute);
  Clock().AdvanceMicroseconds(3 * kSecond);
  // Stopped: application time stands still, elapsed time is zero, the
  // absolute clock moves on.
  EXPECT_FLOAT_EQ(FrameTimer(TimerCommand::ReadAppTime), 2.0f);
  EXPECT_FLOAT_EQ(FrameTimer(TimerCommand::ReadAppTime), 2.0f);
  EXPECT_EQ(FrameTimer(TimerCommand::ReadElapsed), 0.0f);
  EXPECT_EQ(FrameTimer(TimerCommand::ReadElapsed), 0.0f);
  EXPECT_FLOAT_EQ(FrameTimer(TimerCommand::ReadAbsolute) - absoluteAtStop, 3.0f);
  // A second stop changes nothing.
  FrameTimer(TimerCommand::Stop);
  EXPECT_FLOAT_EQ(FrameTimer(TimerCommand::ReadAppTime), 2.0f);

  FrameTimer(TimerCommand::Start);
  Clock().AdvanceMicroseconds(kSecond);
  EXPECT_FLOAT_EQ(FrameTimer(TimerCommand::ReadAppTime), 3.0f);
  EXPECT_FLOAT_EQ(FrameTimer(TimerCommand::ReadElapsed), 1.0f);
}

TEST_F(FrameTimerCounter, StartingARunningTimerOnlyRestartsElapsedTime) {
  FrameTimer(TimerCommand::Reset);
  Clock().AdvanceMicroseconds(kSecond);
  FrameTimer(TimerCommand::Start);
  Clock().AdvanceMicroseconds(kSecond / 4);
  EXPECT_FLOAT_EQ(FrameTimer(TimerCommand::ReadElapsed), 0.25f);
  EXPECT_FLOAT_EQ(FrameTimer(TimerCommand::ReadAppTime), 1.25f);
}

TEST_F(FrameTimerCounter, AdvanceMovesAStoppedTimerByATenth) {
  FrameTimer(TimerCommand::Reset);
  Clock().AdvanceMicroseconds(kSecond);
  FrameTimer(TimerCommand::Stop);
  EXPECT_EQ(FrameTimer(TimerCommand::Advance), 0.0f);
  EXPECT_FLOAT_EQ(FrameTimer(TimerCommand::ReadAppTime), 1.1f);
}

TEST_F(FrameTimerCounter, UnknownCommandsReturnMinusOneAndChangeNothing) {
  FrameTimer(TimerCommand::Reset);
  Clock().AdvanceMicroseconds(kSecond);
  FrameTimer(TimerCommand::Stop);
  for (int command : {-1, 7, 100}) {
    EXPECT_EQ(FrameTimer(static_cast<TimerCommand>(command)), -1.0f) << command;
  }
  EXPECT_FLOAT_EQ(FrameTimer(TimerCommand::ReadAppTime), 1.0f);
}

}  // namespace
