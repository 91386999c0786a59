// Dialogs from the program's template 144: creation, layout in dialog
// units, the owner, WM_INITDIALOG, the modal loop, the dialog manager's
// keyboard and the ways a dialog ends.
#include <algorithm>

#include "platform/win32/resource_types.h"
#include "ui_test_fixture.h"

namespace ui_test {
namespace {

namespace res = platform::win32::res;

// Runs dialogs through DialogBoxParamA on the headless host and checks them from WM_INITDIALOG to
// the value given to EndDialog. The call blocks in the modal loop, so a test first queues its
// steps with Script; the steps run while the dialog is up, and something in them has to end it.
// RecordingDialogProc stores what it sees in the DialogRun that g_run points to, and SetUp points
// that at the current fixture's run_. Steps therefore find the dialog's handle in run_.dialog,
// which is set only once WM_INITDIALOG has arrived.
constexpr int kBadDialogId = 901;

// A template naming a class nobody registered.
const res::ResourceModule& BadModule() {
  // Built on the first call and kept until the program ends, so the address passed to
  // RegisterResourceModule stays valid for every later test.
  static const res::ResourceModule module = [] {
    res::ResourceModule m;
    m.sourceFile = "dialog_test.rc";
    res::DialogResource d;
    d.name = {kBadDialogId, ""};
    d.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
    d.cx = 100;
    d.cy = 50;
    d.caption = "bad";
    d.fontFace = "MS Shell Dlg";
    d.fontPointSize = 8;
    // The unregistered class of this single item is what the failure test relies on.
    d.items.push_back({"NOSUCHCLASS", "", 7, WS_CHILD | WS_VISIBLE, 0, 5, 5, 50, 12});
    m.dialogs.push_back(d);
    return m;
  }();
  return module;
}

// What the dialog procedure saw.
struct DialogRun {
  // Keeps its value after the dialog is destroyed, so a test can check that the handle is dead.
  // Null means that WM_INITDIALOG never came.
  HWND dialog = nullptr;
  LPARAM initParam = 0;
  // This and visibleAtInit start as true, the opposite of what the tests expect, so a dialog
  // procedure that never ran cannot pass by default.
  bool ownerEnabledAtInit = true;
  bool visibleAtInit = true;
  std::vector<std::pair<int, int>> commands;  // (id, notification)
  // Optional extra work for a test, run inside WM_INITDIALOG after the fields above are recorded
  // and before the dialog is shown.
  std::function<void(HWND)> init;
};
// The dialog procedure is a plain function, and its lParam carries the value under test, so it
// reaches the fixture through this pointer. It must be set before a dialog is opened.
DialogRun* g_run = nullptr;

INT_PTR CALLBACK RecordingDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      g_run->dialog = dialog;
      g_run->initParam = lParam;
      g_run->ownerEnabledAtInit = IsWindowEnabled(GetWindow(dialog, GW_OWNER)) != FALSE;
      g_run->visibleAtInit = IsWindowVisible(dialog) != FALSE;
      if (g_run->init) g_run->init(dialog);
      // TRUE leaves the choice of the first focus to the dialog manager; the tests that expect
      // 1002 to have the focus at the start depend on it.
      return TRUE;
    case WM_COMMAND:
      g_run->commands.emplace_back(LOWORD(wParam), HIWORD(wParam));
      // OK and Cancel end the dialog with their own id as the result, which is why tests compare
      // Show with IDOK or IDCANCEL. Other commands, such as combo box notifications, are only
      // recorded.
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) EndDialog(dialog, LOWORD(wParam));
      return TRUE;
    // FALSE hands the message to the dialog manager, which turns WM_CLOSE into a WM_COMMAND with
    // IDCANCEL.
    default: return FALSE;
  }
}

class DialogTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // SetUp runs for each test, but the module is registered once per process.
    static bool registered = false;
    if (!registered) res::RegisterResourceModule(&BadModule());
    registered = true;
    g_run = &run_;
  }

  // Returns only when the dialog has ended or could not be created, so Script and run_.init have
  // to be set before the call.
  INT_PTR Show(HWND owner, LPARAM param = 0) {
    return DialogBoxParamA(nullptr, MAKEINTRESOURCEA(kDialogId), owner, RecordingDialogProc, param);
  }

  static void Fill(HWND dialog, int id, std::initializer_list<const char*> items) {
    for (const char* item : items) SendDlgItemMessageA(dialog, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  }

  DialogRun run_;
};

