// Framework rules that hold without a device: the vertex processing flags
// handed to the device check, the device statistics text, the presentation
// parameters, pause nesting with the clock, the full-screen message rules
// and back-buffer resizes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "framework/device_stats_text.h"
#include "helpers/frame_timer.h"
#include "platform/backends/headless/headless_host.h"
#include "platform/win32/ui/message_box_capture.h"
#include "recording_app.h"

namespace {

// Pause count and fatal flag are globals that outlive a test. Both are reset before the body
// constructs its app, so counts begin at zero; a derived fixture with its own SetUp must call this
// one.
class FrameworkRules : public ::testing::Test {
 protected:
  void SetUp() override {
    pauseCount = 0;
    fatalShown = false;
  }
};

// The relay is given no app, yet the check must arrive at the one just constructed. The value 7 is
// outside the enumeration: it maps to flags 0 and the check is still asked.
TEST_F(FrameworkRules, DeviceCheckSeesTheCreationFlagsOfEachVertexProcessingType) {
  RecordingApp app;
  const D3DCAPS9 caps{};
  const struct {
    VertexProcessingType type;
    DWORD flags;
  } cases[] = {
      {VertexProcessingType::SOFTWARE_VP, 0x20},
      {VertexProcessingType::MIXED_VP, 0x80},
      {VertexProcessingType::HARDWARE_VP, 0x40},
      {VertexProcessingType::PURE_HARDWARE_VP, 0x50},
      {static_cast<VertexProcessingType>(7), 0},
  };
  for (const auto& c : cases) {
    // Cleared each time, so a size of 1 shows that one relay call asks the device check exactly
    // once.
    app.checkedFlags.clear();
    EXPECT_TRUE(RenderApp::CheckDeviceRelay(&caps, c.type, D3DFMT_X8R8G8B8));
    ASSERT_EQ(app.checkedFlags.size(), 1u);
    EXPECT_EQ(app.checkedFlags[0], c.flags) << "type " << static_cast<int>(c.type);
  }

  // The relay reduces the check's HRESULT to a bool: a failure code becomes false.
  app.failures["CheckDevice"] = E_FAIL;
  EXPECT_FALSE(RenderApp::CheckDeviceRelay(&caps, VertexProcessingType::HARDWARE_VP, D3DFMT_X8R8G8B8));
}

// Pure hardware, 0x50, contains the hardware bit 0x40, so the text code has to tell it apart
// before it settles for plain "hw vp". Only HAL names the adapter, and "simulated" is left out for
// software processing, which is the same on every device type.
TEST_F(FrameworkRules, DeviceStatsTextNamesTypeVertexProcessingAndHardwareAdapter) {
  AdapterRecord adapter;
  std::strcpy(adapter.identifier.Description, "Test Adapter");
  const struct {
    D3DDEVTYPE type;
    DWORD flags;
    const char* expected;
  } cases[] = {
      {D3DDEVTYPE_HAL, 0x50, "HAL (pure hw vp): Test Adapter"},
      {D3DDEVTYPE_HAL, 0x40, "HAL (hw vp): Test Adapter"},
      {D3DDEVTYPE_HAL, 0x80, "HAL (mixed vp): Test Adapter"},
      {D3DDEVTYPE_HAL, 0x20, "HAL (sw vp): Test Adapter"},
      {D3DDEVTYPE_REF, 0x50, "REF (simulated pure hw vp)"},
      {D3DDEVTYPE_REF, 0x40, "REF (simulated hw vp)"},
      {D3DDEVTYPE_SW, 0x80, "SW (simulated mixed vp)"},
      {D3DDEVTYPE_SW, 0x20, "SW (sw vp)"},
  };
  for (const auto& c : cases) {
    char text[90];
    // The filler makes a missing terminator show up in the comparison.
    std::memset(text, 'x', sizeof(text));
    BuildDeviceStatsText(text, c.type, c.flags, &adapter);
    EXPECT_STREQ(text, c.expected);
  }
}

TEST_F(FrameworkRules, DeviceStatsTextIsCutAt89Characters) {
  AdapterRecord adapter;
  std::memset(adapter.identifier.Description, 'D', 200);
  // memset writes no terminator, so the 200-character name is ended by hand.
  adapter.identifier.Description[200] = '\0';
  char text[90];
  BuildDeviceStatsText(text, D3DDEVTYPE_HAL, 0x40, &adapter);
  EXPECT_EQ(std::strlen(text), 89u);
  // The prefix takes 13 characters, which leaves 76 of the 200 for the name; index 88 is the last
  // of them.
  EXPECT_EQ(std::string(text, 13), "HAL (hw vp): ");
  EXPECT_EQ(text[88], 'D');
}

// One windowed and one full-screen combo, each half pointing at its own.
struct TwoHalves {
  AdapterRecord adapter;
  DeviceRecord device;
  DeviceCombo windowedCombo;
  DeviceCombo fullscreenCombo;

