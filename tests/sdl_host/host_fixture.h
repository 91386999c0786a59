// One SDL host for a whole test program: SDL video starts once per process
// (on the offscreen driver, set by CTest; set here too for hand runs).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "platform/backends/sdl_gl/sdl_host.h"

namespace platform::host::sdl::testing {

class SdlHostTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (!hostObject_) hostObject_ = CreateSdlHost();
  }
  static void TearDownTestSuite() {}

  void SetUp() override {
    ASSERT_NE(hostObject_, nullptr) << "SDL video did not start";
    DrainEvents();
  }
  void TearDown() override {
    for (WindowId window : created_) host().DestroyWindow(window);
  }

  SdlHost& host() { return static_cast<SdlHost&>(*hostObject_); }

  WindowId MakeWindow(int width, int height, bool visible = true) {
    WindowDesc desc;
    desc.title = "sdl host test";
    desc.bounds = {40, 30, width, height};
    desc.visible = visible;
    const WindowId window = host().CreateHostWindow(desc);
    if (window != kNoWindow) created_.push_back(window);
    return window;
  }

  void DrainEvents() {
    Event event;
    while (hostObject_->PollEvent(event)) {
    }
  }

 private:
  static inline std::unique_ptr<Host> hostObject_;
  std::vector<WindowId> created_;
};

}  // namespace platform::host::sdl::testing
