// The session ends (a signal on the SDL host) while a modal loop runs: the
// loop must end at once, and the main window under it is then asked to
// close as it is without one, after its modal windows are gone.
#include "ui_test_fixture.h"

namespace ui_test {
namespace {

using platform::win32::ui::MessageBoxRecord;
using platform::win32::ui::SetMessageBoxResponder;

constexpr WORD kAskCommand = 0x7002;  // the dialog asks through a message box

HWND g_dialog = nullptr;

INT_PTR CALLBACK AskingDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) {
    g_dialog = dialog;
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  if (LOWORD(wParam) == kAskCommand) {
    MessageBoxA(dialog, "Keep these settings?", "Settings", MB_OK);
  } else if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
    EndDialog(dialog, LOWORD(wParam));
  }
  return TRUE;
}

class SessionEndTest : public UiTest {
 protected:
  // Each wait of the program runs the next step; none is left to end the
  // session on its own.
  void Steps(std::vector<std::function<void()>> steps) {
    steps_ = std::move(steps);
    next_ = 0;
    Host().SetIdleHandler([this] {
      if (next_ < steps_.size()) steps_[next_++]();
    });
  }

  // The program's own loop after the modal call: until WM_QUIT, whose code
  // it returns (-1: the queue ran dry without one).
  int RunOuterLoop() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) return static_cast<int>(msg.wParam);
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    return -1;
  }

  std::vector<std::function<void()>> steps_;
  std::size_t next_ = 0;
};

TEST_F(SessionEndTest, AModalLoopEndsAndTheMainWindowThenCloses) {
  struct ModalCase {
    const char* name;
    std::vector<std::function<void()>> steps;  // while the program waits in the modal loop
    std::function<void(HWND main)> run;        // the modal call the program makes
  };
  auto endSession = [this] { Host().QuitSession(); };
  auto showDialog = [](HWND main) {
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(kDialogId), main, AskingDialogProc, 0), 0);
  };
  const std::vector<ModalCase> cases = {
      {"the dialog over the main window", {endSession}, showDialog},
      {"a message box over the main window", {endSession},
       [](HWND main) { EXPECT_EQ(MessageBoxA(main, "Done.", "Box", MB_OK | MB_ICONWARNING), 0); }},
      {"a message box over the dialog over the main window",
       {[] { PostMessageA(g_dialog, WM_COMMAND, MAKEWPARAM(kAskCommand, 0), 0); }, endSession}, showDialog},
  };
  for (const ModalCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The boxes really show, to be ended like dialogs.
    SetMessageBoxResponder([](const MessageBoxRecord&) { return 0; });
    CreateMainWindow();
    Log().clear();
    Steps(c.steps);
    c.run(main_);
    EXPECT_EQ(next_, steps_.size());
    EXPECT_EQ(NewestPopup(), nullptr) << "every modal window is gone";
    EXPECT_TRUE(Of(main_, WM_CLOSE).empty()) << "closed under its modal window";
    EXPECT_TRUE(IsWindowEnabled(main_));

    HWND main = main_;
    EXPECT_EQ(RunOuterLoop(), 0) << "the quit reaches the program's loop";
    EXPECT_EQ(Of(main, WM_CLOSE).size(), 1u);
    EXPECT_FALSE(IsWindow(main)) << "closed as its close button would";
  }
}

TEST_F(SessionEndTest, AnOpenMenuEndsWithItsClosedWindow) {
  CreateMainWindow();
  Pump();
  Log().clear();
  Steps({[this] { Host().QuitSession(); }});
  HWND main = main_;
  SendMessageA(main, WM_SYSCOMMAND, SC_KEYMENU, 'f');  // Alt+F: the File popup open
  EXPECT_EQ(Of(main, WM_CLOSE).size(), 1u);
  EXPECT_FALSE(IsWindow(main));
  EXPECT_EQ(NewestPopup(), nullptr) << "the popup is closed";
}

}  // namespace
}  // namespace ui_test
