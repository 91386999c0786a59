// Putting the window back where it was while windowed.
#pragma once

#include <windows.h>

// Non-topmost, shown, at `bounds` (screen coordinates): undoes what a
// full-screen device did to the window.
inline void PlaceWindow(HWND window, const RECT& bounds) {
  SetWindowPos(window, HWND_NOTOPMOST, bounds.left, bounds.top, bounds.right - bounds.left,
               bounds.bottom - bounds.top, SWP_SHOWWINDOW);
}
