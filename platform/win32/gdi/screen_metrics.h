// The primary display as GDI reports it (HORZRES, VERTRES, VREFRESH).
// GDI sources read it without seeing the host contract.
#pragma once

namespace platform::win32::gdi {

struct ScreenMode {
  int width = 0;
  int height = 0;
  int refreshRate = 0;
};

ScreenMode PrimaryScreenMode();

}  // namespace platform::win32::gdi
