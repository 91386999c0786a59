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
    app = std::make_unique<ChoosingApp>();
    app->catalog.needsDepthBuffer = true;
    ASSERT_EQ(app->Create(GetModuleHandleA(nullptr)), S_OK);
  }
  void TearDown() override {
    platform::host::Headless().SetIdleHandler(nullptr);
    if (app->mainWindow != nullptr) SendMessageA(app->mainWindow, WM_CLOSE, 0, 0);
    // The close posts the quit message: taken here, it cannot end the next test's dialog.
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    scripted::Uninstall();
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
  AnswerDialogWith(IDOK);
  SendMessageA(app->mainWindow, WM_COMMAND, 40002, 0);
  EXPECT_EQ(script->Count("CreateDevice"), 2);
  EXPECT_NE(app->device, nullptr);
  EXPECT_TRUE(app->active);
}

}  // namespace
