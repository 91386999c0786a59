// The message system: sending, posting, retrieval order, filters and
// nested loops.
#include "platform/win32/message_queue.h"
#include "window_test_fixture.h"

namespace win32_test {
namespace {

// Checks how messages travel: sent ones run the window procedure at once, posted ones wait for a
// loop to fetch them, and quit and paint are produced only when nothing posted is left. The three
// private messages serve as markers whose order and parameters can be followed through the log or
// the MSG structure. Later tests let the queue run dry, where GetMessageA turns to the host for
// input, and where a host with nothing to give closes the window or aborts the process.
constexpr UINT kPing = WM_APP + 1;
constexpr UINT kPong = WM_APP + 2;
constexpr UINT kOther = WM_APP + 3;

class MessageLoopTest : public WindowTest {};

TEST_F(MessageLoopTest, SendReentersTheProcedureAndReturnsItsResult) {
  HWND window = CreateMainWindow();
  std::vector<int> order;
  CurrentHandler() = [&](HWND hwnd, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
    if (message == kPing) {
      order.push_back(1);
      // The nested send completes before the next line runs. With wParam 4 the inner message gets
      // 5 and returns it, and the outer handler makes that 50.
      LRESULT inner = SendMessageA(hwnd, kPong, wParam + 1, 0);  // from inside a handler
      order.push_back(3);
      return inner * 10;
    }
    if (message == kPong) {
      order.push_back(2);
      return static_cast<LRESULT>(wParam);
    }
    return std::nullopt;
  };
  EXPECT_EQ(SendMessageA(window, kPing, 4, 0), 50);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST_F(MessageLoopTest, PostedMessagesArriveInOrderAndQuitComesAfterThem) {
  HWND window = CreateMainWindow();
  Pump();
  Log().clear();
  PostMessageA(window, kPing, 1, 0);
  // The quit is kept apart from posted messages and handed out once none of them is left, so kPong
  // and kOther still come first despite being posted later.
  PostQuitMessage(7);  // before the others are even posted
  PostMessageA(window, kPong, 2, 0);
  // Without a window there is no procedure to call. The loop sees the message, but
  // DispatchMessageA has nowhere to deliver it.
  PostMessageA(nullptr, kOther, 3, 0);  // a thread message

  std::vector<std::pair<UINT, WPARAM>> seen;
  MSG msg;
  BOOL result;
  // Compares with > 0 because GetMessageA returns -1 on an error, which a plain truth test would
  // take for a message.
  while ((result = GetMessageA(&msg, nullptr, 0, 0)) > 0) {
    seen.emplace_back(msg.message, msg.wParam);
    DispatchMessageA(&msg);
  }
  EXPECT_EQ(result, 0);
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(msg.wParam, 7u);
  EXPECT_EQ(seen, (std::vector<std::pair<UINT, WPARAM>>{{kPing, 1}, {kPong, 2}, {kOther, 3}}));
  EXPECT_EQ(Sequence(window, {kPing, kPong}), (std::vector<UINT>{kPing, kPong}));
}

TEST_F(MessageLoopTest, PeekFiltersByWindowAndRangeAndNoRemoveKeepsTheMessage) {
  HWND a = CreateMainWindow();
  HWND b = CreateMainWindow();
  Pump();
  PostMessageA(a, kPing, 0, 0);
  PostMessageA(b, kPong, 0, 0);
  PostMessageA(a, kOther, 0, 0);

  MSG msg;
  // PM_NOREMOVE copies the message and leaves it queued, so the same kPong is fetched again by the
  // next call.
  ASSERT_TRUE(PeekMessageA(&msg, b, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(msg.message, kPong);
  ASSERT_TRUE(PeekMessageA(&msg, b, 0, 0, PM_REMOVE));  // still there
  EXPECT_EQ(msg.message, kPong);
  // Nothing is left for this window, although two messages for the other one are still queued.
  EXPECT_FALSE(PeekMessageA(&msg, b, 0, 0, PM_REMOVE));

  // Equal lower and upper limits select a single message number. The older message that was
  // skipped keeps its place and is returned by the next peek.
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, kOther, kOther, PM_REMOVE));  // skips the older kPing
  EXPECT_EQ(msg.message, kOther);
  ASSERT_TRUE(PeekMessageA(&msg, a, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, kPing);
  EXPECT_EQ(msg.hwnd, a);
}

TEST_F(MessageLoopTest, ANestedModalLoopKeepsDeliveringAndPassesQuitOutwards) {
  HWND main = CreateMainWindow();
  HWND other = CreateMainWindow();
  Pump();
  Log().clear();
  bool nestedDone = false;
  CurrentHandler() = [&](HWND hwnd, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    // Only the marker sent to this one window starts the inner loop, so messages dispatched from
    // within it do not start another.
    if (hwnd == main && message == kPing) {
      // A dialog-like loop inside a handler: posted messages and paint of
      // the other window keep flowing; the quit ends it and stays pending.
      PostMessageA(other, kPong, 0, 0);
      InvalidateRect(other, nullptr, FALSE);
      // Returns false when it meets the quit, and posts the quit again for the loop outside. If it
      // were consumed here, the outer GetMessageA would never return 0.
      while (platform::win32::PumpOneMessage(nullptr)) {
        // Checked after each message, so the quit is requested only once both the posted message
        // and the paint have got through.
        if (!Of(other, kPong).empty() && !Of(other, WM_PAINT).empty()) PostQuitMessage(3);
      }
      nestedDone = true;
      return 0;
    }
    return std::nullopt;
  };
  PostMessageA(main, kPing, 0, 0);
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
  EXPECT_TRUE(nestedDone);
  EXPECT_EQ(msg.wParam, 3u);  // the outer loop got the re-posted quit
  EXPECT_EQ(Of(other, kPong).size(), 1u);
}

TEST_F(MessageLoopTest, PaintIsGeneratedLastAndOnlyUntilValidated) {
  HWND window = CreateMainWindow();
  Pump();
  Log().clear();
  InvalidateRect(window, nullptr, FALSE);
  PostMessageA(window, kPing, 0, 0);
  MSG msg;
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  // The window was invalidated before kPing was posted, yet the posted message is returned first.
  EXPECT_EQ(msg.message, kPing);
  // PM_REMOVE does not use up a WM_PAINT. It is derived from the update region and returns until
  // something validates the window.
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_PAINT));
  // Not validated yet: it comes again.
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_PAINT));
  DispatchMessageA(&msg);  // DefWindowProcA validates
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(MessageLoopTest, GetMessageBlocksInTheHostUntilInputArrives) {
  HWND window = CreateMainWindow();
  Pump();
  int idleCalls = 0;
  // Runs when the queue is empty and the host has no event. The key it taps is what ends the wait,
  // so one call is enough.
  Host().SetIdleHandler([&] {
    ++idleCalls;
    Host().TapKey('Q');
  });
  MSG msg;
  ASSERT_EQ(GetMessageA(&msg, nullptr, 0, 0), TRUE);
  EXPECT_EQ(idleCalls, 1);
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_KEYDOWN));
  EXPECT_EQ(msg.wParam, static_cast<WPARAM>('Q'));
  EXPECT_EQ(msg.hwnd, window);
  // The handler refers to the local idleCalls, so it is removed before that variable goes out of
  // scope.
  Host().SetIdleHandler(nullptr);
}

