// Rectangles, pixels, lines and block transfers.
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/win32/gdi/device_context.h"
#include "platform/win32/gdi/gdi_services.h"

using namespace platform::win32::gdi;

namespace {

// A pen's pixel: a square of the pen's width centred on the point.
void PlotPen(const DrawTarget& target, const Pen& pen, int x, int y) {
  // An even width can't be centred exactly, so the extra pixel goes right and down: width 4 gives
  // before = 1 and covers x - 1 to x + 2. Width 1 covers just the point.
  const int before = (pen.width - 1) / 2;
  FillPixels(target.surface, target.clip, {x - before, y - before, x - before + pen.width, y - before + pen.width},
             pen.color);
}

// Bresenham from (x0, y0) up to, but not including, (x1, y1), as LineTo draws.
void DrawLine(const DrawTarget& target, const Pen& pen, int x0, int y0, int x1, int y1) {
  if (pen.style == PS_NULL) return;
  // dy is kept negative so that one running error serves both axes and all directions; sx and sy
  // carry the signs.
  const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int error = dx + dy;
  while (x0 != x1 || y0 != y1) {
    PlotPen(target, pen, x0, y0);
    // The doubled error is taken once, because the first test changes error before the second one
    // runs. From (0, 0) to (3, 1) error starts at 2 and the loop plots (0, 0), (1, 0) and (2, 1),
    // then stops on reaching the end point.
    const int twice = 2 * error;
    if (twice >= dy) { error += dy; x0 += sx; }
    if (twice <= dx) { error += dx; y0 += sy; }
  }
}

// A pen handle that doesn't resolve acts as PS_NULL, so callers get a usable reference and draw no
// line. The fallback is static because it is returned by reference.
const Pen& PenOf(const DrawTarget& target) {
  static const Pen kNoPen{PS_NULL, 1, 0};
  const Pen* pen = Lookup<Pen>(target.dc->pen);
  return pen ? *pen : kNoPen;
}

}  // namespace

int WINAPI FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
  COLORREF color;
  const Brush* object = Lookup<Brush>(brush);
  // Hollow brushes are recognised first because SolidBrushColor refuses them, and here they must
  // succeed without painting. Small system colour values such as COLOR_WINDOW + 1 = 6 aren't brush
  // objects but still resolve to a colour through SolidBrushColor.
  const bool hollow = object != nullptr && object->hollow;
  if (rect == nullptr || (!hollow && !SolidBrushColor(brush, &color))) return 0;
  DrawTarget target;
  if (!BeginDraw(dc, target)) return 0;
  if (!hollow) FillPixels(target.surface, target.clip, FromRect(*rect), color);
  EndDraw(target);
  return 1;
}

// Unlike FillRect, a hollow brush fails here. An empty rectangle draws nothing yet still returns
// 1.
int WINAPI FrameRect(HDC dc, const RECT* rect, HBRUSH brush) {
  COLORREF color;
  if (rect == nullptr || !SolidBrushColor(brush, &color)) return 0;
  DrawTarget target;
  if (!BeginDraw(dc, target)) return 0;
  const PixelRect r = FromRect(*rect);
  if (!r.Empty()) {
    // The edges are one pixel thick and lie inside the rectangle. They overlap at the corners,
    // which does no harm since all four have the same colour.
    FillPixels(target.surface, target.clip, {r.left, r.top, r.right, r.top + 1}, color);
    FillPixels(target.surface, target.clip, {r.left, r.bottom - 1, r.right, r.bottom}, color);
    FillPixels(target.surface, target.clip, {r.left, r.top, r.left + 1, r.bottom}, color);
    FillPixels(target.surface, target.clip, {r.right - 1, r.top, r.right, r.bottom}, color);
  }
  EndDraw(target);
  return 1;
}

COLORREF WINAPI SetPixel(HDC dc, int x, int y, COLORREF color) {
  DrawTarget target;
  if (!BeginDraw(dc, target)) return CLR_INVALID;
  const Surface& s = target.surface;
  if (!s.Valid() || x < 0 || y < 0 || x >= s.width || y >= s.height) return CLR_INVALID;
  // The bounds test above looks at the surface and not at the clip, so a clipped pixel stays as it
  // was. The result is read back from the surface: it is the colour now stored, black or white on
  // a monochrome bitmap, and not necessarily the one requested.
  FillPixels(s, target.clip, {x, y, x + 1, y + 1}, color);
  EndDraw(target);
  return ColorFromPixel(s.Row(y)[x]);
}

COLORREF WINAPI GetPixel(HDC dc, int x, int y) {
  DrawTarget target;
  if (!BeginDraw(dc, target)) return CLR_INVALID;
  const Surface& s = target.surface;
  if (!s.Valid() || x < 0 || y < 0 || x >= s.width || y >= s.height) return CLR_INVALID;
  return ColorFromPixel(s.Row(y)[x]);
}

BOOL WINAPI MoveToEx(HDC dc, int x, int y, LPPOINT previous) {
  DeviceContext* state = LookupDc(dc);
  if (state == nullptr) return FALSE;
  // The old position must be handed out before it is overwritten.
  if (previous != nullptr) *previous = state->position;
  state->position = POINT{x, y};
  return TRUE;
}

BOOL WINAPI LineTo(HDC dc, int x, int y) {
  DrawTarget target;
  if (!BeginDraw(dc, target)) return FALSE;
  DrawLine(target, PenOf(target), target.dc->position.x, target.dc->position.y, x, y);
  // The end point was not plotted, but it becomes the current position, so a following LineTo
  // starts by plotting it and joined segments share no pixel twice.
  target.dc->position = POINT{x, y};
  EndDraw(target);
  return TRUE;
}

