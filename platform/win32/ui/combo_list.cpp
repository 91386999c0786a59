// A combo box's dropped list: a top-level popup that shows the items of its
// combo box with a scroll bar when they do not fit. The combo box keeps the
// mouse capture and the keyboard; the list only draws.
#include <windows.h>

#include <algorithm>

#include "platform/win32/ui/combo_box.h"
#include "platform/win32/ui/control_classes.h"
#include "platform/win32/ui/ui_draw.h"
#include "platform/win32/ui/ui_style.h"

namespace platform::win32::ui {
namespace {

// The list window remembers its combo box behind its extra bytes.
HWND ComboOf(HWND list) { return reinterpret_cast<HWND>(GetWindowLongPtrA(list, 0)); }

void PaintScrollBar(HDC dc, const RECT& bar, const ComboState& s) {
  FillSolid(dc, bar, kScrollTrackColor);
  const int count = static_cast<int>(s.items.size());
  const int arrow = kListScrollBarWidth;
  RECT up{bar.left, bar.top, bar.right, bar.top + arrow};
  RECT down{bar.left, bar.bottom - arrow, bar.right, bar.bottom};
  FillSolid(dc, up, kFaceColor);
  FillSolid(dc, down, kFaceColor);
  // Arrow heads as short rows of pixels.
  const int cx = (bar.left + bar.right) / 2;
  for (int i = 0; i < 4; ++i) {
    RECT rowUp{cx - i, up.top + 6 + i, cx + i + 1, up.top + 7 + i};
    RECT rowDown{cx - i, down.bottom - 7 - i, cx + i + 1, down.bottom - 6 - i};
    FillSolid(dc, rowUp, kBorderColor);
    FillSolid(dc, rowDown, kBorderColor);
  }
  const int track = std::max(1, static_cast<int>(bar.bottom - bar.top) - 2 * arrow);
  const int thumb = std::max(12, track * s.visibleRows / std::max(1, count));
  const int range = std::max(1, count - s.visibleRows);
  const int offset = (track - thumb) * s.top / range;
  RECT thumbRect{bar.left + 2, bar.top + arrow + offset, bar.right - 2, bar.top + arrow + offset + thumb};
  FillSolid(dc, thumbRect, kScrollThumbColor);
}

void Paint(HWND list) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(list, &ps);
  if (dc == nullptr) return;
  RECT client;
  GetClientRect(list, &client);
  FillSolid(dc, client, kWindowColor);
  FrameSolid(dc, client, kBorderColor);
  HWND combo = ComboOf(list);
  const ComboState* s = IsWindow(combo) ? StateOf<ComboState>(combo) : nullptr;
  if (s != nullptr) {
    SelectObject(dc, FontOr(s->font));
    const int itemHeight = ComboItemHeight(combo);
    RECT items = ComboListItemsRect(list, *s);
    for (int row = 0; row < s->visibleRows; ++row) {
      const int index = s->top + row;
      if (index >= static_cast<int>(s->items.size())) break;
      RECT r{items.left, items.top + row * itemHeight, items.right, items.top + (row + 1) * itemHeight};
      const bool hot = index == s->hot;
      if (hot) FillSolid(dc, r, kSelectionColor);
      // Text margins on both sides; an entry wider than the list ends in an
      // ellipsis inside the right one instead of a cut glyph.
      RECT text = r;
      InflateRect(&text, -kListTextMargin, 0);
      DrawLabel(dc, s->items[static_cast<std::size_t>(index)].text, text,
                DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS,
                hot ? kSelectionTextColor : kTextColor);
    }
    if (ComboListHasScrollBar(*s)) PaintScrollBar(dc, ComboListScrollRect(list, *s), *s);
  }
  EndPaint(list, &ps);
}

}  // namespace

bool ComboListHasScrollBar(const ComboState& s) {
  return static_cast<int>(s.items.size()) > s.visibleRows;
}

RECT ComboListItemsRect(HWND list, const ComboState& s) {
  RECT client;
  GetClientRect(list, &client);
  InflateRect(&client, -1, -1);
  if (ComboListHasScrollBar(s)) client.right -= kListScrollBarWidth;
  return client;
}

RECT ComboListScrollRect(HWND list, const ComboState& s) {
  RECT items = ComboListItemsRect(list, s);
  return RECT{items.right, items.top, items.right + kListScrollBarWidth, items.bottom};
}

HWND CreateComboList(HWND combo, const RECT& screen) {
  HWND list = CreateWindowExA(WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, kComboListClass, "", WS_POPUP, screen.left,
                              screen.top, screen.right - screen.left, screen.bottom - screen.top, combo, nullptr,
                              nullptr, nullptr);
  if (list == nullptr) return nullptr;
  SetWindowLongPtrA(list, 0, reinterpret_cast<LONG_PTR>(combo));
  ShowWindow(list, SW_SHOWNA);
  return list;
}

LRESULT CALLBACK ComboListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(list); return 0;
    // A host may give the shown list the keyboard; the combo box owns it.
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
      if (IsWindow(ComboOf(list))) return SendMessageA(ComboOf(list), message, wParam, lParam);
      return 0;
    default: return DefWindowProcA(list, message, wParam, lParam);
  }
}

}  // namespace platform::win32::ui
