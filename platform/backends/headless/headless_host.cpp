// The headless host (see headless_host.h).
#include "platform/backends/headless/headless_host.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace platform::host {
namespace {

// Uses the steady clock, so a change of the system time can't make host time jump. Its epoch is
// arbitrary, which is why every caller subtracts startNanoseconds_ before using the value.
std::int64_t SteadyNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// Real time counts from construction, so a new host's clock and event stamps begin near zero.
HeadlessHost::HeadlessHost() : displays_{DefaultDisplay()}, startNanoseconds_(SteadyNanoseconds()) {}

DisplayInfo HeadlessHost::DefaultDisplay() {
  DisplayInfo display;
  display.name = "Headless Display";
  display.bounds = {0, 0, 1024, 768};
  display.desktop = {1024, 768, 60, 32};
  // Order matters: SetWindowFullscreen takes the first mode that fits and doesn't compare bit
  // depth, so with the 32-bit modes in front a request for 800x600 ends in 32-bit.
  display.modes = {{640, 480, 60, 32}, {800, 600, 60, 32}, {1024, 768, 60, 32}, {640, 480, 60, 16},
                   {800, 600, 60, 16}, {1024, 768, 60, 16}};
  return display;
}

// An empty list is allowed: DisplayBoundsFor then falls back to 1024x768 and SetWindowFullscreen
// returns false.
void HeadlessHost::SetDisplays(std::vector<DisplayInfo> displays) { displays_ = std::move(displays); }

// --- Windows ---------------------------------------------------------------

HeadlessWindow* HeadlessHost::Find(WindowId window) {
  // The pointer stays usable only until DestroyWindow erases that entry. Callers treat null as
  // "unknown window" and do nothing.
  auto it = windows_.find(window);
  return it == windows_.end() ? nullptr : &it->second;
}

const HeadlessWindow* HeadlessHost::FindWindow(WindowId window) const {
  auto it = windows_.find(window);
  return it == windows_.end() ? nullptr : &it->second;
}

// A copy in creation order, so a caller can destroy windows while walking through it.
std::vector<WindowId> HeadlessHost::WindowIds() const { return order_; }

// The window is ignored: all windows count as being on the first display.
Rect HeadlessHost::DisplayBoundsFor(const HeadlessWindow&) const {
  return displays_.empty() ? Rect{0, 0, 1024, 768} : displays_.front().bounds;
}

// Ids come from a counter and aren't handed out again after DestroyWindow. No event is queued for
// the new window.
WindowId HeadlessHost::CreateHostWindow(const WindowDesc& desc) {
  HeadlessWindow w;
  w.id = nextWindow_++;
  w.title = desc.title;
  w.bounds = desc.bounds;
  w.visible = desc.visible;
  w.decorated = desc.decorated;
  w.resizable = desc.resizable;
  w.owner = desc.owner;
  w.kind = desc.kind;
  windows_.emplace(w.id, w);
  order_.push_back(w.id);
  // PressKey and ReleaseKey address this window when no visible window qualifies.
  lastCreated_ = w.id;
  return w.id;
}

// Events already queued for the window stay in the queue, so PollEvent can still deliver an id
// that Find no longer knows. An unknown id changes nothing.
void HeadlessHost::DestroyWindow(WindowId window) {
  windows_.erase(window);
  order_.erase(std::remove(order_.begin(), order_.end(), window), order_.end());
}

void HeadlessHost::SetWindowTitle(WindowId window, const std::string& title) {
  if (HeadlessWindow* w = Find(window)) w->title = title;
}

void HeadlessHost::SetWindowIcon(WindowId window, const PixelView& icon) {
  HeadlessWindow* w = Find(window);
  // Null pixels leave the previous icon in place rather than clearing it.
  if (w == nullptr || icon.pixels == nullptr) return;
  w->iconWidth = icon.width;
  w->iconHeight = icon.height;
  w->icon.clear();
  // Copies row by row because stride, counted in pixels, may exceed the width; the stored icon has
  // no padding between its rows.
  for (int y = 0; y < icon.height; ++y)
    w->icon.insert(w->icon.end(), icon.pixels + static_cast<std::ptrdiff_t>(y) * icon.stride,
                   icon.pixels + static_cast<std::ptrdiff_t>(y) * icon.stride + icon.width);
}

void HeadlessHost::SetWindowBounds(WindowId window, const Rect& bounds) {
  HeadlessWindow* w = Find(window);
  if (w == nullptr) return;
  w->bounds = bounds;
  // The minimum wins over the requested size, while the position is taken as given. With a minimum
  // of 320x240, a request for 100x300 gives 320x300.
  w->bounds.width = std::max(w->bounds.width, w->minimumWidth);
  w->bounds.height = std::max(w->bounds.height, w->minimumHeight);
}

// Only stores the limit, with a floor of 1 in each direction. A window that is already smaller
// keeps its size until the next SetWindowBounds.
void HeadlessHost::SetWindowMinimumSize(WindowId window, int width, int height) {
  HeadlessWindow* w = Find(window);
  if (w == nullptr) return;
  w->minimumWidth = std::max(width, 1);
  w->minimumHeight = std::max(height, 1);
}

Rect HeadlessHost::GetWindowBounds(WindowId window) {
  const HeadlessWindow* w = Find(window);
  return w ? w->bounds : Rect{};
}

void HeadlessHost::SetWindowVisible(WindowId window, bool visible) {
  HeadlessWindow* w = Find(window);
  if (w == nullptr) return;
  w->visible = visible;
  // Imitates a desktop that moves a window when it first appears: the offset is added once per
  // window, on the first call that shows it. No WindowMoved event is queued, so the program sees
  // the shift only by asking for the bounds.
  if (visible && !w->everShown && firstShowOffset_) {
    w->bounds.x += firstShowOffset_->first;
    w->bounds.y += firstShowOffset_->second;
  }
  if (visible) w->everShown = true;
}

void HeadlessHost::SetWindowDecorated(WindowId window, bool decorated) {
  if (HeadlessWindow* w = Find(window)) w->decorated = decorated;
}

// Bounds and the maximized flag stay untouched, so RestoreWindow can return to the state before.
void HeadlessHost::MinimizeWindow(WindowId window) {
  if (HeadlessWindow* w = Find(window)) w->minimized = true;
}

void HeadlessHost::MaximizeWindow(WindowId window) {
  HeadlessWindow* w = Find(window);
  if (w == nullptr) return;
  // Saved only on the change into maximized; a second call would otherwise overwrite the normal
  // bounds with the display's.
  if (!w->maximized) w->restoreBounds = w->bounds;
  w->minimized = false;
  w->maximized = true;
  w->bounds = DisplayBoundsFor(*w);
}

void HeadlessHost::RestoreWindow(WindowId window) {
  HeadlessWindow* w = Find(window);
  if (w == nullptr) return;
  // Minimized is undone first and on its own. A window that was maximized and then minimized comes
  // back maximized, and it takes a second call to get its normal bounds back.
  if (w->minimized) {
    w->minimized = false;
    return;
  }
  if (w->maximized) {
    w->maximized = false;
    w->bounds = w->restoreBounds;
  }
}

void HeadlessHost::RaiseWindow(WindowId window) {
  // The counter grows with each raise, so the highest raiseOrder marks the window raised last;
  // PressKey and ReleaseKey choose their target by it.
  if (HeadlessWindow* w = Find(window)) w->raiseOrder = ++raiseCounter_;
}

bool HeadlessHost::SetWindowFullscreen(WindowId window, bool fullscreen, const DisplayMode* mode) {
  HeadlessWindow* w = Find(window);
  if (w == nullptr || displays_.empty()) return false;
  // A reference, so a mode change is written into displays_ and shows up in Display() and
  // DisplayBoundsFor.
  DisplayInfo& display = displays_.front();
  if (fullscreen) {
    if (mode != nullptr) {
      // Width and height must match; a refresh rate of 0 accepts any rate. 800x600 at 0 Hz picks
      // the first 800x600 entry, while 800x600 at 75 Hz finds nothing in the default list.
      auto it = std::find_if(display.modes.begin(), display.modes.end(), [&](const DisplayMode& m) {
        return m.width == mode->width && m.height == mode->height &&
               (mode->refreshRate == 0 || m.refreshRate == mode->refreshRate);
      });
      // Returns before anything is modified, so a refused mode leaves both display and window as
      // they were.
      if (it == display.modes.end()) return false;
      display.desktop = *it;
      display.bounds.width = it->width;
      display.bounds.height = it->height;
    }
    // Kept from the first switch only; a mode change while already fullscreen must not replace the
    // windowed bounds with fullscreen ones.
    if (!w->fullscreen) w->windowedBounds = w->bounds;
    w->fullscreen = true;
    w->bounds = display.bounds;
  } else if (w->fullscreen) {
    DisplayInfo original = displays_.size() == 1 && display.name == "Headless Display" ? DefaultDisplay() : display;
    display.desktop = original.desktop;
    display.bounds = original.bounds;
    w->fullscreen = false;
    w->bounds = w->windowedBounds;
  }
  return true;
}

void HeadlessHost::UpdateWindowContent(WindowId window, const PixelView& content, int menuStripHeight,
                                       bool clientFromPixels) {
  HeadlessWindow* w = Find(window);
  if (w == nullptr) return;
  w->contentWidth = content.width;
  w->contentHeight = content.height;
  w->content.resize(static_cast<std::size_t>(content.width) * content.height);
  // The source may have padded rows, the stored copy is packed at contentWidth per row, and Pixel
  // and SavePng index it that way. Null pixels still set the size but copy nothing.
  for (int y = 0; y < content.height && content.pixels != nullptr; ++y)
    std::copy_n(content.pixels + static_cast<std::ptrdiff_t>(y) * content.stride, content.width,
                w->content.begin() + static_cast<std::ptrdiff_t>(y) * content.width);
  w->menuStripHeight = menuStripHeight;
  // Sticky: once an update has set it, later updates can't clear it.
  w->clientFromPixels = clientFromPixels || w->clientFromPixels;
  ++w->contentUpdates;
}

std::uint32_t HeadlessHost::Pixel(WindowId window, int x, int y) const {
  const HeadlessWindow* w = FindWindow(window);
  // 0 stands for an unknown window or a point outside the content, so it can't be told apart from
  // a pixel whose value is 0.
  if (w == nullptr || x < 0 || y < 0 || x >= w->contentWidth || y >= w->contentHeight) return 0;
  return w->content[static_cast<std::size_t>(y) * w->contentWidth + x];
}

bool HeadlessHost::SavePng(WindowId window, const std::string& path) const {
  const HeadlessWindow* w = FindWindow(window);
  if (w == nullptr || w->content.empty()) return false;
  std::vector<unsigned char> rgba(w->content.size() * 4);
  for (std::size_t i = 0; i < w->content.size(); ++i) {
    std::uint32_t p = w->content[i];
    // Pixels hold alpha in the top byte, then red, green and blue, while the PNG writer wants
    // bytes in R, G, B, A order: 0x80FF4020 becomes FF 40 20 80.
    rgba[i * 4 + 0] = static_cast<unsigned char>(p >> 16);
    rgba[i * 4 + 1] = static_cast<unsigned char>(p >> 8);
    rgba[i * 4 + 2] = static_cast<unsigned char>(p);
    rgba[i * 4 + 3] = static_cast<unsigned char>(p >> 24);
  }
  return stbi_write_png(path.c_str(), w->contentWidth, w->contentHeight, 4, rgba.data(), w->contentWidth * 4) != 0;
}

// --- Events ----------------------------------------------------------------

Event HeadlessHost::MakeEvent(EventType type, WindowId window) const {
  Event e;
  e.type = type;
  e.window = window;
  return e;
}

// The caller must hold mutex_. WaitEvent relies on this to queue a Quit while it has the lock.
void HeadlessHost::PushLocked(const Event& event) {
  Event e = event;
  // A time of 0 means "stamp it now", from the same clock that Milliseconds reads; any other value
  // set by the test is kept.
  if (e.timeMs == 0) {
    std::int64_t ns = manualClock_ ? manualNanoseconds_ : SteadyNanoseconds() - startNanoseconds_;
    e.timeMs = static_cast<std::uint32_t>(ns / 1'000'000);
  }
  // Real input ends the starved state, so WaitEvent may offer a Quit again later. A Quit doesn't
  // count, or the abort there could never be reached.
  if (e.type != EventType::Quit) starved_ = false;
  events_.push_back(e);
}

void HeadlessHost::Push(const Event& event) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    PushLocked(event);
  }
  // Notifies after the lock is released, so the woken thread needn't wait for this one to let go
  // of it.
  wakeup_.notify_all();
}