TEST_F(DialogTest, RunsModallyOverItsDisabledOwnerAndReturnsTheEndDialogValue) {
  HWND owner = CreateMainWindow();
  RECT dialogRect{}, item{};
  int focusAtShow = 0;
  Script({[&] {
    GetWindowRect(run_.dialog, &dialogRect);
    GetWindowRect(GetDlgItem(run_.dialog, IDOK), &item);
    focusAtShow = GetDlgCtrlID(GetFocus());
    // 77 is neither IDOK nor IDCANCEL, so it can only reach the caller through this EndDialog.
    EndDialog(run_.dialog, 77);
  }});
  EXPECT_EQ(Show(owner, 0x1234), 77);
  EXPECT_EQ(run_.initParam, 0x1234);
  EXPECT_FALSE(run_.ownerEnabledAtInit);
  EXPECT_FALSE(run_.visibleAtInit) << "WM_INITDIALOG comes before the dialog shows";
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_FALSE(IsWindow(run_.dialog));
  EXPECT_EQ(GetActiveWindow(), owner) << "the owner gets the activation back";
  EXPECT_EQ(focusAtShow, 1002) << "the first tab stop has the focus";

  // 289 × 302 dialog units in the template font, centred over the owner.
  HFONT font = CreateFontA(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "MS Shell Dlg");
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, font);
  SIZE abc;
  GetTextExtentPoint32A(dc, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &abc);
  TEXTMETRICA tm;
  GetTextMetricsA(dc, &tm);
  // The DC is deleted before the font, so the font is no longer selected anywhere when it is
  // deleted.
  DeleteDC(dc);
  DeleteObject(font);
  // Average letter width rounded to the nearest pixel: dividing by 26 gives twice the average over
  // 52 letters, and adding 1 before halving rounds it. A width of 340 gives 340 / 26 = 13, then 14
  // / 2 = 7.
  const int baseX = (abc.cx / 26 + 1) / 2;
  const int baseY = tm.tmHeight;
  // Four horizontal units make one baseX and eight vertical units one baseY, and MulDiv rounds to
  // nearest. With baseX 6 and baseY 13 the dialog would be 434 by 491 pixels (433.5 and 490.75
  // rounded).
  EXPECT_EQ(dialogRect.right - dialogRect.left, MulDiv(289, baseX, 4));
  EXPECT_EQ(dialogRect.bottom - dialogRect.top, MulDiv(302, baseY, 8));
  EXPECT_EQ(item.left - dialogRect.left, MulDiv(86, baseX, 4));
  EXPECT_EQ(item.top - dialogRect.top, MulDiv(286, baseY, 8));
  RECT ownerRect;
  GetWindowRect(owner, &ownerRect);
  // One pixel of tolerance covers the halves lost when an odd sum is divided by 2.
  EXPECT_NEAR((dialogRect.left + dialogRect.right) / 2, (ownerRect.left + ownerRect.right) / 2, 1);
}

