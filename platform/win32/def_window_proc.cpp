// DefWindowProcA: the platform's default handling of every message.
//
// A procedure that returns without calling it suppresses these defaults;
// that is how programs block system commands or keep the cursor hidden.
#include <algorithm>
#include <cstring>

#include "platform/win32/keyboard_state.h"
#include "platform/win32/window_hooks.h"
#include "platform/win32/window_internal.h"

namespace platform::win32 {
namespace {

// Supplies the behaviour a window gets for messages its own procedure passes on. DefWindowProcA
// checks that the window exists and dispatches to one helper per message group. Many defaults work
// by sending a further message: system keys and menu clicks become WM_SYSCOMMAND, SC_CLOSE becomes
// WM_CLOSE, and a position change becomes WM_MOVE and WM_SIZE, so the program can step in at each
// stage. Helpers look the window up again where such a message may have destroyed it.
LRESULT OnSysCommand(HWND window, WPARAM command, LPARAM lParam) {
  // The low four bits can carry extra information, so they are masked off for the comparison.
  // SC_MOUSEMENU + HTMENU is 0xF095 and becomes 0xF090 here, while the menu loop still receives
  // the full value.
  switch (command & 0xFFF0) {
    case SC_CLOSE: SendMessageA(window, WM_CLOSE, 0, 0); break;
    case SC_MINIMIZE: ShowWindow(window, SW_MINIMIZE); break;
    case SC_MAXIMIZE: ShowWindow(window, SW_MAXIMIZE); break;
    case SC_RESTORE: ShowWindow(window, SW_RESTORE); break;
    case SC_KEYMENU:
    case SC_MOUSEMENU: RunMenuLoopHook(window, command, lParam); break;
    default: break;  // SC_MOVE / SC_SIZE: the desktop's window manager drags the frame
  }
  return 0;
}

LRESULT OnHitTest(HWND window, LPARAM lParam) {
  const Window* w = FindWindowObject(window);
  // These macros sign-extend, so points left of or above the primary screen keep their negative
  // coordinates.
  POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  RECT bounds;
  GetWindowRect(window, &bounds);
  if (pt.x < bounds.left || pt.x >= bounds.right || pt.y < bounds.top || pt.y >= bounds.bottom) return HTNOWHERE;
  POINT origin = ClientOriginOnScreen(window);
  RECT client = ClientRectOf(*w);
  if (pt.y >= origin.y && pt.y < origin.y + client.bottom) return HTCLIENT;
  // A point above the client area belongs to the menu strip if the window has one; what remains
  // inside the window counts as border.
  return MenuStripHeight(*w) > 0 && pt.y < origin.y ? HTMENU : HTBORDER;
}

LRESULT OnSetCursor(HWND window, WPARAM cursorWindow, LPARAM lParam) {
  const Window* w = FindWindowObject(window);
  // A parent may choose the cursor for its children first.
  if (w->IsChild() && SendMessageA(w->parent, WM_SETCURSOR, cursorWindow, lParam)) return TRUE;
  // The parent's handler may have destroyed this window, so it is checked here and looked up
  // afresh below.
  if (!IsWindow(window)) return TRUE;
  // A class without a cursor passes null to SetCursor, which hides the pointer over the client
  // area.
  if (LOWORD(lParam) == HTCLIENT)
    SetCursor(FindWindowObject(window)->windowClass->cursor);
  else
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  return TRUE;
}

// WM_MOVE and WM_SIZE originate here, so a procedure that handles WM_WINDOWPOSCHANGED without
// passing it on does not get them from this default.
LRESULT OnWindowPosChanged(HWND window, const WINDOWPOS& pos) {
  const Window* w = FindWindowObject(window);
  if (!(pos.flags & SWP_NOCLIENTMOVE)) {
    POINT origin = w->IsChild() ? POINT{w->rect.left, w->rect.top} : ClientOriginOnScreen(window);
    // The cast keeps the low 16 bits: an x of -8 travels as 0xFFF8, which GET_X_LPARAM reads back
    // as -8.
    SendMessageA(window, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(origin.x), static_cast<WORD>(origin.y)));
  }
  // The WM_MOVE handler may have destroyed the window, hence the second lookup.
  if (!(pos.flags & SWP_NOCLIENTSIZE) && (w = FindWindowObject(window)) != nullptr) {
    RECT client = ClientRectOf(*w);
    WPARAM kind = w->minimized ? SIZE_MINIMIZED : w->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED;
    SendMessageA(window, WM_SIZE, kind, MAKELPARAM(static_cast<WORD>(client.right), static_cast<WORD>(client.bottom)));
  }
  return 0;
}

LRESULT OnPaint(HWND window) {
  RECT region;
  bool erase = false;
  TakeUpdateRegion(window, region, erase);
  if (erase) EraseBackgroundNow(window);
  return 0;
}

LRESULT OnSetText(HWND window, LPCSTR text) {
  Window* w = FindWindowObject(window);
  w->title = text ? text : "";
  if (w->hostWindow != host::kNoWindow) host::CurrentHost().SetWindowTitle(w->hostWindow, w->title);
  return TRUE;
}

LRESULT OnGetText(HWND window, WPARAM size, LPSTR buffer) {
  const Window* w = FindWindowObject(window);
  // A size of 0 must leave here, because size - 1 below would wrap around to a huge value.
  if (buffer == nullptr || size == 0) return 0;
  // The size includes the terminator: for the title "Options" and a size of 4, "Opt" is stored and
  // 3 returned.
  std::size_t n = std::min<std::size_t>(w->title.size(), size - 1);
  std::memcpy(buffer, w->title.data(), n);
  buffer[n] = '\0';
  return static_cast<LRESULT>(n);
}

// Keyboard ways into the system: Alt+F4 closes, Alt / F10 alone and
// Alt+letter open the menu bar. They act on the top-level window.
LRESULT OnSysKey(HWND window, UINT message, WPARAM key, LPARAM lParam) {
  HWND root = RootWindow(window);
  // Bit 29 of a key message's lParam is set while Alt is held.
  const bool altDown = (lParam & (1L << 29)) != 0;
  if (message == WM_SYSKEYDOWN && key == VK_F4 && altDown) {
    SendMessageA(root, WM_SYSCOMMAND, SC_CLOSE, 0);
  } else if (message == WM_SYSKEYUP && ((key == VK_MENU && TakeAltTapped()) || key == VK_F10)) {
    SendMessageA(root, WM_SYSCOMMAND, SC_KEYMENU, 0);
  } else if (message == WM_SYSCHAR && altDown) {
    // The character goes along in lParam so that the menu loop can use it; a tapped Alt or F10
    // sends 0 instead.
    SendMessageA(root, WM_SYSCOMMAND, SC_KEYMENU, static_cast<LPARAM>(key));
  }
  return 0;
}

}  // namespace
}  // namespace platform::win32

