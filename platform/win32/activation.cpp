// Activation, keyboard focus, enabling and mouse capture.
//
// The front decides activation itself (a shown window becomes active, as on
// the platform) and asks the host to raise it; the host's focus events only
// start or end the application's activation. Disabled windows cannot be
// activated: a disabled owner hands the activation to its enabled popup.
#include "platform/win32/window_internal.h"

namespace platform::win32 {
namespace {

// Keeps track of which window is active, which has the keyboard focus and which has captured the
// mouse, and sends the messages that announce each change. Activate and DeactivateApp switch the
// application on and off, SetFocus activates the root window first when needed, and EnableWindow
// takes focus and capture away from a window it disables. All of them share one ActivationState.
// Since SendMessageA runs program code that may destroy windows or call back in here, handles are
// checked again after messages have been sent.
struct ActivationState {
  HWND active = nullptr;
  HWND focus = nullptr;
  HWND capture = nullptr;
  bool appActive = false;
};

ActivationState& State() {
  static ActivationState state;
  return state;
}

void BroadcastActivateApp(bool active) {
  for (HWND top : TopLevelWindows()) SendMessageA(top, WM_ACTIVATEAPP, active ? TRUE : FALSE, 0);
}

}  // namespace

bool IsAppActive() { return State().appActive; }

namespace {

// Works on the root window, so a child handle activates its top-level window. The old window hears
// of its loss first, then the application starts if it was inactive, and then the new window is
// recorded and told. raiseOnHost is false when the host itself reported the activation and need
// not be asked to raise the window.
void Activate(HWND window, bool raiseOnHost) {
  window = RootWindow(window);
  Window* w = FindWindowObject(window);
  if (w == nullptr || !w->IsEnabled() || w->destroying) return;
  ActivationState& s = State();
  if (s.active == window && s.appActive) return;
  HWND previous = s.active;
  if (previous != nullptr && previous != window && IsWindow(previous)) {
    SendMessageA(previous, WM_NCACTIVATE, FALSE, 0);
    SendMessageA(previous, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), reinterpret_cast<LPARAM>(window));
  }
  if (!s.appActive) {
    s.appActive = true;
    BroadcastActivateApp(true);
  }
  // The messages above may have destroyed the window, which would leave w dangling, so it is
  // looked up again before use.
  if ((w = FindWindowObject(window)) == nullptr) return;
  s.active = window;
  if (raiseOnHost && w->hostWindow != host::kNoWindow && w->IsVisible()) host::CurrentHost().RaiseWindow(w->hostWindow);
  SendMessageA(window, WM_NCACTIVATE, TRUE, 0);
  // The high word reports a minimized window; DefWindowProcA gives the focus only when it is 0.
  SendMessageA(window, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, w->minimized ? 1 : 0), reinterpret_cast<LPARAM>(previous));
}

}  // namespace

void ActivateWindow(HWND window) { Activate(window, true); }
void AdoptHostActivation(HWND window) { Activate(window, false); }

void DeactivateApp() {
  ActivationState& s = State();
  if (!s.appActive) return;
  HWND previous = s.active;
  if (previous != nullptr && IsWindow(previous)) {
    SendMessageA(previous, WM_NCACTIVATE, FALSE, 0);
    SendMessageA(previous, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), 0);
  }
  // State is cleared before the broadcast, so a WM_ACTIVATEAPP handler that calls GetActiveWindow
  // already gets null.
  s.appActive = false;
  s.active = nullptr;
  BroadcastActivateApp(false);
  if (HWND focus = s.focus) {
    s.focus = nullptr;
    if (IsWindow(focus)) SendMessageA(focus, WM_KILLFOCUS, 0, 0);
  }
}

// Drops the handle from all three roles without sending any message.
void ForgetWindowInActivation(HWND window) {
  ActivationState& s = State();
  if (s.active == window) s.active = nullptr;
  if (s.focus == window) s.focus = nullptr;
  if (s.capture == window) s.capture = nullptr;
}

}  // namespace platform::win32