// A window manager frames the dialog (1 pixel each side, a 20-pixel title
// bar) and puts the frame where the content was asked to be, as openbox
// does. Centred over its owner, the dialog must stay whole, frame included,
// on the display that holds the owner.
TEST_F(DialogTest, ACentredDialogStaysWhollyOnItsOwnersDisplayFrameIncluded) {
  auto display = [](int x, int y, int width, int height) {
    platform::host::DisplayInfo d = platform::host::HeadlessHost::DefaultDisplay();
    d.bounds = {x, y, width, height};
    d.desktop = {width, height, 60, 32};
    return d;
  };
  struct PlacementCase {
    const char* name;
    std::vector<platform::host::DisplayInfo> displays;
    POINT owner;
    int display;  // the one the dialog must lie on
  };
  // The second display spans x 1280 to 2304 and y 0 to 768. In the last case the owner's left edge
  // is at 1240, 40 pixels inside the first display, yet the dialog has to go to the second.
  const std::vector<PlacementCase> cases = {
      {"owner near the bottom right", {display(0, 0, 1280, 1024)}, {1200, 950}, 0},
      {"owner above and left of the screen", {display(0, 0, 1280, 1024)}, {-400, -300}, 0},
      {"owner near the bottom right of the second display",
       {display(0, 0, 1280, 1024), display(1280, 0, 1024, 768)}, {2200, 700}, 1},
      {"owner on the second display, left of it", {display(0, 0, 1280, 1024), display(1280, 0, 1024, 768)},
       {1240, 100}, 1},
  };
  constexpr int kFrameSide = 1, kTitleBar = 20;
  for (const PlacementCase& c : cases) {
    SCOPED_TRACE(c.name);
    Host().SetDisplays(c.displays);
    HWND owner = CreateMainWindow();
    SetWindowPos(owner, nullptr, c.owner.x, c.owner.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    // Set once the owner is created and moved, and put back to zero at the end of each pass, so
    // that the next case's owner is created without this frame.
    Host().PlaceOnFirstShow(kFrameSide, kTitleBar);
    RECT content{};
    Script({[&] {
      GetWindowRect(run_.dialog, &content);
      EndDialog(run_.dialog, IDOK);
    }});
    EXPECT_EQ(Show(owner), IDOK);
    const platform::host::Rect area = c.displays[static_cast<std::size_t>(c.display)].bounds;
    // The window rectangle holds the content only, so the frame is added before comparing. On the
    // second display this means left at least 1281, top at least 20, right at most 2303 and bottom
    // at most 767.
    EXPECT_GE(content.left - kFrameSide, area.x);
    EXPECT_GE(content.top - kTitleBar, area.y);
    EXPECT_LE(content.right + kFrameSide, area.x + area.width);
    EXPECT_LE(content.bottom + kFrameSide, area.y + area.height);
    Host().PlaceOnFirstShow(0, 0);
    DestroyWindow(owner);
  }
}

// The three calls fail for different reasons: an id without a template, a template with an unknown
// window class, and an owner handle that is no window.
TEST_F(DialogTest, TemplatesThatCannotBeShownReturnMinusOne) {
  HWND owner = CreateMainWindow();
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(4321), owner, RecordingDialogProc, 0), -1);
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(kBadDialogId), owner, RecordingDialogProc, 0), -1);
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(kDialogId), reinterpret_cast<HWND>(0x777), RecordingDialogProc, 0),
            -1);
  EXPECT_EQ(run_.dialog, nullptr) << "no WM_INITDIALOG";
  // A failed call must not leave the owner disabled, nor, as the next line checks, a half-built
  // dialog behind.
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_EQ(NewestPopup(), nullptr);
}

// act runs as a script step while the dialog is open. It reads the handle through g_run because
// run_ is protected and out of reach through a DialogTest reference. result is both the value Show
// returns and the id of the last command.
struct EndCase {
  const char* name;
  std::function<void(DialogTest&)> act;
  INT_PTR result;
};

TEST_F(DialogTest, EnterEscAndTheCloseButtonEndTheDialogThroughWmCommand) {
  const std::vector<EndCase> cases = {
      {"Enter gives the default button", [](DialogTest& t) { t.Host().TapKey(VK_RETURN); }, IDOK},
      {"Esc gives IDCANCEL", [](DialogTest& t) { t.Host().TapKey(VK_ESCAPE); }, IDCANCEL},
      {"the title bar's close gives IDCANCEL", [](DialogTest& t) { t.Host().RequestClose(t.HostOf(g_run->dialog)); },
       IDCANCEL},
      {"the system menu's Close gives IDCANCEL",
       [](DialogTest&) { SendMessageA(g_run->dialog, WM_SYSCOMMAND, SC_CLOSE, 0); }, IDCANCEL},
      {"a click on Cancel", [](DialogTest& t) { t.Click(GetDlgItem(g_run->dialog, IDCANCEL)); }, IDCANCEL},
      {"Enter on the focused Cancel button", [](DialogTest& t) {
         // With the focus on Cancel, Enter presses that button instead of the default one, so the
         // result is IDCANCEL and not IDOK.
         SetFocus(GetDlgItem(g_run->dialog, IDCANCEL));
         t.Host().TapKey(VK_RETURN);
       }, IDCANCEL},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Assigned in place, so g_run stays valid while the commands of the previous case are dropped.
    run_ = DialogRun{};
    HWND owner = CreateMainWindow();
    Script({[&] { c.act(*this); }});
    EXPECT_EQ(Show(owner), c.result);
    ASSERT_FALSE(run_.commands.empty());
    // Only the last command matters here: it is the one that ended the dialog, and other
    // notifications may come before it.
    EXPECT_EQ(run_.commands.back().first, c.result);
    DestroyWindow(owner);
  }
}

