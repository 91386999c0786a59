// Window geometry: rectangles, placement, showing, minimise / maximise.
//
// The geometry rule: a top-level window's rectangle is the host window's
// content area (menu strip included); title bar and frame belong to the
// desktop's window manager, outside it. So AdjustWindowRect adds exactly the
// menu strip, and a window created from its result has exactly the client
// area that was asked for.
#include <algorithm>

#include "platform/win32/window_hooks.h"
#include "platform/win32/window_internal.h"
#include "platform/win32/window_metrics.h"

namespace platform::win32 {
namespace {

host::Host& Host() { return host::CurrentHost(); }

// The host describes a rectangle as origin plus size, Win32 as two corners with exclusive right
// and bottom edges: {10, 20, 110, 70} becomes x 10, y 20, width 100, height 50, and FromHost turns
// it back.
host::Rect ToHost(const RECT& r) { return {r.left, r.top, r.right - r.left, r.bottom - r.top}; }
RECT FromHost(const host::Rect& r) { return {r.x, r.y, r.x + r.width, r.y + r.height}; }

// Reallocating discards the old content and fills the buffer with opaque white, so a size change
// must be followed by a repaint. Pixel pointers taken from the buffer earlier are invalid
// afterwards.
void ResizePixels(Window& w) {
  int width = std::max<LONG>(0, w.rect.right - w.rect.left);
  int height = std::max<LONG>(0, w.rect.bottom - w.rect.top);
  // A plain move ends here and keeps what was already painted.
  if (width == w.pixelWidth && height == w.pixelHeight) return;
  w.pixelWidth = width;
  w.pixelHeight = height;
  w.pixels.assign(static_cast<std::size_t>(width) * height, 0xFFFFFFFFu);
}

// A desktop's window manager may place a window as it first shows it; the
// host has waited for that, and the rectangle becomes where the window really
// is before anyone reads it (WM_WINDOWPOSCHANGED then reports the move).
void TakePlacementFromHost(Window& w, WINDOWPOS& pos) {
  const host::Rect placed = Host().GetWindowBounds(w.hostWindow);
  // An empty answer from the host leaves the rectangle that was asked for in place.
  if (placed.width <= 0 || placed.height <= 0) return;
  const RECT rect = FromHost(placed);
  if (rect.left == w.rect.left && rect.top == w.rect.top && rect.right == w.rect.right &&
      rect.bottom == w.rect.bottom)
    return;
  w.rect = rect;
  pos.x = placed.x;
  pos.y = placed.y;
  pos.cx = placed.width;
  pos.cy = placed.height;
  // The caller filled these flags before the host chose a place; clearing both makes the following
  // WM_WINDOWPOSCHANGED carry the move and size as real changes.
  pos.flags &= ~(SWP_NOMOVE | SWP_NOSIZE);
  ResizePixels(w);
}

}  // namespace

int MenuStripHeight(const Window& window) {
  return (!window.IsChild() && window.menu != nullptr) ? kMenuStripHeight : 0;
}

// Both extents stop at zero: a top-level window 10 pixels high with a menu gives 10 - 20 = -10,
// reported as height 0.
RECT ClientRectOf(const Window& window) {
  LONG width = std::max<LONG>(0, window.rect.right - window.rect.left);
  LONG height = std::max<LONG>(0, window.rect.bottom - window.rect.top - MenuStripHeight(window));
  return RECT{0, 0, width, height};
}

// Climbs the parent chain, adding each child's parent-relative offset until a top-level window
// supplies screen coordinates. A top-level window at (100, 50) with a menu has its origin at (100,
// 70), so a child at (5, 5) in it yields (105, 75). An unknown handle counts as (0, 0).
POINT ClientOriginOnScreen(HWND window) {
  const Window* w = FindWindowObject(window);
  if (w == nullptr) return POINT{0, 0};
  if (!w->IsChild()) return POINT{w->rect.left, w->rect.top + MenuStripHeight(*w)};
  POINT parent = ClientOriginOnScreen(w->parent);
  return POINT{parent.x + w->rect.left, parent.y + w->rect.top};
}

// The common path for position, size, visibility and z-order changes. It lets the window procedure
// edit the request, updates the Window object, then the host, works out what changed for the
// client area, and then sends WM_WINDOWPOSCHANGED, activates and repaints. Messages go out in the
// middle and near the end, so the state must be complete before each send and `w` is looked up
// again before it is used after one.
void ApplyWindowPos(HWND window, HWND insertAfter, RECT newRect, UINT flags, bool toHost, bool stateChanged) {
  Window* w = FindWindowObject(window);
  if (w == nullptr) return;
  WINDOWPOS pos{window, insertAfter, newRect.left, newRect.top, newRect.right - newRect.left,
                newRect.bottom - newRect.top, flags};
  // The ignored half of the request is replaced by current values, so callers may pass an empty
  // RECT with these flags and the message handler still sees true coordinates.
  if (flags & SWP_NOMOVE) {
    pos.x = w->rect.left;
    pos.y = w->rect.top;
  }
  if (flags & SWP_NOSIZE) {
    pos.cx = w->rect.right - w->rect.left;
    pos.cy = w->rect.bottom - w->rect.top;
  }
  // The handler receives a pointer to `pos` and may change it. From here on the geometry and flags
  // are read from `pos`, not from the parameters.
  if (!(flags & SWP_NOSENDCHANGING)) SendMessageA(window, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
  if ((w = FindWindowObject(window)) == nullptr) return;

  const RECT oldRect = w->rect;
  // Negative sizes become zero, so the stored rectangle is not inverted by a bad width or height.
  w->rect = RECT{pos.x, pos.y, pos.x + std::max(0, pos.cx), pos.y + std::max(0, pos.cy)};
  const bool moved = oldRect.left != w->rect.left || oldRect.top != w->rect.top;
  const bool sized = (oldRect.right - oldRect.left) != (w->rect.right - w->rect.left) ||
                     (oldRect.bottom - oldRect.top) != (w->rect.bottom - w->rect.top);
  bool shown = false;
  bool hidden = false;
  // `shown` and `hidden` record real transitions: showing a window that is already visible sets
  // neither, and so causes no activation or repaint by itself.
  if ((pos.flags & SWP_SHOWWINDOW) && !w->IsVisible()) {
    w->style |= WS_VISIBLE;
    shown = true;
  } else if ((pos.flags & SWP_HIDEWINDOW) && w->IsVisible()) {
    w->style &= ~WS_VISIBLE;
    hidden = true;
  }
  if (!(pos.flags & SWP_NOZORDER)) {
    if (insertAfter == HWND_TOPMOST) w->exStyle |= WS_EX_TOPMOST;
    if (insertAfter == HWND_NOTOPMOST) w->exStyle &= ~WS_EX_TOPMOST;
  }

  if (w->hostWindow != host::kNoWindow) {
    // The buffer takes the new size before anything below can paint into it.
    if (sized) ResizePixels(*w);
    // When the bounds came from the host, `toHost` is false and they are not sent back to it.
    if (toHost && (moved || sized)) Host().SetWindowBounds(w->hostWindow, ToHost(w->rect));
    // One call serves both cases: `shown` is false when the window was hidden.
    if (shown || hidden) Host().SetWindowVisible(w->hostWindow, shown);
    // This must follow the call that makes the window visible, and precede the client area
    // calculation below, so that the reported size and origin are those of the final place.
    if (shown) TakePlacementFromHost(*w, pos);
    // HWND_TOP is the null handle, so a null `insertAfter` without SWP_NOZORDER also raises the
    // window.
    if (!(pos.flags & SWP_NOZORDER) && insertAfter != HWND_BOTTOM && insertAfter != HWND_NOTOPMOST && w->IsVisible())
      Host().RaiseWindow(w->hostWindow);
  }

  // The client area decides WM_SIZE / WM_MOVE, not the window rectangle: a
  // menu strip that comes or goes resizes the client of an unmoved window.
  RECT client = ClientRectOf(*w);
  SIZE clientSize{client.right, client.bottom};
  POINT origin = ClientOriginOnScreen(window);
  // A child's origin is compared relative to its parent, so moving the parent does not count as a
  // move of the child.
  if (w->IsChild()) origin = POINT{w->rect.left, w->rect.top};
  // The first call for a window finds the initial (-1, -1), which no client size can equal, so its
  // size is reported.
  if (!stateChanged && clientSize.cx == w->reportedClientSize.cx && clientSize.cy == w->reportedClientSize.cy)
    pos.flags |= SWP_NOCLIENTSIZE;
  if (origin.x == w->reportedClientOrigin.x && origin.y == w->reportedClientOrigin.y) pos.flags |= SWP_NOCLIENTMOVE;
  // Stored before the message goes out: a nested ApplyWindowPos from the handler then compares
  // with this state and does not report the same change twice.
  w->reportedClientSize = clientSize;
  w->reportedClientOrigin = origin;
  const bool clientChanged = !(pos.flags & SWP_NOCLIENTSIZE) || !(pos.flags & SWP_NOCLIENTMOVE);
  // These decisions are taken now because `w` may be dangling once WM_WINDOWPOSCHANGED has been
  // sent.
  const bool needsRedraw = (sized || shown || !(pos.flags & SWP_NOCLIENTSIZE)) && !(pos.flags & SWP_NOREDRAW);
  const bool activate = shown && !(pos.flags & SWP_NOACTIVATE) && !w->IsChild();
  const bool hasStrip = MenuStripHeight(*w) > 0;

  // A request that changed nothing, such as a pure z-order change, ends without this message.
  if (clientChanged || shown || hidden || (pos.flags & SWP_FRAMECHANGED) || moved || sized)
    SendMessageA(window, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
  if (activate) ActivateWindow(window);
  // The message or the activation may have destroyed or hidden the window. IsWindow has to come
  // first, since the lookup result is dereferenced directly.
  if (needsRedraw && IsWindow(window) && (w = FindWindowObject(window))->IsVisible()) {
    if (hasStrip) PaintMenuStrip(window);
    EraseBackgroundNow(window);
    // The background has just been erased, so the new update region asks for no second erase.
    InvalidateWindow(window, nullptr, false);
  }
}

void SyncWindowBoundsFromHost(HWND window) {
  Window* w = FindWindowObject(window);
  if (w == nullptr || w->hostWindow == host::kNoWindow) return;
  RECT bounds = FromHost(Host().GetWindowBounds(w->hostWindow));
  // SWP_NOZORDER and SWP_NOACTIVATE keep a host report from raising or activating the window in
  // turn.
  ApplyWindowPos(window, nullptr, bounds, SWP_NOZORDER | SWP_NOACTIVATE, false);
}

void TellHostMinimumSize(HWND window, POINT minimum) {
  Window* w = FindWindowObject(window);
  if (w == nullptr || w->hostWindow == host::kNoWindow) return;
  // Zero or negative minimums become 1, so the host is told at least 1 x 1.
  const SIZE size{std::max<LONG>(minimum.x, 1), std::max<LONG>(minimum.y, 1)};
  if (size.cx == w->hostMinimumSize.cx && size.cy == w->hostMinimumSize.cy) return;
  w->hostMinimumSize = size;
  Host().SetWindowMinimumSize(w->hostWindow, size.cx, size.cy);
}

void MenuStripChanged(HWND window) {
  Window* w = FindWindowObject(window);
  if (w == nullptr) return;
  // The rectangle is unchanged; the difference shows up against reportedClientSize. Adding a menu
  // to a 640 x 480 window shrinks its client area from 480 to 460 rows, which ApplyWindowPos
  // treats as a resize.
  ApplyWindowPos(window, nullptr, w->rect,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED, false);
}

// The window keeps its rectangle while minimised, so RestoreNow can return to it. ApplyWindowPos
// is bypassed and WM_SIZE is sent directly with a zero size.
void MinimizeNow(HWND window, bool fromHost) {
  Window* w = FindWindowObject(window);
  if (w == nullptr || w->IsChild() || w->minimized) return;
  w->minimized = true;
  w->style |= WS_MINIMIZE;
  if (!fromHost) Host().MinimizeWindow(w->hostWindow);
  SendMessageA(window, WM_SIZE, SIZE_MINIMIZED, 0);
  // Recording an empty client area makes the next ApplyWindowPos see any non-empty one as a
  // change.
  if ((w = FindWindowObject(window)) != nullptr) w->reportedClientSize = SIZE{0, 0};
}

void MaximizeNow(HWND window, bool fromHost) {
  Window* w = FindWindowObject(window);
  // A window that is both maximised and minimised passes this test, so maximising brings it back
  // from the minimised state.
  if (w == nullptr || w->IsChild() || (w->maximized && !w->minimized)) return;
  // Taken only on the way from normal to maximised; otherwise the maximised rectangle would
  // overwrite the place to restore to.
  if (!w->maximized) w->restoreRect = w->rect;
  w->minimized = false;
  w->maximized = true;
  w->style = (w->style & ~WS_MINIMIZE) | WS_MAXIMIZE;
  if (!fromHost) Host().MaximizeWindow(w->hostWindow);
  // Read after the host has maximised the window, because the host decides the maximised bounds.
  RECT bounds = FromHost(Host().GetWindowBounds(w->hostWindow));
  ApplyWindowPos(window, nullptr, bounds, SWP_NOZORDER | SWP_NOACTIVATE, false, true);
}

// Undoes one state per call: a window minimised from maximised first returns to maximised, and a
// second call brings it back to restoreRect.
void RestoreNow(HWND window, bool fromHost) {
  Window* w = FindWindowObject(window);
  if (w == nullptr || w->IsChild()) return;
  if (w->minimized) {
    w->minimized = false;
    w->style &= ~WS_MINIMIZE;
    if (!fromHost) Host().RestoreWindow(w->hostWindow);
    // A window minimised from maximised comes back maximised.
    RECT rect = w->maximized ? FromHost(Host().GetWindowBounds(w->hostWindow)) : w->rect;
    ApplyWindowPos(window, nullptr, rect, SWP_NOZORDER | SWP_NOACTIVATE, false, true);
    return;
  }
  if (!w->maximized) return;
  w->maximized = false;
  w->style &= ~WS_MAXIMIZE;
  if (!fromHost) Host().RestoreWindow(w->hostWindow);
  // Here `toHost` is true even for a restore that began on the host, so the host window is moved
  // to the remembered rectangle.
  ApplyWindowPos(window, nullptr, w->restoreRect, SWP_NOZORDER | SWP_NOACTIVATE, true, true);
}

}  // namespace platform::win32

using namespace platform::win32;

BOOL WINAPI GetWindowRect(HWND window, LPRECT rect) {
  Window* w = FindWindowOrFail(window);
  if (w == nullptr) return FALSE;
  if (rect == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *rect = w->rect;
  // A child's rectangle is stored relative to its parent's client area, while this function
  // answers in screen coordinates.
  if (w->IsChild()) {
    POINT origin = ClientOriginOnScreen(w->parent);
    OffsetRect(rect, origin.x, origin.y);
  }
  return TRUE;
}

BOOL WINAPI GetClientRect(HWND window, LPRECT rect) {
  Window* w = FindWindowOrFail(window);
  if (w == nullptr) return FALSE;
  if (rect == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *rect = ClientRectOf(*w);
  return TRUE;
}

BOOL WINAPI AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD) {
  if (rect == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Only the top edge moves: {0, 0, 640, 480} with a menu becomes {0, -20, 640, 480}, 500 rows
  // high, and ClientRectOf later takes the 20 off again.
  if (menu && !(style & WS_CHILD)) rect->top -= kMenuStripHeight;
  return TRUE;
}

BOOL WINAPI AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) { return AdjustWindowRectEx(rect, style, menu, 0); }

BOOL WINAPI SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  if (FindWindowOrFail(window) == nullptr) return FALSE;
  ApplyWindowPos(window, insertAfter, RECT{x, y, x + cx, y + cy}, flags, true);
  return TRUE;
}

BOOL WINAPI MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
  UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0u : static_cast<UINT>(SWP_NOREDRAW));
  return SetWindowPos(window, nullptr, x, y, width, height, flags);
}

