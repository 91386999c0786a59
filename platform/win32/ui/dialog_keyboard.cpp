// The dialog manager's keyboard: IsDialogMessageA and the tab / group
// order. A control keeps the keys it asks for through WM_GETDLGCODE (a
// dropped combo box takes Enter and Esc; combo boxes take the arrows).
//
// Tab and Shift+Tab walk every usable WS_TABSTOP control in template order,
// cycling; a group (WS_GROUP up to the next WS_GROUP; every label starts
// one) matters to Tab only as a radio group, which is one stop that lands
// on its checked button. The arrows move inside a group.
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <vector>

#include "platform/win32/ui/control_classes.h"
#include "platform/win32/ui/dialog.h"
#include "platform/win32/ui/ui_draw.h"

namespace platform::win32::ui {
namespace {

std::vector<HWND> Controls(HWND dialog) {
  std::vector<HWND> out;
  for (HWND c = GetWindow(dialog, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) out.push_back(c);
  return out;
}

bool Usable(HWND control) {
  const LONG style = GetWindowLongA(control, GWL_STYLE);
  return (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

bool StartsGroup(HWND control) { return (GetWindowLongA(control, GWL_STYLE) & WS_GROUP) != 0; }

LRESULT DialogCode(HWND control, const MSG* msg) {
  if (control == nullptr) return 0;
  return SendMessageA(control, WM_GETDLGCODE, msg ? msg->wParam : 0, reinterpret_cast<LPARAM>(msg));
}

// The members of `control`'s group, in order.
std::vector<HWND> GroupOf(HWND dialog, HWND control) {
  std::vector<HWND> group;
  bool found = false;
  for (HWND c : Controls(dialog)) {
    if (StartsGroup(c)) {
      if (found) break;
      group.clear();
    }
    group.push_back(c);
    if (c == control) found = true;
  }
  return found ? group : std::vector<HWND>{};
}

// What Tab leaves as one stop: the radio buttons of `control`'s group
// together, any other control alone. Empty for a window not in the dialog.
std::vector<HWND> TabStopUnitOf(HWND dialog, HWND control) {
  if (control == nullptr || GetParent(control) != dialog) return {};
  if (!(DialogCode(control, nullptr) & DLGC_RADIOBUTTON)) return {control};
  std::vector<HWND> radios;
  for (HWND c : GroupOf(dialog, control))
    if (DialogCode(c, nullptr) & DLGC_RADIOBUTTON) radios.push_back(c);
  return radios;
}

// Tab into a radio group lands on its checked button.
HWND CheckedRadioOfGroup(HWND dialog, HWND control) {
  if (!(DialogCode(control, nullptr) & DLGC_RADIOBUTTON)) return control;
  for (HWND c : GroupOf(dialog, control))
    if (Usable(c) && (DialogCode(c, nullptr) & DLGC_RADIOBUTTON) && SendMessageA(c, BM_GETCHECK, 0, 0) == BST_CHECKED)
      return c;
  return control;
}

void FocusControl(HWND dialog, HWND control) {
  if (control == nullptr) return;
  SetFocus(control);
  if (DialogState* s = FindDialogState(dialog)) s->lastFocus = control;
}

void SendCommand(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  if (control != nullptr && !IsWindowEnabled(control)) return;
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), reinterpret_cast<LPARAM>(control));
}

// Alt + a letter (or the letter alone where the focus takes no characters):
// a label gives the focus to the next control that takes it; a button is
// pressed.
bool OnMnemonic(HWND dialog, char letter) {
  const char wanted = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  const std::vector<HWND> controls = Controls(dialog);
  for (std::size_t i = 0; i < controls.size(); ++i) {
    HWND c = controls[i];
    if (!(GetWindowLongA(c, GWL_STYLE) & WS_VISIBLE) || MnemonicOf(WindowText(c)) != wanted) continue;
    const LRESULT code = DialogCode(c, nullptr);
    if (code & DLGC_STATIC) {
      for (std::size_t j = i + 1; j < controls.size(); ++j) {
        if (!Usable(controls[j]) || (DialogCode(controls[j], nullptr) & DLGC_STATIC)) continue;
        FocusControl(dialog, controls[j]);
        return true;
      }
      return true;
    }
    if (!Usable(c)) return true;
    FocusControl(dialog, c);
    if (code & (DLGC_BUTTON | DLGC_RADIOBUTTON)) SendMessageA(c, BM_CLICK, 0, 0);
    return true;
  }
  return false;
}

// The next member of the focus's group that can hold the focus: a label
// shares its group with the controls after it but never takes the focus.
void OnArrow(HWND dialog, HWND focus, bool previous) {
  HWND next = focus;
  do {
    next = GetNextDlgGroupItem(dialog, next, previous ? TRUE : FALSE);
  } while (next != nullptr && next != focus && (DialogCode(next, nullptr) & DLGC_STATIC));
  if (next == nullptr || next == focus) return;
  FocusControl(dialog, next);
  if ((DialogCode(next, nullptr) & DLGC_RADIOBUTTON) && SendMessageA(next, BM_GETCHECK, 0, 0) != BST_CHECKED)
    SendMessageA(next, BM_CLICK, 0, 0);
}

bool OnKeyDown(HWND dialog, HWND focus, const MSG& msg, LRESULT code) {
  switch (msg.wParam) {
    case VK_TAB:
      if (code & DLGC_WANTTAB) return false;
      FocusControl(dialog, GetNextDlgTabItem(dialog, focus, (GetKeyState(VK_SHIFT) & 0x8000) ? TRUE : FALSE));
      return true;
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
      if (code & DLGC_WANTARROWS) return false;
      OnArrow(dialog, focus, msg.wParam == VK_LEFT || msg.wParam == VK_UP);
      return true;
    case VK_RETURN: {
      // The focused push button, else the default one.
      int id = LOWORD(SendMessageA(dialog, DM_GETDEFID, 0, 0));
      if (focus != nullptr && (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) id = GetDlgCtrlID(focus);
      SendCommand(dialog, id);
      return true;
    }
    case VK_ESCAPE: SendCommand(dialog, IDCANCEL); return true;
    default: return false;
  }
}

}  // namespace
}  // namespace platform::win32::ui

using namespace platform::win32::ui;

BOOL WINAPI IsDialogMessageA(HWND dialog, LPMSG msg) {
  if (msg == nullptr || !IsWindow(dialog)) return FALSE;
  if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) return FALSE;
  HWND focus = GetFocus();
  if (focus != nullptr && !IsChild(dialog, focus)) focus = nullptr;
  const LRESULT code = msg->hwnd != dialog ? DialogCode(msg->hwnd, msg) : 0;
  bool handled = false;
  if (!(code & DLGC_WANTALLKEYS)) {
    switch (msg->message) {
      case WM_KEYDOWN: handled = OnKeyDown(dialog, focus, *msg, code); break;
      case WM_SYSCHAR: handled = OnMnemonic(dialog, static_cast<char>(msg->wParam)); break;
      case WM_CHAR:
        if (!(code & DLGC_WANTCHARS) && std::isalnum(static_cast<unsigned char>(msg->wParam)))
          handled = OnMnemonic(dialog, static_cast<char>(msg->wParam));
        break;
      default: break;
    }
  }
  if (!handled) {
    TranslateMessage(msg);
    DispatchMessageA(msg);
  }
  return TRUE;
}

HWND WINAPI GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  if (!IsWindow(dialog)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  const std::vector<HWND> controls = Controls(dialog);
  const std::vector<HWND> stop = TabStopUnitOf(dialog, control);
  auto inStop = [&stop](HWND c) { return std::find(stop.begin(), stop.end(), c) != stop.end(); };
  std::size_t first = 0, last = 0;
  bool found = false;
  for (std::size_t i = 0; i < controls.size(); ++i) {
    if (!inStop(controls[i])) continue;
    if (!found) first = i;
    last = i;
    found = true;
  }
  // Every control once, in template order, cycling: onwards from just past
  // the current stop (from the start or the end without one).
  const std::size_t n = controls.size();
  for (std::size_t k = 0; k < n; ++k) {
    std::size_t i = previous ? n - 1 - k : k;
    if (found) i = previous ? (first + n - 1 - k) % n : (last + 1 + k) % n;
    HWND c = controls[i];
    if (!inStop(c) && IsTabStop(c)) return CheckedRadioOfGroup(dialog, c);
  }
  return found ? control : nullptr;
}

HWND WINAPI GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
  if (!IsWindow(dialog)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  std::vector<HWND> members;
  for (HWND c : GroupOf(dialog, control))
    if (c == control || Usable(c)) members.push_back(c);
  if (members.empty()) return control;
  std::size_t at = 0;
  for (std::size_t i = 0; i < members.size(); ++i)
    if (members[i] == control) at = i;
  const std::size_t n = members.size();
  return members[previous ? (at + n - 1) % n : (at + 1) % n];
}
