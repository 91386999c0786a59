// What the window manager asks of GDI.
#pragma once

#include <windows.h>

namespace platform::win32::gdi {

// Colour of a solid brush (stock or created); false for anything else.
bool SolidBrushColor(HBRUSH brush, COLORREF* color);

}  // namespace platform::win32::gdi
