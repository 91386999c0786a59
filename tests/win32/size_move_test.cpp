// Frame drags, minimise, maximise and restore as Windows messages.
#include "platform/win32/window_metrics.h"
#include "window_test_fixture.h"

namespace win32_test {
namespace {

constexpr std::initializer_list<UINT> kSizeMove = {WM_ENTERSIZEMOVE, WM_SIZE, WM_MOVE, WM_EXITSIZEMOVE};

class SizeMoveTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    window_ = CreateMainWindow(320, 240);
    Pump();
    Log().clear();
  }
  HWND window_ = nullptr;
};

TEST_F(SizeMoveTest, AResizeBurstIsOneBracketWithRestoredSizes) {
  Host().DragResize(HostOf(window_), 400, 300, /*steps=*/3);
  Pump();
  std::vector<UINT> seq = Sequence(window_, kSizeMove);
  ASSERT_GE(seq.size(), 3u);
  EXPECT_EQ(seq.front(), static_cast<UINT>(WM_ENTERSIZEMOVE));
  EXPECT_EQ(seq.back(), static_cast<UINT>(WM_EXITSIZEMOVE));
  EXPECT_EQ(std::count(seq.begin(), seq.end(), static_cast<UINT>(WM_ENTERSIZEMOVE)), 1);
  EXPECT_EQ(std::count(seq.begin(), seq.end(), static_cast<UINT>(WM_EXITSIZEMOVE)), 1);
  std::vector<Logged> sizes = Of(window_, WM_SIZE);
  ASSERT_EQ(sizes.size(), 3u);
  for (const Logged& m : sizes) EXPECT_EQ(m.wParam, static_cast<WPARAM>(SIZE_RESTORED));
  EXPECT_EQ(LOWORD(sizes.back().lParam), 400);
  EXPECT_EQ(HIWORD(sizes.back().lParam), 300);
  RECT client;
  GetClientRect(window_, &client);
  EXPECT_EQ(client.right, 400);
  EXPECT_EQ(client.bottom, 300);
}

TEST_F(SizeMoveTest, APureMoveMovesWithoutSizing) {
  RECT before;
  GetWindowRect(window_, &before);
  Host().DragMove(HostOf(window_), 30, -20);
  Pump();
  EXPECT_TRUE(Of(window_, WM_SIZE).empty());
  std::vector<UINT> seq = Sequence(window_, kSizeMove);
  ASSERT_GE(seq.size(), 3u);
  EXPECT_EQ(seq.front(), static_cast<UINT>(WM_ENTERSIZEMOVE));
  EXPECT_EQ(seq.back(), static_cast<UINT>(WM_EXITSIZEMOVE));
  RECT after;
  GetWindowRect(window_, &after);
  EXPECT_EQ(after.left, before.left + 30);
  EXPECT_EQ(after.top, before.top - 20);
  EXPECT_EQ(after.right - after.left, before.right - before.left);
  Logged lastMove = Of(window_, WM_MOVE).back();
  EXPECT_EQ(GET_X_LPARAM(lastMove.lParam), after.left);  // the client's screen origin
  EXPECT_EQ(GET_Y_LPARAM(lastMove.lParam), after.top);
}

TEST_F(SizeMoveTest, WithoutAPointerReleaseTheBurstEndsWhenItSettles) {
  Host().DragMove(HostOf(window_), 10, 10, 2, /*release=*/false);
  Pump();
  EXPECT_EQ(Sequence(window_, {WM_ENTERSIZEMOVE, WM_EXITSIZEMOVE}), (std::vector<UINT>{WM_ENTERSIZEMOVE}));
  Host().AdvanceClock(platform::win32::kSizeMoveSettleMs / 2);
  Host().DragMove(HostOf(window_), 10, 10, 2, false);  // still the same drag
  Pump();
  EXPECT_EQ(Sequence(window_, {WM_ENTERSIZEMOVE, WM_EXITSIZEMOVE}), (std::vector<UINT>{WM_ENTERSIZEMOVE}));

  // A blocked GetMessageA wakes for the deadline (the manual clock jumps).
  PostMessageA(nullptr, WM_APP, 0, 0);
  CurrentHandler() = [](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_EXITSIZEMOVE) PostQuitMessage(0);
    return std::nullopt;
  };
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
  EXPECT_EQ(Sequence(window_, {WM_ENTERSIZEMOVE, WM_EXITSIZEMOVE}),
            (std::vector<UINT>{WM_ENTERSIZEMOVE, WM_EXITSIZEMOVE}));
}