using namespace platform::win32;

HWND WINAPI GetActiveWindow(void) { return State().appActive ? State().active : nullptr; }
HWND WINAPI GetForegroundWindow(void) { return GetActiveWindow(); }
HWND WINAPI GetFocus(void) { return State().focus; }
HWND WINAPI GetCapture(void) { return State().capture; }

HWND WINAPI SetActiveWindow(HWND window) {
  if (FindWindowOrFail(window) == nullptr) return nullptr;
  HWND previous = GetActiveWindow();
  ActivateWindow(window);
  return previous;
}

BOOL WINAPI SetForegroundWindow(HWND window) {
  if (FindWindowOrFail(window) == nullptr) return FALSE;
  ActivateWindow(window);
  // Activation applies to the root, so the result is compared with the root and not with the
  // handle passed in. It is FALSE when Activate turned the window away.
  return GetActiveWindow() == RootWindow(window);
}

HWND WINAPI SetFocus(HWND window) {
  ActivationState& s = State();
  HWND previous = s.focus;
  if (window == nullptr) {
    s.focus = nullptr;
    if (previous != nullptr && IsWindow(previous)) SendMessageA(previous, WM_KILLFOCUS, 0, 0);
    return previous;
  }
  Window* w = FindWindowOrFail(window);
  if (w == nullptr || !w->IsEnabled()) return nullptr;
  HWND root = RootWindow(window);
  // Activation sends WM_ACTIVATE, whose default handling calls SetFocus on the root. That nested
  // call finds the root already active and so does not activate again.
  if (s.active != root || !s.appActive) {
    ActivateWindow(root);
    previous = s.focus;  // the activation may have moved the focus
  }
  if (s.focus == window) return previous;
  if (previous != nullptr && IsWindow(previous))
    SendMessageA(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
  // The WM_KILLFOCUS handler may have destroyed the window, so it is checked before it is recorded
  // as the focus.
  if (!IsWindow(window)) return previous;
  s.focus = window;
  SendMessageA(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
  return previous;
}

BOOL WINAPI EnableWindow(HWND window, BOOL enable) {
  Window* w = FindWindowOrFail(window);
  if (w == nullptr) return FALSE;
  const BOOL wasDisabled = !w->IsEnabled();
  // Nothing changes when the window is already in the wanted state, so no WM_ENABLE is sent.
  // Enabling an enabled window compares 0 with 0 and returns FALSE.
  if (wasDisabled == !enable) return wasDisabled;
  if (enable) {
    w->style &= ~WS_DISABLED;
  } else {
    // The style bit is set before the focus is dropped, so a WM_KILLFOCUS handler that tries to
    // give the focus back to this window is refused by SetFocus.
    w->style |= WS_DISABLED;
    ActivationState& s = State();
    if (s.focus == window || IsChild(window, s.focus)) SetFocus(nullptr);
    if (s.capture == window) ReleaseCapture();
  }
  SendMessageA(window, WM_ENABLE, enable ? TRUE : FALSE, 0);
  return wasDisabled;
}

BOOL WINAPI IsWindowEnabled(HWND window) {
  const Window* w = FindWindowObject(window);
  return w != nullptr && w->IsEnabled();
}

HWND WINAPI SetCapture(HWND window) {
  if (FindWindowOrFail(window) == nullptr) return nullptr;
  ActivationState& s = State();
  HWND previous = s.capture;
  // Recorded before the old owner is told, so its WM_CAPTURECHANGED handler sees the new owner
  // through GetCapture.
  s.capture = window;
  if (previous != nullptr && previous != window && IsWindow(previous))
    SendMessageA(previous, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(window));
  return previous;
}

BOOL WINAPI ReleaseCapture(void) {
  ActivationState& s = State();
  HWND previous = s.capture;
  s.capture = nullptr;
  if (previous != nullptr && IsWindow(previous)) SendMessageA(previous, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}
