// The SDL2 host's object, shared by its source files:
//   sdl_start.cpp     start-up
//   sdl_host.cpp      windows, geometry, full screen, GL context, composition
//   sdl_events.cpp    event translation and queue, waiting, key and pointer state, cursor
//   sdl_displays.cpp  displays, modes and the clock
#pragma once

#include "platform/backends/sdl_gl/sdl_compositor.h"
#include "platform/backends/sdl_gl/sdl_desktop.h"
#include "platform/backends/sdl_gl/sdl_host.h"
#include "platform/backends/sdl_gl/sdl_frame_latency.h"
#include "platform/backends/sdl_gl/sdl_present_pacer.h"
#include "platform/backends/sdl_gl/sdl_wayland.h"

#include <array>
#include <atomic>
#include <map>
#include <vector>

namespace platform::host::sdl {

// Changes the front asked for that SDL has not reported back yet. SDL (and
// the X server behind it) confirms a SetWindowBounds later, sometimes after
// a second request; an event matching one of these is the echo of a request
// and is not reported as the user's doing.
template <typename T>
class PendingRequests {
 public:
  void Expect(const T& value) {
    if (count_ == items_.size()) Drop(1);
    items_[count_++] = value;
  }
  // True when `value` was requested; forgets it and every older request.
  bool Consume(const T& value) {
    for (std::size_t i = 0; i < count_; ++i) {
      if (items_[i] == value) {
        Drop(i + 1);
        return true;
      }
    }
    return false;
  }
  void Clear() { count_ = 0; }

 private:
  void Drop(std::size_t n) {
    for (std::size_t i = n; i < count_; ++i) items_[i - n] = items_[i];
    count_ -= n;
  }
  std::array<T, 4> items_{};
  std::size_t count_ = 0;
};

struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point&) const = default;
};
struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};

enum class ShowState { Normal, Minimized, Maximized };

// How long a window manager may take to place a window it maps, maximises
// or restores.
constexpr Uint64 kShowStateSettleMs = 500;
// How long showing a window for the first time waits for the window
// manager's placement, and the steps in which it looks.
constexpr Uint64 kFirstPlacementWaitMs = 200;
constexpr Uint32 kFirstPlacementStepMs = 5;
// How long after leaving full screen a window manager may still frame the
// window again late (a stopped or busy one: however long, within reason),
// and how often the host puts the window back in that time.
constexpr Uint64 kReframingMs = 30000;
constexpr int kReframingAnswers = 3;

struct HostWindow {
  SDL_Window* sdl = nullptr;
  Uint32 sdlId = 0;
  WindowLayers layers;
  // What the front believes; SDL events that only confirm it are dropped.
  Point knownPosition;
  Size knownSize;
  ShowState knownState = ShowState::Normal;
  // The state a minimised window comes back in (Normal or Maximized).
  ShowState restoredState = ShowState::Normal;
  // A show state the front asked for that the window manager may not have
  // reached yet: until then (SDL ticks) reports of another state are old.
  ShowState requestedState = ShowState::Normal;
  Uint64 requestedStateUntil = 0;
  // The smallest content area the front allows (SetWindowMinimumSize).
  Size minimumSize{1, 1};
  // A window manager places a window it maps (a move), and sizes one it
  // maximises or restores, in events that come a moment later: until these
  // times (SDL ticks, which never wrap) such changes are taken in without
  // being reported. A resize right after mapping is still the user's.
  Uint64 adoptMovesUntil = 0;
  Uint64 adoptSizesUntil = 0;
  PendingRequests<Point> pendingPositions;
  PendingRequests<Size> pendingSizes;
  bool everShown = false;  // the window manager has placed it once
  bool fullscreen = false;
  bool coveredByHand = false;        // full screen without a window manager
  // Title bar and frame as the front last asked. Full screen has neither,
  // and SDL ignores a change asked for meanwhile: applied again whenever
  // the window leaves full screen.
  bool decorated = true;
  Rect windowedBounds;  // where full screen returns to
  // Leaving full screen, the window is put back at `windowedBounds` before
  // the window manager has framed it again, and SDL places it by the frame
  // it knew at that moment (none): a manager that frames it later (a busy
  // one, seconds later) takes the position asked for as its frame's and
  // leaves the window a frame's width and title's height off. Until
  // `reframeUntil` (SDL ticks) a move by exactly the frame's extents is
  // answered with the position asked for, now that SDL knows the frame; a
  // move seen before the frame is known waits for it (`reframeSeen`); any
  // other move is the user's and ends the watch.
  Uint64 reframeUntil = 0;
  int reframeAnswers = 0;
  bool reframeSeenPending = false;
  Point reframeSeen;
  int appliedSwapInterval = -1;
  bool repaintAsked = false;  // an expose is queued for a frame drawn into the window
  // A new window is shown first with the program's own drawing: until the
  // program draws in it, presents in it or takes its next event, its own
  // parts (menu strip, class background) are kept and not swapped.
  bool awaitingDrawing = true;
  bool heldChange = false;  // something to show once the wait ends
  PresentPacer pacer;  // used only while presents are paced
  // Offscreen driver only: the size of the window's EGL surface, fixed when
  // SDL creates it (resizing the window leaves it as it is). The window is
  // drawn in its top-left corner.
  int surfaceWidth = 0;
  int surfaceHeight = 0;
};

