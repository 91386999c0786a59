// The control classes inside dialog 144: the combo box's messages, its
// drop-down list driven by mouse and keyboard, auto radio buttons, and the
// rule that only a user's action notifies the dialog.
#include <cstdio>
#include <cstring>

#include "ui_test_fixture.h"

namespace ui_test {
namespace {

// Shows dialog 144 modally and works its controls through messages and simulated input, then
// checks their state and the WM_COMMAND notifications they sent. Each test hands ShowDialog an
// init function, run during WM_INITDIALOG, and a list of steps that run one after another while
// the dialog is up. Input goes in during one step and its effect is read in a later one, and the
// last step ends the dialog. ControlsDialogProc gathers the notifications in a global list, which
// the tests filter by control id, mostly after the dialog has closed.
constexpr int kAdapterCombo = 1002;
constexpr int kRefreshCombo = 1006;  // template height 204: a tall list
constexpr int kWindowed = 1016;
constexpr int kFullscreen = 1018;

// Control id and notification code of each WM_COMMAND, in order of arrival. It is global because
// the dialog procedure is a plain callback with no link to the fixture.
std::vector<std::pair<int, int>> g_commands;
std::function<void(HWND)> g_init;

INT_PTR CALLBACK ControlsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) {
    if (g_init) g_init(dialog);
    return TRUE;
  }
  if (message == WM_COMMAND) {
    g_commands.emplace_back(LOWORD(wParam), HIWORD(wParam));
    // A key that reaches the dialog as OK or Cancel closes it before the remaining steps run,
    // which the keyboard test uses to tell where Enter and Esc went.
    if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) EndDialog(dialog, LOWORD(wParam));
    return TRUE;
  }
  return FALSE;
}

class ControlsTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    g_commands.clear();
    g_init = nullptr;
  }
  void TearDown() override {
    // The stored function captures the fixture and may hold references to a test's locals, so it
    // must not outlive the test.
    g_init = nullptr;
    UiTest::TearDown();
  }

  // Shows dialog 144; `steps` run while it is up and must end it.
  INT_PTR ShowDialog(std::function<void(HWND)> init, std::vector<std::function<void()>> steps) {
    HWND owner = CreateMainWindow(false);
    g_init = [this, init](HWND dialog) {
      // The handle is stored before the test's own init runs, so both that function and the later
      // steps can use it.
      dialog_ = dialog;
      if (init) init(dialog);
    };
    // The steps must be queued first, because the call below does not return until the dialog
    // ends. That is also why results can be checked straight after ShowDialog.
    Script(std::move(steps));
    return DialogBoxParamA(nullptr, MAKEINTRESOURCEA(kDialogId), owner, ControlsDialogProc, 0);
  }

  static LRESULT Cb(HWND dialog, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return SendDlgItemMessageA(dialog, kAdapterCombo, message, wParam, lParam);
  }
  static LPARAM Text(const char* text) { return reinterpret_cast<LPARAM>(text); }

  std::vector<std::pair<int, int>> Notifications(int id) {
    std::vector<std::pair<int, int>> out;
    for (auto c : g_commands)
      if (c.first == id) out.push_back(c);
    return out;
  }

  HWND dialog_ = nullptr;
};

