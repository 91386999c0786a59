// The settings dialog on the headless host and the scripted driver: the
// lists it offers after its cascade, the display-kind switch, OK and Cancel.
//
// The dialog runs its own modal loop. The host's idle handler runs when that
// loop has nothing left to do, which is after every posted selection change
// has been handled: each idle call performs the next step of a script and
// wakes the wait so that the loop takes what the step posted.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "framework/render_app.h"
#include "platform/backends/headless/d3d/scripted_driver.h"
#include "platform/backends/headless/headless_host.h"
#include "platform/win32/ui/message_box_capture.h"
#include "settings/settings_dialog.h"

namespace scripted = platform::d3d9::scripted;

namespace {

class ChoosingApp : public RenderApp {};

std::vector<std::string> ComboTexts(HWND dialog, int id) {
  HWND combo = GetDlgItem(dialog, id);
  std::vector<std::string> texts;
  const LRESULT count = SendMessageA(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    char text[256] = {};
    SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    texts.emplace_back(text);
  }
  return texts;
}

std::string SelectedText(HWND dialog, int id) {
  HWND combo = GetDlgItem(dialog, id);
  const LRESULT index = SendMessageA(combo, CB_GETCURSEL, 0, 0);
  if (index < 0) return "";
  char text[256] = {};
  SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
  return text;
}

// Selects by text as a user would: the selection, then its notification.
void ChooseText(HWND dialog, int id, const std::string& text) {
  HWND combo = GetDlgItem(dialog, id);
  const std::vector<std::string> texts = ComboTexts(dialog, id);
  for (size_t i = 0; i < texts.size(); ++i) {
    if (texts[i] != text) continue;
    SendMessageA(combo, CB_SETCURSEL, i, 0);
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
    return;
  }
  ADD_FAILURE() << "no item \"" << text << "\" in " << id;
}

void ClickRadio(HWND dialog, int id) {
  CheckDlgButton(dialog, IDC_WINDOW, id == IDC_WINDOW ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, IDC_FULLSCREEN, id == IDC_FULLSCREEN ? BST_CHECKED : BST_UNCHECKED);
  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

class SettingsDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pauseCount = 0;
    fatalShown = false;
    script = scripted::Install();
    app = std::make_unique<ChoosingApp>();
    app->catalog.needsDepthBuffer = true;
    app->direct3d = Direct3DCreate9(31);
    ASSERT_NE(app->direct3d, nullptr);
    app->catalog.direct3d = app->direct3d;
    ASSERT_EQ(app->catalog.BuildCatalog(), S_OK);
    ASSERT_EQ(app->PickInitialSettings(), S_OK);
  }
  void TearDown() override {
    platform::host::Headless().SetIdleHandler(nullptr);
    app->direct3d->Release();
    scripted::Uninstall();
  }

  // Shows the dialog and runs `steps` one per idle pass; a script that
  // never ends the dialog is cancelled so that the test cannot hang.
  INT_PTR Show(SettingsDialog& dialog, std::vector<std::function<void(HWND)>> steps) {
    size_t next = 0;
    int idlePasses = 0;
    platform::host::Headless().SetIdleHandler([&] {
      HWND window = dialog.dialogWindow;
      if (window == nullptr) return;
      if (next < steps.size())
        steps[next++](window);
      else if (++idlePasses > 20)
        PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
      // What a step posts is in the window system's queue, not the host's:
      // the wait must return to let the dialog's loop take it.
      platform::host::Headless().Wake();
    });
    return dialog.ShowModal(nullptr);
  }

  static void PressOk(HWND dialog) { PostMessageA(dialog, WM_COMMAND, IDOK, 0); }
  static void PressCancel(HWND dialog) { PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0); }

  std::shared_ptr<scripted::Script> script;
  std::unique_ptr<ChoosingApp> app;  // made in SetUp, after the pause count is reset
};

TEST_F(SettingsDialogTest, OkAtOnceGivesBackTheSettingsInForce) {
  SettingsDialog dialog(&app->catalog, &app->settings);
  ASSERT_EQ(Show(dialog, {PressOk}), IDOK);
  DeviceSettings out = {};
  dialog.CopySettingsOut(&out);
  EXPECT_TRUE(out == app->settings);
}