// Where a window's content area lies in its default framebuffer.
struct FramebufferArea {
  int width = 0;
  int height = 0;
  int bottom = 0;  // GL row of the area's lowest line
};

// A fixed ring of translated events: the queue never allocates after
// start-up. Pointer moves coalesce, so it fills only when the program stops
// reading; then the oldest events go.
class EventQueue {
 public:
  EventQueue() : events_(kCapacity) {}
  void Push(const Event& event);
  bool Pop(Event& event);
  bool Empty() const { return count_ == 0; }

 private:
  static constexpr std::size_t kCapacity = 1024;
  std::vector<Event> events_;
  std::size_t head_ = 0;
  std::size_t count_ = 0;
};

class SdlHostImpl final : public SdlHost {
 public:
  SdlHostImpl();
  ~SdlHostImpl() override;
  const char* Name() const override { return "sdl"; }

  WindowId CreateHostWindow(const WindowDesc& desc) override;
  void DestroyWindow(WindowId window) override;
  void SetWindowTitle(WindowId window, const std::string& title) override;
  void SetWindowIcon(WindowId window, const PixelView& icon) override;
  void SetWindowBounds(WindowId window, const Rect& bounds) override;
  Rect GetWindowBounds(WindowId window) override;
  void SetWindowVisible(WindowId window, bool visible) override;
  void SetWindowDecorated(WindowId window, bool decorated) override;
  void MinimizeWindow(WindowId window) override;
  void MaximizeWindow(WindowId window) override;
  void RestoreWindow(WindowId window) override;
  void SetWindowMinimumSize(WindowId window, int width, int height) override;
  bool CanMinimizeWindow(WindowId window) override;
  void RaiseWindow(WindowId window) override;
  bool SetWindowFullscreen(WindowId window, bool fullscreen, const DisplayMode* mode) override;

  void UpdateWindowContent(WindowId window, const PixelView& content, int menuStripHeight,
                           bool clientFromPixels) override;
  void UpdateWindowOwnParts(WindowId window, const PixelView& content, int menuStripHeight,
                            bool clientFromPixels) override;

  bool PollEvent(Event& event) override;
  bool WaitEvent(int timeoutMs) override;
  void Wake() override;

  bool IsKeyDown(int virtualKey) override;
  void GetCursorPos(int& x, int& y) override;
  void SetCursorPos(int x, int y) override;
  void SetCursorVisible(bool visible) override;
  void SetCursorImage(const CursorImage* image) override;
  void ClipCursor(const Rect* bounds) override;

  int DisplayCount() override;
  DisplayInfo Display(int index) override;

  std::int64_t CounterFrequency() override;
  std::int64_t CounterValue() override;
  std::uint32_t Milliseconds() override;
  bool CanAskTheUser() const override { return !offscreen_; }

  SDL_Window* NativeWindow(WindowId window) override;
  bool MakeContextCurrent(WindowId window) override;
  void YieldContext(std::function<void()> takeBack) override;
  bool DrawableSize(WindowId window, int& width, int& height) override;
  bool SetSwapInterval(int interval) override;
  void PresentDeviceFrame(WindowId window, GLuint texture, int width, int height) override;
  bool ClientArea(WindowId window, int& bottom, int& width, int& height) override;
  void PresentWindowFrame(WindowId window) override;
  void KeepWindowFrame(WindowId window, std::function<void()> keep) override;
  void ReleaseDeviceFrame(GLuint texture) override;
  bool ReadComposedPixels(WindowId window, std::vector<std::uint32_t>& pixels, int& width,
                          int& height) override;
  std::uint32_t TakeContextState(std::uint64_t user) override;
  void LeaveContextState(std::uint64_t user, std::uint32_t itemsNotAtReset) override;