// One script over the combo box messages, each step with its expected result.
TEST_F(ControlsTest, ComboBoxMessagesKeepOrderDataAndSelectionWithoutNotifying) {
  int record = 0;
  const LPARAM pointer = reinterpret_cast<LPARAM>(&record);  // item data carries pointers
  struct Step {
    // Labels the failure message, but one label is also compared in the loop below to time a text
    // read, so renaming that step would drop the read.
    const char* what;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT expected;
  };
  // Each step works on the state the earlier ones left, so they cannot be reordered freely. CB_ERR
  // is -1, so clearing the selection with -1 returns the same value as a bad index; the
  // CB_GETCURSEL that follows each shows that both clear it.
  const std::vector<Step> steps = {
      {"empty: no selection", CB_GETCURSEL, 0, 0, CB_ERR},
      {"add returns the index", CB_ADDSTRING, 0, Text("Zeta"), 0},
      {"unsorted: appended", CB_ADDSTRING, 0, Text("Alpha"), 1},
      {"third", CB_ADDSTRING, 0, Text("Mid"), 2},
      {"null text", CB_ADDSTRING, 0, 0, CB_ERR},
      {"count", CB_GETCOUNT, 0, 0, 3},
      {"set data", CB_SETITEMDATA, 1, pointer, CB_OKAY},
      {"get data (pointer-sized)", CB_GETITEMDATA, 1, 0, pointer},
      {"data of an item never set", CB_GETITEMDATA, 2, 0, 0},
      {"data of a bad index", CB_GETITEMDATA, 3, 0, CB_ERR},
      {"set data at a bad index", CB_SETITEMDATA, 7, 1, CB_ERR},
      {"select by index", CB_SETCURSEL, 2, 0, 2},
      {"selected", CB_GETCURSEL, 0, 0, 2},
      {"select out of range", CB_SETCURSEL, 3, 0, CB_ERR},
      {"which clears the selection", CB_GETCURSEL, 0, 0, CB_ERR},
      {"select again", CB_SETCURSEL, 0, 0, 0},
      {"-1 clears", CB_SETCURSEL, static_cast<WPARAM>(-1), 0, CB_ERR},
      {"cleared", CB_GETCURSEL, 0, 0, CB_ERR},
      {"text length without terminator", CB_GETLBTEXTLEN, 1, 0, 5},
      {"text length of a bad index", CB_GETLBTEXTLEN, 9, 0, CB_ERR},
      {"text of a bad index", CB_GETLBTEXT, 9, Text("unused"), CB_ERR},
      {"select before reset", CB_SETCURSEL, 1, 0, 1},
      {"reset", CB_RESETCONTENT, 0, 0, CB_OKAY},
      {"reset empties", CB_GETCOUNT, 0, 0, 0},
      {"and clears the selection", CB_GETCURSEL, 0, 0, CB_ERR},
      {"index restarts at 0", CB_ADDSTRING, 0, Text("again"), 0},
  };
  std::vector<LRESULT> results;
  char text[200] = {};
  LRESULT textResult = 0;
  ShowDialog(
      [&](HWND dialog) {
        for (const Step& s : steps) {
          // The text is read outside the table because its result is a filled buffer. It has to
          // happen before the reset, while index 1 is still "Alpha".
          if (std::strcmp(s.what, "select before reset") == 0)  // read a text while three items exist
            textResult = Cb(dialog, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(text));
          results.push_back(Cb(dialog, s.message, s.wParam, s.lParam));
        }
      },
      {[&] { EndDialog(dialog_, IDOK); }});
  // Stops here if init never ran, since the loop below indexes results by step.
  ASSERT_EQ(results.size(), steps.size());
  for (std::size_t i = 0; i < steps.size(); ++i) EXPECT_EQ(results[i], steps[i].expected) << steps[i].what;
  // The returned length leaves out the terminator.
  EXPECT_EQ(textResult, 5);
  EXPECT_STREQ(text, "Alpha");
  EXPECT_TRUE(Notifications(kAdapterCombo).empty()) << "no CB_ message notifies";
}

TEST_F(ControlsTest, ClickingARadioButtonChecksItUnchecksItsGroupAndNotifies) {
  bool fullscreenAfterSilentCheck = false;
  // Starts at a value the test rejects, as do the two flags after it, so a step that never ran
  // fails the test.
  std::size_t notificationsAfterSilentCheck = 1;
  bool windowedAfterClick = true, fullscreenAfterClick = false;
  ShowDialog([](HWND dialog) { CheckRadioButton(dialog, kWindowed, kFullscreen, kWindowed); },
      {[&] {
         // Silent changes: BM_SETCHECK and CheckDlgButton.
         SendDlgItemMessageA(dialog_, kFullscreen, BM_SETCHECK, BST_CHECKED, 0);
         fullscreenAfterSilentCheck = IsDlgButtonChecked(dialog_, kFullscreen) == BST_CHECKED;
         // Undoes the silent check so that the click starts with the windowed button as the only
         // one checked in the group.
         CheckDlgButton(dialog_, kFullscreen, BST_UNCHECKED);
         // Counts the notifications of all controls, so a message from the other radio button
         // would show too.
         notificationsAfterSilentCheck = g_commands.size();
         Click(GetDlgItem(dialog_, kFullscreen), POINT{5, 10});  // the mark, inside the group box
       },
       [&] {
         windowedAfterClick = IsDlgButtonChecked(dialog_, kWindowed) == BST_CHECKED;
         fullscreenAfterClick = IsDlgButtonChecked(dialog_, kFullscreen) == BST_CHECKED;
         EndDialog(dialog_, IDOK);
       }});
  EXPECT_TRUE(fullscreenAfterSilentCheck);
  EXPECT_EQ(notificationsAfterSilentCheck, 0u);
  EXPECT_FALSE(windowedAfterClick);
  EXPECT_TRUE(fullscreenAfterClick);
  // The whole list is compared: one click gives exactly one BN_CLICKED, and the silent changes add
  // nothing.
  EXPECT_EQ(Notifications(kFullscreen), (std::vector<std::pair<int, int>>{{kFullscreen, BN_CLICKED}}));
}

