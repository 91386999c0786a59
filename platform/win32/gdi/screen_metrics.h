// The primary display as GDI reports it (HORZRES, VERTRES, VREFRESH).
// Kept free of <windows.h>: the host contract's names collide with the
// platform's CreateWindow macro.
#pragma once

namespace platform::win32::gdi {

struct ScreenMode {
  int width = 0;
  int height = 0;
  int refreshRate = 0;
};

ScreenMode PrimaryScreenMode();

}  // namespace platform::win32::gdi