 private:
  HostWindow* Find(WindowId window);
  HostWindow* FindBySdlId(Uint32 sdlId, WindowId& window);
  bool EnsureContext();
  bool MakeCurrentOn(HostWindow* window);
  FramebufferArea AreaOf(HostWindow& window);
  void ComposeInto(HostWindow& window);
  void WaitForBlank(HostWindow& window);
  void Swap(HostWindow& window);  // and keeps the frames queued behind it few
  void Recompose(HostWindow& window);
  // Uploads the front's pixels; false for bad pixels or an unknown window.
  bool UploadContent(HostWindow* window, const PixelView& content, int menuStripHeight, bool clientFromPixels);
  // Windows still waiting for the program's drawing show what they hold:
  // the program has looked at its queue.
  void ShowWindowsAwaitingDrawing();
  // Whether the window's buffer may have lost the frame drawn into it; if
  // so, asks the program once to paint again (an expose event).
  bool FrameNeedsRepaint(HostWindow& window);
  int StripPixels(HostWindow& window, const FramebufferArea& area);
  void ExpectBounds(HostWindow& window, const Rect& bounds);
  void ChangeShowState(WindowId window, ShowState state);
  // Leaving full screen: the watch for a late frame (HostWindow::reframeUntil).
  // Answers a move the watch explains; false for a move that is the user's.
  bool AnswerLateFrame(HostWindow& window, const Point& position);
  void CheckLateFrames();
  // A window held full screen (not by hand) that the window manager moved
  // or sized: asked full screen again when the manager took it out.
  void KeepFullscreen(HostWindow& window);
  void AdoptGeometryForAWhile(HostWindow& window, bool sizesToo);
  void AwaitFirstPlacement(HostWindow& window);

  // sdl_events.cpp
  void PumpSdlEvents();
  void Translate(const SDL_Event& sdlEvent);
  void TranslateWindowEvent(const SDL_WindowEvent& sdlEvent, Event& event);
  void ReportShowState(HostWindow& window, ShowState state, Event& event);
  // The show state SDL's event `said` stands for, as the window manager
  // keeps it where it can tell.
  ShowState ActualShowState(HostWindow& window, ShowState said);
  std::uint32_t EventTime(Uint32 sdlTimestamp);

  std::map<WindowId, HostWindow> windows_;
  WindowId nextWindowId_ = 1;

  SDL_Window* anchor_ = nullptr;  // hidden window that holds the GL context
  SDL_GLContext context_ = nullptr;
  bool contextFailed_ = false;
  SDL_Window* currentDrawable_ = nullptr;
  std::function<void()> takeBack_;  // releases the driver's context (YieldContext)
  void TakeBackContext();
  // A frame being drawn straight into `keptFrameWindow_` (KeepWindowFrame):
  // run before the context leaves that window's drawable.
  SDL_Window* keptFrameWindow_ = nullptr;
  std::function<void()> keepFrame_;
  void KeepFrameBeforeLeaving(SDL_Window* next);
  // What the window system's swap control applies to each window; -1
  // where it grants none, so that each window keeps what it has.
  int swapInterval_ = -1;
  bool swapControlGranted_ = false;  // some interval was ever granted
  bool pacedPresents_ = false;       // interval 1 without swap control
  Compositor compositor_;
  FrameLatencyLimit frameLatency_;
  // X's swap holds the program back itself (sdl_frame_latency.h): no fences there.
  bool swapBoundsLatency_ = false;
  // The last user to take the context's state (0: none since the context
  // was made) and the parts the host changed since (TakeContextState).
  std::uint64_t stateUser_ = 0;
  std::uint32_t stateTouched_ = 0;

  // Waits until SDL has input or a wake, at most `timeoutMs` (negative: no
  // limit); false when the time ran out.
  bool WaitForInput(int timeoutMs);
  void ReportEndRequest();

  EventQueue queue_;
  // On X and on Wayland the host waits on the display connection and on
  // wakeFd_ itself (XConnection, WaylandConnection); elsewhere in
  // SDL_WaitEvent, woken by a pushed event. At most one is open.
  XConnection xConnection_;
  WaylandConnection waylandConnection_;
  int DisplayFd() const { return xConnection_.fd >= 0 ? xConnection_.fd : waylandConnection_.fd; }
  int wakeFd_ = -1;  // eventfd: Wake and the end signals write to it
  Uint32 wakeEventType_ = 0;
  std::atomic<bool> wakePending_{false};  // a wake event is in SDL's queue
  bool woken_ = false;                    // a wake arrived since the last WaitEvent
  unsigned buttonsDown_ = 0;

  SDL_Cursor* arrowCursor_ = nullptr;
  SDL_Cursor* imageCursor_ = nullptr;
  CursorImage shownImage_;  // what imageCursor_ was made from

  std::int64_t counterFrequency_ = 0;
  std::int64_t keysPumpedAt_ = 0;  // performance counter at IsKeyDown's last look
  bool offscreen_ = false;  // SDL's offscreen video driver (EGL pbuffers, no display)
  // SDL's Wayland driver: a client is never told where its windows are,
  // nor that one was minimised.
  bool wayland_ = false;
};

}  // namespace platform::host::sdl