TEST_F(MessageLoopTest, WaitingForInputThatCannotComeEndsTheSession) {
  HWND window = CreateMainWindow();
  // With no input and no idle handler the host ends the session by having the window closed. The
  // default destroys it, and the quit posted from WM_DESTROY is what lets the loop below finish.
  CurrentHandler() = [](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_DESTROY) PostQuitMessage(0);
    return std::nullopt;
  };
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);  // the host has nothing more to give
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(Sequence(window, {WM_CLOSE, WM_DESTROY}), (std::vector<UINT>{WM_CLOSE, WM_DESTROY}));
}

TEST_F(MessageLoopTest, ALoopThatIgnoresTheEndOfTheSessionAbortsInsteadOfHanging) {
  // The statement runs in a child process, so the abort does not take the test program down. The
  // text is matched against what that process writes to standard error. No window exists here that
  // could be closed to end the wait.
  EXPECT_DEATH(
      {
        MSG msg;
        GetMessageA(&msg, nullptr, 0, 0);
      },
      "waits for input that will never come");
}

TEST_F(MessageLoopTest, BadArgumentsFailWithoutWaiting) {
  MSG msg;
  HWND stale = CreateMainWindow();
  DestroyWindow(stale);
  // Cleared so that the error code read below must come from GetMessageA.
  SetLastError(0);
  EXPECT_EQ(GetMessageA(&msg, stale, 0, 0), -1);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_EQ(GetMessageA(nullptr, nullptr, 0, 0), -1);
  // PeekMessageA has no -1 result, so a stale window looks the same as an empty queue.
  EXPECT_FALSE(PeekMessageA(&msg, stale, 0, 0, PM_REMOVE));
  EXPECT_FALSE(PostMessageA(stale, kPing, 0, 0));
  EXPECT_EQ(SendMessageA(stale, kPing, 0, 0), 0);
  EXPECT_EQ(DispatchMessageA(nullptr), 0);
}

