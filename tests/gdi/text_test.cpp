// Fonts and text: metrics at 96 dpi, measuring, glyph coverage, opaque
// cells, alignment, DrawTextA layout and mnemonics.
#include <gtest/gtest.h>
#include <windows.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <cmath>
#include <cstring>
#include <set>

#include "gdi_fixture.h"
#include "platform/backends/fonts/font_rasterizer.h"

namespace {

// Checks how text is measured, placed and painted, by comparing GDI's answers with the font file
// and with the pixels that appear. ReferenceWidth computes widths with FreeType directly, giving a
// value independent of the code under test. The drawing tests fill the bitmap with a known colour,
// draw, and then examine what changed. Positions are mostly checked as the shift between two
// drawings of the same text, which cancels the blank margin around the glyphs. Tests that call
// UseFont measure only afterwards, because the results belong to the font selected at that moment.
constexpr const char* kHint = "Press 'F2' to configure display";
constexpr const char* kBoldFaceFile = "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf";

// The width GDI must report: each character's advance from the face's own
// horizontal metrics, scaled to 16 pixels per em and rounded, summed.
long ReferenceWidth(const char* text, int ppem) {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  EXPECT_EQ(FT_Init_FreeType(&library), 0);
  EXPECT_EQ(FT_New_Face(library, kBoldFaceFile, 0, &face), 0) << "fonts-liberation2 is a build dependency";
  long width = 0;
  // The null check lets a missing font file end in a failed expectation instead of a crash.
  for (const char* c = text; face != nullptr && *c != '\0'; ++c) {
    FT_Fixed advance = 0;
    // Without scaling, the advance comes in font units. In a face of 2048 units per em, 1139 units
    // at 16 pixels give 8.9, rounded to 9. Each character is rounded before adding, since rounding
    // only the sum could give a different width.
    FT_Get_Advance(face, FT_Get_Char_Index(face, FT_ULong(*c)), FT_LOAD_NO_SCALE, &advance);
    width += std::lround(double(advance) * ppem / face->units_per_EM);
  }
  // The face belongs to the library, so it is released first.
  if (face != nullptr) FT_Done_Face(face);
  FT_Done_FreeType(library);
  return width;
}

using GdiText = DibFixture;

TEST_F(GdiText, BoldTwelvePointArialMeasuresAsLiberationSansBold) {
  // 12 points at 96 dpi are 12 * 96 / 72 = 16 pixels. The minus sign asks for that em height, not
  // for a cell height.
  UseFont(-MulDiv(12, GetDeviceCaps(dc, LOGPIXELSY), 72), FW_BOLD, "Arial");
  SIZE size{};
  ASSERT_TRUE(GetTextExtentPoint32A(dc, kHint, int(std::strlen(kHint)), &size));
  EXPECT_EQ(size.cx, ReferenceWidth(kHint, 16));
  // Windows ascent 1854 and descent 434 of 2048 units at 16 ppem:
  // cell (1854 + 434) * 16 / 2048 = 17.9 -> 18, ascent 14.5 -> 14.
  TEXTMETRICA tm{};
  ASSERT_TRUE(GetTextMetricsA(dc, &tm));
  EXPECT_EQ(tm.tmHeight, 18);
  EXPECT_EQ(tm.tmAscent, 14);
  EXPECT_EQ(tm.tmDescent, 4);
  // Internal leading is the part of the cell beyond the em: 18 - 16 = 2.
  EXPECT_EQ(tm.tmInternalLeading, 2);
  EXPECT_EQ(tm.tmWeight, FW_BOLD);
  EXPECT_EQ(tm.tmItalic, 0);
  // The high four bits hold the font family and the low four hold flags, so the mask separates
  // them.
  EXPECT_EQ(tm.tmPitchAndFamily & 0xF0, FF_SWISS);
  EXPECT_TRUE(tm.tmPitchAndFamily & TMPF_FIXED_PITCH);  // set means variable pitch
  EXPECT_GT(tm.tmAveCharWidth, 0);
  EXPECT_GE(tm.tmMaxCharWidth, tm.tmAveCharWidth);
  EXPECT_EQ(size.cy, tm.tmHeight);
}

TEST_F(GdiText, HeightSignChoosesEmOrCellHeight) {
  UseFont(-16, FW_NORMAL, "Arial");
  TEXTMETRICA em{};
  GetTextMetricsA(dc, &em);
  // A positive height includes the internal leading. Asking for the measured cell must lead back
  // to an em of 16.
  UseFont(em.tmHeight, FW_NORMAL, "Arial");  // the same font asked for by its cell
  TEXTMETRICA cell{};
  GetTextMetricsA(dc, &cell);
  EXPECT_EQ(cell.tmHeight, em.tmHeight);
  EXPECT_EQ(cell.tmHeight - cell.tmInternalLeading, 16);
  // Height 0 asks for a default size, so only a readable minimum is checked.
  UseFont(0, FW_NORMAL, "Arial");
  GetTextMetricsA(dc, &cell);
  EXPECT_GT(cell.tmHeight, 8);
}

TEST_F(GdiText, MissingFacesAreSubstitutedNeverRefused) {
  for (const char* face : {"MS Shell Dlg", "No Such Face At All", "", "Courier New"}) {
    UseFont(-11, FW_NORMAL, face);
    SIZE size{};
    ASSERT_TRUE(GetTextExtentPoint32A(dc, "Mg", 2, &size)) << face;
    // Only lower bounds are checked, as the width depends on the face chosen as substitute.
    EXPECT_GT(size.cx, 4) << face;
    EXPECT_GT(size.cy, 8) << face;
  }
  // Bold really is bolder.
  UseFont(-16, FW_NORMAL, "Arial");
  SIZE regular{};
  GetTextExtentPoint32A(dc, kHint, int(std::strlen(kHint)), &regular);
  UseFont(-16, FW_BOLD, "Arial");
  SIZE bold{};
  GetTextExtentPoint32A(dc, kHint, int(std::strlen(kHint)), &bold);
  EXPECT_GT(bold.cx, regular.cx);
}

TEST_F(GdiText, AntialiasedWhiteOnBlackIsGreyCoverage) {
  struct Case {
    DWORD quality;
    bool expectIntermediate;
  };
  for (const Case& c : {Case{ANTIALIASED_QUALITY, true}, Case{NONANTIALIASED_QUALITY, false}}) {
    // Clears the previous case's pixels, whose grey levels would otherwise be counted again.
    std::fill(bits, bits + kWidth * kHeight, 0u);
    UseFont(-16, FW_BOLD, "Arial", c.quality);
    SetTextColor(dc, RGB(255, 255, 255));
    SetBkColor(dc, RGB(0, 0, 0));
    ASSERT_TRUE(ExtTextOutA(dc, 2, 2, ETO_OPAQUE, nullptr, "@Ow", 3, nullptr));
    std::set<std::uint32_t> levels;
    for (int i = 0; i < kWidth * kHeight; ++i) {
      const std::uint32_t p = bits[i] & 0xFFFFFF;
      const std::uint32_t blue = p & 0xFF;
      // Multiplying by 0x010101 copies one byte into all three channels: 0x80 becomes 0x808080.
      // Unequal channels would mean coloured fringes.
      ASSERT_EQ(p, blue * 0x010101u) << "R = G = B at " << i;
      levels.insert(blue);
    }
    // Background 0 and full coverage 255 make two levels, so a third one proves that edges were
    // smoothed.
    const bool intermediate = levels.size() > 2;
    EXPECT_EQ(intermediate, c.expectIntermediate) << "quality " << c.quality << ": " << levels.size() << " levels";
    EXPECT_TRUE(levels.count(255)) << "some pixels fully covered";
  }
}

TEST_F(GdiText, OpaqueBackgroundFillsTheWholeCellOnly) {
  UseFont(-16, FW_BOLD, "Arial");
  SIZE cell{};
  GetTextExtentPoint32A(dc, "i", 1, &cell);
  struct Case {
    UINT options;
    int bkMode;
    bool filled;
  };
  // Either the ETO_OPAQUE option or the OPAQUE background mode is enough to fill the cell; only
  // with neither does the old background show through.
  for (const Case& c : {Case{ETO_OPAQUE, TRANSPARENT, true}, Case{0, OPAQUE, true}, Case{0, TRANSPARENT, false}}) {
    // Neither the black background nor the white text can produce red, so red left inside the cell
    // marks a pixel that was not painted.
    std::fill(bits, bits + kWidth * kHeight, 0x00FF0000u);  // red
    SetBkMode(dc, c.bkMode);
    SetBkColor(dc, RGB(0, 0, 0));
    SetTextColor(dc, RGB(255, 255, 255));
    ASSERT_TRUE(ExtTextOutA(dc, 30, 20, c.options, nullptr, "i", 1, nullptr));
    int redInside = 0;
    for (int y = 20; y < 20 + cell.cy; ++y)
      for (int x = 30; x < 30 + cell.cx; ++x) redInside += Pixel(x, y) == 0xFF0000u;
    if (c.filled) EXPECT_EQ(redInside, 0) << c.options << "/" << c.bkMode;
    else EXPECT_GT(redInside, 0);
    // These three pixels touch the cell on its left, right and lower edges, and must stay red
    // because the cell's far edges are exclusive.
    EXPECT_EQ(Pixel(29, 20), 0xFF0000u);
    EXPECT_EQ(Pixel(30 + cell.cx, 20), 0xFF0000u);
    EXPECT_EQ(Pixel(30, 20 + cell.cy), 0xFF0000u);
  }
  // A given rectangle is filled instead of the cell.
  std::fill(bits, bits + kWidth * kHeight, 0x00FF0000u);
  // A count of 0 draws no glyphs, leaving only the fill. It covers rows 0 to 3, so row 4 keeps its
  // red.
  RECT band{0, 0, kWidth, 4};
  ExtTextOutA(dc, 30, 20, ETO_OPAQUE, &band, "", 0, nullptr);
  EXPECT_EQ(Pixel(kWidth - 1, 3), 0u);
  EXPECT_EQ(Pixel(kWidth - 1, 4), 0xFF0000u);
}

TEST_F(GdiText, AlignmentMovesTheReferencePoint) {
  UseFont(-16, FW_BOLD, "Arial");
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 255, 255));
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  SIZE size{};
  GetTextExtentPoint32A(dc, "H", 1, &size);
  std::fill(bits, bits + kWidth * kHeight, 0u);
  // Drawn with the default alignment, where (60,40) is the cell's top left corner. The cases below
  // reuse that point and compare ink boxes.
  ExtTextOutA(dc, 60, 40, 0, nullptr, "H", 1, nullptr);
  const RECT reference = Inked(0);
  ASSERT_LT(reference.left, reference.right);
  struct Case {
    UINT align;
    int dx;
    int dy;
  };
  // Baseline and bottom alignment raise the text by the ascent or the full height, and right
  // alignment moves it left by its width. Centring halves the width and drops the fraction: 13
  // pixels give a shift of -6.
  for (const Case& c : {Case{TA_BASELINE, 0, -tm.tmAscent}, Case{TA_BOTTOM, 0, -tm.tmHeight},
                        Case{TA_RIGHT, -size.cx, 0}, Case{TA_CENTER | TA_BASELINE, -size.cx / 2, -tm.tmAscent}}) {
    std::fill(bits, bits + kWidth * kHeight, 0u);
    SetTextAlign(dc, c.align);
    ExtTextOutA(dc, 60, 40, 0, nullptr, "H", 1, nullptr);
    const RECT moved = Inked(0);
    EXPECT_EQ(moved.left - reference.left, c.dx) << c.align;
    EXPECT_EQ(moved.top - reference.top, c.dy) << c.align;
  }
  SetTextAlign(dc, TA_LEFT | TA_TOP);
}