TEST_F(SettingsDialogTest, WindowedShowsTheDesktopModeInThreeDisabledBoxes) {
  SettingsDialog dialog(&app->catalog, &app->settings);
  Show(dialog, {[](HWND d) {
                  EXPECT_EQ(SelectedText(d, IDC_ADAPTER_COMBO), "Scripted Adapter");
                  EXPECT_EQ(SelectedText(d, IDC_DEVICE_COMBO), "D3DDEVTYPE_HAL");
                  EXPECT_EQ(IsDlgButtonChecked(d, IDC_WINDOW), static_cast<UINT>(BST_CHECKED));
                  EXPECT_EQ(ComboTexts(d, IDC_ADAPTERFORMAT_COMBO), std::vector<std::string>{"D3DFMT_X8R8G8B8"});
                  EXPECT_EQ(ComboTexts(d, IDC_RESOLUTION_COMBO), std::vector<std::string>{"1024 by 768"});
                  EXPECT_EQ(ComboTexts(d, IDC_REFRESHRATE_COMBO), std::vector<std::string>{"60 Hz"});
                  for (int id : {IDC_ADAPTERFORMAT_COMBO, IDC_RESOLUTION_COMBO, IDC_REFRESHRATE_COMBO})
                    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, id))) << id;
                  EXPECT_FALSE(SelectedText(d, IDC_BACKBUFFERFORMAT_COMBO).empty());
                  EXPECT_FALSE(SelectedText(d, IDC_DEPTHSTENCILBUFFERFORMAT_COMBO).empty());
                  EXPECT_FALSE(SelectedText(d, IDC_VERTEXPROCESSING_COMBO).empty());
                },
                PressCancel});
}

TEST_F(SettingsDialogTest, FullscreenListsEachFormatResolutionAndRateOnce) {
  SettingsDialog dialog(&app->catalog, &app->settings);
  Show(dialog, {[](HWND d) { ClickRadio(d, IDC_FULLSCREEN); },
                [](HWND d) {
                  const auto formats = ComboTexts(d, IDC_ADAPTERFORMAT_COMBO);
                  EXPECT_EQ(std::set<std::string>(formats.begin(), formats.end()).size(), formats.size());
                  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, IDC_RESOLUTION_COMBO)));
                  const auto resolutions = ComboTexts(d, IDC_RESOLUTION_COMBO);
                  EXPECT_EQ(resolutions, (std::vector<std::string>{"640 by 480", "800 by 600", "1024 by 768"}));
                  ChooseText(d, IDC_RESOLUTION_COMBO, "800 by 600");
                },
                [](HWND d) {
                  EXPECT_EQ(ComboTexts(d, IDC_REFRESHRATE_COMBO), (std::vector<std::string>{"60 Hz", "85 Hz"}));
                  ChooseText(d, IDC_REFRESHRATE_COMBO, "85 Hz");
                },
                PressOk});
  DeviceSettings out = {};
  dialog.CopySettingsOut(&out);
  EXPECT_FALSE(out.windowed);
  EXPECT_EQ(out.fullscreenHalf.displayMode.Width, 800u);
  EXPECT_EQ(out.fullscreenHalf.displayMode.Height, 600u);
  EXPECT_EQ(out.fullscreenHalf.displayMode.RefreshRate, 85u);
  ASSERT_NE(out.fullscreenHalf.combo, nullptr);
  EXPECT_FALSE(out.fullscreenHalf.combo->windowed);
}

// A card with 2-sample multisampling at three quality levels that D16
// depth buffers cannot share.
HRESULT TwoSamplesExceptWithD16(const scripted::CheckArgs& args, DWORD* qualityLevels) {
  DWORD levels = 0;
  if (args.multiSample == D3DMULTISAMPLE_NONE) levels = 1;
  if (args.multiSample == D3DMULTISAMPLE_2_SAMPLES && args.format != D3DFMT_D16) levels = 3;
  if (levels == 0) return D3DERR_NOTAVAILABLE;
  if (qualityLevels != nullptr) *qualityLevels = levels;
  return D3D_OK;
}

class MultisampleDialogTest : public SettingsDialogTest {
 protected:
  void SetUp() override {
    pauseCount = 0;
    fatalShown = false;
    script = scripted::Install();
    script->checkMultiSample = TwoSamplesExceptWithD16;
    app = std::make_unique<ChoosingApp>();
    app->catalog.needsDepthBuffer = true;
    app->direct3d = Direct3DCreate9(31);
    app->catalog.direct3d = app->direct3d;
    ASSERT_EQ(app->catalog.BuildCatalog(), S_OK);
    ASSERT_EQ(app->PickInitialSettings(), S_OK);
  }
};

