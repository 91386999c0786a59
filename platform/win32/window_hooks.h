// Where the menu code plugs into the window manager.
//
// The window manager owns the menu strip's geometry; drawing the bar and
// running the menu loop belong to the menu code, which installs these hooks
// at start-up. Until then the strip is painted plain and the keyboard /
// mouse menu requests do nothing.
#pragma once

#include <windows.h>

namespace platform::win32 {

// DefWindowProcA(WM_SYSCOMMAND, SC_KEYMENU or SC_MOUSEMENU): runs the menu
// loop of `window`. `command` is the whole wParam, `lParam` the character
// (SC_KEYMENU: 0 for Alt / F10 alone) or the screen point (SC_MOUSEMENU).
using MenuLoopHook = void (*)(HWND window, WPARAM command, LPARAM lParam);

// Draws the menu bar of `window` into its strip pixels
// (AcquireMenuStripPixels) and reports the change (WindowPixelsChanged).
using MenuStripPainter = void (*)(HWND window);

void SetMenuLoopHook(MenuLoopHook hook);
void SetMenuStripPainter(MenuStripPainter painter);

// Called by the window manager.
void RunMenuLoopHook(HWND window, WPARAM command, LPARAM lParam);
void PaintMenuStrip(HWND window);

}  // namespace platform::win32
