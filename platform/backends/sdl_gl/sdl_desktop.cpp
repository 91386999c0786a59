#include "platform/backends/sdl_gl/sdl_desktop.h"

#include <SDL_syswm.h>
#include <unistd.h>

#include <cstdio>

namespace platform::host::sdl {

bool DesktopHasWindowManager(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE) return true;  // not X11 (offscreen): SDL manages
#if defined(SDL_VIDEO_DRIVER_X11)
  if (info.subsystem == SDL_SYSWM_X11) {
    // A compliant manager announces itself with this property on the root.
    Display* display = info.info.x11.display;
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
    return status == Success && type == XA_WINDOW && count == 1;
  }
#endif
  return true;
}

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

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
  return XEventsQueued(static_cast<Display*>(connection.display), QueuedAfterFlush) > 0;
#else
  (void)connection;
  return false;
#endif
}

}  // namespace platform::host::sdl
