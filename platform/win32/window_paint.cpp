// Update regions, WM_PAINT generation, background erase and the windows'
// content pixels (pixel_target.h).
#include <algorithm>

#include "platform/win32/gdi/gdi_services.h"
#include "platform/win32/message_queue.h"
#include "platform/win32/pixel_target.h"
#include "platform/win32/window_internal.h"

namespace platform::win32 {
namespace {

// Rectangles that merely touch count as disjoint, because right and bottom edges are exclusive;
// the result is then all zeros.
RECT Intersect(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (r.right <= r.left || r.bottom <= r.top) return RECT{};
  return r;
}

bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// An empty operand is skipped. Otherwise joining the cleared update rectangle {0, 0, 0, 0} with
// {50, 50, 60, 60} would stretch the region to the origin.
RECT Union(const RECT& a, const RECT& b) {
  if (Empty(a)) return b;
  if (Empty(b)) return a;
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// COLORREF keeps red in the low byte, the buffer keeps it in bits 16 to 23 with opaque alpha on
// top: RGB(255, 128, 0) becomes 0xFFFF8000.
std::uint32_t ToPixel(COLORREF color) {
  return 0xFF000000u | (static_cast<std::uint32_t>(GetRValue(color)) << 16) |
         (static_cast<std::uint32_t>(GetGValue(color)) << 8) | GetBValue(color);
}

// Depth-first, parents before children, so a child paints over its parent.
HWND FindPaintIn(HWND window, HWND filter, bool inFilter) {
  const Window* w = FindWindowObject(window);
  // A hidden or minimised window ends the search for its whole subtree.
  if (w == nullptr || !w->IsVisible() || w->minimized) return nullptr;
  // Once the filter window is reached the flag is handed down, so its descendants match too.
  inFilter = inFilter || filter == nullptr || window == filter;
  if (inFilter && w->updatePending) return window;
  for (HWND child : w->children)
    if (HWND found = FindPaintIn(child, filter, inFilter)) return found;
  return nullptr;
}

}  // namespace

// Clips the area to the client rectangle, merges it into the pending region and passes it on to
// the children in their own coordinates. Repeated calls grow one bounding rectangle, and a
// requested erase stays pending until it is taken or carried out.
void InvalidateWindow(HWND window, const RECT* rect, bool erase) {
  Window* w = FindWindowObject(window);
  if (w == nullptr) return;
  RECT client = ClientRectOf(*w);
  RECT area = rect ? Intersect(*rect, client) : client;
  if (!Empty(area)) {
    w->updateRect = Union(w->updateRect, area);
    w->updatePending = true;
    w->erasePending = w->erasePending || erase;
    NoteQueueChanged();  // WM_PAINT is now retrievable
  }
  // Children show through their parent's invalid area.
  for (HWND child : std::vector<HWND>(w->children)) {
    Window* cw = FindWindowObject(child);
    if (cw == nullptr) continue;
    // For an area {0, 0, 100, 100} and a child at {80, 80, 200, 120}, the overlap {80, 80, 100,
    // 100} becomes {0, 0, 20, 20} inside the child.
    RECT inChild = Intersect(area, cw->rect);
    if (Empty(inChild)) continue;
    OffsetRect(&inChild, -cw->rect.left, -cw->rect.top);
    InvalidateWindow(child, &inChild, erase);
  }
}

// Returns false only for an unknown window. With nothing pending it still returns true and hands
// back an empty rectangle.
bool TakeUpdateRegion(HWND window, RECT& rect, bool& erase) {
  Window* w = FindWindowObject(window);
  if (w == nullptr) return false;
  rect = w->updatePending ? w->updateRect : RECT{};
  erase = w->erasePending;
  w->updatePending = false;
  w->erasePending = false;
  w->updateRect = RECT{};
  return true;
}

HWND FindWindowNeedingPaint(HWND filter) {
  for (HWND window : TopLevelWindows())
    if (HWND found = FindPaintIn(window, filter, false)) return found;
  return nullptr;
}

bool EraseWithClassBrush(HWND window) {
  Window* w = FindWindowObject(window);
  if (w == nullptr || w->windowClass->background == nullptr) return false;
  COLORREF color = 0;
  // A background that yields no solid colour is refused here, and the caller learns from false
  // that nothing was filled.
  if (!gdi::SolidBrushColor(w->windowClass->background, &color)) return false;
  PixelTarget target;
  if (!AcquireClientPixels(window, target)) return false;
  const std::uint32_t pixel = ToPixel(color);
  // Rows are `stride` apart, the width of the top-level buffer; filling more than `width` pixels
  // would run into neighbouring windows.
  for (int y = 0; y < target.height; ++y)
    std::fill_n(target.pixels + static_cast<std::ptrdiff_t>(y) * target.stride, target.width, pixel);
  WindowOwnPartsChanged(window, true);
  return true;
}

void EraseBackgroundNow(HWND window) {
  // Cleared before sending, so that a GetUpdateRect call inside the WM_ERASEBKGND handler does not
  // start the erase again.
  if (Window* w = FindWindowObject(window)) w->erasePending = false;
  HDC dc = GetDC(window);
  SendMessageA(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  if (dc != nullptr) ReleaseDC(window, dc);
}

// --- Content pixels ---------------------------------------------------------

bool AcquireClientPixels(HWND window, PixelTarget& target) {
  // Child windows own no pixels; the target is a view into the top-level window's buffer. It stays
  // valid until that buffer is resized. A true result means the windows were found, and `pixels`
  // can still be null.
  target = PixelTarget{};
  Window* w = FindWindowObject(window);
  Window* root = FindWindowObject(RootWindow(window));
  if (w == nullptr || root == nullptr) return false;
  POINT origin = ClientOriginOnScreen(window);
  // The buffer starts at the top-level window's corner, so the difference of the screen positions
  // is the offset into it.
  int x = std::max<LONG>(0, origin.x - root->rect.left);
  int y = std::max<LONG>(0, origin.y - root->rect.top);
  RECT client = ClientRectOf(*w);
  // Cuts the view at the buffer's edge: a child 100 wide at x = 150 in a 200-pixel-wide buffer
  // gets a width of 50.
  target.width = std::clamp<int>(client.right, 0, std::max(0, root->pixelWidth - x));
  target.height = std::clamp<int>(client.bottom, 0, std::max(0, root->pixelHeight - y));
  target.stride = root->pixelWidth;
  target.pixels = root->pixels.empty() ? nullptr : root->pixels.data() + static_cast<std::ptrdiff_t>(y) * root->pixelWidth + x;
  // For an empty view the computed offset may lie outside the buffer, so the pointer goes back to
  // its start.
  if (target.width == 0 || target.height == 0) target.pixels = root->pixels.empty() ? nullptr : root->pixels.data();
  return true;
}

bool AcquireMenuStripPixels(HWND window, PixelTarget& target) {
  target = PixelTarget{};
  Window* w = FindWindowObject(window);
  if (w == nullptr || w->IsChild()) return false;
  target.width = w->pixelWidth;
  // The strip occupies the first rows of the buffer, so `pixels` needs no offset; the height is
  // cut when the window is lower than the strip.
  target.height = std::min(MenuStripHeight(*w), w->pixelHeight);
  target.stride = w->pixelWidth;
  target.pixels = w->pixels.empty() ? nullptr : w->pixels.data();
  return true;
}

void WindowPixelsChanged(HWND window, bool clientChanged) {
  Window* root = FindWindowObject(RootWindow(window));
  if (root == nullptr || root->hostWindow == host::kNoWindow) return;
  // Even when a child changed, the host gets a view of the whole top-level buffer together with
  // the strip height.
  host::PixelView view{root->pixels.data(), root->pixelWidth, root->pixelHeight, root->pixelWidth};
  host::CurrentHost().UpdateWindowContent(root->hostWindow, view, MenuStripHeight(*root), clientChanged);
}

// Takes the same path as WindowPixelsChanged but ends in a different host call; menu strip and
// background fills report through this one.
void WindowOwnPartsChanged(HWND window, bool clientChanged) {
  Window* root = FindWindowObject(RootWindow(window));
  if (root == nullptr || root->hostWindow == host::kNoWindow) return;
  host::PixelView view{root->pixels.data(), root->pixelWidth, root->pixelHeight, root->pixelWidth};
  host::CurrentHost().UpdateWindowOwnParts(root->hostWindow, view, MenuStripHeight(*root), clientChanged);
}

}  // namespace platform::win32

using namespace platform::win32;

BOOL WINAPI InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
  if (window == nullptr) {
    // A null window means every top-level window, and InvalidateWindow carries the request on to
    // their children.
    for (HWND top : TopLevelWindows()) InvalidateWindow(top, nullptr, erase != FALSE);
    return TRUE;
  }
  if (FindWindowOrFail(window) == nullptr) return FALSE;
  InvalidateWindow(window, rect, erase != FALSE);
  return TRUE;
}

BOOL WINAPI ValidateRect(HWND window, const RECT* rect) {
  Window* w = FindWindowOrFail(window);
  if (w == nullptr) return FALSE;
  // The region is one rectangle: validating part of it keeps the whole
  // bounding rectangle unless the part covers it.
  if (rect == nullptr || (rect->left <= w->updateRect.left && rect->top <= w->updateRect.top &&
                          rect->right >= w->updateRect.right && rect->bottom >= w->updateRect.bottom)) {
    RECT dropped;
    bool erase;
    TakeUpdateRegion(window, dropped, erase);
  }
  return TRUE;
}

BOOL WINAPI GetUpdateRect(HWND window, LPRECT rect, BOOL erase) {
  Window* w = FindWindowOrFail(window);
  if (w == nullptr) return FALSE;
  if (rect != nullptr) *rect = w->updatePending ? w->updateRect : RECT{};
  // Both answers are taken before the erase, whose message handler may change the region or
  // destroy the window.
  const bool pending = w->updatePending;
  if (erase && w->erasePending) EraseBackgroundNow(window);
  return pending;
}

BOOL WINAPI UpdateWindow(HWND window) {
  Window* w = FindWindowOrFail(window);
  if (w == nullptr) return FALSE;
  // WM_PAINT goes straight to the window procedure, and only when this window itself has a pending
  // region; children are not looked at.
  if (w->updatePending && w->IsVisible()) SendMessageA(window, WM_PAINT, 0, 0);
  return TRUE;
}
