// SDL events reaching the front as host events, the echo of the front's own
// requests filtered out, waiting and waking, displays and the clock.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <initializer_list>
#include <thread>
#include <vector>

#include "host_fixture.h"

namespace platform::host::sdl::testing {
namespace {

using Clock = std::chrono::steady_clock;

// Empties the queue, so each call returns only what arrived since the one before. Tests use this
// to check one step at a time on the same host.
std::vector<Event> Collect(Host& host) {
  std::vector<Event> events;
  Event event;
  while (host.PollEvent(event)) events.push_back(event);
  return events;
}

std::vector<Event> OnlyOf(const std::vector<Event>& events, std::initializer_list<EventType> kept) {
  std::vector<Event> only;
  for (const Event& event : events) {
    if (std::find(kept.begin(), kept.end(), event.type) != kept.end()) only.push_back(event);
  }
  return only;
}

// Only moves and resizes: a real X server adds exposures and pointer moves.
std::vector<Event> Geometry(const std::vector<Event>& events) {
  return OnlyOf(events, {EventType::WindowMoved, EventType::WindowResized, EventType::WindowPlaced});
}

// Only minimised, maximised and restored: on Wayland a shown window gets the
// keyboard whenever the compositor first maps it, after its first frame.
std::vector<Event> ShowStates(const std::vector<Event>& events) {
  return OnlyOf(events, {EventType::WindowMinimized, EventType::WindowMaximized, EventType::WindowRestored});
}

// Drops the payload so that a whole sequence, including an empty one, can be compared in one
// check; coordinates and keys are then checked on the events themselves.
std::vector<EventType> Types(const std::vector<Event>& events) {
  std::vector<EventType> types;
  for (const Event& event : events) types.push_back(event.type);
  return types;
}

// Tests push made-up SDL events for one window and read back what the host turns them into. The
// host comes from the base fixture, so its SetUp must run before a window can be made.
class EventsTest : public SdlHostTest {
 protected:
  void SetUp() override {
    SdlHostTest::SetUp();
    // Hidden: a window being shown takes in its placement by the window
    // manager unreported for a moment, and these tests are about later events.
    window_ = MakeWindow(100, 80, false);
    ASSERT_NE(window_, kNoWindow);
    // SDL events name their window by SDL's own ID, not by WindowId. The push helpers need this
    // one, and tests check that the host maps it back to window_.
    sdlId_ = SDL_GetWindowID(host().NativeWindow(window_));
    // Clears what making the window queued, so that exact event counts hold in the tests.
    DrainEvents();
  }

  // data1 and data2 are x and y for a move, width and height for a size change, and unused
  // otherwise. The target is whatever sdlId_ holds at the time of the call, so a test can redirect
  // the helper by reassigning it.
  void PushWindowEvent(Uint8 kind, int data1 = 0, int data2 = 0) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = sdlId_;
    event.window.event = kind;
    event.window.data1 = data1;
    event.window.data2 = data2;
    // SDL copies the event into its queue, so the local variable may go out of scope.
    SDL_PushEvent(&event);
  }
  // Only the scancode is filled in and the keycode stays 0, so the virtual keys the tests expect
  // have to be derived from the scancode.
  void PushKey(Uint32 type, SDL_Scancode scancode, bool repeat = false) {
    SDL_Event event{};
    event.type = type;
    event.key.windowID = sdlId_;
    event.key.keysym.scancode = scancode;
    event.key.repeat = repeat ? 1 : 0;
    SDL_PushEvent(&event);
  }
  // x and y are relative to the window, as SDL reports them.
  void PushButton(Uint32 type, Uint8 button, int x, int y) {
    SDL_Event event{};
    event.type = type;
    event.button.windowID = sdlId_;
    event.button.button = button;
    event.button.x = x;
    event.button.y = y;
    SDL_PushEvent(&event);
  }