bool HeadlessHost::PollEvent(Event& event) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (events_.empty()) return false;
  event = events_.front();
  events_.pop_front();
  return true;
}

// Returns true when an event is ready to poll, false on a wake-up or timeout. It tries pending
// events, then a wake-up, then the idle handler, and only then the timeout. With no timeout it
// blocks if blockWhenIdle_ is set; otherwise it queues one Quit, and aborts if the program comes
// back to wait with nothing new.
bool HeadlessHost::WaitEvent(int timeoutMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!events_.empty()) return true;
  if (woken_) {
    woken_ = false;
    return false;
  }
  // The flag keeps a WaitEvent called from inside the handler from running the handler again.
  if (idleHandler_ && !inIdleHandler_) {
    inIdleHandler_ = true;
    // The handler runs unlocked because Push, Wake and AdvanceClock take the same non-recursive
    // mutex. Queue and wake flag may have changed meanwhile, so both are checked again afterwards.
    lock.unlock();
    idleHandler_();
    lock.lock();
    inIdleHandler_ = false;
    if (!events_.empty()) return true;
    if (woken_) {
      woken_ = false;
      return false;
    }
  }
  if (timeoutMs >= 0) {
    if (manualClock_) {
      // Under the manual clock a wait takes no real time: the whole timeout is added at once, so
      // WaitEvent(16) moves the clock by 16 ms.
      manualNanoseconds_ += static_cast<std::int64_t>(timeoutMs) * 1'000'000;
      return false;
    }
    // The predicate covers spurious wake-ups and is evaluated with mutex_ held.
    wakeup_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return !events_.empty() || woken_; });
    woken_ = false;
    return !events_.empty();
  }
  if (blockWhenIdle_) {
    wakeup_.wait(lock, [&] { return !events_.empty() || woken_; });
    woken_ = false;
    return !events_.empty();
  }
  if (!starved_) {
    starved_ = true;
    // No notify is needed, as this thread itself returns to poll the event.
    PushLocked(MakeEvent(EventType::Quit, kNoWindow));
    return true;
  }
  std::fprintf(stderr,
               "headless host: the program waits for input that will never come "
               "(nothing pending, no wake-up from the idle handler, session already ended)\n");
  // A program that ignores the Quit would hang a test run forever; aborting with a message makes
  // that visible.
  std::abort();
}

