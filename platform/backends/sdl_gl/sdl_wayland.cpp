/*
 * Asks a Wayland compositor, over a short-lived connection of its own, whether it offers what the
 * host's windows need, and watches the connection SDL later opens. The check lists the announced
 * globals, waits a bounded time for the list to be complete and words what is missing for the
 * user. It has to run before SDL's video starts. The remaining functions work on SDL's display,
 * which they borrow and leave open: they fetch it from a window, tell whether events are queued,
 * and end the process once the connection has failed.
 */
#include "platform/backends/sdl_gl/sdl_wayland.h"

#include <SDL_syswm.h>
#include <poll.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace platform::host::sdl {

namespace {

// The globals without which SDL's Wayland driver crashes or can show no
// window, with what a user would call each.
struct RequiredGlobal {
  const char* interface;
  const char* whatItIs;
};
// `Offered::present` is indexed like this table. Each text has to read on after "its compositor
// offers ", where the missing ones are joined.
constexpr RequiredGlobal kRequiredGlobals[] = {
    {"wl_compositor", "no compositor interface"},
    {"xdg_wm_base", "no xdg-shell (desktop windows)"},
    {"wl_seat", "no seat (keyboard and pointer)"},
    {"wl_output", "no output (screen)"},
};
constexpr int kRequiredCount = static_cast<int>(sizeof kRequiredGlobals / sizeof kRequiredGlobals[0]);

// A compositor that accepted the connection but does not answer must not
// hang the start; one that answers at all does so at once.
constexpr int kAnswerWaitMs = 5000;

struct Offered {
  bool present[kRequiredCount] = {};
};

// Notes the name only and binds nothing, so no object is left to release but the registry. A
// global announced twice just sets its flag again.
void OnGlobal(void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
  auto* offered = static_cast<Offered*>(data);
  for (int i = 0; i < kRequiredCount; ++i)
    if (std::strcmp(interface, kRequiredGlobals[i].interface) == 0) offered->present[i] = true;
}
// Does nothing, but libwayland aborts on an event whose listener entry is null.
void OnGlobalRemoved(void*, wl_registry*, uint32_t) {}
constexpr wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemoved};

void OnSynced(void* data, wl_callback*, uint32_t) { *static_cast<bool*>(data) = true; }
constexpr wl_callback_listener kSyncListener = {OnSynced};

// wl_display_roundtrip without waiting for ever: every global has been
// announced once the compositor answers a sync sent after the registry.
bool RoundtripWithin(wl_display* display, int timeoutMs) {
  bool synced = false;
  wl_callback* sync = wl_display_sync(display);
  wl_callback_add_listener(sync, &kSyncListener, &synced);
  const Uint64 deadline = SDL_GetTicks64() + static_cast<Uint64>(timeoutMs);
  while (!synced) {
    // Runs OnGlobal and OnSynced for what has been read so far; `synced` can change only here.
    if (wl_display_dispatch_pending(display) < 0) break;
    if (synced) break;
    if (wl_display_flush(display) < 0 && errno != EAGAIN) break;
    const Uint64 now = SDL_GetTicks64();
    if (now >= deadline) break;
    if (wl_display_prepare_read(display) != 0) continue;  // queued already: dispatch them
    pollfd wait{wl_display_get_fd(display), POLLIN, 0};
    // `now` is below the deadline here, so the wait is never negative, which poll would take as no
    // limit. After a signal the loop waits only for the rest: 1200 ms into 5000, at most 3800.
    const int ready = poll(&wait, 1, static_cast<int>(deadline - now));
    if (ready <= 0) {
      // A successful prepare_read must be ended by a read or a cancel before the loop goes round
      // or leaves.
      wl_display_cancel_read(display);
      if (ready < 0 && errno == EINTR) continue;
      break;
    }
    if (wl_display_read_events(display) < 0) break;
  }
  // The listener holds the address of the local `synced`, so the callback must not outlive this
  // call.
  wl_callback_destroy(sync);
  return synced;
}

}  // namespace

bool WaylandCompositorUsable(std::string& whyNot) {
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) {
    whyNot = std::string("cannot connect to it: ") + std::strerror(errno);
    return false;
  }
  Offered offered;
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistryListener, &offered);
  const bool answered = RoundtripWithin(display, kAnswerWaitMs);
  wl_registry_destroy(registry);
  wl_display_disconnect(display);
  if (!answered) {
    whyNot = "its compositor does not answer";
    return false;
  }
  // Empty from here on means nothing is missing. Without a seat and an output it ends as "its
  // compositor offers no seat (keyboard and pointer), no output (screen)".
  whyNot.clear();
  for (int i = 0; i < kRequiredCount; ++i) {
    if (offered.present[i]) continue;
    if (!whyNot.empty()) whyNot += ", ";
    whyNot += kRequiredGlobals[i].whatItIs;
  }
  if (whyNot.empty()) return true;
  whyNot = "its compositor offers " + whyNot;
  return false;
}

WaylandConnection WaylandConnectionOf(SDL_Window* window) {
  WaylandConnection connection;
#if defined(SDL_VIDEO_DRIVER_WAYLAND)
  SDL_SysWMinfo info;
  // SDL fills in the structure only when told which version the caller was compiled with.
  SDL_VERSION(&info.version);
  if (window != nullptr && SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_WAYLAND) {
    connection.display = info.info.wl.display;
    connection.fd = wl_display_get_fd(info.info.wl.display);
  }
#else
  (void)window;
#endif
  return connection;
}

bool WaylandEventsArrived(const WaylandConnection& connection) {
  auto* display = static_cast<wl_display*>(connection.display);
  if (display == nullptr) return false;
  // Refused while the default queue holds events nobody dispatched yet.
  if (wl_display_prepare_read(display) != 0) return true;
  // Requests still buffered go out now, since a caller about to sleep on the descriptor could
  // otherwise wait for answers to requests never sent.
  wl_display_flush(display);
  wl_display_cancel_read(display);
  return false;
}

void EndIfWaylandLost(const WaylandConnection& connection) {
  auto* display = static_cast<wl_display*>(connection.display);
  if (display == nullptr) return;
  // A display error is final: libwayland keeps it and the connection cannot be used again.
  const int error = wl_display_get_error(display);
  if (error == 0) return;
  const char* name = SDL_getenv("WAYLAND_DISPLAY");
  std::fprintf(stderr, "sdl host: lost the connection to the Wayland display %s (%s)\n",
               name != nullptr && *name != '\0' ? name : "wayland-0", std::strerror(error));
  // Leaves at once, without exit handlers or static destructors, which might still use the dead
  // connection.
  _exit(1);
}

}  // namespace platform::host::sdl
