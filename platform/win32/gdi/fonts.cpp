// Font objects and text measurement: CreateFontA, GetTextMetricsA,
// GetTextExtentPoint32A.
//
// Sizes follow GDI's rules (negative height = em height, positive = cell
// height, 0 = default); the width, escapement and orientation requests are
// accepted and ignored, as are charset, precision and pitch: every face is
// drawn upright at its natural width in Windows-1252.
#include <windows.h>

#include <algorithm>
#include <cstring>

#include "platform/win32/gdi/text.h"

namespace platform::win32::gdi {

// Opens the sized font on first use and keeps its id in the Font object, so later calls skip the
// lookup. When opening yields kNoFont nothing is cached, and the next call tries again.
fonts::FontId FontIdOf(HGDIOBJ handle) {
  Font* font = Lookup<Font>(handle);
  if (font == nullptr) return fonts::kNoFont;
  if (font->fontId == fonts::kNoFont) {
    const LOGFONTA& lf = font->logFont;
    fonts::FontRequest request;
    request.family.assign(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE));
    request.height = lf.lfHeight;
    // FW_DONTCARE is 0, which would otherwise be passed on as a real weight.
    request.weight = lf.lfWeight == FW_DONTCARE ? FW_NORMAL : lf.lfWeight;
    request.italic = lf.lfItalic != 0;
    request.antialiased = lf.lfQuality != NONANTIALIASED_QUALITY;
    font->fontId = fonts::OpenFont(request);
  }
  return font->fontId;
}

fonts::FontId DcFontId(const DeviceContext& dc) {
  const fonts::FontId id = FontIdOf(dc.font);
  // A selected font that cannot be opened is replaced by the system font. That may fail too, so
  // callers still check for kNoFont.
  return id != fonts::kNoFont ? id : FontIdOf(StockObject(SYSTEM_FONT));
}

// Describes the font as requested, even when DcFontId has fallen back to the system font;
// underline and strikeout therefore still follow the selected font.
const LOGFONTA* DcLogFont(const DeviceContext& dc) {
  const Font* font = Lookup<Font>(dc.font);
  return font ? &font->logFont : nullptr;
}

// `dx`, when given, replaces the glyph advances and must hold one entry per character. Tabs count
// as ordinary glyphs here, unlike in DrawTextA's layout.
int RunWidth(fonts::FontId font, std::string_view text, const INT* dx) {
  int width = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    width += dx != nullptr ? dx[i] : fonts::GlyphFor(font, static_cast<unsigned char>(text[i])).advance;
  }
  return width;
}

}  // namespace platform::win32::gdi

using namespace platform::win32::gdi;
namespace fonts = platform::fonts;

HFONT WINAPI CreateFontIndirectA(const LOGFONTA* font) {
  if (font == nullptr) return nullptr;
  Font object;
  object.logFont = *font;
  // The caller's name may fill all 32 characters without a terminator; GetTextMetricsA and the
  // other users work from this terminated copy. The face is not opened here, so an unknown name
  // still gives a valid handle.
  object.logFont.lfFaceName[LF_FACESIZE - 1] = '\0';
  return static_cast<HFONT>(AddObject(std::move(object)));
}

HFONT WINAPI CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                         DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                         DWORD quality, DWORD pitchAndFamily, LPCSTR faceName) {
  // Zeroed first, so the name stays terminated after the 31-character copy below and is empty when
  // `faceName` is null.
  LOGFONTA font{};
  font.lfHeight = height;
  font.lfWidth = width;
  font.lfEscapement = escapement;
  font.lfOrientation = orientation;
  font.lfWeight = weight;
  // Compared with zero before narrowing, since a plain cast would turn a value such as 0x100 into
  // 0.
  font.lfItalic = BYTE(italic != 0);
  font.lfUnderline = BYTE(underline != 0);
  font.lfStrikeOut = BYTE(strikeOut != 0);
  font.lfCharSet = BYTE(charSet);
  font.lfOutPrecision = BYTE(outPrecision);
  font.lfClipPrecision = BYTE(clipPrecision);
  font.lfQuality = BYTE(quality);
  font.lfPitchAndFamily = BYTE(pitchAndFamily);
  if (faceName != nullptr) std::strncpy(font.lfFaceName, faceName, LF_FACESIZE - 1);
  return CreateFontIndirectA(&font);
}