void HeadlessHost::Wake() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The flag outlives the call, so a Wake that comes before WaitEvent isn't lost. Several wakes
    // before one wait count as one.
    woken_ = true;
  }
  wakeup_.notify_all();
}

int HeadlessHost::PendingEvents() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int>(events_.size());
}

void HeadlessHost::SetBlockWhenIdle(bool block) {
  std::lock_guard<std::mutex> lock(mutex_);
  blockWhenIdle_ = block;
}

void HeadlessHost::SetIdleHandler(std::function<void()> handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  idleHandler_ = std::move(handler);
}

// --- Injected input ----------------------------------------------------------

void HeadlessHost::PressKey(int virtualKey, bool repeat) {
  // Codes outside 0 to 255 have no key state, but their event is still sent.
  if (virtualKey >= 0 && virtualKey < 256) keys_[static_cast<std::size_t>(virtualKey)] = true;
  Event e = MakeEvent(EventType::KeyDown, lastCreated_);
  // Keys go to the most recently raised window, as the desktop focus would.
  int best = -1;
  // Hidden windows are passed over, and the strict comparison keeps the first one found among
  // equal raiseOrder values.
  for (const auto& [id, w] : windows_)
    if (w.visible && w.raiseOrder > best) {
      best = w.raiseOrder;
      e.window = id;
    }
  e.virtualKey = virtualKey;
  e.repeat = repeat;
  Push(e);
}

