// DialogBoxParamA, EndDialog and DefDlgProcA: modal dialogs from templates.
//
// Layout: dialog units become pixels through the template font's base
// units (x · baseX / 4, y · baseY / 8). DS_CENTER centres the dialog over its
// owner window (on the screen when it has none) rather than on the owner's
// display: the program's dialog is meant to sit over its main window. It
// stays wholly, frame included, on the display that holds its owner.
//
// The modal loop dispatches every window's messages (the paused main window
// keeps repainting) and hands the dialog's keys to IsDialogMessageA first.
// WM_QUIT ends it without a result and stays pending for the loop outside.
#include "platform/win32/ui/dialog.h"

#include <algorithm>
#include <map>

#include "platform/backends/host.h"
#include "platform/win32/host_events.h"
#include "platform/win32/resource_types.h"
#include "platform/win32/ui/control_classes.h"
#include "platform/win32/ui/host_window_sync.h"
#include "platform/win32/ui/ui_draw.h"
#include "platform/win32/ui/ui_style.h"
#include "platform/win32/window_internal.h"
#include "platform/win32/window_metrics.h"

namespace platform::win32::ui {
namespace {

std::map<HWND, DialogState>& Dialogs() {
  static std::map<HWND, DialogState> dialogs;
  return dialogs;
}

RECT ToRect(const host::Rect& r) { return RECT{r.x, r.y, r.x + r.width, r.y + r.height}; }

// The display that holds the middle of `around` (the nearest one when none
// does). The host names no panels, so a display's work area is all of it.
RECT DisplayAreaAround(const RECT& around) {
  host::Host& host = host::CurrentHost();
  const LONG mx = (around.left + around.right) / 2, my = (around.top + around.bottom) / 2;
  RECT best{0, 0, 1024, 768};
  long long bestDistance = -1;
  for (int i = 0; i < host.DisplayCount(); ++i) {
    const RECT d = ToRect(host.Display(i).bounds);
    const long long dx = mx < d.left ? d.left - mx : mx >= d.right ? mx - d.right + 1 : 0;
    const long long dy = my < d.top ? d.top - my : my >= d.bottom ? my - d.bottom + 1 : 0;
    const long long distance = dx * dx + dy * dy;
    if (bestDistance < 0 || distance < bestDistance) {
      best = d;
      bestDistance = distance;
    }
  }
  return best;
}

// Where the content of `size` may start so that it stays on `area` with its
// frame. A window manager puts either the content or the frame's corner
// where the window was asked to be: keep room for the frame both ways.
// A dialog too large for the area keeps its title bar on it.
POINT KeepOnArea(POINT at, SIZE size, const RECT& area) {
  const LONG minX = area.left + kFrameBorderAllowance;
  const LONG maxX = area.right - size.cx - 2 * kFrameBorderAllowance;
  const LONG minY = area.top + kFrameTitleAllowance;
  const LONG maxY = area.bottom - size.cy - kFrameTitleAllowance - kFrameBorderAllowance;
  return POINT{std::max(minX, std::min(maxX, at.x)), std::max(minY, std::min(maxY, at.y))};
}

// DS_CENTER: over the owner (the first display without one); otherwise at
// the template's offset from the owner's client area. Either way on the
// owner's display.
POINT PlaceDialog(const DialogDescription& description, HWND owner) {
  RECT around{0, 0, 1024, 768};
  if (host::CurrentHost().DisplayCount() > 0) around = ToRect(host::CurrentHost().Display(0).bounds);
  if (owner != nullptr) GetWindowRect(owner, &around);
  const RECT area = DisplayAreaAround(around);
  const SIZE size = description.client;
  POINT at{};
  if (description.centred) {
    at = POINT{(around.left + around.right - size.cx) / 2, (around.top + around.bottom - size.cy) / 2};
  } else {
    POINT origin{area.left, area.top};
    if (owner != nullptr) origin = ClientOriginOnScreen(owner);
    at = POINT{origin.x + description.offset.x, origin.y + description.offset.y};
  }
  return KeepOnArea(at, size, area);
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
  // The owner is enabled first so that it gets the activation back. A
  // session that ended while the dialog ran now closes it.
  if (ownerWasEnabled && IsWindow(owner)) {
    EnableWindow(owner, TRUE);
    CloseIfSessionEnded(owner);
  }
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