TEST_F(GdiText, GlyphsAreRasterisedOncePerFontAndCharacter) {
  UseFont(-15, FW_BOLD, "Arial");  // a size no other test uses
  RECT rect{0, 0, kWidth, kHeight};
  DrawTextA(dc, "cache me", -1, &rect, DT_SINGLELINE);
  const auto after_first = platform::fonts::RasterisationCount();
  DrawTextA(dc, "cache me", -1, &rect, DT_SINGLELINE);
  // The same letters in another order must add no work, which shows that glyphs are kept by
  // character and not by string.
  DrawTextA(dc, "me cache", -1, &rect, DT_SINGLELINE);
  EXPECT_EQ(platform::fonts::RasterisationCount(), after_first);
}

using GdiDrawText = DibFixture;

TEST_F(GdiDrawText, CalcRectMeasuresLinesWithoutDrawing) {
  UseFont(-16, FW_NORMAL, "Arial");
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  SIZE widest{};
  GetTextExtentPoint32A(dc, "ccccc", 5, &widest);
  std::fill(bits, bits + kWidth * kHeight, 0u);
  // Only the top left corner matters here; the call replaces right and bottom with the measured
  // extent.
  RECT rect{5, 7, 6, 8};
  // Both \n and \r\n count as a single break, so the text has three lines, and the longest one
  // sets the width.
  EXPECT_EQ(DrawTextA(dc, "a\nbb\r\nccccc", -1, &rect, DT_CALCRECT), 3 * tm.tmHeight);
  EXPECT_EQ(rect.left, 5);
  EXPECT_EQ(rect.top, 7);
  EXPECT_EQ(rect.right, 5 + widest.cx);
  EXPECT_EQ(rect.bottom, 7 + 3 * tm.tmHeight);
  EXPECT_EQ(Inked(0).right, 0) << "nothing drawn";
  // Single line: the newline does not break.
  RECT single{0, 0, 1, 1};
  EXPECT_EQ(DrawTextA(dc, "a\nbb", -1, &single, DT_CALCRECT | DT_SINGLELINE), tm.tmHeight);
  // Word breaks wrap at spaces to the rectangle's width.
  SIZE twoWords{};
  GetTextExtentPoint32A(dc, "one two", 7, &twoWords);
  // One spare pixel lets "one two" fit, and "three" wraps. The measured width shrinks back to the
  // two words without the space at the break.
  RECT narrow{0, 0, twoWords.cx + 1, 0};
  EXPECT_EQ(DrawTextA(dc, "one two three", -1, &narrow, DT_CALCRECT | DT_WORDBREAK), 2 * tm.tmHeight);
  EXPECT_EQ(narrow.right, twoWords.cx);
  // An ellipsis shortens what does not fit.
  RECT shortened{0, 0, twoWords.cx, 0};
  DrawTextA(dc, "one two three four", -1, &shortened, DT_CALCRECT | DT_SINGLELINE | DT_END_ELLIPSIS);
  // The shortened text must fit the limit yet use more than half of it, so dropping nearly
  // everything would fail too.
  EXPECT_LE(shortened.right, twoWords.cx);
  EXPECT_GT(shortened.right, twoWords.cx / 2);
  // One pixel too few for "one two" puts each word on a line of its own.
  RECT tight{0, 0, twoWords.cx - 1, 0};
  EXPECT_EQ(DrawTextA(dc, "one two three", -1, &tight, DT_CALCRECT | DT_WORDBREAK), 3 * tm.tmHeight);
}

