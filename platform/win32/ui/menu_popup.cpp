// A menu's popup window: items with their mnemonic underlined and the
// shortcut text right-aligned after the tab, separators, one lit item.
#include <windows.h>

#include <algorithm>

#include "platform/win32/menu.h"
#include "platform/win32/ui/control_classes.h"
#include "platform/win32/ui/menu_ui.h"
#include "platform/win32/ui/ui_draw.h"
#include "platform/win32/ui/ui_style.h"

namespace platform::win32::ui {
namespace {

// Shows one menu as a borderless top-level window that draws its items and reports which one lies
// under a point, while the choosing is left to the caller. CreateMenuPopup measures the menu,
// creates the window and stores the menu handle in the PopupState that MenuPopupProc attached
// during creation. Painting and hit testing both take their rectangles from ItemRects, so what is
// drawn and what is hit agree. A change of selection repaints at once.
struct PopupState {
  HMENU menu = nullptr;
  int selected = -1;
};

bool IsSeparator(const MenuItem& item) { return (item.flags & MF_SEPARATOR) != 0; }

int ItemHeight(const MenuItem& item) { return IsSeparator(item) ? kPopupSeparatorHeight : kPopupItemHeight; }

// Each item's rectangle in the popup's client area.
std::vector<RECT> ItemRects(const Menu& menu, int width) {
  std::vector<RECT> rects;
  // Items are inset by 2 pixels: in a popup 100 wide they span x from 2 to 98. PopupSize starts
  // its height at 4 to cover this inset at the top and the bottom, so the two must change
  // together.
  int y = 2;
  for (const MenuItem& item : menu.items) {
    rects.push_back(RECT{2, y, width - 2, y + ItemHeight(item)});
    y += ItemHeight(item);
  }
  return rects;
}

SIZE PopupSize(const Menu& menu) {
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, UiFont());
  int labelWidth = 0, shortcutWidth = 0, height = 4;
  for (const MenuItem& item : menu.items) {
    height += ItemHeight(item);
    // A separator adds height but has no text to widen the popup.
    if (IsSeparator(item)) continue;
    labelWidth = std::max<int>(labelWidth, MeasureLabel(dc, ItemLabel(item.text)).cx);
    shortcutWidth = std::max<int>(shortcutWidth, MeasureLabel(dc, ItemShortcut(item.text), DT_SINGLELINE | DT_NOPREFIX).cx);
  }
  DeleteDC(dc);
  // Labels and shortcuts form two columns, each as wide as its widest text, even when those belong
  // to different items. The gap is added only if some item has a shortcut.
  int width = kPopupTextLeft + labelWidth + (shortcutWidth ? kPopupShortcutGap + shortcutWidth : 0) + kPopupRightPadding;
  return SIZE{std::max(width, kPopupMinWidth), height};
}

void Paint(HWND popup) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(popup, &ps);
  if (dc == nullptr) return;
  RECT client;
  GetClientRect(popup, &client);
  FillSolid(dc, client, kFaceColor);
  FrameSolid(dc, client, kBorderColor);
  const PopupState* s = StateOf<PopupState>(popup);
  const Menu* menu = s ? LookupMenu(s->menu) : nullptr;
  if (menu != nullptr) {
    SelectObject(dc, UiFont());
    const std::vector<RECT> rects = ItemRects(*menu, client.right);
    // ItemRects gives one rectangle per item, separators included, so the same index serves both
    // lists.
    for (std::size_t i = 0; i < rects.size(); ++i) {
      const MenuItem& item = menu->items[i];
      const RECT& r = rects[i];
      if (IsSeparator(item)) {
        // A line one pixel high through the middle: for an item from y = 20 to 28 it covers 24 to
        // 25.
        RECT line{r.left + 4, (r.top + r.bottom) / 2, r.right - 4, (r.top + r.bottom) / 2 + 1};
        FillSolid(dc, line, kLightBorderColor);
        continue;
      }
      const bool lit = s->selected == static_cast<int>(i);
      const bool grayed = (item.flags & MF_GRAYED) != 0;
      if (lit) FillSolid(dc, r, kSelectionColor);
      // Grayed wins over lit, so a selected grayed item gets the selection background but keeps
      // the disabled text colour.
      const COLORREF color = grayed ? kDisabledTextColor : lit ? kSelectionTextColor : kTextColor;
      if (item.flags & MF_CHECKED) {
        RECT mark{r.left + 9, (r.top + r.bottom) / 2 - 3, r.left + 15, (r.top + r.bottom) / 2 + 3};
        FillSolid(dc, mark, color);
      }
      // Label and shortcut share this rectangle, one drawn from the left and one from the right;
      // the width reserved by PopupSize keeps them apart.
      RECT label{r.left + kPopupTextLeft, r.top, r.right - kPopupRightPadding, r.bottom};
      DrawLabel(dc, ItemLabel(item.text), label, DT_LEFT | DT_VCENTER | DT_SINGLELINE, color);
      DrawLabel(dc, ItemShortcut(item.text), label, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, color);
    }
  }
  EndPaint(popup, &ps);
}

}  // namespace

