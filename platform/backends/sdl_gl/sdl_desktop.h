// What SDL does not say about the desktop a window lives on.
#pragma once

#include <SDL.h>

namespace platform::host::sdl {

// False when the window's desktop has no window manager (a bare X server
// such as plain Xvfb). There SDL's full screen is a request to a manager
// that nobody answers, so the host covers the display by hand.
bool DesktopHasWindowManager(SDL_Window* window);

// Tells the window manager, before the window is first shown, that it is a
// modal dialog: of the dialog type, modal, and framed with a title bar, a
// close button and a system menu only. Does nothing off X.
void MarkAsModalDialog(SDL_Window* window);

// On X, makes protocol errors a line on standard error instead of the end
// of the process. X reports them late and for any request: a window that a
// race with its own destruction names after it is gone (seen under load when
// a program closes) must not kill a desktop program. Call after SDL video
// has started; does nothing on other video drivers.
void KeepRunningOnXErrors();

}  // namespace platform::host::sdl