TEST_F(GdiDrawText, CentresOneLineBothWays) {
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 255, 255));
  const char* text = "Loading... Please wait";
  SIZE size{};
  GetTextExtentPoint32A(dc, text, int(std::strlen(text)), &size);  // the DC's default font
  RECT area{0, 0, kWidth + 60, kHeight};  // wider than the bitmap: centring is by the rectangle
  std::fill(bits, bits + kWidth * kHeight, 0u);
  // Drawn at the top left as the reference for the centred drawing.
  DrawTextA(dc, text, -1, &area, DT_SINGLELINE | DT_NOCLIP);
  const RECT corner = Inked(0);
  std::fill(bits, bits + kWidth * kHeight, 0u);
  const int result = DrawTextA(dc, text, -1, &area, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  const RECT centred = Inked(0);
  // The rectangle is 188 wide, so a text of 120 would move right by (188 - 120) / 2 = 34.
  EXPECT_EQ(centred.left - corner.left, (area.right - size.cx) / 2);
  EXPECT_EQ(centred.top - corner.top, (kHeight - size.cy) / 2);
  // With DT_VCENTER the result runs from the rectangle's top to the bottom of the text. A text 16
  // high in 64 rows returns 24 + 16 = 40, not 16.
  EXPECT_EQ(result, (kHeight - size.cy) / 2 + size.cy);
}

