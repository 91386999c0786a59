// Dialog item helpers: finding controls, their text and check state.
// None of the check calls notifies the dialog.
#include <windows.h>

#include "platform/win32/ui/dialog.h"

using namespace platform::win32::ui;

// Walks the direct children in sibling order and returns the first match, so when several controls
// share an id (DialogItemDescription defaults to -1) the later ones cannot be reached this way.
HWND WINAPI GetDlgItem(HWND dialog, int id) {
  if (!IsWindow(dialog)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  for (HWND c = GetWindow(dialog, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT))
    if (static_cast<int>(GetWindowLongPtrA(c, GWLP_ID)) == id) return c;
  SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
  return nullptr;
}

int WINAPI GetDlgCtrlID(HWND control) {
  if (!IsWindow(control)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  // The menu argument of CreateWindowExA is a control id for a child window but a menu handle for
  // other windows, so without WS_CHILD there is no id to report.
  if (!(GetWindowLongA(control, GWL_STYLE) & WS_CHILD)) return 0;
  return static_cast<int>(GetWindowLongPtrA(control, GWLP_ID));
}

LRESULT WINAPI SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND control = GetDlgItem(dialog, id);
  // A 0 may be the control's own answer or mean that no control was found; in the second case
  // GetDlgItem has set the last error.
  return control ? SendMessageA(control, message, wParam, lParam) : 0;
}

BOOL WINAPI SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
  HWND control = GetDlgItem(dialog, id);
  return control ? SetWindowTextA(control, text) : FALSE;
}

UINT WINAPI GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size) {
  // Emptied before the lookup, so a missing control leaves the caller an empty string instead of
  // stale text.
  if (buffer != nullptr && size > 0) buffer[0] = '\0';
  HWND control = GetDlgItem(dialog, id);
  return control ? static_cast<UINT>(GetWindowTextA(control, buffer, size)) : 0;
}

BOOL WINAPI CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND control = GetDlgItem(dialog, id);
  if (control == nullptr) return FALSE;
  SendMessageA(control, BM_SETCHECK, check, 0);
  return TRUE;
}

BOOL WINAPI CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId) {
  if (!IsWindow(dialog) || firstId > lastId) {
    SetLastError(IsWindow(dialog) ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Gaps in the id range are skipped, and a checkId outside it leaves every button found
  // unchecked. With 10 to 12 and checkId 11, 10 and 12 are cleared and 11 is set.
  for (int id = firstId; id <= lastId; ++id)
    if (HWND control = GetDlgItem(dialog, id))
      SendMessageA(control, BM_SETCHECK, id == checkId ? BST_CHECKED : BST_UNCHECKED, 0);
  return TRUE;
}

UINT WINAPI IsDlgButtonChecked(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  return control ? static_cast<UINT>(SendMessageA(control, BM_GETCHECK, 0, 0)) : 0;
}

BOOL WINAPI MapDialogRect(HWND dialog, LPRECT rect) {
  const DialogState* s = FindDialogState(dialog);
  if (s == nullptr || rect == nullptr) {
    SetLastError(s ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // The same scaling as in DialogBoxParamA, so mapped rectangles line up with the template's
  // controls. With base units of 6 by 13, x = 40 becomes 60 and y = 8 becomes 13; MulDiv rounds to
  // nearest.
  rect->left = MulDiv(rect->left, s->baseUnits.cx, 4);
  rect->right = MulDiv(rect->right, s->baseUnits.cx, 4);
  rect->top = MulDiv(rect->top, s->baseUnits.cy, 8);
  rect->bottom = MulDiv(rect->bottom, s->baseUnits.cy, 8);
  return TRUE;
}

BOOL WINAPI MessageBeep(UINT) { return TRUE; }
