// Menus: creation, loading from resources, items, and the window's bar.
#include "platform/win32/menu.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/win32/handle_table.h"
#include "platform/win32/resource_types.h"
#include "platform/win32/window_hooks.h"
#include "platform/win32/window_internal.h"

namespace platform::win32 {
namespace {

// The table owns the Menu objects; the rest of the code holds handles and looks them up on each
// use. Being a local static, it is built on first use.
HandleTable<Menu>& Menus() {
  static HandleTable<Menu> menus{0x20010};
  return menus;
}

// For callers that must report a bad handle. LookupMenu itself leaves the last error alone here,
// which suits searches and queries that may fail quietly.
Menu* FindMenuOrFail(HMENU menu) {
  Menu* m = LookupMenu(menu);
  if (m == nullptr) SetLastError(ERROR_INVALID_MENU_HANDLE);
  return m;
}

HMENU NewMenu(bool popup) {
  auto menu = std::make_unique<Menu>();
  menu->popup = popup;
  return MakeHandle<HMENU>(Menus().Add(std::move(menu)));
}

// An item by position, or by command anywhere below `menu`.
struct ItemRef {
  // A null menu means nothing was found. The pointer and index hold only until that menu's items
  // change or it is destroyed.
  Menu* menu = nullptr;
  HMENU handle = nullptr;
  std::size_t index = 0;
};

// Searches depth first and returns the first match, so with duplicate ids the earlier item wins.
// The result names the menu that directly holds the item, which may be a submenu of the one passed
// in.
ItemRef FindItem(HMENU handle, UINT item, UINT flags) {
  Menu* menu = LookupMenu(handle);
  if (menu == nullptr) return {};
  // A position counts only within this menu; submenus are not entered.
  if (flags & MF_BYPOSITION) return item < menu->items.size() ? ItemRef{menu, handle, item} : ItemRef{};
  for (std::size_t i = 0; i < menu->items.size(); ++i) {
    const MenuItem& it = menu->items[i];
    // Popups and separators cannot be found by command, so a popup's items are searched but the
    // popup itself is not matched.
    if (!(it.flags & MF_POPUP) && !(it.flags & MF_SEPARATOR) && it.id == item) return {menu, handle, i};
    if (it.subMenu != nullptr)
      if (ItemRef found = FindItem(it.subMenu, item, flags); found.menu) return found;
  }
  return {};
}

// Only a menu attached to a window has one set, so a change inside a submenu that is not itself
// attached repaints nothing.
void MenuChanged(const Menu& menu) {
  if (menu.window != nullptr && IsWindow(menu.window)) PaintMenuStrip(menu.window);
}

// Common path for appending, inserting and loading. The position is clamped to the item count, so
// SIZE_MAX means append. Nothing is changed when it returns false.
bool InsertItem(HMENU handle, std::size_t position, UINT flags, UINT_PTR idOrMenu, LPCSTR text) {
  Menu* menu = FindMenuOrFail(handle);
  if (menu == nullptr) return false;
  MenuItem item;
  // These bits describe the call, not the item, and must not stay in the stored flags that queries
  // later read.
  item.flags = flags & ~(MF_BYPOSITION | MF_APPEND | MF_INSERT | MF_CHANGE | MF_DELETE | MF_REMOVE);
  if (flags & MF_POPUP) {
    HMENU sub = reinterpret_cast<HMENU>(idOrMenu);
    // A menu placed directly in itself would send FindItem into endless recursion. The submenu
    // must already exist in the table.
    if (LookupMenu(sub) == nullptr || sub == handle) {
      SetLastError(ERROR_INVALID_MENU_HANDLE);
      return false;
    }
    item.subMenu = sub;
  } else if (!(flags & MF_SEPARATOR)) {
    item.id = static_cast<UINT>(idOrMenu);
  }
  // For bitmap and owner-drawn items the text argument may carry a handle or program data instead
  // of a string, so it must not be read as one.
  const bool stringItem = !(flags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW));
  if (stringItem && text != nullptr) item.text = text;
  position = std::min(position, menu->items.size());
  menu->items.insert(menu->items.begin() + static_cast<std::ptrdiff_t>(position), std::move(item));
  MenuChanged(*menu);
  return true;
}

HMENU BuildFromTemplate(const std::vector<res::MenuItemTemplate>& items, bool popup) {
  HMENU menu = NewMenu(popup);
  for (const res::MenuItemTemplate& item : items) {
    if (item.flags & MF_POPUP) {
      // The submenu is built first because InsertItem refuses a popup whose handle is not yet in
      // the table.
      HMENU sub = BuildFromTemplate(item.children, true);
      InsertItem(menu, SIZE_MAX, item.flags, reinterpret_cast<UINT_PTR>(sub), item.text.c_str());
    } else {
      InsertItem(menu, SIZE_MAX, item.flags, item.id, item.text.c_str());
    }
  }
  return menu;
}

}  // namespace

