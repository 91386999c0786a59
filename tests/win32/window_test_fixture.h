// A headless desktop with one recording window class.
//
// Every message the class's procedure receives is logged; a test may answer
// a message itself (returning a value suppresses DefWindowProcA), otherwise
// the default runs. The fixture destroys every window it made and empties
// the queue afterwards, so tests do not see each other's leftovers.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include "platform/backends/headless/headless_host.h"
#include "platform/win32/window_internal.h"

namespace win32_test {

struct Logged {
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

using Handler = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;

inline std::vector<Logged>& Log() {
  static std::vector<Logged> log;
  return log;
}

inline Handler& CurrentHandler() {
  static Handler handler;
  return handler;
}

inline LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Log().push_back({window, message, wParam, lParam});
  if (CurrentHandler())
    if (std::optional<LRESULT> answer = CurrentHandler()(window, message, wParam, lParam)) return *answer;
  return DefWindowProcA(window, message, wParam, lParam);
}

constexpr char kClassName[] = "Recording Window";

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_ = &platform::host::InstallHeadlessHost();
    host_->UseManualClock(true);
    static HBRUSH brush = CreateSolidBrush(RGB(10, 200, 30));
    static bool registered = false;
    if (!registered) {
      WNDCLASSA wc{};
      wc.lpfnWndProc = RecordingProc;
      wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
      wc.hbrBackground = brush;
      wc.lpszClassName = kClassName;
      ASSERT_NE(RegisterClassA(&wc), 0);
      registered = true;
    }
    Log().clear();
    CurrentHandler() = nullptr;
  }

  void TearDown() override {
    CurrentHandler() = nullptr;
    for (HWND window : platform::win32::TopLevelWindows()) DestroyWindow(window);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    Log().clear();
  }

  // An overlapped window whose client area is width × height, shown.
  HWND CreateMainWindow(int width = 320, int height = 240, HMENU menu = nullptr,
                        DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE) {
    RECT rect{0, 0, width, height};
    AdjustWindowRect(&rect, style, menu != nullptr);
    HWND window = CreateWindowA(kClassName, "test", style, 100, 50, rect.right - rect.left, rect.bottom - rect.top,
                                nullptr, menu, nullptr, nullptr);
    EXPECT_NE(window, nullptr);
    return window;
  }

  platform::host::WindowId HostOf(HWND window) {
    const platform::win32::Window* w = platform::win32::FindWindowObject(window);
    return w ? w->hostWindow : platform::host::kNoWindow;
  }

  // Dispatches until nothing is left; returns WM_QUIT's code when one came.
  std::optional<int> Pump() {
    std::optional<int> quit;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        quit = static_cast<int>(msg.wParam);
        continue;
      }
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    return quit;
  }

  // The logged messages of `window` that are among `interesting`, in order.
  static std::vector<UINT> Sequence(HWND window, std::initializer_list<UINT> interesting) {
    std::vector<UINT> out;
    for (const Logged& m : Log())
      if (m.window == window && std::find(interesting.begin(), interesting.end(), m.message) != interesting.end())
        out.push_back(m.message);
    return out;
  }

  static std::vector<Logged> Of(HWND window, UINT message) {
    std::vector<Logged> out;
    for (const Logged& m : Log())
      if (m.window == window && m.message == message) out.push_back(m);
    return out;
  }

  platform::host::HeadlessHost& Host() { return *host_; }

 private:
  platform::host::HeadlessHost* host_ = nullptr;
};

}  // namespace win32_test
