// The COMBOBOX class as a drop-down list (CBS_DROPDOWNLIST): a selection
// field and a list that drops below it.
//
// The CB_ messages change the items and the selection without notifying;
// a selection the user makes (mouse, arrows, Enter, first-letter type-ahead)
// sends CBN_SELCHANGE. While dropped the combo box holds the mouse capture,
// so clicks on the list (another top-level window) arrive here in the combo
// box's own client coordinates, and asks the dialog for every key.
//
// Sections: the dropped list (open, close, scroll) · selection by the user
// (arrows, type-ahead) · mouse · keys · painting · the CB_ messages · the
// window procedure.
#include "platform/win32/ui/combo_box.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/win32/ui/control_classes.h"
#include "platform/win32/ui/host_window_sync.h"
#include "platform/win32/ui/ui_draw.h"
#include "platform/win32/ui/ui_style.h"

namespace platform::win32::ui {
namespace {

// Turns raw window messages into a closed selection field and a popup list that share one
// ComboState. ComboBoxProc attaches that state in WM_NCCREATE and frees it in WM_NCDESTROY;
// State() dereferences it unchecked, so the handlers may run only between the two. While the list
// is dropped, keys and mouse movement change only hot and top, and the selection changes when the
// list closes on an accepted item, through CloseList and then UserSelect. The popup paints from
// the same ComboState, so a change to hot or top while it shows needs RedrawList. Notifications
// are sent synchronously, so the parent's handler runs in the middle of these functions.
ComboState& State(HWND combo) { return *StateOf<ComboState>(combo); }

int Count(const ComboState& s) { return static_cast<int>(s.items.size()); }
bool ValidIndex(const ComboState& s, WPARAM index) { return index < s.items.size(); }

int FieldHeight(HWND combo) { return ComboItemHeight(combo) + 6; }

// The template gives the dropped height; the window itself is the field.
void FitFieldHeight(HWND combo) {
  // Only the height changes: the width is read back from the window and SWP_NOMOVE keeps the
  // position. The dropped height must already be in droppedHeight, because this call discards it
  // from the window.
  RECT r;
  GetWindowRect(combo, &r);
  SetWindowPos(combo, nullptr, 0, 0, r.right - r.left, FieldHeight(combo),
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Scrolls by the least amount that shows the hot row. With top 0, 5 visible rows and hot 7, top
// becomes 3 and rows 3 to 7 show. The last clamp keeps the final page full: 6 items in 5 rows
// allow top 0 or 1.
void EnsureHotVisible(ComboState& s) {
  if (s.hot < 0) return;
  if (s.hot < s.top) s.top = s.hot;
  if (s.hot >= s.top + s.visibleRows) s.top = s.hot - s.visibleRows + 1;
  s.top = std::clamp(s.top, 0, std::max(0, Count(s) - s.visibleRows));
}

void RedrawList(HWND combo) {
  const ComboState& s = State(combo);
  if (s.list != nullptr && IsWindow(s.list)) {
    InvalidateRect(s.list, nullptr, FALSE);
    UpdateWindow(s.list);
  }
}

void CloseList(HWND combo) {
  ComboState& s = State(combo);
  if (!s.dropped) return;
  // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once; that handler closes the
  // list only while dropped is set, so this order keeps CloseList from running twice.
  s.dropped = false;
  s.openedByClick = false;
  HWND list = s.list;
  s.list = nullptr;
  if (GetCapture() == combo) ReleaseCapture();
  if (list != nullptr) {
    DestroyWindow(list);
    GiveKeyboardBack(combo);
  }
  InvalidateRect(combo, nullptr, FALSE);
  // Sent after the state is settled, so a parent that asks for CB_GETDROPPEDSTATE here already
  // gets FALSE.
  NotifyParent(combo, CBN_CLOSEUP);
}

void OpenList(HWND combo) {
  ComboState& s = State(combo);
  if (s.dropped || !IsWindowEnabled(combo)) return;
  // Sent before the rows are counted, so a parent that fills the list on CBN_DROPDOWN gets a popup
  // sized for the new items.
  NotifyParent(combo, CBN_DROPDOWN);
  // The parent's handler may have destroyed the combo box, and s would then refer to freed state.
  if (!IsWindow(combo)) return;
  const int itemHeight = ComboItemHeight(combo);
  const int field = FieldHeight(combo);
  // The 2 is the list's one-pixel border above and below. With droppedHeight 100, field 21 and
  // rows of 15, (100 - 21 - 2) / 15 gives room for 5 rows. Fewer items shrink the list, but one
  // row remains even when it is empty.
  const int rowsRoom = std::max(1, (s.droppedHeight - field - 2) / itemHeight);
  s.visibleRows = std::max(1, std::min(rowsRoom, Count(s)));
  s.hot = s.selected;
  EnsureHotVisible(s);
  AdoptHostPlacement(combo);
  RECT r;
  GetWindowRect(combo, &r);
  RECT listRect{r.left, r.bottom, r.right, r.bottom + s.visibleRows * itemHeight + 2};
  s.dropped = true;
  s.list = CreateComboList(combo, listRect);
  SetCapture(combo);
  InvalidateRect(combo, nullptr, FALSE);
}

// Selection by the user: notifies only when it changed.
void UserSelect(HWND combo, int index) {
  ComboState& s = State(combo);
  // A hot index of -1 ends here, so accepting a list without a hot item leaves the selection alone
  // and sends nothing.
  if (index < 0 || index >= Count(s) || index == s.selected) return;
  // Stored before the notification, so CB_GETCURSEL inside the parent's CBN_SELCHANGE handler
  // returns the new index.
  s.selected = index;
  InvalidateRect(combo, nullptr, FALSE);
  NotifyParent(combo, CBN_SELCHANGE);
}

// Moves the selection (closed) or the hot item (dropped) by `delta`.
void Step(HWND combo, int delta, bool toEnd = false) {
  ComboState& s = State(combo);
  if (s.items.empty()) return;
  int from = s.dropped ? s.hot : s.selected;
  // With toEnd only the sign of delta counts. Otherwise the target stops at the ends without
  // wrapping: item 8 of 10 plus a page of 5 gives 9. With no current item, the first one is taken
  // whatever the direction.
  int to = toEnd ? (delta < 0 ? 0 : Count(s) - 1) : (from < 0 ? 0 : std::clamp(from + delta, 0, Count(s) - 1));
  if (s.dropped) {
    s.hot = to;
    EnsureHotVisible(s);
    RedrawList(combo);
  } else {
    UserSelect(combo, to);
  }
}

// First-letter type-ahead: the next item after the current one that starts
// with the letter, wrapping around.
void TypeAhead(HWND combo, char letter) {
  ComboState& s = State(combo);
  const int n = Count(s);
  if (n == 0) return;
  const int from = s.dropped ? s.hot : s.selected;
  const int up = std::toupper(static_cast<unsigned char>(letter));
  // Counting up to n makes the current item the last candidate: from item 3 of 5 the order is 4,
  // 0, 1, 2, 3. Repeating a letter therefore cycles through its matches, and a sole match stays
  // put.
  for (int k = 1; k <= n; ++k) {
    int i = ((from < 0 ? -1 : from) + k) % n;
    const std::string& text = s.items[static_cast<std::size_t>(i)].text;
    if (!text.empty() && std::toupper(static_cast<unsigned char>(text[0])) == up) {
      Step(combo, i - (from < 0 ? 0 : from));
      return;
    }
  }
}

// Which list item lies under a point given in the combo box's client
// coordinates; -1 for none. `onScrollBar` reports the scroll bar.
int ItemAt(HWND combo, POINT inCombo, bool& onList, bool& onScrollBar) {
  ComboState& s = State(combo);
  onList = onScrollBar = false;
  if (s.list == nullptr) return -1;
  POINT pt = inCombo;
  ClientToScreen(combo, &pt);
  ScreenToClient(s.list, &pt);
  RECT client;
  GetClientRect(s.list, &client);
  if (!PtInRect(&client, pt)) return -1;
  onList = true;
  RECT scroll = ComboListScrollRect(s.list, s);
  if (ComboListHasScrollBar(s) && PtInRect(&scroll, pt)) {
    onScrollBar = true;
    return -1;
  }
  RECT items = ComboListItemsRect(s.list, s);
  if (!PtInRect(&items, pt)) return -1;
  // With top 3 and rows of 15, a point 32 pixels below the first row's edge gives 3 + 2 = 5. The
  // check after it rejects the blank row of an empty list.
  int index = s.top + (pt.y - items.top) / ComboItemHeight(combo);
  return index < Count(s) ? index : -1;
}

void ScrollTo(HWND combo, int top) {
  ComboState& s = State(combo);
  s.top = std::clamp(top, 0, std::max(0, Count(s) - s.visibleRows));
  RedrawList(combo);
}

// The end squares scroll by one row. Between them the half of the bar that was hit, not the
// thumb's position, decides the direction of a page. ScrollTo does the clamping, so top may be
// passed out of range.
void ClickScrollBar(HWND combo, POINT inCombo) {
  ComboState& s = State(combo);
  POINT pt = inCombo;
  ClientToScreen(combo, &pt);
  ScreenToClient(s.list, &pt);
  RECT bar = ComboListScrollRect(s.list, s);
  if (pt.y < bar.top + kListScrollBarWidth) ScrollTo(combo, s.top - 1);
  else if (pt.y >= bar.bottom - kListScrollBarWidth) ScrollTo(combo, s.top + 1);
  else if (pt.y < (bar.top + bar.bottom) / 2) ScrollTo(combo, s.top - s.visibleRows);
  else ScrollTo(combo, s.top + s.visibleRows);
}

void OnButtonDown(HWND combo, POINT pt) {
  ComboState& s = State(combo);
  if (!s.dropped) {
    SetFocus(combo);
    OpenList(combo);
    State(combo).openedByClick = true;
    return;
  }
  bool onList, onScrollBar;
  // A press on an item does nothing yet; OnButtonUp picks it on release.
  ItemAt(combo, pt, onList, onScrollBar);
  if (onScrollBar) ClickScrollBar(combo, pt);
  else if (!onList) CloseList(combo);  // outside the list, the field included
}

void OnButtonUp(HWND combo, POINT pt) {
  ComboState& s = State(combo);
  if (!s.dropped) return;
  bool onList, onScrollBar;
  int index = ItemAt(combo, pt, onList, onScrollBar);
  // Releasing over the field leaves the list open for a second click, while dragging onto an item
  // and releasing there falls through and selects it in one gesture.
  if (s.openedByClick && !onList) {  // the release of the click that dropped it
    s.openedByClick = false;
    return;
  }
  s.openedByClick = false;
  if (index >= 0) {
    // The parent gets CBN_CLOSEUP before CBN_SELCHANGE, and during the first CB_GETCURSEL still
    // returns the old selection.
    CloseList(combo);
    UserSelect(combo, index);
  }
}

void OnMouseMove(HWND combo, POINT pt) {
  ComboState& s = State(combo);
  if (!s.dropped) return;
  bool onList, onScrollBar;
  int index = ItemAt(combo, pt, onList, onScrollBar);
  // Leaving the list keeps the last hot row, and movement within one row causes no redraw.
  if (index >= 0 && index != s.hot) {
    s.hot = index;
    RedrawList(combo);
  }
}

bool OnKeyDown(HWND combo, WPARAM key, bool alt) {
  ComboState& s = State(combo);
  if ((alt && (key == VK_DOWN || key == VK_UP)) || key == VK_F4) {
    if (s.dropped) {
      // Copied before closing because the parent's CBN_CLOSEUP handler can change the items and
      // hot; UserSelect checks the index again against the current count.
      const int hot = s.hot;
      CloseList(combo);
      UserSelect(combo, hot);
    } else {
      OpenList(combo);
    }
    return true;
  }
  switch (key) {
    case VK_UP: case VK_LEFT: Step(combo, -1); return true;
    case VK_DOWN: case VK_RIGHT: Step(combo, 1); return true;
    // visibleRows is 0 until the list first opens, so a page is then one item; after closing it
    // keeps the last list's size.
    case VK_PRIOR: Step(combo, -std::max(1, s.visibleRows)); return true;
    case VK_NEXT: Step(combo, std::max(1, s.visibleRows)); return true;
    case VK_HOME: Step(combo, -1, true); return true;
    case VK_END: Step(combo, 1, true); return true;
    case VK_RETURN:
      if (s.dropped) {
        const int hot = s.hot;
        CloseList(combo);
        UserSelect(combo, hot);
      }
      return true;
    // Closes without UserSelect, so the hot row is dropped and the earlier selection stands.
    case VK_ESCAPE: CloseList(combo); return true;
    default: return false;
  }
}

void Paint(HWND combo) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(combo, &ps);
  if (dc == nullptr) return;
  const ComboState& s = State(combo);
  SelectObject(dc, FontOr(s.font));
  RECT client;
  GetClientRect(combo, &client);
  const bool enabled = IsWindowEnabled(combo) != FALSE;
  // Covers the whole client area because WM_ERASEBKGND is answered without erasing.
  FillSolid(dc, client, enabled ? kWindowColor : kFaceColor);
  FrameSolid(dc, client, enabled ? kBorderColor : kLightBorderColor);
  // The field (the selection's highlight when focused) stops short of the
  // drop-down button, and its text keeps a padding inside it: what does not
  // fit ends in an ellipsis inside that padding.
  RECT text{client.left + 2, client.top + 2, client.right - kComboArrowWidth - kComboTextMargin / 2,
            client.bottom - 2};
  const bool focused = GetFocus() == combo && !s.dropped;
  if (focused) FillSolid(dc, text, kSelectionColor);
  if (s.selected >= 0) {
    RECT label = text;
    InflateRect(&label, -kComboTextMargin / 2, 0);
    DrawLabel(dc, s.items[static_cast<std::size_t>(s.selected)].text, label,
              DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS,
              !enabled ? kDisabledTextColor : focused ? kSelectionTextColor : kTextColor);
  }
  if (focused) DrawFocusDots(dc, text);
  // The drop-down arrow: a small downward triangle.
  const int cx = client.right - kComboArrowWidth / 2 - 1;
  const int cy = (client.top + client.bottom) / 2 - 2;
  // The rows are 7, 5, 3 and 1 pixels wide, all centred on cx.
  for (int i = 0; i < 4; ++i) {
    RECT row{cx - 3 + i, cy + i, cx + 4 - i, cy + i + 1};
    FillSolid(dc, row, enabled ? kTextColor : kDisabledTextColor);
  }
  EndPaint(combo, &ps);
}

LRESULT AddString(HWND combo, LPCSTR text, int at) {
  if (text == nullptr) return CB_ERR;
  ComboState& s = State(combo);
  // CB_ADDSTRING passes -1 to append; an insert position past the end also appends.
  if (at < 0 || at > Count(s)) at = Count(s);
  s.items.insert(s.items.begin() + at, ComboItem{text, 0});
  // Keeps the same item selected: with item 2 selected, inserting at 1 makes it 3. No selection
  // (-1) stays below any position.
  if (s.selected >= at) ++s.selected;
  if (s.dropped) RedrawList(combo);
  return at;
}

LRESULT Message(HWND combo, UINT message, WPARAM wParam, LPARAM lParam) {
  ComboState& s = State(combo);
  switch (message) {
    case CB_ADDSTRING: return AddString(combo, reinterpret_cast<LPCSTR>(lParam), -1);
    case CB_INSERTSTRING: return AddString(combo, reinterpret_cast<LPCSTR>(lParam), static_cast<int>(wParam));
    case CB_DELETESTRING:
      if (!ValidIndex(s, wParam)) return CB_ERR;
      s.items.erase(s.items.begin() + static_cast<std::ptrdiff_t>(wParam));
      // Deleting the selected item clears the selection; deleting an earlier one moves the index
      // down, so selected 3 becomes 2 when item 1 goes.
      if (s.selected == static_cast<int>(wParam)) s.selected = CB_ERR;
      else if (s.selected > static_cast<int>(wParam)) --s.selected;
      InvalidateRect(combo, nullptr, FALSE);
      return Count(s);
    case CB_GETCOUNT: return Count(s);
    case CB_GETCURSEL: return s.selected;
    case CB_SETCURSEL:
      // An index out of range (-1 included) clears the selection.
      s.selected = ValidIndex(s, wParam) ? static_cast<int>(wParam) : CB_ERR;
      InvalidateRect(combo, nullptr, FALSE);
      return s.selected;
    case CB_RESETCONTENT:
      s.items.clear();
      s.selected = CB_ERR;
      s.hot = -1;
      s.top = 0;
      InvalidateRect(combo, nullptr, FALSE);
      if (s.dropped) RedrawList(combo);
      return CB_OKAY;
    case CB_GETLBTEXTLEN:
      return ValidIndex(s, wParam) ? static_cast<LRESULT>(s.items[wParam].text.size()) : CB_ERR;
    case CB_GETLBTEXT: {
      if (!ValidIndex(s, wParam) || lParam == 0) return CB_ERR;
      const std::string& text = s.items[wParam].text;
      // Copies the terminator too, so the caller's buffer must hold CB_GETLBTEXTLEN plus one
      // bytes.
      std::memcpy(reinterpret_cast<char*>(lParam), text.c_str(), text.size() + 1);
      return static_cast<LRESULT>(text.size());
    }
    case CB_SETITEMDATA:
      if (!ValidIndex(s, wParam)) return CB_ERR;
      s.items[wParam].data = lParam;
      return CB_OKAY;
    case CB_GETITEMDATA: return ValidIndex(s, wParam) ? s.items[wParam].data : CB_ERR;
    case CB_FINDSTRINGEXACT: {
      if (lParam == 0) return CB_ERR;
      const int n = Count(s);
      const int start = static_cast<int>(static_cast<INT_PTR>(wParam));
      // wParam names the item before the first one compared, and -1 starts at item 0. With 4 items
      // and start 2 the order is 3, 0, 1, 2; case is ignored.
      for (int k = 1; k <= n; ++k) {
        int i = ((start < 0 ? -1 : start) + k) % n;
        if (lstrcmpiA(s.items[static_cast<std::size_t>(i)].text.c_str(), reinterpret_cast<LPCSTR>(lParam)) == 0)
          return i;
      }
      return CB_ERR;
    }
    case CB_SHOWDROPDOWN:
      if (wParam) OpenList(combo);
      else CloseList(combo);
      return TRUE;
    case CB_GETDROPPEDSTATE: return s.dropped ? TRUE : FALSE;
    case CB_GETITEMHEIGHT: return ComboItemHeight(combo);
    default: return DefWindowProcA(combo, message, wParam, lParam);
  }
}

}  // namespace

int ComboItemHeight(HWND combo) {
  HDC dc = GetDC(combo);
  const ComboState* s = StateOf<ComboState>(combo);
  SelectObject(dc, FontOr(s ? s->font : nullptr));
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  ReleaseDC(combo, dc);
  // A font 16 pixels high gives rows of 18 and, through FieldHeight, a field of 24.
  return std::max<int>(tm.tmHeight + 2, 12);
}

LRESULT CALLBACK ComboBoxProc(HWND combo, UINT message, WPARAM wParam, LPARAM lParam) {
  // The macros keep the sign, which matters under capture: points left of or above the combo box
  // arrive as negative coordinates. The value means something only for mouse messages.
  const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (message) {
    case WM_NCCREATE: {
      auto* state = new ComboState;
      // Must be saved here, since FitFieldHeight in WM_CREATE shrinks the window to the field.
      state->droppedHeight = reinterpret_cast<const CREATESTRUCTA*>(lParam)->cy;
      AttachState(combo, state);
      return DefWindowProcA(combo, message, wParam, lParam);
    }
    case WM_CREATE: FitFieldHeight(combo); return 0;
    case WM_NCDESTROY: {
      // Read before FreeState deletes the state that holds the handle.
      HWND list = State(combo).list;
      FreeState<ComboState>(combo);
      if (list != nullptr && IsWindow(list)) DestroyWindow(list);
      return 0;
    }
    case WM_SETFONT:
      State(combo).font = reinterpret_cast<HFONT>(wParam);
      FitFieldHeight(combo);
      if (LOWORD(lParam)) InvalidateRect(combo, nullptr, FALSE);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(State(combo).font);
    case WM_GETDLGCODE:
      // Wanting all keys while dropped lets Enter and Escape act on the list; when closed they
      // stay with the dialog.
      return DLGC_WANTARROWS | DLGC_WANTCHARS | (State(combo).dropped ? DLGC_WANTALLKEYS : 0);
    case WM_LBUTTONDOWN: OnButtonDown(combo, pt); return 0;
    case WM_LBUTTONUP: OnButtonUp(combo, pt); return 0;
    case WM_MOUSEMOVE: OnMouseMove(combo, pt); return 0;
    case WM_MOUSEWHEEL: {
      // Only the wheel's direction is used: each message scrolls an open list by 3 rows without
      // moving hot, or steps a closed selection by one.
      const int delta = GET_WHEEL_DELTA_WPARAM(wParam) > 0 ? -1 : 1;
      if (State(combo).dropped) ScrollTo(combo, State(combo).top + 3 * delta);
      else Step(combo, delta);
      return 0;
    }
    case WM_KEYDOWN:
      if (OnKeyDown(combo, wParam, false)) return 0;
      break;
    case WM_SYSKEYDOWN:
      // Only Alt with Up or Down is taken, so Alt+F4 still reaches DefWindowProcA and the system.
      if ((wParam == VK_DOWN || wParam == VK_UP) && OnKeyDown(combo, wParam, true)) return 0;
      break;
    case WM_CHAR:
      if (std::isalnum(static_cast<unsigned char>(wParam))) TypeAhead(combo, static_cast<char>(wParam));
      return 0;
    case WM_CAPTURECHANGED:
      // Capture taken by another window closes the list, because clicks outside would no longer
      // arrive here.
      if (State(combo).dropped && reinterpret_cast<HWND>(lParam) != combo) CloseList(combo);
      return 0;
    case WM_KILLFOCUS:
      CloseList(combo);
      InvalidateRect(combo, nullptr, FALSE);
      return 0;
    case WM_SETFOCUS: InvalidateRect(combo, nullptr, FALSE); return 0;
    case WM_ENABLE:
      if (!wParam) CloseList(combo);
      InvalidateRect(combo, nullptr, FALSE);
      return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(combo); return 0;
    default: break;
  }
  if (message >= CB_GETEDITSEL && message <= CB_FINDSTRINGEXACT) return Message(combo, message, wParam, lParam);
  return DefWindowProcA(combo, message, wParam, lParam);
}

}  // namespace platform::win32::ui