TEST_F(GdiDrawText, AmpersandMarksAnUnderlinedMnemonic) {
  UseFont(-16, FW_NORMAL, "Arial");
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 255, 255));
  SIZE plain{}, withAmpersand{}, f{};
  GetTextExtentPoint32A(dc, "File", 4, &plain);
  // GetTextExtentPoint32A treats the ampersand as an ordinary character, so this is the width
  // expected under DT_NOPREFIX.
  GetTextExtentPoint32A(dc, "&File", 5, &withAmpersand);
  GetTextExtentPoint32A(dc, "F", 1, &f);
  RECT measured{0, 0, 0, 0};
  DrawTextA(dc, "&File", -1, &measured, DT_CALCRECT | DT_SINGLELINE);
  EXPECT_EQ(measured.right, plain.cx);
  measured = RECT{0, 0, 0, 0};
  DrawTextA(dc, "&File", -1, &measured, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  EXPECT_EQ(measured.right, withAmpersand.cx);
  measured = RECT{0, 0, 0, 0};
  // A doubled ampersand stands for one visible ampersand and marks nothing.
  DrawTextA(dc, "A&&B", -1, &measured, DT_CALCRECT | DT_SINGLELINE);
  SIZE literal{};
  GetTextExtentPoint32A(dc, "A&B", 3, &literal);
  EXPECT_EQ(measured.right, literal.cx);

  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  // Underline rows lie below the baseline, inside the descent, where "File"
  // has no ink of its own.
  auto underlined = [&](int from, int to) {
    int inked = 0;
    // The text starts at y = 10. With an ascent of 14 and a height of 18, this scans rows 25 to
    // 27.
    for (int y = 10 + tm.tmAscent + 1; y < 10 + tm.tmHeight; ++y)
      for (int x = from; x < to; ++x) inked += Pixel(x, y) != 0;
    return inked;
  };
  struct Case {
    UINT format;
    bool underline;
  };
  // DT_HIDEPREFIX suppresses the underline that the plain call draws under the F.
  for (const Case& c : {Case{DT_SINGLELINE, true}, Case{DT_SINGLELINE | DT_HIDEPREFIX, false}}) {
    std::fill(bits, bits + kWidth * kHeight, 0u);
    RECT at{10, 10, kWidth, kHeight};
    DrawTextA(dc, "&File", -1, &at, c.format);
    EXPECT_EQ(underlined(10, 10 + f.cx) > 0, c.underline) << c.format;
    EXPECT_EQ(underlined(10 + f.cx + 1, 10 + plain.cx), 0) << "only the mnemonic is underlined";
  }
  // Every marked character is underlined, not only the last one.
  std::fill(bits, bits + kWidth * kHeight, 0u);
  RECT at{10, 10, kWidth, kHeight};
  DrawTextA(dc, "&File E&xit", -1, &at, DT_SINGLELINE);
  EXPECT_GT(underlined(10, 10 + f.cx), 0);
  SIZE before_x{}, x{};
  // The ampersands take no space, so the x begins after the width of "File E" as displayed.
  GetTextExtentPoint32A(dc, "File E", 6, &before_x);
  GetTextExtentPoint32A(dc, "x", 1, &x);
  EXPECT_GT(underlined(10 + before_x.cx, 10 + before_x.cx + x.cx), 0);
}

}  // namespace
