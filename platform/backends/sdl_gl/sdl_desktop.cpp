/*
 * Talks to Xlib beside SDL, using the display and window that SDL_GetWindowWMInfo hands out for an
 * SDL window. One group of functions reads what the window manager and the server say about a
 * window. Another sends the manager requests or hints, and a third looks after the shared
 * connection: its error handlers, its descriptor and its queued events. Nothing is cached here, so
 * a query asks again on every call. Without X11 the functions return fixed defaults or do nothing.
 */
#include "platform/backends/sdl_gl/sdl_desktop.h"

#include <SDL_syswm.h>
#include <unistd.h>
#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xutil.h>
#endif

#include <cstdio>

namespace platform::host::sdl {

bool DesktopHasWindowManager(SDL_Window* window) {
  SDL_SysWMinfo info;
  // SDL checks this version to learn the layout of the caller's struct, so it must be filled in
  // before the query.
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE) return true;  // not X11 (offscreen): SDL manages
#if defined(SDL_VIDEO_DRIVER_X11)
  if (info.subsystem == SDL_SYSWM_X11) {
    // A compliant manager announces itself with this property on the root.
    Display* display = info.info.x11.display;
    // True means look up only: None comes back when no client has ever created the name, so no
    // compliant manager can have announced itself.
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False,
                                          XA_WINDOW, &type, &format, &count, &remaining, &data);
    if (data != nullptr) XFree(data);
    // Success alone proves nothing, since a missing property also succeeds, with type None and
    // count 0.
    return status == Success && type == XA_WINDOW && count == 1;
  }
#endif
  return true;
}

// Merges two properties and the map state. An early return leaves `known` false, and the other
// flags then mean nothing.
ManagedState WindowManagerState(SDL_Window* window) {
  ManagedState state;
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return state;
  if (!DesktopHasWindowManager(window)) return state;
  Display* display = info.info.x11.display;
  const ::Window x = info.info.x11.window;
  auto atom = [display](const char* name) { return XInternAtom(display, name, False); };
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  // The length counts 32-bit units, so at most 64 atoms are read.
  if (XGetWindowProperty(display, x, atom("_NET_WM_STATE"), 0, 64, False, XA_ATOM, &type, &format, &count,
                         &remaining, &data) == Success &&
      type == XA_ATOM && format == 32) {
    const Atom hidden = atom("_NET_WM_STATE_HIDDEN");
    const Atom vertical = atom("_NET_WM_STATE_MAXIMIZED_VERT");
    const Atom horizontal = atom("_NET_WM_STATE_MAXIMIZED_HORZ");
    const Atom fullscreen = atom("_NET_WM_STATE_FULLSCREEN");
    bool maximizedVertically = false;
    bool maximizedHorizontally = false;
    // Xlib returns format 32 data as an array of C longs, even where a long has 64 bits, so the
    // cast to Atom steps correctly.
    const Atom* atoms = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < count; ++i) {
      state.minimized |= atoms[i] == hidden;
      maximizedVertically |= atoms[i] == vertical;
      maximizedHorizontally |= atoms[i] == horizontal;
      state.fullscreen |= atoms[i] == fullscreen;
    }
    // A window stretched in one direction only, say with just the vertical atom set, does not
    // count as maximised.
    state.maximized = maximizedVertically && maximizedHorizontally;
  }
  if (data != nullptr) XFree(data);
  // Cleared so that a second query that fails without setting it cannot lead to freeing the first
  // buffer twice.
  data = nullptr;
  const Atom wmState = atom("WM_STATE");
  // WM_STATE is a property whose type is its own atom; its first long is the state.
  if (XGetWindowProperty(display, x, wmState, 0, 2, False, wmState, &type, &format, &count, &remaining, &data) ==
          Success &&
      type == wmState && format == 32 && count >= 1) {
    // Or-ed in, so either property is enough to report the window minimised.
    state.minimized |= reinterpret_cast<const long*>(data)[0] == IconicState;
  }
  if (data != nullptr) XFree(data);
  XWindowAttributes attributes{};
  state.viewable = XGetWindowAttributes(display, x, &attributes) != 0 && attributes.map_state == IsViewable;
  state.known = true;
#else
  (void)window;
#endif
  return state;
}

// Only sends a request: the manager decides, and the window's state changes later, if at all.
void AskForFullscreenAgain(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
  Display* display = info.info.x11.display;
  // _NET_WM_STATE: action 1 adds, source 1 is a normal application.
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = info.info.x11.window;
  event.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = 1;
  event.xclient.data.l[1] = static_cast<long>(XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False));
  event.xclient.data.l[3] = 1;
  // The message goes to the root with these masks because that is where a manager listens for its
  // clients' requests.
  XSendEvent(display, DefaultRootWindow(display), False, SubstructureNotifyMask | SubstructureRedirectMask, &event);
  // XSendEvent only fills Xlib's buffer; without the flush the request could sit there until some
  // later call.
  XFlush(display);
