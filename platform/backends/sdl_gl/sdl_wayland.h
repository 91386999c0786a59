// The host on a Wayland compositor through SDL's Wayland driver: what the
// compositor must offer before SDL may start there, and the display
// connection under SDL's windows.
//
// What SDL 2.26's Wayland driver does wrong here, measured on weston 10,
// and what the host does instead: it crashes on a compositor without a
// seat (asked first, below); its libdecor frames crash in libdecor's
// configure callback (off: plain xdg-shell toplevels); its xdg_popup for a
// SDL_WINDOW_POPUP_MENU window has an incomplete positioner, for which the
// compositor ends the connection, and crashes with no window under the
// pointer (popups are borderless toplevels); its emulated display modes
// commit a viewport larger than the EGL buffer, which ends the connection
// too (full screen stays at the output's size).
#pragma once

#include <SDL.h>

#include <string>

namespace platform::host::sdl {

// Asks the compositor (WAYLAND_DISPLAY, as libwayland finds it) for the
// globals SDL's Wayland driver relies on, before SDL sees it. SDL 2.26 sets
// up its pointer on the seat without looking whether there is one, and a
// compositor without a wl_seat (weston's headless backend) crashes it
// inside SDL_InitSubSystem. True when all are there; otherwise `whyNot`
// says what is missing, or that the display cannot be reached, in a few
// words for a one-line message.
bool WaylandCompositorUsable(std::string& whyNot);

// The Wayland display behind SDL's windows, for waiting on its descriptor
// together with the host's wake descriptor.
struct WaylandConnection {
  void* display = nullptr;  // libwayland's wl_display; null on other video drivers
  int fd = -1;
};
WaylandConnection WaylandConnectionOf(SDL_Window* window);

// True when events have already been read from the connection and wait in
// libwayland's queue (a swap reads them too): waiting on the descriptor
// would then wait for what is already there. Sends what is held back.
bool WaylandEventsArrived(const WaylandConnection& connection);

// Ends the process at once (status 1, one line on standard error, no exit
// handlers) when the compositor has gone: as for a lost X server, nothing
// the program could still do would be shown to anybody, and SDL's Wayland
// driver goes on without telling. Does nothing while the connection holds.
void EndIfWaylandLost(const WaylandConnection& connection);

}  // namespace platform::host::sdl
