// The SDL host on a real X server (run inside scripts/xvfb-session): what
// reaches the server when the host shuts down.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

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

}  // namespace
}  // namespace platform::host::sdl::testing