TEST_F(MultisampleDialogTest, ConflictsHideTypesAndQualitiesRunFromZeroToCountMinusOne) {
  const auto depthTexts = [](HWND d) { return ComboTexts(d, IDC_DEPTHSTENCILBUFFERFORMAT_COMBO); };
  SettingsDialog dialog(&app->catalog, &app->settings);
  Show(dialog, {[&](HWND d) {
                  const auto depths = depthTexts(d);
                  ASSERT_GE(depths.size(), 2u);
                  ASSERT_EQ(depths[0], "D3DFMT_D16");
                  ChooseText(d, IDC_DEPTHSTENCILBUFFERFORMAT_COMBO, "D3DFMT_D16");
                },
                [&](HWND d) {
                  EXPECT_EQ(ComboTexts(d, IDC_MULTISAMPLE_COMBO), std::vector<std::string>{"D3DMULTISAMPLE_NONE"});
                  EXPECT_EQ(ComboTexts(d, IDC_MULTISAMPLE_QUALITY_COMBO), std::vector<std::string>{"0"});
                  ChooseText(d, IDC_DEPTHSTENCILBUFFERFORMAT_COMBO, depthTexts(d)[1]);
                },
                [&](HWND d) {
                  EXPECT_EQ(ComboTexts(d, IDC_MULTISAMPLE_COMBO),
                            (std::vector<std::string>{"D3DMULTISAMPLE_NONE", "D3DMULTISAMPLE_2_SAMPLES"}));
                  ChooseText(d, IDC_MULTISAMPLE_COMBO, "D3DMULTISAMPLE_2_SAMPLES");
                },
                [&](HWND d) {
                  EXPECT_EQ(ComboTexts(d, IDC_MULTISAMPLE_QUALITY_COMBO),
                            (std::vector<std::string>{"0", "1", "2"}));
                  ChooseText(d, IDC_MULTISAMPLE_QUALITY_COMBO, "2");
                },
                PressOk});
  DeviceSettings out = {};
  dialog.CopySettingsOut(&out);
  EXPECT_EQ(out.windowedHalf.multisampleType, D3DMULTISAMPLE_2_SAMPLES);
  EXPECT_EQ(out.windowedHalf.multisampleQuality, 2u);
}

// Settings in force that are the first item of no list, on a machine with a
// 0 Hz mode, a repeated mode and a device that only runs full screen: each
// list must come up on the remembered value, not merely on its first item.
//
// The machine: a 1024x768 X8R8G8B8 desktop at 60 Hz; modes in X8R8G8B8 and
// R5G6B5, 800x600 in R5G6B5 at 0, 60 (reported twice) and 75 Hz; a HAL
// device with the usual combos and a REF device with full-screen ones only;
// no multisampling but 2 samples at three quality levels.
class RememberedSettingsDialog : public SettingsDialogTest {
 public:
  void SetUp() override {
    pauseCount = 0;
    fatalShown = false;
    script = scripted::Install();
    scripted::AdapterScript& adapter = script->adapters[0];
    adapter.modes.clear();
    for (UINT width : {640u, 800u, 1024u}) adapter.modes[X8].push_back({width, width * 3 / 4, 60, X8});
    adapter.modes[R5] = {{640, 480, 60, R5}, {800, 600, 0, R5}, {800, 600, 60, R5}, {800, 600, 60, R5},
                         {800, 600, 75, R5}};
    const scripted::CheckRule standard = script->checkDeviceType;
    script->checkDeviceType = [standard](const scripted::CheckArgs& a) {
      if (a.deviceType == D3DDEVTYPE_REF && a.windowed) return D3DERR_NOTAVAILABLE;
      return standard(a);
    };
    script->checkMultiSample = [](const scripted::CheckArgs& a, DWORD* levels) {
      const DWORD count = a.multiSample == D3DMULTISAMPLE_NONE ? 1 : a.multiSample == D3DMULTISAMPLE_2_SAMPLES ? 3 : 0;
      if (count == 0) return D3DERR_NOTAVAILABLE;
      if (levels != nullptr) *levels = count;
      return D3D_OK;
    };
    app = std::make_unique<ChoosingApp>();
    app->direct3d = Direct3DCreate9(31);
    ASSERT_NE(app->direct3d, nullptr);
    app->catalog.direct3d = app->direct3d;
  }