  // The settings receive pointers to this object's members, so it must stay alive, and in place,
  // for as long as the settings are used.
  void Fill(DeviceSettings& settings) {
    windowedCombo.windowed = true;
    windowedCombo.adapterFormat = D3DFMT_X8R8G8B8;
    windowedCombo.backBufferFormat = D3DFMT_X8R8G8B8;
    fullscreenCombo.windowed = false;
    fullscreenCombo.adapterFormat = D3DFMT_X8R8G8B8;
    fullscreenCombo.backBufferFormat = D3DFMT_A8R8G8B8;

    // The two halves differ in mode, depth format, multisampling, vertex processing and interval,
    // so a value taken from the wrong half shows up in the result.
    settings.windowedHalf = {&adapter, &device, &windowedCombo, {1024, 768, 60, D3DFMT_X8R8G8B8}, D3DFMT_D16,
                             D3DMULTISAMPLE_NONE, 0, VertexProcessingType::HARDWARE_VP, D3DPRESENT_INTERVAL_IMMEDIATE};
    settings.fullscreenHalf = {&adapter, &device, &fullscreenCombo, {800, 600, 75, D3DFMT_X8R8G8B8}, D3DFMT_D24S8,
                               D3DMULTISAMPLE_4_SAMPLES, 2, VertexProcessingType::SOFTWARE_VP,
                               D3DPRESENT_INTERVAL_DEFAULT};
  }
};

TEST_F(FrameworkRules, PresentParamsFollowTheCurrentHalf) {
  RecordingApp app;
  TwoHalves halves;
  halves.Fill(app.settings);
  app.catalog.needsDepthBuffer = true;
  app.clientRect = {0, 0, 512, 384};

  // The app and its settings each hold the display kind, so the tests switch both together.
  app.windowed = app.settings.windowed = true;
  app.FillPresentParams();
  // A reference, so the checks after the second fill read the new values through the same name.
  const D3DPRESENT_PARAMETERS& pp = app.presentParams;
  // In a window the size comes from the client rectangle, 512 by 384, and not from the half's 1024
  // by 768 display mode.
  EXPECT_EQ(pp.BackBufferWidth, 512u);
  EXPECT_EQ(pp.BackBufferHeight, 384u);
  EXPECT_EQ(pp.BackBufferFormat, D3DFMT_X8R8G8B8);
  EXPECT_EQ(pp.BackBufferCount, 1u);
  EXPECT_EQ(pp.SwapEffect, D3DSWAPEFFECT_DISCARD);
  EXPECT_EQ(pp.Windowed, TRUE);
  EXPECT_EQ(pp.EnableAutoDepthStencil, TRUE);
  EXPECT_EQ(pp.AutoDepthStencilFormat, D3DFMT_D16);
  EXPECT_EQ(pp.Flags, static_cast<DWORD>(D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL));
  // A windowed device must ask for refresh rate 0, even though the half's mode says 60.
  EXPECT_EQ(pp.FullScreen_RefreshRateInHz, 0u);
  EXPECT_EQ(pp.PresentationInterval, static_cast<UINT>(D3DPRESENT_INTERVAL_IMMEDIATE));

  app.windowed = app.settings.windowed = false;
  app.FillPresentParams();
  // Full screen turns this round: size and refresh rate now come from the display mode, and the
  // client rectangle plays no part.
  EXPECT_EQ(pp.BackBufferWidth, 800u);
  EXPECT_EQ(pp.BackBufferHeight, 600u);
  EXPECT_EQ(pp.BackBufferFormat, D3DFMT_A8R8G8B8);
  EXPECT_EQ(pp.MultiSampleType, D3DMULTISAMPLE_4_SAMPLES);
  EXPECT_EQ(pp.MultiSampleQuality, 2u);
  EXPECT_EQ(pp.Windowed, FALSE);
  EXPECT_EQ(pp.AutoDepthStencilFormat, D3DFMT_D24S8);
  EXPECT_EQ(pp.FullScreen_RefreshRateInHz, 75u);
  EXPECT_EQ(pp.PresentationInterval, static_cast<UINT>(D3DPRESENT_INTERVAL_DEFAULT));
}

TEST_F(FrameworkRules, WithoutDepthBufferTheDepthFormatIsLeftAlone) {
  RecordingApp app;
  TwoHalves halves;
  halves.Fill(app.settings);
  app.windowed = app.settings.windowed = true;
  // D32 appears in neither half, so finding it afterwards proves that the field was not written.
  app.presentParams.AutoDepthStencilFormat = D3DFMT_D32;
  app.FillPresentParams();
  EXPECT_EQ(app.presentParams.EnableAutoDepthStencil, FALSE);
  EXPECT_EQ(app.presentParams.AutoDepthStencilFormat, D3DFMT_D32);
  EXPECT_EQ(app.presentParams.Flags, 0u);
}

// The pause count goes 1, 0, 1, 2, 1, 0. The clock runs only at 0, so the inner pause and its
// release must not touch it.
TEST_F(FrameworkRules, NestedPausesStopTheClockAtTheFirstAndStartItAtTheLast) {
  RecordingApp app;  // constructed paused
  EXPECT_FALSE(app.active);
  app.SetPaused(false);
  EXPECT_TRUE(app.active);
  // Real time has to pass before each reading; otherwise a running clock could read zero as well.
  Sleep(2);
  EXPECT_GT(FrameTimer(TimerCommand::ReadElapsed), 0.0f);

  app.SetPaused(true);
  Sleep(2);
  EXPECT_EQ(FrameTimer(TimerCommand::ReadElapsed), 0.0f) << "stopped at the first pause";
  app.SetPaused(true);
  EXPECT_EQ(pauseCount, 2);
  Sleep(2);
  EXPECT_EQ(FrameTimer(TimerCommand::ReadElapsed), 0.0f);

  app.SetPaused(false);
  EXPECT_FALSE(app.active);
  Sleep(2);
  EXPECT_EQ(FrameTimer(TimerCommand::ReadElapsed), 0.0f) << "one pause still outstanding";

  app.SetPaused(false);
  EXPECT_TRUE(app.active);
  Sleep(2);
  EXPECT_GT(FrameTimer(TimerCommand::ReadElapsed), 0.0f);
}

// The clock is stopped by hand while the app is running. If the release of the last pause started
// it in spite of animating being false, the reading after the sleep would be above zero.
TEST_F(FrameworkRules, NotAnimatingPausesLeaveTheClockAlone) {
  RecordingApp app;
  app.SetPaused(false);
  FrameTimer(TimerCommand::Stop);
  app.animating = false;
  app.SetPaused(true);
  app.SetPaused(false);
  Sleep(2);
  EXPECT_EQ(FrameTimer(TimerCommand::ReadElapsed), 0.0f);
}

// A plain window to hand messages to.
class FrameworkWindow : public FrameworkRules {
 protected:
  // The window uses the default procedure, so the app sees nothing by itself: tests pass messages
  // to HandleMessage or call the update methods directly.
  void SetUp() override {
    FrameworkRules::SetUp();
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "FrameworkRulesWindow";
    RegisterClassA(&windowClass);
    window = CreateWindowA("FrameworkRulesWindow", "rules", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200,
                           nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    // A fatal failure in SetUp keeps the test body from running, so the tests can rely on a real
    // window.
    ASSERT_NE(window, nullptr);
  }
  void TearDown() override { DestroyWindow(window); }

  HWND window = nullptr;
};

// Each row is a message the app must answer itself. HTCLIENT hides borders and caption from the
// mouse, 1 swallows the system command before the default handling can act on it, and TRUE marks
// the cursor and power messages as handled.
TEST_F(FrameworkWindow, FullScreenKeepsTheSystemOffTheWindow) {
  RecordingApp app;
  app.mainWindow = window;
  app.SetPaused(false);
  app.windowed = false;
  const struct {
    UINT message;
    WPARAM wParam;
    LRESULT expected;
  } cases[] = {
      {WM_NCHITTEST, 0, HTCLIENT},
      {WM_SYSCOMMAND, SC_SIZE, 1},
      {WM_SYSCOMMAND, SC_MOVE, 1},
      {WM_SYSCOMMAND, SC_MAXIMIZE, 1},
      {WM_SYSCOMMAND, SC_KEYMENU, 1},
      {WM_SYSCOMMAND, SC_MONITORPOWER, 1},
      {WM_SETCURSOR, 0, TRUE},
      {WM_POWERBROADCAST, PBT_APMQUERYSUSPEND, TRUE},
      {WM_POWERBROADCAST, PBT_APMRESUMESUSPEND, TRUE},
  };
  for (const auto& c : cases)
    EXPECT_EQ(app.HandleMessage(window, c.message, c.wParam, 0), c.expected)
        << "message 0x" << std::hex << c.message << " wParam 0x" << c.wParam;
  // Restores the count of one pause with which the app was constructed.
  app.SetPaused(true);
}

TEST_F(FrameworkWindow, WindowedHitTestsAreTheSystemsAndTrackingStopsAt100) {
  RecordingApp app;
  app.mainWindow = window;
  app.windowed = true;
  // Far outside the window: the system says "nowhere", not the client area.
  EXPECT_NE(app.HandleMessage(window, WM_NCHITTEST, 0, MAKELPARAM(5000, 5000)), HTCLIENT);

  // Only a full-screen window refuses system commands.
  EXPECT_NE(app.HandleMessage(window, WM_SYSCOMMAND, SC_MONITORPOWER, 2), 1);

  // The structure starts at zero, so the 100s must have been written during the call.
  MINMAXINFO info = {};
  app.HandleMessage(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.ptMinTrackSize.x, 100);
  EXPECT_EQ(info.ptMinTrackSize.y, 100);
}

TEST_F(FrameworkWindow, AMoveRefreshesTheBoundsAndAResizeTheBackBuffer) {
  RecordingApp app;
  app.mainWindow = window;
  // The cached rectangles are primed with the real ones; otherwise the first update would take the
  // initial difference for a resize.
  GetWindowRect(window, &app.windowBounds);
  GetClientRect(window, &app.clientRect);
  const RECT before = app.windowBounds;
  // A width no real resize would give, used to detect whether the parameters were rewritten.
  app.presentParams.BackBufferWidth = 1;

  SetWindowPos(window, nullptr, before.left + 30, before.top + 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  EXPECT_EQ(app.UpdateBackBufferSize(), S_OK);
  EXPECT_EQ(app.windowBounds.left, before.left + 30);
  EXPECT_EQ(app.presentParams.BackBufferWidth, 1u) << "a pure move touches no back buffer";

  SetWindowPos(window, nullptr, 0, 0, 400, 300, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_EQ(app.UpdateBackBufferSize(), S_OK);
  EXPECT_EQ(app.presentParams.BackBufferWidth, static_cast<UINT>(app.clientRect.right));
  EXPECT_EQ(app.presentParams.BackBufferHeight, static_cast<UINT>(app.clientRect.bottom));
  // The one remaining pause is the one from construction.
  EXPECT_EQ(pauseCount, 1) << "the resize's own pause is released";

  // The width stays at 400, so only the height can trigger this update.
  SetWindowPos(window, nullptr, 0, 0, 400, 340, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_EQ(app.UpdateBackBufferSize(), S_OK);
  EXPECT_EQ(app.presentParams.BackBufferHeight, static_cast<UINT>(app.clientRect.bottom)) << "height alone";

  app.ignoreSizeChange = true;
  SetWindowPos(window, nullptr, 0, 0, 500, 350, SWP_NOMOVE | SWP_NOZORDER);
  // SetWindowPos has already resized the window, but the app's cached rectangle changes only in
  // UpdateBackBufferSize, so this is still the old size.
  const RECT kept = app.clientRect;
  EXPECT_EQ(app.UpdateBackBufferSize(), S_OK);
  EXPECT_EQ(app.clientRect.right, kept.right) << "ignored while the display kind switches";
}

TEST_F(FrameworkWindow, FullScreenTakesTheMenuAwayAndWindowedGivesItBack) {
  RecordingApp app;
  app.mainWindow = window;
  HMENU menu = CreateMenu();
  SetMenu(window, menu);
  // The style is recorded before the switch, because the return to windowed mode restores exactly
  // this value.
  app.windowedStyle = static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE));

  app.windowed = false;
  app.AdjustWindowForDeviceChange();
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)), static_cast<DWORD>(WS_POPUP | WS_SYSMENU | WS_VISIBLE));
  EXPECT_EQ(GetMenu(window), nullptr);
  // The removed menu is kept in savedMenu until it is put back, and the field is then cleared.
  EXPECT_EQ(app.savedMenu, menu);

