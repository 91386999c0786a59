// Plugs the visible window system into the window manager at start-up:
// the menu bar painter, the menu loop and the standard control classes.
//
// CMake makes every program that links platform_ui pull this object in
// (the symbol below), since nothing calls into it by name.
#include <windows.h>

#include "platform/win32/ui/control_classes.h"
#include "platform/win32/ui/menu_ui.h"
#include "platform/win32/window_hooks.h"

extern "C" {
// Referenced by the linker option of platform_ui; its value is unused.
extern const int PlatformUiStartup;
const int PlatformUiStartup = [] {
  platform::win32::SetMenuStripPainter(platform::win32::ui::PaintMenuBar);
  platform::win32::SetMenuLoopHook(platform::win32::ui::RunMenuLoop);
  platform::win32::ui::RegisterUiClasses();
  return 1;
}();
}
