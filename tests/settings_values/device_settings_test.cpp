// The two halves of the settings record and the accessors that follow the
// `windowed` flag.
#include <gtest/gtest.h>

#include "settings/device_settings.h"

namespace {

// Checks a settings record that holds a windowed and a full-screen half at once, with one flag
// choosing the half that the accessors read and the setters write. The fixture gives the two
// halves different combos, modes, formats and intervals, so a value taken from the wrong half
// fails a comparison. The tests then flip the flag, write through the setters or alter copies, and
// look at what changed and what stayed. The last test works without the fixture: it builds a small
// tree of heap records and asks HalfCanOpen which combinations of adapter, device and combo may
// open.
class DeviceSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    windowedCombo.adapterOrdinal = 1;
    windowedCombo.deviceType = D3DDEVTYPE_HAL;
    windowedCombo.backBufferFormat = D3DFMT_X8R8G8B8;
    windowedCombo.windowed = true;
    fullscreenCombo.adapterOrdinal = 0;
    fullscreenCombo.deviceType = D3DDEVTYPE_REF;
    fullscreenCombo.backBufferFormat = D3DFMT_R5G6B5;

    settings.windowed = true;
    // The initialisers go by position, so their order must follow the half's fields. The adapter
    // and device pointers stay null here, so the ordinal and device type expected below can only
    // come from the combo.
    settings.windowedHalf = {nullptr, nullptr, &windowedCombo, {800, 600, 60, D3DFMT_X8R8G8B8},
                             D3DFMT_D16, D3DMULTISAMPLE_NONE, 0,
                             VertexProcessingType::HARDWARE_VP, D3DPRESENT_INTERVAL_IMMEDIATE};
    settings.fullscreenHalf = {nullptr, nullptr, &fullscreenCombo, {1024, 768, 85, D3DFMT_R5G6B5},
                               D3DFMT_D24S8, D3DMULTISAMPLE_4_SAMPLES, 2,
                               VertexProcessingType::SOFTWARE_VP, D3DPRESENT_INTERVAL_DEFAULT};
  }

  // The settings keep bare pointers to these two combos, so the combos must live as long as the
  // settings are used.
  DeviceCombo windowedCombo;
  DeviceCombo fullscreenCombo;
  DeviceSettings settings;
};

TEST_F(DeviceSettingsTest, AccessorsReadTheHalfTheFlagSelects) {
  EXPECT_EQ(settings.CurrentCombo(), &windowedCombo);
  EXPECT_EQ(settings.CurrentAdapterOrdinal(), 1u);
  EXPECT_EQ(settings.CurrentDeviceType(), D3DDEVTYPE_HAL);
  EXPECT_EQ(settings.CurrentBackBufferFormat(), D3DFMT_X8R8G8B8);
  EXPECT_EQ(settings.CurrentDisplayMode().Width, 800u);
  EXPECT_EQ(settings.CurrentPresentInterval(), D3DPRESENT_INTERVAL_IMMEDIATE);

  // Only the flag changes; the same calls must now answer from the other half, for example ordinal
  // 0 instead of 1.
  settings.windowed = false;
  EXPECT_EQ(settings.CurrentCombo(), &fullscreenCombo);
  EXPECT_EQ(settings.CurrentAdapterOrdinal(), 0u);
  EXPECT_EQ(settings.CurrentDeviceType(), D3DDEVTYPE_REF);
  EXPECT_EQ(settings.CurrentBackBufferFormat(), D3DFMT_R5G6B5);
  EXPECT_EQ(settings.CurrentDisplayMode().RefreshRate, 85u);
  EXPECT_EQ(settings.CurrentDepthFormat(), D3DFMT_D24S8);
  EXPECT_EQ(settings.CurrentMultisampleType(), D3DMULTISAMPLE_4_SAMPLES);
  EXPECT_EQ(settings.CurrentMultisampleQuality(), 2u);
  EXPECT_EQ(settings.CurrentVertexProcessing(), VertexProcessingType::SOFTWARE_VP);
}

