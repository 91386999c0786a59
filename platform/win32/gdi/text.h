// Text runs: measuring and drawing one line of ANSI text in a DC's font.
// ExtTextOutA and DrawTextA are both built on these.
#pragma once

#include <windows.h>

#include <string_view>

#include "platform/backends/fonts/font_rasterizer.h"
#include "platform/win32/gdi/device_context.h"

namespace platform::win32::gdi {

// The rasteriser's font for a font object (opened on first use), or kNoFont.
fonts::FontId FontIdOf(HGDIOBJ font);
// The DC's selected font, falling back to the system font.
fonts::FontId DcFontId(const DeviceContext& dc);
const LOGFONTA* DcLogFont(const DeviceContext& dc);

// Sum of the advances (or of `dx` when given).
int RunWidth(fonts::FontId font, std::string_view text, const INT* dx);

struct RunStyle {
  COLORREF textColor = 0;
  COLORREF bkColor = 0;
  bool opaqueCell = false;  // fill the run's cell with bkColor first
  bool underline = false;
  bool strikeOut = false;
  std::string_view marks;   // non-zero at each character to underline (mnemonics)
  bool glyphs = true;       // false: only the mnemonic underline (DT_PREFIXONLY)
};

// Draws `text` with its cell's top-left corner at (x, top).
void DrawRun(const DrawTarget& target, fonts::FontId font, int x, int top, std::string_view text, const INT* dx,
             const RunStyle& style);

}  // namespace platform::win32::gdi