// The outline runs along the inside of (left, top)-(right, bottom), the
// interior takes the DC's brush; as on the platform the rectangle covers
// right - left by bottom - top pixels.
BOOL WINAPI Rectangle(HDC dc, int left, int top, int right, int bottom) {
  DrawTarget target;
  if (!BeginDraw(dc, target)) return FALSE;
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  COLORREF fill;
  // The fill covers the whole rectangle and comes before the outline, which then overwrites its
  // border. A hollow brush yields no colour and leaves the interior untouched.
  if (SolidBrushColor(static_cast<HBRUSH>(target.dc->brush), &fill)) {
    FillPixels(target.surface, target.clip, {left, top, right, bottom}, fill);
  }
  const Pen& pen = PenOf(target);
  if (pen.style != PS_NULL && right - left > 0 && bottom - top > 0) {
    // The sides are chained so that each one leaves out its end point and the next begins there.
    // With a one-pixel pen, a 3 by 3 rectangle gets two pixels per side, eight in all, with each
    // corner plotted once.
    DrawLine(target, pen, left, top, right - 1, top);
    DrawLine(target, pen, right - 1, top, right - 1, bottom - 1);
    DrawLine(target, pen, right - 1, bottom - 1, left, bottom - 1);
    DrawLine(target, pen, left, bottom - 1, left, top);
  }
  EndDraw(target);
  return TRUE;
}

BOOL WINAPI PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop) {
  COLORREF color;
  DrawTarget target;
  if (!BeginDraw(dc, target)) return FALSE;
  // The colour is settled before any geometry; PATCOPY takes it from the DC's brush.
  if (rop == BLACKNESS) color = RGB(0, 0, 0);
  else if (rop == WHITENESS) color = RGB(255, 255, 255);
  else if (rop != PATCOPY) return FALSE;
  else if (!SolidBrushColor(static_cast<HBRUSH>(target.dc->brush), &color)) return TRUE;  // hollow brush
  // A negative extent reaches left or up from the origin: x = 10 with width = -4 becomes x = 6
  // with width = 4, covering columns 6 to 9.
  if (width < 0) { x += width; width = -width; }
  if (height < 0) { y += height; height = -height; }
  FillPixels(target.surface, target.clip, {x, y, x + width, y + height}, color);
  EndDraw(target);
  return TRUE;
}

// Colour conversions follow the platform: a monochrome source turns black
// into the destination's text colour and white into its background colour;
// a colour source drawn into a monochrome bitmap becomes white where it
// matches the source DC's background colour and black elsewhere.
BOOL WINAPI BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
                   DWORD rop) {
  // These two need no source, so they are handled before the source DC is looked at.
  if (rop == BLACKNESS || rop == WHITENESS) return PatBlt(dest, x, y, width, height, rop);
  if (rop != SRCCOPY && rop != SRCAND && rop != SRCPAINT && rop != SRCINVERT) return FALSE;
  DrawTarget to, from;
  if (!BeginDraw(dest, to) || !BeginDraw(source, from)) return FALSE;
  if (!to.surface.Valid() || !from.surface.Valid() || width <= 0 || height <= 0) return TRUE;

  // Read the source first: source and destination may be the same pixels.
  static std::vector<std::uint32_t> copy;
  // The buffer is static to reuse its allocation between calls; each call resizes it and
  // overwrites all of it.
  copy.assign(std::size_t(width) * std::size_t(height), 0);
  const std::uint32_t sourceBk = PixelFromColor(from.dc->bkColor);
  const std::uint32_t monoBlack = PixelFromColor(to.dc->textColor), monoWhite = PixelFromColor(to.dc->bkColor);
  for (int row = 0; row < height; ++row) {
    for (int col = 0; col < width; ++col) {
      const int sx = sourceX + col, sy = sourceY + row;
      std::uint32_t pixel = 0;
      if (sx >= 0 && sy >= 0 && sx < from.surface.width && sy < from.surface.height) {
        // The alpha byte is dropped so that the comparison with sourceBk sees colour alone.
        // Positions outside the source keep 0 and are converted like black pixels.
        pixel = from.surface.Row(sy)[sx] & 0xFFFFFF;
      }
      if (from.surface.monochrome && !to.surface.monochrome) pixel = pixel ? monoWhite : monoBlack;
      else if (!from.surface.monochrome && to.surface.monochrome) pixel = pixel == sourceBk ? 0xFFFFFF : 0;
      copy[std::size_t(row) * std::size_t(width) + std::size_t(col)] = pixel;
    }
  }
  // Clipping limits only what is written. The copy keeps the unclipped layout, so its index is
  // relative to x and y: with x = -5 the first visible column, 0, reads column 5 of the copy.
  const PixelRect area = Intersect(Intersect({x, y, x + width, y + height}, to.clip), SurfaceBounds(to.surface));
  for (int py = area.top; py < area.bottom; ++py) {
    std::uint32_t* row = to.surface.Row(py);
    for (int px = area.left; px < area.right; ++px) {
      const std::uint32_t src = copy[std::size_t(py - y) * std::size_t(width) + std::size_t(px - x)];
      const std::uint32_t old = row[px] & 0xFFFFFF;
      std::uint32_t value = src;
      if (rop == SRCAND) value = old & src;
      else if (rop == SRCPAINT) value = old | src;
      else if (rop == SRCINVERT) value = old ^ src;
      // The operations work on 24-bit colour, leaving the top byte free for the surface's alpha.
      // Black and white combine bitwise to black or white, so a monochrome destination needs no
      // further snapping.
      row[px] = value | (to.surface.alpha << 24);
    }
  }
  EndDraw(to);
  return TRUE;
}