Menu* LookupMenu(HMENU menu) { return Menus().Find(HandleValue(menu)); }

void AttachMenu(HMENU menu, HWND window) {
  if (Menu* m = LookupMenu(menu)) m->window = window;
}

void DetachMenu(HMENU menu, HWND window) {
  Menu* m = LookupMenu(menu);
  // The window is compared so that a menu since attached to another window keeps that attachment.
  if (m != nullptr && m->window == window) m->window = nullptr;
}

}  // namespace platform::win32

using namespace platform::win32;

HMENU WINAPI CreateMenu(void) { return NewMenu(false); }
HMENU WINAPI CreatePopupMenu(void) { return NewMenu(true); }
BOOL WINAPI IsMenu(HMENU menu) { return LookupMenu(menu) != nullptr; }

BOOL WINAPI DestroyMenu(HMENU handle) {
  // Taking the menu out of the table first makes its handle invalid before the submenus are
  // destroyed, while the local pointer keeps the item list alive for the loop.
  std::unique_ptr<Menu> menu = Menus().Remove(HandleValue(handle));
  if (!menu) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  // Submenus go with their menu. A window that still names this menu keeps a
  // stale handle, as on the platform: later calls with it fail harmlessly.
  for (const MenuItem& item : menu->items)
    if (item.subMenu != nullptr) DestroyMenu(item.subMenu);
  return TRUE;
}

BOOL WINAPI AppendMenuA(HMENU menu, UINT flags, UINT_PTR idOrMenu, LPCSTR text) {
  return InsertItem(menu, SIZE_MAX, flags, idOrMenu, text);
}

BOOL WINAPI InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR idOrMenu, LPCSTR text) {
  // Position -1 appends whatever the flags say, so it is tested before MF_BYPOSITION.
  if (position == static_cast<UINT>(-1)) return InsertItem(menu, SIZE_MAX, flags, idOrMenu, text);
  if (flags & MF_BYPOSITION) return InsertItem(menu, position, flags, idOrMenu, text);
  ItemRef at = FindItem(menu, position, MF_BYCOMMAND);
  if (at.menu == nullptr) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  // The new item goes in front of the one found, in the menu that holds it, hence at.handle and
  // not the caller's handle.
  return InsertItem(at.handle, at.index, flags, idOrMenu, text);
}

// Takes the item out but leaves its submenu alive, so the caller can still use that handle;
// DeleteMenu destroys it as well.
BOOL WINAPI RemoveMenu(HMENU menu, UINT position, UINT flags) {
  ItemRef at = FindItem(menu, position, flags);
  if (at.menu == nullptr) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  at.menu->items.erase(at.menu->items.begin() + static_cast<std::ptrdiff_t>(at.index));
  MenuChanged(*at.menu);
  return TRUE;
}

BOOL WINAPI DeleteMenu(HMENU menu, UINT position, UINT flags) {
  ItemRef at = FindItem(menu, position, flags);
  if (at.menu == nullptr) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  // Saved before the erase, which destroys the item holding the handle.
  HMENU sub = at.menu->items[at.index].subMenu;
  at.menu->items.erase(at.menu->items.begin() + static_cast<std::ptrdiff_t>(at.index));
  MenuChanged(*at.menu);
  if (sub != nullptr) DestroyMenu(sub);
  return TRUE;
}

HMENU WINAPI LoadMenuA(HINSTANCE, LPCSTR name) {
  // Every module handle names the program's resources: it has no others.
  const res::MenuResource* resource = name ? res::FindMenu(name) : nullptr;
  if (resource == nullptr) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  // Each call builds a new set of menus, so changes to one loaded menu do not affect another
  // loaded from the same resource.
  return BuildFromTemplate(resource->items, false);
}

HMENU WINAPI GetMenu(HWND window) {
  Window* w = FindWindowOrFail(window);
  if (w == nullptr || w->IsChild()) return nullptr;
  return w->menu;
}

