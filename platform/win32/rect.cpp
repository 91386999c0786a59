// Rectangle helpers and system metrics.
#include <windows.h>

#include <algorithm>

#include "platform/backends/host.h"
#include "platform/win32/window_metrics.h"

namespace {
// Implements the Win32 rectangle calls and GetSystemMetrics. Right and bottom edges lie outside a
// rectangle, so one with right <= left or bottom <= top is empty; IsRectEmpty, IntersectRect and
// UnionRect share that test. Calls that write a rectangle return FALSE on a null pointer and leave
// the output alone.
bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
}  // namespace

BOOL WINAPI SetRect(LPRECT r, int left, int top, int right, int bottom) {
  if (r == nullptr) return FALSE;
  *r = RECT{left, top, right, bottom};
  return TRUE;
}

BOOL WINAPI SetRectEmpty(LPRECT r) { return SetRect(r, 0, 0, 0, 0); }

BOOL WINAPI CopyRect(LPRECT dst, const RECT* src) {
  if (dst == nullptr || src == nullptr) return FALSE;
  *dst = *src;
  return TRUE;
}

BOOL WINAPI OffsetRect(LPRECT r, int dx, int dy) {
  if (r == nullptr) return FALSE;
  r->left += dx;
  r->right += dx;
  r->top += dy;
  r->bottom += dy;
  return TRUE;
}

// Moves both opposite edges, so the width changes by 2 * dx. Negative amounts can turn the edges
// round: {0, 0, 4, 4} by -3 becomes {3, 3, 1, 1}, which counts as empty.
BOOL WINAPI InflateRect(LPRECT r, int dx, int dy) {
  if (r == nullptr) return FALSE;
  r->left -= dx;
  r->right += dx;
  r->top -= dy;
  r->bottom += dy;
  return TRUE;
}

BOOL WINAPI IsRectEmpty(const RECT* r) { return r == nullptr || Empty(*r); }

BOOL WINAPI PtInRect(const RECT* r, POINT pt) {
  return r != nullptr && pt.x >= r->left && pt.x < r->right && pt.y >= r->top && pt.y < r->bottom;
}

BOOL WINAPI EqualRect(const RECT* a, const RECT* b) {
  return a != nullptr && b != nullptr && a->left == b->left && a->top == b->top && a->right == b->right &&
         a->bottom == b->bottom;
}

BOOL WINAPI IntersectRect(LPRECT dst, const RECT* a, const RECT* b) {
  if (dst == nullptr || a == nullptr || b == nullptr) return FALSE;
  // Built in a local so that `dst` may be `a` or `b`. {0, 0, 10, 10} and {10, 0, 20, 10} only
  // touch: left and right both become 10, so the result is all zeros and FALSE.
  RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
         std::min(a->bottom, b->bottom)};
  *dst = Empty(r) ? RECT{} : r;
  return !Empty(r);
}

BOOL WINAPI UnionRect(LPRECT dst, const RECT* a, const RECT* b) {
  if (dst == nullptr || a == nullptr || b == nullptr) return FALSE;
  // An empty rectangle adds nothing, wherever it lies: {0, 0, 0, 0} with {5, 5, 10, 10} gives {5,
  // 5, 10, 10}, not {0, 0, 10, 10}.
  if (Empty(*a)) *dst = *b;
  else if (Empty(*b)) *dst = *a;
  else *dst = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                   std::max(a->bottom, b->bottom)};
  return !Empty(*dst);
}

int WINAPI GetSystemMetrics(int index) {
  platform::host::Host& host = platform::host::CurrentHost();
  platform::host::Rect display{0, 0, 0, 0};
  // Without a display the bounds stay zero, and so do the screen sizes.
  if (host.DisplayCount() > 0) display = host.Display(0).bounds;
  using namespace platform::win32;
  switch (index) {
    case SM_CXSCREEN:
    case SM_CXFULLSCREEN: return display.width;
    case SM_CYSCREEN: return display.height;
    case SM_CYFULLSCREEN: return display.height - kMenuStripHeight;
    case SM_CYMENU: return kMenuStripHeight;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return kSystemIconSize;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_CXMINTRACK: return kMinTrackWidth;
    case SM_CYMINTRACK: return kMinTrackHeight;
    case SM_CXMAXTRACK: return display.width + 16;
    case SM_CYMAXTRACK: return display.height + 16;
    // The frame belongs to the desktop's window manager: none inside.
    case SM_CYCAPTION:
    case SM_CXBORDER:
    case SM_CYBORDER:
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
    case SM_CXFRAME:
    case SM_CYFRAME: return 0;
    case SM_CMONITORS: return host.DisplayCount();
    default: return 0;
  }
}
