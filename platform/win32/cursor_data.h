// The images behind cursor and icon handles.
//
// The window manager owns cursor and icon objects (LoadCursorA, LoadIconA);
// GDI reads their bitmaps for GetIconInfo. Monochrome cursors keep the
// platform's two masks: a pixel is (screen AND and) XOR xor.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

namespace platform::win32 {

struct CursorData {
  bool isIcon = false;  // ICONINFO::fIcon
  int width = 0;
  int height = 0;
  int hotX = 0;
  int hotY = 0;
  bool monochrome = false;
  // Monochrome: 1 bit per pixel, most significant bit first, rows top-down,
  // rows padded to 16 bits (WORD-aligned, as monochrome bitmaps are).
  std::vector<std::uint8_t> andMask;
  std::vector<std::uint8_t> xorMask;
  // Colour: 0xAARRGGBB pixels, rows top-down (alpha gives the shape).
  std::vector<std::uint32_t> color;
};

// The image of a cursor or icon handle; null for anything else.
const CursorData* LookupCursorData(HCURSOR cursor);

}  // namespace platform::win32
