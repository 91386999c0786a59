// Accelerator tables: loading, matching and the command they send.
#include "platform/win32/resource_types.h"
#include "window_test_fixture.h"

namespace win32_test {
namespace {

// Registers a small resource module of its own, loads an accelerator table from it before each
// test and destroys that table afterwards. One test taps keys on the headless host, runs them
// through a message loop that tries TranslateAcceleratorA first, and reads the resulting
// WM_COMMAND messages from the window's log. The other two hand a built MSG straight to
// TranslateAcceleratorA, to check when the command is sent and that dead or null arguments match
// nothing.
constexpr int kTableId = 913;

const platform::win32::res::ResourceModule& TestModule() {
  // RegisterResourceModule is given this object's address, so it is a function-local static, built
  // once and valid until the process ends.
  static const platform::win32::res::ResourceModule module = [] {
    platform::win32::res::ResourceModule m;
    m.sourceFile = "accelerator_test.rc";
    m.accelerators.push_back({{kTableId, ""},
                              {{FVIRTKEY, VK_ESCAPE, 40006},
                               {FVIRTKEY, VK_F2, 40002},
                               {FVIRTKEY | FALT, VK_RETURN, 40003},
                               {FVIRTKEY | FALT, 'X', 40006}}});
    return m;
  }();
  return module;
}

class AcceleratorTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    static bool registered = false;
    // SetUp runs for each test but the module must be registered only once per process, hence the
    // static flag.
    if (!registered) platform::win32::res::RegisterResourceModule(&TestModule());
    registered = true;
    table_ = LoadAcceleratorsA(nullptr, MAKEINTRESOURCEA(kTableId));  // no module: the program's own
    ASSERT_NE(table_, nullptr);
  }
  void TearDown() override {
    DestroyAcceleratorTable(table_);
    WindowTest::TearDown();
  }

  // Runs a loop like the program's: accelerators first, then translate and
  // dispatch. Returns the commands the window received, with their source.
  std::vector<std::pair<WORD, WORD>> RunKeys(HWND window, const std::vector<int>& held, int key) {
    for (int k : held) Host().PressKey(k);
    Host().TapKey(key);
    for (int k : held) Host().ReleaseKey(k);
    // The log is cleared after the keys are pushed and before the loop runs, so it holds only what
    // handling the queued messages causes.
    Log().clear();
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      // A non-zero result means the key was used up as a command, so it must skip translation and
      // dispatch; otherwise the window would also see the key.
      if (TranslateAcceleratorA(window, table_, &msg)) continue;
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    std::vector<std::pair<WORD, WORD>> commands;
    for (const Logged& m : Of(window, WM_COMMAND)) commands.emplace_back(LOWORD(m.wParam), HIWORD(m.wParam));
    return commands;
  }

  HACCEL table_ = nullptr;
};

TEST_F(AcceleratorTest, KeysOfTheTableSendTheirCommandWithOrWithoutAMenu) {
  struct Case {
    std::vector<int> held;
    int key;
    WORD command;  // 0: none
  };
  // The modifiers must match exactly, not just include those of the entry: the table has Alt+X, so
  // X alone, Ctrl+X and Ctrl+Alt+X give nothing, and neither does Shift+F2.
  const Case cases[] = {
      {{}, VK_ESCAPE, 40006},         {{}, VK_F2, 40002},          {{VK_MENU}, VK_RETURN, 40003},
      {{VK_MENU}, 'X', 40006},        {{}, 'X', 0},                {{VK_CONTROL}, 'X', 0},
      {{}, VK_RETURN, 0},             {{VK_SHIFT}, VK_F2, 0},      {{VK_CONTROL, VK_MENU}, 'X', 0},
  };
  HMENU menu = CreateMenu();
  AppendMenuA(menu, MF_STRING, 40006, "E&xit");
  for (HMENU withMenu : {menu, static_cast<HMENU>(nullptr)}) {
    HWND window = CreateMainWindow(200, 100, withMenu);
    Pump();
    for (const Case& c : cases) {
      auto commands = RunKeys(window, c.held, c.key);
      if (c.command == 0) {
        EXPECT_TRUE(commands.empty()) << "key " << c.key << " menu " << (withMenu != nullptr);
      } else {
        ASSERT_EQ(commands.size(), 1u) << "key " << c.key;
        // The high word of wParam is 1 for an accelerator and 0 for a menu choice, so Esc must
        // give {40006, 1} even when the menu holds an item with the same id.
        EXPECT_EQ(commands[0], (std::pair<WORD, WORD>{c.command, 1})) << "key " << c.key;
      }
    }
    // A matched key is neither translated nor dispatched.
    RunKeys(window, {}, VK_ESCAPE);
    EXPECT_TRUE(Of(window, WM_KEYDOWN).empty());
    EXPECT_TRUE(Of(window, WM_CHAR).empty());
    DestroyWindow(window);
  }
}

TEST_F(AcceleratorTest, TheCommandIsSentBeforeTranslateAcceleratorReturns) {
  HWND window = CreateMainWindow();
  bool handled = false;
  CurrentHandler() = [&](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_COMMAND) handled = true;
    return std::nullopt;
  };
  // The message is built by hand and no loop runs, so the flag can only be set from inside the
  // TranslateAcceleratorA call.
  MSG key{window, WM_KEYDOWN, VK_F2, 1, 0, {0, 0}};
  EXPECT_NE(TranslateAcceleratorA(window, table_, &key), 0);
  EXPECT_TRUE(handled);
}

TEST_F(AcceleratorTest, BadTablesAndWindowsDoNotMatch) {
  HWND window = CreateMainWindow();
  MSG key{window, WM_KEYDOWN, VK_F2, 1, 0, {0, 0}};
  // The temporary vector lives until the end of this statement, long enough for the call to read
  // its one entry.
  HACCEL dead = CreateAcceleratorTableA(std::vector<ACCEL>{{FVIRTKEY, VK_F2, 1}}.data(), 1);
  ASSERT_TRUE(DestroyAcceleratorTable(dead));
  EXPECT_FALSE(DestroyAcceleratorTable(dead));
  EXPECT_EQ(TranslateAcceleratorA(window, dead, &key), 0);
  EXPECT_EQ(TranslateAcceleratorA(nullptr, table_, &key), 0);
  EXPECT_EQ(TranslateAcceleratorA(window, table_, nullptr), 0);
  EXPECT_EQ(LoadAcceleratorsA(nullptr, MAKEINTRESOURCEA(kTableId + 1)), nullptr);
  EXPECT_EQ(CreateAcceleratorTableA(nullptr, 3), nullptr);
  EXPECT_TRUE(Of(window, WM_COMMAND).empty());
}

}  // namespace
}  // namespace win32_test
