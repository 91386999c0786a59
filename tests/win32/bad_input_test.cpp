// Null and stale window handles get the platform's failure result.
#include "window_test_fixture.h"

namespace win32_test {
namespace {

// Gives window functions handles and arguments they must refuse, and checks the failure result,
// mostly together with the code left in GetLastError. One test runs a table of calls over a
// destroyed, an invented and a null handle; the next uses a live window with bad indexes, null
// pointers and misused classes. The last two check values that must survive: pointers kept in
// window longs, and a title that is stored whole but read back in part.
class BadInputTest : public WindowTest {};

TEST_F(BadInputTest, WindowCallsOnDeadHandlesFailWithInvalidWindowHandle) {
  HWND stale = CreateMainWindow();
  ASSERT_TRUE(DestroyWindow(stale));
  const HWND forged = reinterpret_cast<HWND>(0x1234);
  RECT r;
  POINT p{};
  char text[8];
  struct Case {
    const char* call;
    // BOOL, LONG and handle results are all widened to LONG_PTR, so one comparison with 0 covers
    // the failure result of every call in the table.
    std::function<LONG_PTR(HWND)> run;
  };
  const Case cases[] = {
      {"DestroyWindow", [](HWND w) { return DestroyWindow(w); }},
      {"GetWindowRect", [&](HWND w) { return GetWindowRect(w, &r); }},
      {"GetClientRect", [&](HWND w) { return GetClientRect(w, &r); }},
      {"SetWindowPos", [](HWND w) { return SetWindowPos(w, nullptr, 0, 0, 1, 1, 0); }},
      {"ShowWindow", [](HWND w) { return ShowWindow(w, SW_SHOW); }},
      {"GetWindowLongA", [](HWND w) { return GetWindowLongA(w, GWL_STYLE); }},
      {"SetWindowLongA", [](HWND w) { return SetWindowLongA(w, GWL_STYLE, 0); }},
      {"GetClassLongA", [](HWND w) { return static_cast<LONG_PTR>(GetClassLongA(w, GCL_HCURSOR)); }},
      {"SetMenu", [](HWND w) { return SetMenu(w, nullptr); }},
      {"GetMenu", [](HWND w) { return reinterpret_cast<LONG_PTR>(GetMenu(w)); }},
      {"ScreenToClient", [&](HWND w) { return ScreenToClient(w, &p); }},
      {"InvalidateRect", [](HWND w) { return InvalidateRect(w, nullptr, TRUE); }},
      {"EnableWindow", [](HWND w) { return EnableWindow(w, FALSE); }},
      {"SetWindowTextA", [](HWND w) { return SetWindowTextA(w, "x"); }},
      {"GetWindowTextA", [&](HWND w) { return GetWindowTextA(w, text, sizeof text); }},
      {"SendMessageA", [](HWND w) { return SendMessageA(w, WM_CLOSE, 0, 0); }},
      {"PostMessageA", [](HWND w) { return PostMessageA(w, WM_CLOSE, 0, 0); }},
  };
  // No window is created between the destroy and this loop, so the stale value cannot have been
  // given to a new window in the meantime.
  for (HWND bad : {stale, forged, static_cast<HWND>(nullptr)}) {
    for (const Case& c : cases) {
      // Reset before each call, so that an error left by the previous call cannot pass for this
      // one's.
      SetLastError(0);
      // Null means "thread" for posting and "every window" for invalidating.
      if (bad == nullptr && (std::string(c.call) == "PostMessageA" || std::string(c.call) == "InvalidateRect")) continue;
      EXPECT_EQ(c.run(bad), 0) << c.call;
      // Zero alone proves little for some calls: SetWindowLongA also returns 0 when the old value
      // was 0, and ShowWindow when the window was hidden. The error code tells a refusal from such
      // a success.
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE)) << c.call;
    }
  }
  EXPECT_FALSE(IsWindow(stale));
  EXPECT_FALSE(IsWindow(forged));
}

TEST_F(BadInputTest, OtherBadArgumentsAreRefused) {
  HWND window = CreateMainWindow();
  EXPECT_EQ(GetWindowLongA(window, 400), 0);  // beyond the class's extra bytes
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));
  EXPECT_EQ(GetClassLongA(window, 77), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));
  // The handle is good here; the null rectangle alone must make the call fail.
  EXPECT_FALSE(GetWindowRect(window, nullptr));
  EXPECT_EQ(CreateWindowA("No Such Class", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
            nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
  // A child window needs a parent, so WS_CHILD with a null parent is refused even though the class
  // exists.
  EXPECT_EQ(CreateWindowA(kClassName, "", WS_CHILD, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);
  // The name is already registered, and repeating it with the same procedure must still fail
  // rather than count as a harmless repeat.
  WNDCLASSA twice{};
  twice.lpfnWndProc = RecordingProc;
  twice.lpszClassName = kClassName;
  EXPECT_EQ(RegisterClassA(&twice), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
  EXPECT_EQ(RegisterClassA(nullptr), 0);
  EXPECT_EQ(SetCursor(reinterpret_cast<HCURSOR>(window)), nullptr);  // not a cursor
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_CURSOR_HANDLE));
}

TEST_F(BadInputTest, WindowLongsRoundTripPointerSizedValues) {
  HWND window = CreateMainWindow();
  int anchor = 0;
  // The address of a local is a handy pointer-sized value: where pointers have 64 bits, storing it
  // in 32 would lose the upper half and the comparison below would fail.
  const LONG_PTR pointer = reinterpret_cast<LONG_PTR>(&anchor);
  // The result is the previous value, so 0 also shows that the user data of a new window starts
  // out empty.
  EXPECT_EQ(SetWindowLongPtrA(window, GWLP_USERDATA, pointer), 0);
  EXPECT_EQ(GetWindowLongPtrA(window, GWLP_USERDATA), pointer);
  HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
  EXPECT_EQ(reinterpret_cast<HCURSOR>(GetClassLongA(window, GCL_HCURSOR)), arrow);  // not truncated
  EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrA(window, GWLP_WNDPROC)), &RecordingProc);
}


TEST_F(BadInputTest, WindowTextReachesTheHostAndIsCutToTheBuffer) {
  HWND window = CreateMainWindow();
  const std::string title(300, 'T');
  ASSERT_TRUE(SetWindowTextA(window, title.c_str()));
  // The host gets all 300 characters; only reading into a short buffer cuts the text.
  EXPECT_EQ(Host().FindWindow(HostOf(window))->title, title);
  EXPECT_EQ(GetWindowTextLengthA(window), 300);
  char small[8];
  // The size counts the terminator but the result does not: 8 bytes hold seven characters and the
  // null.
  EXPECT_EQ(GetWindowTextA(window, small, sizeof small), 7);
  EXPECT_STREQ(small, "TTTTTTT");
  EXPECT_EQ(GetWindowTextA(window, small, 0), 0);
  EXPECT_TRUE(SetWindowTextA(window, nullptr));  // clears
  EXPECT_EQ(GetWindowTextLengthA(window), 0);
}

}  // namespace
}  // namespace win32_test
