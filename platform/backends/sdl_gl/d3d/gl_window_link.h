// What the driver needs to know about a device window, and the two things
// it does to one: this is the only place the driver meets the Win32 front.
#pragma once

#include <windows.h>

#include "platform/backends/host.h"

namespace platform::d3d9::gl {

// The host window behind a top-level window (or the root of a child);
// kNoWindow for a stale handle.
host::WindowId HostWindowOf(HWND window);

// A full-screen device cannot keep its display while this holds: its window
// is minimised or the application has lost the focus to another one.
bool WindowCannotHoldDisplay(HWND window);

// The host has moved the window (full screen on or off): the front adopts
// the new bounds and sends its messages. `topmost` as HWND_TOPMOST does.
void AdoptHostBounds(HWND window, bool topmost);

}  // namespace platform::d3d9::gl
