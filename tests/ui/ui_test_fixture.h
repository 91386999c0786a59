// A headless desktop for the visible window system.
//
// The main window's procedure logs every message and runs the accelerator
// table the way the program's loop does. Input is scripted as steps: each
// time the program waits for input (a modal loop included) the next step
// runs; when the steps are used up the session is ended with WM_QUIT, so a
// test whose expectation fails finishes instead of waiting for ever.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/backends/headless/headless_host.h"
#include "platform/win32/ui/message_box_capture.h"
#include "platform/win32/window_internal.h"

namespace ui_test {

constexpr int kMenuId = 141;
constexpr int kAcceleratorsId = 113;
constexpr int kDialogId = 144;
constexpr UINT kCmdDisplaySettings = 40002;
constexpr UINT kCmdExit = 40006;

struct Logged {
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

inline std::vector<Logged>& Log() {
  static std::vector<Logged> log;
  return log;
}

inline LRESULT CALLBACK MainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Log().push_back({window, message, wParam, lParam});
  return DefWindowProcA(window, message, wParam, lParam);
}

constexpr char kMainClass[] = "UI Test Main";

class UiTest : public ::testing::Test {
 public:
  void SetUp() override {
    host_ = &platform::host::InstallHeadlessHost();
    host_->UseManualClock(true);
    static bool registered = false;
    if (!registered) {
      WNDCLASSA wc{};
      wc.lpfnWndProc = MainProc;
      wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
      wc.lpszClassName = kMainClass;
      ASSERT_NE(RegisterClassA(&wc), 0);
      registered = true;
    }
    Log().clear();
    platform::win32::ui::SetMessageBoxResponder(nullptr);
    platform::win32::ui::ClearShownMessageBoxes();
  }

  void TearDown() override {
    host_->SetIdleHandler(nullptr);
    platform::win32::ui::SetMessageBoxResponder(nullptr);
    for (HWND window : platform::win32::TopLevelWindows()) DestroyWindow(window);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    if (accelerators_) DestroyAcceleratorTable(accelerators_);
  }

  HWND CreateMainWindow(bool withMenu = true) {
    const DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
    RECT rect{0, 0, 512, 384};
    AdjustWindowRect(&rect, style, withMenu);
    HMENU menu = withMenu ? LoadMenuA(nullptr, MAKEINTRESOURCEA(kMenuId)) : nullptr;
    HWND window = CreateWindowA(kMainClass, "main", style, 200, 150, rect.right - rect.left, rect.bottom - rect.top,
                                nullptr, menu, nullptr, nullptr);
    EXPECT_NE(window, nullptr);
    main_ = window;
    return window;
  }

  // Runs the steps, one each time the program waits for input.
  void Script(std::vector<std::function<void()>> steps) {
    steps_ = std::move(steps);
    next_ = 0;
    host_->SetIdleHandler([this] {
      if (next_ < steps_.size()) {
        steps_[next_++]();
      } else {
        PostQuitMessage(0);
      }
      host_->Wake();
    });
  }
  bool ScriptFinished() const { return next_ == steps_.size(); }

  // The program's loop: accelerators first, until nothing is left.
  void Pump() {
    if (!accelerators_) accelerators_ = LoadAcceleratorsA(nullptr, MAKEINTRESOURCEA(kAcceleratorsId));
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) continue;
      if (main_ && TranslateAcceleratorA(main_, accelerators_, &msg)) continue;
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }

  platform::host::WindowId HostOf(HWND window) {
    const platform::win32::Window* w = platform::win32::FindWindowObject(window);
    return w ? w->hostWindow : platform::host::kNoWindow;
  }

  // Clicks the middle of `window` (a control or a top-level window) through
  // its top-level window's host window.
  void Click(HWND window, POINT offset = {-1, -1}) {
    HWND root = GetAncestor(window, GA_ROOT);
    RECT r, rootRect;
    GetWindowRect(window, &r);
    GetWindowRect(root, &rootRect);
    POINT at = offset.x < 0 ? POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}
                            : POINT{r.left + offset.x, r.top + offset.y};
    host_->Click(HostOf(root), at.x - rootRect.left, at.y - rootRect.top);
  }

  // The newest top-level window other than the main window.
  HWND NewestPopup() {
    std::vector<HWND> tops = platform::win32::TopLevelWindows();
    for (auto it = tops.rbegin(); it != tops.rend(); ++it)
      if (*it != main_) return *it;
    return nullptr;
  }

  static std::vector<Logged> Of(HWND window, UINT message) {
    std::vector<Logged> out;
    for (const Logged& m : Log())
      if (m.window == window && m.message == message) out.push_back(m);
    return out;
  }

  static std::vector<UINT> Sequence(HWND window, std::initializer_list<UINT> interesting) {
    std::vector<UINT> out;
    for (const Logged& m : Log())
      if (m.window == window)
        for (UINT i : interesting)
          if (m.message == i) out.push_back(m.message);
    return out;
  }

  platform::host::HeadlessHost& Host() { return *host_; }
  HWND main_ = nullptr;

 private:
  platform::host::HeadlessHost* host_ = nullptr;
  HACCEL accelerators_ = nullptr;
  std::vector<std::function<void()>> steps_;
  std::size_t next_ = 0;
};

}  // namespace ui_test
