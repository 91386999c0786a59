// The program's resources as the build compiled and registered them.
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/win32/resource_types.h"

namespace {

using namespace platform::win32::res;

TEST(ProgramResources, IconIsThe32PixelImage) {
  const IconResource* icon = FindIcon(MAKEINTRESOURCE(101));
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->width, 32);
  EXPECT_EQ(icon->height, 32);
  // One value per pixel. This is an ASSERT because the index used below, 16 * 32 + 16 = 528, must
  // lie inside the vector.
  ASSERT_EQ(icon->pixels.size(), 32u * 32u);
  // Transparent corner, opaque ball in the middle.
  EXPECT_EQ(icon->pixels[0] >> 24, 0u);
  // Row 16, column 16. Shifting right by 24 leaves only the alpha byte.
  EXPECT_EQ(icon->pixels[16 * 32 + 16] >> 24, 0xFFu);
}

TEST(ProgramResources, MenuHasTheFilePopup) {
  const MenuResource* menu = FindMenu(MAKEINTRESOURCE(141));
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->items.size(), 1u);
  const MenuItemTemplate& file = menu->items[0];
  EXPECT_EQ(file.text, "&File");
  // Compared as a whole, so any extra flag, such as a greyed state, would fail the test.
  EXPECT_EQ(file.flags, static_cast<UINT>(MF_POPUP));
  ASSERT_EQ(file.children.size(), 3u);
  // The tab separates the label from the key shown at the right edge. That key is only text; the
  // accelerator table is what makes F2 send 40002.
  EXPECT_EQ(file.children[0].text, "Config &display...\tF2");
  EXPECT_EQ(file.children[0].id, 40002u);
  EXPECT_EQ(file.children[1].flags, static_cast<UINT>(MF_SEPARATOR));
  EXPECT_EQ(file.children[2].text, "E&xit\tESC");
  EXPECT_EQ(file.children[2].id, 40006u);
}

TEST(ProgramResources, AcceleratorsMapTheKeysToCommands) {
  const AcceleratorResource* table = FindAccelerators(MAKEINTRESOURCE(113));
  ASSERT_NE(table, nullptr);
  // Entries are compared by position, so their order counts too. Escape and Alt+X both send 40006,
  // the id of the Exit menu item, and F2 sends 40002, the id of the display item. The ids here
  // have to stay equal to those in the menu.
  const AcceleratorEntry expected[] = {
      {FVIRTKEY | FNOINVERT, VK_ESCAPE, 40006},
      {FVIRTKEY | FNOINVERT, VK_F2, 40002},
      {FVIRTKEY | FNOINVERT | FALT, VK_RETURN, 40003},
      {FVIRTKEY | FNOINVERT | FALT, 'X', 40006},
  };
  // Has to stop the test on a mismatch, because the loop indexes both tables by the same number.
  ASSERT_EQ(table->entries.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(table->entries[i].fVirt, expected[i].fVirt);
    EXPECT_EQ(table->entries[i].key, expected[i].key);
    EXPECT_EQ(table->entries[i].cmd, expected[i].cmd);
  }
}

