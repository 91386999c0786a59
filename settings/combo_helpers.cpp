// Combo box helpers of the settings dialog. Each looks the control up
// afresh, so they work on whatever dialog window is current.
#include "settings/settings_dialog.h"

namespace {
// Texts this long or longer are never compared.
constexpr int kItemTextCapacity = 200;
}  // namespace

// Uses the index the control returns rather than the old count, so the data lands on the right
// item even if the combo sorts its entries.
void SettingsDialog::AddComboItem(int id, DWORD_PTR data, const char* text) {
  HWND combo = GetDlgItem(dialogWindow, id);
  const LRESULT index = SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  SendMessageA(combo, CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data));
}

// Picks the first item whose data matches and leaves the selection alone if none does.
// CB_SETCURSEL sends no notification, so one is posted by hand; being posted, it runs its handler
// after the current one has returned.
void SettingsDialog::SelectComboItemByData(int id, DWORD_PTR data) {
  HWND combo = GetDlgItem(dialogWindow, id);
  const LRESULT count = SendMessageA(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT index = 0; index < count; ++index) {
    if (static_cast<DWORD_PTR>(SendMessageA(combo, CB_GETITEMDATA, static_cast<WPARAM>(index), 0)) == data) {
      SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
      PostMessageA(dialogWindow, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
      return;
    }
  }
}

void SettingsDialog::SelectComboItemByIndex(int id, int index) {
  HWND combo = GetDlgItem(dialogWindow, id);
  SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  PostMessageA(dialogWindow, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
}

DWORD_PTR SettingsDialog::SelectedComboData(int id) {
  HWND combo = GetDlgItem(dialogWindow, id);
  const LRESULT index = SendMessageA(combo, CB_GETCURSEL, 0, 0);
  // No selection gives 0, the same as an item whose data is 0. Callers that expect a record read
  // it as a null pointer.
  if (index < 0) return 0;
  return static_cast<DWORD_PTR>(SendMessageA(combo, CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
}

bool SettingsDialog::ComboHasSelection(int id) {
  return SendMessageA(GetDlgItem(dialogWindow, id), CB_GETCURSEL, 0, 0) >= 0;
}

int SettingsDialog::ComboItemCount(int id) {
  return static_cast<int>(SendMessageA(GetDlgItem(dialogWindow, id), CB_GETCOUNT, 0, 0));
}

void SettingsDialog::ClearCombo(int id) { SendMessageA(GetDlgItem(dialogWindow, id), CB_RESETCONTENT, 0, 0); }

bool SettingsDialog::ComboHasText(int id, const char* text) {
  HWND combo = GetDlgItem(dialogWindow, id);
  const LRESULT count = SendMessageA(combo, CB_GETCOUNT, 0, 0);
  char strItem[kItemTextCapacity];
  for (LRESULT index = 0; index < count; ++index) {
    const LRESULT length = SendMessageA(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    // The length excludes the terminator, so 199 characters are the most that fit in the 200-byte
    // buffer.
    if (length < 0 || length >= kItemTextCapacity) continue;
    SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(strItem));
    if (lstrcmpA(strItem, text) == 0) return true;
  }
  return false;
}

void SettingsDialog::SelectRememberedItem(int id, std::optional<DWORD_PTR> remembered) {
  if (remembered.has_value()) SelectComboItemByData(id, *remembered);
  // Falls back to the first item when the remembered one is absent. An empty combo posts nothing,
  // so the handlers that would follow don't run.
  if (!ComboHasSelection(id) && ComboItemCount(id) > 0) SelectComboItemByIndex(id, 0);
}
