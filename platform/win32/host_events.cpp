// Host events → Windows messages.
//
// The host reports what happened to its windows; the platform's programs
// expect the messages that Windows' own loops would produce:
//   - frame drags: the host reports neither the start nor the end of a drag,
//     so the first move / resize of a burst opens WM_ENTERSIZEMOVE and the
//     burst closes with WM_EXITSIZEMOVE once it settles (kSizeMoveSettleMs
//     without another move / resize) or the pointer is released;
//   - minimise / maximise / restore: WM_SIZE with the matching kind;
//   - focus: the activation sequence; a focus that moves between two of the
//     program's windows in one batch does not deactivate the application;
//   - keys: WM_KEY* / WM_SYSKEY* (Alt chords and F10 are "sys" keys) with
//     the platform's lParam bits; mouse: hit test, WM_SETCURSOR, then the
//     client or non-client message.
// Disabled windows get no input.
#include "platform/win32/host_events.h"

#include <algorithm>
#include <vector>

#include "platform/win32/keyboard_state.h"
#include "platform/win32/message_queue.h"
#include "platform/win32/window_internal.h"
#include "platform/win32/window_metrics.h"

namespace platform::win32 {
namespace {

using host::Event;
using host::EventType;

struct InputState {
  HWND sizeMoveWindow = nullptr;
  std::uint32_t lastSizeMoveMs = 0;
  bool appDeactivationPending = false;
  bool altAlone = false;
  std::vector<HWND> closeWhenEnabled;  // main windows the session's end found disabled
};

InputState& State() {
  static InputState state;
  return state;
}

host::Host& Host() { return host::CurrentHost(); }

void OpenSizeMove(HWND window) {
  InputState& s = State();
  if (s.sizeMoveWindow != window) {
    if (HWND previous = s.sizeMoveWindow) {
      s.sizeMoveWindow = nullptr;
      SendMessageA(previous, WM_EXITSIZEMOVE, 0, 0);
    }
    s.sizeMoveWindow = window;
    SendMessageA(window, WM_ENTERSIZEMOVE, 0, 0);
  }
  s.lastSizeMoveMs = Host().Milliseconds();
}

void CloseSizeMove() {
  InputState& s = State();
  HWND window = s.sizeMoveWindow;
  if (window == nullptr) return;
  s.sizeMoveWindow = nullptr;
  if (IsWindow(window)) SendMessageA(window, WM_EXITSIZEMOVE, 0, 0);
}

// The tracking limits the program asks for, applied to a user resize.
void ClampToTrackSize(HWND window, int& width, int& height) {
  MINMAXINFO info{};
  if (Host().DisplayCount() > 0) {
    host::Rect d = Host().Display(0).bounds;
    info.ptMaxSize = {d.width, d.height};
    info.ptMaxPosition = {d.x, d.y};
    info.ptMaxTrackSize = {d.width + 16, d.height + 16};
  }
  info.ptMinTrackSize = {kMinTrackWidth, kMinTrackHeight};
  SendMessageA(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  TellHostMinimumSize(window, info.ptMinTrackSize);  // the program may have changed its mind
  width = std::max<int>(width, info.ptMinTrackSize.x);
  height = std::max<int>(height, info.ptMinTrackSize.y);
  if (info.ptMaxTrackSize.x > 0) width = std::min<int>(width, std::max(info.ptMaxTrackSize.x, info.ptMinTrackSize.x));
  if (info.ptMaxTrackSize.y > 0) height = std::min<int>(height, std::max(info.ptMaxTrackSize.y, info.ptMinTrackSize.y));
}

void OnMoved(HWND window, const Event& e) {
  Window* w = FindWindowObject(window);
  if (w == nullptr || w->minimized) return;
  if (w->rect.left == e.x && w->rect.top == e.y) return;
  if (w->maximized) {
    SyncWindowBoundsFromHost(window);
    return;
  }
  OpenSizeMove(window);
  ApplyWindowPos(window, nullptr, RECT{e.x, e.y, 0, 0}, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE, false);
}

void OnResized(HWND window, const Event& e) {
  Window* w = FindWindowObject(window);
  if (w == nullptr || w->minimized) return;
  if (w->maximized) {  // the size that goes with the maximised state
    SyncWindowBoundsFromHost(window);
    return;
  }
  if (w->rect.right - w->rect.left == e.width && w->rect.bottom - w->rect.top == e.height) return;
  OpenSizeMove(window);
  int width = e.width;
  int height = e.height;
  ClampToTrackSize(window, width, height);
  if ((w = FindWindowObject(window)) == nullptr) return;
  const bool clamped = width != e.width || height != e.height;
  const bool unchanged = w->rect.right - w->rect.left == width && w->rect.bottom - w->rect.top == height;
  ApplyWindowPos(window, nullptr, RECT{0, 0, width, height}, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE, clamped);
  // The window system holds a size below the limits even when the window
  // already had the clamped one (an earlier resize was clamped too): it
  // is put back all the same.
  if (clamped && unchanged && (w = FindWindowObject(window)) != nullptr && w->hostWindow != host::kNoWindow) {
    const RECT& r = w->rect;
    Host().SetWindowBounds(w->hostWindow, host::Rect{r.left, r.top, r.right - r.left, r.bottom - r.top});
  }
}

// The desktop placed or sized the window itself: adopted, within the
// tracking limits for a window the user sizes (the desktop may not know them).
void OnPlaced(HWND window) {
  SyncWindowBoundsFromHost(window);
  Window* w = FindWindowObject(window);
  if (w == nullptr || w->minimized || w->maximized || !(w->style & WS_THICKFRAME)) return;
  int width = w->rect.right - w->rect.left;
  int height = w->rect.bottom - w->rect.top;
  ClampToTrackSize(window, width, height);
  if ((w = FindWindowObject(window)) == nullptr) return;
  if (width != w->rect.right - w->rect.left || height != w->rect.bottom - w->rect.top)
    ApplyWindowPos(window, nullptr, RECT{0, 0, width, height}, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE, true);
}

// A disabled owner hands the activation to its enabled popup (the dialog);
// a window that never takes the activation (a menu, a drop-down list) hands
// it to its owner when the host gives it the focus anyway.
HWND ActivationTarget(HWND window) {
  const Window* w = FindWindowObject(window);
  if (w == nullptr) return nullptr;
  if ((w->exStyle & WS_EX_NOACTIVATE) && w->owner != nullptr) return ActivationTarget(w->owner);
  if (w->IsEnabled()) return window;
  HWND found = nullptr;
  for (HWND top : TopLevelWindows()) {
    const Window* tw = FindWindowObject(top);
    if (tw != nullptr && tw->owner == window && tw->IsVisible() && tw->IsEnabled()) found = top;
  }
  return found;
}

// The desktop brought a minimised window back: the user switched to it, so
// a loss of the focus reported before in the same batch (the minimise's)
// is over.
void ActivateRestored(HWND window) {
  HWND target = ActivationTarget(window);
  if (target == nullptr) return;
  State().appDeactivationPending = false;
  ActivateWindow(target);
}

void RaiseHostWindowOf(HWND window) {
  const Window* w = FindWindowObject(window);
  if (w != nullptr && w->hostWindow != host::kNoWindow && w->IsVisible()) Host().RaiseWindow(w->hostWindow);
}

// A user cannot minimise a window with a caption but no minimise box (a
// modal dialog, a message box), nor one disabled under a window of its own.
// A desktop may still do it (openbox offers it, and takes the owner along):
// that minimise is given back. Windows without a caption (full screen, a
// popup) are left to the desktop.
bool UserMayMinimize(HWND window) {
  const Window* w = FindWindowObject(window);
  if (w == nullptr || (w->style & WS_CAPTION) != WS_CAPTION) return true;
  if (!(w->style & WS_MINIMIZEBOX)) return false;
  return w->IsEnabled() || ActivationTarget(window) == nullptr;
}

bool AcceptsInput(HWND window) {
  for (const Window* w = FindWindowObject(window); w != nullptr; w = FindWindowObject(w->parent)) {
    if (!w->IsEnabled()) return false;
    if (!w->IsChild()) break;
  }
  return window != nullptr;
}

bool IsExtendedKey(int vk) {
  switch (vk) {
    case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN:
    case VK_INSERT: case VK_DELETE: case VK_HOME: case VK_END: case VK_PRIOR: case VK_NEXT:
    case VK_RCONTROL: case VK_RMENU: case VK_DIVIDE: case VK_NUMLOCK: case VK_LWIN: case VK_RWIN: case VK_APPS:
      return true;
    default: return false;
  }
}

void OnKey(HWND window, const Event& e, bool down) {
  const int rawKey = e.virtualKey;
  const int vk = GenericVirtualKey(rawKey);
  const bool wasDown = IsKeyDownAtInput(vk);
  NoteKeyTransition(rawKey, down);

  InputState& s = State();
  if (down && !e.repeat) s.altAlone = (vk == VK_MENU);
  if (!down && vk == VK_MENU) {
    SetAltTapped(s.altAlone);
    s.altAlone = false;
  }

  // Keys go to the focus, whichever host window reported them: the host's
  // idea of the focused window may lag behind the front's activation.
  HWND target = GetFocus();
  if (target == nullptr) target = GetActiveWindow();
  if (target == nullptr) target = window;
  if (!AcceptsInput(target) || !AcceptsInput(RootWindow(target))) return;

  const bool alt = IsKeyDownAtInput(VK_MENU);
  const bool control = IsKeyDownAtInput(VK_CONTROL);
  const bool sys = vk == VK_F10 || vk == VK_MENU || (alt && !control);
  UINT message = sys ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
  DWORD bits = 1;  // repeat count
  if (IsExtendedKey(rawKey)) bits |= 1u << 24;
  if (alt && sys) bits |= 1u << 29;
  if (down ? (e.repeat || wasDown) : true) bits |= 1u << 30;
  if (!down) bits |= 1u << 31;
  PostInputMessage(target, message, static_cast<WPARAM>(vk), static_cast<LPARAM>(bits));
}

WPARAM MouseKeyFlags() {
  WPARAM flags = 0;
  if (IsKeyDownAtInput(VK_LBUTTON)) flags |= MK_LBUTTON;
  if (IsKeyDownAtInput(VK_RBUTTON)) flags |= MK_RBUTTON;
  if (IsKeyDownAtInput(VK_MBUTTON)) flags |= MK_MBUTTON;
  if (IsKeyDownAtInput(VK_SHIFT)) flags |= MK_SHIFT;
  if (IsKeyDownAtInput(VK_CONTROL)) flags |= MK_CONTROL;
  return flags;
}

// The deepest visible child of `window` under the screen point. Children
// that answer HTTRANSPARENT (group boxes, labels) let the point through to
// the siblings below them.
HWND ChildAtPoint(HWND window, POINT screen) {
  const Window* w = FindWindowObject(window);
  if (w == nullptr) return window;
  const LPARAM point = MAKELPARAM(static_cast<WORD>(screen.x), static_cast<WORD>(screen.y));
  for (HWND child : std::vector<HWND>(w->children)) {
    const Window* cw = FindWindowObject(child);
    if (cw == nullptr || !cw->IsVisible()) continue;
    RECT r;
    GetWindowRect(child, &r);
    if (screen.x >= r.left && screen.x < r.right && screen.y >= r.top && screen.y < r.bottom) {
      if (SendMessageA(child, WM_NCHITTEST, 0, point) == HTTRANSPARENT) continue;
      return ChildAtPoint(child, screen);
    }
  }
  return window;
}

UINT ButtonMessage(int button, bool down, bool client) {
  UINT base = button == host::kButtonRight ? WM_RBUTTONDOWN : button == host::kButtonMiddle ? WM_MBUTTONDOWN
                                                                                            : WM_LBUTTONDOWN;
  UINT message = down ? base : base + 1;
  if (client) return message;
  // WM_NC*BUTTON* keep the same layout, 0x160 lower (middle has no use here).
  return message - (WM_LBUTTONDOWN - WM_NCLBUTTONDOWN);
}

int ButtonKey(int button) {
  return button == host::kButtonRight ? VK_RBUTTON : button == host::kButtonMiddle ? VK_MBUTTON : VK_LBUTTON;
}

void OnMouse(HWND window, const Event& e) {
  Window* root = FindWindowObject(window);
  if (root == nullptr) return;
  const bool isButton = e.type == EventType::MouseButtonDown || e.type == EventType::MouseButtonUp;
  const bool down = e.type == EventType::MouseButtonDown;
  if (isButton) {
    NoteKeyTransition(ButtonKey(e.button), down);
    State().altAlone = false;
  }
  if (!root->IsEnabled()) return;
  const POINT screen{root->rect.left + e.x, root->rect.top + e.y};
  const LPARAM screenParam = MAKELPARAM(static_cast<WORD>(screen.x), static_cast<WORD>(screen.y));

  if (e.type == EventType::MouseWheel) {
    HWND focus = GetFocus();
    HWND target = (focus != nullptr && RootWindow(focus) == window) ? focus : window;
    if (AcceptsInput(target))
      PostInputMessage(target, WM_MOUSEWHEEL, MAKEWPARAM(MouseKeyFlags(), static_cast<WORD>(e.wheelDelta)), screenParam);
    return;
  }

  HWND capture = GetCapture();
  HWND target = capture != nullptr ? capture : ChildAtPoint(window, screen);
  if (!AcceptsInput(target)) return;
  LRESULT hit = HTCLIENT;
  const UINT clientMessage = isButton ? ButtonMessage(e.button, down, true) : WM_MOUSEMOVE;
  if (capture == nullptr) {
    hit = SendMessageA(target, WM_NCHITTEST, 0, screenParam);
    if (!IsWindow(target)) return;
    SendMessageA(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(static_cast<WORD>(hit), clientMessage));
    if (!IsWindow(target)) return;
  }
  if (down && RootWindow(target) != GetActiveWindow()) ActivateWindow(window);
  if (!IsWindow(target)) return;

  if (hit == HTCLIENT) {
    POINT client = screen;
    ScreenToClient(target, &client);
    PostInputMessage(target, clientMessage, MouseKeyFlags(),
                     MAKELPARAM(static_cast<WORD>(client.x), static_cast<WORD>(client.y)));
  } else {
    UINT message = isButton ? ButtonMessage(e.button, down, false) : WM_NCMOUSEMOVE;
    PostInputMessage(target, message, static_cast<WPARAM>(hit), screenParam);
  }
}

void Translate(const Event& e) {
  HWND window = WindowForHost(e.window);
  InputState& s = State();
  switch (e.type) {
    case EventType::None: break;
    case EventType::WindowCloseRequested:
      if (window != nullptr && IsWindowEnabled(window)) SendMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
      break;
    case EventType::WindowMoved:
      if (window != nullptr) OnMoved(window, e);
      break;
    case EventType::WindowResized:
      if (window != nullptr) OnResized(window, e);
      break;
    case EventType::WindowPlaced:
      // The window manager's own placement: the window is where the desktop
      // put it, and the program hears WM_MOVE / WM_SIZE without a drag bracket.
      if (window != nullptr) OnPlaced(window);
      break;
    case EventType::WindowMinimized:
      CloseSizeMove();
      if (window == nullptr) break;
      if (UserMayMinimize(window)) MinimizeNow(window, true);
      else if (const Window* w = FindWindowObject(window)) Host().RestoreWindow(w->hostWindow);
      break;
    case EventType::WindowMaximized:
      CloseSizeMove();
      if (window == nullptr) break;
      // Back from minimised maximised: active first, as a restore is.
      if (IsIconic(window)) ActivateRestored(window);
      MaximizeNow(window, true);
      break;
    case EventType::WindowRestored:
      CloseSizeMove();
      if (window == nullptr) break;
      // Restored from minimised, a window is active before it hears its
      // new size, as the platform's restore activates it: the program's
      // size handling may then reset a full-screen device that was lost
      // while minimised. The desktop's own focus report comes later.
      if (IsIconic(window)) ActivateRestored(window);
      RestoreNow(window, true);
      break;
    case EventType::WindowExposed:
      if (window != nullptr) InvalidateWindow(window, nullptr, false);
      break;
    case EventType::WindowFocusGained:
      s.appDeactivationPending = false;
      if (HWND target = ActivationTarget(window)) {
        // Reports of focus the host gave arrive late: a box shown over the
        // main window (no owner, so both enabled) follows the main window's
        // report. Raising on each report would answer it with another.
        if (target == window) AdoptHostActivation(target);
        else ActivateWindow(target);
        // The desktop focused a window that cannot be active (an owner
        // disabled under its modal dialog, after a click): the focus goes
        // back to the window that is, so that the desktop draws that one
        // active and keeps it in front.
        if (target != window && !IsWindowEnabled(window)) RaiseHostWindowOf(target);
      }
      break;
    case EventType::WindowFocusLost:
      // Only the active window's loss counts: when the front itself moved
      // the activation (a dialog opened), the host reports the old window's
      // loss afterwards.
      if (window != nullptr && GetActiveWindow() == window) s.appDeactivationPending = true;
      break;
    case EventType::KeyDown:
    case EventType::KeyUp:
      if (window != nullptr) OnKey(window, e, e.type == EventType::KeyDown);
      else NoteKeyTransition(e.virtualKey, e.type == EventType::KeyDown);
      break;
    case EventType::KeyboardTaken:
      // The chord went to the desktop (its window menu on Alt+Space): the
      // Alt released after it was not tapped alone, so it opens no menu bar.
      s.altAlone = false;
      break;
    case EventType::MouseMove:
    case EventType::MouseButtonDown:
    case EventType::MouseButtonUp:
    case EventType::MouseWheel:
      if (window != nullptr) OnMouse(window, e);
      if (e.type == EventType::MouseButtonUp && !IsKeyDownAtInput(VK_LBUTTON)) CloseSizeMove();
      break;
    case EventType::PointerReleased: CloseSizeMove(); break;
    case EventType::Suspend:
    case EventType::Resume: {
      WPARAM kind = e.type == EventType::Suspend ? PBT_APMSUSPEND : PBT_APMRESUMESUSPEND;
      for (HWND top : TopLevelWindows()) SendMessageA(top, WM_POWERBROADCAST, kind, 0);
      break;
    }
    case EventType::Quit: {
      // The session ends: every main window is asked to close, as the close
      // button would. One that a modal window has disabled cannot close
      // under it: WM_QUIT ends the modal loops first (each ends on it and
      // posts it again for the loop outside it), and the window is asked to
      // close once its modal loop gives it back its input, so the program
      // still closes as usual.
      bool closed = false, underModal = false;
      for (HWND top : TopLevelWindows()) {
        const Window* w = FindWindowObject(top);
        if (w == nullptr || w->owner != nullptr) continue;
        if (w->IsEnabled()) {
          SendMessageA(top, WM_CLOSE, 0, 0);
          closed = true;
        } else {
          s.closeWhenEnabled.push_back(top);
          underModal = true;
        }
      }
      if (underModal) PostQuitMessage(0);
      // A loop that waits over a window the close destroyed (an open menu)
      // looks again.
      if (closed) PostMessageA(nullptr, WM_NULL, 0, 0);
      break;
    }
  }
}

}  // namespace

void PumpHostEvents() {
  host::Host& host = Host();
  Event e;
  while (host.PollEvent(e)) Translate(e);
  InputState& s = State();
  if (s.appDeactivationPending) {
    s.appDeactivationPending = false;
    DeactivateApp();
  }
  if (s.sizeMoveWindow != nullptr && host.Milliseconds() - s.lastSizeMoveMs >= kSizeMoveSettleMs) {
    HWND settled = s.sizeMoveWindow;
    CloseSizeMove();
    // On Windows the size-move loop runs inside the dispatch of the message
    // that began it, so the program's own loop runs again as it ends. A
    // burst that settles here (no drag: nothing else will arrive) posts a
    // message instead, so that a GetMessage that waits returns and a
    // program that paused for the burst goes on.
    if (IsWindow(settled)) PostMessageA(settled, WM_NULL, 0, 0);
  }
}

bool CloseIfSessionEnded(HWND window) {
  std::vector<HWND>& pending = State().closeWhenEnabled;
  auto it = std::find(pending.begin(), pending.end(), window);
  if (it == pending.end()) return false;
  pending.erase(it);
  if (!IsWindow(window)) return false;
  PostMessageA(window, WM_CLOSE, 0, 0);
  return true;
}

int HostWaitTimeoutMs() {
  const InputState& s = State();
  if (s.sizeMoveWindow == nullptr) return -1;
  std::uint32_t elapsed = Host().Milliseconds() - s.lastSizeMoveMs;
  return elapsed >= kSizeMoveSettleMs ? 0 : static_cast<int>(kSizeMoveSettleMs - elapsed);
}

}  // namespace platform::win32