BOOL WINAPI GetTextMetricsA(HDC dc, LPTEXTMETRICA metrics) {
  const DeviceContext* state = LookupDc(dc);
  if (state == nullptr || metrics == nullptr) return FALSE;
  const fonts::FontId id = DcFontId(*state);
  if (id == fonts::kNoFont) return FALSE;
  const fonts::FontMetrics& m = fonts::Metrics(id);
  const LOGFONTA* lf = DcLogFont(*state);
  *metrics = TEXTMETRICA{};
  metrics->tmHeight = m.height;
  metrics->tmAscent = m.ascent;
  metrics->tmDescent = m.descent;
  metrics->tmInternalLeading = m.internalLeading;
  metrics->tmExternalLeading = m.externalLeading;
  metrics->tmAveCharWidth = m.averageCharWidth;
  metrics->tmMaxCharWidth = m.maxCharWidth;
  metrics->tmWeight = m.weight;
  metrics->tmDigitizedAspectX = 96;
  metrics->tmDigitizedAspectY = 96;
  metrics->tmFirstChar = 0x20;
  metrics->tmLastChar = 0xFF;
  metrics->tmDefaultChar = 0x1F;
  metrics->tmBreakChar = 0x20;
  metrics->tmItalic = m.italic ? 0xFF : 0;
  // Underline and strikeout are taken from the requested font, while the sizes above come from the
  // opened one.
  metrics->tmUnderlined = lf != nullptr && lf->lfUnderline ? 0xFF : 0;
  metrics->tmStruckOut = lf != nullptr && lf->lfStrikeOut ? 0xFF : 0;
  const BYTE family = m.fixedPitch ? FF_MODERN : m.serif ? FF_ROMAN : FF_SWISS;
  // TMPF_FIXED_PITCH has the reverse of its apparent meaning: the bit is set for variable-pitch
  // fonts. A fixed-pitch face gives 0x36, a proportional sans-serif one 0x27.
  metrics->tmPitchAndFamily = BYTE((m.fixedPitch ? 0 : TMPF_FIXED_PITCH) | TMPF_VECTOR | TMPF_TRUETYPE | family);
  metrics->tmCharSet = ANSI_CHARSET;
  return TRUE;
}

BOOL WINAPI GetTextExtentPoint32A(HDC dc, LPCSTR text, int length, LPSIZE size) {
  const DeviceContext* state = LookupDc(dc);
  // Null text is allowed with length 0; the result is then width 0 with the full font height.
  if (state == nullptr || size == nullptr || length < 0 || (text == nullptr && length > 0)) return FALSE;
  const fonts::FontId id = DcFontId(*state);
  if (id == fonts::kNoFont) return FALSE;
  size->cx = RunWidth(id, std::string_view(text == nullptr ? "" : text, std::size_t(length)), nullptr);
  size->cy = fonts::Metrics(id).height;
  return TRUE;
}

int WINAPI GetTextFaceA(HDC dc, int bufferSize, LPSTR faceName) {
  const DeviceContext* state = LookupDc(dc);
  if (state == nullptr) return 0;
  const LOGFONTA* lf = DcLogFont(*state);
  const char* name = lf != nullptr ? lf->lfFaceName : "System";
  const int length = int(strnlen(name, LF_FACESIZE));
  // A null buffer asks for the size needed, terminator included, while the copy below returns the
  // count without it: for "System", 7 against 6.
  if (faceName == nullptr) return length + 1;
  if (bufferSize <= 0) return 0;
  // Leaves room for the terminator: a 4-byte buffer receives "Sys" and the result is 3.
  const int copied = std::min(length, bufferSize - 1);
  std::memcpy(faceName, name, std::size_t(copied));
  faceName[copied] = '\0';
  return copied;
}
