// DialogBoxParamA, EndDialog and DefDlgProcA: modal dialogs from templates.
//
// Layout: dialog units become pixels through the template font's base
// units (x · baseX / 4, y · baseY / 8). DS_CENTER centres the dialog over its
// owner window (on the screen when it has none) rather than on the owner's
// display: the program's dialog is meant to sit over its main window.
//
// The modal loop dispatches every window's messages (the paused main window
// keeps repainting) and hands the dialog's keys to IsDialogMessageA first.
#include "platform/win32/ui/dialog.h"

#include <algorithm>
#include <map>

#include "platform/backends/host.h"
#include "platform/win32/resource_types.h"
#include "platform/win32/ui/control_classes.h"
#include "platform/win32/ui/host_window_sync.h"
#include "platform/win32/ui/ui_draw.h"
#include "platform/win32/ui/ui_style.h"
#include "platform/win32/window_internal.h"

namespace platform::win32::ui {
namespace {

std::map<HWND, DialogState>& Dialogs() {
  static std::map<HWND, DialogState> dialogs;
  return dialogs;
}

RECT ScreenArea() {
  host::Host& host = host::CurrentHost();
  host::Rect d{0, 0, 1024, 768};
  if (host.DisplayCount() > 0) d = host.Display(0).bounds;
  return RECT{d.x, d.y, d.x + d.width, d.y + d.height};
}

POINT PlaceDialog(const DialogDescription& description, HWND owner) {
  const RECT screen = ScreenArea();
  POINT at{};
  if (description.centred) {
    RECT around = screen;
    if (owner != nullptr) GetWindowRect(owner, &around);
    at = POINT{(around.left + around.right - description.client.cx) / 2, (around.top + around.bottom - description.client.cy) / 2};
  } else {
    POINT origin{screen.left, screen.top};
    if (owner != nullptr) origin = ClientOriginOnScreen(owner);
    at = POINT{origin.x + description.offset.x, origin.y + description.offset.y};
  }
  // Keep it on the screen.
  at.x = std::clamp<LONG>(at.x, screen.left, std::max<LONG>(screen.left, screen.right - description.client.cx));
  at.y = std::clamp<LONG>(at.y, screen.top, std::max<LONG>(screen.top, screen.bottom - description.client.cy));
  return at;
}

HWND FirstTabStop(HWND dialog) {
  for (HWND c = GetWindow(dialog, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT))
    if (IsTabStop(c)) return c;
  return nullptr;
}

// One message of the modal loop; false when WM_QUIT arrived (posted again
// so that the program's own loop ends too).
bool PumpDialogMessage(HWND dialog) {
  MSG msg{};
  if (GetMessageA(&msg, nullptr, 0, 0) <= 0) {
    PostQuitMessage(static_cast<int>(msg.wParam));
    return false;
  }
  if (IsWindow(dialog) && IsDialogMessageA(dialog, &msg)) return true;
  TranslateMessage(&msg);
  DispatchMessageA(&msg);
  return true;
}

void SaveFocus(HWND dialog) {
  HWND focus = GetFocus();
  if (focus != nullptr && IsChild(dialog, focus))
    if (DialogState* s = FindDialogState(dialog)) s->lastFocus = focus;
}

void RestoreFocus(HWND dialog) {
  DialogState* s = FindDialogState(dialog);
  HWND target = s != nullptr && IsWindow(s->lastFocus) && IsWindowEnabled(s->lastFocus) ? s->lastFocus
                                                                                         : FirstTabStop(dialog);
  if (target != nullptr) SetFocus(target);
}

LRESULT DefaultDialogHandling(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE:
      // The title bar's close and the system menu's Close mean Cancel.
      SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                   reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
      return 0;
    case WM_ERASEBKGND: {
      RECT client;
      GetClientRect(dialog, &client);
      FillSolid(reinterpret_cast<HDC>(wParam), client, kFaceColor);
      return 1;
    }
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) SaveFocus(dialog);
      else RestoreFocus(dialog);
      return 0;
    case WM_SETFOCUS: RestoreFocus(dialog); return 0;
    case WM_KILLFOCUS: return 0;
    case DM_GETDEFID: return MAKELONG(IDOK, DC_HASDEFID);
    case WM_NCDESTROY: Dialogs().erase(dialog); return 0;
    default: return DefWindowProcA(dialog, message, wParam, lParam);
  }
}

}  // namespace

DialogState* FindDialogState(HWND dialog) {
  auto it = Dialogs().find(dialog);
  return it == Dialogs().end() ? nullptr : &it->second;
}

bool IsTabStop(HWND control) {
  const LONG style = GetWindowLongA(control, GWL_STYLE);
  return (style & WS_TABSTOP) && (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

SIZE DialogBaseUnits(HFONT font) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, font);
  SIZE extent{};
  GetTextExtentPoint32A(dc, kAlphabet, 52, &extent);
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  DeleteDC(dc);
  return SIZE{std::max<LONG>(1, (extent.cx / 26 + 1) / 2), std::max<LONG>(1, tm.tmHeight)};
}

