// The host contract: what the Win32 front asks of the machine it runs on.
//
// A host owns real (or simulated) top-level windows, their input, the
// displays and the clock. It knows nothing of Win32: no messages, no
// handles, no styles. The front (platform/win32/) turns its events into
// Windows messages in Windows order and keeps every piece of canonical state.
//
// Hosts are picked by name from a table at start-up (see host_table.cpp):
// "sdl" (default, real windows through SDL2) and "headless" (in memory, for
// tests). The environment variable PLATFORM_HOST chooses; a host that
// cannot open is reported and ends the process, never replaced by another.
//
// Geometry: a host window's rectangle is its *content area* in screen
// coordinates: what the program draws, menu strip included. Title bar and
// frame belong to the desktop's window manager and lie outside it.
//
// Pixels: 32-bit words 0xAARRGGBB (bytes B, G, R, A in memory), rows top-down.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::host {

using WindowId = std::uint32_t;  // 0 = no window
constexpr WindowId kNoWindow = 0;

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const Rect&) const = default;
};

struct DisplayMode {
  int width = 0;
  int height = 0;
  int refreshRate = 0;    // Hz; 0 = unknown / default
  int bitsPerPixel = 32;  // 16, 24 or 32
  bool operator==(const DisplayMode&) const = default;
};

struct DisplayInfo {
  std::string name;
  Rect bounds;                     // screen rectangle of the display
  DisplayMode desktop;             // current mode
  std::vector<DisplayMode> modes;  // every mode the display offers
};

// What a window is to the desktop's window manager. A modal dialog gets a
// title bar with a close button and a system menu only (no minimise, no
// maximise), stays above its owner and takes the focus from it; a popup (a
// menu, a drop-down list) is not managed at all and never takes the focus.
enum class WindowKind { Normal, ModalDialog, Popup };

struct WindowDesc {
  std::string title;
  Rect bounds;               // content area, screen coordinates
  bool visible = false;
  bool decorated = true;     // false: no title bar and frame (popup / full screen)
  bool resizable = true;
  WindowId owner = kNoWindow;  // dialogs and message boxes: stays above its owner
  WindowKind kind = WindowKind::Normal;
};

// A view of a window's content pixels (menu strip + client area), kept by
// the front. The host copies what it needs before the call returns.
struct PixelView {
  const std::uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;  // in pixels
};

enum class EventType {
  None,
  WindowCloseRequested,  // close button of the frame / window manager
  WindowMoved,           // x, y: new content-area origin (screen)
  WindowResized,         // width, height: new content-area size
  WindowPlaced,          // the desktop placed or sized the window itself (after it was shown,
                         // maximised or restored): adopt its bounds; not a user drag
  WindowMinimized,
  WindowMaximized,
  WindowRestored,
  WindowExposed,         // content must be shown again (damage)
  WindowFocusGained,
  WindowFocusLost,
  KeyDown,               // virtualKey, repeat
  KeyUp,                 // virtualKey
  KeyboardTaken,         // the desktop took the keyboard for a moment (a window manager's key
                         // chord, such as its window menu): keys down now were not pressed alone
  MouseMove,             // x, y relative to the content area
  MouseButtonDown,       // button, x, y
  MouseButtonUp,         // button, x, y
  MouseWheel,            // wheelDelta (120 per notch, positive = away from user), x, y
  PointerReleased,       // every mouse button is up (ends a frame drag on hosts that can tell)
  Suspend,               // the machine is about to sleep
  Resume,                // the machine woke up
  Quit,                  // the desktop session asks the program to end
};

enum MouseButton : int { kButtonLeft = 1, kButtonMiddle = 2, kButtonRight = 3 };

struct Event {
  EventType type = EventType::None;
  WindowId window = kNoWindow;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  int virtualKey = 0;  // Windows virtual-key code (VK_*), mapped by the host
  bool repeat = false;
  int button = 0;
  int wheelDelta = 0;
  std::uint32_t timeMs = 0;  // host clock, milliseconds
};

// Cursor image: 32-bit pixels with alpha, hot spot inside.
struct CursorImage {
  int width = 0;
  int height = 0;
  int hotX = 0;
  int hotY = 0;
  std::vector<std::uint32_t> pixels;
};

class Host {
 public:
  virtual ~Host() = default;
  virtual const char* Name() const = 0;