void HeadlessHost::ReleaseKey(int virtualKey) {
  if (virtualKey >= 0 && virtualKey < 256) keys_[static_cast<std::size_t>(virtualKey)] = false;
  Event e = MakeEvent(EventType::KeyUp, lastCreated_);
  int best = -1;
  for (const auto& [id, w] : windows_)
    if (w.visible && w.raiseOrder > best) {
      best = w.raiseOrder;
      e.window = id;
    }
  e.virtualKey = virtualKey;
  Push(e);
}

void HeadlessHost::TapKey(int virtualKey) {
  PressKey(virtualKey);
  ReleaseKey(virtualKey);
}

void HeadlessHost::MoveMouse(WindowId window, int x, int y) {
  const HeadlessWindow* w = Find(window);
  if (w != nullptr) {
    // x and y are relative to the window, the cursor is kept in desktop coordinates: a window at
    // 100,50 and a move to 10,20 put it at 110,70. An unknown window leaves the cursor alone, but
    // the event is queued.
    cursorX_ = w->bounds.x + x;
    cursorY_ = w->bounds.y + y;
  }
  Event e = MakeEvent(EventType::MouseMove, window);
  e.x = x;
  e.y = y;
  Push(e);
}

void HeadlessHost::MouseDown(WindowId window, int x, int y, int button) {
  // Queues a MouseMove first, so the program sees the pointer arrive before the press.
  MoveMouse(window, x, y);
  // Windows virtual-key codes for the mouse buttons, which lets IsKeyDown report them too. Any
  // other button counts as the left one.
  int vk = button == kButtonRight ? 0x02 : button == kButtonMiddle ? 0x04 : 0x01;
  keys_[static_cast<std::size_t>(vk)] = true;
  Event e = MakeEvent(EventType::MouseButtonDown, window);
  e.x = x;
  e.y = y;
  e.button = button;
  Push(e);
}

