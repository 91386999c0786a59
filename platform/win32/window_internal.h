// The window manager's objects: classes and windows, and the internal calls
// that the other parts of the Win32 front (messages, menus, dialogs,
// controls, GDI, the Direct3D device) use on them.
//
// Rule for every caller: never keep a Window* across a call that may send a
// message. A window procedure may destroy any window, and the object dies
// with its handle; look the handle up again afterwards.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/backends/host.h"

namespace platform::win32 {

struct WindowClass {
  ATOM atom = 0;
  std::string name;
  UINT style = 0;
  WNDPROC proc = nullptr;
  int clsExtra = 0;
  int wndExtra = 0;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
  HICON smallIcon = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  std::string menuName;
  std::vector<BYTE> extra;  // cbClsExtra bytes
};

struct Window {
  HWND handle = nullptr;
  std::shared_ptr<WindowClass> windowClass;  // kept alive by its windows
  WNDPROC proc = nullptr;
  std::string title;
  DWORD style = 0;
  DWORD exStyle = 0;
  HWND parent = nullptr;  // WS_CHILD windows
  HWND owner = nullptr;   // top-level windows owned by another (dialogs)
  std::vector<HWND> children;  // in z-order, top first
  HMENU menu = nullptr;        // top-level windows
  LONG_PTR id = 0;             // child windows: the control id
  HINSTANCE instance = nullptr;
  LONG_PTR userData = 0;
  std::vector<BYTE> extra;  // cbWndExtra bytes

  // Top-level: the host's content area in screen coordinates (menu strip
  // included). Child: relative to the parent's client area.
  RECT rect{};
  RECT restoreRect{};  // where SW_RESTORE returns a maximised window
  bool minimized = false;
  bool maximized = false;
  bool destroying = false;

  // Paint state: the update region is kept as its bounding rectangle.
  // What WM_SIZE / WM_MOVE last reported, so that a change of the menu
  // strip (same window rectangle, other client area) is seen as a resize.
  SIZE reportedClientSize{-1, -1};
  POINT reportedClientOrigin{INT32_MIN, INT32_MIN};

  bool updatePending = false;
  bool erasePending = false;
  RECT updateRect{};

  // Top-level windows: the host window and the content pixels.
  host::WindowId hostWindow = host::kNoWindow;
  SIZE hostMinimumSize{0, 0};  // the tracking minimum the host was last told
  std::vector<std::uint32_t> pixels;
  int pixelWidth = 0;
  int pixelHeight = 0;

  bool IsChild() const { return (style & WS_CHILD) != 0; }
  bool IsVisible() const { return (style & WS_VISIBLE) != 0; }
  bool IsEnabled() const { return (style & WS_DISABLED) == 0; }
};

// --- Lookups ------------------------------------------------------------
Window* FindWindowObject(HWND window);  // null for stale handles
// Same, and sets ERROR_INVALID_WINDOW_HANDLE when not found.
Window* FindWindowOrFail(HWND window);
HWND WindowForHost(host::WindowId hostWindow);
// The top-level window that holds `window` (itself when top-level).
HWND RootWindow(HWND window);
std::vector<HWND> TopLevelWindows();  // in creation order
WindowClass* FindClassByName(LPCSTR nameOrAtom);
std::shared_ptr<WindowClass> FindClassShared(LPCSTR nameOrAtom);

// --- Geometry -------------------------------------------------------------
int MenuStripHeight(const Window& window);
RECT ClientRectOf(const Window& window);  // (0, 0, w, h)
// Screen position of the client area's top-left corner.
POINT ClientOriginOnScreen(HWND window);

// Moves / sizes / shows a window as SetWindowPos does and sends
// WM_WINDOWPOSCHANGING / WM_WINDOWPOSCHANGED (whose default sends WM_MOVE
// and WM_SIZE). `toHost` false: the host already is there (its own event).
// `stateChanged`: minimise / maximise / restore, which always report WM_SIZE.
void ApplyWindowPos(HWND window, HWND insertAfter, RECT newRect, UINT flags, bool toHost,
                    bool stateChanged = false);

// Minimise / maximise / restore. `fromHost`: the user did it on the host
// window, which is already in that state.
void MinimizeNow(HWND window, bool fromHost);
void MaximizeNow(HWND window, bool fromHost);
void RestoreNow(HWND window, bool fromHost);

// The host moved or sized a window on its own (full screen through the
// device, the window manager): adopt its bounds and send the messages.
void SyncWindowBoundsFromHost(HWND window);

// The smallest size the user may track the window to (WM_GETMINMAXINFO's
// ptMinTrackSize) goes to the host, and so to the desktop's window manager,
// whenever it differs from what the host was last told.
void TellHostMinimumSize(HWND window, POINT minimum);

// The menu strip appeared or vanished: same window rectangle on screen would
// change the client area, so the window keeps its rectangle and the client
// area changes (SetMenu semantics).
void MenuStripChanged(HWND window);

// --- Painting -------------------------------------------------------------
void InvalidateWindow(HWND window, const RECT* rect, bool erase);
// Takes the update region (validates it). `erase` reports a pending erase.
bool TakeUpdateRegion(HWND window, RECT& rect, bool& erase);
// A window that needs WM_PAINT and matches `filter` (null: any).
HWND FindWindowNeedingPaint(HWND filter);
// Fills the client area with the class background brush and pushes the
// pixels to the host; false when the class has no brush.
bool EraseWithClassBrush(HWND window);
// Sends WM_ERASEBKGND now, with a window DC.
void EraseBackgroundNow(HWND window);

// --- Activation and focus -------------------------------------------------
void ActivateWindow(HWND window);  // the front's activation sequence
// The same for a window the host has just focused itself: it is not
// raised again, since every raise is answered by a focus report of its own
// and two windows would then take the focus from each other for ever.
void AdoptHostActivation(HWND window);
void DeactivateApp();              // the application lost the focus
bool IsAppActive();
// Detaches destroyed windows from activation, focus and capture.
void ForgetWindowInActivation(HWND window);

}  // namespace platform::win32