using namespace platform::win32;

LRESULT WINAPI DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The helpers use the looked-up window without a null check and rely on this test.
  if (FindWindowObject(window) == nullptr) return 0;
  switch (message) {
    case WM_NCCREATE: return TRUE;
    case WM_CLOSE: DestroyWindow(window); return 0;
    case WM_SYSCOMMAND: return OnSysCommand(window, wParam, lParam);
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_SYSCHAR: return OnSysKey(window, message, wParam, lParam);
    case WM_NCHITTEST: return OnHitTest(window, lParam);
    case WM_SETCURSOR: return OnSetCursor(window, wParam, lParam);
    case WM_NCLBUTTONDOWN:
      if (wParam == HTMENU) SendMessageA(window, WM_SYSCOMMAND, SC_MOUSEMENU + HTMENU, lParam);
      return 0;
    case WM_MOUSEACTIVATE: return MA_ACTIVATE;
    case WM_NCACTIVATE: return TRUE;
    case WM_ACTIVATE:
      // Only a window that is being activated and is not minimized takes the focus; Activate puts
      // the minimized flag in the high word.
      if (LOWORD(wParam) != WA_INACTIVE && HIWORD(wParam) == 0) SetFocus(window);
      return 0;
    case WM_WINDOWPOSCHANGED: return OnWindowPosChanged(window, *reinterpret_cast<const WINDOWPOS*>(lParam));
    case WM_PAINT: return OnPaint(window);
    case WM_ERASEBKGND: return EraseWithClassBrush(window) ? 1 : 0;
    case WM_SETTEXT: return OnSetText(window, reinterpret_cast<LPCSTR>(lParam));
    case WM_GETTEXT: return OnGetText(window, wParam, reinterpret_cast<LPSTR>(lParam));
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(FindWindowObject(window)->title.size());
    case WM_QUERYENDSESSION: return TRUE;
    case WM_POWERBROADCAST: return TRUE;
    default: return 0;  // WM_GETMINMAXINFO included: the platform applies it after
  }
}
