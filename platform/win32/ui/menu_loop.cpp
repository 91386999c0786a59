// The menu loop: runs inside DefWindowProcA(WM_SYSCOMMAND, SC_KEYMENU or
// SC_MOUSEMENU) until an item is chosen or the menu is dismissed.
//
// Bracketed by WM_ENTERMENULOOP / WM_EXITMENULOOP to the window; the chosen
// item's WM_COMMAND (HIWORD 0) is posted after the loop, as the platform
// does. The loop holds the mouse capture on the window, so clicks on the
// popup (another top-level window) and outside it arrive here too, and it
// dispatches every other message (the paused window's WM_PAINT).
//
// Sections: bar geometry and mnemonics · opening, closing and choosing ·
// keys and characters · mouse · the loop itself (RunMenuLoop).
#include <windows.h>

#include <cctype>

#include "platform/win32/menu.h"
#include "platform/win32/ui/host_window_sync.h"
#include "platform/win32/ui/menu_ui.h"
#include "platform/win32/ui/ui_draw.h"
#include "platform/win32/window_hooks.h"

namespace platform::win32::ui {
namespace {

// Runs one modal menu session: RunMenuLoop keeps a Loop on its stack, pulls messages and passes
// them to Handle, which routes mouse input to OnMouse and keys to OnKey or OnCharacter. Those open
// or close the popup, move the selection, or set `done`, with `chosen` holding the id of a picked
// item. Menus are looked up again from their handles from step to step, since messages sent to the
// window may change them. Tracking() tells the painter which bar entry is lit and also marks a
// menu as active.
struct Loop {
  HWND window = nullptr;
  HMENU bar = nullptr;
  int barItem = -1;
  HWND popup = nullptr;
  UINT chosen = 0;
  bool done = false;
};

const Menu* BarMenu(const Loop& loop) { return LookupMenu(loop.bar); }

int BarCount(const Loop& loop) {
  const Menu* m = BarMenu(loop);
  return m ? static_cast<int>(m->items.size()) : 0;
}

std::vector<RECT> BarRectsOnScreen(HWND window) {
  std::vector<RECT> rects = LayOutMenuBar(window);
  RECT bounds;
  GetWindowRect(window, &bounds);
  // The layout counts from the window's corner, so an entry at x = 10 in a window at x = 200 ends
  // up at 210 on the screen.
  for (RECT& r : rects) OffsetRect(&r, bounds.left, bounds.top);
  return rects;
}

int BarItemAt(HWND window, POINT screen) {
  const std::vector<RECT> rects = BarRectsOnScreen(window);
  for (std::size_t i = 0; i < rects.size(); ++i)
    if (PtInRect(&rects[i], screen)) return static_cast<int>(i);
  return -1;
}

int BarItemWithMnemonic(const Loop& loop, char letter) {
  const Menu* m = BarMenu(loop);
  // The cast to unsigned char comes first because toupper is undefined for negative values, which
  // accented characters have where char is signed.
  const char wanted = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  for (std::size_t i = 0; m != nullptr && i < m->items.size(); ++i)
    if (MnemonicOf(ItemLabel(m->items[i].text)) == wanted) return static_cast<int>(i);
  return -1;
}

void LightBarItem(Loop& loop, int index) {
  loop.barItem = index;
  // Tracking must be set before the strip is painted, or the painter would still light the
  // previous entry.
  Tracking() = MenuTracking{loop.window, index};
  PaintMenuStrip(loop.window);
}

void ClosePopup(Loop& loop) {
  if (loop.popup == nullptr) return;
  // The popup is owned by the window and is destroyed along with it, so the handle may already be
  // stale here.
  if (IsWindow(loop.popup)) DestroyWindow(loop.popup);
  loop.popup = nullptr;
  GiveKeyboardBack(loop.window);
}

const MenuItem* PopupItem(const Loop& loop, int index) {
  const Menu* m = LookupMenu(PopupMenuOf(loop.popup));
  // An index of -1 (no selection, or a point outside the items) gives null, as does one past the
  // end; loops over the items use that null as their stop.
  if (m == nullptr || index < 0 || index >= static_cast<int>(m->items.size())) return nullptr;
  return &m->items[static_cast<std::size_t>(index)];
}

// Grayed items count as selectable: they can be lit, and Choose is what refuses them.
bool Selectable(const MenuItem* item) { return item != nullptr && !(item->flags & MF_SEPARATOR); }

void OpenPopup(Loop& loop, int barIndex, bool selectFirst) {
  ClosePopup(loop);
  LightBarItem(loop, barIndex);
  const Menu* m = BarMenu(loop);
  if (m == nullptr || barIndex < 0 || barIndex >= static_cast<int>(m->items.size())) return;
  HMENU sub = m->items[static_cast<std::size_t>(barIndex)].subMenu;
  if (sub == nullptr) return;
  // The window may fill or change the submenu while handling this message, so it is sent before
  // the popup is measured and created. The bar is laid out again afterwards for the same reason.
  SendMessageA(loop.window, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(sub), barIndex);
  const std::vector<RECT> rects = BarRectsOnScreen(loop.window);
  if (barIndex >= static_cast<int>(rects.size())) return;
  const RECT& r = rects[static_cast<std::size_t>(barIndex)];
  loop.popup = CreateMenuPopup(loop.window, sub, POINT{r.left, r.bottom});
  if (selectFirst) {
    // Skips leading separators; if the popup holds nothing else, the selection stays at -1.
    for (int i = 0; PopupItem(loop, i) != nullptr; ++i)
      if (Selectable(PopupItem(loop, i))) {
        SetPopupSelection(loop.popup, i);
        break;
      }
  }
}

// A bar entry without a popup is a command of its own.
void ChooseBarItem(Loop& loop, int index) {
  const Menu* m = BarMenu(loop);
  if (m == nullptr || index < 0 || index >= static_cast<int>(m->items.size())) return;
  const MenuItem& item = m->items[static_cast<std::size_t>(index)];
  // A grayed entry without a submenu matches neither branch, so the menu simply stays open.
  if (item.subMenu != nullptr) {
    OpenPopup(loop, index, true);
  } else if (!(item.flags & MF_GRAYED)) {
    loop.chosen = item.id;
    loop.done = true;
  }
}

void Choose(Loop& loop, int index) {
  const MenuItem* item = PopupItem(loop, index);
  // Separators, grayed items, nested submenus and an index of -1 leave the loop running with
  // nothing chosen.
  if (!Selectable(item) || (item->flags & (MF_GRAYED | MF_POPUP))) return;
  loop.chosen = item->id;
  loop.done = true;
}

void MoveSelection(Loop& loop, int delta) {
  const Menu* m = LookupMenu(PopupMenuOf(loop.popup));
  if (m == nullptr || m->items.empty()) return;
  const int n = static_cast<int>(m->items.size());
  int at = PopupSelection(loop.popup);
  for (int step = 0; step < n; ++step) {
    // Without a selection, Down starts at the first item and Up at the last. Otherwise adding n
    // keeps the sum from going negative: with 3 items, Up from 0 gives (0 - 1 + 3) % 3 = 2. At
    // most n steps are taken, so a popup of separators alone cannot spin forever.
    at = at < 0 ? (delta > 0 ? 0 : n - 1) : (at + delta + n) % n;
    if (Selectable(PopupItem(loop, at))) {
      SetPopupSelection(loop.popup, at);
      return;
    }
  }
}

void OnKey(Loop& loop, WPARAM key) {
  const int count = BarCount(loop);
  switch (key) {
    case VK_ESCAPE:
      // Esc backs out one level at a time: first the popup, leaving the bar entry lit, then the
      // whole menu.
      if (loop.popup != nullptr) ClosePopup(loop);
      else loop.done = true;
      break;
    case VK_MENU:
    case VK_F10: loop.done = true; break;
    case VK_LEFT:
    case VK_RIGHT: {
      if (count == 0) break;
      // Wraps at both ends: with 4 entries, Left from 0 gives (0 - 1 + 4) % 4 = 3.
      const int next = (loop.barItem + (key == VK_RIGHT ? 1 : -1) + count) % count;
      if (loop.popup != nullptr) OpenPopup(loop, next, true);
      else LightBarItem(loop, next);
      break;
    }
    case VK_DOWN:
    case VK_UP:
      if (loop.popup == nullptr) OpenPopup(loop, loop.barItem, true);
      else MoveSelection(loop, key == VK_DOWN ? 1 : -1);
      break;
    case VK_RETURN:
      if (loop.popup == nullptr) ChooseBarItem(loop, loop.barItem);
      else Choose(loop, PopupSelection(loop.popup));
      break;
    default: break;
  }
}

void OnCharacter(Loop& loop, char letter) {
  const char wanted = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  if (loop.popup != nullptr) {
    // While a popup is open only its own mnemonics count, not the bar's. The first match wins, and
    // if it is grayed it lights up but Choose keeps the menu open.
    for (int i = 0; const MenuItem* item = PopupItem(loop, i); ++i) {
      if (Selectable(item) && MnemonicOf(ItemLabel(item->text)) == wanted) {
        SetPopupSelection(loop.popup, i);
        Choose(loop, i);
        return;
      }
    }
    return;
  }
  const int index = BarItemWithMnemonic(loop, letter);
  if (index >= 0) ChooseBarItem(loop, index);
}

enum class Mouse { Move, Down, Up };

void OnMouse(Loop& loop, Mouse kind, POINT screen) {
  RECT popupRect{};
  if (loop.popup != nullptr) GetWindowRect(loop.popup, &popupRect);
  // The popup is tested before the bar, so where the two overlap the popup gets the mouse.
  if (loop.popup != nullptr && PtInRect(&popupRect, screen)) {
    const int index = PopupItemAt(loop.popup, screen);
    if (kind == Mouse::Move) SetPopupSelection(loop.popup, Selectable(PopupItem(loop, index)) ? index : -1);
    // Choosing on release lets the user press on the bar, drag into the popup and let go on an
    // item.
    if (kind == Mouse::Up) Choose(loop, index);
    return;
  }
  const int bar = BarItemAt(loop.window, screen);
  if (bar >= 0) {
    // Comparing with the lit entry keeps the popup from being rebuilt on every small move along
    // the same entry.
    if (kind == Mouse::Move && loop.popup != nullptr && bar != loop.barItem) OpenPopup(loop, bar, false);
    if (kind == Mouse::Down) {
      if (bar == loop.barItem && loop.popup != nullptr) loop.done = true;  // a second click closes
      else ChooseBarItem(loop, bar);
    }
    return;
  }
  if (kind == Mouse::Down) loop.done = true;  // a click outside dismisses the menu
}

bool MouseMessage(const MSG& msg, Mouse& kind, POINT& screen) {
  switch (msg.message) {
    case WM_MOUSEMOVE: case WM_NCMOUSEMOVE: kind = Mouse::Move; break;
    case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_NCLBUTTONDOWN: case WM_NCRBUTTONDOWN: kind = Mouse::Down; break;
    case WM_LBUTTONUP: case WM_RBUTTONUP: case WM_NCLBUTTONUP: case WM_NCRBUTTONUP: kind = Mouse::Up; break;
    default: return false;
  }
  screen = POINT{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
  // Client messages carry client coordinates and are converted; the WM_NC ones already carry
  // screen coordinates.
  const bool client = msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST;
  if (client && msg.hwnd != nullptr) ClientToScreen(msg.hwnd, &screen);
  return true;
}

void Handle(Loop& loop, MSG& msg) {
  Mouse kind;
  POINT screen;
  if (MouseMessage(msg, kind, screen)) {
    OnMouse(loop, kind, screen);
    return;
  }
  switch (msg.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      TranslateMessage(&msg);  // letters come back as characters
      OnKey(loop, msg.wParam);
      return;
    case WM_CHAR:
    case WM_SYSCHAR: OnCharacter(loop, static_cast<char>(msg.wParam)); return;
    case WM_KEYUP:
    case WM_SYSKEYUP:
    case WM_MOUSEWHEEL: return;  // the menu keeps them
    default:
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
  }
}

}  // namespace

void RunMenuLoop(HWND window, WPARAM command, LPARAM lParam) {
  // Tracking names a window from the moment an entry is lit until the loop has ended, so a nested
  // call during that time returns here.
  if (Tracking().window != nullptr) return;  // one menu at a time
  Loop loop;
  loop.window = window;
  loop.bar = GetMenu(window);
  if (BarCount(loop) == 0) return;

  int start = 0;
  bool openPopup = true;
  bool selectFirst = true;
  // The low four bits of a system command are reserved for the system and must be masked off
  // before comparing.
  if ((command & 0xFFF0) == SC_MOUSEMENU) {
    start = BarItemAt(window, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    selectFirst = false;
  } else if (lParam == 0) {
    openPopup = false;  // Alt or F10 alone: the bar's first entry lights up
  } else {
    start = BarItemWithMnemonic(loop, static_cast<char>(lParam));
  }
  // A click beside the entries or an unknown letter leaves before WM_ENTERMENULOOP, so the window
  // gets no unpaired enter message.
  if (start < 0) return;

  SendMessageA(window, WM_ENTERMENULOOP, FALSE, 0);
  // The handler of the message just sent may have destroyed the window.
  if (!IsWindow(window)) return;
  AdoptHostPlacement(window);
  SendMessageA(window, WM_INITMENU, reinterpret_cast<WPARAM>(loop.bar), 0);
  SetCapture(window);
  if (openPopup) {
    const Menu* m = BarMenu(loop);
    if (m != nullptr && m->items[static_cast<std::size_t>(start)].subMenu == nullptr && !selectFirst) {
      LightBarItem(loop, start);
    } else if (m != nullptr && m->items[static_cast<std::size_t>(start)].subMenu == nullptr) {
      ChooseBarItem(loop, start);
    } else {
      OpenPopup(loop, start, selectFirst);
    }
  } else {
    LightBarItem(loop, start);
  }

  while (!loop.done && IsWindow(window)) {
    MSG msg{};
    if (GetMessageA(&msg, nullptr, 0, 0) <= 0) {
      // GetMessageA has taken WM_QUIT off the queue, so it is posted again for the outer message
      // loop to end on.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    Handle(loop, msg);
  }

  ClosePopup(loop);
  // Cleared even if the window is gone, so that later menus can open, and before the strip is
  // repainted, so that no entry stays lit.
  Tracking() = MenuTracking{};
  if (!IsWindow(window)) return;
  // Another window may have taken the capture meanwhile; that one is left alone.
  if (GetCapture() == window) ReleaseCapture();
  PaintMenuStrip(window);
  SendMessageA(window, WM_EXITMENULOOP, FALSE, 0);
  // Zero stands for "nothing chosen", so an item whose id is 0 posts no command. The window is
  // tested again because its WM_EXITMENULOOP handler may have destroyed it.
  if (loop.chosen != 0 && IsWindow(window))
    PostMessageA(window, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(loop.chosen), 0), 0);
}

}  // namespace platform::win32::ui
