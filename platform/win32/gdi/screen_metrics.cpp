/*
 * Reports the desktop mode of the host's first display, or 1024 by 768 at 60 Hz when no display
 * exists; a refresh rate that isn't positive also becomes 60.
 */
#include "platform/win32/gdi/screen_metrics.h"

#include "platform/backends/host.h"

namespace platform::win32::gdi {

ScreenMode PrimaryScreenMode() {
  host::Host& host = host::CurrentHost();
  if (host.DisplayCount() <= 0) return ScreenMode{1024, 768, 60};
  const host::DisplayMode mode = host.Display(0).desktop;
  return ScreenMode{mode.width, mode.height, mode.refreshRate > 0 ? mode.refreshRate : 60};
}

}  // namespace platform::win32::gdi