  static constexpr D3DFORMAT X8 = D3DFMT_X8R8G8B8;
  static constexpr D3DFORMAT R5 = D3DFMT_R5G6B5;

  // The records of the combo (type, adapter format, back buffer, way) on adapter 0.
  DeviceSettingsHalf HalfOn(D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT backBuffer, bool windowed) {
    DeviceSettingsHalf half{};
    half.adapter = RecordAt<AdapterRecord>(app->catalog.adapters, 0);
    for (UINT d = 0; d < half.adapter->devices->Size(); ++d) {
      DeviceRecord* record = RecordAt<DeviceRecord>(half.adapter->devices, d);
      if (record->deviceType != type) continue;
      half.device = record;
      for (UINT c = 0; c < record->combos->Size(); ++c) {
        DeviceCombo* combo = RecordAt<DeviceCombo>(record->combos, c);
        if (combo->adapterFormat == adapterFormat && combo->backBufferFormat == backBuffer &&
            combo->windowed == windowed)
          half.combo = combo;
      }
    }
    EXPECT_NE(half.combo, nullptr);
    return half;
  }

  // Builds the catalogue and the settings in force: no value is the first
  // of its list.
  DeviceSettings Build(bool needsDepthBuffer) {
    app->catalog.needsDepthBuffer = needsDepthBuffer;
    EXPECT_EQ(app->catalog.BuildCatalog(), S_OK);
    DeviceSettings start{};
    start.windowed = true;
    start.windowedHalf = HalfOn(D3DDEVTYPE_HAL, X8, X8, true);  // after A8R8G8B8
    start.windowedHalf.displayMode = {1024, 768, 60, X8};
    start.windowedHalf.depthFormat = D3DFMT_D24S8;                 // after D16 and D24X8
    start.windowedHalf.multisampleType = D3DMULTISAMPLE_2_SAMPLES;  // after NONE
    start.windowedHalf.multisampleQuality = 2;
    start.windowedHalf.vertexProcessing = VertexProcessingType::HARDWARE_VP;  // after PURE_HARDWARE_VP
    start.windowedHalf.presentInterval = D3DPRESENT_INTERVAL_ONE;           // after IMMEDIATE, DEFAULT
    start.fullscreenHalf = HalfOn(D3DDEVTYPE_HAL, R5, R5, false);  // after the X8R8G8B8 formats
    start.fullscreenHalf.displayMode = {800, 600, 75, R5};          // after 640x480; after 0 and 60 Hz
    start.fullscreenHalf.depthFormat = D3DFMT_D32;
    start.fullscreenHalf.multisampleType = D3DMULTISAMPLE_2_SAMPLES;
    start.fullscreenHalf.multisampleQuality = 1;
    start.fullscreenHalf.vertexProcessing = VertexProcessingType::SOFTWARE_VP;
    start.fullscreenHalf.presentInterval = D3DPRESENT_INTERVAL_TWO;
    return start;
  }
};

using Texts = std::vector<std::string>;

// What a list shows: its items and the selected one.
struct Shown {
  int id;
  Texts items;  // empty: not checked
  std::string selected;
};

void ExpectShown(HWND d, const std::vector<Shown>& lists) {
  for (const Shown& list : lists) {
    SCOPED_TRACE(list.id);
    if (!list.items.empty()) {
      EXPECT_EQ(ComboTexts(d, list.id), list.items);
    }
    EXPECT_EQ(SelectedText(d, list.id), list.selected);
  }
}

