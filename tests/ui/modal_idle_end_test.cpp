// Modal loops ended from the host's idle handler with nothing but a posted
// message or a flag: EndDialog, a posted key, PostQuitMessage, and no input
// pushed to the host, no Wake. Each loop must notice at once, again and
// again in one host; taking such a wait for a starved session would send
// WM_CLOSE to the windows the first time and abort the process the next.
#include "ui_test_fixture.h"

namespace ui_test {
namespace {

using platform::win32::ui::MessageBoxRecord;
using platform::win32::ui::SetMessageBoxResponder;
using platform::win32::ui::ShownMessageBoxes;

constexpr int kRounds = 4;
constexpr WORD kAskCommand = 0x7001;  // the dialog asks through a message box
constexpr INT_PTR kAnsweredBase = 100;

HWND g_dialog = nullptr;

INT_PTR CALLBACK AskingDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: g_dialog = dialog; return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == kAskCommand) {
        const int answer = MessageBoxA(dialog, "Keep these settings?", "Settings", MB_OK);
        EndDialog(dialog, kAnsweredBase + answer);
      } else if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, LOWORD(wParam));
      }
      return TRUE;
    default: return FALSE;
  }
}

// Each wait of the program runs the next step and nothing more.
class IdleEndTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    g_dialog = nullptr;
  }

  void Steps(std::vector<std::function<void()>> steps) {
    steps_ = std::move(steps);
    next_ = 0;
    Host().SetIdleHandler([this] {
      if (next_ < steps_.size()) steps_[next_++]();
    });
  }

  INT_PTR ShowDialog(HWND owner) {
    return DialogBoxParamA(nullptr, MAKEINTRESOURCEA(kDialogId), owner, AskingDialogProc, 0);
  }

  // The message boxes really show, to be ended like dialogs.
  static void ShowBoxesForReal() {
    SetMessageBoxResponder([](const MessageBoxRecord&) { return 0; });
  }

  void ExpectMainWindowUntouched() {
    EXPECT_TRUE(IsWindow(main_));
    EXPECT_TRUE(IsWindowEnabled(main_));
    EXPECT_TRUE(Of(main_, WM_CLOSE).empty()) << "the session was taken for ended";
  }

  std::vector<std::function<void()>> steps_;
  std::size_t next_ = 0;
};

TEST_F(IdleEndTest, EndDialogFromTheIdleHandlerEndsEveryDialogWithItsValue) {
  // The paused main window is invalidated first: its WM_PAINT must end the
  // wait as a posted message does.
  struct OwnerCase {
    const char* name;
    bool owned;
  };
  for (const OwnerCase& c : {OwnerCase{"over the main window", true}, OwnerCase{"without an owner", false}}) {
    SCOPED_TRACE(c.name);
    CreateMainWindow();
    Pump();  // its first paint
    for (int round = 0; round < kRounds; ++round) {
      SCOPED_TRACE(round);
      Log().clear();
      Steps({[this] { InvalidateRect(main_, nullptr, TRUE); }, [round] { EndDialog(g_dialog, 50 + round); }});
      EXPECT_EQ(ShowDialog(c.owned ? main_ : nullptr), 50 + round);
      EXPECT_FALSE(IsWindow(g_dialog));
      EXPECT_EQ(Of(main_, WM_PAINT).size(), 1u);
    }
    ExpectMainWindowUntouched();
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
    DestroyWindow(main_);
  }
}

TEST_F(IdleEndTest, AQuitPostedFromTheIdleHandlerEndsTheDialogAndStaysPending) {
  CreateMainWindow();
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    Steps({[round] { PostQuitMessage(round + 1); }});
    EXPECT_EQ(ShowDialog(main_), 0) << "WM_QUIT ends a dialog without a result";
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, static_cast<WPARAM>(round + 1));
  }
  ExpectMainWindowUntouched();
}

TEST_F(IdleEndTest, ShownMessageBoxesEndFromTheIdleHandler) {
  CreateMainWindow();
  ShowBoxesForReal();
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    Steps({[this] { EndDialog(NewestPopup(), IDOK); }});
    EXPECT_EQ(MessageBoxA(main_, "Done.", "Box", MB_OK | MB_ICONWARNING), IDOK);
  }
  ASSERT_EQ(ShownMessageBoxes().size(), static_cast<std::size_t>(kRounds));
  EXPECT_EQ(ShownMessageBoxes().back().answer, IDOK);
  EXPECT_EQ(NewestPopup(), nullptr);
  ExpectMainWindowUntouched();
}

TEST_F(IdleEndTest, AMessageBoxOpenedByTheDialogProcedureEndsAndSoDoesTheDialog) {
  CreateMainWindow();
  ShowBoxesForReal();
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    HWND box = nullptr;
    Steps({[] { PostMessageA(g_dialog, WM_COMMAND, MAKEWPARAM(kAskCommand, 0), 0); },
           [this, &box] {
             box = NewestPopup();
             EndDialog(box, IDOK);
           }});
    EXPECT_EQ(ShowDialog(main_), kAnsweredBase + IDOK);
    EXPECT_EQ(next_, steps_.size());
    EXPECT_NE(box, g_dialog) << "the second step ended the box, not the dialog";
    EXPECT_FALSE(IsWindow(box));
  }
  ASSERT_EQ(ShownMessageBoxes().size(), static_cast<std::size_t>(kRounds));
  EXPECT_EQ(ShownMessageBoxes().back().owner, g_dialog);
  ExpectMainWindowUntouched();
}

TEST_F(IdleEndTest, TheMenuLoopEndsOnAMessagePostedFromTheIdleHandler) {
  struct MenuCase {
    const char* name;
    std::function<void()> end;
    bool chooses;    // Display settings arrives as WM_COMMAND
    int quitCode;    // -1: no WM_QUIT left pending
  };
  const std::vector<MenuCase> cases = {
      {"a posted Enter chooses the lit item", [this] { PostMessageA(main_, WM_KEYDOWN, VK_RETURN, 1); }, true, -1},
      {"a posted Esc pair dismisses it",
       [this] {
         PostMessageA(main_, WM_KEYDOWN, VK_ESCAPE, 1);
         PostMessageA(main_, WM_KEYDOWN, VK_ESCAPE, 1);
       },
       false, -1},
      {"a posted quit ends it and stays pending", [] { PostQuitMessage(9); }, false, 9},
  };
  CreateMainWindow();
  Pump();
  for (const MenuCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (int round = 0; round < kRounds; ++round) {
      SCOPED_TRACE(round);
      Log().clear();
      Steps({c.end});
      SendMessageA(main_, WM_SYSCOMMAND, SC_KEYMENU, 'f');  // Alt+F: the File popup, first item lit
      EXPECT_EQ(Sequence(main_, {WM_ENTERMENULOOP, WM_EXITMENULOOP}),
                (std::vector<UINT>{WM_ENTERMENULOOP, WM_EXITMENULOOP}));
      MSG msg;
      const bool quit = PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) != FALSE;
      EXPECT_EQ(quit ? static_cast<int>(msg.wParam) : -1, c.quitCode);
      Pump();
      const std::vector<Logged> commands = Of(main_, WM_COMMAND);
      ASSERT_EQ(commands.size(), c.chooses ? 1u : 0u);
      if (c.chooses) {
        EXPECT_EQ(LOWORD(commands[0].wParam), kCmdDisplaySettings);
      }
      EXPECT_EQ(NewestPopup(), nullptr) << "the popup is closed";
    }
  }
  ExpectMainWindowUntouched();
}

}  // namespace
}  // namespace ui_test
