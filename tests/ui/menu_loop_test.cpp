// The menu bar and its loop: keyboard and mouse ways in, the bracket of
// WM_ENTERMENULOOP / WM_EXITMENULOOP, the posted WM_COMMAND, what the loop
// keeps dispatching, and what the bar and popup show.
#include "ui_test_fixture.h"

namespace ui_test {
namespace {

using platform::host::HeadlessHost;

// Opens the main window's menu by key or mouse and checks the messages that the window logs around
// the menu loop. Keys and clicks are only queued; Pump dispatches them and enters the loop, so
// steps that must act while the popup is open are given to Script before Pump is called. Tests
// empty the log after creating the window, then read it back filtered by message, in order of
// arrival. The popup no longer exists once the loop ends, so what it shows has to be captured
// inside a step.
class MenuLoopTest : public UiTest {
 public:
  // Commands that reached the main window: (id, HIWORD).
  std::vector<std::pair<UINT, UINT>> Commands() {
    std::vector<std::pair<UINT, UINT>> out;
    // The high word tells the source: 0 for a menu, 1 for an accelerator. Expecting {id, 0} thus
    // also rules out that an accelerator sent the command.
    for (const Logged& m : Of(main_, WM_COMMAND)) out.emplace_back(LOWORD(m.wParam), HIWORD(m.wParam));
    return out;
  }

  // The key is tapped while Alt is still down; releasing Alt first would make it Alt alone
  // followed by a plain key.
  void AltChord(int key) {
    Host().PressKey(VK_MENU);
    Host().TapKey(key);
    Host().ReleaseKey(VK_MENU);
  }

  // Screen point of an item of the open popup, by position.
  void ClickPopupItem(int index) {
    HWND popup = NewestPopup();
    ASSERT_NE(popup, nullptr);
    // The correction from index 2 on replaces one 22 px row by the 9 px separator, and 11 aims at
    // the middle of the row. Index 0 gives 13; index 2 gives 2 + 44 - 13 + 11 = 44, the centre of
    // the row from 33 to 55.
    const int y = 2 + 22 * index + (index >= 2 ? 9 - 22 : 0) + 11;  // items 22 px, separator 9 px
    Host().Click(HostOf(popup), 40, y);
  }
};

// An empty commands list means the menu is dismissed without a choice. opensMenu is false only
// where the loop must not start, and then no bracket messages are expected either.
struct KeyCase {
  const char* name;
  std::function<void(MenuLoopTest&, HeadlessHost&)> keys;
  std::vector<std::pair<UINT, UINT>> commands;
  bool opensMenu = true;
};

TEST_F(MenuLoopTest, KeyboardRoutesEndWithTheChosenCommandAfterTheBracket) {
  const std::vector<KeyCase> cases = {
      {"Alt+F, Enter", [](MenuLoopTest& t, HeadlessHost& h) { t.AltChord('F'); h.TapKey(VK_RETURN); },
       {{kCmdDisplaySettings, 0}}},
      {"F10, Down, Down, Enter (skips the separator)",
       [](MenuLoopTest&, HeadlessHost& h) {
         // F10 only activates the bar. The first Down opens the popup on its first item, and the
         // second passes over the separator to Exit.
         h.TapKey(VK_F10);
         h.TapKey(VK_DOWN);
         h.TapKey(VK_DOWN);
         h.TapKey(VK_RETURN);
       },
       {{kCmdExit, 0}}},
      {"Alt alone, Down, Up wraps to Exit, Enter",
       [](MenuLoopTest&, HeadlessHost& h) {
         h.TapKey(VK_MENU);
         h.TapKey(VK_DOWN);
         h.TapKey(VK_UP);
         h.TapKey(VK_RETURN);
       },
       {{kCmdExit, 0}}},
      {"Alt+F, then the item's mnemonic X", [](MenuLoopTest& t, HeadlessHost& h) { t.AltChord('F'); h.TapKey('X'); },
       {{kCmdExit, 0}}},
      {"Alt+F, Esc, Esc dismisses", [](MenuLoopTest& t, HeadlessHost& h) {
         t.AltChord('F');
         h.TapKey(VK_ESCAPE);
         h.TapKey(VK_ESCAPE);
       }, {}},
      {"keys inside the menu never reach the accelerators",
       [](MenuLoopTest& t, HeadlessHost& h) {
         t.AltChord('F');
         // F2 must produce no command while the menu is open, which shows that the loop does not
         // translate accelerators.
         h.TapKey(VK_F2);
         h.TapKey(VK_ESCAPE);
         h.TapKey(VK_ESCAPE);
       },
       {}},
      {"Alt+Q (no such mnemonic) opens nothing", [](MenuLoopTest& t, HeadlessHost&) { t.AltChord('Q'); }, {}, false},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    CreateMainWindow();
    Log().clear();
    c.keys(*this, Host());
    Pump();
    EXPECT_EQ(Commands(), c.commands);
    // Keeps just these three messages, in the order logged. The command is posted, so it arrives
    // after WM_EXITMENULOOP, never inside the bracket.
    const std::vector<UINT> bracket = Sequence(main_, {WM_ENTERMENULOOP, WM_EXITMENULOOP, WM_COMMAND});
    if (!c.opensMenu) {
      EXPECT_TRUE(bracket.empty());
    } else {
      std::vector<UINT> expected{WM_ENTERMENULOOP, WM_EXITMENULOOP};
      if (!c.commands.empty()) expected.push_back(WM_COMMAND);
      EXPECT_EQ(bracket, expected);
    }
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(NewestPopup(), nullptr) << "the popup is gone after the loop";
    DestroyWindow(main_);
  }
}

TEST_F(MenuLoopTest, ClickOnFileThenOnExitChoosesExit) {
  CreateMainWindow();
  Log().clear();
  // Queued before the click on the bar, since the popup exists only inside the loop that the click
  // starts. Position 2 is Exit: the separator counts as position 1.
  Script({[&] { ClickPopupItem(2); }});
  Host().Click(HostOf(main_), 12, 10);  // "File" in the strip
  Pump();
  EXPECT_EQ(Commands(), (std::vector<std::pair<UINT, UINT>>{{kCmdExit, 0}}));
  EXPECT_EQ(Sequence(main_, {WM_ENTERMENULOOP, WM_EXITMENULOOP}),
            (std::vector<UINT>{WM_ENTERMENULOOP, WM_EXITMENULOOP}));
}

TEST_F(MenuLoopTest, ClickOnTheSeparatorKeepsTheMenuAndAClickOutsideClosesIt) {
  CreateMainWindow();
  Log().clear();
  HWND popupSeen = nullptr;
  Script({[&] {
            popupSeen = NewestPopup();
            // 2 + 22 + 4 = 28 falls inside the separator, which covers y 24 to 33.
            Host().Click(HostOf(popupSeen), 40, 2 + 22 + 4);  // the separator
          },
          [&] {
            EXPECT_TRUE(IsWindow(popupSeen)) << "still open after a click on the separator";
            Host().Click(HostOf(main_), 300, 200);  // the client area, outside the menu
          }});
  Host().Click(HostOf(main_), 12, 10);
  Pump();
  // The second step needs a loop that is still running, so a finished script confirms that the
  // click on the separator did not end it.
  EXPECT_TRUE(ScriptFinished());
  EXPECT_TRUE(Commands().empty());
  EXPECT_FALSE(IsWindow(popupSeen));
  EXPECT_EQ(Sequence(main_, {WM_ENTERMENULOOP, WM_EXITMENULOOP}),
            (std::vector<UINT>{WM_ENTERMENULOOP, WM_EXITMENULOOP}));
}

TEST_F(MenuLoopTest, TheLoopKeepsPaintingThePausedWindow) {
  CreateMainWindow();
  Pump();
  Log().clear();
  // Invalidated from inside the loop, so the WM_PAINT expected between the bracket messages has to
  // be dispatched by the menu loop itself.
  Script({[&] { InvalidateRect(main_, nullptr, TRUE); }, [&] { Host().TapKey(VK_ESCAPE); }});
  AltChord('F');
  Pump();
  const std::vector<UINT> seen = Sequence(main_, {WM_ENTERMENULOOP, WM_PAINT, WM_EXITMENULOOP});
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[1], static_cast<UINT>(WM_PAINT));
}

TEST_F(MenuLoopTest, AHandlerThatSwallowsKeyMenuKeepsTheMenuClosed) {
  CreateMainWindow();
  // The program blocks SC_KEYMENU in full screen by not passing it on.
  SetWindowLongPtrA(main_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    // This procedure takes the place of the window's own, so it has to write the log that Of reads
    // below.
    Log().push_back({w, m, wp, lp});
    // The system uses the low four bits of wParam in WM_SYSCOMMAND, so they are masked off before
    // the comparison.
    if (m == WM_SYSCOMMAND && (wp & 0xFFF0) == SC_KEYMENU) return 0;
    return DefWindowProcA(w, m, wp, lp);
  }));
  Log().clear();
  Host().TapKey(VK_F10);
  AltChord('F');
  Pump();
  EXPECT_TRUE(Of(main_, WM_ENTERMENULOOP).empty());
  // One from F10 and one from Alt+F: both requests arrived and were swallowed, so the menu did not
  // stay closed merely because the keys were lost.
  EXPECT_EQ(Of(main_, WM_SYSCOMMAND).size(), 2u);
}

