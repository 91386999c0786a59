// The SDL2 host's start-up: SDL video on a display a person sees, or on a
// driver named outright.
#include "platform/backends/sdl_gl/sdl_desktop.h"
#include "platform/backends/sdl_gl/sdl_host_impl.h"
#include "platform/backends/sdl_gl/sdl_wayland.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace platform::host {

namespace {

// SDL's video drivers that show nothing to anybody. SDL falls back to them
// by itself when no display opens; the host uses them only when asked for
// by name (SDL_VIDEODRIVER), as the GL tests do.
constexpr const char* kInvisibleDrivers[] = {"offscreen", "dummy", "evdev"};

bool IsInvisible(const char* driver) {
  for (const char* invisible : kInvisibleDrivers)
    if (std::strcmp(driver, invisible) == 0) return true;
  return false;
}

// Whether SDL_VIDEODRIVER (a comma-separated list) names `driver`.
bool NamedByTheUser(const char* named, const char* driver) {
  if (named == nullptr) return false;
  const std::size_t length = std::strlen(driver);
  for (const char* at = named; *at != '\0';) {
    const char* end = std::strchr(at, ',');
    const std::size_t itemLength = end != nullptr ? static_cast<std::size_t>(end - at) : std::strlen(at);
    if (itemLength == length && SDL_strncasecmp(at, driver, length) == 0) return true;
    if (end == nullptr) break;
    at = end + 1;
  }
  return false;
}

const char* NonEmpty(const char* value) { return value != nullptr && *value != '\0' ? value : nullptr; }

}  // namespace

std::unique_ptr<Host> CreateSdlHost() {
  // The front decides what closing the last window means, and what a
  // full-screen window does when it loses focus: SDL must not decide first.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  // A click that activates a window also reaches it, as on Windows.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // SIGTERM and SIGINT are the host's (sdl_end_signals.h).
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");

  // Without a display SDL would quietly pick a driver that draws to
  // nothing and the program would run unseen: only a display the user
  // has, or a driver named outright, will do.
  const char* named = NonEmpty(SDL_getenv("SDL_VIDEODRIVER"));
  const char* xDisplay = NonEmpty(SDL_getenv("DISPLAY"));
  const char* waylandDisplay = NonEmpty(SDL_getenv("WAYLAND_DISPLAY"));
  // X11 where there is an X display, XWayland included, as SDL 2 chooses
  // itself; SDL's Wayland driver in a Wayland session without one.
  bool onWayland = NamedByTheUser(named, "wayland");
  if (named == nullptr) {
    if (xDisplay == nullptr && waylandDisplay == nullptr) {
      std::fprintf(stderr, "sdl host: no display to show the windows on (neither DISPLAY nor WAYLAND_DISPLAY is set)\n");
      return nullptr;
    }
    onWayland = xDisplay == nullptr;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, onWayland ? "wayland" : "x11");
  }
  if (onWayland) {
    // SDL's Wayland driver crashes on a compositor that lacks what it
    // relies on: asked first, so that the user hears why instead.
    std::string whyNot;
    if (!sdl::WaylandCompositorUsable(whyNot)) {
      std::fprintf(stderr, "sdl host: cannot show windows on the Wayland display \"%s\": %s\n",
                   waylandDisplay != nullptr ? waylandDisplay : "wayland-0", whyNot.c_str());
      return nullptr;
    }
    // Windows are plain xdg-shell toplevels, framed by the compositor where
    // it offers to (xdg-decoration). SDL 2.26's libdecor path crashes inside
    // libdecor's configure callback on weston 10 once the program opens its
    // dialog and switches to full screen (measured, with and without
    // libdecor's cairo plugin). SDL_VIDEO_WAYLAND_ALLOW_LIBDECOR=1 in the
    // environment still asks for it.
    SDL_SetHint(SDL_HINT_VIDEO_WAYLAND_ALLOW_LIBDECOR, "0");
  } else {
    sdl::InstallXHandlers();
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    const bool onlyX = !onWayland && (named == nullptr || SDL_strcasecmp(named, "x11") == 0);
    if (onlyX) {
      std::fprintf(stderr, "sdl host: cannot open the X display \"%s\"\n", xDisplay);
    } else {
      std::fprintf(stderr, "sdl host: SDL video does not start: %s\n", SDL_GetError());
    }
    return nullptr;
  }
  if (!onWayland) sdl::InstallXHandlers();
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver != nullptr && IsInvisible(driver) && !NamedByTheUser(named, driver)) {
    std::fprintf(stderr, "sdl host: no display to show the windows on (SDL chose its \"%s\" driver)\n", driver);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  return std::make_unique<sdl::SdlHostImpl>();
}

}  // namespace platform::host
