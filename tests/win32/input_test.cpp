// Host input as Windows messages: keys, mouse, focus and disabled windows.
#include "platform/win32/window_metrics.h"
#include "window_test_fixture.h"

namespace win32_test {
namespace {

// Feeds raw host events in and checks the messages, key states and activation that come out.
// Events are pushed on the host first and become messages in Pump(), so a test can look at the
// state between the two. The fixture's window is the target, and tests add a menu, a second window
// or an owned popup as they need. Enabled state decides who gets input: a disabled window loses
// keys, clicks and close requests but is still painted, and it passes activation on to its popup.
class InputTest : public WindowTest {
 protected:
  // The base set-up must run before a window can be created. Pumping and clearing then removes the
  // traffic of creation, so each test's log starts with its own input.
  void SetUp() override {
    WindowTest::SetUp();
    window_ = CreateMainWindow(200, 100);
    Pump();
    Log().clear();
  }
  HWND window_ = nullptr;
};

TEST_F(InputTest, KeysCarryTheirCodeAndTheUsualParameterBits) {
  Host().PressKey('A');
  Host().PressKey('A', /*repeat=*/true);
  Host().ReleaseKey('A');
  Host().PressKey(VK_MENU);
  Host().TapKey('Z');
  Host().ReleaseKey(VK_MENU);
  Host().TapKey(VK_F10);
  Pump();
  struct Expected {
    UINT message;
    WPARAM key;
    DWORD bits;  // context (29), previous state (30), transition (31)
  };
  // Bit 30 says the key was down before, bit 31 that it is going up, so a release has 3u << 30.
  // Bit 29 is set while Alt is held: releasing Z still has it, releasing Alt itself no longer
  // does. F10 is a system key without Alt, so its bit 29 stays clear.
  const Expected expected[] = {
      {WM_KEYDOWN, 'A', 0},
      {WM_KEYDOWN, 'A', 1u << 30},
      {WM_KEYUP, 'A', 3u << 30},
      {WM_SYSKEYDOWN, VK_MENU, 1u << 29},
      {WM_SYSKEYDOWN, 'Z', 1u << 29},
      {WM_SYSKEYUP, 'Z', (1u << 29) | (3u << 30)},
      {WM_SYSKEYUP, VK_MENU, 3u << 30},
      {WM_SYSKEYDOWN, VK_F10, 0},
      {WM_SYSKEYUP, VK_F10, 3u << 30},
  };
  std::vector<Logged> keys;
  // The numeric range from WM_KEYDOWN to WM_SYSKEYUP also contains WM_CHAR, so character messages
  // are taken out to leave key messages only.
  for (const Logged& m : Log())
    if (m.window == window_ && m.message >= WM_KEYDOWN && m.message <= WM_SYSKEYUP && m.message != WM_CHAR &&
        m.message != WM_SYSCHAR)
      keys.push_back(m);
  ASSERT_EQ(keys.size(), std::size(expected));
  for (std::size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(keys[i].message, expected[i].message) << i;
    EXPECT_EQ(keys[i].wParam, expected[i].key) << i;
    // The mask keeps bits 29 to 31 and leaves the scan code and the extended-key bit out of the
    // comparison.
    EXPECT_EQ(static_cast<DWORD>(keys[i].lParam) & 0xE0000000u, expected[i].bits) << i;
    EXPECT_EQ(static_cast<DWORD>(keys[i].lParam) & 0xFFFF, 1u) << i;  // repeat count
  }
}

TEST_F(InputTest, AsyncKeyStateIsTheKeyNowNotTheMessages) {
  Host().PressKey(VK_UP);
  EXPECT_NE(GetAsyncKeyState(VK_UP) & 0x8000, 0);  // before any message was read
  // GetKeyState follows the messages the program has read, so it lags behind until Pump() delivers
  // the key-down.
  EXPECT_EQ(GetKeyState(VK_UP) & 0x8000, 0);
  Pump();
  EXPECT_NE(GetKeyState(VK_UP) & 0x8000, 0);
  Host().ReleaseKey(VK_UP);
  // Compared with 0 as a whole: the release shows at once, although its message has not been read
  // yet.
  EXPECT_EQ(GetAsyncKeyState(VK_UP), 0);
  Host().PressKey(VK_LSHIFT);
  EXPECT_NE(GetAsyncKeyState(VK_SHIFT) & 0x8000, 0);  // either side counts for the generic key
  Host().ReleaseKey(VK_LSHIFT);
  Pump();
}

TEST_F(InputTest, MouseMessagesUseClientCoordinatesAndTheStripIsNonClient) {
  HMENU menu = CreateMenu();
  AppendMenuA(menu, MF_STRING, 1, "&File");
  SetMenu(window_, menu);
  Pump();
  Log().clear();
  const int strip = platform::win32::kMenuStripHeight;
  // Host positions count from the top of the strip, so strip + 40 becomes client row 40 in the
  // message.
  Host().MoveMouse(HostOf(window_), 30, strip + 40);
  Host().Click(HostOf(window_), 31, strip + 41, platform::host::kButtonRight);
  Host().Click(HostOf(window_), 12, 5);  // in the menu strip
  Host().Wheel(HostOf(window_), 30, strip + 40, -120);
  Pump();
  std::vector<Logged> moves = Of(window_, WM_MOUSEMOVE);
  ASSERT_FALSE(moves.empty());
  EXPECT_EQ(GET_X_LPARAM(moves[0].lParam), 30);
  EXPECT_EQ(GET_Y_LPARAM(moves[0].lParam), 40);
  std::vector<Logged> right = Of(window_, WM_RBUTTONDOWN);
  ASSERT_EQ(right.size(), 1u);
  // A button-down message already counts its own button as held.
  EXPECT_EQ(right[0].wParam & MK_RBUTTON, static_cast<WPARAM>(MK_RBUTTON));
  EXPECT_EQ(GET_Y_LPARAM(right[0].lParam), 41);
  EXPECT_EQ(Of(window_, WM_RBUTTONUP).size(), 1u);
  std::vector<Logged> menuClick = Of(window_, WM_NCLBUTTONDOWN);
  // Row 5 lies inside the strip, so the left click becomes a non-client message with HTMENU and no
  // WM_LBUTTONDOWN is sent.
  ASSERT_EQ(menuClick.size(), 1u);
  EXPECT_EQ(menuClick[0].wParam, static_cast<WPARAM>(HTMENU));
  RECT frame;
  GetWindowRect(window_, &frame);
  EXPECT_EQ(GET_X_LPARAM(menuClick[0].lParam), frame.left + 12);  // screen coordinates
  EXPECT_TRUE(Of(window_, WM_LBUTTONDOWN).empty());
  std::vector<Logged> wheel = Of(window_, WM_MOUSEWHEEL);
  ASSERT_EQ(wheel.size(), 1u);
  // The delta sits in the high word as a signed 16-bit value: 0xFF88 has to read as -120, not
  // 65416.
  EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheel[0].wParam), -120);
  // Each mouse message was preceded by the cursor question.
  EXPECT_FALSE(Of(window_, WM_SETCURSOR).empty());
}