// What a person sees: dark text on the light bar, and a popup with both
// items' text and a lit item in the selection colour.
TEST_F(MenuLoopTest, BarAndPopupShowTheirText) {
  CreateMainWindow();
  // Pixels are laid out as 0xAARRGGBB; all three colours must be below 100 to count as dark.
  const auto dark = [](std::uint32_t p) { return ((p >> 16) & 0xFF) < 100 && ((p >> 8) & 0xFF) < 100 && (p & 0xFF) < 100; };
  const auto count = [&](platform::host::WindowId id, int x0, int y0, int x1, int y1, auto predicate) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += predicate(Host().Pixel(id, x, y)) ? 1 : 0;
    return n;
  };
  EXPECT_GT(count(HostOf(main_), 0, 0, 40, 20, dark), 10) << "\"File\" on the bar";
  EXPECT_EQ(Host().Pixel(HostOf(main_), 200, 10), 0xFFF0F0F0u) << "the bar's face";
  int popupText = 0, popupLit = 0;
  Script({[&] {
            HWND popup = NewestPopup();
            RECT r;
            GetClientRect(popup, &r);
            // The second text row starts after the 2 px border, one 22 px item and the 9 px
            // separator: y 33 to 55. The first item, lit as soon as Alt+F opens the popup, covers
            // 2 to 24.
            popupText = count(HostOf(popup), 20, 33, r.right, 55, dark);  // "Exit ... ESC", not lit
            popupLit = count(HostOf(popup), 2, 2, r.right - 2, 24,
                             [](std::uint32_t p) { return p == 0xFF0078D7u; });  // lit first item
          },
          [&] { Host().TapKey(VK_ESCAPE); }, [&] { Host().TapKey(VK_ESCAPE); }});
  AltChord('F');
  Pump();
  EXPECT_GT(popupText, 20);
  EXPECT_GT(popupLit, 100);
}

}  // namespace
}  // namespace ui_test