  app.windowed = true;
  app.AdjustWindowForDeviceChange();
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)), app.windowedStyle);
  EXPECT_EQ(GetMenu(window), menu);
  EXPECT_EQ(app.savedMenu, nullptr);
}

// The statistics line as RenderApp fills it from the device and the
// settings, once more than a second of the absolute clock has passed.
TEST_F(FrameworkWindow, TheFrameStatisticsComeFromTheBackBufferTheSettingsAndTheAbsoluteClock) {
  auto& host = platform::host::Headless();
  // Time now moves only through AdvanceClock, which makes the rates exact.
  host.UseManualClock(true);
  RecordingApp app;
  TwoHalves halves;
  halves.Fill(app.settings);
  app.settings.windowed = true;
  // 640 by 400 matches neither half's mode, so the printed size can come only from the back buffer
  // description.
  app.backBufferDesc.Width = 640;
  app.backBufferDesc.Height = 400;
  app.backBufferDesc.Format = D3DFMT_A8R8G8B8;  // the display is X8R8G8B8
  app.catalog.needsDepthBuffer = true;

  // The counter is the process's: close whatever interval earlier tests left open.
  for (int second = 0; second < 100000 && app.frameStatsText[0] == '\0'; ++second) {
    // Each pass adds just over a second, since exactly one second doesn't close an interval. The
    // counter's last update may lie ahead of the manual clock, so several passes can be needed;
    // the loop's limit keeps a failure from running forever.
    host.AdvanceClock(1001);
    app.UpdateFrameStats();
  }
  ASSERT_NE(app.frameStatsText[0], '\0');
  // The application clock is stopped (the app is paused): only the absolute
  // clock may decide.
  FrameTimer(TimerCommand::Start);
  FrameTimer(TimerCommand::Stop);
  // One frame in 2 seconds gives 0.50.
  host.AdvanceClock(2000);
  app.UpdateFrameStats();
  EXPECT_STREQ(app.frameStatsText, "0.50 fps (640x400), backbuf A8R8G8B8, adapter X8R8G8B8 (D16)");

  app.catalog.needsDepthBuffer = false;
  app.settings.windowed = false;  // 4 samples, D24S8 in the full-screen half
  // One frame in 1.001 seconds is about 0.999, printed as 1.00. The full-screen half's D24S8 stays
  // out of the line because no depth buffer is required.
  host.AdvanceClock(1001);
  app.UpdateFrameStats();
  EXPECT_STREQ(app.frameStatsText, "1.00 fps (640x400), backbuf A8R8G8B8, adapter X8R8G8B8 (4x Multisample)");
  // The host is shared by the whole process, so later tests get the real clock back.
  host.UseManualClock(false);
}

