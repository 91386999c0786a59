// GDI objects: stock objects, handles, selection and deletion rules.
#include <gtest/gtest.h>
#include <windows.h>

#include "gdi_fixture.h"
#include "platform/win32/gdi/gdi_objects.h"
#include "platform/win32/gdi/gdi_services.h"

using platform::win32::gdi::LiveObjectCount;
using platform::win32::gdi::SolidBrushColor;

namespace {

// Pins down the lifetime rules of GDI objects: which handles are valid, what selection returns and
// when deletion takes effect. SolidBrushColor serves as the probe, since it succeeds only while a
// brush is alive and has a colour, and LiveObjectCount shows whether anything leaked. The handle
// tests work without a drawing surface, while the selection tests use the fixture's DC and bitmap.
// Fonts and brushes may be deleted while selected, bitmaps may not.
TEST(GdiStockObjects, BrushesCarryTheirColoursAndSurviveDeletion) {
  struct Case {
    int index;
    COLORREF color;
  };
  for (const Case& c : {Case{WHITE_BRUSH, RGB(255, 255, 255)}, Case{LTGRAY_BRUSH, RGB(192, 192, 192)},
                        Case{GRAY_BRUSH, RGB(128, 128, 128)}, Case{DKGRAY_BRUSH, RGB(64, 64, 64)},
                        Case{BLACK_BRUSH, RGB(0, 0, 0)}}) {
    HBRUSH brush = static_cast<HBRUSH>(GetStockObject(c.index));
    // 1 is none of the expected colours, so a call that left the variable untouched would fail the
    // comparison.
    COLORREF color = 1;
    ASSERT_TRUE(SolidBrushColor(brush, &color)) << c.index;
    EXPECT_EQ(color, c.color) << c.index;
    EXPECT_EQ(GetObjectType(brush), DWORD(OBJ_BRUSH));
    DeleteObject(brush);  // harmless on a stock object
    EXPECT_TRUE(SolidBrushColor(brush, &color)) << c.index;
  }
  COLORREF color;
  // The hollow brush is a valid object but has no colour to report.
  EXPECT_FALSE(SolidBrushColor(static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)), &color));
  EXPECT_EQ(GetObjectType(GetStockObject(SYSTEM_FONT)), DWORD(OBJ_FONT));
  EXPECT_EQ(GetObjectType(GetStockObject(DEFAULT_GUI_FONT)), DWORD(OBJ_FONT));
  EXPECT_EQ(GetObjectType(GetStockObject(BLACK_PEN)), DWORD(OBJ_PEN));
  EXPECT_EQ(GetStockObject(-1), nullptr);
  EXPECT_EQ(GetStockObject(1000), nullptr);
}

TEST(GdiStockObjects, SystemColourBrushValuesResolveLikeClassBackgrounds) {
  COLORREF color;
  // A window class may give its background as a system colour index plus one in place of a handle;
  // SolidBrushColor must accept that form too.
  ASSERT_TRUE(SolidBrushColor(reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1), &color));
  EXPECT_EQ(color, GetSysColor(COLOR_WINDOW));
  ASSERT_TRUE(SolidBrushColor(GetSysColorBrush(COLOR_BTNFACE), &color));
  EXPECT_EQ(color, GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(GetSysColorBrush(-1), nullptr);
}

TEST(GdiHandles, DeletedHandlesTurnStaleEvenWhenTheirSlotIsReused) {
  // The count is compared with its starting value, not with zero, because other objects may
  // already be alive.
  const int before = LiveObjectCount();
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  COLORREF color = 0;
  ASSERT_TRUE(SolidBrushColor(red, &color));
  EXPECT_EQ(color, RGB(255, 0, 0));
  EXPECT_TRUE(DeleteObject(red));
  EXPECT_FALSE(DeleteObject(red));
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));  // likely the same slot
  // Even if blue takes over red's slot, its handle must differ. Otherwise the stale red would name
  // the new brush, and the checks below would find it alive.
  EXPECT_NE(blue, red);
  EXPECT_FALSE(SolidBrushColor(red, &color));
  EXPECT_EQ(GetObjectType(red), 0u);
  EXPECT_TRUE(DeleteObject(blue));
  EXPECT_EQ(LiveObjectCount(), before);
}

