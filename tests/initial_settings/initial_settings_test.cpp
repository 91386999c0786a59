// The initial device choice on described machines: which combo each half
// gets, with which options, and which half starts.
#include <gtest/gtest.h>

#include <vector>

#include "framework/initial_settings.h"
#include "framework/render_app.h"
#include "test_machine.h"

namespace {

using catalog_test::AdapterDescription;
using catalog_test::DeviceTypeDescription;
using catalog_test::Machine;
using catalog_test::MachineDirect3D;

constexpr D3DFORMAT X8 = D3DFMT_X8R8G8B8;
constexpr D3DFORMAT A8 = D3DFMT_A8R8G8B8;
constexpr D3DFORMAT R5 = D3DFMT_R5G6B5;
constexpr D3DFORMAT X1 = D3DFMT_X1R5G5B5;

// Flags the application's device check saw, and one it refuses.
struct CheckingApp : RenderApp {
  std::vector<DWORD> flagsSeen;
  DWORD refusedFlags = 0xFFFFFFFF;
  HRESULT CheckDevice(const D3DCAPS9*, DWORD flags, D3DFORMAT) override {
    flagsSeen.push_back(flags);
    return flags == refusedFlags ? E_FAIL : S_OK;
  }
};

// An application whose catalogue is built from a described machine.
struct Fixture {
  explicit Fixture(Machine machine, bool needsDepth = false) : d3d(std::move(machine)) {
    app.direct3d = d3d.direct3d();
    app.catalog.direct3d = d3d.direct3d();
    app.catalog.deviceCheck = RenderApp::CheckDeviceRelay;
    app.catalog.needsDepthBuffer = needsDepth;
    built = app.catalog.BuildCatalog();
  }
  MachineDirect3D d3d;
  CheckingApp app;
  HRESULT built = E_UNEXPECTED;
};

void ExpectCombo(const DeviceSettingsHalf& half, D3DDEVTYPE type, UINT ordinal,
                 D3DFORMAT adapterFormat, D3DFORMAT backBuffer, bool windowed) {
  ASSERT_NE(half.combo, nullptr);
  EXPECT_EQ(half.combo->deviceType, type);
  EXPECT_EQ(half.combo->adapterOrdinal, ordinal);
  EXPECT_EQ(half.combo->adapterFormat, adapterFormat);
  EXPECT_EQ(half.combo->backBufferFormat, backBuffer);
  EXPECT_EQ(half.combo->windowed, windowed);
  // The three pointers of a half agree.
  ASSERT_NE(half.device, nullptr);
  ASSERT_NE(half.adapter, nullptr);
  EXPECT_EQ(half.device->deviceType, type);
  EXPECT_EQ(half.adapter->ordinal, ordinal);
}

// HAL and REF on one adapter, A8R8G8B8 and X8R8G8B8 back buffers on an
// X8R8G8B8 desktop of 1024x768 at 85 Hz.
Machine TwoDeviceMachine() {
  Machine machine;
  AdapterDescription& adapter = machine.adapters[0];
  adapter.desktop = {1024, 768, 85, X8};
  adapter.modes = {{800, 600, 60, X8}, {1024, 768, 60, X8}, {1024, 768, 85, X8}};
  adapter.deviceTypes = {
      {D3DDEVTYPE_HAL, D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE,
       D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE},
      {D3DDEVTYPE_REF, 0, D3DPRESENT_INTERVAL_ONE}};
  machine.deviceType = [](UINT, D3DDEVTYPE, D3DFORMAT adapterFormat, D3DFORMAT backBuffer, bool) {
    return adapterFormat == X8 && (backBuffer == A8 || backBuffer == X8);
  };
  machine.depthFormat = [](UINT, D3DDEVTYPE, D3DFORMAT, D3DFORMAT depth) {
    return depth == D3DFMT_D24S8 || depth == D3DFMT_D32;
  };
  return machine;
}

TEST(InitialSettings, StartsWindowedOnTheFirstHalComboWithMatchingFormats) {
  Fixture f(TwoDeviceMachine(), true);
  ASSERT_EQ(f.built, S_OK);
  ASSERT_EQ(f.app.PickInitialSettings(), S_OK);
  const DeviceSettings& s = f.app.settings;
  EXPECT_TRUE(s.windowed);

  // A8R8G8B8 comes first in the catalogue, but its formats differ.
  ExpectCombo(s.windowedHalf, D3DDEVTYPE_HAL, 0, X8, X8, true);
  EXPECT_EQ(s.windowedHalf.displayMode.Width, 1024u);
  EXPECT_EQ(s.windowedHalf.displayMode.RefreshRate, 85u);
  EXPECT_EQ(s.windowedHalf.displayMode.Format, X8);
  EXPECT_EQ(s.windowedHalf.depthFormat, D3DFMT_D24S8);
  EXPECT_EQ(s.windowedHalf.multisampleType, D3DMULTISAMPLE_NONE);
  EXPECT_EQ(s.windowedHalf.multisampleQuality, 0u);
  EXPECT_EQ(s.windowedHalf.vertexProcessing, VertexProcessingType::PURE_HARDWARE_VP);
  EXPECT_EQ(s.windowedHalf.presentInterval, D3DPRESENT_INTERVAL_IMMEDIATE);

  // The full-screen half is filled too: the desktop mode, the default interval.
  ExpectCombo(s.fullscreenHalf, D3DDEVTYPE_HAL, 0, X8, X8, false);
  EXPECT_EQ(s.fullscreenHalf.displayMode.Width, 1024u);
  EXPECT_EQ(s.fullscreenHalf.displayMode.Height, 768u);
  EXPECT_EQ(s.fullscreenHalf.displayMode.RefreshRate, 85u);
  EXPECT_EQ(s.fullscreenHalf.presentInterval, D3DPRESENT_INTERVAL_DEFAULT);
  EXPECT_EQ(s.fullscreenHalf.vertexProcessing, VertexProcessingType::PURE_HARDWARE_VP);
}

TEST(InitialSettings, StartFullScreenPrefersTheFullScreenHalf) {
  Fixture f(TwoDeviceMachine());
  f.app.startFullScreen = true;
  ASSERT_EQ(f.app.PickInitialSettings(), S_OK);
  EXPECT_FALSE(f.app.settings.windowed);
  ExpectCombo(f.app.settings.windowedHalf, D3DDEVTYPE_HAL, 0, X8, X8, true);
}

TEST(InitialSettings, ADesktopNoDeviceRendersToInAWindowStartsFullScreen) {
  Machine machine = TwoDeviceMachine();
  machine.adapters[0].desktop = {1024, 768, 85, X1};  // no mode, so no combo, in X1R5G5B5
  Fixture f(machine);
  ASSERT_EQ(f.app.PickInitialSettings(), S_OK);
  EXPECT_FALSE(f.app.settings.windowed);
  EXPECT_EQ(f.app.settings.windowedHalf.combo, nullptr);
  // No combo matches the desktop, so the first full-screen combo stays.
  ExpectCombo(f.app.settings.fullscreenHalf, D3DDEVTYPE_HAL, 0, X8, A8, false);
  // The desktop's size and rate still pick the mode, in the combo's format.
  const D3DDISPLAYMODE mode = f.app.settings.fullscreenHalf.displayMode;
  EXPECT_EQ(mode.Width, 1024u);
  EXPECT_EQ(mode.RefreshRate, 85u);
  EXPECT_EQ(mode.Format, X8);
}

TEST(InitialSettings, OnlyTheReferenceDeviceStillGivesAChoice) {
  Machine machine = TwoDeviceMachine();
  machine.adapters[0].deviceTypes = {{D3DDEVTYPE_REF, 0, D3DPRESENT_INTERVAL_ONE}};
  Fixture f(machine);
  ASSERT_EQ(f.app.PickInitialSettings(), S_OK);
  EXPECT_TRUE(f.app.settings.windowed);
  // Without a HAL combo the first usable combo wins, formats or not.
  ExpectCombo(f.app.settings.windowedHalf, D3DDEVTYPE_REF, 0, X8, A8, true);
  ExpectCombo(f.app.settings.fullscreenHalf, D3DDEVTYPE_REF, 0, X8, A8, false);
  EXPECT_EQ(f.app.settings.windowedHalf.presentInterval, D3DPRESENT_INTERVAL_DEFAULT);
  EXPECT_EQ(f.app.settings.windowedHalf.vertexProcessing, VertexProcessingType::SOFTWARE_VP);
}

TEST(InitialSettings, NothingUsableLeavesTheSettingsAlone) {
  Machine machine = TwoDeviceMachine();
  machine.deviceType = [](UINT, D3DDEVTYPE, D3DFORMAT, D3DFORMAT, bool) { return false; };
  Fixture f(machine);
  f.app.settings.windowed = true;
  ASSERT_EQ(f.app.PickInitialSettings(), AppError::NoUsableDevice);
  EXPECT_TRUE(f.app.settings.windowed);
  EXPECT_EQ(f.app.settings.windowedHalf.combo, nullptr);
  EXPECT_EQ(f.app.settings.fullscreenHalf.combo, nullptr);
}

TEST(InitialSettings, TheReferenceFallbackPicksAWindowedReferenceCombo) {
  Fixture f(TwoDeviceMachine());
  ASSERT_TRUE(f.app.PickWindowedSettings(false, true));
  EXPECT_TRUE(f.app.settings.windowed);
  ExpectCombo(f.app.settings.windowedHalf, D3DDEVTYPE_REF, 0, X8, A8, true);
  EXPECT_EQ(f.app.settings.fullscreenHalf.combo, nullptr);
}

TEST(InitialSettings, WindowedChoiceLivesOnTheDefaultAdaptersDesktop) {
  // Adapter 0 offers only the reference device; adapter 1 a HAL whose only
  // combos convert formats, then one that does not, on adapter 2.
  Machine machine;
  machine.adapters.resize(3);
  machine.adapters[0].desktop = {1280, 1024, 75, X8};
  machine.adapters[0].deviceTypes = {{D3DDEVTYPE_REF, 0, 0}};
  machine.adapters[1].desktop = {800, 600, 60, R5};
  machine.adapters[1].modes = {{800, 600, 60, X8}, {800, 600, 60, R5}};
  machine.adapters[2].modes = {{1024, 768, 60, X8}};
  machine.deviceType = [](UINT adapter, D3DDEVTYPE, D3DFORMAT adapterFormat, D3DFORMAT backBuffer,
                          bool) {
    if (adapter == 1) return adapterFormat == X8 && (backBuffer == A8 || backBuffer == R5);
    return adapterFormat == X8 && backBuffer == A8;
  };
  Fixture f(machine);
  ASSERT_TRUE(f.app.PickWindowedSettings(false, false));
  // REF first, replaced by the first HAL combo; a later HAL combo whose
  // formats differ does not replace it.
  ExpectCombo(f.app.settings.windowedHalf, D3DDEVTYPE_HAL, 1, X8, A8, true);
  // The window is on adapter 0's desktop whichever adapter renders.
  EXPECT_EQ(f.app.settings.windowedHalf.displayMode.Width, 1280u);
  EXPECT_EQ(f.app.settings.windowedHalf.displayMode.RefreshRate, 75u);
}

TEST(InitialSettings, TheWindowedSearchEndsAtTheFirstHalComboWithMatchingFormats) {
  // Two adapters that render alike: the first one's combo is kept.
  Machine machine = TwoDeviceMachine();
  machine.adapters.push_back(machine.adapters[0]);
  machine.adapters[1].description = "Second";
  Fixture f(machine);
  ASSERT_TRUE(f.app.PickWindowedSettings(false, false));
  ExpectCombo(f.app.settings.windowedHalf, D3DDEVTYPE_HAL, 0, X8, X8, true);
}

TEST(InitialSettings, FullScreenPrefersAHalComboMatchingItsAdaptersDesktop) {
  // Adapter 0 renders only R5G6B5 under an X8R8G8B8 desktop; adapter 1
  // renders X8R8G8B8 (into A8R8G8B8) under its X8R8G8B8 desktop.
  Machine machine;
  machine.adapters.resize(2);
  machine.adapters[0].modes = {{1024, 768, 60, R5}};
  machine.adapters[1].modes = {{800, 600, 60, X8}, {1024, 768, 75, X8}};
  machine.deviceType = [](UINT, D3DDEVTYPE, D3DFORMAT adapterFormat, D3DFORMAT backBuffer,
                          bool windowed) {
    if (windowed) return false;
    return adapterFormat == R5 ? backBuffer == R5 : backBuffer == A8;
  };
  Fixture f(machine);
  ASSERT_TRUE(f.app.PickFullScreenSettings(false, false));
  EXPECT_FALSE(f.app.settings.windowed);
  ExpectCombo(f.app.settings.fullscreenHalf, D3DDEVTYPE_HAL, 1, X8, A8, false);
  // Adapter 1's desktop (1024x768 at 60 Hz) has no exact mode: its width wins.
  EXPECT_EQ(f.app.settings.fullscreenHalf.displayMode.RefreshRate, 75u);
  EXPECT_FALSE(f.app.PickWindowedSettings(false, false));
}

TEST(DeviceCheckRelay, TheApplicationSeesCreationFlagsAndCanVetoPureHardware) {
  Machine machine = TwoDeviceMachine();
  machine.adapters[0].deviceTypes.resize(1);  // HAL with pure device
  machine.deviceType = [](UINT, D3DDEVTYPE, D3DFORMAT adapterFormat, D3DFORMAT backBuffer, bool windowed) {
    return adapterFormat == X8 && backBuffer == X8 && windowed;
  };
  MachineDirect3D d3d(machine);
  CheckingApp app;
  app.refusedFlags = D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE;
  app.catalog.direct3d = d3d.direct3d();
  app.catalog.deviceCheck = RenderApp::CheckDeviceRelay;
  app.catalog.allowMixedVertexProcessing = true;
  ASSERT_EQ(app.catalog.BuildCatalog(), S_OK);
  EXPECT_EQ(app.flagsSeen, (std::vector<DWORD>{0x50, 0x40, 0x80, 0x20}));

  auto* adapter = RecordAt<AdapterRecord>(app.catalog.adapters, 0);
  auto* device = RecordAt<DeviceRecord>(adapter->devices, 0);
  auto* combo = RecordAt<DeviceCombo>(device->combos, 0);
  using VP = VertexProcessingType;
  ASSERT_EQ(combo->vertexProcessingTypes->Size(), 3u);
  EXPECT_EQ(ValueAt<VP>(combo->vertexProcessingTypes, 0), VP::HARDWARE_VP);
  EXPECT_EQ(ValueAt<VP>(combo->vertexProcessingTypes, 1), VP::MIXED_VP);
  EXPECT_EQ(ValueAt<VP>(combo->vertexProcessingTypes, 2), VP::SOFTWARE_VP);
}

}  // namespace
