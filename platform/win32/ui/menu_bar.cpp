// The menu bar, drawn into the window's menu strip.
#include <windows.h>

#include "platform/win32/gdi/gdi_services.h"
#include "platform/win32/menu.h"
#include "platform/win32/ui/menu_ui.h"
#include "platform/win32/ui/ui_draw.h"
#include "platform/win32/ui/ui_style.h"

namespace platform::win32::ui {

MenuTracking& Tracking() {
  static MenuTracking tracking;
  return tracking;
}

// Without a tab, find returns npos and substr keeps the whole text; "Open\tCtrl+O" gives "Open".
std::string ItemLabel(const std::string& text) { return text.substr(0, text.find('\t')); }

std::string ItemShortcut(const std::string& text) {
  std::size_t tab = text.find('\t');
  return tab == std::string::npos ? std::string() : text.substr(tab + 1);
}

// Returns one rectangle per menu item, edge to edge in strip coordinates, so an index here is also
// an index into menu->items; empty without a menu or a DC. With labels 30 and 40 wide and a
// padding of 6, the items span 0 to 42 and 42 to 94.
std::vector<RECT> LayOutMenuBar(HWND window) {
  std::vector<RECT> rects;
  const Menu* menu = LookupMenu(GetMenu(window));
  HDC dc = gdi::GetMenuStripDC(window);
  if (menu == nullptr || dc == nullptr) {
    if (dc != nullptr) ReleaseDC(window, dc);
    return rects;
  }
  // Must be selected before measuring: PaintMenuBar draws with the same font, so the labels fit
  // their rectangles.
  SelectObject(dc, UiFont());
  const int height = GetSystemMetrics(SM_CYMENU);
  int x = 0;
  for (const MenuItem& item : menu->items) {
    const int width = MeasureLabel(dc, ItemLabel(item.text)).cx + 2 * kBarItemPadding;
    rects.push_back(RECT{x, 0, x + width, height});
    x += width;
  }
  ReleaseDC(window, dc);
  return rects;
}

void PaintMenuBar(HWND window) {
  const Menu* menu = LookupMenu(GetMenu(window));
  const std::vector<RECT> rects = LayOutMenuBar(window);
  HDC dc = gdi::GetMenuStripDC(window);
  if (dc == nullptr) return;
  RECT bounds;
  GetWindowRect(window, &bounds);
  // GetWindowRect gives screen coordinates, so only the width is taken from it; the strip starts
  // at its own origin.
  RECT strip{0, 0, bounds.right - bounds.left, GetSystemMetrics(SM_CYMENU)};
  FillSolid(dc, strip, kFaceColor);
  SelectObject(dc, UiFont());
  const MenuTracking& tracking = Tracking();
  for (std::size_t i = 0; menu != nullptr && i < rects.size() && i < menu->items.size(); ++i) {
    const MenuItem& item = menu->items[i];
    // The tracking state is shared between windows, so the window is compared too; otherwise the
    // same index would light up in another window's bar.
    const bool lit = tracking.window == window && tracking.barItem == static_cast<int>(i);
    if (lit) FillSolid(dc, rects[i], kHotBarItemColor);
    DrawLabel(dc, ItemLabel(item.text), rects[i], DT_CENTER | DT_VCENTER | DT_SINGLELINE,
              (item.flags & MF_GRAYED) ? kDisabledTextColor : kTextColor);
  }
  ReleaseDC(window, dc);
}

}  // namespace platform::win32::ui
