// The SDL host on a real X server (run inside scripts/xvfb-session, with or
// without a window manager): what the server and the manager are told.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/backends/sdl_gl/sdl_host.h"
// Xlib's macros (None, Bool, ...) after every header that names them.
#include <SDL_syswm.h>

namespace platform::host::sdl::testing {
namespace {

// X reports a failed request late, on whatever connection made it: an
// error for a request made as the host shuts down (SDL's own wake-up
// connection, closed last, made one under load: BadWindow on X_SendEvent)
// arrives after SDL has put back the error handler it found at start-up.
// Xlib's default handler would end the process with status 1 there: the
// host's handler must be the one in force before, during and after.
TEST(X11ShutdownTest, AProtocolErrorAfterTheHostShutDownDoesNotEndTheProcess) {
  setenv("SDL_VIDEODRIVER", "x11", 1);
  Display* late = XOpenDisplay(nullptr);  // a connection that outlives SDL's
  ASSERT_NE(late, nullptr) << "run inside scripts/xvfb-session";
  std::unique_ptr<Host> host = CreateSdlHost();
  ASSERT_NE(host, nullptr);
  WindowDesc desc;
  desc.title = "x11 shutdown test";
  desc.bounds = {10, 10, 64, 48};
  desc.visible = true;
  const WindowId window = host->CreateHostWindow(desc);
  ASSERT_NE(window, kNoWindow);
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  ASSERT_EQ(SDL_GetWindowWMInfo(static_cast<SdlHost&>(*host).NativeWindow(window), &info), SDL_TRUE);
  const Window gone = info.info.x11.window;
  host.reset();  // the window is destroyed, SDL video shuts down

  // A request naming the destroyed window, answered after the shutdown.
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = gone;
  event.xclient.message_type = XInternAtom(late, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  ::testing::internal::CaptureStderr();
  XSendEvent(late, gone, False, NoEventMask, &event);
  XSync(late, False);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("BadWindow"), std::string::npos) << "the error is told, not fatal: " << said;
  XCloseDisplay(late);
}

std::vector<long> CardinalProperty(Display* display, Window window, const char* name, Atom type) {
  Atom actualType = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  std::vector<long> values;
  if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 16, False, type, &actualType,
                         &format, &count, &remaining, &data) == Success &&
      data != nullptr && format == 32) {
    const long* items = reinterpret_cast<const long*>(data);
    values.assign(items, items + count);
  }
  if (data != nullptr) XFree(data);
  return values;
}

bool HasWindowManager(Display* display) {
  return !CardinalProperty(display, DefaultRootWindow(display), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).empty();
}

// Full screen has no frame; the window that comes back from it has the
// frame the front asks for, whether it asked while still full screen or
// after, with a window manager (which draws the frame SDL's hints ask for)
// or without one (where the host covers the display by hand).
TEST(X11FrameTest, TheFrameComesBackAfterFullScreen) {
  setenv("SDL_VIDEODRIVER", "x11", 1);
  std::unique_ptr<Host> host = CreateSdlHost();
  ASSERT_NE(host, nullptr) << "run inside scripts/xvfb-session";
  auto& sdlHost = static_cast<SdlHost&>(*host);
  for (const bool askedWhileFullScreen : {true, false}) {
    SCOPED_TRACE(askedWhileFullScreen ? "frame asked for while full screen" : "frame asked for after");
    WindowDesc desc;
    desc.title = "x11 frame test";
    desc.bounds = {40, 40, 200, 150};
    desc.visible = true;
    const WindowId window = sdlHost.CreateHostWindow(desc);
    ASSERT_NE(window, kNoWindow);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_EQ(SDL_GetWindowWMInfo(sdlHost.NativeWindow(window), &info), SDL_TRUE);
    Display* display = info.info.x11.display;
    const Window xWindow = info.info.x11.window;
    const Atom motif = XInternAtom(display, "_MOTIF_WM_HINTS", False);

    sdlHost.SetWindowDecorated(window, false);  // the program's full-screen style
    sdlHost.SetWindowFullscreen(window, true, nullptr);
    if (askedWhileFullScreen) sdlHost.SetWindowDecorated(window, true);
    ASSERT_TRUE(sdlHost.SetWindowFullscreen(window, false, nullptr));
    if (!askedWhileFullScreen) sdlHost.SetWindowDecorated(window, true);
    XSync(display, False);

    // _MOTIF_WM_HINTS: flags, functions, decorations, ...; flag 2 says decorations are given.
    const std::vector<long> hints = CardinalProperty(display, xWindow, "_MOTIF_WM_HINTS", motif);
    ASSERT_GE(hints.size(), 3u);
    EXPECT_TRUE((hints[0] & 2) == 0 || hints[2] != 0) << "decorations " << hints[2];
    if (HasWindowManager(display)) {
      std::vector<long> extents;
      for (int step = 0; step < 100; ++step) {  // the manager frames it a moment later
        SDL_PumpEvents();
        extents = CardinalProperty(display, xWindow, "_NET_FRAME_EXTENTS", XA_CARDINAL);
        if (extents.size() == 4 && extents[2] > 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      ASSERT_EQ(extents.size(), 4u);
      EXPECT_GT(extents[2], 0) << "no title bar after full screen";
    }
    sdlHost.DestroyWindow(window);
  }
}

}  // namespace
}  // namespace platform::host::sdl::testing