// Reports after the first fatal one are silent and hand their code back; the
// fatal one is already counted while its box is open.
TEST_F(FrameworkRules, AfterTheFirstFatalReportEveryReportIsSilent) {
  namespace ui = platform::win32::ui;
  RecordingApp app;
  // Drops boxes recorded by earlier tests, so the count at the end belongs to this one.
  ui::ClearShownMessageBoxes();
  bool fatalWhileShown = false;
  // The responder runs while the fatal box is open. The report nested in it must return its code
  // without a box; a second box would call this responder again.
  ui::SetMessageBoxResponder([&](const ui::MessageBoxRecord&) {
    fatalWhileShown = fatalShown;
    EXPECT_EQ(app.ReportError(E_OUTOFMEMORY, ErrorKind::Notice), E_OUTOFMEMORY);
    return IDOK;
  });
  EXPECT_EQ(app.ReportError(AppError::MediaMissing, ErrorKind::Fatal), AppError::MediaMissing);
  EXPECT_TRUE(fatalWhileShown);
  EXPECT_EQ(app.ReportError(AppError::DeviceResetFailed, ErrorKind::Fatal), AppError::DeviceResetFailed);
  EXPECT_EQ(app.ReportError(E_FAIL, ErrorKind::ReferenceFallback), E_FAIL);
  // The responder refers to this test's locals, so it is removed before they go out of scope.
  ui::SetMessageBoxResponder(nullptr);
  // Four reports were made, one of them nested, and only the first fatal one opened a box.
  ASSERT_EQ(ui::ShownMessageBoxes().size(), 1u);
  EXPECT_EQ(ui::ShownMessageBoxes()[0].text, "Could not load required media.\n\nThis sample will now exit.");
}

// A missing file reported as a Win32 error shares the text for missing media. E_FAIL and the
// unlisted 0x82000002 both end at the generic text.
TEST(ErrorMessages, CodesMapToTheirTextsAndAnythingElseToTheGenericOne) {
  const struct {
    HRESULT code;
    const char* text;
  } cases[] = {
      {AppError::NoUsableDevice, "Could not find any compatible Direct3D\ndevices."},
      {AppError::DeviceResetFailed, "Could not reset the Direct3D device."},
      {AppError::MediaMissing, "Could not load required media."},
      {HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), "Could not load required media."},
      {E_OUTOFMEMORY, "Not enough memory."},
      {D3DERR_OUTOFVIDEOMEMORY, "Not enough video memory."},
      {E_FAIL, "Generic application error. Enable\ndebug output for detailed information."},
      {static_cast<HRESULT>(0x82000002), "Generic application error. Enable\ndebug output for detailed information."},
  };
  for (const auto& c : cases) EXPECT_STREQ(ErrorMessageFor(c.code), c.text) << std::hex << c.code;
}

}  // namespace