TEST_F(RememberedSettingsDialog, EveryListStartsOnTheRememberedValue) {
  using Step = std::function<void(HWND)>;
  struct Case {
    const char* name;
    bool needsDepthBuffer;
    std::vector<Step> steps;  // then OK
    void (*expect)(DeviceSettings& settings, RememberedSettingsDialog& t);  // from the settings in force
  };
  const std::vector<Shown> windowedLists = {
      {IDC_DEVICE_COMBO, {"D3DDEVTYPE_HAL", "D3DDEVTYPE_REF"}, "D3DDEVTYPE_HAL"},
      {IDC_BACKBUFFERFORMAT_COMBO, {}, "D3DFMT_X8R8G8B8"},
      {IDC_DEPTHSTENCILBUFFERFORMAT_COMBO, {"D3DFMT_D16", "D3DFMT_D24X8", "D3DFMT_D24S8", "D3DFMT_D32"}, "D3DFMT_D24S8"},
      {IDC_MULTISAMPLE_COMBO, {"D3DMULTISAMPLE_NONE", "D3DMULTISAMPLE_2_SAMPLES"}, "D3DMULTISAMPLE_2_SAMPLES"},
      {IDC_MULTISAMPLE_QUALITY_COMBO, {"0", "1", "2"}, "2"},
      {IDC_VERTEXPROCESSING_COMBO, {"PURE_HARDWARE_VP", "HARDWARE_VP", "SOFTWARE_VP"}, "HARDWARE_VP"},
      {IDC_PRESENTINTERVAL_COMBO,
       {"D3DPRESENT_INTERVAL_IMMEDIATE", "D3DPRESENT_INTERVAL_DEFAULT", "D3DPRESENT_INTERVAL_ONE"},
       "D3DPRESENT_INTERVAL_ONE"},
  };
  const std::vector<Shown> fullscreenLists = {
      {IDC_ADAPTERFORMAT_COMBO, {"D3DFMT_X8R8G8B8", "D3DFMT_R5G6B5"}, "D3DFMT_R5G6B5"},
      {IDC_RESOLUTION_COMBO, {"640 by 480", "800 by 600"}, "800 by 600"},
      {IDC_REFRESHRATE_COMBO, {"Default Rate", "60 Hz", "75 Hz"}, "75 Hz"},
      {IDC_BACKBUFFERFORMAT_COMBO, {"D3DFMT_R5G6B5"}, "D3DFMT_R5G6B5"},
      {IDC_DEPTHSTENCILBUFFERFORMAT_COMBO, {}, "D3DFMT_D32"},
      {IDC_MULTISAMPLE_QUALITY_COMBO, {"0", "1", "2"}, "1"},
      {IDC_VERTEXPROCESSING_COMBO, {}, "SOFTWARE_VP"},
      {IDC_PRESENTINTERVAL_COMBO, {}, "D3DPRESENT_INTERVAL_TWO"},
  };
  const Case cases[] = {
      // The full-screen half's 800x600 at 75 Hz differs from the desktop, so
      // the windowed boxes' own announcements must leave it alone.
      {"windowed, OK at once",
       true,
       {[&](HWND d) {
         EXPECT_EQ(IsDlgButtonChecked(d, IDC_WINDOW), static_cast<UINT>(BST_CHECKED));
         EXPECT_EQ(ComboTexts(d, IDC_REFRESHRATE_COMBO), Texts{"60 Hz"});
         ExpectShown(d, windowedLists);
       }},
       [](DeviceSettings&, RememberedSettingsDialog&) {}},
      {"full screen preselects the half's format, resolution and rate",
       true,
       {[](HWND d) { ClickRadio(d, IDC_FULLSCREEN); }, [&](HWND d) { ExpectShown(d, fullscreenLists); }},
       [](DeviceSettings& s, RememberedSettingsDialog&) { s.windowed = false; }},
      {"a 0 Hz mode is the default rate",
       true,
       {[](HWND d) { ClickRadio(d, IDC_FULLSCREEN); },
        [](HWND d) { ChooseText(d, IDC_REFRESHRATE_COMBO, "Default Rate"); }},
       [](DeviceSettings& s, RememberedSettingsDialog&) {
         s.windowed = false;
         s.fullscreenHalf.displayMode.RefreshRate = 0;
       }},
      // The device choice lands in the half in force when it is made, the
      // windowed one; the REF device then moves the dialog to full screen.
      {"a full-screen-only device cannot be windowed",
       true,
       {[](HWND d) { ChooseText(d, IDC_DEVICE_COMBO, "D3DDEVTYPE_REF"); },
        [](HWND d) {
          EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDC_WINDOW)));
          EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, IDC_FULLSCREEN)));
          EXPECT_EQ(IsDlgButtonChecked(d, IDC_FULLSCREEN), static_cast<UINT>(BST_CHECKED));
          EXPECT_EQ(IsDlgButtonChecked(d, IDC_WINDOW), static_cast<UINT>(BST_UNCHECKED));
          EXPECT_EQ(SelectedText(d, IDC_ADAPTERFORMAT_COMBO), "D3DFMT_R5G6B5");
          EXPECT_EQ(SelectedText(d, IDC_REFRESHRATE_COMBO), "75 Hz");
        }},
       [](DeviceSettings& s, RememberedSettingsDialog& t) {
         const DeviceSettingsHalf ref = t.HalfOn(D3DDEVTYPE_REF, R5, R5, false);
         s.windowed = false;
         s.windowedHalf.device = ref.device;
         s.fullscreenHalf.device = ref.device;
         s.fullscreenHalf.combo = ref.combo;
       }},
      {"without a depth buffer the depth box is not used",
       false,
       {[](HWND d) {
         ExpectShown(d, {{IDC_DEPTHSTENCILBUFFERFORMAT_COMBO, {"(not used)"}, "(not used)"},
                         {IDC_MULTISAMPLE_COMBO, {"D3DMULTISAMPLE_NONE", "D3DMULTISAMPLE_2_SAMPLES"},
                          "D3DMULTISAMPLE_2_SAMPLES"},
                         {IDC_VERTEXPROCESSING_COMBO, {}, "HARDWARE_VP"},
                         {IDC_PRESENTINTERVAL_COMBO, {}, "D3DPRESENT_INTERVAL_ONE"}});
         EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDC_DEPTHSTENCILBUFFERFORMAT_COMBO)));
       }},
       [](DeviceSettings&, RememberedSettingsDialog&) {}},  // the depth format in force is kept
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    const DeviceSettings start = Build(c.needsDepthBuffer);
    SettingsDialog dialog(&app->catalog, &start);
    std::vector<Step> steps = c.steps;
    steps.push_back(PressOk);
    ASSERT_EQ(Show(dialog, steps), IDOK);
    DeviceSettings expected = start;
    c.expect(expected, *this);
    DeviceSettings out{};
    dialog.CopySettingsOut(&out);
    EXPECT_TRUE(out.windowed == expected.windowed);
    EXPECT_TRUE(out.windowedHalf == expected.windowedHalf) << "windowed half";
    EXPECT_TRUE(out.fullscreenHalf == expected.fullscreenHalf)
        << "full-screen half: " << out.fullscreenHalf.displayMode.Width << "x"
        << out.fullscreenHalf.displayMode.Height << " at " << out.fullscreenHalf.displayMode.RefreshRate;
  }
}