BOOL WINAPI SetMenu(HWND window, HMENU menu) {
  Window* w = FindWindowOrFail(window);
  if (w == nullptr) return FALSE;
  // Checked before anything is altered, so a refused call leaves the window's current menu in
  // place. A null menu is valid and removes the bar.
  if (w->IsChild() || (menu != nullptr && LookupMenu(menu) == nullptr)) {
    SetLastError(w->IsChild() ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  const bool hadStrip = w->menu != nullptr;
  // The old menu is only detached, not destroyed; its handle stays valid for the caller. Detaching
  // before attaching also lets the same menu be set again.
  if (w->menu != nullptr) DetachMenu(w->menu, window);
  w->menu = menu;
  AttachMenu(menu, window);
  // Gaining or losing the bar goes through MenuStripChanged; swapping one menu for another only
  // repaints. Null to null does neither.
  if (hadStrip != (menu != nullptr))
    MenuStripChanged(window);
  else if (menu != nullptr)
    PaintMenuStrip(window);
  return TRUE;
}

BOOL WINAPI DrawMenuBar(HWND window) {
  Window* w = FindWindowOrFail(window);
  if (w == nullptr) return FALSE;
  if (w->menu != nullptr) PaintMenuStrip(window);
  return TRUE;
}

HMENU WINAPI GetSubMenu(HMENU handle, int position) {
  Menu* menu = LookupMenu(handle);
  if (menu == nullptr || position < 0 || static_cast<std::size_t>(position) >= menu->items.size()) return nullptr;
  return menu->items[static_cast<std::size_t>(position)].subMenu;
}

int WINAPI GetMenuItemCount(HMENU handle) {
  Menu* menu = FindMenuOrFail(handle);
  // -1 tells a bad handle from an empty menu, which gives 0.
  return menu ? static_cast<int>(menu->items.size()) : -1;
}

UINT WINAPI GetMenuItemID(HMENU handle, int position) {
  Menu* menu = LookupMenu(handle);
  if (menu == nullptr || position < 0 || static_cast<std::size_t>(position) >= menu->items.size())
    return static_cast<UINT>(-1);
  const MenuItem& item = menu->items[static_cast<std::size_t>(position)];
  return (item.flags & MF_POPUP) ? static_cast<UINT>(-1) : item.id;
}

int WINAPI GetMenuStringA(HMENU handle, UINT item, LPSTR buffer, int size, UINT flags) {
  ItemRef at = FindItem(handle, item, flags);
  if (at.menu == nullptr) {
    // A missing item in a valid menu returns 0 without touching the last error.
    if (LookupMenu(handle) == nullptr) SetLastError(ERROR_INVALID_MENU_HANDLE);
    return 0;
  }
  const std::string& text = at.menu->items[at.index].text;
  // With no room to write, the full length is returned, without the terminator, so a caller can
  // size its buffer.
  if (buffer == nullptr || size <= 0) return static_cast<int>(text.size());
  // One byte is kept for the terminator: a size of 4 copies at most 3 characters, and the count
  // returned is what was copied.
  std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(size - 1));
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

UINT WINAPI GetMenuState(HMENU handle, UINT item, UINT flags) {
  ItemRef at = FindItem(handle, item, flags);
  if (at.menu == nullptr) return static_cast<UINT>(-1);
  const MenuItem& it = at.menu->items[at.index];
  UINT state = it.flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_SEPARATOR | MF_POPUP | MF_HILITE | MF_DEFAULT);
  // A popup also reports its item count, shifted up by 8 bits: a submenu of 3 items adds 0x300.
  if (const Menu* sub = LookupMenu(it.subMenu)) state |= static_cast<UINT>(sub->items.size()) << 8;
  return state;
}

BOOL WINAPI EnableMenuItem(HMENU handle, UINT item, UINT enable) {
  ItemRef at = FindItem(handle, item, enable & MF_BYPOSITION);
  // -1 marks a missing item, since 0 is a real answer: the item was enabled before.
  if (at.menu == nullptr) return -1;
  MenuItem& it = at.menu->items[at.index];
  UINT previous = it.flags & (MF_GRAYED | MF_DISABLED);
  // MF_ENABLED is 0, so enabling works by clearing both bits and adding none. Other flags, such as
  // the check mark, are kept.
  it.flags = (it.flags & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
  MenuChanged(*at.menu);
  return static_cast<BOOL>(previous);
}

DWORD WINAPI CheckMenuItem(HMENU handle, UINT item, UINT check) {
  ItemRef at = FindItem(handle, item, check & MF_BYPOSITION);
  if (at.menu == nullptr) return static_cast<DWORD>(-1);
  MenuItem& it = at.menu->items[at.index];
  DWORD previous = it.flags & MF_CHECKED;
  // MF_UNCHECKED is likewise 0, so only the clearing takes effect for it.
  it.flags = (it.flags & ~MF_CHECKED) | (check & MF_CHECKED);
  MenuChanged(*at.menu);
  return previous;
}