TEST_F(ControlsTest, ADisabledControlTakesNoClicks) {
  ShowDialog([](HWND dialog) { EnableWindow(GetDlgItem(dialog, kFullscreen), FALSE); },
      {[&] { Click(GetDlgItem(dialog_, kFullscreen), POINT{5, 10}); },
       [&] {
         // Checked inside the step, because the control exists only while the dialog is up.
         EXPECT_EQ(IsDlgButtonChecked(dialog_, kFullscreen), 0u);
         // Shows that the dialog still responds after the ignored click: another control accepts a
         // message and drops its list.
         EXPECT_EQ(SendDlgItemMessageA(dialog_, kAdapterCombo, CB_SHOWDROPDOWN, TRUE, 0), TRUE);
         EndDialog(dialog_, IDOK);
       }});
  EXPECT_TRUE(Notifications(kFullscreen).empty());
}

TEST_F(ControlsTest, AClickDropsTheListAndAClickOnAnItemSelectsItAndNotifies) {
  bool dropped = false, closedAfter = true;
  LRESULT selected = CB_ERR;
  HWND list = nullptr;
  RECT listRect{}, comboRect{};
  ShowDialog([](HWND dialog) {
        for (const char* item : {"first", "second", "third"})
          SendDlgItemMessageA(dialog, kAdapterCombo, CB_ADDSTRING, 0, Text(item));
        SendDlgItemMessageA(dialog, kAdapterCombo, CB_SETCURSEL, 0, 0);
      },
      {[&] { Click(GetDlgItem(dialog_, kAdapterCombo)); },
       [&] {
         dropped = SendDlgItemMessageA(dialog_, kAdapterCombo, CB_GETDROPPEDSTATE, 0, 0) != 0;
         // The dropped list is a top-level window of its own, so it is found as a popup and
         // clicked through its own host window.
         list = NewestPopup();
         GetWindowRect(list, &listRect);
         GetWindowRect(GetDlgItem(dialog_, kAdapterCombo), &comboRect);
         const int itemHeight = static_cast<int>(SendDlgItemMessageA(dialog_, kAdapterCombo, CB_GETITEMHEIGHT, 0, 0));
         // One pixel of border, one full row and half of the next reach the middle of row 1. With
         // rows 14 pixels high, y is 1 + 14 + 7 = 22, inside that row's 15 to 28.
         Host().Click(HostOf(list), 20, 1 + itemHeight + itemHeight / 2);  // "second"
       },
       [&] {
         closedAfter = SendDlgItemMessageA(dialog_, kAdapterCombo, CB_GETDROPPEDSTATE, 0, 0) == 0;
         selected = SendDlgItemMessageA(dialog_, kAdapterCombo, CB_GETCURSEL, 0, 0);
         EndDialog(dialog_, IDOK);
       }});
  EXPECT_TRUE(dropped);
  EXPECT_EQ(listRect.top, comboRect.bottom) << "the list drops below the field";
  EXPECT_EQ(listRect.left, comboRect.left);
  EXPECT_TRUE(closedAfter);
  EXPECT_FALSE(IsWindow(list));
  EXPECT_EQ(selected, 1);
  std::vector<std::pair<int, int>> selChanges;
  // Other notifications, such as those for opening and closing the list, may arrive as well; only
  // the selection change must come exactly once.
  for (auto n : Notifications(kAdapterCombo))
    if (n.second == CBN_SELCHANGE) selChanges.push_back(n);
  EXPECT_EQ(selChanges.size(), 1u);
}

struct KeyCase {
  const char* name;
  std::function<void(UiTest&)> keys;
  LRESULT selected;
  // How many CBN_SELCHANGE notifications are expected, whatever else the combo box sends.
  int selChanges;
};

