// SDL events -> host events, waiting and waking, key and pointer state, the
// cursor.
#include "platform/backends/sdl_gl/sdl_host_impl.h"
#include "platform/backends/sdl_gl/sdl_desktop.h"
#include "platform/backends/sdl_gl/sdl_end_signals.h"
#include "platform/backends/sdl_gl/sdl_keys.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace platform::host::sdl {

namespace {

// How often a wait looks again while a key is held on Wayland: SDL makes
// the repeats (at the compositor's rate, typically 25 a second) only when
// it is pumped.
constexpr int kWaylandRepeatStepMs = 10;

bool AnyKeyDown() {
  int count = 0;
  const Uint8* state = SDL_GetKeyboardState(&count);
  return std::any_of(state, state + count, [](Uint8 down) { return down != 0; });
}

}  // namespace

// --- Queue -------------------------------------------------------------------

void EventQueue::Push(const Event& event) {
  if (count_ > 0 && event.type == EventType::MouseMove) {
    Event& last = events_[(head_ + count_ - 1) % kCapacity];
    if (last.type == EventType::MouseMove && last.window == event.window) {
      last = event;  // only where the pointer is now matters
      return;
    }
  }
  if (count_ == kCapacity) {
    head_ = (head_ + 1) % kCapacity;
    --count_;
  }
  events_[(head_ + count_) % kCapacity] = event;
  ++count_;
}

bool EventQueue::Pop(Event& event) {
  if (count_ == 0) return false;
  event = events_[head_];
  head_ = (head_ + 1) % kCapacity;
  --count_;
  return true;
}

// --- Translation -------------------------------------------------------------

std::uint32_t SdlHostImpl::EventTime(Uint32 sdlTimestamp) {
  // SDL stamps events with its tick count; the host's clock is the counter.
  const Uint32 age = SDL_GetTicks() - sdlTimestamp;
  return Milliseconds() - age;
}

ShowState SdlHostImpl::ActualShowState(HostWindow& window, ShowState said) {
  ShowState state = said;
  // SDL's word that the window was minimised holds (it is the window being
  // unmapped), even when the manager has already brought it back by now:
  // the front must hear both. Whether a window is shown again, its map
  // state tells (the manager's hidden state may still lag behind), and
  // whether it is maximised, the manager's own state: SDL tells neither
  // right (it reports a window minimised while maximised as maximised).
  const ManagedState managed = WindowManagerState(window.sdl);
  if (managed.known && said != ShowState::Minimized) {
    state = !managed.viewable   ? ShowState::Minimized
            : managed.maximized ? ShowState::Maximized
                                : ShowState::Normal;
  }
  if (managed.known && SDL_GetTicks64() < window.requestedStateUntil) {
    // The front asked for a state the manager has not reached yet: what
    // it reports until then is older than the request.
    if (state != window.requestedState) return window.knownState;
    window.requestedStateUntil = 0;
  }
  // Held full screen, a window is maximised or not only underneath: the
  // manager drops the maximised state as it covers the display, and that
  // is not the user restoring the window. Only minimising counts.
  if (window.fullscreen && state != ShowState::Minimized) {
    state = window.knownState == ShowState::Minimized ? window.restoredState : window.knownState;
  }
  return state;
}

void SdlHostImpl::ReportShowState(HostWindow& window, ShowState said, Event& event) {
  const ShowState state = ActualShowState(window, said);
  if (window.knownState == state) return;  // the echo of the front's own request
  window.knownState = state;
  if (state != ShowState::Minimized) window.restoredState = state;
  // The user maximised or restored: the size that follows belongs to it.
  AdoptGeometryForAWhile(window, true);
  event.type = state == ShowState::Minimized   ? EventType::WindowMinimized
               : state == ShowState::Maximized ? EventType::WindowMaximized
                                               : EventType::WindowRestored;
}

