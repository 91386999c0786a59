// Window geometry: the menu strip inside the window rectangle, style and
// menu changes, placement round trips.
#include "platform/win32/window_metrics.h"
#include "window_test_fixture.h"

namespace win32_test {
namespace {

using platform::win32::kMenuStripHeight;

// Checks that window rectangle, client area and host bounds stay consistent through creation,
// style and menu changes, moves, first show and parenting. The rule behind the numbers is that the
// window rectangle equals the host's content area, and the client area is that rectangle less
// kMenuStripHeight rows when a menu is attached. Tests change one side, through the Win32 calls or
// the host, and read the others back. Size and move messages are checked in the log, since they
// are sent during the call that causes them.
class GeometryTest : public WindowTest {
 protected:
  // Builds a new menu on each call, so windows created in a loop do not share a handle.
  HMENU OneItemMenu() {
    HMENU menu = CreateMenu();
    AppendMenuA(menu, MF_STRING, 40006, "E&xit");
    return menu;
  }
};

TEST_F(GeometryTest, AdjustWindowRectAddsExactlyTheMenuStrip) {
  RECT withMenu{0, 0, 512, 512};
  ASSERT_TRUE(AdjustWindowRect(&withMenu, WS_OVERLAPPEDWINDOW, TRUE));
  // Compares differences and not edges, so the check holds whichever edge the strip is added to. A
  // height of 512 becomes 512 + kMenuStripHeight while the width stays 512.
  EXPECT_EQ(withMenu.bottom - withMenu.top, 512 + kMenuStripHeight);
  EXPECT_EQ(withMenu.right - withMenu.left, 512);
  RECT without{0, 0, 512, 512};
  AdjustWindowRect(&without, WS_OVERLAPPEDWINDOW, FALSE);
  EXPECT_EQ(without.bottom - without.top, 512);
  EXPECT_FALSE(AdjustWindowRect(nullptr, WS_OVERLAPPEDWINDOW, TRUE));
}

TEST_F(GeometryTest, CreatedFromTheAdjustedRectTheClientIsExact) {
  struct Case {
    DWORD style;
    bool menu;
  };
  // Covers a framed window with and without a menu, and a frameless popup. The client must come
  // out as 512 by 512 for all three.
  for (const Case& c : {Case{WS_OVERLAPPEDWINDOW | WS_VISIBLE, true}, Case{WS_OVERLAPPEDWINDOW | WS_VISIBLE, false},
                        Case{WS_POPUP | WS_VISIBLE, false}}) {
    HWND window = CreateMainWindow(512, 512, c.menu ? OneItemMenu() : nullptr, c.style);
    RECT client;
    ASSERT_TRUE(GetClientRect(window, &client));
    EXPECT_EQ(client.left, 0);
    EXPECT_EQ(client.top, 0);
    EXPECT_EQ(client.right, 512);
    EXPECT_EQ(client.bottom, 512);
    RECT frame;
    GetWindowRect(window, &frame);
    // Even for WS_OVERLAPPEDWINDOW only the strip is added. Caption and borders belong to the
    // host's decoration and take no part in the rectangle.
    EXPECT_EQ(frame.bottom - frame.top, 512 + (c.menu ? kMenuStripHeight : 0));
    const auto* hw = Host().FindWindow(HostOf(window));
    EXPECT_EQ(hw->bounds.height, frame.bottom - frame.top);  // the host's content area is the window rect
    EXPECT_EQ(hw->decorated, (c.style & WS_POPUP) == 0);
    EXPECT_TRUE(hw->visible);  // WS_VISIBLE needs no ShowWindow
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    // Client point (0, 0) lies below the strip, so on screen it is lower than the window's top by
    // the strip's height.
    EXPECT_EQ(origin.y, frame.top + (c.menu ? kMenuStripHeight : 0));
    DestroyWindow(window);
  }
}

TEST_F(GeometryTest, FullScreenStyleAndMenuRemovalAndBack) {
  HMENU menu = OneItemMenu();
  HWND window = CreateMainWindow(400, 300, menu);
  // Style and rectangle are saved while the menu is attached. The way back depends on both.
  const LONG windowedStyle = GetWindowLongA(window, GWL_STYLE);
  RECT placement;
  GetWindowRect(window, &placement);
  Pump();
  Log().clear();

  // The style change alone sends no WM_SIZE: the single one counted below is accounted for by
  // SetMenu.
  SetWindowLongA(window, GWL_STYLE, static_cast<LONG>(WS_POPUP | WS_SYSMENU | WS_VISIBLE));
  EXPECT_FALSE(Host().FindWindow(HostOf(window))->decorated);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)), static_cast<DWORD>(WS_POPUP | WS_SYSMENU | WS_VISIBLE));
  ASSERT_TRUE(SetMenu(window, nullptr));
  EXPECT_EQ(GetMenu(window), nullptr);
  RECT client;
  GetClientRect(window, &client);
  // Removing the menu leaves the window rectangle as it was, so the client grows from 300 to 300 +
  // kMenuStripHeight.
  EXPECT_EQ(client.bottom, 300 + kMenuStripHeight);  // the strip's rows join the client area
  std::vector<Logged> sizes = Of(window, WM_SIZE);
  ASSERT_EQ(sizes.size(), 1u);  // sent synchronously by SetMenu
  EXPECT_EQ(HIWORD(sizes[0].lParam), 300 + kMenuStripHeight);

  SetWindowLongA(window, GWL_STYLE, windowedStyle);
  // The same handle is attached again, which relies on SetMenu(window, nullptr) detaching a menu
  // without destroying it.
  SetMenu(window, menu);
  // The saved height includes the strip, so it yields 300 client rows only with the menu back in
  // place.
  SetWindowPos(window, HWND_NOTOPMOST, placement.left, placement.top, placement.right - placement.left,
               placement.bottom - placement.top, SWP_SHOWWINDOW);
  EXPECT_TRUE(Host().FindWindow(HostOf(window))->decorated);
  GetClientRect(window, &client);
  EXPECT_EQ(client.right, 400);
  EXPECT_EQ(client.bottom, 300);
  RECT again;
  GetWindowRect(window, &again);
  EXPECT_TRUE(EqualRect(&again, &placement));
}