TEST_F(DeviceSettingsTest, SettersChangeOnlyTheCurrentHalf) {
  settings.SetCurrentMultisampleType(D3DMULTISAMPLE_2_SAMPLES);
  settings.SetCurrentMultisampleQuality(1);
  settings.SetCurrentDepthFormat(D3DFMT_D32);
  settings.SetCurrentVertexProcessing(VertexProcessingType::PURE_HARDWARE_VP);
  settings.SetCurrentPresentInterval(D3DPRESENT_INTERVAL_ONE);
  // Reading the fields directly shows which half was written; a getter that picked the same wrong
  // half as its setter would hide the mistake.
  EXPECT_EQ(settings.windowedHalf.multisampleType, D3DMULTISAMPLE_2_SAMPLES);
  EXPECT_EQ(settings.windowedHalf.multisampleQuality, 1u);
  EXPECT_EQ(settings.windowedHalf.depthFormat, D3DFMT_D32);
  EXPECT_EQ(settings.windowedHalf.vertexProcessing, VertexProcessingType::PURE_HARDWARE_VP);
  EXPECT_EQ(settings.windowedHalf.presentInterval, D3DPRESENT_INTERVAL_ONE);

  // The other half must still hold its SetUp values, such as four samples at quality 2.
  settings.windowed = false;
  EXPECT_EQ(settings.CurrentMultisampleType(), D3DMULTISAMPLE_4_SAMPLES);
  EXPECT_EQ(settings.CurrentMultisampleQuality(), 2u);
  EXPECT_EQ(settings.CurrentDepthFormat(), D3DFMT_D24S8);
  EXPECT_EQ(settings.CurrentVertexProcessing(), VertexProcessingType::SOFTWARE_VP);
  EXPECT_EQ(settings.CurrentPresentInterval(), D3DPRESENT_INTERVAL_DEFAULT);
}

TEST_F(DeviceSettingsTest, CopyIsEqualUntilAnyFieldDiffers) {
  const DeviceSettings copy = settings;
  EXPECT_TRUE(copy == settings);

  DeviceSettings changed = settings;
  // The flag still selects the windowed half, so this difference sits in the unselected one:
  // equality has to compare both halves, down to the nested display mode.
  changed.fullscreenHalf.displayMode.Format = D3DFMT_X8R8G8B8;
  EXPECT_FALSE(changed == settings);
  // Starting again from the original leaves exactly one difference for each comparison.
  changed = settings;
  changed.windowed = false;
  EXPECT_FALSE(changed == settings);
  changed = settings;
  changed.windowedHalf.presentInterval = D3DPRESENT_INTERVAL_DEFAULT;
  EXPECT_FALSE(changed == settings);
}

// A small tree: one adapter with a HAL record (a windowed combo) and a REF
// record (a full-screen combo). The records own what they hold, so the
// tree is built on the heap and freed through the adapter.
struct SmallTree {
  // The member initialisers below run before this body, so every record already exists when it is
  // linked in.
  SmallTree() {
    adapter->devices = new ItemArray(ItemArray::ByPointer, 0);
    for (DeviceRecord* record : {hal, ref}) {
      record->combos = new ItemArray(ItemArray::ByPointer, 0);
      adapter->devices->Append(record);
    }
    // Only this combo gets the flag set; the full-screen one keeps its default.
    halWindowed->windowed = true;
    hal->combos->Append(halWindowed);
    ref->combos->Append(refFullScreen);
  }
  ~SmallTree() {
    delete adapter;
    // This adapter is linked to nothing, so deleting the first one does not reach it.
    delete otherAdapter;
  }
  AdapterRecord* adapter = new AdapterRecord;
  AdapterRecord* otherAdapter = new AdapterRecord;
  DeviceRecord* hal = new DeviceRecord;
  DeviceRecord* ref = new DeviceRecord;
  DeviceCombo* halWindowed = new DeviceCombo;
  DeviceCombo* refFullScreen = new DeviceCombo;
};

TEST(HalfCanOpen, OnlyRecordsThatBelongTogetherAndAComboOfTheWayOpen) {
  SmallTree tree;
  struct Case {
    const char* what;
    AdapterRecord* adapter;
    DeviceRecord* device;
    DeviceCombo* combo;
    bool windowedWay;
    bool opens;
  };
  const Case cases[] = {
      {"a windowed half as the initial choice fills it", tree.adapter, tree.hal, tree.halWindowed, true, true},
      {"a full-screen half", tree.adapter, tree.ref, tree.refFullScreen, false, true},
      {"never filled", nullptr, nullptr, nullptr, true, false},
      {"no combo", tree.adapter, tree.hal, nullptr, true, false},
      {"the REF device with the HAL device's combo", tree.adapter, tree.ref, tree.halWindowed, true, false},
      {"a device record of another adapter", tree.otherAdapter, tree.hal, tree.halWindowed, true, false},
      {"a windowed combo for full screen", tree.adapter, tree.hal, tree.halWindowed, false, false},
  };
  for (const Case& c : cases) {
    // Value initialisation zeroes the remaining fields, so the rows differ only in their three
    // pointers and the requested way.
    DeviceSettingsHalf half{};
    half.adapter = c.adapter;
    half.device = c.device;
    half.combo = c.combo;
    EXPECT_EQ(HalfCanOpen(half, c.windowedWay), c.opens) << c.what;
  }
}

}  // namespace
