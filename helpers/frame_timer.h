// FrameTimer: the program's one clock, in seconds.
//
// Application time stands still while the timer is stopped; elapsed time is
// measured between reads. Uses the performance counter when the machine has
// one, else the millisecond system clock (whole milliseconds).
#pragma once

#include <windows.h>

enum class TimerCommand : int {
  Reset = 0,
  Start = 1,
  Stop = 2,
  Advance = 3,
  ReadAbsolute = 4,
  ReadAppTime = 5,
  ReadElapsed = 6,
};

// Returns 0.0 for Reset, Start, Stop and Advance, the time asked for by the
// Read commands, and -1.0 for any other value.
float FrameTimer(TimerCommand command);