  WindowId window_ = kNoWindow;
  Uint32 sdlId_ = 0;
};

TEST_F(EventsTest, WindowEventsMapToHostEvents) {
  struct Case {
    Uint8 sdlEvent;
    EventType expected;
  };
  const Case cases[] = {
      {SDL_WINDOWEVENT_CLOSE, EventType::WindowCloseRequested},
      {SDL_WINDOWEVENT_EXPOSED, EventType::WindowExposed},
      {SDL_WINDOWEVENT_FOCUS_GAINED, EventType::WindowFocusGained},
      {SDL_WINDOWEVENT_FOCUS_LOST, EventType::WindowFocusLost},
      {SDL_WINDOWEVENT_MINIMIZED, EventType::WindowMinimized},
      {SDL_WINDOWEVENT_RESTORED, EventType::WindowRestored},
      {SDL_WINDOWEVENT_MAXIMIZED, EventType::WindowMaximized},
  };
  // Each event is pushed and collected alone, so the size check also catches a mapping that
  // reports something extra. It is an ASSERT because events[0] is read next.
  for (const Case& c : cases) {
    PushWindowEvent(c.sdlEvent);
    const std::vector<Event> events = Collect(host());
    ASSERT_EQ(events.size(), 1u) << "SDL window event " << int(c.sdlEvent);
    EXPECT_EQ(events[0].type, c.expected) << "SDL window event " << int(c.sdlEvent);
    EXPECT_EQ(events[0].window, window_);
  }
}

TEST_F(EventsTest, UserMovesAndResizesAreReportedTheFrontsOwnAreNot) {
  host().SetWindowBounds(window_, {200, 150, 320, 240});
  EXPECT_EQ(host().GetWindowBounds(window_), (Rect{200, 150, 320, 240}));
  // The echo of the request, however SDL delivers it (at once offscreen,
  // later through an X server, or once more here), is not the user's doing.
  host().WaitEvent(100);
  // These repeat the bounds just requested, 320 by 240 at (200, 150), so they bring no news and
  // must be swallowed.
  PushWindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 320, 240);
  PushWindowEvent(SDL_WINDOWEVENT_MOVED, 200, 150);
  EXPECT_EQ(Types(Geometry(Collect(host()))), std::vector<EventType>{});

  // These differ from the requested bounds and no request precedes them, so both must be reported,
  // in the order pushed.
  PushWindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 400, 300);
  PushWindowEvent(SDL_WINDOWEVENT_MOVED, 10, 20);
  const std::vector<Event> events = Geometry(Collect(host()));
  ASSERT_EQ(Types(events), (std::vector<EventType>{EventType::WindowResized, EventType::WindowMoved}));
  EXPECT_EQ(events[0].width, 400);
  EXPECT_EQ(events[0].height, 300);
  EXPECT_EQ(events[1].x, 10);
  EXPECT_EQ(events[1].y, 20);
}

TEST_F(EventsTest, ShowStateChangesTheFrontAskedForAreNotEchoed) {
  // The request comes before the SDL event, which is how the host can tell an echo from the user's
  // own action. The restore pushed afterwards has no such request and gets through.
  host().MinimizeWindow(window_);
  PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
  EXPECT_EQ(Types(Collect(host())), std::vector<EventType>{});
  PushWindowEvent(SDL_WINDOWEVENT_RESTORED);  // the user restored it from the task bar
  EXPECT_EQ(Types(Collect(host())), std::vector<EventType>{EventType::WindowRestored});
  host().RestoreWindow(window_);
}

