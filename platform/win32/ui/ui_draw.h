// Drawing helpers shared by the menus, message boxes and controls, on top
// of the platform's GDI.
#pragma once

#include <windows.h>

#include <string>

namespace platform::win32::ui {

// The 9-point UI font (menus, message boxes) and a dialog font of `points`
// in `face`; created once, kept for the process.
HFONT UiFont();
HFONT DialogFont(const std::string& face, int points);

void FillSolid(HDC dc, const RECT& rect, COLORREF color);
void FrameSolid(HDC dc, const RECT& rect, COLORREF color);
// A dotted rectangle just inside `rect`: the keyboard focus.
void DrawFocusDots(HDC dc, const RECT& rect);

// Text in `color` on a transparent background, with DrawTextA's `format`
// ('&' underlines the mnemonic unless DT_NOPREFIX).
void DrawLabel(HDC dc, const std::string& text, RECT rect, UINT format, COLORREF color);
// Width and height of one line of text (mnemonic prefixes removed).
SIZE MeasureLabel(HDC dc, const std::string& text, UINT format = DT_SINGLELINE);

// The character after the single '&' of `text`, upper-cased; 0 when none.
char MnemonicOf(const std::string& text);

// Icons of message boxes, drawn straight into the pixels under `dc`'s
// window at (x, y): a yellow triangle with "!" or a red disc with "X".
enum class BoxIcon { None, Warning, Error };
void DrawBoxIcon(HWND window, BoxIcon icon, int x, int y, int size);

}  // namespace platform::win32::ui
