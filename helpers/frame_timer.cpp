// FrameTimer: process-wide state, one set of times per clock mode.
#include "helpers/frame_timer.h"

#include <mmsystem.h>

namespace {

bool timerReady = false;
// Settled by the first FrameTimer call and then fixed, so just one of the two sets of times below
// is ever in use.
bool counterAvailable = false;
LONGLONG qwTicksPerSec = 0;
bool frozen = true;  // the timer starts stopped

// Counter mode: ticks.
LONGLONG counterFrozenAt = 0;
LONGLONG counterLastRead = 0;
LONGLONG counterOrigin = 0;

// Millisecond mode: seconds.
double msFrozenAt = 0.0;
double msLastRead = 0.0;
double msOrigin = 0.0;

// A stopped timer reads as standing still, except for Start and
// ReadAbsolute, which always see the live clock.
bool UsesFrozenTime(TimerCommand command) {
  return command != TimerCommand::Start && command != TimerCommand::ReadAbsolute;
}

float CounterCommand(TimerCommand command) {
  LONGLONG qwTime = 0;
  // Zero in counterFrozenAt means that no stop time is held, so the live counter is read.
  if (counterFrozenAt != 0 && UsesFrozenTime(command)) {
    qwTime = counterFrozenAt;
  } else {
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    qwTime = counter.QuadPart;
  }
  const double ticksPerSec = static_cast<double>(qwTicksPerSec);
  switch (command) {
    case TimerCommand::Reset:
      counterOrigin = qwTime;
      counterLastRead = qwTime;
      counterFrozenAt = 0;
      frozen = false;
      return 0.0f;
    case TimerCommand::Start:
      // Shifts the origin by the length of the pause, so application time resumes where it
      // stopped: origin 100, stopped at 105 and started at 110 gives origin 105 and still 5. While
      // origin and stop time are both still 0, the origin becomes the current time and application
      // time begins at 0.
      if (frozen) counterOrigin += qwTime - counterFrozenAt;
      counterFrozenAt = 0;
      counterLastRead = qwTime;
      frozen = false;
      return 0.0f;
    case TimerCommand::Stop:
      // A stopped timer ignores Stop, so a step made by Advance is still there for the next
      // ReadElapsed.
      if (!frozen) {
        counterFrozenAt = qwTime;
        counterLastRead = qwTime;
        frozen = true;
      }
      return 0.0f;
    case TimerCommand::Advance:
      // On a stopped timer this moves the standing time on by a tenth of a second, 1,000,000 ticks
      // at 10,000,000 per second. Start keeps the step, since it then measures a shorter pause.
      counterFrozenAt += qwTicksPerSec / 10;
      return 0.0f;
    case TimerCommand::ReadAbsolute:
      return static_cast<float>(static_cast<double>(qwTime) / ticksPerSec);
    case TimerCommand::ReadAppTime:
      return static_cast<float>(static_cast<double>(qwTime - counterOrigin) / ticksPerSec);
    case TimerCommand::ReadElapsed: {
      const double elapsed = static_cast<double>(qwTime - counterLastRead) / ticksPerSec;
      // Each read starts the next interval, so two callers reading elapsed time would split it
      // between them.
      counterLastRead = qwTime;
      return static_cast<float>(elapsed);
    }
  }
  return -1.0f;
}

float MillisecondCommand(TimerCommand command) {
  double now = 0.0;
  if (msFrozenAt != 0.0 && UsesFrozenTime(command)) {
    now = msFrozenAt;
  } else {
    // timeGetTime counts milliseconds, so 12345 becomes 12.345 seconds.
    now = static_cast<double>(static_cast<ULONGLONG>(timeGetTime())) * 0.001;
  }
  switch (command) {
    case TimerCommand::Reset:
      msOrigin = now;
      msLastRead = now;
      msFrozenAt = 0.0;
      frozen = false;
      return 0.0f;
    case TimerCommand::Start:
      if (frozen) msOrigin += now - msFrozenAt;
      msFrozenAt = 0.0;
      msLastRead = now;
      frozen = false;
      return 0.0f;
    case TimerCommand::Stop:
      if (!frozen) {
        msFrozenAt = now;
        msLastRead = now;
        frozen = true;
      }
      return 0.0f;
    case TimerCommand::Advance:
      msFrozenAt += static_cast<double>(0.1f);
      return 0.0f;
    case TimerCommand::ReadAbsolute:
      return static_cast<float>(now);
    case TimerCommand::ReadAppTime:
      return static_cast<float>(now - msOrigin);
    case TimerCommand::ReadElapsed: {
      const double elapsed = now - msLastRead;
      msLastRead = now;
      return static_cast<float>(elapsed);
    }
  }
  return -1.0f;
}

}  // namespace

float FrameTimer(TimerCommand command) {
  if (!timerReady) {
    timerReady = true;
    LARGE_INTEGER frequency;
    counterAvailable = QueryPerformanceFrequency(&frequency) != 0;
    if (counterAvailable) qwTicksPerSec = frequency.QuadPart;
  }
  const int value = static_cast<int>(command);
  // The enum can hold any int, so values outside its names are turned away here, before a clock is
  // read.
  if (value < static_cast<int>(TimerCommand::Reset) || value > static_cast<int>(TimerCommand::ReadElapsed)) {
    return -1.0f;
  }
  return counterAvailable ? CounterCommand(command) : MillisecondCommand(command);
}