TEST_F(InputTest, ADisabledWindowGetsNoInputButStillPaints) {
  EnableWindow(window_, FALSE);
  Host().TapKey(VK_ESCAPE);
  Host().Click(HostOf(window_), 10, 10);
  Host().RequestClose(HostOf(window_));
  InvalidateRect(window_, nullptr, FALSE);
  Pump();
  EXPECT_TRUE(Of(window_, WM_KEYDOWN).empty());
  EXPECT_TRUE(Of(window_, WM_LBUTTONDOWN).empty());
  EXPECT_TRUE(Of(window_, WM_SYSCOMMAND).empty());
  EXPECT_EQ(Of(window_, WM_PAINT).size(), 1u);
  EnableWindow(window_, TRUE);
  Host().TapKey(VK_ESCAPE);
  Pump();
  // Just one key-down in total: the Escape typed while the window was disabled was dropped, not
  // kept for later.
  EXPECT_EQ(Of(window_, WM_KEYDOWN).size(), 1u);
}

TEST_F(InputTest, FocusChangesActivateAndDeactivateTheApplication) {
  EXPECT_EQ(GetActiveWindow(), window_);  // shown windows activate
  EXPECT_EQ(GetFocus(), window_);
  Host().TakeFocus(HostOf(window_));
  Pump();
  EXPECT_EQ(GetActiveWindow(), nullptr);
  EXPECT_EQ(GetFocus(), nullptr);
  Host().GiveFocus(HostOf(window_));
  Pump();
  EXPECT_EQ(GetActiveWindow(), window_);
  // Deactivation sends WM_ACTIVATE before WM_ACTIVATEAPP, and activation sends them the other way
  // round. Focus is lost last on the way out and gained last on the way in.
  EXPECT_EQ(Sequence(window_, {WM_ACTIVATE, WM_ACTIVATEAPP, WM_KILLFOCUS, WM_SETFOCUS}),
            (std::vector<UINT>{WM_ACTIVATE, WM_ACTIVATEAPP, WM_KILLFOCUS, WM_ACTIVATEAPP, WM_ACTIVATE, WM_SETFOCUS}));
  std::vector<Logged> app = Of(window_, WM_ACTIVATEAPP);
  EXPECT_EQ(app[0].wParam, static_cast<WPARAM>(FALSE));
  EXPECT_EQ(app[1].wParam, static_cast<WPARAM>(TRUE));

  // Focus moving between two of the program's windows keeps it active.
  HWND second = CreateMainWindow();
  Pump();
  Log().clear();
  // Loss and gain are both pushed before Pump(), so the program can see that focus only moved
  // between its own windows and sends no WM_ACTIVATEAPP.
  Host().TakeFocus(HostOf(second));
  Host().GiveFocus(HostOf(window_));
  Pump();
  EXPECT_EQ(GetActiveWindow(), window_);
  EXPECT_TRUE(Of(window_, WM_ACTIVATEAPP).empty());
  EXPECT_TRUE(Of(second, WM_ACTIVATEAPP).empty());
}

