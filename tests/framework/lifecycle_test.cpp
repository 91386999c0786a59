// The framework's lifecycle on the scripted driver: the order of the hooks
// over a run, around resets and device changes; the failures of creation
// and the fall-back to the reference rasterizer; device loss; the size-move
// bracket and the switch between windowed and full screen.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <ostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/app_commands.h"
#include "helpers/frame_timer.h"
#include "platform/backends/headless/d3d/scripted_driver.h"
#include "platform/backends/headless/headless_host.h"
#include "platform/win32/ui/message_box_capture.h"
#include "recording_app.h"

// The device trace is on for this program: one test reads what it says
// about a reset. The framework reads the switch once, at its first trace.
const bool kTraceOn = setenv("RENDER_APP_TRACE", "1", 1) == 0;

namespace scripted = platform::d3d9::scripted;
namespace ui = platform::win32::ui;
using Log = std::vector<std::string>;

// Closes the text of a fatal report. The tests compare whole box texts, so this must match the
// framework's wording exactly. Fatal boxes carry MB_ICONERROR.
constexpr char kFatal[] = "\n\nThis sample will now exit.";
// Closes the text of the fall-back warning, after the message for the failure code. It goes with
// MB_ICONWARNING, so the suffix and the icon together tell a warning from a fatal report.
constexpr char kReference[] =
    "\n\nSwitching to the reference rasterizer,\na software device that implements the entire\nDirect3D "
    "feature set, but runs very slowly.";
// The message the tests expect for codes with no text of their own, here E_FAIL and
// D3DERR_NOTAVAILABLE.
constexpr char kGeneric[] = "Generic application error. Enable\ndebug output for detailed information.";

// The part of a message box that differs from test to test. Caption, owner and button set are the
// same for every box, so BoxesShown checks them itself and drops them.
struct Box {
  std::string text;
  // Just the MB_ICONMASK bits of the flags, so it compares directly with MB_ICONERROR or
  // MB_ICONWARNING.
  UINT icon;
};

// The boxes shown so far, as text and icon; every one must be captioned "main".
std::vector<Box> BoxesShown() {
  std::vector<Box> boxes;
  for (const ui::MessageBoxRecord& record : ui::ShownMessageBoxes()) {
    // EXPECT rather than ASSERT, because a fatal assertion needs a function returning void. A
    // wrong caption is reported and the remaining boxes are still collected.
    EXPECT_EQ(record.caption, "main");
    EXPECT_EQ(record.owner, nullptr);
    // MB_OK is zero, so it cannot be tested as a bit. The whole type field is masked out and
    // compared.
    EXPECT_EQ(record.flags & MB_TYPEMASK, static_cast<UINT>(MB_OK));
    boxes.push_back({record.text, static_cast<UINT>(record.flags & MB_ICONMASK)});
  }
  return boxes;
}

// EXPECT_EQ on vectors of Box needs this comparison, and the stream operator below to print a
// mismatch. Both stand in the same namespace as Box so that argument-dependent lookup finds them
// from inside gtest.
bool operator==(const Box& a, const Box& b) { return a.text == b.text && a.icon == b.icon; }
std::ostream& operator<<(std::ostream& out, const Box& box) {
  // The stream is switched back to decimal after the icon, or numbers printed later in the same
  // failure message would come out in hexadecimal.
  return out << "[icon 0x" << std::hex << box.icon << std::dec << "] \"" << box.text << "\"";
}

namespace {

// Members are public: the case tables arrange them from lambdas.
class Lifecycle : public ::testing::Test {
 public:
  // Gives each test a fresh script, box record and app. The table tests also call it directly,
  // after TearDown, to start each case from the same state.
  void SetUp() override {
    // pauseCount and fatalShown live outside the app object, so a new RecordingApp does not reset
    // them and values from an earlier test would leak into this one.
    pauseCount = 0;
    fatalShown = false;
    script = scripted::Install();
    ui::ClearShownMessageBoxes();
    app = std::make_unique<RecordingApp>();
    // The caption that BoxesShown expects on every box.
    app->windowTitle = "main";
  }
  // The order matters. The responder goes first so that closing cannot run a test's callback, the
  // window is closed while the app that handles its messages still exists, and the app is
  // destroyed before the driver under it is uninstalled. A test may already have closed the
  // window, hence the null check.
  void TearDown() override {
    ui::SetMessageBoxResponder(nullptr);
    if (app->mainWindow != nullptr) SendMessageA(app->mainWindow, WM_CLOSE, 0, 0);
    // Closing posts WM_QUIT to the thread's queue, which outlives the app. Left there, it would
    // end the message loop of the next test.
    DrainQueue();
    app.reset();
    scripted::Uninstall();
  }

  // The user closes the main window while the box whose text starts with
  // `textStart` is open.
  void CloseTheProgramDuringTheBox(std::string textStart) {
    // The text is captured by value because the responder runs after this function has returned.
    // The captured fixture pointer stays valid until TearDown removes the responder.
    ui::SetMessageBoxResponder([this, textStart](const ui::MessageBoxRecord& box) {
      // rfind with position 0 can match at the start of the text and nowhere else, so this is a
      // prefix test. Boxes with other texts are answered with OK and close nothing, and so is a
      // matching box when there is no main window.
      if (box.text.rfind(textStart, 0) == 0 && app->mainWindow != nullptr)
        SendMessageA(app->mainWindow, WM_CLOSE, 0, 0);
      return IDOK;
    });
  }

  // Points the full-screen half at the reference device's first full-screen combo.
  void UseReferenceDeviceInFullScreen() {
    auto [record, combo] = FindCombo(D3DDEVTYPE_REF, false);
    // A failure here ends this helper alone. The calling test goes on, with the full-screen half
    // unchanged.
    ASSERT_NE(combo, nullptr);
    // Device and combo are set together, since the combo comes from that record's own list. The
    // rest of the half, such as its display mode, keeps what Create chose.
    app->settings.fullscreenHalf.device = record;
    app->settings.fullscreenHalf.combo = combo;
  }