void SdlHostImpl::TranslateWindowEvent(const SDL_WindowEvent& sdlEvent, Event& event) {
  WindowId id = kNoWindow;
  HostWindow* window = FindBySdlId(sdlEvent.windowID, id);
  if (window == nullptr) return;  // the context's anchor, or a window already destroyed
  event.window = id;
  switch (sdlEvent.event) {
    case SDL_WINDOWEVENT_CLOSE:
      event.type = EventType::WindowCloseRequested;
      break;
    case SDL_WINDOWEVENT_MOVED: {
      const Point position{sdlEvent.data1, sdlEvent.data2};
      if (window->fullscreen) {
        KeepFullscreen(*window);  // the display's place, whoever moved it
        break;
      }
      if (window->pendingPositions.Consume(position) || position == window->knownPosition) break;
      if (AnswerLateFrame(*window, position)) break;
      window->pendingPositions.Clear();
      window->knownPosition = position;
      if (SDL_GetTicks64() < window->adoptMovesUntil) {
        event.type = EventType::WindowPlaced;
        break;
      }
      event.type = EventType::WindowMoved;
      event.x = position.x;
      event.y = position.y;
      break;
    }
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
      Recompose(*window);  // the last frame stretches over the new size at once
      const Size size{sdlEvent.data1, sdlEvent.data2};
      if (window->fullscreen) {
        // As on the platform, a full-screen window has the display's size:
        // no resize is reported, and one the window manager (or another
        // program) made by taking it out of full screen is undone.
        KeepFullscreen(*window);
        break;
      }
      if (window->pendingSizes.Consume(size) || size == window->knownSize) break;
      window->pendingSizes.Clear();
      window->knownSize = size;
      if (SDL_GetTicks64() < window->adoptSizesUntil) {
        event.type = EventType::WindowPlaced;
        break;
      }
      event.type = EventType::WindowResized;
      event.width = size.width;
      event.height = size.height;
      break;
    }
    case SDL_WINDOWEVENT_MINIMIZED:
      ReportShowState(*window, ShowState::Minimized, event);
      break;
    case SDL_WINDOWEVENT_MAXIMIZED:
      ReportShowState(*window, ShowState::Maximized, event);
      break;
    case SDL_WINDOWEVENT_RESTORED:
      ReportShowState(*window, ShowState::Normal, event);
      break;
    case SDL_WINDOWEVENT_EXPOSED:
      Recompose(*window);
      event.type = EventType::WindowExposed;
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      if (wayland_ && window->knownState == ShowState::Minimized) {
        // A Wayland compositor never says that a minimised window is shown
        // again; the keyboard coming back to it does.
        Event restored = event;
        ReportShowState(*window, window->restoredState, restored);
        if (restored.type != EventType::None) queue_.Push(restored);
      }
      event.type = EventType::WindowFocusGained;
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      event.type = EventType::WindowFocusLost;
      break;
    default:
      break;  // shown, hidden, enter, leave, resized (SIZE_CHANGED covers it), ...
  }
}

void SdlHostImpl::KeepFullscreen(HostWindow& window) {
  if (!window.coveredByHand) {
    const ManagedState managed = WindowManagerState(window.sdl);
    if (managed.known && !managed.fullscreen && !managed.minimized) AskForFullscreenAgain(window.sdl);
    return;
  }
  // Covered by hand (no window manager): put back over the display.
  SDL_Rect area{};
  if (SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(window.sdl), 0), &area) != 0) return;
  Rect now;
  SDL_GetWindowPosition(window.sdl, &now.x, &now.y);
  SDL_GetWindowSize(window.sdl, &now.width, &now.height);
  const Rect covered{area.x, area.y, area.w, area.h};
  if (now == covered) return;
  ExpectBounds(window, covered);
  SDL_SetWindowPosition(window.sdl, area.x, area.y);
  SDL_SetWindowSize(window.sdl, area.w, area.h);
}

bool SdlHostImpl::AnswerLateFrame(HostWindow& window, const Point& position) {
  if (SDL_GetTicks64() >= window.reframeUntil) return false;
  int top = 0;
  int left = 0;
  int bottom = 0;
  int right = 0;
  SDL_GetWindowBordersSize(window.sdl, &top, &left, &bottom, &right);
  const Rect& asked = window.windowedBounds;
  if (top == 0 && left == 0 && bottom == 0 && right == 0) {
    // Not framed yet: whether this is the late frame shows once it is.
    window.reframeSeenPending = true;
    window.reframeSeen = position;
    return true;
  }
  window.reframeSeenPending = false;
  if (position.x != asked.x + left || position.y != asked.y + top || window.reframeAnswers >= kReframingAnswers) {
    window.reframeUntil = 0;  // moved by the user: the watch is over
    return false;
  }
  ++window.reframeAnswers;
  ExpectBounds(window, asked);
  SDL_SetWindowPosition(window.sdl, asked.x, asked.y);
  return true;
}

