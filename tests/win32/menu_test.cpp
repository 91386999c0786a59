// Menus: loading from resources, structure queries, the window's bar and
// stale handles.
#include "platform/win32/resource_types.h"
#include "platform/win32/window_metrics.h"
#include "window_test_fixture.h"

namespace win32_test {
namespace {

// Checks menus from template to destruction: a small resource module is registered once, LoadMenuA
// turns its template into live handles, and the tests query, attach, replace and destroy them.
// Handles are followed past the end of their objects, because a program may still hold a bar after
// the window or another call has destroyed it. Stale ones must be turned down with an error result
// and leave other menus unchanged.
constexpr int kMenuId = 941;

// The function-local static is built on first use and keeps its address until the process ends, so
// the pointer given to the registration stays valid.
const platform::win32::res::ResourceModule& TestModule() {
  static const platform::win32::res::ResourceModule module = [] {
    using platform::win32::res::MenuItemTemplate;
    platform::win32::res::ResourceModule m;
    m.sourceFile = "menu_test.rc";
    MenuItemTemplate file{"&File", 0, MF_POPUP, {}};
    file.children = {{"Config &display...\tF2", 40002, 0, {}}, {"", 0, MF_SEPARATOR, {}}, {"E&xit\tESC", 40006, 0, {}}};
    m.menus.push_back({{kMenuId, ""}, {file}});
    return m;
  }();
  return module;
}

class MenuTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // SetUp runs before each test while the module may be registered only once, so the flag has to
    // outlive the fixture object.
    static bool registered = false;
    if (!registered) platform::win32::res::RegisterResourceModule(&TestModule());
    registered = true;
  }
};

TEST_F(MenuTest, LoadMenuBuildsTheTemplate) {
  HMENU bar = LoadMenuA(nullptr, MAKEINTRESOURCEA(kMenuId));
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(GetMenuItemCount(bar), 1);
  // An item that opens a popup has no command of its own and reports -1, unlike the separator,
  // which reports 0.
  EXPECT_EQ(GetMenuItemID(bar, 0), static_cast<UINT>(-1));  // a popup
  HMENU file = GetSubMenu(bar, 0);
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(GetMenuItemCount(file), 3);
  EXPECT_EQ(GetMenuItemID(file, 0), 40002u);
  EXPECT_EQ(GetMenuItemID(file, 1), 0u);  // the separator
  EXPECT_EQ(GetMenuItemID(file, 2), 40006u);
  EXPECT_TRUE(GetMenuState(file, 1, MF_BYPOSITION) & MF_SEPARATOR);

  char text[64];
  EXPECT_EQ(GetMenuStringA(bar, 0, text, sizeof text, MF_BYPOSITION), 5);
  EXPECT_STREQ(text, "&File");
  // The bar holds only "&File", so a search by command has to descend into its popup. The text has
  // 9 characters, counting the ampersand and the tab.
  EXPECT_EQ(GetMenuStringA(bar, 40006, text, sizeof text, MF_BYCOMMAND), 9);  // found in the popup
  EXPECT_STREQ(text, "E&xit\tESC");
  // A size of 7 leaves room for 6 characters and the terminating null, so the text ends after
  // "Config".
  EXPECT_EQ(GetMenuStringA(file, 0, text, 7, MF_BYPOSITION), 6);  // cut to the buffer
  EXPECT_STREQ(text, "Config");
  EXPECT_EQ(GetMenuStringA(file, 0, nullptr, 0, MF_BYPOSITION), 21);  // the length when no buffer
  // An unknown command gives length 0.
  EXPECT_EQ(GetMenuStringA(bar, 12345, text, sizeof text, MF_BYCOMMAND), 0);

  EXPECT_EQ(LoadMenuA(nullptr, MAKEINTRESOURCEA(kMenuId + 1)), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
  EXPECT_TRUE(DestroyMenu(bar));
  EXPECT_FALSE(IsMenu(file));  // submenus go with their menu
}

TEST_F(MenuTest, TheWindowsMenuIsItsBar) {
  HMENU bar = LoadMenuA(nullptr, MAKEINTRESOURCEA(kMenuId));
  HWND window = CreateMainWindow(200, 100, bar);
  EXPECT_EQ(GetMenu(window), bar);
  const auto* hw = Host().FindWindow(HostOf(window));
  EXPECT_EQ(hw->menuStripHeight, platform::win32::kMenuStripHeight);
  HMENU other = CreateMenu();
  AppendMenuA(other, MF_STRING, 7, "&Other");
  // The strip has the same height for either bar, so the client stays at 100 rows.
  ASSERT_TRUE(SetMenu(window, other));  // a bar for a bar: the client keeps its size
  RECT client;
  GetClientRect(window, &client);
  EXPECT_EQ(client.bottom, 100);
  EXPECT_FALSE(SetMenu(window, reinterpret_cast<HMENU>(window)));  // not a menu
  EXPECT_EQ(GetMenu(window), other);
  // The replaced bar no longer belongs to the window, so it has to be destroyed separately.
  DestroyMenu(bar);
}

TEST_F(MenuTest, StaleHandlesFailHarmlessly) {
  HMENU bar = LoadMenuA(nullptr, MAKEINTRESOURCEA(kMenuId));
  HWND window = CreateMainWindow(200, 100, bar);
  // The program's close path: destroy the attached menu, then the window.
  ASSERT_TRUE(DestroyMenu(GetMenu(window)));
  // The same menu under its other name: it was destroyed through GetMenu(window), so the second
  // attempt fails.
  EXPECT_FALSE(DestroyMenu(bar));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_MENU_HANDLE));
  // -1 marks an invalid handle, whereas an empty menu counts 0 items.
  EXPECT_EQ(GetMenuItemCount(bar), -1);
  EXPECT_EQ(GetSubMenu(bar, 0), nullptr);
  EXPECT_FALSE(AppendMenuA(bar, MF_STRING, 1, "x"));
  // The window can still be destroyed although its menu went first. A second call fails, because
  // the handle is stale by then.
  EXPECT_TRUE(DestroyWindow(window));
  EXPECT_FALSE(DestroyWindow(window));
  EXPECT_EQ(GetMenu(window), nullptr);
  EXPECT_FALSE(SetMenu(window, nullptr));
  HMENU popup = CreatePopupMenu();
  // With MF_POPUP the identifier argument carries a submenu handle. A dead one makes the append
  // fail as a whole, and no half-made item stays behind.
  EXPECT_FALSE(AppendMenuA(popup, MF_POPUP, reinterpret_cast<UINT_PTR>(bar), "dead"));  // stale submenu
  EXPECT_EQ(GetMenuItemCount(popup), 0);
  DestroyMenu(popup);
}

}  // namespace
}  // namespace win32_test
