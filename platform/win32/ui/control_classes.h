// The window classes of the visible window system, and what the controls
// share: their per-window state and their notifications.
#pragma once

#include <windows.h>

#include <string>

namespace platform::win32::ui {

constexpr char kStaticClass[] = "STATIC";
constexpr char kButtonClass[] = "BUTTON";
constexpr char kComboBoxClass[] = "COMBOBOX";
constexpr char kComboListClass[] = "ComboLBox";  // a combo box's dropped list
constexpr char kDialogClass[] = "#32770";
constexpr char kMenuPopupClass[] = "#32768";

// Registers every class above once; true when they all exist.
bool RegisterUiClasses();

LRESULT CALLBACK StaticProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ButtonProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ComboBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ComboListProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK MenuPopupProc(HWND, UINT, WPARAM, LPARAM);
// The dialog class's procedure is DefDlgProcA.

// Each control keeps its state object behind the first pointer of its
// window extra bytes: made at WM_NCCREATE, freed at WM_NCDESTROY.
constexpr int kStateExtraBytes = sizeof(void*);

template <typename State>
State* StateOf(HWND window) {
  return reinterpret_cast<State*>(GetWindowLongPtrA(window, 0));
}

template <typename State>
void AttachState(HWND window, State* state) {
  SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(state));
}

template <typename State>
void FreeState(HWND window) {
  delete StateOf<State>(window);
  SetWindowLongPtrA(window, 0, 0);
}

// WM_COMMAND to the control's parent, as a control notifies.
void NotifyParent(HWND control, WORD code);

// The font a control draws with: its WM_SETFONT font or the UI font.
HFONT FontOr(HFONT font);

// The window's text (GetWindowTextA without a length limit).
std::string WindowText(HWND window);

}  // namespace platform::win32::ui