TEST_F(SettingsDialogTest, CancelChangesNothingAfterManyChanges) {
  const DeviceSettings before = app->settings;
  SettingsDialog dialog(&app->catalog, &app->settings);
  EXPECT_EQ(Show(dialog, {[](HWND d) { ClickRadio(d, IDC_FULLSCREEN); },
                          [](HWND d) { ChooseText(d, IDC_RESOLUTION_COMBO, "640 by 480"); },
                          [](HWND d) { ClickRadio(d, IDC_WINDOW); }, PressCancel}),
            IDCANCEL);
  EXPECT_TRUE(app->settings == before);
}

// F2 on a running program: the framework pauses, leaves full screen first,
// shows the dialog over the window and rebuilds the device only on OK.
class DisplaySettingsCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    pauseCount = 0;
    fatalShown = false;
    currentSettingsDialog = nullptr;
    script = scripted::Install();
    platform::win32::ui::ClearShownMessageBoxes();
    app = std::make_unique<ChoosingApp>();
    app->catalog.needsDepthBuffer = true;
  }
  // After a test has changed the machine.
  void Start() { ASSERT_EQ(app->Create(GetModuleHandleA(nullptr)), S_OK); }

  void TearDown() override {
    platform::host::Headless().SetIdleHandler(nullptr);
    if (app->mainWindow != nullptr) SendMessageA(app->mainWindow, WM_CLOSE, 0, 0);
    // The close posts the quit message: taken here, it cannot end the next test's dialog.
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    scripted::Uninstall();
  }

  // Runs `steps` in the dialog, one per settled cascade.
  void DriveDialog(std::vector<std::function<void(HWND)>> steps) {
    platform::host::Headless().SetIdleHandler([steps, next = size_t{0}]() mutable {
      if (currentSettingsDialog == nullptr || currentSettingsDialog->dialogWindow == nullptr) return;
      HWND dialog = currentSettingsDialog->dialogWindow;
      if (!IsWindow(dialog)) return;
      if (next < steps.size())
        steps[next++](dialog);
      else
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
      platform::host::Headless().Wake();
    });
  }

  // Answers the dialog with `button` once its cascade has settled.
  void AnswerDialogWith(int button) {
    platform::host::Headless().SetIdleHandler([this, button] {
      if (currentSettingsDialog == nullptr || currentSettingsDialog->dialogWindow == nullptr) return;
      if (!IsWindow(currentSettingsDialog->dialogWindow)) return;
      sawPausedWindowed = !app->active && app->windowed;
      PostMessageA(currentSettingsDialog->dialogWindow, WM_COMMAND, button, 0);
      platform::host::Headless().Wake();
    });
  }

  std::shared_ptr<scripted::Script> script;
  std::unique_ptr<ChoosingApp> app;  // made in SetUp, after the pause count is reset
  bool sawPausedWindowed = false;
};