TEST_F(EventsTest, WindowManagerPlacementIsReportedAsPlacementNotAsADrag) {
  // A window manager moves a window it maps into place, and sizes one the
  // front maximised: neither is a user's drag, but the front must learn
  // where the window really is. A resize is a drag, at once.
  const WindowId shown = MakeWindow(100, 80);
  ASSERT_NE(shown, kNoWindow);
  // Points the push helpers at the visible window in place of the hidden one from SetUp.
  sdlId_ = SDL_GetWindowID(host().NativeWindow(shown));
  DrainEvents();
  // The move is reported as a placement, while the size change right after it already counts as
  // the user's resize.
  PushWindowEvent(SDL_WINDOWEVENT_MOVED, 41, 52);
  PushWindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 300, 200);
  EXPECT_EQ(Types(Geometry(Collect(host()))),
            (std::vector<EventType>{EventType::WindowPlaced, EventType::WindowResized}));

  host().MaximizeWindow(shown);
  PushWindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 640, 480);
  PushWindowEvent(SDL_WINDOWEVENT_MAXIMIZED);
  // The size change and the maximise together give a single WindowPlaced. All events are compared
  // here, not just the geometry, so a stray WindowMaximized would fail the test.
  EXPECT_EQ(Types(Collect(host())), std::vector<EventType>{EventType::WindowPlaced});
  host().RestoreWindow(shown);
}

TEST_F(EventsTest, KeysCarryVirtualKeysAndRepeat) {
  PushKey(SDL_KEYDOWN, SDL_SCANCODE_LSHIFT);
  PushKey(SDL_KEYDOWN, SDL_SCANCODE_Z, true);
  PushKey(SDL_KEYUP, SDL_SCANCODE_ESCAPE);
  PushKey(SDL_KEYDOWN, SDL_SCANCODE_AUDIOPLAY);  // no virtual key: not reported
  const std::vector<Event> events = Collect(host());
  // Four keys were pushed; the one without a virtual key leaves no event, not even one with key 0.
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].type, EventType::KeyDown);
  EXPECT_EQ(events[0].virtualKey, 0x10);  // VK_SHIFT, not VK_LSHIFT, as key messages carry
  EXPECT_FALSE(events[0].repeat);
  // Virtual keys for letters equal their upper-case ASCII codes, so this holds although Shift
  // plays no part in the mapping.
  EXPECT_EQ(events[1].virtualKey, 'Z');
  EXPECT_TRUE(events[1].repeat);
  EXPECT_EQ(events[2].type, EventType::KeyUp);
  EXPECT_EQ(events[2].virtualKey, 0x1B);
  EXPECT_EQ(events[2].window, window_);
}

// Four button events become five host events. Releasing the left button while the right is still
// held gives no PointerReleased; it follows only when no button is left down.
TEST_F(EventsTest, PointerReleasedFollowsTheLastButtonUp) {
  PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 5, 6);
  PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 7, 8);
  PushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 9, 10);
  PushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 11, 12);
  const std::vector<Event> events = Collect(host());
  ASSERT_EQ(Types(events), (std::vector<EventType>{EventType::MouseButtonDown, EventType::MouseButtonDown,
                                                   EventType::MouseButtonUp, EventType::MouseButtonUp,
                                                   EventType::PointerReleased}));
  EXPECT_EQ(events[0].button, kButtonLeft);
  EXPECT_EQ(events[1].button, kButtonRight);
  EXPECT_EQ(events[3].x, 11);
  EXPECT_EQ(events[3].y, 12);
}

TEST_F(EventsTest, PointerMovesCoalesceAndWheelCountsNotches) {
  // The moves run from (0, 0) to (4, 8) with nothing read in between, so only the last position
  // should survive.
  for (int i = 0; i < 5; ++i) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = sdlId_;
    event.motion.x = i;
    event.motion.y = 2 * i;
    SDL_PushEvent(&event);
  }
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.windowID = sdlId_;
  // Two notches at 120 units each give the -240 expected below. The whole and precise fields
  // agree, so the result does not depend on which one is read.
  wheel.wheel.y = -2;
  wheel.wheel.preciseY = -2.0f;
  wheel.wheel.mouseX = 30;
  wheel.wheel.mouseY = 40;
  SDL_PushEvent(&wheel);
  const std::vector<Event> events = Collect(host());
  // The wheel event stays separate and comes after the merged move, so the front sees the
  // pointer's final position first.
  ASSERT_EQ(Types(events), (std::vector<EventType>{EventType::MouseMove, EventType::MouseWheel}));
  EXPECT_EQ(events[0].x, 4);
  EXPECT_EQ(events[0].y, 8);
  EXPECT_EQ(events[1].wheelDelta, -240);  // towards the user
  EXPECT_EQ(events[1].x, 30);
}