TEST_F(GeometryTest, SetWindowPosSendsSizeAndMoveReentrantly) {
  HWND window = CreateMainWindow(200, 100);
  Log().clear();
  int depth = 0;
  int maxDepth = 0;
  // The first call gives width 300, so the handler resizes to 350 from within WM_SIZE. The nested
  // WM_SIZE carries 350, fails the test for 300 and ends the recursion.
  CurrentHandler() = [&](HWND hwnd, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
    if (message != WM_SIZE) return std::nullopt;
    ++depth;
    maxDepth = std::max(maxDepth, depth);
    // A handler that resizes again (as a device reset would) re-enters.
    if (LOWORD(lParam) == 300) SetWindowPos(hwnd, nullptr, 0, 0, 350, 150, SWP_NOMOVE | SWP_NOZORDER);
    --depth;
    return std::nullopt;
  };
  ASSERT_TRUE(SetWindowPos(window, HWND_NOTOPMOST, 10, 20, 300, 150, SWP_SHOWWINDOW));
  // A depth of 2 shows that the inner WM_SIZE ran before the outer handler returned. Had it been
  // queued, the depth would have stayed at 1.
  EXPECT_EQ(maxDepth, 2);
  std::vector<Logged> sizes = Of(window, WM_SIZE);
  ASSERT_EQ(sizes.size(), 2u);
  EXPECT_EQ(LOWORD(sizes[1].lParam), 350);
  RECT frame;
  GetWindowRect(window, &frame);
  EXPECT_EQ(frame.left, 10);
  EXPECT_EQ(frame.right - frame.left, 350);
  // The inner call decides the size and must not be undone when the outer one finishes. The
  // position is still the outer call's 10, 20, because SWP_NOMOVE makes the inner zeros
  // irrelevant.
  EXPECT_EQ(Host().FindWindow(HostOf(window))->bounds, (platform::host::Rect{10, 20, 350, 150}));
  EXPECT_FALSE(Of(window, WM_MOVE).empty());
}