  // --- Windows ---------------------------------------------------------
  virtual WindowId CreateHostWindow(const WindowDesc& desc) = 0;
  virtual void DestroyWindow(WindowId window) = 0;
  virtual void SetWindowTitle(WindowId window, const std::string& title) = 0;
  virtual void SetWindowIcon(WindowId window, const PixelView& icon) = 0;
  // Moves and sizes the content area. Hosts report no event for a change
  // the front asked for itself; the front sends its own messages.
  virtual void SetWindowBounds(WindowId window, const Rect& bounds) = 0;
  // Where the content area really is (the window manager may have moved it).
  virtual Rect GetWindowBounds(WindowId window) = 0;
  virtual void SetWindowVisible(WindowId window, bool visible) = 0;
  virtual void SetWindowDecorated(WindowId window, bool decorated) = 0;
  virtual void MinimizeWindow(WindowId window) = 0;
  virtual void MaximizeWindow(WindowId window) = 0;
  virtual void RestoreWindow(WindowId window) = 0;
  // False where nothing on the desktop can minimise the window or bring it
  // back (an X server without a window manager): a window minimised there
  // stays on the screen, and nobody can restore it. The Direct3D front then
  // leaves a full-screen window that lost the focus as it is.
  virtual bool CanMinimizeWindow(WindowId window) = 0;
  // The smallest content area the user may size the window to: the desktop's
  // window manager is told (its frame stops there), and a size the host is
  // asked for below it is raised to it.
  virtual void SetWindowMinimumSize(WindowId window, int width, int height) = 0;
  virtual void RaiseWindow(WindowId window) = 0;
  // Full screen on the display that holds the window, at `mode` when given
  // (the display switches where the host can) or at the desktop mode.
  // Off: back to the desktop mode and the window's previous bounds.
  virtual bool SetWindowFullscreen(WindowId window, bool fullscreen, const DisplayMode* mode) = 0;

  // --- Composition -----------------------------------------------------
  // The front's pixels for the whole content area. `clientFromPixels` says
  // that these pixels (not the last Direct3D present) now show in the client
  // area below `menuStripHeight`; the strip above always shows from them.
  virtual void UpdateWindowContent(WindowId window, const PixelView& content, int menuStripHeight,
                                   bool clientFromPixels) = 0;
  // The same, for pixels the platform drew of the window's own parts (its
  // menu strip, the class background it is erased with) rather than the
  // program's drawing. A host may keep them off the screen until the
  // program first draws in the window (UpdateWindowContent, a device
  // present) or takes its next event, so that a new window shows no frame
  // of its own before the program's first one.
  virtual void UpdateWindowOwnParts(WindowId window, const PixelView& content, int menuStripHeight,
                                    bool clientFromPixels) {
    UpdateWindowContent(window, content, menuStripHeight, clientFromPixels);
  }

  // --- Events ----------------------------------------------------------
  // Takes the next pending host event; false when there is none.
  virtual bool PollEvent(Event& event) = 0;
  // Blocks without spinning until an event is pending or `timeoutMs` has
  // passed (negative: no limit). True when an event is pending.
  virtual bool WaitEvent(int timeoutMs) = 0;
  // Makes a WaitEvent in progress (or the next one) return at once.
  virtual void Wake() = 0;

  // --- Input state -----------------------------------------------------
  virtual bool IsKeyDown(int virtualKey) = 0;
  virtual void GetCursorPos(int& x, int& y) = 0;  // screen coordinates
  virtual void SetCursorPos(int x, int y) = 0;
  virtual void SetCursorVisible(bool visible) = 0;
  virtual void SetCursorImage(const CursorImage* image) = 0;  // null: the system arrow
  virtual void ClipCursor(const Rect* bounds) = 0;            // null: free

  // --- Displays --------------------------------------------------------
  virtual int DisplayCount() = 0;
  virtual DisplayInfo Display(int index) = 0;

  // --- Clock -----------------------------------------------------------
  // Frequency 0 means the machine has no high-resolution counter.
  virtual std::int64_t CounterFrequency() = 0;
  virtual std::int64_t CounterValue() = 0;
  virtual std::uint32_t Milliseconds() = 0;

  // --- The person in front of the windows ------------------------------
  // False when nobody sees this host's windows (the headless host, SDL's
  // offscreen driver): a modal window there would wait for an answer that
  // nobody can give, so the front answers it itself and writes what it
  // would have shown to standard error.
  virtual bool CanAskTheUser() const = 0;
};

// The host of this process, opened on first use from PLATFORM_HOST
// (default "sdl"). Never null: when the host asked for cannot open (or no
// such host exists) the reason goes to standard error and the process ends
// at once with status 1. It runs on no other host than the one asked for,
// and ends without running destructors that would ask the host again.
Host& CurrentHost();

// Replaces the current host (tests). Returns the previous one.
std::unique_ptr<Host> ReplaceHost(std::unique_ptr<Host> host);

// Names of the compiled-in hosts, in table order.
std::vector<std::string> HostNames();

}  // namespace platform::host