void HeadlessHost::MouseUp(WindowId window, int x, int y, int button) {
  int vk = button == kButtonRight ? 0x02 : button == kButtonMiddle ? 0x04 : 0x01;
  keys_[static_cast<std::size_t>(vk)] = false;
  Event e = MakeEvent(EventType::MouseButtonUp, window);
  e.x = x;
  e.y = y;
  e.button = button;
  Push(e);
}

void HeadlessHost::Click(WindowId window, int x, int y, int button) {
  MouseDown(window, x, y, button);
  MouseUp(window, x, y, button);
}

void HeadlessHost::Wheel(WindowId window, int x, int y, int delta) {
  Event e = MakeEvent(EventType::MouseWheel, window);
  e.x = x;
  e.y = y;
  e.wheelDelta = delta;
  Push(e);
}

void HeadlessHost::DragMove(WindowId window, int dx, int dy, int steps, bool release) {
  HeadlessWindow* w = Find(window);
  if (w == nullptr || steps <= 0) return;
  const Rect start = w->bounds;
  for (int i = 1; i <= steps; ++i) {
    // Computed from the start rather than added up, so rounding doesn't accumulate and the last
    // step lands exactly: dx 10 in 4 steps gives offsets 2, 5, 7 and 10.
    w->bounds.x = start.x + dx * i / steps;
    w->bounds.y = start.y + dy * i / steps;
    Event e = MakeEvent(EventType::WindowMoved, window);
    e.x = w->bounds.x;
    e.y = w->bounds.y;
    Push(e);
  }
  // Passing release as false leaves the drag open, so a test can look at the state in the middle
  // of it.
  if (release) Push(MakeEvent(EventType::PointerReleased, window));
}

