// DefWindowProcA's defaults, and that a handler can suppress them.
#include "platform/win32/cursor_data.h"
#include "platform/win32/window_hooks.h"
#include "platform/win32/window_metrics.h"
#include "window_test_fixture.h"

namespace win32_test {
namespace {

using platform::win32::kMenuStripHeight;

// Checks what DefWindowProcA does with messages a handler leaves alone, and how a handler can cut
// that default off. The tests create a window, drive it with a sent message, a direct call or host
// events followed by Pump(), then read the message log, the window state or the host's pixels. In
// CurrentHandler(), returning nullopt lets the default run, while returning a number ends the
// handling with that result.
class DefWindowProcTest : public WindowTest {};

TEST_F(DefWindowProcTest, SystemCloseGoesThroughWmCloseToDestruction) {
  HWND window = CreateMainWindow();
  // Emptied so that the sequence below can only stem from the close command and not from creating
  // the window.
  Log().clear();
  // SendMessageA returns after the whole nested chain has run, so the window is already gone here
  // and no Pump() is needed.
  EXPECT_EQ(SendMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0), 0);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(Sequence(window, {WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY, WM_NCDESTROY}),
            (std::vector<UINT>{WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY, WM_NCDESTROY}));
}

TEST_F(DefWindowProcTest, AHandlerThatSkipsTheDefaultSuppressesIt) {
  HWND window = CreateMainWindow();
  CurrentHandler() = [](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_CLOSE) return 0;  // the program decides when to destroy
    return std::nullopt;
  };
  // The request arrives as WM_SYSCOMMAND with SC_CLOSE, whose default sends WM_CLOSE. The handler
  // answers that with 0, so the chain stops before WM_DESTROY and the window lives on.
  Host().RequestClose(HostOf(window));  // the frame's close button
  Pump();
  EXPECT_TRUE(IsWindow(window));
  EXPECT_EQ(Sequence(window, {WM_SYSCOMMAND, WM_CLOSE}), (std::vector<UINT>{WM_SYSCOMMAND, WM_CLOSE}));
  EXPECT_EQ(Of(window, WM_SYSCOMMAND)[0].wParam, static_cast<WPARAM>(SC_CLOSE));
}

TEST_F(DefWindowProcTest, HitTestNamesClientAndMenuStrip) {
  HMENU menu = CreateMenu();
  AppendMenuA(menu, MF_STRING, 1, "&File");
  HWND window = CreateMainWindow(200, 100, menu);
  RECT r;
  GetWindowRect(window, &r);
  struct Case {
    int x, y;
    LRESULT hit;
  };
  // The points sit on the borders. The strip ends one row above r.top + kMenuStripHeight, so that
  // row is already client area. A RECT's right and bottom are exclusive, which makes (right - 1,
  // bottom - 1) the last pixel inside and right + 3 a point outside.
  const Case cases[] = {
      {r.left + 5, r.top + 2, HTMENU},
      {r.left + 5, r.top + kMenuStripHeight, HTCLIENT},
      {r.right - 1, r.bottom - 1, HTCLIENT},
      {r.right + 3, r.top + 40, HTNOWHERE},
  };
  // WM_NCHITTEST takes screen coordinates, which is why the cases are built from the window
  // rectangle and not from client positions.
  for (const Case& c : cases)
    EXPECT_EQ(DefWindowProcA(window, WM_NCHITTEST, 0, MAKELPARAM(c.x, c.y)), c.hit) << c.x << "," << c.y;
}

TEST_F(DefWindowProcTest, SetCursorShowsTheClassCursorAndClaimsTheMessage) {
  HWND window = CreateMainWindow();
  // Hides the cursor first, so that a visible arrow afterwards can only come from the default
  // handling.
  SetCursor(nullptr);
  EXPECT_FALSE(Host().CursorVisible());
  // The low word of lParam is the hit code and the high word the mouse message that caused the
  // question. TRUE means the cursor has been dealt with.
  EXPECT_EQ(DefWindowProcA(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)),
            TRUE);
  EXPECT_EQ(GetCursor(), reinterpret_cast<HCURSOR>(GetClassLongPtrA(window, GCLP_HCURSOR)));
  EXPECT_TRUE(Host().CursorVisible());
  EXPECT_TRUE(Host().CursorIsSystemArrow());
}

