// A memory DC drawing into a top-down 32-bit DIB section, the setting most
// GDI behaviour is checked in.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>

// Gives each test a fresh memory DC with a zeroed 128x64 bitmap selected, so that drawing can be
// checked by reading memory. Tests draw through dc and read the result through Pixel and Inked, or
// directly from bits. SetUp keeps the bitmap it replaced, and TearDown selects it back before
// deleting the objects.
class DibFixture : public ::testing::Test {
 protected:
  static constexpr int kWidth = 128;
  static constexpr int kHeight = 64;

  void SetUp() override {
    dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = kWidth;
    // A negative height puts the top row first in memory, which Pixel relies on when it computes y
    // * kWidth + x.
    info.bmiHeader.biHeight = -kHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* memory = nullptr;
    dib = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &memory, nullptr, 0);
    ASSERT_NE(dib, nullptr);
    bits = static_cast<std::uint32_t*>(memory);
    previousBitmap = SelectObject(dc, dib);
    ASSERT_NE(previousBitmap, nullptr);
  }

  void TearDown() override {
    // The font is deselected first so that deleting it takes effect at once.
    if (font != nullptr) {
      SelectObject(dc, previousFont);
      EXPECT_TRUE(DeleteObject(font));
    }
    SelectObject(dc, previousBitmap);
    EXPECT_TRUE(DeleteObject(dib));
    EXPECT_TRUE(DeleteDC(dc));
  }

  // Selects a new font into the DC; the fixture deletes it.
  void UseFont(int height, int weight, const char* face, DWORD quality = ANTIALIASED_QUALITY) {
    HFONT made = CreateFontA(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, quality, VARIABLE_PITCH, face);
    ASSERT_NE(made, nullptr);
    HGDIOBJ replaced = SelectObject(dc, made);
    // Only the first call replaces the DC's own font, the one TearDown must put back. Later calls
    // replace a font made here, which is deleted once the new one is selected.
    if (font == nullptr) previousFont = replaced;
    else DeleteObject(font);
    font = made;
  }

  // The coordinates must lie inside the bitmap.
  std::uint32_t Pixel(int x, int y) const { return bits[y * kWidth + x] & 0xFFFFFF; }

  // Bounding box of pixels differing from `background`; empty when none.
  RECT Inked(std::uint32_t background) const {
    // Starts inside out, so with no differing pixel right stays 0 and left stays 128. A single
    // pixel at (3,4) gives {3, 4, 4, 5}, with exclusive right and bottom.
    RECT box{kWidth, kHeight, 0, 0};
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        if (Pixel(x, y) != background) {
          box.left = std::min<LONG>(box.left, x);
          box.top = std::min<LONG>(box.top, y);
          box.right = std::max<LONG>(box.right, x + 1);
          box.bottom = std::max<LONG>(box.bottom, y + 1);
        }
    return box;
  }

  HDC dc = nullptr;
  HBITMAP dib = nullptr;
  std::uint32_t* bits = nullptr;
  HGDIOBJ previousBitmap = nullptr;
  HFONT font = nullptr;
  HGDIOBJ previousFont = nullptr;
};