TEST_F(EventsTest, QuitReachesTheFront) {
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  EXPECT_EQ(Types(Collect(host())), std::vector<EventType>{EventType::Quit});
}

// The waiting thread's own time: the GL's worker threads are not the wait.
double ThreadCpuSeconds() {
  // RUSAGE_THREAD limits the figures to the calling thread, so this must be called on the thread
  // that waits. User and system time are added, since a busy poll can spend its time in either.
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

TEST_F(EventsTest, WaitBlocksWithoutSpinningUntilTimeout) {
  const double cpuBefore = ThreadCpuSeconds();
  const auto start = Clock::now();
  EXPECT_FALSE(host().WaitEvent(300));
  const double waited = std::chrono::duration<double>(Clock::now() - start).count();
  const double cpu = ThreadCpuSeconds() - cpuBefore;
  // The bound is slightly under the 300 ms asked for, to allow for timer rounding.
  EXPECT_GE(waited, 0.29);
  // For a wait of 0.3 s this allows 75 ms of CPU time; a loop that kept polling would use close to
  // the full 300 ms.
  EXPECT_LT(cpu, waited * 0.25) << "WaitEvent burnt the CPU while nothing happened";
}

TEST_F(EventsTest, WakeEndsAWaitFromAnotherThread) {
  const auto start = Clock::now();
  std::thread waker([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    host().Wake();
  });
  // The timeout is twice the 5 s limit checked below, so a lost wake-up shows as a failed time
  // check, not as a hang.
  EXPECT_FALSE(host().WaitEvent(10000));  // woken, no host event pending
  // The thread uses the host through this, so it must finish before the test goes on or the
  // fixture is torn down.
  waker.join();
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));

  host().Wake();  // before the wait: the next one returns at once
  const auto again = Clock::now();
  // Only the time matters here. The earlier Wake has to be remembered, or this call would sleep
  // its full ten seconds.
  host().WaitEvent(10000);
  EXPECT_LT(Clock::now() - again, std::chrono::seconds(5));
}

TEST_F(EventsTest, WaitReturnsTrueForAPendingEvent) {
  PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
  EXPECT_TRUE(host().WaitEvent(10000));
  Event event;
  // Waiting only announces the event; it must still be in the queue for PollEvent to fetch.
  ASSERT_TRUE(host().PollEvent(event));
  EXPECT_EQ(event.type, EventType::WindowCloseRequested);
}

TEST_F(EventsTest, DisplaysListTheirDesktopModeAmongTheirModes) {
  ASSERT_GE(host().DisplayCount(), 1);
  for (int index = 0; index < host().DisplayCount(); ++index) {
    const DisplayInfo display = host().Display(index);
    EXPECT_FALSE(display.name.empty());
    EXPECT_GT(display.bounds.width, 0);
    EXPECT_EQ(display.bounds.width, display.desktop.width);
    EXPECT_EQ(display.bounds.height, display.desktop.height);
    ASSERT_FALSE(display.modes.empty());
    bool desktopListed = false;
    for (const DisplayMode& mode : display.modes) {
      EXPECT_TRUE(mode.bitsPerPixel == 16 || mode.bitsPerPixel == 24 || mode.bitsPerPixel == 32);
      EXPECT_GT(mode.width, 0);
      // Gathers a match over the whole list, so the desktop mode may stand at any position.
      desktopListed |= mode == display.desktop;
    }
    EXPECT_TRUE(desktopListed);
  }
  // Valid indices run from 0 to DisplayCount() - 1. One step outside at either end must give an
  // empty description.
  EXPECT_TRUE(host().Display(-1).name.empty());
  EXPECT_TRUE(host().Display(host().DisplayCount()).modes.empty());
}