TEST_F(DefWindowProcTest, MinTrackSizeIsAppliedAfterTheProcedureReturns) {
  HWND window = CreateMainWindow(300, 300);
  MINMAXINFO seen{};
  CurrentHandler() = [&](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
    if (message != WM_GETMINMAXINFO) return std::nullopt;
    auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
    seen = *info;  // the platform's defaults arrive filled in
    info->ptMinTrackSize = {100, 100};
    return std::nullopt;
  };
  // 40 by 30 lies below the 100 by 100 written by the handler, so both axes are raised to 100.
  // This window has no menu strip, so client size and host bounds show the same number.
  Host().DragResize(HostOf(window), 40, 30);
  Pump();
  EXPECT_GT(seen.ptMaxTrackSize.x, 0);
  EXPECT_GT(seen.ptMinTrackSize.x, 0);
  RECT client;
  GetClientRect(window, &client);
  EXPECT_EQ(client.right, 100);
  EXPECT_EQ(client.bottom, 100);
  EXPECT_EQ(Host().FindWindow(HostOf(window))->bounds.width, 100);  // the host follows the clamp
}

TEST_F(DefWindowProcTest, PaintValidatesAlsoWhenSentDirectly) {
  HWND window = CreateMainWindow();
  // Works off the paint left from creation, so the update region checked below comes from
  // InvalidateRect alone.
  Pump();
  InvalidateRect(window, nullptr, FALSE);
  RECT update;
  EXPECT_TRUE(GetUpdateRect(window, &update, FALSE));
  EXPECT_EQ(SendMessageA(window, WM_PAINT, 0, 0), 0);
  EXPECT_FALSE(GetUpdateRect(window, &update, FALSE));
  MSG msg;
  // WM_PAINT is generated from the update region, so once that is empty there is nothing left to
  // retrieve.
  EXPECT_FALSE(PeekMessageA(&msg, window, WM_PAINT, WM_PAINT, PM_REMOVE));
}

TEST_F(DefWindowProcTest, EraseFillsTheClientWithTheClassBrushBelowTheStrip) {
  HMENU menu = CreateMenu();
  AppendMenuA(menu, MF_STRING, 1, "&File");
  HWND window = CreateMainWindow(64, 32, menu);
  Pump();
  const platform::host::HeadlessWindow* hw = Host().FindWindow(HostOf(window));
  ASSERT_NE(hw, nullptr);
  EXPECT_EQ(hw->menuStripHeight, kMenuStripHeight);
  // Host pixels count from the top of the strip and are packed as alpha, red, green, blue: 0A is
  // 10, C8 is 200 and 1E is 30. The last client pixel of the 64 by 32 area is therefore (63,
  // kMenuStripHeight + 31).
  EXPECT_EQ(Host().Pixel(HostOf(window), 10, kMenuStripHeight + 5), 0xFF0AC81Eu);  // RGB(10, 200, 30)
  EXPECT_EQ(Host().Pixel(HostOf(window), 63, kMenuStripHeight + 31), 0xFF0AC81Eu);
  EXPECT_NE(Host().Pixel(HostOf(window), 10, 5), 0xFF0AC81Eu);  // the strip is not client area
  EXPECT_EQ(DefWindowProcA(window, WM_ERASEBKGND, 0, 0), 1);
}

TEST_F(DefWindowProcTest, KeyboardWaysIntoTheSystem) {
  HWND window = CreateMainWindow();
  // Static because the hook below captures nothing. It outlives the test, so it is cleared before
  // use.
  static std::vector<std::pair<WPARAM, LPARAM>> menuLoops;
  menuLoops.clear();
  platform::win32::SetMenuLoopHook([](HWND, WPARAM command, LPARAM lParam) { menuLoops.emplace_back(command, lParam); });
  // Swallows WM_CLOSE so that Alt+F4 leaves the window alive for the key strokes that follow.
  CurrentHandler() = [](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_CLOSE) return 0;
    return std::nullopt;
  };
  Host().TapKey(VK_MENU);  // Alt alone
  Pump();
  Host().TapKey(VK_F10);
  Pump();
  Host().PressKey(VK_MENU);  // Alt+F4
  Host().TapKey(VK_F4);
  Host().ReleaseKey(VK_MENU);  // not "Alt alone": F4 came in between
  Pump();
  Host().PressKey(VK_MENU);  // Alt+Space taken by the window manager
  platform::host::Event taken;
  taken.type = platform::host::EventType::KeyboardTaken;
  Host().Push(taken);
  Host().ReleaseKey(VK_MENU);  // not "Alt alone" either
  Pump();
  platform::win32::SetMenuLoopHook(nullptr);

  std::vector<WPARAM> commands;
  for (const Logged& m : Of(window, WM_SYSCOMMAND)) commands.push_back(m.wParam);
  // Alt alone and F10 each give SC_KEYMENU, Alt+F4 gives SC_CLOSE, and the Alt whose partner key
  // was taken gives nothing. Hence two menu loops and one WM_CLOSE.
  EXPECT_EQ(commands, (std::vector<WPARAM>{SC_KEYMENU, SC_KEYMENU, SC_CLOSE}));
  EXPECT_EQ(menuLoops.size(), 2u);
  EXPECT_EQ(Of(window, WM_CLOSE).size(), 1u);
}

}  // namespace
}  // namespace win32_test
