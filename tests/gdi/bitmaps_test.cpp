// Bitmaps: DIB sections, monochrome and colour bitmaps, GetObjectA, GetDIBits.
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "gdi_fixture.h"

namespace {

// Creates bitmaps in the ways GDI offers and checks their memory layout, reported size and depth,
// and copied pixels. Header32 builds the 32-bit request that the tests then vary, chiefly through
// the sign of the height, which decides the row order. Results are read straight from the DIB
// section's memory, or through GetObjectA, GetDIBits and GetPixel. A bitmap selected into a DC is
// deselected before it is deleted, because GDI refuses to delete a selected one.
BITMAPINFO Header32(int width, int height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

// Paints the top row white and one coloured pixel in the row below, then looks for both in memory.
// With biHeight -4 the top row is memory row 0; with 4 it is row 3.
TEST(GdiDibSection, RowZeroIsTheTopOrTheLastRowOfTheBitsByHeightSign) {
  struct Case {
    LONG biHeight;
    int memoryRowOfTopPixel;
  };
  for (const Case& c : {Case{-4, 0}, Case{4, 3}}) {
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info = Header32(3, c.biHeight);
    void* memory = nullptr;
    HBITMAP dib = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &memory, nullptr, 0);
    ASSERT_NE(dib, nullptr);
    auto* bits = static_cast<std::uint32_t*>(memory);
    // 3 x 4 pixels make 12 values. Rows of 32-bit pixels need no padding, so row r starts at index
    // r * 3.
    for (int i = 0; i < 12; ++i) EXPECT_EQ(bits[i], 0u) << "bits start zeroed";
    HGDIOBJ old = SelectObject(dc, dib);
    RECT top{0, 0, 3, 1};
    FillRect(dc, &top, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetPixel(dc, 1, 1, RGB(0x10, 0x20, 0x30));
    for (int row = 0; row < 4; ++row) {
      const std::uint32_t expected = row == c.memoryRowOfTopPixel ? 0xFFFFFFu : 0u;
      // The mask drops the top byte, which holds no colour in a BI_RGB pixel.
      EXPECT_EQ(bits[row * 3] & 0xFFFFFF, expected) << "biHeight " << c.biHeight << " row " << row;
    }
    // Byte 0 of a pixel is blue.
    const int secondRow = c.biHeight < 0 ? 1 : 2;
    // Pixel (1,1) is at index 1 * 3 + 1 = 4 in the top-down bitmap and 2 * 3 + 1 = 7 in the
    // bottom-up one.
    const auto* bytes = reinterpret_cast<const BYTE*>(&bits[secondRow * 3 + 1]);
    EXPECT_EQ(bytes[0], 0x30);
    EXPECT_EQ(bytes[1], 0x20);
    EXPECT_EQ(bytes[2], 0x10);
    SelectObject(dc, old);
    EXPECT_TRUE(DeleteObject(dib));
    DeleteDC(dc);
  }
}

TEST(GdiDibSection, UnsupportedRequestsAreRefused) {
  BITMAPINFO ok = Header32(8, 8);
  BITMAPINFO bits24 = ok;
  bits24.bmiHeader.biBitCount = 24;
  BITMAPINFO shortHeader = ok;
  // 12 bytes is less than the 40 of a BITMAPINFOHEADER.
  shortHeader.bmiHeader.biSize = 12;
  BITMAPINFO empty = Header32(0, 8);
  // 2^20 x 2^20 pixels of 4 bytes come to 2^42 bytes, which a 32-bit size calculation would wrap
  // to 0.
  BITMAPINFO huge = Header32(1 << 20, 1 << 20);
  const BITMAPINFO* refused[] = {nullptr, &bits24, &shortHeader, &empty, &huge};
  for (const BITMAPINFO* info : refused) {
    // Starts non-null so that the check below proves the refused call cleared it.
    void* memory = reinterpret_cast<void*>(1);
    EXPECT_EQ(CreateDIBSection(nullptr, info, DIB_RGB_COLORS, &memory, nullptr, 0), nullptr);
    EXPECT_EQ(memory, nullptr);
  }
  void* memory;
  EXPECT_EQ(CreateDIBSection(nullptr, &ok, DIB_PAL_COLORS, &memory, nullptr, 0), nullptr);
}

TEST(GdiGetObject, BitmapRecordFitsThe32BitAndThe64BitSizes) {
  BITMAPINFO info = Header32(20, -10);
  void* memory = nullptr;
  HBITMAP dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &memory, nullptr, 0);
  ASSERT_NE(dib, nullptr);
  // The pointer bmBits sits at offset 24 and takes 8 bytes here. The first 24 bytes hold the other
  // fields, and 24 is also the full size of the record with 32-bit pointers.
  static_assert(sizeof(BITMAP) == 32, "LP64 layout");
  struct Case {
    int bufferSize;
    int written;
    bool hasBits;
  };
  // A buffer between the two sizes gets the smaller record: 31 bytes yield 24. Below 24 nothing is
  // written and the result is 0.
  for (const Case& c : {Case{24, 24, false}, Case{31, 24, false}, Case{32, 32, true},
                        Case{int(sizeof(DIBSECTION)), int(sizeof(DIBSECTION)), true}, Case{23, 0, false}}) {
    DIBSECTION record{};
    EXPECT_EQ(GetObjectA(dib, c.bufferSize, &record), c.written) << c.bufferSize;
    if (c.written == 0) continue;
    EXPECT_EQ(record.dsBm.bmWidth, 20);
    // The height is reported as positive although the section was requested with -10.
    EXPECT_EQ(record.dsBm.bmHeight, 10);
    EXPECT_EQ(record.dsBm.bmWidthBytes, 80);
    EXPECT_EQ(record.dsBm.bmPlanes, 1);
    EXPECT_EQ(record.dsBm.bmBitsPixel, 32);
    // The 24-byte record ends before bmBits, so that field keeps the null from the initialiser.
    EXPECT_EQ(record.dsBm.bmBits, c.hasBits ? memory : nullptr);
  }
  EXPECT_TRUE(DeleteObject(dib));

  // 17 pixels at one bit each need 3 bytes, which word alignment rounds up to 4.
  HBITMAP mono = CreateBitmap(17, 3, 1, 1, nullptr);
  BITMAP record{};
  EXPECT_EQ(GetObjectA(mono, 24, &record), 24);
  EXPECT_EQ(record.bmWidthBytes, 4);  // monochrome rows are WORD-aligned
  EXPECT_EQ(record.bmBitsPixel, 1);
  // With a null buffer the call returns the size it needs instead of copying.
  EXPECT_EQ(GetObjectA(mono, 0, nullptr), int(sizeof(BITMAP)));
  EXPECT_TRUE(DeleteObject(mono));
}

// A 16x4 monochrome bitmap whose row r has its first r + 1 pixels white.
HBITMAP StairBitmap() {
  // The highest bit is the leftmost pixel, so 0xC0, binary 11000000, makes the first two pixels of
  // row 1 white.
  const BYTE rows[4][2] = {{0x80, 0}, {0xC0, 0}, {0xE0, 0}, {0xF0, 0}};
  return CreateBitmap(16, 4, 1, 1, rows);
}

TEST(GdiGetDIBits, MonochromeExpandsInTheRequestedRowOrderWhileSelected) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP stair = StairBitmap();
  HGDIOBJ old = SelectObject(dc, stair);
  ASSERT_NE(old, nullptr);
  struct Case {
    LONG biHeight;
    bool bottomUp;
  };
  for (const Case& c : {Case{4, true}, Case{-4, false}}) {
    BITMAPINFO info = Header32(16, c.biHeight);
    // The filler is neither black nor white, so a pixel that GetDIBits leaves unwritten fails the
    // comparison.
    std::vector<std::uint32_t> out(16 * 4, 0x12345678);
    ASSERT_EQ(GetDIBits(dc, stair, 0, 4, out.data(), &info, DIB_RGB_COLORS), 4);
    for (int row = 0; row < 4; ++row) {
      // A bottom-up copy puts source row 3 first: output row 0 then has four white pixels, and
      // output row 3 has one.
      const int sourceRow = c.bottomUp ? 3 - row : row;
      for (int x = 0; x < 16; ++x) {
        EXPECT_EQ(out[std::size_t(row * 16 + x)], x <= sourceRow ? 0xFFFFFFu : 0u) << row << "," << x;
      }
    }
  }
  // Start counts from the bottom of a bottom-up copy.
  BITMAPINFO info = Header32(16, 4);
  std::vector<std::uint32_t> two(16 * 2, 0);
  // Starting at 2 skips source rows 3 and 2. Only rows 1 and 0 remain, so asking for 5 lines
  // returns 2, and the output begins with row 1.
  ASSERT_EQ(GetDIBits(dc, stair, 2, 5, two.data(), &info, DIB_RGB_COLORS), 2);
  EXPECT_EQ(two[1], 0xFFFFFFu);  // source row 1 has two white pixels
  EXPECT_EQ(two[2], 0u);
  // Null bits: the header is filled in.
  BITMAPINFO query{};
  query.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  EXPECT_NE(GetDIBits(dc, stair, 0, 0, nullptr, &query, DIB_RGB_COLORS), 0);
  EXPECT_EQ(query.bmiHeader.biWidth, 16);
  EXPECT_EQ(query.bmiHeader.biHeight, 4);
  EXPECT_EQ(query.bmiHeader.biBitCount, 1);
  // Bad handles.
  EXPECT_EQ(GetDIBits(dc, nullptr, 0, 4, two.data(), &info, DIB_RGB_COLORS), 0);
  EXPECT_EQ(GetDIBits(nullptr, stair, 0, 4, two.data(), &info, DIB_RGB_COLORS), 0);
  SelectObject(dc, old);
  EXPECT_TRUE(DeleteObject(stair));
  DeleteDC(dc);
}

