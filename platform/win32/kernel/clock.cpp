// Performance counter, millisecond clock and sleeping, all read from the host
// clock so that tests on the headless host can drive time.
#include "platform/backends/host.h"

#include <windows.h>
#include <mmsystem.h>

#include <chrono>
#include <thread>

#include "platform/win32/kernel/last_error.h"

using platform::host::CurrentHost;
using platform::win32::kernel::FailWith;

BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency) {
  if (lpFrequency == nullptr) return FailWith<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
  lpFrequency->QuadPart = CurrentHost().CounterFrequency();
  // A machine without a high-resolution counter reports frequency 0.
  return lpFrequency->QuadPart != 0 ? TRUE : FALSE;
}

BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount) {
  if (lpPerformanceCount == nullptr) return FailWith<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
  platform::host::Host& host = CurrentHost();
  if (host.CounterFrequency() == 0) {
    lpPerformanceCount->QuadPart = 0;
    return FALSE;
  }
  lpPerformanceCount->QuadPart = host.CounterValue();
  return TRUE;
}

DWORD WINAPI GetTickCount(void) { return CurrentHost().Milliseconds(); }

DWORD WINAPI timeGetTime(void) { return CurrentHost().Milliseconds(); }

MMRESULT WINAPI timeBeginPeriod(UINT uPeriod) { return uPeriod >= 1 ? TIMERR_NOERROR : TIMERR_NOCANDO; }

MMRESULT WINAPI timeEndPeriod(UINT uPeriod) { return uPeriod >= 1 ? TIMERR_NOERROR : TIMERR_NOCANDO; }

// A real sleep on every host: a host with a manual clock does not move it,
// so a test that wants time to pass advances its clock itself.
void WINAPI Sleep(DWORD dwMilliseconds) {
  if (dwMilliseconds == 0) {
    std::this_thread::yield();
    return;
  }
  if (dwMilliseconds == INFINITE) {
    for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(dwMilliseconds));
}