// A window manager that frames a window moves it as it first shows it; the
// rectangle read right after creation (or ShowWindow) is where it ended.
TEST_F(GeometryTest, FirstShowTakesTheWindowManagersPlacement) {
  // Set once for both windows of the loop, so the placement has to apply to each window's own
  // first show.
  Host().PlaceOnFirstShow(1, 20);
  for (const bool visibleAtCreation : {true, false}) {
    SCOPED_TRACE(visibleAtCreation ? "WS_VISIBLE" : "ShowWindow");
    Log().clear();
    HWND window = CreateMainWindow(320, 240, nullptr, WS_OVERLAPPEDWINDOW | (visibleAtCreation ? WS_VISIBLE : 0));
    // Without WS_VISIBLE the window is first shown here, and must end at the same place as one
    // shown during creation.
    if (!visibleAtCreation) ShowWindow(window, SW_SHOW);
    RECT frame;
    GetWindowRect(window, &frame);
    EXPECT_EQ(frame.left, 101);
    EXPECT_EQ(frame.top, 70);
    EXPECT_EQ(frame.right - frame.left, 320);
    std::vector<Logged> moves = Of(window, WM_MOVE);
    ASSERT_FALSE(moves.empty());
    // Only the last WM_MOVE is checked, as earlier ones may report positions on the way.
    EXPECT_EQ(LOWORD(moves.back().lParam), 101);
    EXPECT_EQ(HIWORD(moves.back().lParam), 70);
    // Shown again, it stays where it is.
    ShowWindow(window, SW_HIDE);
    ShowWindow(window, SW_SHOW);
    GetWindowRect(window, &frame);
    EXPECT_EQ(frame.left, 101);
    EXPECT_EQ(frame.top, 70);
    DestroyWindow(window);
  }
}

TEST_F(GeometryTest, ChildWindowsSitInTheParentsClientArea) {
  HMENU menu = OneItemMenu();
  HWND parent = CreateMainWindow(300, 200, menu);
  // For a WS_CHILD window the menu argument carries the child's identifier, which is why GWL_ID
  // gives 1016 below. The position counts from the parent's client area, so y = 20 lands at
  // kMenuStripHeight + 20 below the parent's top.
  HWND child = CreateWindowA(kClassName, "child", WS_CHILD | WS_VISIBLE, 10, 20, 50, 40, parent,
                             reinterpret_cast<HMENU>(1016), nullptr, nullptr);
  ASSERT_NE(child, nullptr);
  RECT parentFrame, childFrame;
  GetWindowRect(parent, &parentFrame);
  GetWindowRect(child, &childFrame);
  EXPECT_EQ(childFrame.left, parentFrame.left + 10);
  EXPECT_EQ(childFrame.top, parentFrame.top + kMenuStripHeight + 20);
  EXPECT_EQ(GetWindowLongA(child, GWL_ID), 1016);
  EXPECT_EQ(GetParent(child), parent);
  EXPECT_TRUE(IsChild(parent, child));
  DestroyWindow(parent);
  EXPECT_FALSE(IsWindow(child));
  // Destruction order: WM_DESTROY down the tree, WM_NCDESTROY back up.
  std::vector<std::pair<HWND, UINT>> order;
  for (const Logged& m : Log())
    if (m.message == WM_DESTROY || m.message == WM_NCDESTROY) order.emplace_back(m.window, m.message);
  // A parent hears WM_DESTROY while its child still exists, and WM_NCDESTROY only once the child
  // is gone.
  EXPECT_EQ(order, (std::vector<std::pair<HWND, UINT>>{
                       {parent, WM_DESTROY}, {child, WM_DESTROY}, {child, WM_NCDESTROY}, {parent, WM_NCDESTROY}}));
}

}  // namespace
}  // namespace win32_test
