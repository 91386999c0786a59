// Where the host's windows and the front's picture of them can drift apart,
// and what the visible window system does about it.
//
// - Keyboard: a host may hand the keyboard to a popup when it shows (an X
//   server without a window manager does) and leave it nowhere when the
//   popup goes. After a menu or a drop-down list closes, the window that
//   owns the keyboard is raised again on the host.
// - Placement: a window manager may place a window on its own as it maps
//   (below its title bar). Popups are placed against the host's real
//   position of their owner, adopted just before they open.
#pragma once

#include <windows.h>

namespace platform::win32::ui {

void GiveKeyboardBack(HWND window);
void AdoptHostPlacement(HWND window);  // of `window`'s top-level window

}  // namespace platform::win32::ui