// A new memory DC holds a monochrome bitmap, so a bitmap compatible with it has one bit per pixel.
// The screen DC gives 32.
TEST(GdiCompatibleBitmap, TakesTheDepthOfTheBitmapSelectedInTheDc) {
  HDC fresh = CreateCompatibleDC(nullptr);
  HBITMAP mono = CreateCompatibleBitmap(fresh, 8, 8);
  BITMAP record{};
  ASSERT_EQ(GetObjectA(mono, sizeof record, &record), int(sizeof record));
  EXPECT_EQ(record.bmBitsPixel, 1);
  // Drawing into it snaps colours to black or white.
  HGDIOBJ old = SelectObject(fresh, mono);
  RECT all{0, 0, 8, 8};
  // A grey of 200 is nearer to white than to black, so the one-bit bitmap stores it as white.
  HBRUSH light = CreateSolidBrush(RGB(200, 200, 200));
  FillRect(fresh, &all, light);
  EXPECT_EQ(GetPixel(fresh, 3, 3), RGB(255, 255, 255));
  SelectObject(fresh, old);

  HDC screen = GetDC(nullptr);
  HBITMAP color = CreateCompatibleBitmap(screen, 8, 8);
  ASSERT_EQ(GetObjectA(color, sizeof record, &record), int(sizeof record));
  EXPECT_EQ(record.bmBitsPixel, 32);
  EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
  for (HGDIOBJ object : {static_cast<HGDIOBJ>(mono), static_cast<HGDIOBJ>(color), static_cast<HGDIOBJ>(light)}) {
    EXPECT_TRUE(DeleteObject(object));
  }
  DeleteDC(fresh);
}

