// The headless host: the host contract in memory, for tests.
//
// Displays are whatever a test describes (default: one 1024×768 32-bit
// display at 60 Hz with a few modes). Windows keep the content pixels the
// front pushes, so tests can read them or dump them to PNG. Input is
// injected by the test and arrives through PollEvent like a real host's.
// The clock runs in real time or, in manual mode, only when the test (or a
// timed wait) advances it; the counter frequency may be 0 to describe a
// machine without a high-resolution counter.
//
// Waiting: a test drives everything on one thread, so WaitEvent must not
// block forever. When nothing is pending, the idle handler (if any) runs
// and may inject events or call Wake (the window system's queue wakes the
// wait itself when the handler posts a message, ends a dialog or
// invalidates a window); either makes the wait return. A timed wait then
// returns after its timeout (at once in manual mode, which advances the
// clock by the timeout). An unlimited wait with nothing that could ever
// arrive ends the session: the host reports Quit once; a second starvation
// aborts with a message, since the program waits for input the test never
// gives. SetBlockWhenIdle(true) makes unlimited waits really block (on a
// condition variable) until another thread pushes an event or calls Wake.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/backends/host.h"

namespace platform::host {

struct HeadlessWindow {
  WindowId id = kNoWindow;
  std::string title;
  Rect bounds;
  bool visible = false;
  bool everShown = false;
  bool decorated = true;
  bool resizable = true;
  WindowId owner = kNoWindow;
  WindowKind kind = WindowKind::Normal;
  bool minimized = false;
  bool maximized = false;
  bool fullscreen = false;
  Rect restoreBounds;     // before maximise
  // What the front last gave SetWindowMinimumSize: the window manager's
  // frame stops there. The user's resizes (DragResize) act like a manager
  // that ignores it, as one without such hints would.
  int minimumWidth = 1;
  int minimumHeight = 1;
  Rect windowedBounds;    // before full screen
  int raiseOrder = 0;     // larger = raised later
  // The last content the front pushed.
  std::vector<std::uint32_t> content;
  int contentWidth = 0;
  int contentHeight = 0;
  int menuStripHeight = 0;
  bool clientFromPixels = false;
  int contentUpdates = 0;
  std::vector<std::uint32_t> icon;
  int iconWidth = 0;
  int iconHeight = 0;
};

class HeadlessHost final : public Host {
 public:
  HeadlessHost();

  // --- Host ------------------------------------------------------------
  const char* Name() const override { return "headless"; }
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
  // A test may describe a desktop without a window manager.
  bool CanMinimizeWindow(WindowId window) override { return Find(window) != nullptr && canMinimize_; }
  void SetCanMinimize(bool can) { canMinimize_ = can; }
  void RaiseWindow(WindowId window) override;
  bool SetWindowFullscreen(WindowId window, bool fullscreen, const DisplayMode* mode) override;
  void UpdateWindowContent(WindowId window, const PixelView& content, int menuStripHeight,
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
  bool CanAskTheUser() const override { return false; }  // nobody sees these windows

  // --- Displays --------------------------------------------------------
  static DisplayInfo DefaultDisplay();
  void SetDisplays(std::vector<DisplayInfo> displays);

  // --- Windows ---------------------------------------------------------
  const HeadlessWindow* FindWindow(WindowId window) const;
  std::vector<WindowId> WindowIds() const;  // live windows, creation order
  WindowId LastCreatedWindow() const { return lastCreated_; }
  // Content pixel (menu strip included); 0 outside.
  std::uint32_t Pixel(WindowId window, int x, int y) const;
  bool SavePng(WindowId window, const std::string& path) const;

  // --- Clock -----------------------------------------------------------
  void UseManualClock(bool manual);
  void AdvanceClock(std::uint32_t milliseconds);
  void SetCounterFrequency(std::int64_t frequency);  // 0: no counter

  // --- Input (events arrive in PollEvent; key / pointer state at once) --
  void Push(const Event& event);  // any thread
  void PressKey(int virtualKey, bool repeat = false);
  void ReleaseKey(int virtualKey);
  void TapKey(int virtualKey);  // press and release
  // Positions are relative to the window's content area.
  void MoveMouse(WindowId window, int x, int y);
  void MouseDown(WindowId window, int x, int y, int button = kButtonLeft);
  void MouseUp(WindowId window, int x, int y, int button = kButtonLeft);
  void Click(WindowId window, int x, int y, int button = kButtonLeft);
  void Wheel(WindowId window, int x, int y, int delta);
  // A frame drag: `steps` moves / resizes, then the pointer is released
  // when `release` (hosts that cannot tell the end leave it to the timer).
  void DragMove(WindowId window, int dx, int dy, int steps = 4, bool release = true);
  void DragResize(WindowId window, int width, int height, int steps = 4, bool release = true);
  void UserMinimize(WindowId window);
  void UserMaximize(WindowId window);
  void UserRestore(WindowId window);
  void RequestClose(WindowId window);
  void GiveFocus(WindowId window);  // the user switched to this window
  void TakeFocus(WindowId window);  // the user switched to another program
  void Expose(WindowId window);
  void Suspend();
  void Resume();
  void QuitSession();
  // Acts as a window manager that frames each window it shows for the first
  // time: the window ends (dx, dy) from where it was asked to be before
  // SetWindowVisible returns, as the SDL host waits for such a placement.
  void PlaceOnFirstShow(int dx, int dy) { firstShowOffset_ = {dx, dy}; }

  // --- Waiting ---------------------------------------------------------
  void SetBlockWhenIdle(bool block);
  void SetIdleHandler(std::function<void()> handler);
  int PendingEvents() const;

  // --- Cursor as shown -------------------------------------------------
  bool CursorVisible() const { return cursorVisible_; }
  bool CursorIsSystemArrow() const { return cursorImage_.pixels.empty(); }
  const CursorImage& CursorShown() const { return cursorImage_; }
  std::optional<Rect> CursorClip() const { return cursorClip_; }

 private:
  HeadlessWindow* Find(WindowId window);
  Rect DisplayBoundsFor(const HeadlessWindow& window) const;
  void PushLocked(const Event& event);
  Event MakeEvent(EventType type, WindowId window) const;

  std::map<WindowId, HeadlessWindow> windows_;
  std::vector<WindowId> order_;
  WindowId nextWindow_ = 1;
  WindowId lastCreated_ = kNoWindow;
  int raiseCounter_ = 0;
  std::optional<std::pair<int, int>> firstShowOffset_;
  bool canMinimize_ = true;
  std::vector<DisplayInfo> displays_;

  mutable std::mutex mutex_;
  std::condition_variable wakeup_;
  std::deque<Event> events_;
  bool woken_ = false;
  bool blockWhenIdle_ = false;
  bool starved_ = false;
  bool inIdleHandler_ = false;
  std::function<void()> idleHandler_;

  std::vector<bool> keys_ = std::vector<bool>(256, false);
  int cursorX_ = 0;
  int cursorY_ = 0;
  bool cursorVisible_ = true;
  CursorImage cursorImage_;
  std::optional<Rect> cursorClip_;

  bool manualClock_ = false;
  std::int64_t manualNanoseconds_ = 0;
  std::int64_t frequency_ = 1'000'000'000;
  std::int64_t startNanoseconds_ = 0;
};

// The current host when it is the headless one; aborts otherwise (a test
// that needs it installs it first).
HeadlessHost& Headless();

// Makes a fresh headless host the current one and returns it.
HeadlessHost& InstallHeadlessHost();

}  // namespace platform::host