TEST_F(EventsTest, FullScreenCoversTheDisplayAndReturnsToTheWindowedBounds) {
  const WindowId shown = MakeWindow(120, 90);  // full screen is for windows on screen
  ASSERT_NE(shown, kNoWindow);
  // Sets known windowed bounds, which the return from full screen is compared with at the end.
  host().SetWindowBounds(shown, {50, 60, 120, 90});
  const DisplayInfo display = host().Display(0);
  ASSERT_TRUE(host().SetWindowFullscreen(shown, true, &display.desktop));
  const Rect full = host().GetWindowBounds(shown);
  EXPECT_EQ(full.width, display.bounds.width);
  EXPECT_EQ(full.height, display.bounds.height);
  // Built from the desktop size so that it fits no ordinary mode on any machine: 1920 by 1080
  // would become 1927 by 1083.
  const DisplayMode impossible{display.desktop.width + 7, display.desktop.height + 3, 0, 32};
  EXPECT_FALSE(host().SetWindowFullscreen(shown, true, &impossible)) << "a mode the display lacks";
  // The refused mode change came while the window was full screen, so this also shows that the
  // failure did not lose the saved windowed bounds.
  ASSERT_TRUE(host().SetWindowFullscreen(shown, false, nullptr));
  EXPECT_EQ(host().GetWindowBounds(shown), (Rect{50, 60, 120, 90}));
  EXPECT_FALSE(host().SetWindowFullscreen(kNoWindow, true, nullptr));
}

// A mode the display lists other than its desktop's. A Wayland compositor
// changes no mode for a client: the window covers the output and what is
// drawn at the mode's size is stretched over it. Displays that list only
// the desktop's mode (Xvfb, offscreen) have nothing to try.
TEST_F(EventsTest, AFullScreenModeOtherThanTheDesktopsCoversTheDisplay) {
  const DisplayInfo display = host().Display(0);
  const DisplayMode* other = nullptr;
  for (const DisplayMode& mode : display.modes)
    if (mode.width < display.desktop.width && mode.height < display.desktop.height) other = &mode;
  if (other == nullptr) GTEST_SKIP() << "the display lists no smaller mode";
  const WindowId shown = MakeWindow(120, 90);
  ASSERT_NE(shown, kNoWindow);
  ASSERT_TRUE(host().SetWindowFullscreen(shown, true, other)) << other->width << "x" << other->height;
  const Rect covered = host().Display(0).bounds;
  int width = 0;
  int height = 0;
  // The window system answers in its own time; the host must live through
  // it (a compositor ends a client whose surface breaks its rules).
  for (int tries = 0; tries < 200 && (width != covered.width || height != covered.height); ++tries) {
    host().WaitEvent(10);
    ASSERT_TRUE(host().DrawableSize(shown, width, height));
  }
  EXPECT_EQ(width, covered.width);
  EXPECT_EQ(height, covered.height);
  ASSERT_TRUE(host().SetWindowFullscreen(shown, false, nullptr));
  host().WaitEvent(50);
}

// As on the platform, a full-screen window has the display's place and
// size: what the desktop does to it (a window manager taking it out of full
// screen puts it back at its own windowed place) is no move or resize of
// the program's, which would otherwise reset a full-screen device at a size
// that is no display mode.
TEST_F(EventsTest, AFullScreenWindowIsNeitherMovedNorResizedByTheDesktop) {
  const WindowId shown = MakeWindow(120, 90);
  ASSERT_NE(shown, kNoWindow);
  sdlId_ = SDL_GetWindowID(host().NativeWindow(shown));
  const DisplayInfo display = host().Display(0);
  ASSERT_TRUE(host().SetWindowFullscreen(shown, true, &display.desktop));
  DrainEvents();
  PushWindowEvent(SDL_WINDOWEVENT_MOVED, 384, 246);
  PushWindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 512, 532);
  EXPECT_EQ(Types(Geometry(Collect(host()))), std::vector<EventType>{});
  const Rect full = host().GetWindowBounds(shown);
  EXPECT_EQ(full.width, display.bounds.width);
  EXPECT_EQ(full.height, display.bounds.height);
  ASSERT_TRUE(host().SetWindowFullscreen(shown, false, nullptr));
}