// A move seen before the window manager told the frame is judged once it has.
void SdlHostImpl::CheckLateFrames() {
  const Uint64 now = SDL_GetTicks64();
  for (auto& [id, window] : windows_) {
    if (!window.reframeSeenPending) continue;
    if (now >= window.reframeUntil) {
      window.reframeSeenPending = false;
      continue;
    }
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
    SDL_GetWindowBordersSize(window.sdl, &top, &left, &bottom, &right);
    if (top == 0 && left == 0 && bottom == 0 && right == 0) continue;
    const Point seen = window.reframeSeen;
    if (AnswerLateFrame(window, seen)) continue;
    // The user's move after all: reported as it would have been.
    window.pendingPositions.Clear();
    window.knownPosition = seen;
    Event event;
    event.type = EventType::WindowMoved;
    event.window = id;
    event.x = seen.x;
    event.y = seen.y;
    event.timeMs = Milliseconds();
    queue_.Push(event);
  }
}

void SdlHostImpl::Translate(const SDL_Event& sdlEvent) {
  if (sdlEvent.type == wakeEventType_) {
    wakePending_.store(false);
    woken_ = true;  // kept for the next WaitEvent when a poll takes it
    return;
  }
  Event event;
  event.timeMs = EventTime(sdlEvent.common.timestamp);
  switch (sdlEvent.type) {
    case SDL_QUIT:
      event.type = EventType::Quit;
      break;
    case SDL_WINDOWEVENT:
      TranslateWindowEvent(sdlEvent.window, event);
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      FindBySdlId(sdlEvent.key.windowID, event.window);
      const KeyMapping mapping = MapScancode(sdlEvent.key.keysym.scancode);
      if (mapping.virtualKey == 0 || event.window == kNoWindow) break;
      event.type = sdlEvent.type == SDL_KEYDOWN ? EventType::KeyDown : EventType::KeyUp;
      event.virtualKey = mapping.virtualKey;
      event.repeat = sdlEvent.key.repeat != 0;
      break;
    }
    case SDL_SYSWMEVENT:
      if (sdlEvent.syswm.msg != nullptr && KeyboardTakenAway(*sdlEvent.syswm.msg)) event.type = EventType::KeyboardTaken;
      break;
    case SDL_MOUSEMOTION:
      if (FindBySdlId(sdlEvent.motion.windowID, event.window) == nullptr) break;
      event.type = EventType::MouseMove;
      event.x = sdlEvent.motion.x;
      event.y = sdlEvent.motion.y;
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const SDL_MouseButtonEvent& button = sdlEvent.button;
      // SDL numbers left, middle, right as 1, 2, 3 like the contract; the
      // side buttons are not part of it.
      if (button.button < SDL_BUTTON_LEFT || button.button > SDL_BUTTON_RIGHT) break;
      const unsigned bit = 1u << button.button;
      const bool down = sdlEvent.type == SDL_MOUSEBUTTONDOWN;
      const bool wasDown = buttonsDown_ != 0;
      buttonsDown_ = down ? (buttonsDown_ | bit) : (buttonsDown_ & ~bit);
      if (FindBySdlId(button.windowID, event.window) == nullptr) break;
      event.type = down ? EventType::MouseButtonDown : EventType::MouseButtonUp;
      event.button = button.button;
      event.x = button.x;
      event.y = button.y;
      if (!down && wasDown && buttonsDown_ == 0) {
        queue_.Push(event);
        event.type = EventType::PointerReleased;
        event.button = 0;
      }
      break;
    }
    case SDL_MOUSEWHEEL: {
      const SDL_MouseWheelEvent& wheel = sdlEvent.wheel;
      if (FindBySdlId(wheel.windowID, event.window) == nullptr) break;
      float notches = wheel.preciseY;
      if (wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
      event.wheelDelta = static_cast<int>(std::lround(notches * 120.0f));
      if (event.wheelDelta == 0) break;
      event.type = EventType::MouseWheel;
      event.x = wheel.mouseX;
      event.y = wheel.mouseY;
      break;
    }
    default:
      break;
  }
  if (event.type != EventType::None) queue_.Push(event);
}

