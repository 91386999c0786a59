// Modal dialogs, in pixels: DialogBoxParamA turns a template in dialog
// units into this, and message boxes lay themselves out directly.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace platform::win32::ui {

// One control of a dialog, already in pixels.
struct DialogItemDescription {
  std::string className;
  std::string text;
  int id = -1;
  DWORD style = 0;
  DWORD exStyle = 0;
  RECT rect{};  // in the dialog's client area
};

// A dialog ready to be made: what a template says, in pixels.
struct DialogDescription {
  std::string caption;
  DWORD style = 0;
  DWORD exStyle = 0;
  SIZE client{};
  POINT offset{};        // from the owner's client origin, unless centred
  bool centred = false;  // over the owner (on the screen without one)
  HFONT font = nullptr;
  SIZE baseUnits{};      // the font's dialog base units (MapDialogRect)
  std::vector<DialogItemDescription> items;
};

// Creates the dialog and its controls, disables `owner`, sends
// WM_INITDIALOG, shows it and runs the modal loop until EndDialog.
// Returns EndDialog's value, or -1 when the dialog could not be made.
INT_PTR RunModalDialog(const DialogDescription& dialog, HWND owner, DLGPROC proc, LPARAM initParam,
                       HINSTANCE instance = nullptr);

// The dialog base units of a font: average width of the alphabet and height.
SIZE DialogBaseUnits(HFONT font);

// The state DialogBoxParamA keeps for a dialog window; null for others.
struct DialogState {
  DLGPROC proc = nullptr;
  bool ended = false;
  INT_PTR result = 0;
  HFONT font = nullptr;
  SIZE baseUnits{};
  HWND lastFocus = nullptr;  // given back when the dialog is activated again
};
DialogState* FindDialogState(HWND dialog);

// True for a child control that takes the focus through Tab.
bool IsTabStop(HWND control);

}  // namespace platform::win32::ui