TEST_F(DisplaySettingsCommand, FromFullScreenTheDialogOpensOverTheWindowAndCancelStaysWindowed) {
  Start();
  SendMessageA(app->mainWindow, WM_COMMAND, 40003, 0);
  ASSERT_FALSE(app->windowed);
  const int creations = script->Count("CreateDevice");

  AnswerDialogWith(IDCANCEL);
  EXPECT_EQ(SendMessageA(app->mainWindow, WM_COMMAND, 40002, 0), 0);
  EXPECT_TRUE(sawPausedWindowed);
  EXPECT_TRUE(app->windowed);
  EXPECT_EQ(script->Count("CreateDevice"), creations) << "cancel changes no device";
  EXPECT_TRUE(app->active);
}

TEST_F(DisplaySettingsCommand, OkRebuildsTheDeviceWithTheChoice) {
  Start();
  AnswerDialogWith(IDOK);
  SendMessageA(app->mainWindow, WM_COMMAND, 40002, 0);
  EXPECT_EQ(script->Count("CreateDevice"), 2);
  EXPECT_NE(app->device, nullptr);
  EXPECT_TRUE(app->active);
}

// A choice from which no device can be made is refused before the device
// in force is closed: the program goes on with it and says why.
TEST_F(DisplaySettingsCommand, AChoiceWithoutAComboOfItsDeviceKeepsTheDeviceInForce) {
  struct Case {
    const char* name;
    void (*arrange)(scripted::Script&);
    std::vector<std::function<void(HWND)>> steps;  // then OK
  };
  const Case cases[] = {
      // No combo renders into a window on an X1R5G5B5 desktop: the program
      // starts full screen and the windowed half is never filled.
      {"Windowed chosen where the windowed half was never filled",
       [](scripted::Script& s) { s.adapters[0].desktop.Format = D3DFMT_X1R5G5B5; },
       {[](HWND d) { ClickRadio(d, IDC_WINDOW); }}},
      // The reference device renders into a window only from R5G6B5: on the
      // X8R8G8B8 desktop it has no windowed combo, and the half keeps the
      // HAL device's.
      {"a device type without a combo for the desktop",
       [](scripted::Script& s) {
         const scripted::CheckRule standard = s.checkDeviceType;
         s.checkDeviceType = [standard](const scripted::CheckArgs& a) {
           if (a.deviceType == D3DDEVTYPE_REF && (!a.windowed || a.adapterFormat != D3DFMT_R5G6B5))
             return D3DERR_NOTAVAILABLE;
           return standard(a);
         };
       },
       {[](HWND d) { ChooseText(d, IDC_DEVICE_COMBO, "D3DDEVTYPE_REF"); }}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    c.arrange(*script);
    Start();
    const DeviceSettings before = app->settings;
    const bool windowedBefore = app->windowed;
    std::vector<std::function<void(HWND)>> steps = c.steps;
    steps.push_back([](HWND d) { PostMessageA(d, WM_COMMAND, IDOK, 0); });
    DriveDialog(steps);
    SendMessageA(app->mainWindow, WM_COMMAND, 40002, 0);

    EXPECT_EQ(script->Count("CreateDevice"), 1) << "no device is made from the choice";
    EXPECT_NE(app->device, nullptr);
    EXPECT_TRUE(app->settings == before);
    EXPECT_EQ(app->windowed, windowedBefore);
    EXPECT_TRUE(app->active);
    EXPECT_FALSE(fatalShown);
    const auto& boxes = platform::win32::ui::ShownMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Could not find any compatible Direct3D\ndevices.");
    EXPECT_EQ(boxes[0].flags & MB_ICONMASK, static_cast<UINT>(MB_ICONWARNING));
  }
}

// --- The combo box helpers, on a plain window with one drop-down list ------

int commandsHandled = 0;
LRESULT CALLBACK CountingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) ++commandsHandled;
  return DefWindowProcA(window, message, wParam, lParam);
}