void SdlHostImpl::ReportEndRequest() {
  if (!TakeEndRequest()) return;
  Event event;
  event.type = EventType::Quit;  // as the desktop session asks
  event.timeMs = Milliseconds();
  queue_.Push(event);
}

void SdlHostImpl::PumpSdlEvents() {
  ShowWindowsAwaitingDrawing();
  SDL_Event sdlEvent;
  while (SDL_PollEvent(&sdlEvent) != 0) Translate(sdlEvent);
  EndIfWaylandLost(waylandConnection_);
  CheckLateFrames();
  ReportEndRequest();
}

bool SdlHostImpl::PollEvent(Event& event) {
  if (queue_.Empty()) PumpSdlEvents();
  return queue_.Pop(event);
}

bool SdlHostImpl::WaitForInput(int timeoutMs) {
  if (DisplayFd() < 0 || wakeFd_ < 0) {
    // SDL blocks (or, where the video driver cannot wait, as the offscreen
    // one, sleeps between polls) until an event comes; a pushed wake event
    // interrupts it.
    SDL_Event sdlEvent;
    const int got = timeoutMs < 0 ? SDL_WaitEvent(&sdlEvent) : SDL_WaitEventTimeout(&sdlEvent, timeoutMs);
    if (got == 0) return false;
    Translate(sdlEvent);
    return true;
  }
  if (XEventsArrived(xConnection_) || WaylandEventsArrived(waylandConnection_) ||
      SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) {
    return true;
  }
  // On Wayland a held key repeats only as SDL is pumped (the compositor
  // sends no repeats), so a wait with a key down wakes in repeat steps.
  if (waylandConnection_.fd >= 0 && AnyKeyDown()) {
    timeoutMs = timeoutMs < 0 ? kWaylandRepeatStepMs : std::min(timeoutMs, kWaylandRepeatStepMs);
  }
  pollfd waits[2] = {{DisplayFd(), POLLIN, 0}, {wakeFd_, POLLIN, 0}};
  const int ready = poll(waits, 2, timeoutMs < 0 ? -1 : timeoutMs);
  if (ready <= 0) return ready < 0;  // a signal's interruption counts as input: look again
  if (waits[1].revents & POLLIN) {
    std::uint64_t count = 0;
    if (read(wakeFd_, &count, sizeof count) == sizeof count) woken_ = true;
  }
  return true;
}

bool SdlHostImpl::WaitEvent(int timeoutMs) {
  PumpSdlEvents();
  const Uint64 start = SDL_GetTicks64();
  while (queue_.Empty() && !woken_) {
    int remaining = -1;
    if (timeoutMs >= 0) {
      const Uint64 waited = SDL_GetTicks64() - start;
      if (waited >= static_cast<Uint64>(timeoutMs)) return false;
      remaining = timeoutMs - static_cast<int>(waited);
    }
    if (!WaitForInput(remaining)) break;
    PumpSdlEvents();
  }
  woken_ = false;
  return !queue_.Empty();
}

void SdlHostImpl::Wake() {
  if (DisplayFd() >= 0 && wakeFd_ >= 0) {
    const std::uint64_t one = 1;
    const ssize_t written = write(wakeFd_, &one, sizeof one);
    (void)written;  // only a full counter refuses, and that wakes the wait too
    return;
  }
  // One wake event in flight is enough, however many threads ask.
  if (wakePending_.exchange(true)) return;
  SDL_Event sdlEvent{};
  sdlEvent.type = wakeEventType_;
  if (SDL_PushEvent(&sdlEvent) != 1) wakePending_.store(false);
}

// --- Input state ---------------------------------------------------------------

