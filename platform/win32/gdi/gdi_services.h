// What the window manager asks of GDI.
#pragma once

#include <windows.h>

namespace platform::win32::gdi {

// Colour of a solid brush (stock or created); false for anything else.
// `brush` may also be a (HBRUSH)(COLOR_xxx + 1) class-background value.
bool SolidBrushColor(HBRUSH brush, COLORREF* color);

// For the menu code: a DC drawing into the menu strip of `window` (origin at
// the strip's top-left), with the usual DC defaults. Release it with
// ReleaseDC(window, dc); the window then hears of a change to the strip
// only, so the client keeps showing the last Direct3D present. Null when
// `window` is not a live window.
HDC GetMenuStripDC(HWND window);

}  // namespace platform::win32::gdi