TEST(GdiHandles, BadHandlesFailWithoutHarm) {
  HGDIOBJ made_up = reinterpret_cast<HGDIOBJ>(std::uintptr_t(0x1234567890));
  HDC bad_dc = reinterpret_cast<HDC>(made_up);
  EXPECT_FALSE(DeleteObject(nullptr));
  EXPECT_FALSE(DeleteObject(made_up));
  EXPECT_FALSE(DeleteDC(nullptr));
  EXPECT_EQ(SelectObject(nullptr, GetStockObject(WHITE_BRUSH)), nullptr);
  EXPECT_EQ(SelectObject(bad_dc, GetStockObject(WHITE_BRUSH)), nullptr);
  // A null buffer asks a valid bitmap for its record size, so the 0 here comes from the bad
  // handle.
  EXPECT_EQ(GetObjectA(made_up, sizeof(BITMAP), nullptr), 0);
  EXPECT_EQ(GetDeviceCaps(nullptr, LOGPIXELSY), 0);
  // Colour setters report failure as CLR_INVALID because 0 is a real colour, black. The mode
  // setters can use 0.
  EXPECT_EQ(SetTextColor(nullptr, 0), CLR_INVALID);
  EXPECT_EQ(SetBkColor(bad_dc, 0), CLR_INVALID);
  EXPECT_EQ(SetBkMode(nullptr, OPAQUE), 0);
  EXPECT_EQ(SetMapMode(nullptr, MM_TEXT), 0);
  EXPECT_EQ(CreateCompatibleDC(bad_dc), nullptr);
  RECT rect{0, 0, 10, 10};
  EXPECT_EQ(FillRect(nullptr, &rect, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))), 0);
  EXPECT_EQ(DrawTextA(nullptr, "text", -1, &rect, 0), 0);
  EXPECT_FALSE(ExtTextOutA(nullptr, 0, 0, 0, nullptr, "text", 4, nullptr));
  SIZE size;
  EXPECT_FALSE(GetTextExtentPoint32A(nullptr, "text", 4, &size));
  TEXTMETRICA metrics;
  EXPECT_FALSE(GetTextMetricsA(nullptr, &metrics));
  EXPECT_EQ(ReleaseDC(nullptr, nullptr), 0);
  // A DC is not deleted through DeleteObject.
  HDC dc = CreateCompatibleDC(nullptr);
  EXPECT_FALSE(DeleteObject(dc));
  EXPECT_TRUE(DeleteDC(dc));
  // The first DeleteDC made the handle stale, so a second one must fail.
  EXPECT_FALSE(DeleteDC(dc));
}

using GdiSelection = DibFixture;

// A new DC starts with the white brush and the black pen, which is why these come back first.
// Callers depend on the returned handle to restore the DC later.
TEST_F(GdiSelection, SelectObjectReturnsWhatItReplaced) {
  HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  EXPECT_EQ(SelectObject(dc, brush), GetStockObject(WHITE_BRUSH));
  EXPECT_EQ(SelectObject(dc, GetStockObject(WHITE_BRUSH)), brush);
  EXPECT_EQ(SelectObject(dc, GetStockObject(NULL_PEN)), GetStockObject(BLACK_PEN));
  EXPECT_EQ(GetCurrentObject(dc, OBJ_BITMAP), dib);
  EXPECT_TRUE(DeleteObject(brush));
}

TEST_F(GdiSelection, ASelectedFontOrBrushIsFreedWhenDeselected) {
  HBRUSH brush = CreateSolidBrush(RGB(9, 9, 9));
  SelectObject(dc, brush);
  // Deletion reports success at once, but the brush lives on while the DC uses it, so its colour
  // can still be read.
  EXPECT_TRUE(DeleteObject(brush));  // deferred
  COLORREF color;
  EXPECT_TRUE(SolidBrushColor(brush, &color));
  // Selecting another brush ends the last use and completes the pending deletion.
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  EXPECT_FALSE(SolidBrushColor(brush, &color));
}

TEST_F(GdiSelection, ASelectedBitmapCannotBeDeletedOrSelectedTwice) {
  // Unlike a brush, a selected bitmap makes DeleteObject fail outright, with nothing deferred.
  EXPECT_FALSE(DeleteObject(dib));
  HDC other = CreateCompatibleDC(dc);
  // A bitmap can be selected into only one DC at a time, and the fixture's DC already holds this
  // one.
  EXPECT_EQ(SelectObject(other, dib), nullptr);
  EXPECT_TRUE(DeleteDC(other));
  // A fresh memory DC holds a 1x1 monochrome bitmap.
  BITMAP stock{};
  // previousBitmap is what SetUp received when it selected the DIB into a new DC.
  ASSERT_EQ(GetObjectA(previousBitmap, sizeof stock, &stock), int(sizeof stock));
  EXPECT_EQ(stock.bmWidth, 1);
  EXPECT_EQ(stock.bmHeight, 1);
  EXPECT_EQ(stock.bmBitsPixel, 1);
}

TEST_F(GdiSelection, DeviceCapsDescribeA96DpiTrueColourScreen) {
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 96);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
  EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 32);
  EXPECT_EQ(GetDeviceCaps(dc, PLANES), 1);
  EXPECT_GT(GetDeviceCaps(dc, HORZRES), 0);
  EXPECT_GT(GetDeviceCaps(dc, VERTRES), 0);
  // SetMapMode returns the previous mode, here the default MM_TEXT; 0 means the request was
  // refused.
  EXPECT_EQ(SetMapMode(dc, MM_TEXT), MM_TEXT);
  EXPECT_EQ(SetMapMode(dc, MM_LOMETRIC), 0);  // offered: MM_TEXT only
}

}  // namespace