// A move or resize the window system makes without a drag (xdotool, a
// keyboard move by the manager) settles on the timer alone. The program
// paused for the burst and waits in GetMessageA: the wait must return once
// the burst closes, or drawing stays stopped until some input comes.
TEST_F(SizeMoveTest, ABurstThatSettlesEndsTheWaitOfAPausedProgram) {
  bool exited = false;
  bool stalled = false;
  CurrentHandler() = [&](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_EXITSIZEMOVE) exited = true;
    return std::nullopt;
  };
  // The host has nothing more to give: a wait after the bracket closed is a stall.
  Host().SetIdleHandler([&] {
    if (!exited || stalled) return;
    stalled = true;
    PostQuitMessage(0);
  });
  Host().DragResize(HostOf(window_), 400, 300, 2, /*release=*/false);
  MSG msg;
  while (!exited && GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
  ASSERT_TRUE(exited);
  EXPECT_FALSE(stalled) << "GetMessageA went on waiting after the bracket closed";
  Host().SetIdleHandler(nullptr);
}

TEST_F(SizeMoveTest, MinimiseMaximiseAndRestoreReportTheirKinds) {
  const auto id = HostOf(window_);
  Host().UserMinimize(id);
  Pump();
  EXPECT_TRUE(IsIconic(window_));
  Host().UserRestore(id);
  Pump();
  EXPECT_FALSE(IsIconic(window_));
  Host().UserMaximize(id);
  Pump();
  EXPECT_TRUE(IsZoomed(window_));
  Host().UserRestore(id);
  Pump();
  EXPECT_FALSE(IsZoomed(window_));

  std::vector<WPARAM> kinds;
  for (const Logged& m : Of(window_, WM_SIZE)) kinds.push_back(m.wParam);
  EXPECT_EQ(kinds, (std::vector<WPARAM>{SIZE_MINIMIZED, SIZE_RESTORED, SIZE_MAXIMIZED, SIZE_RESTORED}));
  EXPECT_TRUE(Of(window_, WM_ENTERSIZEMOVE).empty());  // none of them is a drag
  std::vector<Logged> sizes = Of(window_, WM_SIZE);
  EXPECT_EQ(LOWORD(sizes[2].lParam), 1024);  // maximised to the display
  EXPECT_EQ(LOWORD(sizes[3].lParam), 320);   // and back
  EXPECT_EQ(HIWORD(sizes[3].lParam), 240);
}

// The desktop restores a minimised window that had lost the focus (a
// full-screen program whose device was lost): it is active by the time it
// hears SIZE_RESTORED, as the platform's restore activates first, so that a
// Reset made there finds the application active.
TEST_F(SizeMoveTest, ARestoredWindowIsActiveWhenItHearsItsSize) {
  const auto id = HostOf(window_);
  Host().UserMinimize(id);
  Host().TakeFocus(id);
  Pump();
  ASSERT_EQ(GetActiveWindow(), nullptr);
  bool activeAtRestore = false;
  CurrentHandler() = [&](HWND, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_SIZE && wParam == SIZE_RESTORED) activeAtRestore = GetActiveWindow() == window_;
    return std::nullopt;
  };
  Host().UserRestore(id);
  Pump();
  EXPECT_TRUE(activeAtRestore);
}