void HeadlessHost::DragResize(WindowId window, int width, int height, int steps, bool release) {
  HeadlessWindow* w = Find(window);
  if (w == nullptr || steps <= 0) return;
  const Rect start = w->bounds;
  for (int i = 1; i <= steps; ++i) {
    // Interpolates from the starting size to the target: 100 to 50 in 4 steps gives 88, 75, 63 and
    // 50, since division truncates toward zero.
    w->bounds.width = start.width + (width - start.width) * i / steps;
    w->bounds.height = start.height + (height - start.height) * i / steps;
    Event e = MakeEvent(EventType::WindowResized, window);
    e.width = w->bounds.width;
    e.height = w->bounds.height;
    Push(e);
  }
  if (release) Push(MakeEvent(EventType::PointerReleased, window));
}

void HeadlessHost::UserMinimize(WindowId window) {
  // State changes before the event is queued, so a handler that queries the window finds it
  // already minimized.
  MinimizeWindow(window);
  Push(MakeEvent(EventType::WindowMinimized, window));
}

void HeadlessHost::UserMaximize(WindowId window) {
  MaximizeWindow(window);
  Push(MakeEvent(EventType::WindowMaximized, window));
}

void HeadlessHost::UserRestore(WindowId window) {
  RestoreWindow(window);
  Push(MakeEvent(EventType::WindowRestored, window));
}

void HeadlessHost::RequestClose(WindowId window) { Push(MakeEvent(EventType::WindowCloseRequested, window)); }

void HeadlessHost::GiveFocus(WindowId window) {
  // Raising is what redirects PressKey and ReleaseKey to this window; the event alone wouldn't.
  RaiseWindow(window);
  Push(MakeEvent(EventType::WindowFocusGained, window));
}

void HeadlessHost::TakeFocus(WindowId window) { Push(MakeEvent(EventType::WindowFocusLost, window)); }
void HeadlessHost::Expose(WindowId window) { Push(MakeEvent(EventType::WindowExposed, window)); }
void HeadlessHost::Suspend() { Push(MakeEvent(EventType::Suspend, kNoWindow)); }
void HeadlessHost::Resume() { Push(MakeEvent(EventType::Resume, kNoWindow)); }
void HeadlessHost::QuitSession() { Push(MakeEvent(EventType::Quit, kNoWindow)); }

// --- Input state -------------------------------------------------------------

bool HeadlessHost::IsKeyDown(int virtualKey) {
  return virtualKey >= 0 && virtualKey < 256 && keys_[static_cast<std::size_t>(virtualKey)];
}

void HeadlessHost::GetCursorPos(int& x, int& y) {
  x = cursorX_;
  y = cursorY_;
}

void HeadlessHost::SetCursorPos(int x, int y) {
  if (cursorClip_) {
    // The right and bottom edges are exclusive: x 100 and width 50 allow 100 to 149. The max with
    // 0 keeps the upper bound from falling below the lower one, which std::clamp requires; an
    // empty clip pins the cursor to its corner.
    x = std::clamp(x, cursorClip_->x, cursorClip_->x + std::max(0, cursorClip_->width - 1));
    y = std::clamp(y, cursorClip_->y, cursorClip_->y + std::max(0, cursorClip_->height - 1));
  }
  cursorX_ = x;
  cursorY_ = y;
}

