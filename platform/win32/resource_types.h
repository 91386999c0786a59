// Compiled program resources, as the resource compiler emits them.
//
// The build turns the program's resource script (resources/*.rc) into C++
// that registers one ResourceModule at start-up; LoadIconA, LoadMenuA,
// LoadAcceleratorsA and DialogBoxParamA find their templates here by id or
// name. A null module handle means the program's own resources.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace platform::win32::res {

// Integer id or name, as MAKEINTRESOURCE / a string passes it.
struct ResourceName {
  int id = -1;        // >= 0 for integer ids
  std::string name;   // used when id < 0 (compared case-insensitively)
};

struct IconResource {
  ResourceName name;
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0xAARRGGBB, rows top-down
};

// One menu item: a popup holds children; a separator has neither text nor id.
struct MenuItemTemplate {
  std::string text;    // with '&' mnemonics and "\t" before the shortcut text
  UINT id = 0;
  UINT flags = 0;      // MF_POPUP, MF_SEPARATOR, MF_GRAYED, MF_CHECKED ... (winuser.h values)
  std::vector<MenuItemTemplate> children;
};

struct MenuResource {
  ResourceName name;
  std::vector<MenuItemTemplate> items;  // the menu bar's entries
};

struct AcceleratorEntry {
  BYTE fVirt = 0;  // FVIRTKEY, FSHIFT, FCONTROL, FALT
  WORD key = 0;    // virtual key (FVIRTKEY) or character
  WORD cmd = 0;
};

struct AcceleratorResource {
  ResourceName name;
  std::vector<AcceleratorEntry> entries;
};

struct DialogItemTemplate {
  std::string className;  // "BUTTON", "STATIC", "COMBOBOX", ...
  std::string text;
  int id = -1;
  DWORD style = 0;        // WS_* | class styles, as the script's statement implies
  DWORD exStyle = 0;
  int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
};

struct DialogResource {
  ResourceName name;
  DWORD style = 0;
  DWORD exStyle = 0;
  int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
  std::string caption;
  std::string fontFace;   // DS_SETFONT face, e.g. "MS Shell Dlg"
  int fontPointSize = 0;
  std::vector<DialogItemTemplate> items;
};

struct ResourceModule {
  std::string sourceFile;  // the script it was compiled from
  std::vector<IconResource> icons;
  std::vector<MenuResource> menus;
  std::vector<AcceleratorResource> accelerators;
  std::vector<DialogResource> dialogs;
};

// Called by the generated code during static initialisation.
void RegisterResourceModule(const ResourceModule* module);

// Lookups: `name` is MAKEINTRESOURCE(id) or a string. Null when absent.
const IconResource* FindIcon(LPCSTR name);
const MenuResource* FindMenu(LPCSTR name);
const AcceleratorResource* FindAccelerators(LPCSTR name);
const DialogResource* FindDialog(LPCSTR name);

}  // namespace platform::win32::res