// The result is the visibility before the call, not success, so FALSE is also the normal answer
// when a hidden window is shown.
BOOL WINAPI ShowWindow(HWND window, int command) {
  Window* w = FindWindowOrFail(window);
  if (w == nullptr) return FALSE;
  const BOOL wasVisible = w->IsVisible();
  auto show = [&](bool activate) {
    // An already visible window gets no WM_SHOWWINDOW; at most it is activated.
    if (FindWindowObject(window)->IsVisible()) {
      if (activate && !FindWindowObject(window)->IsChild()) ActivateWindow(window);
      return;
    }
    SendMessageA(window, WM_SHOWWINDOW, TRUE, 0);
    if (!IsWindow(window)) return;
    // The empty RECT is ignored because of SWP_NOMOVE and SWP_NOSIZE. Leaving out SWP_NOACTIVATE
    // makes ApplyWindowPos activate a top-level window itself.
    ApplyWindowPos(window, nullptr, RECT{},
                   SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | (activate ? 0u : UINT{SWP_NOACTIVATE}),
                   true);
  };
  switch (command) {
    case SW_HIDE:
      if (!wasVisible) break;
      SendMessageA(window, WM_SHOWWINDOW, FALSE, 0);
      if (!IsWindow(window)) break;
      ApplyWindowPos(window, nullptr, RECT{}, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE,
                     true);
      // A hidden window cannot stay active: activation passes to a visible, enabled owner, and
      // without one the application is deactivated.
      if (GetActiveWindow() == window) {
        const Window* ow = FindWindowObject(FindWindowObject(window)->owner);
        if (ow != nullptr && ow->IsVisible() && ow->IsEnabled())
          ActivateWindow(ow->handle);
        else
          DeactivateApp();
      }
      break;
    case SW_SHOWNORMAL:
    case SW_SHOWDEFAULT:
    case SW_RESTORE:
      show(true);
      // RestoreNow does nothing to a window that is neither minimised nor maximised, so a plain
      // show ends here unchanged.
      if (IsWindow(window)) RestoreNow(window, false);
      break;
    case SW_SHOW: show(true); break;
    case SW_SHOWNA:
    case SW_SHOWNOACTIVATE: show(false); break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
    case SW_FORCEMINIMIZE:
      show(false);
      if (IsWindow(window)) MinimizeNow(window, false);
      break;
    case SW_MAXIMIZE:
      show(true);
      if (IsWindow(window)) MaximizeNow(window, false);
      break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return FALSE;
  }
  return wasVisible;
}

