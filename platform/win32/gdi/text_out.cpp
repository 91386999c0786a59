// Drawing text runs: ExtTextOutA, TextOutA.
#include <windows.h>

#include "platform/win32/gdi/text.h"

namespace platform::win32::gdi {

namespace {

void HorizontalLine(const DrawTarget& target, int left, int right, int y, int thickness, COLORREF color) {
  FillPixels(target.surface, target.clip, {left, y, right, y + thickness}, color);
}

}  // namespace

void DrawRun(const DrawTarget& target, fonts::FontId font, int x, int top, std::string_view text, const INT* dx,
             const RunStyle& style) {
  const fonts::FontMetrics& metrics = fonts::Metrics(font);
  const int width = RunWidth(font, text, dx);
  // The cell is filled before any glyph is drawn, or it would wipe out the text.
  if (style.opaqueCell) FillPixels(target.surface, target.clip, {x, top, x + width, top + metrics.height}, style.bkColor);
  const int baseline = top + metrics.ascent;
  int penX = x;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The cast keeps characters from 0x80 up as codes 128 to 255 where char is signed.
    const fonts::Glyph& glyph = fonts::GlyphFor(font, static_cast<unsigned char>(text[i]));
    // Spacing from dx replaces the glyph's own advance, just as RunWidth counts it, so the pen
    // ends where the measured cell ends.
    const int advance = dx != nullptr ? dx[i] : glyph.advance;
    if (style.glyphs) {
      BlendCoverage(target.surface, target.clip, penX + glyph.left, baseline - glyph.top, glyph.coverage, glyph.width,
                    glyph.height, style.textColor);
    }
    // marks may be shorter than the text; characters past its end are unmarked. This runs even
    // with glyphs off, which is how a mnemonic underline is drawn alone.
    if (i < style.marks.size() && style.marks[i] != 0) {
      HorizontalLine(target, penX, penX + advance, baseline + metrics.underlinePosition, metrics.underlineThickness,
                     style.textColor);
    }
    penX += advance;
  }
  if (style.underline) {
    // penX is now the end of the run, so one line spans all characters, including gaps made by dx.
    HorizontalLine(target, x, penX, baseline + metrics.underlinePosition, metrics.underlineThickness, style.textColor);
  }
  if (style.strikeOut) {
    // The line sits a third of the ascent above the baseline: 4 pixels up for an ascent of 12.
    HorizontalLine(target, x, penX, baseline - metrics.ascent / 3, metrics.underlineThickness, style.textColor);
  }
}

}  // namespace platform::win32::gdi

using namespace platform::win32::gdi;
namespace fonts = platform::fonts;

// (x, y) is the reference point chosen by the DC's text alignment. With
// ETO_OPAQUE the rectangle (or, without one, the text cell) is filled with
// the background colour; an OPAQUE background mode fills the cell as well.
BOOL WINAPI ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT length,
                        const INT* dx) {
  // Null text is accepted with length 0, which lets a caller use ETO_OPAQUE purely to fill a
  // rectangle.
  if (text == nullptr && length > 0) return FALSE;
  DrawTarget target;
  if (!BeginDraw(dc, target)) return FALSE;
  DeviceContext& state = *target.dc;
  const fonts::FontId font = DcFontId(state);
  if (font == fonts::kNoFont) return FALSE;
  const fonts::FontMetrics& metrics = fonts::Metrics(font);
  const std::string_view run(text == nullptr ? "" : text, length);
  const int width = RunWidth(font, run, dx);

  const bool updateCp = (state.textAlign & TA_UPDATECP) != 0;
  // With TA_UPDATECP the DC's current position replaces the x and y arguments, so this must come
  // before the alignment shifts below.
  if (updateCp) {
    x = state.position.x;
    y = state.position.y;
  }
  // The alignment values share bits: TA_CENTER (6) contains TA_RIGHT (2), and TA_BASELINE (24)
  // contains TA_BOTTOM (8). The larger value therefore serves as the mask, and the result is
  // compared for equality instead of testing single bits.
  const UINT horizontal = state.textAlign & TA_CENTER;
  if (horizontal == TA_CENTER) x -= width / 2;
  else if (horizontal == TA_RIGHT) x -= width;
  const UINT vertical = state.textAlign & TA_BASELINE;
  int top = y;
  if (vertical == TA_BASELINE) top = y - metrics.ascent;
  else if (vertical == TA_BOTTOM) top = y - metrics.height;

  if ((options & ETO_OPAQUE) != 0) {
    const PixelRect area = rect != nullptr ? FromRect(*rect) : PixelRect{x, top, x + width, top + metrics.height};
    FillPixels(target.surface, target.clip, area, state.bkColor);
  }
  // This narrows the clip of this call's target before DrawRun, so the glyphs, the cell fill and
  // the underlines are all cut to the rectangle.
  if ((options & ETO_CLIPPED) != 0 && rect != nullptr) target.clip = Intersect(target.clip, FromRect(*rect));

  const LOGFONTA* lf = DcLogFont(state);
  RunStyle style;
  style.textColor = state.textColor;
  style.bkColor = state.bkColor;
  style.opaqueCell = state.bkMode == OPAQUE;
  style.underline = lf != nullptr && lf->lfUnderline;
  style.strikeOut = lf != nullptr && lf->lfStrikeOut;
  DrawRun(target, font, x, top, run, dx, style);
  if (updateCp && horizontal == TA_LEFT) state.position.x = x + width;
  EndDraw(target);
  return TRUE;
}

BOOL WINAPI TextOutA(HDC dc, int x, int y, LPCSTR text, int length) {
  // A negative length must be stopped before the conversion to UINT, where -1 would become
  // 4294967295 characters.
  if (length < 0) return FALSE;
  return ExtTextOutA(dc, x, y, 0, nullptr, text, UINT(length), nullptr);
}