bool SdlHostImpl::IsKeyDown(int virtualKey) {
  // The state at this moment, not at the last message. A program asks for
  // several keys in a row every frame; one look at the window system a
  // millisecond answers them all alike (each look is several system calls).
  const std::int64_t now = static_cast<std::int64_t>(SDL_GetPerformanceCounter());
  if (keysPumpedAt_ == 0 || now - keysPumpedAt_ >= counterFrequency_ / 1000) {
    SDL_PumpEvents();
    keysPumpedAt_ = now;
  }
  int count = 0;
  const Uint8* state = SDL_GetKeyboardState(&count);
  for (SDL_Scancode scancode : ScancodesOfVirtualKey(virtualKey)) {
    if (scancode != SDL_SCANCODE_UNKNOWN && scancode < count && state[scancode] != 0) return true;
  }
  return false;
}

void SdlHostImpl::GetCursorPos(int& x, int& y) { SDL_GetGlobalMouseState(&x, &y); }

void SdlHostImpl::SetCursorPos(int x, int y) { SDL_WarpMouseGlobal(x, y); }

void SdlHostImpl::SetCursorVisible(bool visible) { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }

void SdlHostImpl::SetCursorImage(const CursorImage* image) {
  if (image == nullptr) {
    if (arrowCursor_ == nullptr) arrowCursor_ = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    if (arrowCursor_ != nullptr) SDL_SetCursor(arrowCursor_);
    return;
  }
  const std::size_t count = static_cast<std::size_t>(std::max(image->width, 0)) *
                            static_cast<std::size_t>(std::max(image->height, 0));
  if (count == 0 || image->pixels.size() < count || image->hotX < 0 || image->hotY < 0 ||
      image->hotX >= image->width || image->hotY >= image->height) {
    return;
  }
  // The same image again (every WM_SETCURSOR) reuses the cursor made for it.
  const bool same = imageCursor_ != nullptr && shownImage_.width == image->width &&
                    shownImage_.height == image->height && shownImage_.hotX == image->hotX &&
                    shownImage_.hotY == image->hotY &&
                    std::equal(image->pixels.begin(), image->pixels.begin() + count, shownImage_.pixels.begin(),
                               shownImage_.pixels.end());
  if (!same) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint32_t*>(image->pixels.data()), image->width, image->height, 32,
        image->width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (surface == nullptr) return;
    SDL_Cursor* cursor = SDL_CreateColorCursor(surface, image->hotX, image->hotY);
    SDL_FreeSurface(surface);
    if (cursor == nullptr) return;
    SDL_SetCursor(cursor);
    if (imageCursor_ != nullptr) SDL_FreeCursor(imageCursor_);
    imageCursor_ = cursor;
    shownImage_ = *image;
    shownImage_.pixels.resize(count);
    return;
  }
  SDL_SetCursor(imageCursor_);
}

// SDL confines the pointer per window, to a rectangle inside its content
// area, and only while that window has the keyboard focus. A screen
// rectangle is therefore applied to the focused window (else the first
// window it overlaps), cut to that window's content area; the part of a
// Win32 clip rectangle over the frame cannot be kept.
void SdlHostImpl::ClipCursor(const Rect* bounds) {
  for (auto& [id, window] : windows_) SDL_SetWindowMouseRect(window.sdl, nullptr);
  if (bounds == nullptr || bounds->width <= 0 || bounds->height <= 0) return;
  const SDL_Rect wanted{bounds->x, bounds->y, bounds->width, bounds->height};
  SDL_Window* focus = SDL_GetKeyboardFocus();
  HostWindow* chosen = nullptr;
  SDL_Rect chosenArea{};
  for (auto& [id, window] : windows_) {
    SDL_Rect content{};
    SDL_GetWindowPosition(window.sdl, &content.x, &content.y);
    SDL_GetWindowSize(window.sdl, &content.w, &content.h);
    SDL_Rect overlap{};
    if (SDL_IntersectRect(&wanted, &content, &overlap) != SDL_TRUE) continue;
    if (chosen == nullptr || window.sdl == focus) {
      chosen = &window;
      chosenArea = {overlap.x - content.x, overlap.y - content.y, overlap.w, overlap.h};
    }
  }
  if (chosen != nullptr) SDL_SetWindowMouseRect(chosen->sdl, &chosenArea);
}

}  // namespace platform::host::sdl