TEST_F(MessageLoopTest, TranslateMessagePutsTheCharacterBeforeTheKeyRelease) {
  HWND window = CreateMainWindow();
  Pump();
  Log().clear();
  struct Case {
    std::vector<int> held;
    int key;
    WPARAM character;
  };
  // Each row names the keys held, the key tapped and the one character expected. Shift selects the
  // upper case or the sign above the digit, and Ctrl+C gives 3 because C is the third letter.
  const Case cases[] = {
      {{}, 'A', 'a'},          {{VK_SHIFT}, 'A', 'A'},  {{VK_SHIFT}, '1', '!'},   {{}, VK_OEM_MINUS, '-'},
      {{VK_CONTROL}, 'C', 3},  {{}, VK_RETURN, '\r'},   {{}, VK_SPACE, ' '},
  };
  for (const Case& c : cases) {
    for (int k : c.held) Host().PressKey(k);
    Host().TapKey(c.key);
    for (int k : c.held) Host().ReleaseKey(k);
    // The key events are still waiting in the host at this point, so clearing removes only older
    // entries and none of this case's messages.
    Log().clear();
    Pump();
    std::vector<Logged> keys;
    for (const Logged& m : Log())
      if (m.message == WM_KEYDOWN || m.message == WM_CHAR || m.message == WM_KEYUP) keys.push_back(m);
    auto ch = std::find_if(keys.begin(), keys.end(), [](const Logged& m) { return m.message == WM_CHAR; });
    ASSERT_NE(ch, keys.end()) << "key " << c.key;
    EXPECT_EQ(ch->wParam, c.character) << "key " << c.key;
    // One character for each case: the held modifier keys must not add any of their own.
    EXPECT_EQ(std::count_if(keys.begin(), keys.end(), [](const Logged& m) { return m.message == WM_CHAR; }), 1);
    // The character follows its key-down directly, before the key-up.
    ASSERT_NE(ch, keys.begin());
    // Stepping back one entry is valid because the check above ruled out that the character comes
    // first. Only key-down, character and key-up messages are in this list, so "directly" is meant
    // among those.
    EXPECT_EQ((ch - 1)->message, static_cast<UINT>(WM_KEYDOWN));
    EXPECT_EQ((ch - 1)->wParam, static_cast<WPARAM>(c.key));
    // The search starts at the character, so a key-up that came before it would not be found. It
    // compares the key as well, because releases of held keys are in the list too.
    EXPECT_TRUE(std::any_of(ch, keys.end(), [&](const Logged& m) {
      return m.message == WM_KEYUP && m.wParam == static_cast<WPARAM>(c.key);
    }));
  }
  // Keys without characters give none.
  Host().TapKey(VK_F5);
  Log().clear();
  Pump();
  EXPECT_TRUE(Of(window, WM_CHAR).empty());
}

}  // namespace
}  // namespace win32_test
