// The SDL2 host: windows and their geometry, full screen, the GL context
// and composition. Start-up is in sdl_start.cpp; events, input and the
// cursor in sdl_events.cpp; displays and the clock in sdl_displays.cpp.
#include "platform/backends/sdl_gl/sdl_host_impl.h"

#include "platform/backends/sdl_gl/sdl_desktop.h"
#include "platform/backends/sdl_gl/sdl_end_signals.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <thread>

namespace platform::host {

namespace sdl {

SdlHost* CurrentSdlHost() { return dynamic_cast<SdlHost*>(&CurrentHost()); }

SdlHostImpl::SdlHostImpl() {
  wakeEventType_ = SDL_RegisterEvents(1);
  wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  InstallEndSignals(wakeFd_);
  const char* driver = SDL_GetCurrentVideoDriver();
  offscreen_ = driver != nullptr && std::strcmp(driver, "offscreen") == 0;
  wayland_ = driver != nullptr && std::strcmp(driver, "wayland") == 0;
  // The window system's own events, for what SDL keeps to itself: a key
  // chord the window manager takes (KeyboardTakenAway).
  if (driver != nullptr && std::strcmp(driver, "x11") == 0) SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  swapBoundsLatency_ = driver != nullptr && std::strcmp(driver, "x11") == 0;
  counterFrequency_ = static_cast<std::int64_t>(SDL_GetPerformanceFrequency());
  // Window visuals are chosen from these when a window is created, so they
  // are set before the first one, and every window has the same ones (the
  // one context binds to all of them). A device draws its frames straight
  // into its window with the window's depth and stencil buffer.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
}

SdlHostImpl::~SdlHostImpl() {
  if (context_ != nullptr) {
    TakeBackContext();
    SDL_GL_MakeCurrent(anchor_, context_);
    for (auto& [id, window] : windows_) compositor_.ReleaseLayers(window.layers);
    compositor_.Shutdown();
    frameLatency_.Release();
    SDL_GL_MakeCurrent(nullptr, nullptr);
    SDL_GL_DeleteContext(context_);
  }
  for (auto& [id, window] : windows_) SDL_DestroyWindow(window.sdl);
  if (anchor_ != nullptr) SDL_DestroyWindow(anchor_);
  xConnection_ = {};
  waylandConnection_ = {};
  if (imageCursor_ != nullptr) SDL_FreeCursor(imageCursor_);
  if (arrowCursor_ != nullptr) SDL_FreeCursor(arrowCursor_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  InstallXHandlers();  // for what Xlib still reports after SDL let go
  UninstallEndSignals();
  if (wakeFd_ >= 0) close(wakeFd_);
}

HostWindow* SdlHostImpl::Find(WindowId window) {
  auto found = windows_.find(window);
  return found != windows_.end() ? &found->second : nullptr;
}

HostWindow* SdlHostImpl::FindBySdlId(Uint32 sdlId, WindowId& window) {
  for (auto& [id, hostWindow] : windows_) {
    if (hostWindow.sdlId == sdlId) {
      window = id;
      return &hostWindow;
    }
  }
  window = kNoWindow;
  return nullptr;
}

// --- GL context ------------------------------------------------------------

bool SdlHostImpl::EnsureContext() {
  if (context_ != nullptr) return true;
  if (contextFailed_) return false;
  contextFailed_ = true;  // one attempt, one message
  anchor_ = SDL_CreateWindow("", 0, 0, 1, 1,
                             SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS |
                                 SDL_WINDOW_SKIP_TASKBAR);
  if (anchor_ == nullptr) {
    std::fprintf(stderr, "sdl host: no window for the GL context: %s\n", SDL_GetError());
    return false;
  }
  // Both live as long as the anchor.
  xConnection_ = XConnectionOf(anchor_);
  waylandConnection_ = WaylandConnectionOf(anchor_);
  context_ = SDL_GL_CreateContext(anchor_);
  if (context_ == nullptr) {
    std::fprintf(stderr, "sdl host: no OpenGL 3.3 core context: %s\n", SDL_GetError());
    return false;
  }
  currentDrawable_ = anchor_;
  stateUser_ = 0;  // a new context: nobody knows its state
  if (!compositor_.Initialize()) return false;
  contextFailed_ = false;
  return true;
}

void SdlHostImpl::TakeBackContext() {
  if (!takeBack_) return;
  std::function<void()> takeBack = std::move(takeBack_);
  takeBack_ = nullptr;
  takeBack();
}

void SdlHostImpl::KeepWindowFrame(WindowId window, std::function<void()> keep) {
  HostWindow* hostWindow = Find(window);
  keptFrameWindow_ = hostWindow != nullptr && keep ? hostWindow->sdl : nullptr;
  keepFrame_ = keptFrameWindow_ != nullptr ? std::move(keep) : nullptr;
}

void SdlHostImpl::KeepFrameBeforeLeaving(SDL_Window* next) {
  if (keptFrameWindow_ == nullptr || next == keptFrameWindow_ || currentDrawable_ != keptFrameWindow_) return;
  // Taken out first: the driver's keeping may bind the context again.
  std::function<void()> keep = std::move(keepFrame_);
  keepFrame_ = nullptr;
  keptFrameWindow_ = nullptr;
  keep();
}

void SdlHostImpl::YieldContext(std::function<void()> takeBack) {
  TakeBackContext();  // an earlier yield's context lets go first
  KeepFrameBeforeLeaving(nullptr);
  // SDL skips a MakeCurrent to what it believes is current: releasing
  // through SDL keeps its belief true, so the next bind really happens.
  SDL_GL_MakeCurrent(nullptr, nullptr);
  currentDrawable_ = nullptr;
  takeBack_ = std::move(takeBack);
}

bool SdlHostImpl::MakeCurrentOn(HostWindow* window) {
  TakeBackContext();
  if (!EnsureContext()) return false;
  SDL_Window* drawable = window != nullptr ? window->sdl : anchor_;
  if (drawable != currentDrawable_) {
    KeepFrameBeforeLeaving(drawable);
    if (SDL_GL_MakeCurrent(drawable, context_) != 0) {
      std::fprintf(stderr, "sdl host: cannot draw on a window: %s\n", SDL_GetError());
      currentDrawable_ = nullptr;
      return false;
    }
    currentDrawable_ = drawable;
  }
  // Swap intervals belong to drawables on some systems: set each once.
  if (window != nullptr && swapInterval_ >= 0 && window->appliedSwapInterval != swapInterval_) {
    SDL_GL_SetSwapInterval(swapInterval_);
    window->appliedSwapInterval = swapInterval_;
  }
  return true;
}

bool SdlHostImpl::MakeContextCurrent(WindowId window) {
  HostWindow* hostWindow = nullptr;
  if (window != kNoWindow) {
    hostWindow = Find(window);
    if (hostWindow == nullptr) return false;
  }
  return MakeCurrentOn(hostWindow);
}

bool SdlHostImpl::SetSwapInterval(int interval) {
  if (interval < 0 || !MakeCurrentOn(nullptr)) return false;
  // Probe on the anchor so that a refused interval is known now. The
  // offscreen driver's surfaces have no display whose blanks a swap could
  // wait for, whatever EGL answers.
  const bool granted = !offscreen_ && SDL_GL_SetSwapInterval(interval) == 0;
  if (granted) {
    swapControlGranted_ = true;
    swapInterval_ = interval;
    pacedPresents_ = false;
    return true;
  }
  // Without swap control a swap never waits: 0 holds as it is, unless an
  // earlier grant left windows waiting; 1 is paced here; the rest cannot
  // be promised.
  if (interval > 1 || (interval == 0 && swapControlGranted_)) return false;
  pacedPresents_ = interval == 1;
  for (auto& [id, window] : windows_) window.pacer.Restart();
  return true;
}

// --- Windows ---------------------------------------------------------------

WindowId SdlHostImpl::CreateHostWindow(const WindowDesc& desc) {
  if (desc.owner != kNoWindow && Find(desc.owner) == nullptr) return kNoWindow;
  EnsureContext();  // before the window: the context's anchor must not be the first window shown
  Uint32 flags = SDL_WINDOW_OPENGL | (desc.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN);
  if (!desc.decorated) flags |= SDL_WINDOW_BORDERLESS;
  if (desc.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (desc.kind == WindowKind::Popup) {
    // Unmanaged where the window system has such windows. SDL 2.26 makes an
    // xdg_popup of one on Wayland and breaks the protocol doing it (an
    // incomplete positioner: the compositor ends the connection) or, with
    // no window under the pointer, crashes: there it is a borderless
    // toplevel, placed by the compositor.
    flags |= SDL_WINDOW_SKIP_TASKBAR | (wayland_ ? SDL_WINDOW_BORDERLESS : SDL_WINDOW_POPUP_MENU);
  }
  const int width = std::max(desc.bounds.width, 1);
  const int height = std::max(desc.bounds.height, 1);
  // An offscreen window's surface never grows: make it as large as the
  // display (or the window, if larger) so that later sizes fit.
  int surfaceWidth = width;
  int surfaceHeight = height;
  SDL_Rect display{};
  if (offscreen_ && SDL_GetDisplayBounds(0, &display) == 0) {
    surfaceWidth = std::max(width, display.w);
    surfaceHeight = std::max(height, display.h);
  }
  SDL_Window* sdlWindow = SDL_CreateWindow(desc.title.c_str(), desc.bounds.x, desc.bounds.y,
                                           surfaceWidth, surfaceHeight, flags);
  if (sdlWindow == nullptr) {
    std::fprintf(stderr, "sdl host: cannot create a window: %s\n", SDL_GetError());
    return kNoWindow;
  }
  if (offscreen_) SDL_SetWindowSize(sdlWindow, width, height);
  const WindowId id = nextWindowId_++;
  HostWindow& window = windows_[id];
  window.sdl = sdlWindow;
  window.sdlId = SDL_GetWindowID(sdlWindow);
  window.knownPosition = {desc.bounds.x, desc.bounds.y};
  window.knownSize = {width, height};
  window.windowedBounds = {desc.bounds.x, desc.bounds.y, width, height};
  window.surfaceWidth = surfaceWidth;
  window.surfaceHeight = surfaceHeight;
  window.everShown = desc.visible;
  window.decorated = desc.decorated;
  if (desc.owner != kNoWindow) {
    // X11: transient for the owner; Wayland: the owner's child toplevel.
    SDL_SetWindowModalFor(sdlWindow, Find(desc.owner)->sdl);
  }
  if (desc.kind == WindowKind::ModalDialog) MarkAsModalDialog(sdlWindow);
  if (desc.visible) {
    // A window manager places and frames a window as it maps it; that is
    // not the user moving it.
    AdoptGeometryForAWhile(window, false);
    Recompose(window);  // shown once the program draws or takes its next event
  }
  return id;
}

void SdlHostImpl::DestroyWindow(WindowId window) {
  HostWindow* hostWindow = Find(window);
  if (hostWindow == nullptr) return;
  if (MakeCurrentOn(nullptr)) compositor_.ReleaseLayers(hostWindow->layers);
  if (keptFrameWindow_ == hostWindow->sdl) KeepWindowFrame(kNoWindow, nullptr);
  SDL_DestroyWindow(hostWindow->sdl);
  windows_.erase(window);
}

void SdlHostImpl::SetWindowTitle(WindowId window, const std::string& title) {
  if (HostWindow* hostWindow = Find(window)) SDL_SetWindowTitle(hostWindow->sdl, title.c_str());
}

void SdlHostImpl::SetWindowIcon(WindowId window, const PixelView& icon) {
  HostWindow* hostWindow = Find(window);
  if (hostWindow == nullptr || icon.pixels == nullptr || icon.width <= 0 || icon.height <= 0 ||
      icon.stride < icon.width) {
    return;
  }
  // SDL copies the pixels into the window's icon property at once.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<std::uint32_t*>(icon.pixels), icon.width, icon.height, 32, icon.stride * 4,
      SDL_PIXELFORMAT_ARGB8888);
  if (surface == nullptr) return;
  SDL_SetWindowIcon(hostWindow->sdl, surface);
  SDL_FreeSurface(surface);
}

void SdlHostImpl::ExpectBounds(HostWindow& window, const Rect& bounds) {
  const Point position{bounds.x, bounds.y};
  const Size size{bounds.width, bounds.height};
  if (position != window.knownPosition) window.pendingPositions.Expect(position);
  if (size != window.knownSize) window.pendingSizes.Expect(size);
  window.knownPosition = position;
  window.knownSize = size;
}

void SdlHostImpl::SetWindowBounds(WindowId window, const Rect& bounds) {
  HostWindow* hostWindow = Find(window);
  if (hostWindow == nullptr || bounds.width <= 0 || bounds.height <= 0) return;
  if (hostWindow->fullscreen) {
    hostWindow->windowedBounds = bounds;  // applied when full screen ends
    return;
  }
  // Asked for right after leaving full screen (a full-screen window that
  // loses the focus keeps its full-screen bounds): a late frame is
  // answered with these bounds instead.
  if (SDL_GetTicks64() < hostWindow->reframeUntil) hostWindow->windowedBounds = bounds;
  // SDL raises a size below the minimum itself: that is the size to expect.
  Rect sized = bounds;
  sized.width = std::max(sized.width, hostWindow->minimumSize.width);
  sized.height = std::max(sized.height, hostWindow->minimumSize.height);
  ExpectBounds(*hostWindow, sized);
  SDL_SetWindowPosition(hostWindow->sdl, bounds.x, bounds.y);
  SDL_SetWindowSize(hostWindow->sdl, bounds.width, bounds.height);
}

void SdlHostImpl::SetWindowMinimumSize(WindowId window, int width, int height) {
  HostWindow* hostWindow = Find(window);
  if (hostWindow == nullptr) return;
  const Size minimum{std::max(width, 1), std::max(height, 1)};
  if (minimum == hostWindow->minimumSize) return;
  hostWindow->minimumSize = minimum;
  // SDL tells the window manager (WM_NORMAL_HINTS on X) and raises a
  // smaller window to the minimum at once: that resize is expected.
  int currentWidth = 0;
  int currentHeight = 0;
  SDL_GetWindowSize(hostWindow->sdl, &currentWidth, &currentHeight);
  const Size raised{std::max(currentWidth, minimum.width), std::max(currentHeight, minimum.height)};
  if (!hostWindow->fullscreen && raised != hostWindow->knownSize) {
    hostWindow->pendingSizes.Expect(raised);
    hostWindow->knownSize = raised;
  }
  SDL_SetWindowMinimumSize(hostWindow->sdl, minimum.width, minimum.height);
}

Rect SdlHostImpl::GetWindowBounds(WindowId window) {
  HostWindow* hostWindow = Find(window);
  if (hostWindow == nullptr) return {};
  Rect bounds;
  SDL_GetWindowPosition(hostWindow->sdl, &bounds.x, &bounds.y);
  SDL_GetWindowSize(hostWindow->sdl, &bounds.width, &bounds.height);
  return bounds;
}

void SdlHostImpl::SetWindowVisible(WindowId window, bool visible) {
  HostWindow* hostWindow = Find(window);
  if (hostWindow == nullptr) return;
  if (visible) {
    const bool mapping = (SDL_GetWindowFlags(hostWindow->sdl) & SDL_WINDOW_SHOWN) == 0;
    if (mapping) AdoptGeometryForAWhile(*hostWindow, false);  // placed as it maps
    SDL_ShowWindow(hostWindow->sdl);
    if (mapping && !hostWindow->everShown) {
      hostWindow->everShown = true;
      // A manager frames only a decorated window, and a borderless one (a
      // menu, a list) stays where it was asked to be: it does not wait.
      const bool framed = (SDL_GetWindowFlags(hostWindow->sdl) & SDL_WINDOW_BORDERLESS) == 0;
      // A Wayland compositor places it too, but never says where.
      if (framed && !offscreen_ && !wayland_ && DesktopHasWindowManager(hostWindow->sdl))
        AwaitFirstPlacement(*hostWindow);
    }
    Recompose(*hostWindow);
  } else {
    SDL_HideWindow(hostWindow->sdl);
  }
}

// A window manager places a window it maps for the first time, and the
// program reads its rectangle as soon as it is created: wait, briefly, for
// that placement so that the rectangle it reads is where the window is.
// Later placements still arrive as events.
void SdlHostImpl::AwaitFirstPlacement(HostWindow& window) {
  const Point asked = window.knownPosition;
  const Uint64 deadline = SDL_GetTicks64() + kFirstPlacementWaitMs;
  Point seen = asked;
  bool moved = false;
  while (SDL_GetTicks64() < deadline) {
    SDL_Delay(kFirstPlacementStepMs);
    SDL_PumpEvents();
    Point now;
    SDL_GetWindowPosition(window.sdl, &now.x, &now.y);
    // Placed once the position left the asked one and then held for a step.
    if (moved && now == seen) break;
    if (now != asked) moved = true;
    seen = now;
  }
  // The events that told of the placement are echoes from now on.
  SDL_GetWindowPosition(window.sdl, &window.knownPosition.x, &window.knownPosition.y);
  SDL_GetWindowSize(window.sdl, &window.knownSize.width, &window.knownSize.height);
  window.pendingPositions.Clear();
  window.pendingSizes.Clear();
}

void SdlHostImpl::SetWindowDecorated(WindowId window, bool decorated) {
  HostWindow* hostWindow = Find(window);
  if (hostWindow == nullptr) return;
  hostWindow->decorated = decorated;
  if (!hostWindow->fullscreen) SDL_SetWindowBordered(hostWindow->sdl, decorated ? SDL_TRUE : SDL_FALSE);
}

void SdlHostImpl::ChangeShowState(WindowId window, ShowState state) {
  HostWindow* hostWindow = Find(window);
  if (hostWindow == nullptr) return;
  hostWindow->knownState = state;
  if (state != ShowState::Minimized) hostWindow->restoredState = state;
  hostWindow->requestedState = state;
  hostWindow->requestedStateUntil = SDL_GetTicks64() + kShowStateSettleMs;
  AdoptGeometryForAWhile(*hostWindow, true);
  switch (state) {
    case ShowState::Minimized: SDL_MinimizeWindow(hostWindow->sdl); break;
    case ShowState::Maximized: SDL_MaximizeWindow(hostWindow->sdl); break;
    case ShowState::Normal: SDL_RestoreWindow(hostWindow->sdl); break;
  }
}

void SdlHostImpl::AdoptGeometryForAWhile(HostWindow& window, bool sizesToo) {
  const Uint64 until = SDL_GetTicks64() + kShowStateSettleMs;
  window.adoptMovesUntil = until;
  if (sizesToo) window.adoptSizesUntil = until;
}

bool SdlHostImpl::CanMinimizeWindow(WindowId window) {
  HostWindow* hostWindow = Find(window);
  return hostWindow != nullptr && DesktopHasWindowManager(hostWindow->sdl);
}

void SdlHostImpl::MinimizeWindow(WindowId window) { ChangeShowState(window, ShowState::Minimized); }

void SdlHostImpl::MaximizeWindow(WindowId window) { ChangeShowState(window, ShowState::Maximized); }

void SdlHostImpl::RestoreWindow(WindowId window) { ChangeShowState(window, ShowState::Normal); }

// The front raises the window it activates, and that window must get the
// keyboard: without a window manager nothing else gives it back (a closed
// menu or dialog leaves the focus nowhere).
void SdlHostImpl::RaiseWindow(WindowId window) {
  HostWindow* hostWindow = Find(window);
  if (hostWindow == nullptr) return;
  SDL_RaiseWindow(hostWindow->sdl);
  const Uint32 flags = SDL_GetWindowFlags(hostWindow->sdl);
  if ((flags & SDL_WINDOW_SHOWN) && !(flags & SDL_WINDOW_POPUP_MENU)) SDL_SetWindowInputFocus(hostWindow->sdl);
}

// --- Full screen -------------------------------------------------------------
// Where the display cannot switch modes (Xvfb offers only its own size) the
// window still covers the display at the desktop mode, but the call reports
// failure: the program asked for a mode it did not get.

namespace {

// One of the display's own modes of that size (and rate, when one is
// asked for), 32-bit formats first. SDL_GetClosestDisplayMode is no help:
// on a display without a mode list it hands back the request itself.
bool FindDisplayMode(int display, const DisplayMode& wanted, SDL_DisplayMode& found) {
  bool any = false;
  const int count = SDL_GetNumDisplayModes(display);
  for (int i = 0; i < count; ++i) {
    SDL_DisplayMode mode{};
    if (SDL_GetDisplayMode(display, i, &mode) != 0 || mode.w != wanted.width || mode.h != wanted.height) continue;
    if (wanted.refreshRate != 0 && mode.refresh_rate != wanted.refreshRate) continue;
    if (!any || (SDL_BYTESPERPIXEL(mode.format) == 4 && SDL_BYTESPERPIXEL(found.format) != 4)) found = mode;
    any = true;
  }
  return any;
}

}  // namespace

bool SdlHostImpl::SetWindowFullscreen(WindowId window, bool fullscreen, const DisplayMode* mode) {
  HostWindow* hostWindow = Find(window);
  if (hostWindow == nullptr) return false;
  SDL_Window* sdlWindow = hostWindow->sdl;

  if (!fullscreen) {
    if (!hostWindow->fullscreen) return true;
    if (!hostWindow->coveredByHand && SDL_SetWindowFullscreen(sdlWindow, 0) != 0) return false;
    hostWindow->fullscreen = false;
    hostWindow->coveredByHand = false;
    // Only now, out of full screen, does the frame asked for take effect;
    // with a window manager SDL would otherwise leave the window without one.
    SDL_SetWindowBordered(sdlWindow, hostWindow->decorated ? SDL_TRUE : SDL_FALSE);
    const Rect bounds = hostWindow->windowedBounds;
    ExpectBounds(*hostWindow, bounds);
    SDL_SetWindowPosition(sdlWindow, bounds.x, bounds.y);
    SDL_SetWindowSize(sdlWindow, bounds.width, bounds.height);
    if (hostWindow->decorated) {
      hostWindow->reframeUntil = SDL_GetTicks64() + kReframingMs;
      hostWindow->reframeAnswers = 0;
      hostWindow->reframeSeenPending = false;
    }
    // Full screen hid the state the window had under it: a window that was
    // maximised (the window manager forgets it) comes back maximised.
    if (hostWindow->knownState == ShowState::Maximized && DesktopHasWindowManager(sdlWindow)) {
      AdoptGeometryForAWhile(*hostWindow, true);
      hostWindow->requestedState = ShowState::Maximized;
      hostWindow->requestedStateUntil = SDL_GetTicks64() + kShowStateSettleMs;
      SDL_MaximizeWindow(sdlWindow);
    }
    return true;
  }

  const int display = std::max(SDL_GetWindowDisplayIndex(sdlWindow), 0);
  SDL_DisplayMode desktop{};
  if (SDL_GetDesktopDisplayMode(display, &desktop) != 0) return false;
  SDL_DisplayMode target = desktop;
  bool modeAvailable = true;
  if (mode != nullptr && (mode->width != desktop.w || mode->height != desktop.h ||
                          (mode->refreshRate != 0 && mode->refreshRate != desktop.refresh_rate))) {
    modeAvailable = FindDisplayMode(display, *mode, target);
  }
  if (!hostWindow->fullscreen) hostWindow->windowedBounds = GetWindowBounds(window);
  SDL_Rect area{};
  SDL_GetDisplayBounds(display, &area);

  if (!DesktopHasWindowManager(sdlWindow)) {
    // Nobody would act on SDL's request: cover the display at its desktop
    // mode with a borderless window, which a bare X server does at once.
    hostWindow->fullscreen = true;
    hostWindow->coveredByHand = true;
    SDL_SetWindowBordered(sdlWindow, SDL_FALSE);
    ExpectBounds(*hostWindow, {area.x, area.y, area.w, area.h});
    SDL_SetWindowPosition(sdlWindow, area.x, area.y);
    SDL_SetWindowSize(sdlWindow, area.w, area.h);
    SDL_RaiseWindow(sdlWindow);
    return modeAvailable && target.w == desktop.w && target.h == desktop.h;
  }

  if (wayland_) {
    // A compositor changes no display mode for a client. The window covers
    // the output at its own size, and a device frame of another mode's
    // size is stretched over it when it is composed, as a monitor scales a
    // mode it is sent. SDL's own emulation (its viewport source at the
    // mode's size) is not used: its first commit after the compositor's
    // configure still holds the previous, smaller EGL buffer, which the
    // compositor ends the connection for ("viewport source outside
    // buffer", SDL 2.26 on weston 10).
    if (SDL_SetWindowFullscreen(sdlWindow, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
      std::fprintf(stderr, "sdl host: full screen refused: %s\n", SDL_GetError());
      return false;
    }
    hostWindow->fullscreen = true;
    ExpectBounds(*hostWindow, {area.x, area.y, area.w, area.h});
    return modeAvailable;
  }
  SDL_SetWindowDisplayMode(sdlWindow, &target);
  if (SDL_SetWindowFullscreen(sdlWindow, SDL_WINDOW_FULLSCREEN) != 0) {
    std::fprintf(stderr, "sdl host: full screen refused: %s\n", SDL_GetError());
    return false;
  }
  hostWindow->fullscreen = true;
  ExpectBounds(*hostWindow, {area.x, area.y, area.w, area.h});
  SDL_DisplayMode current{};
  const bool switched = SDL_GetCurrentDisplayMode(display, &current) == 0 && current.w == target.w &&
                        current.h == target.h;
  return modeAvailable && switched;
}

// --- Composition -------------------------------------------------------------

FramebufferArea SdlHostImpl::AreaOf(HostWindow& window) {
  FramebufferArea area;
  SDL_GL_GetDrawableSize(window.sdl, &area.width, &area.height);
  if (offscreen_) {
    area.width = std::min(area.width, window.surfaceWidth);
    area.height = std::min(area.height, window.surfaceHeight);
    area.bottom = window.surfaceHeight - area.height;
  }
  return area;
}

int SdlHostImpl::StripPixels(HostWindow& window, const FramebufferArea& area) {
  int windowWidth = 0;
  int windowHeight = 0;
  SDL_GetWindowSize(window.sdl, &windowWidth, &windowHeight);
  return windowHeight > 0 ? window.layers.menuStripHeight * area.height / windowHeight : 0;
}

void SdlHostImpl::ComposeInto(HostWindow& window) {
  const FramebufferArea area = AreaOf(window);
  compositor_.Compose(window.layers, area.width, area.height, area.bottom, StripPixels(window, area));
}

bool SdlHostImpl::FrameNeedsRepaint(HostWindow& window) {
  // The offscreen driver's surfaces keep their pixels whatever the context
  // does; an X window's back buffer does not.
  if (offscreen_ || !window.layers.frameInWindow || window.layers.clientFromPixels) return false;
  if (!window.repaintAsked) {
    window.repaintAsked = true;
    SDL_Event expose{};
    expose.type = SDL_WINDOWEVENT;
    expose.window.event = SDL_WINDOWEVENT_EXPOSED;
    expose.window.windowID = window.sdlId;
    expose.window.timestamp = SDL_GetTicks();
    SDL_PushEvent(&expose);
  }
  return true;
}

void SdlHostImpl::Recompose(HostWindow& window) {
  if (window.awaitingDrawing) {
    window.heldChange = true;
    return;
  }
  if (FrameNeedsRepaint(window)) return;  // the program's next present shows it
  if (!MakeCurrentOn(&window)) return;
  ComposeInto(window);
  Swap(window);
}

bool SdlHostImpl::UploadContent(HostWindow* window, const PixelView& content, int menuStripHeight,
                                bool clientFromPixels) {
  if (window == nullptr || content.pixels == nullptr || content.width <= 0 || content.height <= 0 ||
      content.stride < content.width || !MakeCurrentOn(window)) {
    return false;
  }
  const int strip = std::clamp(menuStripHeight, 0, content.height);
  compositor_.UploadContent(window->layers, content, strip, clientFromPixels);
  window->layers.menuStripHeight = strip;
  window->layers.clientFromPixels = clientFromPixels;
  return true;
}

void SdlHostImpl::UpdateWindowContent(WindowId window, const PixelView& content, int menuStripHeight,
                                      bool clientFromPixels) {
  HostWindow* hostWindow = Find(window);
  if (!UploadContent(hostWindow, content, menuStripHeight, clientFromPixels)) return;
  hostWindow->awaitingDrawing = false;
  if (FrameNeedsRepaint(*hostWindow)) return;
  ComposeInto(*hostWindow);
  Swap(*hostWindow);
}

void SdlHostImpl::UpdateWindowOwnParts(WindowId window, const PixelView& content, int menuStripHeight,
                                       bool clientFromPixels) {
  HostWindow* hostWindow = Find(window);
  if (hostWindow == nullptr || !hostWindow->awaitingDrawing) {
    UpdateWindowContent(window, content, menuStripHeight, clientFromPixels);
    return;
  }
  if (UploadContent(hostWindow, content, menuStripHeight, clientFromPixels)) hostWindow->heldChange = true;
}

void SdlHostImpl::ShowWindowsAwaitingDrawing() {
  for (auto& [id, window] : windows_) {
    if (!window.awaitingDrawing) continue;
    window.awaitingDrawing = false;
    if (window.heldChange) Recompose(window);
    window.heldChange = false;
  }
}

void SdlHostImpl::PresentDeviceFrame(WindowId window, GLuint texture, int width, int height) {
  HostWindow* hostWindow = Find(window);
  if (hostWindow == nullptr || texture == 0 || width <= 0 || height <= 0 ||
      !MakeCurrentOn(hostWindow)) {
    return;
  }
  compositor_.ShowDeviceFrame(hostWindow->layers, texture, width, height);
  hostWindow->awaitingDrawing = false;
  hostWindow->layers.clientFromPixels = false;  // a present covers what GDI drew
  ComposeInto(*hostWindow);
  if (pacedPresents_) WaitForBlank(*hostWindow);
  Swap(*hostWindow);
}

bool SdlHostImpl::ClientArea(WindowId window, int& bottom, int& width, int& height) {
  HostWindow* hostWindow = Find(window);
  if (hostWindow == nullptr) return false;
  const FramebufferArea area = AreaOf(*hostWindow);
  const int strip = std::clamp(StripPixels(*hostWindow, area), 0, area.height);
  bottom = area.bottom;
  width = area.width;
  height = area.height - strip;
  return true;
}

void SdlHostImpl::PresentWindowFrame(WindowId window) {
  HostWindow* hostWindow = Find(window);
  if (hostWindow == nullptr || !MakeCurrentOn(hostWindow)) return;
  if (keptFrameWindow_ == hostWindow->sdl) KeepWindowFrame(kNoWindow, nullptr);  // shown: nothing left to keep
  compositor_.ShowWindowFrame(hostWindow->layers);
  hostWindow->awaitingDrawing = false;
  hostWindow->layers.clientFromPixels = false;  // a present covers what GDI drew
  hostWindow->repaintAsked = false;
  ComposeInto(*hostWindow);
  if (pacedPresents_) WaitForBlank(*hostWindow);
  Swap(*hostWindow);
}

void SdlHostImpl::Swap(HostWindow& window) {
  SDL_GL_SwapWindow(window.sdl);
  if (!swapBoundsLatency_) frameLatency_.AfterSwap();
}

void SdlHostImpl::WaitForBlank(HostWindow& window) {
  const int display = SDL_GetWindowDisplayIndex(window.sdl);
  SDL_DisplayMode mode{};
  if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) mode.refresh_rate = 0;
  const PresentPacer::Clock::time_point now = PresentPacer::Clock::now();
  const PresentPacer::Clock::time_point shown = window.pacer.NextPresent(now, PresentPacer::PeriodOf(mode.refresh_rate));
  if (shown > now) std::this_thread::sleep_until(shown);
}

void SdlHostImpl::ReleaseDeviceFrame(GLuint texture) {
  if (texture == 0) return;
  for (auto& [id, window] : windows_) {
    if (window.layers.frameTexture != texture) continue;
    // Any drawable will do for a copy between textures: stay where the
    // context is.
    if (currentDrawable_ == nullptr && !MakeCurrentOn(nullptr)) return;
    compositor_.KeepDeviceFrame(window.layers, texture);
  }
}

SDL_Window* SdlHostImpl::NativeWindow(WindowId window) {
  HostWindow* hostWindow = Find(window);
  return hostWindow != nullptr ? hostWindow->sdl : nullptr;
}

bool SdlHostImpl::DrawableSize(WindowId window, int& width, int& height) {
  HostWindow* hostWindow = Find(window);
  if (hostWindow == nullptr) return false;
  const FramebufferArea area = AreaOf(*hostWindow);
  width = area.width;
  height = area.height;
  return true;
}

bool SdlHostImpl::ReadComposedPixels(WindowId window, std::vector<std::uint32_t>& pixels, int& width,
                                     int& height) {
  HostWindow* hostWindow = Find(window);
  if (hostWindow == nullptr || !MakeCurrentOn(hostWindow)) return false;
  if (!offscreen_ && hostWindow->layers.frameInWindow && !hostWindow->layers.clientFromPixels) {
    // The frame is only on screen now (the buffer it was drawn into need
    // not hold it any more): read what the server shows.
    const FramebufferArea area = AreaOf(*hostWindow);
    width = area.width;
    height = area.height;
    return ReadXWindowPixels(hostWindow->sdl, width, height, pixels);
  }
  while (glGetError() != GL_NO_ERROR) {
  }  // only this read-back's errors count
  ComposeInto(*hostWindow);
  const FramebufferArea area = AreaOf(*hostWindow);
  width = area.width;
  height = area.height;
  pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  stateTouched_ |= kGlFramebuffers | kGlPixelStore;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadBuffer(GL_BACK);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glReadPixels(0, area.bottom, width, height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels.data());
  // GL's rows run bottom-up.
  for (int row = 0; row < height / 2; ++row) {
    std::swap_ranges(pixels.begin() + row * width, pixels.begin() + (row + 1) * width,
                     pixels.begin() + (height - 1 - row) * width);
  }
  for (std::uint32_t& pixel : pixels) pixel |= 0xFF000000u;
  return glGetError() == GL_NO_ERROR;
}

std::uint32_t SdlHostImpl::TakeContextState(std::uint64_t user) {
  stateTouched_ |= compositor_.TakeTouchedParts();
  const std::uint32_t changed = user != 0 && user == stateUser_ ? stateTouched_ : std::uint32_t{kGlAll};
  stateUser_ = user;
  stateTouched_ = 0;
  compositor_.ForgetResetItems();  // the new user may set any of them
  return changed;
}

void SdlHostImpl::LeaveContextState(std::uint64_t user, std::uint32_t itemsNotAtReset) {
  if (user != 0 && user == stateUser_) compositor_.AssumeResetItemsExcept(itemsNotAtReset);
}

}  // namespace sdl
}  // namespace platform::host
