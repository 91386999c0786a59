// Bitmap construction shared by the bitmap calls and GetIconInfo.
#pragma once

#include <windows.h>

#include <cstdint>

namespace platform::win32::gdi {

// Bytes per row of a monochrome bitmap's bits: rows are WORD-aligned.
int MonochromeRowBytes(int width);

// A monochrome bitmap from packed bits (most significant bit first, rows
// top-down, WORD-aligned; 1 = white), or all black when `bits` is null.
HBITMAP NewMonochromeBitmap(int width, int height, const std::uint8_t* bits);
// A 32-bit bitmap from 0xAARRGGBB pixels (rows top-down), or all black.
HBITMAP NewColorBitmap(int width, int height, const std::uint32_t* pixels);

}  // namespace platform::win32::gdi
