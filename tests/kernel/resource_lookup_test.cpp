// Finding registered resources by id and by name, and the module handle.
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/win32/kernel/module.h"
#include "platform/win32/resource_types.h"

namespace {

using namespace platform::win32::res;

// Built once and kept for the whole process, because lookups return pointers into the registered
// module and the tests compare them with the addresses of these elements. A resource has either an
// id with empty text, or -1 with a name.
const ResourceModule& TestModule() {
  static const ResourceModule module = [] {
    ResourceModule m;
    m.sourceFile = "lookup.rc";
    m.menus.emplace_back().name = {141, ""};
    m.menus.emplace_back().name = {-1, "MAINMENU"};
    m.dialogs.emplace_back().name = {144, ""};
    m.icons.emplace_back().name = {101, ""};
    return m;
  }();
  return module;
}

class ResourceLookup : public ::testing::Test {
 protected:
  // Runs once for the suite, so the module is not registered again for each test.
  static void SetUpTestSuite() { RegisterResourceModule(&TestModule()); }
};

TEST_F(ResourceLookup, FindsByIdByNameAndByNumberText) {
  const ResourceModule& module = TestModule();
  EXPECT_EQ(FindMenu(MAKEINTRESOURCE(141)), &module.menus[0]);
  // Names match without regard to case.
  EXPECT_EQ(FindMenu("mainMenu"), &module.menus[1]);
  // "#" followed by digits means the numeric id, here 144.
  EXPECT_EQ(FindDialog("#144"), &module.dialogs[0]);
  EXPECT_EQ(FindIcon(MAKEINTRESOURCE(101)), &module.icons[0]);
}

TEST_F(ResourceLookup, AbsentOrMalformedNamesFindNothing) {
  EXPECT_EQ(FindMenu(MAKEINTRESOURCE(142)), nullptr);
  EXPECT_EQ(FindMenu(nullptr), nullptr);
  EXPECT_EQ(FindMenu(""), nullptr);
  EXPECT_EQ(FindMenu("#"), nullptr);
  EXPECT_EQ(FindDialog(MAKEINTRESOURCE(141)), nullptr);  // ids are per resource type
  EXPECT_EQ(FindAccelerators(MAKEINTRESOURCE(113)), nullptr);
  // The whole name has to match; sharing a beginning with "MAINMENU" is not enough.
  EXPECT_EQ(FindMenu("MAINMENU2"), nullptr);
}

TEST(ModuleHandle, TheProgramIsTheOnlyModule) {
  HMODULE program = GetModuleHandleA(nullptr);
  EXPECT_NE(program, nullptr);
  EXPECT_TRUE(platform::win32::kernel::IsProgramModule(program));
  // A null handle counts as the program itself, as does the handle GetModuleHandleA returns for
  // null.
  EXPECT_TRUE(platform::win32::kernel::IsProgramModule(nullptr));
  EXPECT_EQ(GetModuleHandleA("d3d9.dll"), nullptr);
  EXPECT_FALSE(platform::win32::kernel::IsProgramModule(reinterpret_cast<HINSTANCE>(16)));
}

}  // namespace