TEST_F(InputTest, ADisabledOwnerHandsActivationToItsPopupAndGetsItBack) {
  // The shape of a modal dialog: owner disabled, owned popup shown.
  EnableWindow(window_, FALSE);
  // With WS_POPUP the window argument names an owner, not a parent, so the popup is a top-level
  // window tied to window_.
  HWND popup = CreateWindowA(kClassName, "dialog", WS_POPUP | WS_CAPTION | WS_VISIBLE, 120, 80, 200, 120, window_,
                             nullptr, nullptr, nullptr);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(GetActiveWindow(), popup);
  Host().TakeFocus(HostOf(popup));
  Host().GiveFocus(HostOf(window_));  // the user clicks the owner's frame
  Pump();
  EXPECT_EQ(GetActiveWindow(), popup);
  Host().TapKey(VK_ESCAPE);
  Pump();
  EXPECT_EQ(Of(popup, WM_KEYDOWN).size(), 1u);
  EXPECT_TRUE(Of(window_, WM_KEYDOWN).empty());

  // The owner is enabled before the popup is destroyed. Activation then has an enabled window to
  // return to, and it does so inside DestroyWindow, without a Pump().
  EnableWindow(window_, TRUE);
  DestroyWindow(popup);
  EXPECT_EQ(GetActiveWindow(), window_);
  EXPECT_EQ(GetFocus(), window_);
}

TEST_F(InputTest, PowerEventsBecomePowerBroadcasts) {
  Host().Suspend();
  Host().Resume();
  Pump();
  std::vector<Logged> power = Of(window_, WM_POWERBROADCAST);
  // One broadcast for each host event, in the order the events came.
  ASSERT_EQ(power.size(), 2u);
  EXPECT_EQ(power[0].wParam, static_cast<WPARAM>(PBT_APMSUSPEND));
  EXPECT_EQ(power[1].wParam, static_cast<WPARAM>(PBT_APMRESUMESUSPEND));
}

}  // namespace
}  // namespace win32_test