// Minimised and brought back at once (both in one batch of the desktop's
// reports, with the focus loss of the minimise before them): the user
// switched back, so the application ends the batch active. A full-screen
// program would otherwise minimise itself for a loss that is over.
TEST_F(SizeMoveTest, AMinimiseUndoneInTheSameBatchLeavesTheApplicationActive) {
  const auto id = HostOf(window_);
  ASSERT_EQ(GetActiveWindow(), window_);
  Host().TakeFocus(id);
  Host().UserMinimize(id);
  Host().UserRestore(id);
  Pump();
  EXPECT_FALSE(IsIconic(window_));
  EXPECT_EQ(GetActiveWindow(), window_);
}

// Minimised while maximised and brought back, a window comes back
// maximised, active by the time it hears its size as a restore is.
TEST_F(SizeMoveTest, AWindowMaximisedFromMinimisedIsActiveWhenItHearsItsSize) {
  const auto id = HostOf(window_);
  Host().UserMaximize(id);
  Host().UserMinimize(id);
  Host().TakeFocus(id);
  Pump();
  ASSERT_TRUE(IsIconic(window_));
  ASSERT_EQ(GetActiveWindow(), nullptr);
  bool activeAtSize = false;
  CurrentHandler() = [&](HWND, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_SIZE && wParam == SIZE_MAXIMIZED) activeAtSize = GetActiveWindow() == window_;
    return std::nullopt;
  };
  Host().UserMaximize(id);
  Pump();
  EXPECT_TRUE(IsZoomed(window_));
  EXPECT_TRUE(activeAtSize);
}

// The window manager is told the smallest size the program allows, and a
// window system that lets the window go smaller anyway (a manager without
// size hints, a resize from outside) has it put back each time, also when
// the window already had the clamped size from an earlier resize.
TEST_F(SizeMoveTest, TheMinimumTrackSizeHoldsForEveryResize) {
  const LONG minimum = 150;
  CurrentHandler() = [&](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
    if (message == WM_GETMINMAXINFO) {
      auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
      info->ptMinTrackSize = {minimum, minimum};
    }
    return std::nullopt;
  };
  DestroyWindow(window_);
  window_ = CreateMainWindow(320, 240);
  Pump();
  const auto id = HostOf(window_);
  EXPECT_EQ(Host().FindWindow(id)->minimumWidth, minimum);
  EXPECT_EQ(Host().FindWindow(id)->minimumHeight, minimum);
  for (int attempt = 1; attempt <= 2; ++attempt) {
    SCOPED_TRACE(attempt);
    Host().DragResize(id, 1, 1, /*steps=*/1);
    Pump();
    const platform::host::Rect bounds = Host().GetWindowBounds(id);
    EXPECT_EQ(bounds.width, minimum);
    EXPECT_EQ(bounds.height, minimum);
    RECT rect;
    GetWindowRect(window_, &rect);
    EXPECT_EQ(rect.right - rect.left, minimum);
    EXPECT_EQ(rect.bottom - rect.top, minimum);
  }
}

TEST_F(SizeMoveTest, SystemCommandsDriveTheHost) {
  SendMessageA(window_, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  EXPECT_TRUE(Host().FindWindow(HostOf(window_))->maximized);
  EXPECT_TRUE(IsZoomed(window_));
  SendMessageA(window_, WM_SYSCOMMAND, SC_RESTORE, 0);
  EXPECT_FALSE(Host().FindWindow(HostOf(window_))->maximized);
  SendMessageA(window_, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  EXPECT_TRUE(Host().FindWindow(HostOf(window_))->minimized);
  std::vector<WPARAM> kinds;
  for (const Logged& m : Of(window_, WM_SIZE)) kinds.push_back(m.wParam);
  EXPECT_EQ(kinds, (std::vector<WPARAM>{SIZE_MAXIMIZED, SIZE_RESTORED, SIZE_MINIMIZED}));
}

}  // namespace
}  // namespace win32_test