  HRESULT Create() { return app->Create(GetModuleHandleA(nullptr)); }

  // Takes every pending message, the final WM_QUIT included.
  void DrainQueue() {
    MSG msg;
    // The null window takes messages for every window of the thread as well as thread messages.
    // Unlike GetMessage, PeekMessage reports WM_QUIT as an ordinary message, so the loop goes on
    // until the queue is empty.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) sawQuit = true;
      DispatchMessageA(&msg);
    }
  }

  // The entries logged since `mark`, without CheckDevice.
  Log LogSince(size_t mark) const {
    // The mark is a size of the raw log, taken before the step under test, and 0 means the whole
    // run. CheckDevice is filtered out here because how often it is asked depends on the catalog,
    // not on the lifecycle.
    Log result;
    for (size_t i = mark; i < app->log.size(); ++i)
      if (app->log[i] != "CheckDevice") result.push_back(app->log[i]);
    return result;
  }

  // The first device record of `type` on adapter 0 and its first combo of the given kind.
  std::pair<DeviceRecord*, DeviceCombo*> FindCombo(D3DDEVTYPE type, bool windowed) {
    // Walks the devices of adapter 0 and, for each one of the wanted type, its combos in catalog
    // order. A record of the right type with no matching combo is passed over and the search goes
    // on. The result is a pair of null pointers when nothing matches, so callers must check it.
    AdapterRecord* adapter = RecordAt<AdapterRecord>(app->catalog.adapters, 0);
    for (UINT d = 0; d < adapter->devices->Size(); ++d) {
      DeviceRecord* record = RecordAt<DeviceRecord>(adapter->devices, d);
      if (record->deviceType != type) continue;
      for (UINT c = 0; c < record->combos->Size(); ++c) {
        DeviceCombo* combo = RecordAt<DeviceCombo>(record->combos, c);
        if (combo->windowed == windowed) return {record, combo};
      }
    }
    return {nullptr, nullptr};
  }

  // Held by the fixture as well as by the driver, so call counts and live devices can still be
  // read after the app has closed.
  std::shared_ptr<scripted::Script> script;
  std::unique_ptr<RecordingApp> app;
  // Set by DrainQueue when it takes a WM_QUIT. A quit consumed by the app's own Run does not show
  // here.
  bool sawQuit = false;
};

TEST_F(Lifecycle, ARunCallsTheHooksInOrderAndEndsWithExitCodeZero) {
  app->framesBeforeExit = 3;
  ASSERT_EQ(Create(), S_OK);
  // CheckDevice is checked by count here because the log compared below leaves it out.
  EXPECT_GT(app->CountOf("CheckDevice"), 0);
  EXPECT_TRUE(app->active);
  // Any pause taken during creation must have been released by the time Create returns, or the
  // loop would start paused.
  EXPECT_EQ(pauseCount, 0);

  EXPECT_EQ(app->Run(), 0);
  // InitOnce comes before the device exists, and the Create and Restore hooks once it does. Three
  // frames give three update and draw pairs, matched by three Present calls below. The way out
  // mirrors the way in: Release, Destroy, Shutdown.
  const Log expected = {"InitOnce",   "CreateDeviceResources", "RestoreDeviceResources",
                        "UpdateFrame", "DrawFrame",            "UpdateFrame",
                        "DrawFrame",   "UpdateFrame",          "DrawFrame",
                        "ReleaseDeviceResources", "DestroyDeviceResources", "Shutdown"};
  EXPECT_EQ(app->LifecycleLog(), expected);
  EXPECT_EQ(script->Count("Present"), 3);
  EXPECT_EQ(app->mainWindow, nullptr);
  EXPECT_EQ(app->device, nullptr);
  EXPECT_EQ(app->direct3d, nullptr);
}

TEST_F(Lifecycle, CreateBuildsTheWindowAndAWindowedDevice) {
  // The requested size is that of the client area, not of the whole window, so the frame comes on
  // top of it. The back buffer takes the same 512 by 512.
  app->initialWidth = 512;
  app->initialHeight = 512;
  ASSERT_EQ(Create(), S_OK);
  RECT client;
  GetClientRect(app->mainWindow, &client);
  EXPECT_EQ(client.right, 512);
  EXPECT_EQ(client.bottom, 512);
  char title[32] = {};
  GetWindowTextA(app->mainWindow, title, sizeof(title));
  EXPECT_STREQ(title, "main");
  EXPECT_EQ(app->focusWindow, app->mainWindow);
  EXPECT_TRUE(app->windowed);
  EXPECT_STREQ(app->deviceStatsText, "HAL (pure hw vp): Scripted Adapter");
  EXPECT_EQ(app->backBufferDesc.Width, 512u);
  ASSERT_EQ(script->CallTexts("CreateDevice").size(), 1u);
}

TEST_F(Lifecycle, AnApplicationWindowIsUsedAsItIs) {
  WNDCLASSA windowClass = {};
  // The window is the test's, but its procedure is the framework's, so messages sent to it still
  // reach the app.
  windowClass.lpfnWndProc = RenderApp::MainWindowProc;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = "OwnWindow";
  RegisterClassA(&windowClass);
  HWND own = CreateWindowA("OwnWindow", "own", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 320, 240, nullptr,
                           nullptr, GetModuleHandleA(nullptr), nullptr);
  // Setting mainWindow before Create is what makes the framework adopt a window instead of
  // building one.
  app->mainWindow = own;
  ASSERT_EQ(Create(), S_OK);
  EXPECT_EQ(app->mainWindow, own);
  EXPECT_EQ(app->focusWindow, own);
}

