// What the combo box and its dropped list share.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace platform::win32::ui {

struct ComboItem {
  std::string text;
  LPARAM data = 0;  // pointer-sized: programs store record pointers
};

struct ComboState {
  HFONT font = nullptr;
  std::vector<ComboItem> items;
  int selected = CB_ERR;
  int droppedHeight = 0;   // the template's height: field plus list
  bool dropped = false;
  HWND list = nullptr;     // the dropped list's popup window
  int hot = -1;            // item under the pointer / keyboard in the list
  int top = 0;             // first item shown in the list
  int visibleRows = 0;
  bool openedByClick = false;  // the click that dropped the list is still down
};

// The list's geometry inside its popup (client coordinates).
int ComboItemHeight(HWND combo);
bool ComboListHasScrollBar(const ComboState& s);
RECT ComboListItemsRect(HWND list, const ComboState& s);
RECT ComboListScrollRect(HWND list, const ComboState& s);

// Creates / destroys the list popup for a combo box (combo_list.cpp).
HWND CreateComboList(HWND combo, const RECT& screenRect);

}  // namespace platform::win32::ui
