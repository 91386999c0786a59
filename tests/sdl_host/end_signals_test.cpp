// SIGTERM and SIGINT on the SDL host, without SDL: each case runs in a
// process of its own, since the handlers end it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

#include "platform/backends/sdl_gl/sdl_end_signals.h"

namespace {

using platform::host::sdl::InstallEndSignals;
using platform::host::sdl::TakeEndRequest;

// The checks of a child process, as its exit status.
enum ChildResult { kAllAsExpected = 0, kNoRequest = 10, kRequestTwice, kNoWake };

TEST(EndSignalsTest, TheFirstSignalAsksOnceAndWakesTheWait) {
  for (int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    EXPECT_EXIT(
        {
          const int wake = eventfd(0, EFD_NONBLOCK);
          InstallEndSignals(wake);
          raise(signal);
          if (!TakeEndRequest()) _exit(kNoRequest);
          if (TakeEndRequest()) _exit(kRequestTwice);
          std::uint64_t count = 0;
          if (read(wake, &count, sizeof count) != sizeof count || count != 1) _exit(kNoWake);
          _exit(kAllAsExpected);  // before the deadline
        },
        ::testing::ExitedWithCode(kAllAsExpected), "");
  }
}

TEST(EndSignalsTest, AProgramThatDoesNotCloseIsEndedByTheDeadline) {
  EXPECT_EXIT(
      {
        InstallEndSignals(-1);
        raise(SIGTERM);
        for (;;) pause();  // hangs, as a program that ignores the request
      },
      ::testing::ExitedWithCode(128 + SIGTERM), "the program did not close after a signal: ending now");
}

TEST(EndSignalsTest, ASecondSignalEndsAtOnceWithItsNumber) {
  EXPECT_EXIT(
      {
        InstallEndSignals(-1);
        raise(SIGTERM);
        raise(SIGINT);
        _exit(kAllAsExpected);  // not reached
      },
      ::testing::ExitedWithCode(128 + SIGINT), "a second signal: ending now");
}

}  // namespace