HWND CreateMenuPopup(HWND owner, HMENU menu, POINT at) {
  const Menu* m = LookupMenu(menu);
  if (m == nullptr) return nullptr;
  const SIZE size = PopupSize(*m);
  // WM_NCCREATE arrives inside this call, which is why the state can be used right after it.
  HWND popup = CreateWindowExA(WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kMenuPopupClass, "", WS_POPUP,
                               at.x, at.y, size.cx, size.cy, owner, nullptr, nullptr, nullptr);
  if (popup == nullptr) return nullptr;
  // Must precede UpdateWindow, which paints at once and finds the items through this handle.
  StateOf<PopupState>(popup)->menu = menu;
  // Shows the popup without activating it, so the owner stays the active window.
  ShowWindow(popup, SW_SHOWNA);
  UpdateWindow(popup);
  return popup;
}

HMENU PopupMenuOf(HWND popup) {
  // The caller may hold the handle of a popup that is already destroyed, so IsWindow comes before
  // any access to its state.
  const PopupState* s = IsWindow(popup) ? StateOf<PopupState>(popup) : nullptr;
  return s ? s->menu : nullptr;
}

int PopupSelection(HWND popup) {
  const PopupState* s = IsWindow(popup) ? StateOf<PopupState>(popup) : nullptr;
  return s ? s->selected : -1;
}

void SetPopupSelection(HWND popup, int index) {
  PopupState* s = IsWindow(popup) ? StateOf<PopupState>(popup) : nullptr;
  // Mouse moves within one item end here and cause no repaint.
  if (s == nullptr || s->selected == index) return;
  s->selected = index;
  InvalidateRect(popup, nullptr, FALSE);
  UpdateWindow(popup);
}

int PopupItemAt(HWND popup, POINT screen) {
  const Menu* menu = LookupMenu(PopupMenuOf(popup));
  if (menu == nullptr) return -1;
  ScreenToClient(popup, &screen);
  RECT client;
  GetClientRect(popup, &client);
  // The 2-pixel margin around the items belongs to none of them and gives -1.
  const std::vector<RECT> rects = ItemRects(*menu, client.right);
  for (std::size_t i = 0; i < rects.size(); ++i)
    if (PtInRect(&rects[i], screen)) return static_cast<int>(i);
  return -1;
}

LRESULT CALLBACK MenuPopupProc(HWND popup, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCCREATE:
      AttachState(popup, new PopupState);
      return DefWindowProcA(popup, message, wParam, lParam);
    // The last message a window receives, so nothing can need the state after it is freed.
    case WM_NCDESTROY: FreeState<PopupState>(popup); return 0;
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    // Paint fills the whole client area itself; erasing first would only flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(popup); return 0;
    default: return DefWindowProcA(popup, message, wParam, lParam);
  }
}

}  // namespace platform::win32::ui
