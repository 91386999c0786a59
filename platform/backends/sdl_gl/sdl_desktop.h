// What SDL does not say about the desktop a window lives on.
#pragma once

#include <SDL.h>

namespace platform::host::sdl {

// False when the window's desktop has no window manager (a bare X server
// such as plain Xvfb). There SDL's full screen is a request to a manager
// that nobody answers, so the host covers the display by hand.
bool DesktopHasWindowManager(SDL_Window* window);

}  // namespace platform::host::sdl