class ComboHelpers : public ::testing::Test {
 protected:
  static constexpr int kId = IDC_ADAPTERFORMAT_COMBO;

  void SetUp() override {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = CountingProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "ComboHelpersParent";
    RegisterClassA(&windowClass);
    parent = CreateWindowA("ComboHelpersParent", "combo", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(parent, nullptr);
    combo = CreateWindowA("COMBOBOX", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | WS_VSCROLL, 10, 10, 200, 100,
                          parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kId)), GetModuleHandleA(nullptr),
                          nullptr);
    ASSERT_NE(combo, nullptr);
    helpers.dialogWindow = parent;
    commandsHandled = 0;
  }
  void TearDown() override { DestroyWindow(parent); }

  // The selection announcements waiting in the queue, taken out.
  int TakePostedSelectionChanges() {
    int count = 0;
    MSG msg;
    while (PeekMessageA(&msg, parent, WM_COMMAND, WM_COMMAND, PM_REMOVE)) {
      EXPECT_EQ(msg.wParam, MAKEWPARAM(kId, CBN_SELCHANGE));
      EXPECT_EQ(msg.lParam, reinterpret_cast<LPARAM>(combo));
      ++count;
    }
    return count;
  }
  LRESULT Selection() const { return SendMessageA(combo, CB_GETCURSEL, 0, 0); }

  DeviceCatalog catalog;
  DeviceSettings settings{};
  SettingsDialog helpers{&catalog, &settings};
  HWND parent = nullptr;
  HWND combo = nullptr;
};

TEST_F(ComboHelpers, SelectingByDataTakesTheFirstMatchAndPostsOneAnnouncement) {
  helpers.AddComboItem(kId, 7, "seven");
  helpers.AddComboItem(kId, 9, "nine");
  helpers.AddComboItem(kId, 9, "nine again");
  EXPECT_EQ(helpers.ComboItemCount(kId), 3);
  EXPECT_FALSE(helpers.ComboHasSelection(kId));
  EXPECT_EQ(helpers.SelectedComboData(kId), 0u) << "nothing selected";

  helpers.SelectComboItemByData(kId, 9);
  EXPECT_EQ(Selection(), 1);
  EXPECT_EQ(helpers.SelectedComboData(kId), 9u);
  EXPECT_EQ(commandsHandled, 0) << "posted, not sent";
  EXPECT_EQ(TakePostedSelectionChanges(), 1);

  helpers.SelectComboItemByData(kId, 5);
  EXPECT_EQ(Selection(), 1) << "no item carries 5: the selection stays";
  EXPECT_EQ(TakePostedSelectionChanges(), 0);

  helpers.SelectComboItemByIndex(kId, 2);
  EXPECT_EQ(Selection(), 2);
  EXPECT_EQ(commandsHandled, 0);
  EXPECT_EQ(TakePostedSelectionChanges(), 1);

  helpers.ClearCombo(kId);
  EXPECT_EQ(helpers.ComboItemCount(kId), 0);
  EXPECT_EQ(helpers.SelectedComboData(kId), 0u) << "an empty list";
}

TEST_F(ComboHelpers, TextsAreComparedCaseSensitivelyAndOnlyBelow200Characters) {
  const std::string fits(199, 'f');
  const std::string tooLong(200, 'l');
  helpers.AddComboItem(kId, 1, "D3DFMT_X8R8G8B8");
  helpers.AddComboItem(kId, 2, fits.c_str());
  helpers.AddComboItem(kId, 3, tooLong.c_str());
  EXPECT_TRUE(helpers.ComboHasText(kId, "D3DFMT_X8R8G8B8"));
  EXPECT_FALSE(helpers.ComboHasText(kId, "d3dfmt_x8r8g8b8"));
  EXPECT_FALSE(helpers.ComboHasText(kId, "D3DFMT_X8R8G8B"));
  EXPECT_TRUE(helpers.ComboHasText(kId, fits.c_str()));
  EXPECT_FALSE(helpers.ComboHasText(kId, tooLong.c_str()));
}

}  // namespace