// A window manager drops the maximised state of a window it makes full
// screen, and reports it late: that is not the user restoring the window,
// which is still maximised under its full screen. Minimised and restored
// meanwhile, it comes back as it was underneath.
TEST_F(EventsTest, UnderFullScreenAMaximisedWindowStaysMaximised) {
  const WindowId shown = MakeWindow(120, 90);
  ASSERT_NE(shown, kNoWindow);
  sdlId_ = SDL_GetWindowID(host().NativeWindow(shown));
  host().MaximizeWindow(shown);
  const DisplayInfo display = host().Display(0);
  ASSERT_TRUE(host().SetWindowFullscreen(shown, true, &display.desktop));
  DrainEvents();
  PushWindowEvent(SDL_WINDOWEVENT_RESTORED);
  EXPECT_EQ(Types(ShowStates(Collect(host()))), std::vector<EventType>{});
  PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
  EXPECT_EQ(Types(ShowStates(Collect(host()))), std::vector<EventType>{EventType::WindowMinimized});
  PushWindowEvent(SDL_WINDOWEVENT_RESTORED);
  EXPECT_EQ(Types(ShowStates(Collect(host()))), std::vector<EventType>{EventType::WindowMaximized});
  ASSERT_TRUE(host().SetWindowFullscreen(shown, false, nullptr));
  host().RestoreWindow(shown);
}

// The smallest size the front allows goes to SDL (and so to the window
// manager's size hints); a size asked for below it is raised to it, and
// that raise is no resize of the user's.
TEST_F(EventsTest, TheMinimumSizeHoldsForTheWindowSystem) {
  host().SetWindowMinimumSize(window_, 100, 70);
  int width = 0;
  int height = 0;
  SDL_GetWindowMinimumSize(host().NativeWindow(window_), &width, &height);
  EXPECT_EQ(width, 100);
  EXPECT_EQ(height, 70);
  host().SetWindowBounds(window_, {60, 50, 40, 30});
  const Rect bounds = host().GetWindowBounds(window_);
  EXPECT_EQ(bounds.width, 100);
  EXPECT_EQ(bounds.height, 70);
  host().WaitEvent(100);
  PushWindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 100, 70);
  EXPECT_EQ(Types(Geometry(Collect(host()))), std::vector<EventType>{});
  host().SetWindowMinimumSize(window_, 1, 1);
}

TEST_F(EventsTest, ClockCountsForwardAndMillisecondsFollowIt) {
  const std::int64_t frequency = host().CounterFrequency();
  ASSERT_GT(frequency, 0);
  const std::int64_t first = host().CounterValue();
  const std::uint32_t firstMs = host().Milliseconds();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const std::int64_t second = host().CounterValue();
  const std::uint32_t secondMs = host().Milliseconds();
  EXPECT_GT(second, first);
  // The counter ticks frequency times a second: 20,000,000 ticks at 1,000,000,000 a second make 20
  // ms.
  const double counterMs = double(second - first) * 1000.0 / double(frequency);
  // The subtraction is unsigned, so it stays right even if the 32-bit millisecond count wraps
  // between the readings. The tolerance of 2 ms covers whole-millisecond rounding and the gap
  // between reading the two clocks.
  EXPECT_NEAR(double(secondMs - firstMs), counterMs, 2.0);
}

}  // namespace
}  // namespace platform::host::sdl::testing
