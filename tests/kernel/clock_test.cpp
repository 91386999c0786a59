// The performance counter and millisecond clock follow the host's clock.
#include "manual_clock_host.h"

#include <windows.h>
#include <mmsystem.h>

#include <gtest/gtest.h>

namespace {

// Moves a manual host clock by known amounts and checks that the Windows timing calls report
// exactly that, including their refusal of null pointers and of a host without a counter.
TEST(Clock, CounterAndMillisecondsFollowTheHost) {
  testing_support::ManualClockHost& host = testing_support::InstallManualClock(1'000'000);
  host.SetMilliseconds(1000);
  LARGE_INTEGER frequency{};
  ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
  EXPECT_EQ(frequency.QuadPart, 1'000'000);

  LARGE_INTEGER before{};
  LARGE_INTEGER after{};
  ASSERT_TRUE(QueryPerformanceCounter(&before));
  host.AdvanceMicroseconds(1500);
  ASSERT_TRUE(QueryPerformanceCounter(&after));
  EXPECT_EQ(after.QuadPart - before.QuadPart, 1500);
  // 1,000,000 plus 1,500 microseconds is 1001.5 ms, and the half is dropped.
  EXPECT_EQ(timeGetTime(), 1001u);
  EXPECT_EQ(GetTickCount(), 1001u);

  EXPECT_FALSE(QueryPerformanceFrequency(nullptr));
  EXPECT_FALSE(QueryPerformanceCounter(nullptr));
}

TEST(Clock, AMachineWithoutACounterSaysSo) {
  auto previous = platform::host::ReplaceHost(std::make_unique<testing_support::ManualClockHost>(0));
  LARGE_INTEGER value{};
  // A non-zero start makes the zero written by the failing call visible.
  value.QuadPart = 7;
  EXPECT_FALSE(QueryPerformanceFrequency(&value));
  EXPECT_EQ(value.QuadPart, 0);
  EXPECT_FALSE(QueryPerformanceCounter(&value));
  // Puts back the earlier host for whatever test runs next.
  platform::host::ReplaceHost(std::move(previous));
}

}  // namespace
