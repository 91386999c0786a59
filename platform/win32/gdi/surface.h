// A rectangle of 32-bit pixels that GDI draws into, and the raster
// primitives every drawing call is built from.
//
// Pixels are 0xAARRGGBB words (memory order B, G, R, A), which is both the
// DIB section layout and the window pixel layout. Rows are addressed top
// down; a bottom-up DIB is a surface whose stride is negative.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace platform::win32::gdi {

struct Surface {
  std::uint32_t* row0 = nullptr;  // the top row
  int width = 0;
  int height = 0;
  std::ptrdiff_t stride = 0;      // pixels from one row to the next one below
  bool monochrome = false;        // every pixel is snapped to black or white
  std::uint32_t alpha = 0;        // top byte written with every pixel

  bool Valid() const { return row0 != nullptr && width > 0 && height > 0; }
  std::uint32_t* Row(int y) const { return row0 + y * stride; }
};

// Integer pixel rectangle, right and bottom exclusive.
struct PixelRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  bool Empty() const { return right <= left || bottom <= top; }
};

PixelRect Intersect(const PixelRect& a, const PixelRect& b);
PixelRect SurfaceBounds(const Surface& surface);
PixelRect FromRect(const RECT& rect);

// COLORREF (0x00BBGGRR) to a pixel word without alpha, and back.
std::uint32_t PixelFromColor(COLORREF color);
COLORREF ColorFromPixel(std::uint32_t pixel);

void FillPixels(const Surface& surface, const PixelRect& clip, const PixelRect& area,
                COLORREF color);

// Blends `color` over the surface through an 8-bit coverage image whose top
// left lands at (x, y).
void BlendCoverage(const Surface& surface, const PixelRect& clip, int x, int y,
                   const std::uint8_t* coverage, int width, int height, COLORREF color);

}  // namespace platform::win32::gdi
