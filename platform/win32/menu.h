// Menu objects: menu bars and popups with their items.
//
// The object model lives here; drawing the bar and the menu loop (other
// files) read it through LookupMenu.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace platform::win32 {

struct MenuItem {
  std::string text;      // with '&' mnemonics and "\t" before the shortcut
  UINT id = 0;           // command id; 0 for separators and popups
  UINT flags = 0;        // MF_SEPARATOR, MF_POPUP, MF_GRAYED, MF_CHECKED, ...
  HMENU subMenu = nullptr;
};

struct Menu {
  bool popup = false;
  std::vector<MenuItem> items;
  HWND window = nullptr;  // the window that shows it as its bar
};

Menu* LookupMenu(HMENU menu);  // null for stale handles

// The window stops showing `menu` (SetMenu of another, DestroyWindow).
void DetachMenu(HMENU menu, HWND window);
void AttachMenu(HMENU menu, HWND window);

}  // namespace platform::win32