TEST_F(DialogTest, TheModalLoopDispatchesPostedMessagesAndTheOwnersPaint) {
  HWND owner = CreateMainWindow();
  // Handles the messages left from creating the owner and then empties the log, so that a WM_PAINT
  // found later comes from the modal loop.
  Pump();
  Log().clear();
  run_.init = [](HWND dialog) {
    // Posted during WM_INITDIALOG: handled by the dialog's own loop, after it.
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(1002, CBN_SELCHANGE), 0);
  };
  Script({[&] { InvalidateRect(owner, nullptr, TRUE); }, [&] { Host().TapKey(VK_ESCAPE); }});
  EXPECT_EQ(Show(owner), IDCANCEL);
  ASSERT_GE(run_.commands.size(), 2u);
  EXPECT_EQ(run_.commands[0], std::make_pair(1002, CBN_SELCHANGE));
  EXPECT_FALSE(Of(owner, WM_PAINT).empty());
  EXPECT_TRUE(Of(owner, WM_KEYDOWN).empty()) << "the disabled owner gets no keys";
}

TEST_F(DialogTest, TabShiftTabAndMnemonicsMoveTheFocus) {
  HWND owner = CreateMainWindow();
  std::vector<int> focus;
  // Called at the start of a step, so it records where the keys of the previous step left the
  // focus; the first call records the initial focus.
  auto note = [&] { focus.push_back(GetDlgCtrlID(GetFocus())); };
  run_.init = [](HWND dialog) {
    CheckRadioButton(dialog, 1016, 1018, 1018);
    EnableWindow(GetDlgItem(dialog, 1000), FALSE);  // disabled: skipped
  };
  Script({[&] { note(); Host().TapKey(VK_TAB); },
          [&] { note(); Host().TapKey(VK_TAB); },
          [&] {
            note();  // the radio group: its checked button
            Host().PressKey(VK_SHIFT);
            Host().TapKey(VK_TAB);
            Host().ReleaseKey(VK_SHIFT);
          },
          [&] {
            note();
            Host().PressKey(VK_MENU);
            Host().TapKey('R');  // "&Resolution:" labels 1004
            Host().ReleaseKey(VK_MENU);
          },
          [&] {
            note();
            Host().PressKey(VK_MENU);
            Host().TapKey('W');  // "&Windowed" is itself a button: focus and click
            Host().ReleaseKey(VK_MENU);
          },
          [&] { note(); Host().TapKey(VK_ESCAPE); }});
  EXPECT_EQ(Show(owner), IDCANCEL);
  // In order: the initial focus, Tab, Tab, Shift+Tab, Alt+R, Alt+W. Tab enters the radio group at
  // its checked button 1018, and Shift+Tab from 1003 returns to that same button.
  EXPECT_EQ(focus, (std::vector<int>{1002, 1018, 1003, 1018, 1004, 1016}));
  const auto clicked = std::find(run_.commands.begin(), run_.commands.end(), std::make_pair(1016, BN_CLICKED));
  EXPECT_NE(clicked, run_.commands.end());
}

// Every label starts a WS_GROUP group, so "Present Interval", OK and Cancel
// share one: Tab must still visit each tab stop in template order, cycling,
// and the arrows move between the buttons of that group.
TEST_F(DialogTest, TabVisitsEveryTabStopInTemplateOrderAndArrowsStayInTheGroup) {
  struct Step {
    const char* name;
    int key;
    bool shift;
    int focusAfter;
  };
  // Each row starts from the focus the row before it left, beginning at 1010, so a row cannot be
  // added, moved or removed without checking the ones after it.
  const std::vector<Step> steps = {
      {"Tab from Present Interval", VK_TAB, false, IDOK},
      {"Tab from OK", VK_TAB, false, IDCANCEL},
      {"Tab from Cancel cycles to the first control", VK_TAB, false, 1002},
      {"Shift+Tab from the first control cycles to Cancel", VK_TAB, true, IDCANCEL},
      {"Shift+Tab from Cancel", VK_TAB, true, IDOK},
      {"Shift+Tab from OK", VK_TAB, true, 1010},
      {"Tab back to OK", VK_TAB, false, IDOK},
      {"Right arrow on OK", VK_RIGHT, false, IDCANCEL},
      {"Left arrow on Cancel", VK_LEFT, false, IDOK},
      {"Left arrow on OK to the group's combo box", VK_LEFT, false, 1010},
      {"Tab to OK again", VK_TAB, false, IDOK},
      {"Right arrow twice wraps past the label", VK_RIGHT, false, IDCANCEL},
      {"... to the group's combo box", VK_RIGHT, false, 1010},
  };
  HWND owner = CreateMainWindow();
  std::vector<int> seen;
  std::vector<std::function<void()>> script = {[&] { SetFocus(GetDlgItem(run_.dialog, 1010)); }};
  for (const Step& step : steps) {
    // step is copied into the closure, which runs long after this loop has finished.
    script.push_back([&, step] {
      if (step.shift) Host().PressKey(VK_SHIFT);
      Host().TapKey(step.key);
      if (step.shift) Host().ReleaseKey(VK_SHIFT);
    });
    // The focus is read in a script step of its own, because the keys are handled only after the
    // step that sent them has returned.
    script.push_back([&] { seen.push_back(GetDlgCtrlID(GetFocus())); });
  }
  script.push_back([&] { EndDialog(run_.dialog, IDCANCEL); });
  Script(script);
  EXPECT_EQ(Show(owner), IDCANCEL);
  // Stops the test before the loop below could index past the end of seen.
  ASSERT_EQ(seen.size(), steps.size());
  for (std::size_t i = 0; i < steps.size(); ++i) EXPECT_EQ(seen[i], steps[i].focusAfter) << steps[i].name;
}