using GdiShapes = DibFixture;

// The right and bottom edges of a RECT are exclusive: this box covers x 10 to 19 and y 5 to 14, so
// (19,14) is its last pixel.
TEST_F(GdiShapes, FillFrameAndHollowBrushesStayInsideTheirRectangle) {
  RECT box{10, 5, 20, 15};
  EXPECT_EQ(FillRect(dc, &box, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))), 1);
  EXPECT_EQ(Inked(0).left, 10);
  EXPECT_EQ(Inked(0).bottom, 15);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  EXPECT_EQ(FrameRect(dc, &box, red), 1);
  // Pixel values in the DIB read as 0xRRGGBB, whereas a COLORREF keeps red in its lowest byte.
  EXPECT_EQ(Pixel(10, 5), 0xFF0000u);
  EXPECT_EQ(Pixel(19, 14), 0xFF0000u);
  EXPECT_EQ(Pixel(11, 6), 0xFFFFFFu);
  // The hollow brush makes FillRect succeed without painting, so the white from the first fill is
  // still there.
  EXPECT_NE(FillRect(dc, &box, static_cast<HBRUSH>(GetStockObject(NULL_BRUSH))), 0);
  EXPECT_EQ(Pixel(11, 6), 0xFFFFFFu);
  EXPECT_EQ(FillRect(dc, nullptr, red), 0);
  RECT outside{-50, -50, 500, 2};  // clipped to the bitmap
  EXPECT_EQ(FillRect(dc, &outside, red), 1);
  EXPECT_EQ(Pixel(kWidth - 1, 1), 0xFF0000u);
  EXPECT_TRUE(DeleteObject(red));
}

}  // namespace