// WS_VISIBLE speaks for one window alone, so the chain is followed up to the top-level window; one
// hidden ancestor makes the answer FALSE.
BOOL WINAPI IsWindowVisible(HWND window) {
  const Window* w = FindWindowObject(window);
  while (w != nullptr) {
    if (!w->IsVisible()) return FALSE;
    if (!w->IsChild()) return TRUE;
    w = FindWindowObject(w->parent);
  }
  return FALSE;
}

BOOL WINAPI IsIconic(HWND window) {
  const Window* w = FindWindowObject(window);
  return w != nullptr && w->minimized;
}

BOOL WINAPI IsZoomed(HWND window) {
  const Window* w = FindWindowObject(window);
  // `maximized` stays set while the window is minimised, so both flags are needed.
  return w != nullptr && w->maximized && !w->minimized;
}

BOOL WINAPI ScreenToClient(HWND window, LPPOINT point) {
  if (FindWindowOrFail(window) == nullptr || point == nullptr) return FALSE;
  POINT origin = ClientOriginOnScreen(window);
  point->x -= origin.x;
  point->y -= origin.y;
  return TRUE;
}

BOOL WINAPI ClientToScreen(HWND window, LPPOINT point) {
  if (FindWindowOrFail(window) == nullptr || point == nullptr) return FALSE;
  POINT origin = ClientOriginOnScreen(window);
  point->x += origin.x;
  point->y += origin.y;
  return TRUE;
}

// A null handle stands for the screen. The offset is the source origin minus the target origin:
// from (105, 75) to (100, 70) each point gains (5, 5), and the result packs dx in the low word and
// dy in the high word.
int WINAPI MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
  if ((from != nullptr && FindWindowOrFail(from) == nullptr) || (to != nullptr && FindWindowOrFail(to) == nullptr))
    return 0;
  POINT a = from ? ClientOriginOnScreen(from) : POINT{0, 0};
  POINT b = to ? ClientOriginOnScreen(to) : POINT{0, 0};
  LONG dx = a.x - b.x;
  LONG dy = a.y - b.y;
  for (UINT i = 0; points != nullptr && i < count; ++i) {
    points[i].x += dx;
    points[i].y += dy;
  }
  return static_cast<int>(MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy)));
}

BOOL WINAPI BringWindowToTop(HWND window) {
  if (FindWindowOrFail(window) == nullptr) return FALSE;
  // With no SWP_SHOWWINDOW in the flags there is no activation here; a visible window is just
  // raised.
  return SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}