TEST_F(DialogTest, ArrowsMoveInsideTheRadioGroupAndCheckAsTheyGo) {
  HWND owner = CreateMainWindow();
  bool windowed = false, fullscreen = false;
  run_.init = [](HWND dialog) { CheckDlgButton(dialog, 1016, BST_CHECKED); };
  Script({[&] { SetFocus(GetDlgItem(run_.dialog, 1016)); Host().TapKey(VK_DOWN); },
          [&] {
            windowed = IsDlgButtonChecked(run_.dialog, 1016) == BST_CHECKED;
            fullscreen = IsDlgButtonChecked(run_.dialog, 1018) == BST_CHECKED;
            Host().TapKey(VK_RETURN);
          }});
  EXPECT_EQ(Show(owner), IDOK);
  EXPECT_FALSE(windowed);
  EXPECT_TRUE(fullscreen);
  // The arrow clicks the button it moves to. Using front() also demands that neither the check set
  // in init nor the SetFocus on 1016 reports a command first.
  EXPECT_EQ(run_.commands.front(), std::make_pair(1018, BN_CLICKED));
}

TEST_F(DialogTest, ItemHelpersFailOnBadIdsAndHandles) {
  HWND owner = CreateMainWindow();
  // The expectations sit inside the script because the dialog and its items exist only while Show
  // is running.
  Script({[&] {
    HWND d = run_.dialog;
    EXPECT_EQ(GetDlgItem(d, 5555), nullptr);
    EXPECT_EQ(GetDlgItem(reinterpret_cast<HWND>(0x999), IDOK), nullptr);
    EXPECT_FALSE(SetDlgItemTextA(d, 5555, "x"));
    // Starts with text in it so that the failed read below is seen to leave an empty string.
    char text[16] = "junk";
    EXPECT_EQ(GetDlgItemTextA(d, 5555, text, sizeof text), 0u);
    EXPECT_STREQ(text, "");
    EXPECT_TRUE(SetDlgItemTextA(d, IDOK, "Go"));
    // The size counts the terminator: 3 holds all of "Go", while 2 in the second read leaves room
    // for "G" alone.
    EXPECT_EQ(GetDlgItemTextA(d, IDOK, text, 3), 2u);
    EXPECT_STREQ(text, "Go");
    EXPECT_EQ(GetDlgItemTextA(d, IDOK, text, 2), 1u) << "cut to the buffer";
    EXPECT_EQ(SendDlgItemMessageA(d, 5555, CB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(GetDlgCtrlID(d), 0) << "a top-level window has no id";
    EXPECT_FALSE(EndDialog(owner, 1)) << "not a dialog";
    // 4 by 8 dialog units is exactly one base width by one base height.
    RECT r{0, 0, 4, 8};
    EXPECT_TRUE(MapDialogRect(d, &r));
    EXPECT_GT(r.right, 0);
    EXPECT_FALSE(MapDialogRect(owner, &r));
    EndDialog(d, IDOK);
  }});
  EXPECT_EQ(Show(owner), IDOK);
}

}  // namespace
}  // namespace ui_test