INT_PTR RunModalDialog(const DialogDescription& description, HWND owner, DLGPROC proc, LPARAM initParam, HINSTANCE instance) {
  if (!RegisterUiClasses()) return -1;
  if (owner != nullptr) {
    if (!IsWindow(owner)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return -1;
    }
    owner = GetAncestor(owner, GA_ROOT);
    AdoptHostPlacement(owner);  // centred over where it really is
  }
  const POINT at = PlaceDialog(description, owner);
  HWND dialog = CreateWindowExA(description.exStyle, kDialogClass, description.caption.c_str(), description.style & ~WS_VISIBLE, at.x,
                                at.y, description.client.cx, description.client.cy, owner, nullptr, instance, nullptr);
  if (dialog == nullptr) return -1;
  DialogState& state = Dialogs()[dialog];
  state.font = description.font;
  state.baseUnits = description.baseUnits;

  for (const DialogItemDescription& item : description.items) {
    const RECT& r = item.rect;
    HWND control = CreateWindowExA(item.exStyle, item.className.c_str(), item.text.c_str(), item.style | WS_CHILD,
                                   r.left, r.top, r.right - r.left, r.bottom - r.top, dialog,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(item.id)), instance, nullptr);
    if (control == nullptr) {
      DestroyWindow(dialog);
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return -1;
    }
    SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(description.font), FALSE);
  }

  const bool ownerWasEnabled = owner != nullptr && IsWindowEnabled(owner);
  if (ownerWasEnabled) EnableWindow(owner, FALSE);

  if (DialogState* s = FindDialogState(dialog)) s->proc = proc;
  HWND first = FirstTabStop(dialog);
  const INT_PTR focusDefault =
      proc ? proc(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), initParam) : TRUE;
  if (DialogState* s = FindDialogState(dialog)) {
    if (focusDefault) s->lastFocus = first;
    else SaveFocus(dialog);  // the procedure chose the focus itself
  }
  if (IsWindow(dialog) && !(FindDialogState(dialog) && FindDialogState(dialog)->ended)) {
    ShowWindow(dialog, SW_SHOW);
    RestoreFocus(dialog);
    UpdateWindow(dialog);
  }

  INT_PTR result = 0;  // WM_QUIT ends the dialog without a result
  while (IsWindow(dialog)) {
    DialogState* s = FindDialogState(dialog);
    if (s == nullptr) break;
    if (s->ended) {
      result = s->result;
      break;
    }
    if (!PumpDialogMessage(dialog)) break;
  }
  // The owner is enabled first so that it gets the activation back.
  if (ownerWasEnabled && IsWindow(owner)) EnableWindow(owner, TRUE);
  if (IsWindow(dialog)) DestroyWindow(dialog);
  return result;
}

}  // namespace platform::win32::ui

using namespace platform::win32;
using namespace platform::win32::ui;

INT_PTR WINAPI DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM initParam) {
  const res::DialogResource* tmpl = res::FindDialog(templateName);
  if (tmpl == nullptr) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return -1;
  }
  DialogDescription description;
  description.caption = tmpl->caption;
  description.style = tmpl->style;
  description.exStyle = tmpl->exStyle;
  description.font = (tmpl->style & DS_SETFONT) ? DialogFont(tmpl->fontFace, tmpl->fontPointSize) : UiFont();
  description.baseUnits = DialogBaseUnits(description.font);
  const LONG bx = description.baseUnits.cx, by = description.baseUnits.cy;
  auto px = [bx](int x) { return MulDiv(x, bx, 4); };
  auto py = [by](int y) { return MulDiv(y, by, 8); };
  description.client = SIZE{px(tmpl->cx), py(tmpl->cy)};
  description.offset = POINT{px(tmpl->x), py(tmpl->y)};
  description.centred = (tmpl->style & DS_CENTER) != 0;
  for (const res::DialogItemTemplate& item : tmpl->items) {
    DialogItemDescription itemDescription;
    itemDescription.className = item.className;
    itemDescription.text = item.text;
    itemDescription.id = item.id;
    itemDescription.style = item.style;
    itemDescription.exStyle = item.exStyle;
    itemDescription.rect = RECT{px(item.x), py(item.y), px(item.x + item.cx), py(item.y + item.cy)};
    description.items.push_back(std::move(itemDescription));
  }
  return RunModalDialog(description, owner, proc, initParam, instance);
}

BOOL WINAPI EndDialog(HWND dialog, INT_PTR result) {
  DialogState* s = FindDialogState(dialog);
  if (s == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  s->ended = true;
  s->result = result;
  PostMessageA(dialog, WM_NULL, 0, 0);  // a loop waiting for input looks again
  return TRUE;
}

LRESULT WINAPI DefDlgProcA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  DialogState* s = FindDialogState(dialog);
  if (s != nullptr && s->proc != nullptr) {
    DLGPROC proc = s->proc;
    if (INT_PTR handled = proc(dialog, message, wParam, lParam)) {
      if (message == WM_NCDESTROY) Dialogs().erase(dialog);
      return handled;
    }
  }
  if (!IsWindow(dialog)) return 0;
  return DefaultDialogHandling(dialog, message, wParam, lParam);
}