#else
  (void)window;
#endif
}

// Writes the properties directly, which suits a window not yet mapped. Replacing _NET_WM_STATE
// drops any state atoms already in it.
void MarkAsModalDialog(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE) return;
#if defined(SDL_VIDEO_DRIVER_X11)
  if (info.subsystem != SDL_SYSWM_X11) return;
  Display* display = info.info.x11.display;
  const ::Window x = info.info.x11.window;
  auto atom = [display](const char* name) { return XInternAtom(display, name, False); };
  const Atom type = atom("_NET_WM_WINDOW_TYPE_DIALOG");
  const Atom state = atom("_NET_WM_STATE_MODAL");
  // Motif hints: flags (functions | decorations), functions (move | close),
  // decorations (border | title | menu), input mode, status.
  const long motif[5] = {1 | 2, 4 | 32, 2 | 8 | 16, 0, 0};
  const Atom motifAtom = atom("_MOTIF_WM_HINTS");
  XChangeProperty(display, x, atom("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&type), 1);
  XChangeProperty(display, x, atom("_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&state), 1);
  // Five longs, as format 32 requires: flags 3, functions 36, decorations 26, then two zeros. The
  // property's type is its own atom.
  XChangeProperty(display, x, motifAtom, motifAtom, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(motif),
                  5);
#endif
}

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

// Returning lets the program go on. The failed request has no effect, and a call awaiting its
// reply reports failure, such as the null image ReadXWindowPixels checks for.
int LogXError(Display* display, XErrorEvent* error) {
  char text[160] = {};
  XGetErrorText(display, error->error_code, text, sizeof text);
  std::fprintf(stderr, "sdl host: X error ignored: %s (request %d, resource 0x%lx)\n", text,
               static_cast<int>(error->request_code), static_cast<unsigned long>(error->resourceid));
  return 0;
}

int EndOnLostDisplay(Display* display) {
  std::fprintf(stderr, "sdl host: lost the connection to the X display %s\n",
               display != nullptr ? DisplayString(display) : "");
  // Xlib would end the process through exit() if this handler returned.
  _exit(1);
}

}  // namespace
#endif

void InstallXHandlers() {
#if defined(SDL_VIDEO_DRIVER_X11)
  XSetErrorHandler(LogXError);
  XSetIOErrorHandler(EndOnLostDisplay);
#endif
}

// A null window or another video driver yields the defaults, null and -1. The descriptor stays
// Xlib's, so callers may wait on it but must not close it.
XConnection XConnectionOf(SDL_Window* window) {
  XConnection connection;
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window != nullptr && SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
    connection.display = info.info.x11.display;
    connection.fd = ConnectionNumber(info.info.x11.display);
  }
#else
  (void)window;
#endif
  return connection;
}

bool XEventsArrived(const XConnection& connection) {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (connection.display == nullptr) return false;
  // Does not block, and leaves the events in the queue for SDL to fetch.
  return XEventsQueued(static_cast<Display*>(connection.display), QueuedAfterFlush) > 0;
#else
  (void)connection;
  return false;
#endif
}

bool ReadXWindowPixels(SDL_Window* window, int width, int height, std::vector<std::uint32_t>& pixels) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (width <= 0 || height <= 0 || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
    return false;
  Display* display = info.info.x11.display;
  // The rectangle must lie inside the window and the window must be viewable, or the server
  // refuses and the image is null.
  XImage* image = XGetImage(display, info.info.x11.window, 0, 0, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (image == nullptr) return false;
  // Other channel layouts are refused instead of converted, and `pixels` then keeps its old
  // contents.
  const bool rgb8 = image->red_mask == 0xFF0000 && image->green_mask == 0xFF00 && image->blue_mask == 0xFF;
  if (rgb8) {
    pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    // XGetPixel hides the image's byte order and row padding. A pixel 0x00102030 is stored as
    // 0xFF102030; with width 4, x 1 and y 2 it lands at index 9.
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        pixels[static_cast<std::size_t>(y) * width + x] = static_cast<std::uint32_t>(XGetPixel(image, x, y)) | 0xFF000000u;
  }
  XDestroyImage(image);
  return rgb8;
#else
  (void)window;
  (void)width;
  (void)height;
  (void)pixels;
  return false;
#endif
}

bool KeyboardTakenAway(const SDL_SysWMmsg& message) {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (message.subsystem != SDL_SYSWM_X11) return false;
  // An ordinary focus change has mode NotifyNormal and gives false. The two excluded details cover
  // focus that only followed the pointer or moved to a child of this window.
  const XEvent& event = message.msg.x11.event;
  // The focus stays with the window in X's eyes (mode NotifyGrab): only the
  // keys go elsewhere until the grab ends.
  return event.type == FocusOut && event.xfocus.mode == NotifyGrab && event.xfocus.detail != NotifyPointer &&
         event.xfocus.detail != NotifyInferior;
#else
  (void)message;
  return false;
#endif
}

}  // namespace platform::host::sdl
