// A new window reaches the screen with the program's first picture, never
// with a bare frame of its own first: what the platform draws for it (the
// menu strip, the class background it is erased with, its showing) is
// swapped only with the program's first drawing, its first present, or
// once the program takes its next message.
#include <SDL.h>
#include <dlfcn.h>

#include "gl_device_fixture.h"

// Every swap of the host, counted and handed on to SDL's own.
namespace {
int swaps = 0;
}  // namespace

extern "C" void SDL_GL_SwapWindow(SDL_Window* window) {
  using Swap = void (*)(SDL_Window*);
  static const auto next = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "SDL_GL_SwapWindow"));
  ++swaps;
  next(window);
}

namespace gl_test {
namespace {

class GlFirstFrameTest : public GlDeviceTest {
 protected:
  // In place of the fixture's window, a new one as a program makes it
  // (white class brush, a menu, visible), with no message taken since.
  void NewWindow() {
    DestroyWindow(window_);
    PumpMessages();
    menu_ = CreateMenu();
    HMENU popup = CreatePopupMenu();
    AppendMenuA(popup, MF_STRING, 40006, "E&xit");
    AppendMenuA(menu_, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), "&File");
    RECT frame{0, 0, kClientSize, kClientSize};
    AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, TRUE);
    swapsBefore_ = swaps;
    window_ = CreateWindowA("GlDeviceTest", "first frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 60, 40,
                            frame.right - frame.left, frame.bottom - frame.top, nullptr, menu_,
                            GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(window_, nullptr);
  }
  int SwapsSinceNewWindow() const { return swaps - swapsBefore_; }

  int swapsBefore_ = 0;
};

constexpr std::uint32_t kStripGrey = 0xF0F0F0u;  // the menu bar's face

}  // namespace

TEST_F(GlFirstFrameTest, TheProgramsFirstDrawingIsTheFirstSwap) {
  NewWindow();
  EXPECT_EQ(SwapsSinceNewWindow(), 0) << "nothing is swapped before the program draws";

  HDC dc = GetDC(window_);
  const RECT square{10, 10, 50, 50};
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  FillRect(dc, &square, red);
  DeleteObject(red);
  ReleaseDC(window_, dc);
  EXPECT_EQ(SwapsSinceNewWindow(), 1) << "the drawing, with everything the platform drew before it";
  const Shown shown = ReadWindow();
  EXPECT_EQ(shown.Client(20, 20), 0xFF0000u);
  EXPECT_EQ(shown.Client(200, 200), 0xFFFFFFu) << "the class background";
  EXPECT_NE(shown.At(shown.width - 2, 2), 0xFFFFFFu) << "the menu strip";

  // From then on the window's own parts show at once, as before.
  const int drawn = SwapsSinceNewWindow();
  DrawMenuBar(window_);
  EXPECT_EQ(SwapsSinceNewWindow(), drawn + 1);
}

TEST_F(GlFirstFrameTest, AWindowTheProgramNeverDrawsShowsOnceItTakesAMessage) {
  NewWindow();
  EXPECT_EQ(SwapsSinceNewWindow(), 0);
  MSG message;
  PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);
  EXPECT_GE(SwapsSinceNewWindow(), 1);
  const Shown shown = ReadWindow();
  EXPECT_EQ(shown.Client(200, 200), 0xFFFFFFu);
  EXPECT_EQ(shown.At(shown.width - 2, 2), kStripGrey);
}

TEST_F(GlFirstFrameTest, TheFirstDevicePresentShowsTheMenuStripTheWindowWasWaitingWith) {
  NewWindow();
  ASSERT_EQ(CreateDevice(WindowedParams()), D3D_OK);
  EXPECT_EQ(SwapsSinceNewWindow(), 0);
  ClearAndPresent(0x00336699);
  EXPECT_EQ(SwapsSinceNewWindow(), 1);
  const Shown shown = ReadWindow();
  EXPECT_EQ(shown.Client(100, 100), 0x336699u);
  EXPECT_EQ(shown.At(shown.width - 2, 2), kStripGrey);
}

}  // namespace gl_test
