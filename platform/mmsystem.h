// The multimedia timer: the millisecond system clock.
#pragma once

#include "windef.h"
#include "winerror.h"

typedef UINT MMRESULT;

#define TIMERR_NOERROR 0
#define TIMERR_NOCANDO 97

// Milliseconds of the host clock; wraps after 2^32 ms.
DWORD WINAPI timeGetTime(void);

// The clock already has millisecond resolution; these only check the period.
MMRESULT WINAPI timeBeginPeriod(UINT uPeriod);
MMRESULT WINAPI timeEndPeriod(UINT uPeriod);