void HeadlessHost::SetCursorVisible(bool visible) { cursorVisible_ = visible; }

// Null stores an empty image instead of keeping the last one.
void HeadlessHost::SetCursorImage(const CursorImage* image) { cursorImage_ = image ? *image : CursorImage{}; }

void HeadlessHost::ClipCursor(const Rect* bounds) {
  if (bounds == nullptr) {
    cursorClip_.reset();
    return;
  }
  cursorClip_ = *bounds;
  // Pulls a cursor that is outside the new clip into it at once.
  SetCursorPos(cursorX_, cursorY_);
}

// --- Displays and clock --------------------------------------------------------

int HeadlessHost::DisplayCount() { return static_cast<int>(displays_.size()); }

DisplayInfo HeadlessHost::Display(int index) {
  if (index < 0 || index >= static_cast<int>(displays_.size())) return DisplayInfo{};
  return displays_[static_cast<std::size_t>(index)];
}

void HeadlessHost::UseManualClock(bool manual) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Manual time takes over from the elapsed real time, so switching doesn't make the clock jump.
  // Calling it again while manual keeps what AdvanceClock has added.
  if (manual && !manualClock_) manualNanoseconds_ = SteadyNanoseconds() - startNanoseconds_;
  manualClock_ = manual;
}

// Shows only under the manual clock; switching to it later overwrites what was added before.
void HeadlessHost::AdvanceClock(std::uint32_t milliseconds) {
  std::lock_guard<std::mutex> lock(mutex_);
  manualNanoseconds_ += static_cast<std::int64_t>(milliseconds) * 1'000'000;
}

void HeadlessHost::SetCounterFrequency(std::int64_t frequency) { frequency_ = frequency; }

std::int64_t HeadlessHost::CounterFrequency() { return frequency_; }

std::int64_t HeadlessHost::CounterValue() {
  // A frequency of 0 makes the counter read 0 all the time.
  if (frequency_ == 0) return 0;
  std::int64_t ns;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The lock covers just the clock read. At 3,000,000 ticks per second, 1.5 s gives 3,000,000
    // for the whole second plus 1,500,000 for the rest.
    ns = manualClock_ ? manualNanoseconds_ : SteadyNanoseconds() - startNanoseconds_;
  }
  // ns * f / 1e9 without overflow for the frequencies hosts use.
  return (ns / 1'000'000'000) * frequency_ + (ns % 1'000'000'000) * frequency_ / 1'000'000'000;
}

std::uint32_t HeadlessHost::Milliseconds() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::int64_t ns = manualClock_ ? manualNanoseconds_ : SteadyNanoseconds() - startNanoseconds_;
  // Wraps to 0 after 2^32 ms, about 49.7 days, so compare times by unsigned subtraction.
  return static_cast<std::uint32_t>(ns / 1'000'000);
}

// --- The current host ----------------------------------------------------------

std::unique_ptr<Host> CreateHeadlessHost() { return std::make_unique<HeadlessHost>(); }

HeadlessHost& Headless() {
  auto* headless = dynamic_cast<HeadlessHost*>(&CurrentHost());
  // Test helpers need the concrete type, so any other host ends the run here with its name
  // printed.
  if (headless == nullptr) {
    std::fprintf(stderr, "headless host: the current host is \"%s\"\n", CurrentHost().Name());
    std::abort();
  }
  return *headless;
}

HeadlessHost& InstallHeadlessHost() {
  auto host = std::make_unique<HeadlessHost>();
  // Taken before the move: ownership goes to ReplaceHost, but the object itself stays at the same
  // address.
  HeadlessHost& ref = *host;
  ReplaceHost(std::move(host));
  return ref;
}

}  // namespace platform::host