TEST_F(ControlsTest, KeyboardSelectionsNotifyOnlyWhenTheSelectionChanges) {
  // The modifier stays down while the key is tapped, so the control sees a combination.
  const auto alt = [](UiTest& t, int key) {
    t.Host().PressKey(VK_MENU);
    t.Host().TapKey(key);
    t.Host().ReleaseKey(VK_MENU);
  };
  // Every case starts with item 0 selected. With the list open, two Downs move from 0 to 2 but
  // notify once, and Esc puts the selection back to 0 without notifying. Up at the top changes
  // nothing, so it stays silent.
  const std::vector<KeyCase> cases = {
      {"Down", [](UiTest& t) { t.Host().TapKey(VK_DOWN); }, 1, 1},
      {"Up at the top", [](UiTest& t) { t.Host().TapKey(VK_UP); }, 0, 0},
      {"type-ahead of the first letter", [](UiTest& t) { t.Host().TapKey('T'); }, 2, 1},
      {"Alt+Down, Down, Down, Enter",
       [alt](UiTest& t) {
         alt(t, VK_DOWN);
         t.Host().TapKey(VK_DOWN);
         t.Host().TapKey(VK_DOWN);
         t.Host().TapKey(VK_RETURN);
       },
       2, 1},
      {"F4, Down, Esc cancels", [](UiTest& t) {
         t.Host().TapKey(VK_F4);
         t.Host().TapKey(VK_DOWN);
         t.Host().TapKey(VK_ESCAPE);
       }, 0, 0},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The list is shared by all cases and would otherwise carry the previous case's notifications
    // into this count.
    g_commands.clear();
    LRESULT selected = CB_ERR;
    bool dialogStillUp = false;
    ShowDialog([](HWND dialog) {
          for (const char* item : {"first", "second", "third"})
            SendDlgItemMessageA(dialog, kAdapterCombo, CB_ADDSTRING, 0, Text(item));
          SendDlgItemMessageA(dialog, kAdapterCombo, CB_SETCURSEL, 0, 0);
        },
        {[&] { c.keys(*this); },
         [&] {
           selected = SendDlgItemMessageA(dialog_, kAdapterCombo, CB_GETCURSEL, 0, 0);
           dialogStillUp = true;  // Enter and Esc went to the dropped list, not the dialog
           EndDialog(dialog_, IDOK);
         }});
    EXPECT_TRUE(dialogStillUp);
    EXPECT_EQ(selected, c.selected);
    int selChanges = 0;
    for (auto n : Notifications(kAdapterCombo)) selChanges += n.second == CBN_SELCHANGE ? 1 : 0;
    EXPECT_EQ(selChanges, c.selChanges);
    // Each pass of the loop creates a new main window through ShowDialog, so this one is destroyed
    // before the next.
    DestroyWindow(main_);
  }
}

TEST_F(ControlsTest, ATallListScrollsWhenItsItemsDoNotFit) {
  LRESULT selected = CB_ERR;
  int listHeight = 0, itemHeight = 0;
  ShowDialog([](HWND dialog) {
        char text[16];
        for (int i = 0; i < 40; ++i) {
          // The items run from "50 Hz" at index 0 to "89 Hz" at index 39.
          std::snprintf(text, sizeof text, "%d Hz", 50 + i);
          SendDlgItemMessageA(dialog, kRefreshCombo, CB_ADDSTRING, 0, Text(text));
        }
      },
      {[&] {
         // The keys go to the focused control, and this test works on a different combo box from
         // the others.
         SetFocus(GetDlgItem(dialog_, kRefreshCombo));
         Host().TapKey(VK_F4);
       },
       [&] {
         RECT r;
         GetWindowRect(NewestPopup(), &r);
         listHeight = r.bottom - r.top;
         itemHeight = static_cast<int>(SendDlgItemMessageA(dialog_, kRefreshCombo, CB_GETITEMHEIGHT, 0, 0));
         // End moves to the last item, which lies outside the visible rows, so accepting it with
         // Enter works only if the list can reach items it does not show at first.
         Host().TapKey(VK_END);
         Host().TapKey(VK_RETURN);
       },
       [&] {
         selected = SendDlgItemMessageA(dialog_, kRefreshCombo, CB_GETCURSEL, 0, 0);
         EndDialog(dialog_, IDOK);
       }});
  EXPECT_LT(listHeight, 40 * itemHeight) << "the template's height limits the list";
  // The lower bound rules out a list that is short only because it failed to take its height from
  // the template.
  EXPECT_GT(listHeight, 5 * itemHeight);
  EXPECT_EQ(selected, 39);
}

}  // namespace
}  // namespace ui_test
