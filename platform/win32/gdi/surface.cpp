/*
 * Converts between COLORREF and pixel words and writes pixels as solid fills or as blends through
 * a coverage image. Both writers first cut their area to the clip and the surface bounds, so
 * callers may pass areas that hang over the edges. Both then finish the colour the same way,
 * snapping it on monochrome surfaces and adding the surface's alpha.
 */
#include "platform/win32/gdi/surface.h"

#include <algorithm>

namespace platform::win32::gdi {

namespace {

// Monochrome bitmaps hold two colours; anything drawn picks the nearer one.
std::uint32_t SnapToMonochrome(std::uint32_t rgb) {
  const unsigned r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  // The luma weights add up to 1000, hence the scaled threshold. Pure green gives 149685 and turns
  // white; pure red gives 76245 and turns black.
  return (r * 299 + g * 587 + b * 114) >= 128 * 1000 ? 0xFFFFFFu : 0u;
}

std::uint32_t Finish(const Surface& surface, std::uint32_t rgb) {
  if (surface.monochrome) rgb = SnapToMonochrome(rgb);
  return rgb | (surface.alpha << 24);
}

}  // namespace

// Rectangles that don't meet give right <= left or bottom <= top, so callers test Empty() before
// using the result.
PixelRect Intersect(const PixelRect& a, const PixelRect& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}

PixelRect SurfaceBounds(const Surface& surface) { return {0, 0, surface.width, surface.height}; }

PixelRect FromRect(const RECT& rect) { return {rect.left, rect.top, rect.right, rect.bottom}; }

std::uint32_t PixelFromColor(COLORREF color) {
  // Red and blue trade places: RGB(255, 0, 0) is 0x0000FF as a COLORREF and becomes 0xFF0000. The
  // COLORREF's top byte is discarded.
  return ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
}

COLORREF ColorFromPixel(std::uint32_t pixel) {
  return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
}

void FillPixels(const Surface& surface, const PixelRect& clip, const PixelRect& area,
                COLORREF color) {
  if (!surface.Valid()) return;
  const PixelRect r = Intersect(Intersect(area, clip), SurfaceBounds(surface));
  if (r.Empty()) return;
  const std::uint32_t pixel = Finish(surface, PixelFromColor(color));
  for (int y = r.top; y < r.bottom; ++y) std::fill(surface.Row(y) + r.left, surface.Row(y) + r.right, pixel);
}

void BlendCoverage(const Surface& surface, const PixelRect& clip, int x, int y,
                   const std::uint8_t* coverage, int width, int height, COLORREF color) {
  if (!surface.Valid() || coverage == nullptr) return;
  const PixelRect r = Intersect(Intersect({x, y, x + width, y + height}, clip), SurfaceBounds(surface));
  if (r.Empty()) return;
  const unsigned fr = GetRValue(color), fg = GetGValue(color), fb = GetBValue(color);
  for (int py = r.top; py < r.bottom; ++py) {
    // Coverage rows are packed, width bytes each, and indexed from the unclipped origin so that a
    // cut-off glyph keeps its visible part in place.
    const std::uint8_t* src = coverage + (py - y) * width;
    std::uint32_t* dst = surface.Row(py);
    for (int px = r.left; px < r.right; ++px) {
      const unsigned a = src[px - x];
      if (a == 0) continue;
      const std::uint32_t old = dst[px];
      const unsigned inv = 255 - a;
      // (v + 127) / 255 keeps full coverage exact and the three channels of a
      // grey blend equal.
      const unsigned r8 = (fr * a + ((old >> 16) & 0xFF) * inv + 127) / 255;
      const unsigned g8 = (fg * a + ((old >> 8) & 0xFF) * inv + 127) / 255;
      const unsigned b8 = (fb * a + (old & 0xFF) * inv + 127) / 255;
      dst[px] = Finish(surface, (r8 << 16) | (g8 << 8) | b8);
    }
  }
}

}  // namespace platform::win32::gdi
