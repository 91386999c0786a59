// What the desktop is told of each window of the visible window system (a
// modal dialog or box, a popup, a plain window) and where the activation
// goes while a modal window is up.
#include "ui_test_fixture.h"

namespace ui_test {
namespace {

using platform::host::WindowKind;

constexpr int kAdapterCombo = 1002;

HWND g_dialog = nullptr;

INT_PTR CALLBACK KindsDialogProc(HWND dialog, UINT message, WPARAM, LPARAM) {
  if (message != WM_INITDIALOG) return FALSE;
  g_dialog = dialog;
  SendDlgItemMessageA(dialog, kAdapterCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("adapter"));
  return TRUE;
}

class ModalWindowTest : public UiTest {
 protected:
  struct Seen {
    WindowKind kind = WindowKind::Normal;
    platform::host::WindowId owner = platform::host::kNoWindow;
    bool decorated = false;
  };
  Seen SeenOf(HWND window) {
    const platform::host::HeadlessWindow* w = Host().FindWindow(HostOf(window));
    return w ? Seen{w->kind, w->owner, w->decorated} : Seen{};
  }
  INT_PTR ShowDialog() {
    return DialogBoxParamA(nullptr, MAKEINTRESOURCEA(kDialogId), main_, KindsDialogProc, 0);
  }
};

// The dialog and a message box are modal dialogs to the desktop, above
// their owners; the dropped list and the menu are popups; the main window
// is a plain one.
TEST_F(ModalWindowTest, EachWindowTellsTheDesktopWhatItIs) {
  CreateMainWindow();
  std::vector<std::pair<const char*, Seen>> seen;
  Script({[&] {
            seen.emplace_back("dialog", SeenOf(g_dialog));
            Host().TapKey(VK_F4);  // the focused adapter combo box drops its list
          },
          [&] {
            seen.emplace_back("drop-down list", SeenOf(NewestPopup()));
            Host().TapKey(VK_ESCAPE);
          },
          [&] { EndDialog(g_dialog, IDOK); }});
  EXPECT_EQ(ShowDialog(), IDOK);

  platform::win32::ui::SetMessageBoxResponder([](const auto&) { return 0; });  // the real box
  Script({[&] {
    seen.emplace_back("message box", SeenOf(NewestPopup()));
    Host().TapKey(VK_RETURN);
  }});
  EXPECT_EQ(MessageBoxA(main_, "text", "box", MB_OK), IDOK);

  Script({[&] {
    seen.emplace_back("menu", SeenOf(NewestPopup()));
    Host().TapKey(VK_ESCAPE);
    Host().TapKey(VK_ESCAPE);
  }});
  Host().Click(HostOf(main_), 12, 10);  // "File" in the strip
  Pump();

  struct Expected {
    const char* name;
    WindowKind kind;
    bool decorated;
  };
  const std::vector<Expected> expected = {{"dialog", WindowKind::ModalDialog, true},
                                          {"drop-down list", WindowKind::Popup, false},
                                          {"message box", WindowKind::ModalDialog, true},
                                          {"menu", WindowKind::Popup, false}};
  ASSERT_EQ(seen.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_STREQ(seen[i].first, expected[i].name);
    EXPECT_EQ(seen[i].second.kind, expected[i].kind);
    EXPECT_EQ(seen[i].second.decorated, expected[i].decorated);
    EXPECT_NE(seen[i].second.owner, platform::host::kNoWindow) << "kept above its owner";
  }
  EXPECT_EQ(seen[0].second.owner, HostOf(main_));
  EXPECT_EQ(SeenOf(main_).kind, WindowKind::Normal);
  EXPECT_EQ(SeenOf(main_).owner, platform::host::kNoWindow);
}

// A click on the disabled owner gives it the desktop's focus; the
// activation stays with the dialog, and the desktop is asked to bring the
// dialog back to the front with the focus, so the owner does not look active.
TEST_F(ModalWindowTest, TheDisabledOwnerHandsTheDesktopsFocusBackToTheDialog) {
  CreateMainWindow();
  Pump();
  int dialogOrder = 0, ownerOrder = 0;
  HWND active = nullptr;
  std::size_t ownerActivations = 0;
  Script({[&] {
            Log().clear();
            Host().GiveFocus(HostOf(main_));  // raises the owner, as the desktop does on a click
          },
          [&] {
            active = GetActiveWindow();
            dialogOrder = Host().FindWindow(HostOf(g_dialog))->raiseOrder;
            ownerOrder = Host().FindWindow(HostOf(main_))->raiseOrder;
            for (const Logged& m : Of(main_, WM_NCACTIVATE)) ownerActivations += m.wParam ? 1 : 0;
            EndDialog(g_dialog, IDOK);
          }});
  EXPECT_EQ(ShowDialog(), IDOK);
  EXPECT_EQ(active, g_dialog);
  EXPECT_GT(dialogOrder, ownerOrder) << "the dialog was raised (and focused) after the owner";
  EXPECT_EQ(ownerActivations, 0u) << "the owner's frame never drew active";
}

// Some desktops offer to minimise a modal dialog anyway, and openbox then
// minimises its owner with it: the program would vanish with no way back
// but the task list. Neither window can be minimised by the user while the
// dialog is up, so both are given back and the owner is told nothing.
TEST_F(ModalWindowTest, ADesktopMinimiseOfTheDialogAndItsOwnerIsUndone) {
  CreateMainWindow();
  Pump();
  bool dialogShown = false, ownerShown = false, dialogIconic = true, ownerIconic = true;
  Script({[&] {
            Log().clear();
            Host().UserMinimize(HostOf(g_dialog));
            Host().UserMinimize(HostOf(main_));
          },
          [&] {
            dialogShown = !Host().FindWindow(HostOf(g_dialog))->minimized;
            ownerShown = !Host().FindWindow(HostOf(main_))->minimized;
            dialogIconic = IsIconic(g_dialog) != FALSE;
            ownerIconic = IsIconic(main_) != FALSE;
            EndDialog(g_dialog, IDOK);
          }});
  EXPECT_EQ(ShowDialog(), IDOK);
  EXPECT_TRUE(dialogShown);
  EXPECT_TRUE(ownerShown);
  EXPECT_FALSE(dialogIconic);
  EXPECT_FALSE(ownerIconic);
  for (const Logged& m : Of(main_, WM_SIZE)) EXPECT_NE(m.wParam, static_cast<WPARAM>(SIZE_MINIMIZED));
}

}  // namespace
}  // namespace ui_test