TEST_F(Lifecycle, CreationFailuresCloseWhatExistsAndReturnTheCode) {
  struct Case {
    const char* name;
    void (*arrange)(Lifecycle&);
    HRESULT expected;
    // The first case expects Shutdown without InitOnce: devices are checked before the app is
    // initialised, and Shutdown runs all the same.
    Log hooks;  // without CheckDevice
    std::vector<Box> boxes;
  };
  // In the last case CreateDevice fails twice. The first failure, of the hardware device, shows
  // the fall-back warning. The second, of the reference device, shows the fatal report, so two
  // boxes come in that order.
  const Case cases[] = {
      {"no usable device", [](Lifecycle& t) { t.app->failures["CheckDevice"] = E_FAIL; },
       AppError::NoUsableDevice, {"Shutdown"},
       {{std::string("Could not find any compatible Direct3D\ndevices.") + kFatal, MB_ICONERROR}}},
      {"InitOnce fails", [](Lifecycle& t) { t.app->failures["InitOnce"] = E_OUTOFMEMORY; }, E_OUTOFMEMORY,
       {"InitOnce", "Shutdown"}, {{std::string("Not enough memory.") + kFatal, MB_ICONERROR}}},
      {"no device can be created",
       [](Lifecycle& t) { t.script->FailNext("CreateDevice", D3DERR_NOTAVAILABLE, 2); }, D3DERR_NOTAVAILABLE,
       {"InitOnce", "Shutdown"},
       {{std::string(kGeneric) + kReference, MB_ICONWARNING}, {std::string(kGeneric) + kFatal, MB_ICONERROR}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs its own app and script. The first pass discards the pair that gtest's own
    // SetUp has just built.
    TearDown();
    SetUp();
    c.arrange(*this);
    EXPECT_EQ(Create(), c.expected);
    EXPECT_EQ(LogSince(0), c.hooks);
    EXPECT_EQ(app->mainWindow, nullptr) << "the fatal report closes the window";
    EXPECT_EQ(app->direct3d, nullptr);
    EXPECT_TRUE(fatalShown);
    EXPECT_EQ(BoxesShown(), c.boxes);
    DrainQueue();
    EXPECT_TRUE(sawQuit);
  }
}

TEST_F(Lifecycle, WithoutDirect3DThereIsNoWindow) {
  // The scripted driver is removed and the platform is told to use none, so Create has no Direct3D
  // object to work with.
  scripted::Uninstall();
  setenv("PLATFORM_D3D_DRIVER", "none", 1);
  EXPECT_EQ(Create(), AppError::Direct3DUnavailable);
  // Put back right after the call, since the environment belongs to the whole process and later
  // tests need the scripted driver.
  setenv("PLATFORM_D3D_DRIVER", "scripted", 1);
  EXPECT_EQ(app->mainWindow, nullptr);
  // No hook has run, not even Shutdown, unlike a failure that comes once Direct3D exists.
  EXPECT_TRUE(app->log.empty());
  EXPECT_TRUE(fatalShown);
  const std::vector<Box> expected = {
      {std::string("Could not initialize Direct3D. You may\nwant to check that the latest version of\nDirectX is "
                   "correctly installed on your\nsystem.  Also make sure that this program\nwas compiled with "
                   "header files that match\nthe installed DirectX DLLs.") +
           kFatal,
       MB_ICONERROR}};
  EXPECT_EQ(BoxesShown(), expected);
}

TEST_F(Lifecycle, AFailingHardwareDeviceFallsBackToAWindowedReferenceDevice) {
  struct Case {
    const char* name;
    const char* failingHook;  // nullptr: CreateDevice fails
    HRESULT code;
    bool fallsBack;
    Log hooks;
    const char* message;  // of the code
  };
  // The hook lists show which clean-up follows a failure. A failed Restore is followed by both
  // Release and Destroy, a failed Create by Destroy alone, and a failed CreateDevice by neither.
  // The two missing-media codes do not fall back, as another device would not supply the file.
  const Case cases[] = {
      {"restore fails", "RestoreDeviceResources", E_FAIL, true,
       {"InitOnce", "CreateDeviceResources", "RestoreDeviceResources", "ReleaseDeviceResources",
        "DestroyDeviceResources", "CreateDeviceResources", "RestoreDeviceResources"},
       kGeneric},
      {"create fails", "CreateDeviceResources", E_OUTOFMEMORY, true,
       {"InitOnce", "CreateDeviceResources", "DestroyDeviceResources", "CreateDeviceResources",
        "RestoreDeviceResources"},
       "Not enough memory."},
      {"device creation fails", nullptr, D3DERR_OUTOFVIDEOMEMORY, true,
       {"InitOnce", "CreateDeviceResources", "RestoreDeviceResources"}, "Not enough video memory."},
      {"media file missing", "RestoreDeviceResources", HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), false,
       {"InitOnce", "CreateDeviceResources", "RestoreDeviceResources", "ReleaseDeviceResources",
        "DestroyDeviceResources", "Shutdown"},
       "Could not load required media."},
      {"media missing", "CreateDeviceResources", AppError::MediaMissing, false,
       {"InitOnce", "CreateDeviceResources", "DestroyDeviceResources", "Shutdown"},
       "Could not load required media."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    // nextResults holds one result per call, so just the first call of the hook fails and the
    // reference device's attempt succeeds. An entry in failures would fail both attempts.
    if (c.failingHook != nullptr)
      app->nextResults[c.failingHook] = {c.code};
    else
      script->FailNext("CreateDevice", c.code);

    const HRESULT hr = Create();
    EXPECT_EQ(LogSince(0), c.hooks);
    if (c.fallsBack) {
      EXPECT_EQ(hr, S_OK);
      // The call texts show what was asked of the driver: first the hardware device, then a
      // windowed reference device.
      const auto creations = script->CallTexts("CreateDevice");
      ASSERT_EQ(creations.size(), 2u);
      EXPECT_NE(creations[0].find("HAL"), std::string::npos) << creations[0];
      EXPECT_NE(creations[1].find("REF"), std::string::npos) << creations[1];
      EXPECT_NE(creations[1].find("windowed"), std::string::npos) << creations[1];
      EXPECT_TRUE(app->windowed);
      EXPECT_EQ(std::string(app->deviceStatsText).rfind("REF (simulated", 0), 0u) << app->deviceStatsText;
      EXPECT_FALSE(fatalShown) << "the fall-back warns, it does not end the program";
      EXPECT_EQ(BoxesShown(), (std::vector<Box>{{std::string(c.message) + kReference, MB_ICONWARNING}}));
    } else {
      EXPECT_EQ(hr, c.code);
      // No second attempt: the failure is reported as fatal straight away, with the code's own
      // message.
      EXPECT_EQ(script->Count("CreateDevice"), 1);
      EXPECT_TRUE(fatalShown);
      EXPECT_EQ(BoxesShown(), (std::vector<Box>{{std::string(c.message) + kFatal, MB_ICONERROR}}));
    }
  }
}

TEST_F(Lifecycle, TheNullReferenceDeviceWarnsAndCreationGoesOn) {
  // The flag is set on the hardware device's caps because that is the device Create picks here.
  // The notice follows the flag, not the device type.
  script->adapters[0].caps[D3DDEVTYPE_HAL].PrimitiveMiscCaps |= D3DPMISCCAPS_NULLREFERENCE;
  ASSERT_EQ(Create(), S_OK);
  const std::vector<Box> expected = {
      {"Warning: Nothing will be rendered.\nThe reference rendering device was selected, but your\ncomputer only "
       "has a reduced-functionality reference device\ninstalled.  Install the DirectX SDK to get the "
       "full\nreference device.\n",
       MB_ICONWARNING}};
  EXPECT_EQ(BoxesShown(), expected);
  EXPECT_NE(app->device, nullptr);
}

// Closing the program is not a failure to report: the operation that was
// showing the box stops, and the close path runs once.
TEST_F(Lifecycle, ClosingTheProgramDuringANoticeOrFallbackBoxJustCloses) {
  // Static, so that the lambdas in the table can use it without a capture. With a capture they
  // would not convert to plain function pointers.
  static constexpr char kNullReference[] = "Warning: Nothing will be rendered.";
  struct Case {
    const char* name;
    void (*arrange)(Lifecycle&);
    bool fromAltEnter;  // else during Create
    // Empty stands for the null-reference notice alone, which is checked by its opening words.
    // Otherwise the boxes must match in full.
    std::vector<Box> boxes;
  };
  const Case cases[] = {
      {"the null-reference notice while creating",
       [](Lifecycle& t) {
         t.script->adapters[0].caps[D3DDEVTYPE_HAL].PrimitiveMiscCaps |= D3DPMISCCAPS_NULLREFERENCE;
         t.CloseTheProgramDuringTheBox(kNullReference);
       },
       false, {}},
      {"the fall-back box while creating",
       [](Lifecycle& t) {
         t.script->FailNext("CreateDevice", D3DERR_NOTAVAILABLE);
         t.CloseTheProgramDuringTheBox(kGeneric);
       },
       false, {{std::string(kGeneric) + kReference, MB_ICONWARNING}}},
      {"the null-reference notice of Alt+Enter to the reference device",
       [](Lifecycle& t) {
         // The flag is on the reference device this time, so Create on the hardware device shows
         // no notice. It first appears when Alt+Enter moves to the reference device.
         t.script->adapters[0].caps[D3DDEVTYPE_REF].PrimitiveMiscCaps |= D3DPMISCCAPS_NULLREFERENCE;
         t.CloseTheProgramDuringTheBox(kNullReference);
       },
       true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    c.arrange(*this);
    if (c.fromAltEnter) {
      ASSERT_EQ(Create(), S_OK);
      UseReferenceDeviceInFullScreen();
      SendMessageA(app->mainWindow, WM_COMMAND, CmdSwitchDisplayKind, 0);
    } else {
      // Create must report that it did not finish, but which failure code it returns is left open.
      EXPECT_TRUE(FAILED(Create()));
    }
    std::vector<Box> boxes = BoxesShown();
    // The lines below read the first and last box, so an empty list has to end the test here.
    ASSERT_FALSE(boxes.empty());
    if (c.boxes.empty()) {
      EXPECT_EQ(boxes.size(), 1u) << "only the notice: " << boxes.back();
      EXPECT_EQ(boxes[0].text.rfind(kNullReference, 0), 0u) << boxes[0];
    } else {
      EXPECT_EQ(boxes, c.boxes);
    }
    EXPECT_FALSE(fatalShown);
    EXPECT_EQ(app->mainWindow, nullptr);
    EXPECT_EQ(app->direct3d, nullptr);
    EXPECT_EQ(app->CountOf("Shutdown"), 1);
    EXPECT_EQ(script->LiveDevices(), 0);
    DrainQueue();
    EXPECT_TRUE(sawQuit);
  }
}

TEST_F(Lifecycle, AFailingReferenceDeviceDoesNotFallBackAgain) {
  // An entry in failures applies to every call, so Restore fails on the hardware device and again
  // on the reference device. That makes two CreateDevice calls and no third.
  app->failures["RestoreDeviceResources"] = E_FAIL;
  EXPECT_EQ(Create(), E_FAIL);
  EXPECT_EQ(script->Count("CreateDevice"), 2);
  EXPECT_EQ(app->CountOf("Shutdown"), 1);
}

// A reset keeps the device, so the trace must describe the device, not the
// half that became current.
TEST_F(Lifecycle, TheTraceOfAResetNamesTheDevicesOwnVertexProcessing) {
  ASSERT_TRUE(kTraceOn);
  ASSERT_EQ(Create(), S_OK);
  // The test needs the two halves to differ. Full screen keeps pure hardware processing, while the
  // windowed half is changed to plain hardware and the device is rebuilt with it. After the switch
  // the current half says PURE_HARDWARE_VP, but the device is still HARDWARE_VP.
  ASSERT_EQ(app->settings.fullscreenHalf.vertexProcessing, VertexProcessingType::PURE_HARDWARE_VP);
  app->settings.windowedHalf.vertexProcessing = VertexProcessingType::HARDWARE_VP;
  app->CloseDevice();
  ASSERT_EQ(app->OpenDevice(), S_OK);

  // Capture starts after the device was rebuilt, so the text holds just what the switch itself
  // traces.
  testing::internal::CaptureStderr();
  SendMessageA(app->mainWindow, WM_COMMAND, CmdSwitchDisplayKind, 0);
  const std::string trace = testing::internal::GetCapturedStderr();
  // Guards the premise: had the switch created a new device, there would be no reset line to read.
  ASSERT_EQ(script->Count("Reset"), 1);
  ASSERT_FALSE(app->windowed);
  const size_t line = trace.find("device reset: ");
  ASSERT_NE(line, std::string::npos) << trace;
  // Cuts out that single line, so a match in another trace line cannot satisfy the checks. Without
  // a line end, substr runs to the end of the text.
  const std::string reset = trace.substr(line, trace.find('\n', line) - line);
  EXPECT_NE(reset.find("type=D3DDEVTYPE_HAL;"), std::string::npos) << reset;
  EXPECT_NE(reset.find("windowed=0;"), std::string::npos) << reset;
  EXPECT_NE(reset.find("vertexProcessing=HARDWARE_VP;"), std::string::npos) << reset;
}

TEST_F(Lifecycle, ClosingTwiceReleasesTheDeviceOnce) {
  ASSERT_EQ(Create(), S_OK);
  const size_t mark = app->log.size();
  app->CloseDevice();
  app->CloseDevice();
  // The second call must add no hooks, and the driver must count no misuse, such as a release of a
  // device already gone.
  EXPECT_EQ(LogSince(mark), (Log{"ReleaseDeviceResources", "DestroyDeviceResources"}));
  EXPECT_EQ(app->device, nullptr);
  EXPECT_EQ(script->Count("Misuse"), 0);
}

TEST_F(Lifecycle, ALeakedDeviceReferenceIsFatalAndTheCloseRunsOnce) {
  script->LeakDeviceReferences(1);
  ASSERT_EQ(Create(), S_OK);
  HWND window = app->mainWindow;
  // Closing finds the leaked reference and shows a fatal report, which itself closes the program.
  // The close path is thus entered from within itself, and the counts of one below show that it
  // runs once.
  SendMessageA(window, WM_CLOSE, 0, 0);
  EXPECT_TRUE(fatalShown);
  EXPECT_EQ(app->CountOf("Shutdown"), 1);
  EXPECT_EQ(app->CountOf("DestroyDeviceResources"), 1);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(app->device, nullptr);
  EXPECT_EQ(app->direct3d, nullptr);
  EXPECT_EQ(script->LiveDevices(), 1) << "the program released its own reference only, once";
  const std::vector<Box> expected = {{std::string("A D3D object has a non-zero reference\ncount (meaning things "
                                                  "were not properly\ncleaned up).") +
                                          kFatal,
                                      MB_ICONERROR}};
  EXPECT_EQ(BoxesShown(), expected);
  EXPECT_EQ(script->Count("Misuse"), 0);
  DrainQueue();
  EXPECT_TRUE(sawQuit);
}

TEST_F(Lifecycle, ALostDeviceIsResetWhenItMayBeAndDrawnOnTheNextPass) {
  ASSERT_EQ(Create(), S_OK);
  // Present fails with a code other than device lost. RunFrame still returns S_OK, and the next
  // frame goes on as usual.
  script->FailNext("Present", D3DERR_DRIVERINTERNALERROR);
  EXPECT_EQ(app->RunFrame(), S_OK);
  EXPECT_FALSE(app->deviceLost) << "only a lost device marks the device lost";

  script->LoseDevice();
  // The loss comes to light during this frame, which sets deviceLost but is no error for the loop.
  EXPECT_EQ(app->RunFrame(), S_OK);
  EXPECT_TRUE(app->deviceLost);

  size_t mark = app->log.size();
  EXPECT_EQ(app->RunFrame(), S_OK);
  EXPECT_TRUE(LogSince(mark).empty()) << "still lost: nothing happens";

  script->AllowReset();
  // A wrong format is planted so that the check after the reset can tell that it was read afresh
  // from the desktop.
  app->presentParams.BackBufferFormat = D3DFMT_R5G6B5;
  mark = app->log.size();
  EXPECT_EQ(app->RunFrame(), S_OK);
  EXPECT_EQ(LogSince(mark), (Log{"ReleaseDeviceResources", "RestoreDeviceResources"}));
  EXPECT_EQ(script->Count("Reset"), 1);
  EXPECT_TRUE(app->deviceLost) << "the flag clears on the next pass";
  EXPECT_EQ(app->presentParams.BackBufferFormat, D3DFMT_X8R8G8B8) << "windowed: the desktop format";

  mark = app->log.size();
  EXPECT_EQ(app->RunFrame(), S_OK);
  EXPECT_FALSE(app->deviceLost);
  EXPECT_EQ(LogSince(mark), (Log{"UpdateFrame", "DrawFrame"}));
}

// While lost, each empty pass sleeps: a spinning loop would burn the
// processor for the whole time. The close request comes from another
// thread, as the desktop's would.
TEST_F(Lifecycle, ALostDeviceLeavesTheProcessorIdle) {
  ASSERT_EQ(Create(), S_OK);
  script->LoseDevice();
  auto& host = platform::host::Headless();
  // Read before the thread starts, so the thread needs nothing but the host's event queue.
  const platform::host::WindowId window = host.LastCreatedWindow();
  std::thread desktop([&host, window] {
    std::this_thread::sleep_for(std::chrono::milliseconds(450));
    platform::host::Event close;
    close.type = platform::host::EventType::WindowCloseRequested;
    close.window = window;
    host.Push(close);
  });
  const std::clock_t before = std::clock();
  EXPECT_EQ(app->Run(), 0);
  // clock counts the processor time of the whole process, not elapsed time. A spinning loop would
  // use about 0.45 seconds until the close arrives, well over the limit of 0.2, while a sleeping
  // one uses next to none.
  const double cpuSeconds = static_cast<double>(std::clock() - before) / CLOCKS_PER_SEC;
  desktop.join();
  EXPECT_TRUE(app->deviceLost);
  EXPECT_LT(cpuSeconds, 0.2) << "the loop spun while the device was lost";
}

TEST_F(Lifecycle, AFailedResetEndsTheLoop) {
  ASSERT_EQ(Create(), S_OK);
  script->LoseDevice();
  // This pass notices the loss. The reset is tried on the next one, once the driver allows it.
  app->RunFrame();
  script->AllowReset();
  script->FailNext("Reset", D3DERR_DRIVERINTERNALERROR);
  EXPECT_EQ(app->RunFrame(), D3DERR_DRIVERINTERNALERROR);
}

TEST_F(Lifecycle, AFrameWithNoElapsedTimeIsSkippedAndSingleStepUpdatesOnce) {
  auto& host = static_cast<platform::host::HeadlessHost&>(platform::host::CurrentHost());
  ASSERT_EQ(Create(), S_OK);
  // With the manual clock, time stands still between frames unless the test advances it, so a
  // frame with no elapsed time can be made at will.
  host.UseManualClock(true);
  host.AdvanceClock(16);
  app->RunFrame();
  // The frame before used up the 16 milliseconds. The next one finds no time passed and must
  // neither call a hook nor present.
  const int presents = script->Count("Present");
  size_t mark = app->log.size();
  EXPECT_EQ(app->RunFrame(), S_OK);
  EXPECT_TRUE(LogSince(mark).empty());
  EXPECT_EQ(script->Count("Present"), presents);

  // With the animation stopped, singleStep asks for one update. The first of the three frames
  // below updates and clears it, and the other two just draw, which gives one UpdateFrame and
  // three DrawFrame entries.
  app->animating = false;
  app->singleStep = true;
  host.AdvanceClock(16);
  mark = app->log.size();
  app->RunFrame();
  const float steppedTime = app->appTime;
  host.AdvanceClock(16);
  app->RunFrame();
  // No time has passed: a still picture is drawn all the same.
  app->RunFrame();
  EXPECT_EQ(LogSince(mark), (Log{"UpdateFrame", "DrawFrame", "DrawFrame", "DrawFrame"}));
  EXPECT_FALSE(app->singleStep);
  EXPECT_EQ(app->appTime, steppedTime);
  // SetUp does not rebuild the host, so the real clock has to be put back for the tests that
  // follow.
  host.UseManualClock(false);
}

TEST_F(Lifecycle, AResetOfAStillPictureUpdatesItOnceWithTheClockHeld) {
  ASSERT_EQ(Create(), S_OK);
  app->animating = false;
  FrameTimer(TimerCommand::Stop);
  app->presentParams.BackBufferWidth = 300;
  ASSERT_EQ(app->ResetDevice(), S_OK);
  // The reset asks for one update, so that a still picture is computed again for the new back
  // buffer. The first frame below uses it up and the second just draws.
  EXPECT_TRUE(app->singleStep);
  const float heldTime = FrameTimer(TimerCommand::ReadAppTime);
  // Long enough for a running clock to move on, so equal readings show that it is stopped.
  Sleep(2);
  EXPECT_EQ(FrameTimer(TimerCommand::ReadAppTime), heldTime) << "Start then Stop: the clock is held";

  const size_t mark = app->log.size();
  app->RunFrame();
  app->RunFrame();
  EXPECT_EQ(LogSince(mark), (Log{"UpdateFrame", "DrawFrame", "DrawFrame"}));
  EXPECT_FALSE(app->singleStep);
}

TEST_F(Lifecycle, AFailingUpdateSkipsTheDrawAndClosesTheProgram) {
  // The first update succeeds and is drawn, the second fails before its draw: two updates, one
  // draw. Run still returns 0, because the program leaves by its ordinary close.
  app->nextResults["UpdateFrame"] = {S_OK, E_FAIL};
  ASSERT_EQ(Create(), S_OK);
  EXPECT_EQ(app->Run(), 0);
  EXPECT_EQ(app->CountOf("UpdateFrame"), 2);
  EXPECT_EQ(app->CountOf("DrawFrame"), 1);
  EXPECT_EQ(app->CountOf("Shutdown"), 1);
}

TEST_F(Lifecycle, AFrameDragResetsOnceAtTheEndAndAMoveResetsNothing) {
  ASSERT_EQ(Create(), S_OK);
  HWND window = app->mainWindow;
  RECT bounds;
  GetWindowRect(window, &bounds);

  SendMessageA(window, WM_ENTERSIZEMOVE, 0, 0);
  EXPECT_FALSE(app->active);
  // SWP_NOSIZE makes this a pure move, so the client size at the end of the bracket is unchanged
  // and no reset is due.
  SetWindowPos(window, nullptr, bounds.left + 40, bounds.top + 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  SendMessageA(window, WM_EXITSIZEMOVE, 0, 0);
  EXPECT_TRUE(app->active);
  EXPECT_EQ(script->Count("Reset"), 0);
  EXPECT_EQ(app->windowBounds.left, bounds.left + 40);

  const size_t mark = app->log.size();
  SendMessageA(window, WM_ENTERSIZEMOVE, 0, 0);
  // The window grows by 20, 40 and then 60 pixels. The size messages inside the bracket cause no
  // reset, and the single one at the end uses the last size.
  for (int step = 1; step <= 3; ++step)
    SetWindowPos(window, nullptr, 0, 0, bounds.right - bounds.left + 20 * step, bounds.bottom - bounds.top,
                 SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_EQ(script->Count("Reset"), 0) << "nothing happens during the drag";
  SendMessageA(window, WM_EXITSIZEMOVE, 0, 0);
  EXPECT_EQ(script->Count("Reset"), 1);
  EXPECT_EQ(LogSince(mark), (Log{"ReleaseDeviceResources", "RestoreDeviceResources"}));
  RECT client;
  GetClientRect(window, &client);
  EXPECT_EQ(app->backBufferDesc.Width, static_cast<UINT>(client.right));
  EXPECT_TRUE(app->active);
}

TEST_F(Lifecycle, MinimisingPausesAndRestoringReleasesThePauseOnce) {
  ASSERT_EQ(Create(), S_OK);
  HWND window = app->mainWindow;
  // The message is sent by hand and the window is not really resized, so its client size is the
  // same afterwards and restoring needs no reset.
  SendMessageA(window, WM_SIZE, SIZE_MINIMIZED, 0);
  EXPECT_FALSE(app->active);
  EXPECT_TRUE(app->minimized);
  SendMessageA(window, WM_SIZE, SIZE_RESTORED, 0);
  EXPECT_TRUE(app->active);
  EXPECT_FALSE(app->minimized);
  EXPECT_EQ(script->Count("Reset"), 0) << "same client size";
  // A second restore has no pause left to release. Releasing one anyway would unbalance
  // pauseCount, which must stay at 0.
  SendMessageA(window, WM_SIZE, SIZE_RESTORED, 0);
  EXPECT_EQ(pauseCount, 0);

  // Maximised straight from the task bar releases the minimising pause too.
  SendMessageA(window, WM_SIZE, SIZE_MINIMIZED, 0);
  EXPECT_FALSE(app->active);
  SendMessageA(window, WM_SIZE, SIZE_MAXIMIZED, 0);
  EXPECT_TRUE(app->active);
  EXPECT_FALSE(app->minimized);
  EXPECT_TRUE(app->maximized);
  EXPECT_EQ(pauseCount, 0);
}

TEST_F(Lifecycle, AltEnterOnTheSameDeviceResetsIntoFullScreenAndBack) {
  ASSERT_EQ(Create(), S_OK);
  HWND window = app->mainWindow;
  // Bounds, menu and style are noted before the switch, because going full screen takes the menu
  // off and replaces the style. The way back is compared with these.
  const RECT bounds = app->windowBounds;
  HMENU menu = GetMenu(window);
  const LONG windowedStyle = GetWindowLongA(window, GWL_STYLE);
  const size_t mark = app->log.size();

  SendMessageA(window, WM_COMMAND, CmdSwitchDisplayKind, 0);
  EXPECT_FALSE(app->windowed);
  EXPECT_FALSE(app->settings.windowed);
  // Still the one device from Create: both halves use the same device, so a reset is enough.
  EXPECT_EQ(script->Count("CreateDevice"), 1);
  EXPECT_EQ(script->Count("Reset"), 1);
  EXPECT_EQ(GetMenu(window), nullptr);
  EXPECT_EQ(app->savedMenu, menu);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)), static_cast<DWORD>(WS_POPUP | WS_SYSMENU | WS_VISIBLE));
  EXPECT_EQ(app->presentParams.Windowed, FALSE);
  EXPECT_EQ(app->presentParams.BackBufferWidth, app->settings.fullscreenHalf.displayMode.Width);
  EXPECT_TRUE(app->active);

  SendMessageA(window, WM_COMMAND, CmdSwitchDisplayKind, 0);
  EXPECT_TRUE(app->windowed);
  EXPECT_EQ(script->Count("Reset"), 2);
  EXPECT_EQ(GetMenu(window), menu);
  RECT now;
  GetWindowRect(window, &now);
  EXPECT_EQ(now.left, bounds.left);
  EXPECT_EQ(now.right - now.left, bounds.right - bounds.left);
  // Two resets give two Release and Restore pairs. Destroy and Create are absent because the
  // device lives through both switches.
  EXPECT_EQ(LogSince(mark), (Log{"ReleaseDeviceResources", "RestoreDeviceResources", "ReleaseDeviceResources",
                                 "RestoreDeviceResources"}));
  EXPECT_EQ(pauseCount, 0);
  EXPECT_EQ(GetWindowLongA(window, GWL_STYLE), windowedStyle) << "the frame comes back with the window";

  // Back in a window, a drag of the frame resizes the back buffer again.
  SendMessageA(window, WM_ENTERSIZEMOVE, 0, 0);
  // The width grows by 40 within the bracket, so its end must cause the third reset.
  SetWindowPos(window, nullptr, 0, 0, now.right - now.left + 40, now.bottom - now.top, SWP_NOMOVE | SWP_NOZORDER);
  SendMessageA(window, WM_EXITSIZEMOVE, 0, 0);
  EXPECT_EQ(script->Count("Reset"), 3);
  RECT client;
  GetClientRect(window, &client);
  EXPECT_EQ(app->presentParams.BackBufferWidth, static_cast<UINT>(client.right));
}

// A window manager reports a window it made full screen "no longer
// maximised" late, and the window hears SIZE_RESTORED at its pre-maximise
// size: as on the platform, where a full-screen window cannot be resized,
// that is no size for the full-screen back buffer (a Reset at it finds no
// such display mode and ends the program). Back in a window, it is where
// it was.
TEST_F(Lifecycle, InFullScreenTheWindowsSizeIsNoBackBufferSize) {
  ASSERT_EQ(Create(), S_OK);
  HWND window = app->mainWindow;
  auto& host = platform::host::Headless();
  const platform::host::WindowId hostWindow = host.LastCreatedWindow();
  // The host puts its events in a queue, so DrainQueue has to run before the app knows that it is
  // maximised.
  host.UserMaximize(hostWindow);
  DrainQueue();
  ASSERT_TRUE(app->maximized);
  RECT maximised;
  GetWindowRect(window, &maximised);
  // Maximising may have caused a reset of its own, so the later check counts from here and not
  // from zero.
  const int resets = script->Count("Reset");

  SendMessageA(window, WM_COMMAND, CmdSwitchDisplayKind, 0);
  ASSERT_FALSE(app->windowed);
  const UINT fullWidth = app->presentParams.BackBufferWidth;
  host.UserRestore(hostWindow);  // the late report
  DrainQueue();
  EXPECT_EQ(script->Count("Reset"), resets + 1) << "only Alt+Enter's own";
  EXPECT_EQ(app->presentParams.BackBufferWidth, fullWidth);
  EXPECT_TRUE(BoxesShown().empty());

  SendMessageA(window, WM_COMMAND, CmdSwitchDisplayKind, 0);
  EXPECT_TRUE(app->windowed);
  RECT now;
  GetWindowRect(window, &now);
  EXPECT_EQ(now.left, maximised.left);
  EXPECT_EQ(now.top, maximised.top);
  EXPECT_EQ(now.right - now.left, maximised.right - maximised.left);
}

// A full-screen window covers the display; minimised (the focus went to
// another program) and restored, it hears its full-screen size again,
// which must not become the windowed place Alt+Enter goes back to.
TEST_F(Lifecycle, AfterAFullScreenMinimiseAltEnterGoesBackWhereTheWindowWas) {
  ASSERT_EQ(Create(), S_OK);
  HWND window = app->mainWindow;
  auto& host = platform::host::Headless();
  const platform::host::WindowId hostWindow = host.LastCreatedWindow();
  RECT windowed;
  GetWindowRect(window, &windowed);
  SendMessageA(window, WM_COMMAND, CmdSwitchDisplayKind, 0);
  ASSERT_FALSE(app->windowed);
  const platform::host::Rect display = host.Display(0).bounds;
  // Gives the window the full display size, so that the minimise and restore below report that
  // size to the app.
  SetWindowPos(window, HWND_TOPMOST, display.x, display.y, display.width, display.height, SWP_NOACTIVATE);
  host.UserMinimize(hostWindow);
  DrainQueue();
  host.UserRestore(hostWindow);
  DrainQueue();
  SendMessageA(window, WM_COMMAND, CmdSwitchDisplayKind, 0);
  EXPECT_TRUE(app->windowed);
  RECT now;
  GetWindowRect(window, &now);
  EXPECT_EQ(now.left, windowed.left);
  EXPECT_EQ(now.top, windowed.top);
  EXPECT_EQ(now.right - now.left, windowed.right - windowed.left);
  EXPECT_EQ(now.bottom - now.top, windowed.bottom - windowed.top);
}

TEST_F(Lifecycle, AltEnterToAnotherDeviceTypeRebuildsTheDevice) {
  ASSERT_EQ(Create(), S_OK);
  // Makes the two halves name different device types, which is what rules out a plain reset.
  UseReferenceDeviceInFullScreen();
  const size_t mark = app->log.size();

  SendMessageA(app->mainWindow, WM_COMMAND, CmdSwitchDisplayKind, 0);
  EXPECT_EQ(script->Count("Reset"), 0);
  EXPECT_EQ(script->Count("CreateDevice"), 2);
  EXPECT_EQ(LogSince(mark), (Log{"ReleaseDeviceResources", "DestroyDeviceResources", "CreateDeviceResources",
                                 "RestoreDeviceResources"}));
  EXPECT_FALSE(app->windowed);
}

TEST_F(Lifecycle, AFailedSwitchToFullScreenReturnsToTheWindowAndIsFatal) {
  ASSERT_EQ(Create(), S_OK);
  HWND window = app->mainWindow;
  // The window has already been prepared for full screen when the reset fails, so the app has to
  // go back to windowed before it reports.
  script->FailNext("Reset", D3DERR_NOTAVAILABLE);
  SendMessageA(window, WM_COMMAND, CmdSwitchDisplayKind, 0);
  EXPECT_TRUE(fatalShown);
  EXPECT_EQ(BoxesShown(), (std::vector<Box>{{std::string("Could not reset the Direct3D device.") + kFatal, MB_ICONERROR}}))
      << "one box: the command's own report stays silent";
  // Both the app's state and the stored settings must say windowed again.
  EXPECT_TRUE(app->windowed);
  EXPECT_TRUE(app->settings.windowed);
  EXPECT_FALSE(IsWindow(window)) << "the fatal report closed the program";
  EXPECT_EQ(app->CountOf("Shutdown"), 1);
}

TEST_F(Lifecycle, EscapeClosesThroughTheExitCommand) {
  ASSERT_EQ(Create(), S_OK);
  HWND window = app->mainWindow;
  // The command is sent directly, without a key press. The close is complete when SendMessage
  // returns, so the window can be checked at once. WM_QUIT is posted and has to be drained first.
  EXPECT_EQ(SendMessageA(window, WM_COMMAND, CmdExit, 0), 0);
  EXPECT_FALSE(IsWindow(window));
  DrainQueue();
  EXPECT_TRUE(sawQuit);
}

TEST_F(Lifecycle, PaintWhilePausedRedrawsTheWindowedFrame) {
  ASSERT_EQ(Create(), S_OK);
  app->SetPaused(true);
  const int presents = script->Count("Present");
  SendMessageA(app->mainWindow, WM_PAINT, 0, 0);
  // Create draws nothing itself, so this one DrawFrame comes from the paint.
  EXPECT_EQ(app->CountOf("DrawFrame"), 1);
  EXPECT_EQ(script->Count("Present"), presents + 1);
  app->SetPaused(false);
  SendMessageA(app->mainWindow, WM_PAINT, 0, 0);
  EXPECT_EQ(app->CountOf("DrawFrame"), 1) << "while active the loop draws, not the paint";
}

}  // namespace
