// What SDL does not say about the desktop a window lives on, and how the
// host deals with the X connection under SDL itself.
#pragma once

#include <cstdint>
#include <vector>

#include <SDL.h>

namespace platform::host::sdl {

// False when the window's desktop has no window manager (a bare X server
// such as plain Xvfb). There SDL's full screen is a request to a manager
// that nobody answers, so the host covers the display by hand.
bool DesktopHasWindowManager(SDL_Window* window);

// A window's state as its window manager keeps it (X: _NET_WM_STATE and
// WM_STATE), which SDL's own show-state events do not tell reliably: it
// reports a window restored from minimised as restored and maximised at
// once, and one minimised while maximised as maximised again. `known` is
// false off X and where no window manager runs.
struct ManagedState {
  bool known = false;
  bool minimized = false;  // iconic, or hidden by the manager
  bool viewable = false;   // mapped now (the manager's state may lag behind)
  bool maximized = false;  // in both directions
  bool fullscreen = false;
};
ManagedState WindowManagerState(SDL_Window* window);

// Asks the window manager to show the window full screen again, as SDL
// still believes it is (SDL has no word for a manager that took it out).
// Does nothing off X.
void AskForFullscreenAgain(SDL_Window* window);

// Tells the window manager, before the window is first shown, that it is a
// modal dialog: of the dialog type, modal, and framed with a title bar, a
// close button and a system menu only. Does nothing off X.
void MarkAsModalDialog(SDL_Window* window);

// On X (all in one, process-wide, harmless elsewhere):
//  - a protocol error is a line on standard error, not the end of the
//    process: X reports errors late and for any request, and a window
//    that a race with its own destruction names after it is gone must not
//    kill a desktop program, least of all on its way out;
//  - a lost connection (the server ended) ends the process at once, with
//    one line on standard error and status 1, running no exit handlers:
//    static destructors would talk to the dead connection and hang.
// Call before SDL video starts and again after: SDL puts back the handlers
// it found at start-up when its video shuts down, and may set its own.
void InstallXHandlers();

// The X connection behind SDL's windows, for waiting on it directly
// instead of in SDL_WaitEvent (whose wake-up sends an event to one of the
// program's windows from a second connection: that window may be gone by
// the time the server reads it).
struct XConnection {
  void* display = nullptr;  // Xlib's Display; null on other video drivers
  int fd = -1;
};
XConnection XConnectionOf(SDL_Window* window);

// Sends what Xlib holds back and reads what the server has sent: true
// when events are queued, so that a wait on the connection's descriptor
// would wait for what has already arrived.
bool XEventsArrived(const XConnection& connection);

// What an X window shows in its top `width` x `height` pixels, read from
// the server: 0xAARRGGBB rows, top-down, alpha 0xFF. False on other video
// drivers or visuals that are not 8 bits a channel.
bool ReadXWindowPixels(SDL_Window* window, int width, int height, std::vector<std::uint32_t>& pixels);

// Whether an X event that SDL hands on (SDL_SYSWMEVENT) tells that
// another client took the keyboard from the focused window for a moment: a
// window manager's key chord, such as Alt+Space for its window menu. SDL
// drops these focus changes itself, and the keys' releases go to the
// grabbing client. False off X.
bool KeyboardTakenAway(const SDL_SysWMmsg& message);

}  // namespace platform::host::sdl