TEST(ProgramResources, SettingsDialogLaysOutEveryControl) {
  const DialogResource* dialog = FindDialog(MAKEINTRESOURCE(144));
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->caption, "Direct3D Settings");
  EXPECT_EQ(dialog->fontFace, "MS Shell Dlg");
  EXPECT_EQ(dialog->fontPointSize, 8);
  EXPECT_EQ(dialog->cx, 289);
  EXPECT_EQ(dialog->cy, 302);
  // The whole style word is compared, so a style added by default would fail as well as one that
  // is missing.
  EXPECT_EQ(dialog->style, static_cast<DWORD>(DS_SETFONT | DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION |
                                              WS_SYSMENU));

  // The styles below are built up from this one, so each row of the table names only what differs
  // from its kind of control.
  const DWORD child = WS_CHILD | WS_VISIBLE;
  const DWORD label = child | SS_LEFT | WS_GROUP;
  const DWORD group = child | BS_GROUPBOX;
  const DWORD combo = child | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
  // WS_GROUP starts a new group, which lasts until the next control that has it. Among the radio
  // buttons only "&Windowed" carries it, so "&Fullscreen" belongs to the same group, and the
  // "Adapter F&ormat:" label after them ends it.
  const DWORD groupCombo = combo | WS_GROUP;
  // Positions and sizes are in dialog units, as in the script, not in pixels. For a drop-down
  // combo box the height includes the opened list, which explains the values of 100 and 204 beside
  // labels of 8 or 10.
  struct Expected {
    const char* className;
    const char* text;
    int id;
    int x, y, cx, cy;
    DWORD style;
  };
  // Listed in the order in which the dialog creates its controls, which is also the tab order.
  // Each label comes directly before its combo box, because the label's mnemonic moves the focus
  // to the next control that can take it. Moving a row therefore changes how the keyboard works,
  // not only how the table reads.
  const Expected controls[] = {
      {"BUTTON", "Adapter and device", IDC_STATIC, 5, 5, 276, 47, group},
      {"STATIC", "Display &Adapter:", IDC_STATIC, 16, 17, 98, 10, label},
      {"COMBOBOX", "", 1002, 124, 15, 149, 100, combo},
      {"STATIC", "Render &Device:", IDC_STATIC, 16, 34, 98, 10, label},
      {"COMBOBOX", "", 1000, 124, 32, 149, 100, combo},
      {"BUTTON", "Display mode settings", IDC_STATIC, 5, 56, 276, 98, group},
      {"BUTTON", "&Windowed", 1016, 16, 68, 98, 15, child | BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP},
      {"BUTTON", "&Fullscreen", 1018, 16, 83, 98, 15, child | BS_AUTORADIOBUTTON},
      {"STATIC", "Adapter F&ormat:", IDC_STATIC, 16, 103, 98, 8, label},
      {"COMBOBOX", "", 1003, 124, 101, 149, 204, groupCombo},
      {"STATIC", "&Resolution:", IDC_STATIC, 16, 120, 98, 8, label},
      {"COMBOBOX", "", 1004, 124, 118, 149, 204, groupCombo},
      {"STATIC", "R&efresh Rate:", IDC_STATIC, 16, 137, 98, 8, label},
      {"COMBOBOX", "", 1006, 124, 135, 149, 204, groupCombo},
      {"BUTTON", "Device settings", IDC_STATIC, 7, 158, 274, 118, group},
      {"STATIC", "&Back Buffer Format:", IDC_STATIC, 16, 173, 98, 8, label},
      {"COMBOBOX", "", 1007, 124, 170, 149, 100, combo},
      {"STATIC", "De&pth/Stencil Buffer Format:", IDC_STATIC, 16, 190, 98, 8, label},
      {"COMBOBOX", "", 1008, 124, 187, 149, 100, combo},
      {"STATIC", "&Multisample Type:", IDC_STATIC, 16, 207, 98, 10, label},
      {"COMBOBOX", "", 1005, 124, 204, 149, 100, combo},
      {"STATIC", "Multisample &Quality:", IDC_STATIC, 16, 224, 98, 8, label},
      {"COMBOBOX", "", 1011, 124, 221, 149, 100, combo},
      {"STATIC", "&Vertex Processing:", IDC_STATIC, 16, 241, 98, 8, label},
      {"COMBOBOX", "", 1009, 124, 238, 149, 100, combo},
      {"STATIC", "Present &Interval:", IDC_STATIC, 16, 258, 98, 8, label},
      {"COMBOBOX", "", 1010, 124, 255, 149, 100, combo},
      {"BUTTON", "OK", IDOK, 86, 286, 50, 14, child | BS_DEFPUSHBUTTON | WS_TABSTOP},
      {"BUTTON", "Cancel", IDCANCEL, 152, 286, 50, 14, child | BS_PUSHBUTTON | WS_TABSTOP},
  };
  // Stops the test on a different count, since the loop below would otherwise read past the
  // shorter list.
  ASSERT_EQ(dialog->items.size(), std::size(controls));
  for (std::size_t i = 0; i < std::size(controls); ++i) {
    const Expected& e = controls[i];
    const DialogItemTemplate& item = dialog->items[i];
    // The combo boxes have no text, so a failure there is labelled with the control's id, such as
    // 1002.
    SCOPED_TRACE(e.text[0] != '\0' ? e.text : std::to_string(e.id).c_str());
    EXPECT_EQ(item.className, e.className);
    EXPECT_EQ(item.text, e.text);
    EXPECT_EQ(item.id, e.id);
    EXPECT_EQ(item.x, e.x);
    EXPECT_EQ(item.y, e.y);
    EXPECT_EQ(item.cx, e.cx);
    EXPECT_EQ(item.cy, e.cy);
    EXPECT_EQ(item.style, e.style);
    EXPECT_EQ(item.exStyle, 0u);
  }
}

}  // namespace
