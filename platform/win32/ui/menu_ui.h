// What the menu bar, its popups and the menu loop share.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace platform::win32::ui {

// The bar's entries, in strip coordinates.
std::vector<RECT> LayOutMenuBar(HWND window);
// The window manager's strip painter: the bar, with the open entry lit.
void PaintMenuBar(HWND window);

// What the menu loop is doing, for the painter.
struct MenuTracking {
  HWND window = nullptr;
  int barItem = -1;  // lit entry of the bar
};
MenuTracking& Tracking();

// The popup of a bar entry: a top-level window owned by `owner`.
HWND CreateMenuPopup(HWND owner, HMENU menu, POINT screenTopLeft);
void SetPopupSelection(HWND popup, int index);
int PopupSelection(HWND popup);
// The item under a screen point (separators included), -1 outside.
int PopupItemAt(HWND popup, POINT screen);
HMENU PopupMenuOf(HWND popup);

// The text of an item before the tab, and the shortcut text after it.
std::string ItemLabel(const std::string& text);
std::string ItemShortcut(const std::string& text);

// The menu loop (the window manager's hook for SC_KEYMENU / SC_MOUSEMENU).
void RunMenuLoop(HWND window, WPARAM command, LPARAM lParam);

}  // namespace platform::win32::ui
