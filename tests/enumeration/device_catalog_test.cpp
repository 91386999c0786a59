// Building the catalogue from a described machine: which records exist, in
// which order, and what each combo offers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <vector>

#include "enumeration/device_catalog.h"
#include "helpers/allocation_gate.h"
#include "test_machine.h"

namespace {

using catalog_test::AdapterDescription;
using catalog_test::DeviceTypeDescription;
using catalog_test::Machine;
using catalog_test::MachineDirect3D;

// Checks DeviceCatalog by giving it a described Direct3D machine and reading back the tree it
// builds: adapters, their devices, and the combos with their lists. A test fills in a Machine,
// whose callbacks answer the support questions, and Built runs BuildCatalog on it, with an
// optional configure step to set constraints first. Values and CombosOf then turn lists into
// vectors that can be compared whole. The final test works differently: it refuses allocations one
// by one through a gate, while the replaced operator new and delete count live blocks against the
// tree.
constexpr D3DFORMAT X8 = D3DFMT_X8R8G8B8;
constexpr D3DFORMAT A8 = D3DFMT_A8R8G8B8;
constexpr D3DFORMAT R5 = D3DFMT_R5G6B5;
constexpr D3DFORMAT X1 = D3DFMT_X1R5G5B5;
constexpr D3DFORMAT A1 = D3DFMT_A1R5G5B5;
constexpr D3DFORMAT A2 = D3DFMT_A2R10G10B10;

// Copies a list into a vector so that the whole of it, order included, can be compared in one
// expectation. Value must be the type the list was filled with, since ItemArray names no element
// type; an empty list gives an empty vector.
template <typename Value>
std::vector<Value> Values(ItemArray* list) {
  std::vector<Value> values;
  for (UINT i = 0; i < list->Size(); ++i) values.push_back(ValueAt<Value>(list, i));
  return values;
}

// The three fields the tests use to tell one combo from another. Lists such as the depth formats
// are left out, so equal keys don't mean equal combos.
struct ComboKey {
  D3DFORMAT adapterFormat;
  D3DFORMAT backBufferFormat;
  bool windowed;
  bool operator==(const ComboKey&) const = default;
};

// Keeps the order of the device's list, so comparing the result checks the order in which combos
// stand as well as which exist.
std::vector<ComboKey> CombosOf(DeviceRecord* device) {
  std::vector<ComboKey> keys;
  for (UINT i = 0; i < device->combos->Size(); ++i) {
    DeviceCombo* combo = RecordAt<DeviceCombo>(device->combos, i);
    keys.push_back({combo->adapterFormat, combo->backBufferFormat, combo->windowed});
  }
  return keys;
}

// A catalogue built from a machine, owning both.
struct Built {
  // Runs the build inside the constructor, after the constraints are set, so a test only looks at
  // result and the tree. configure is a plain function pointer: a lambda passed here can't
  // capture, and null keeps the default constraints.
  explicit Built(Machine machine, void (*configure)(DeviceCatalog&) = nullptr)
      : d3d(std::move(machine)) {
    catalog.direct3d = d3d.direct3d();
    if (configure != nullptr) configure(catalog);
    result = catalog.BuildCatalog();
  }
  // The argument is a position in the catalogue, not the adapter's ordinal: adapters with nothing
  // usable are left out, so position 1 may hold ordinal 2.
  AdapterRecord* Adapter(UINT i) { return RecordAt<AdapterRecord>(catalog.adapters, i); }
  DeviceRecord* Device(UINT adapter, UINT i) {
    return RecordAt<DeviceRecord>(Adapter(adapter)->devices, i);
  }
  DeviceCombo* Combo(UINT adapter, UINT device, UINT i) {
    return RecordAt<DeviceCombo>(Device(adapter, device)->combos, i);
  }
  // The first combo with the given triple on adapter 0's first device.
  DeviceCombo* Find(D3DFORMAT adapterFormat, D3DFORMAT backBuffer, bool windowed) {
    // Looks only under the first device of the first adapter, so both must exist before a search.
    DeviceRecord* device = Device(0, 0);
    for (UINT i = 0; i < device->combos->Size(); ++i) {
      DeviceCombo* combo = RecordAt<DeviceCombo>(device->combos, i);
      if (combo->adapterFormat == adapterFormat && combo->backBufferFormat == backBuffer &&
          combo->windowed == windowed)
        return combo;
    }
    // A miss gives null instead of failing the test, so a test that isn't certain of the combo has
    // to check before using it.
    return nullptr;
  }

  // Declared before catalog so that it is destroyed after it: the catalogue is given a pointer
  // obtained from this object.
  MachineDirect3D d3d;
  DeviceCatalog catalog;
  HRESULT result = E_UNEXPECTED;
};

// Only X8R8G8B8 back buffers on an X8R8G8B8 display: one combo per way.
Machine SingleFormatMachine() {
  Machine machine;
  // Ignores device type and the windowed flag, so a device on an adapter with an X8 mode offers
  // the same pair twice, once full screen and once windowed.
  machine.deviceType = [](UINT, D3DDEVTYPE, D3DFORMAT adapterFormat, D3DFORMAT backBuffer, bool) {
    return adapterFormat == X8 && backBuffer == X8;
  };
  return machine;
}

// ---------------------------------------------------------------------------
// Display modes
// ---------------------------------------------------------------------------

TEST(CatalogModes, KeepsModesPassingTheFiltersSortedBySizeFormatAndRate) {
  Machine machine;
  // Three of the ten fail the size limits: 320x240 and 512x384 on both sides, 640x400 on height
  // alone. A refresh rate of 0 is no reason to drop a mode.
  machine.adapters[0].modes = {
      {800, 600, 75, X8}, {640, 480, 60, R5}, {800, 600, 60, R5}, {800, 600, 60, X8},
      {320, 240, 60, X8}, {512, 384, 60, X8}, {640, 400, 70, X8}, {800, 600, 0, X8},
      {1024, 768, 60, A2}, {1024, 768, 60, X1},
  };
  Built built(machine);
  ASSERT_EQ(built.result, S_OK);

  const std::vector<D3DDISPLAYMODE> modes = Values<D3DDISPLAYMODE>(built.Adapter(0)->displayModes);
  // Size comes first, then the format number, then the rate. X8R8G8B8 is 22 and R5G6B5 is 23, so
  // the 75 Hz X8 mode still precedes the 60 Hz R5 one; at 1024x768, X1R5G5B5 with 24 precedes
  // A2R10G10B10 with 35.
  const std::vector<D3DDISPLAYMODE> expected = {
      {640, 480, 60, R5},   {800, 600, 0, X8},    {800, 600, 60, X8},  {800, 600, 75, X8},
      {800, 600, 60, R5},   {1024, 768, 60, X1},  {1024, 768, 60, A2},
  };
  // Has to be an ASSERT: the loop indexes both vectors, and with fewer modes than expected it
  // would read past the end.
  ASSERT_EQ(modes.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(modes[i].Width, expected[i].Width) << i;
    EXPECT_EQ(modes[i].Height, expected[i].Height) << i;
    EXPECT_EQ(modes[i].RefreshRate, expected[i].RefreshRate) << i;
    EXPECT_EQ(modes[i].Format, expected[i].Format) << i;
  }
}

// 800x600 passes the width limit and falls to the height limit of 700; the R5 mode at 1024x768
// falls to the colour limit. As R5G6B5 has 16 bits in all and still fails a limit of 8, the limit
// is on bits per channel, not on the whole pixel.
TEST(CatalogModes, ConstraintsRaiseTheFilters) {
  Machine machine;
  machine.adapters[0].modes = {{640, 480, 60, R5}, {800, 600, 60, X8}, {1024, 768, 60, X8},
                               {1024, 768, 60, R5}};
  Built built(machine, [](DeviceCatalog& catalog) {
    catalog.smallestModeWidth = 800;
    catalog.smallestModeHeight = 700;
    catalog.smallestColorBits = 8;
  });
  ASSERT_EQ(built.result, S_OK);
  const auto modes = Values<D3DDISPLAYMODE>(built.Adapter(0)->displayModes);
  ASSERT_EQ(modes.size(), 1u);
  EXPECT_EQ(modes[0].Width, 1024u);
  EXPECT_EQ(modes[0].Format, X8);
  // R5G6B5 kept no mode, so no combo is built on it.
  for (const ComboKey& key : CombosOf(built.Device(0, 0))) EXPECT_EQ(key.adapterFormat, X8);
}

TEST(CompareDisplayModes, OrdersFormatsAsSignedNumbers) {
  const D3DDISPLAYMODE small{640, 480, 60, X8};
  // 0x80000000 is the lowest 32-bit signed value but a huge unsigned one, so this format comes
  // first only under a signed comparison. Width, height and rate are equal, which leaves the
  // format to decide.
  const D3DDISPLAYMODE negative{640, 480, 60, static_cast<D3DFORMAT>(0x80000000u)};
  EXPECT_LT(CompareDisplayModes(&negative, &small), 0);
  EXPECT_EQ(CompareDisplayModes(&small, &small), 0);
  // One extra line of height outweighs both the lower rate and the lower format number, since size
  // is compared before either.
  const D3DDISPLAYMODE taller{640, 481, 0, D3DFMT_UNKNOWN};
  EXPECT_GT(CompareDisplayModes(&taller, &small), 0);
}

// ---------------------------------------------------------------------------
// Adapters, device types and combos
// ---------------------------------------------------------------------------

TEST(CatalogDevices, CombosRunByAdapterFormatThenBackBufferThenFullScreenFirst) {
  Machine machine;
  // R5G6B5 appears before X8R8G8B8 in the mode list, but adapter formats are
  // tried in their fixed order; a format with several modes is tried once.
  machine.adapters[0].modes = {{640, 480, 60, R5}, {800, 600, 60, X8}, {1024, 768, 60, X8}, {800, 600, 60, R5}};
  // Says yes to A8 and X8 back buffers on an X8 display in both ways, and to R5 on R5 in full
  // screen only, which makes five combos.
  machine.deviceType = [](UINT, D3DDEVTYPE, D3DFORMAT adapterFormat, D3DFORMAT backBuffer,
                          bool windowed) {
    if (adapterFormat == X8) return backBuffer == A8 || backBuffer == X8;
    return backBuffer == R5 && !windowed;
  };
  Built built(machine);
  ASSERT_EQ(built.result, S_OK);
  // The windowed flag changes fastest, then the back-buffer format, and the adapter format
  // slowest, so the X8 combos all come before the R5 one.
  const std::vector<ComboKey> expected = {
      {X8, A8, false}, {X8, A8, true}, {X8, X8, false}, {X8, X8, true}, {R5, R5, false},
  };
  EXPECT_EQ(CombosOf(built.Device(0, 0)), expected);
  EXPECT_EQ(built.Combo(0, 0, 0)->deviceType, D3DDEVTYPE_HAL);
}

TEST(CatalogDevices, ConstraintsOnBackBufferAlphaAndWindowing) {
  struct Case {
    const char* what;
    void (*configure)(DeviceCatalog&);
    std::vector<ComboKey> expected;
  };
  // Six back-buffer formats, each in two ways, give the 12 combos of the first case. One alpha bit
  // leaves A8, A2 and A1, hence 6; two bits also drop A1, and windowed only halves the remaining 4
  // to 2; eight bits leave A8 alone, and full screen only leaves 1.
  const Case cases[] = {
      {"every back-buffer format, in table order", nullptr,
       {{X8, A8, false}, {X8, A8, true}, {X8, X8, false}, {X8, X8, true}, {X8, A2, false},
        {X8, A2, true}, {X8, R5, false}, {X8, R5, true}, {X8, A1, false}, {X8, A1, true},
        {X8, X1, false}, {X8, X1, true}}},
      {"one alpha bit at least", [](DeviceCatalog& c) { c.smallestAlphaBits = 1; },
       {{X8, A8, false}, {X8, A8, true}, {X8, A2, false}, {X8, A2, true}, {X8, A1, false},
        {X8, A1, true}}},
      {"windowed only",
       [](DeviceCatalog& c) {
         c.windowedOnly = true;
         c.smallestAlphaBits = 2;
       },
       {{X8, A8, true}, {X8, A2, true}}},
      {"full screen only",
       [](DeviceCatalog& c) {
         c.fullscreenOnly = true;
         c.smallestAlphaBits = 8;
       },
       {{X8, A8, false}}},
  };
  for (const Case& c : cases) {
    Built built(Machine{}, c.configure);
    ASSERT_EQ(built.result, S_OK) << c.what;
    EXPECT_EQ(CombosOf(built.Device(0, 0)), c.expected) << c.what;
  }
}

TEST(CatalogDevices, DeviceTypesWithoutCapsOrCombosAndEmptyAdaptersAreLeftOut) {
  Machine machine;
  // Growing the list gives the new adapters their defaults; the lines below then set what differs.
  machine.adapters.resize(3);
  machine.adapters[0].deviceTypes = {{D3DDEVTYPE_HAL}, {D3DDEVTYPE_REF}};
  machine.adapters[1].deviceTypes = {};  // no caps for any type
  machine.adapters[2].deviceTypes = {{D3DDEVTYPE_SW}, {D3DDEVTYPE_REF}};
  machine.adapters[2].description = "Third";
  // The HAL of adapter 2 has caps but renders nothing.
  machine.adapters[2].deviceTypes.push_back({D3DDEVTYPE_HAL});
  // Turns down the HAL on adapter 2 alone, which separates a type that has caps but no combo from
  // one without caps at all, as on adapter 1.
  machine.deviceType = [](UINT adapter, D3DDEVTYPE type, D3DFORMAT, D3DFORMAT backBuffer, bool) {
    return backBuffer == X8 && !(adapter == 2 && type == D3DDEVTYPE_HAL);
  };
  Built built(machine);
  ASSERT_EQ(built.result, S_OK);
  // Adapter 1 is gone, so position 1 in the catalogue now holds ordinal 2. The ordinal must keep
  // the system's number, because Direct3D calls take that and not the position.
  ASSERT_EQ(built.catalog.adapters->Size(), 2u);
  EXPECT_EQ(built.Adapter(0)->ordinal, 0u);
  EXPECT_EQ(built.Adapter(1)->ordinal, 2u);
  EXPECT_STREQ(built.Adapter(1)->identifier.Description, "Third");

  ASSERT_EQ(built.Adapter(0)->devices->Size(), 2u);
  EXPECT_EQ(built.Device(0, 0)->deviceType, D3DDEVTYPE_HAL);
  EXPECT_EQ(built.Device(0, 1)->deviceType, D3DDEVTYPE_REF);
  // Device types are tried HAL, SW, REF whatever order the machine lists them.
  ASSERT_EQ(built.Adapter(1)->devices->Size(), 2u);
  EXPECT_EQ(built.Device(1, 0)->deviceType, D3DDEVTYPE_SW);
  EXPECT_EQ(built.Device(1, 1)->deviceType, D3DDEVTYPE_REF);
  // Device and combo records carry the ordinal too, and it must not be the position, which here is
  // 1.
  EXPECT_EQ(built.Device(1, 1)->adapterOrdinal, 2u);
  EXPECT_EQ(built.Combo(1, 1, 0)->adapterOrdinal, 2u);
  EXPECT_EQ(built.Combo(1, 1, 0)->deviceType, D3DDEVTYPE_REF);
}

TEST(CatalogDevices, AMachineWithNothingUsableGivesAnEmptyCatalogue) {
  Machine machine;
  machine.adapters.resize(2);
  // With no pairing supported there are no combos, so no device is kept, and so no adapter either.
  machine.deviceType = [](UINT, D3DDEVTYPE, D3DFORMAT, D3DFORMAT, bool) { return false; };
  Built built(machine);
  EXPECT_EQ(built.result, S_OK);
  // An empty catalogue is a success with a list of size 0, unlike a build without a Direct3D
  // object, which fails and leaves the pointer null.
  ASSERT_NE(built.catalog.adapters, nullptr);
  EXPECT_EQ(built.catalog.adapters->Size(), 0u);
}

TEST(CatalogDevices, WithoutDirect3DNothingIsBuilt) {
  // direct3d is left unset, so the build has to stop before it makes either list; the null
  // pointers below show that it did.
  DeviceCatalog catalog;
  EXPECT_EQ(catalog.BuildCatalog(), E_FAIL);
  EXPECT_EQ(catalog.adapters, nullptr);
  EXPECT_EQ(catalog.adapterFormatsToTry, nullptr);
}

// ---------------------------------------------------------------------------
// Present intervals
// ---------------------------------------------------------------------------

TEST(CatalogPresentIntervals, FollowCapsAndLeaveMultiFrameIntervalsToFullScreen) {
  constexpr UINT IMMEDIATE = D3DPRESENT_INTERVAL_IMMEDIATE;
  // This constant is 0, so it can't show up as a bit in the caps; it is expected in each list
  // below, even where the caps are 0.
  constexpr UINT DEFAULT = D3DPRESENT_INTERVAL_DEFAULT;
  constexpr UINT ONE = D3DPRESENT_INTERVAL_ONE;
  constexpr UINT TWO = D3DPRESENT_INTERVAL_TWO;
  constexpr UINT FOUR = D3DPRESENT_INTERVAL_FOUR;
  struct Case {
    DWORD caps;
    std::vector<UINT> fullScreen;
    std::vector<UINT> windowed;
  };
  // Immediate comes before default although its value is the larger, so the lists don't follow
  // numeric order. Windowed combos stop at ONE, which shrinks the five intervals of the first case
  // to three.
  const Case cases[] = {
      {IMMEDIATE | ONE | TWO | FOUR, {IMMEDIATE, DEFAULT, ONE, TWO, FOUR}, {IMMEDIATE, DEFAULT, ONE}},
      {0, {DEFAULT}, {DEFAULT}},
      {ONE | D3DPRESENT_INTERVAL_THREE, {DEFAULT, ONE, D3DPRESENT_INTERVAL_THREE}, {DEFAULT, ONE}},
  };
  for (const Case& c : cases) {
    Machine machine = SingleFormatMachine();
    // The caps under test go in as the third value of the device type. The single-format machine
    // leaves one full-screen and one windowed combo to look at.
    machine.adapters[0].deviceTypes = {{D3DDEVTYPE_HAL, D3DDEVCAPS_HWTRANSFORMANDLIGHT, c.caps}};
    Built built(machine);
    ASSERT_EQ(built.result, S_OK);
    EXPECT_EQ(Values<UINT>(built.Find(X8, X8, false)->presentIntervals), c.fullScreen) << c.caps;
    EXPECT_EQ(Values<UINT>(built.Find(X8, X8, true)->presentIntervals), c.windowed) << c.caps;
  }
}

// ---------------------------------------------------------------------------
// Vertex processing and the device check
// ---------------------------------------------------------------------------

struct CheckCall {
  // Copied out of the caps at the time of the call, so the record doesn't depend on how long that
  // structure lives.
  DWORD devCaps;
  VertexProcessingType type;
  D3DFORMAT backBuffer;
};
// RecordingCheck is a free function with no context argument, so its record and its instruction
// live in globals. Clear the record before a build, or calls from an earlier one are counted too.
std::vector<CheckCall> checkCalls;
// The one type RecordingCheck turns down; a test has to set it before the build.
VertexProcessingType vetoedType;

// Records first and then decides, so a vetoed candidate is in the record too. Returning false
// removes that type from the combo; the combo itself goes only when no type is left.
bool RecordingCheck(const D3DCAPS9* caps, VertexProcessingType type, D3DFORMAT backBuffer) {
  checkCalls.push_back({caps->DevCaps, type, backBuffer});
  return type != vetoedType;
}

TEST(CatalogVertexProcessing, RunsFromMostHardwareBoundToSoftware) {
  constexpr DWORD TNL = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
  constexpr DWORD PURE = D3DDEVCAPS_PUREDEVICE;
  using VP = VertexProcessingType;
  struct Case {
    DWORD devCaps;
    bool allowMixed;
    std::vector<VP> expected;
  };
  // Hardware T&L opens up hardware processing, and mixed where allowed; the pure type needs both
  // bits. Software is offered in each case, even with caps of 0.
  const Case cases[] = {
      {TNL | PURE, false, {VP::PURE_HARDWARE_VP, VP::HARDWARE_VP, VP::SOFTWARE_VP}},
      {TNL | PURE, true, {VP::PURE_HARDWARE_VP, VP::HARDWARE_VP, VP::MIXED_VP, VP::SOFTWARE_VP}},
      {TNL, true, {VP::HARDWARE_VP, VP::MIXED_VP, VP::SOFTWARE_VP}},
      {PURE, true, {VP::SOFTWARE_VP}},  // pure without hardware T&L offers nothing more
      {0, false, {VP::SOFTWARE_VP}},
  };
  for (const Case& c : cases) {
    Machine machine = SingleFormatMachine();
    machine.adapters[0].deviceTypes = {{D3DDEVTYPE_HAL, c.devCaps, 0}};
    // Set up by hand instead of with Built, because allowMixed changes from case to case and
    // configure, a plain function pointer, can't capture it.
    DeviceCatalog catalog;
    MachineDirect3D d3d(machine);
    catalog.direct3d = d3d.direct3d();
    catalog.allowMixedVertexProcessing = c.allowMixed;
    ASSERT_EQ(catalog.BuildCatalog(), S_OK);
    auto* device = RecordAt<DeviceRecord>(RecordAt<AdapterRecord>(catalog.adapters, 0)->devices, 0);
    // Full-screen and windowed combos must offer the same list, since the choice rests on the
    // device's caps and not on the display.
    for (UINT i = 0; i < device->combos->Size(); ++i)
      EXPECT_EQ(Values<VP>(RecordAt<DeviceCombo>(device->combos, i)->vertexProcessingTypes),
                c.expected)
          << std::hex << c.devCaps << " mixed " << c.allowMixed;
  }
}

TEST(CatalogVertexProcessing, TheCheckSeesEachCandidateOnceAndCanVetoIt) {
  Machine machine = SingleFormatMachine();
  // The REF has no caps bits, so software is its only candidate; that makes it the device a
  // software veto can empty.
  machine.adapters[0].deviceTypes = {
      {D3DDEVTYPE_HAL, D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE, 0},
      {D3DDEVTYPE_REF, 0, 0}};
  checkCalls.clear();
  vetoedType = VertexProcessingType::PURE_HARDWARE_VP;
  Built built(machine, [](DeviceCatalog& catalog) { catalog.deviceCheck = RecordingCheck; });
  ASSERT_EQ(built.result, S_OK);

  // HAL: pure, hardware, software for each of its two combos; mixed is never
  // asked about while not allowed. REF: software only.
  using VP = VertexProcessingType;
  const std::vector<VP> perHalCombo = {VP::PURE_HARDWARE_VP, VP::HARDWARE_VP, VP::SOFTWARE_VP};
  // Two HAL combos with three candidates each and two REF combos with one each: 6 + 2 = 8 calls.
  ASSERT_EQ(checkCalls.size(), 2 * perHalCombo.size() + 2);
  for (std::size_t i = 0; i < checkCalls.size(); ++i) {
    // Calls 0 to 5 belong to the HAL and run through the three types twice, so call 4 has 4 % 3 =
    // 1, hardware; calls 6 and 7 are the REF's.
    const VP expected = i < 6 ? perHalCombo[i % 3] : VP::SOFTWARE_VP;
    EXPECT_EQ(checkCalls[i].type, expected) << i;
    EXPECT_EQ(checkCalls[i].backBuffer, X8) << i;
    EXPECT_EQ(checkCalls[i].devCaps, i < 6 ? built.Device(0, 0)->caps.DevCaps : 0u) << i;
  }
  EXPECT_EQ(Values<VP>(built.Find(X8, X8, true)->vertexProcessingTypes),
            (std::vector<VP>{VP::HARDWARE_VP, VP::SOFTWARE_VP}));

  // Vetoing software leaves a device without hardware T&L with no combo.
  checkCalls.clear();
  vetoedType = VertexProcessingType::SOFTWARE_VP;
  Built vetoed(machine, [](DeviceCatalog& catalog) { catalog.deviceCheck = RecordingCheck; });
  ASSERT_EQ(vetoed.result, S_OK);
  ASSERT_EQ(vetoed.Adapter(0)->devices->Size(), 1u);
  EXPECT_EQ(vetoed.Device(0, 0)->deviceType, D3DDEVTYPE_HAL);
}

// ---------------------------------------------------------------------------
// Depth formats, multisampling and their conflicts
// ---------------------------------------------------------------------------

TEST(CatalogDepthAndMultisample, DepthFormatsPassBitsFormatAndMatchChecksInTableOrder) {
  Machine machine = SingleFormatMachine();
  machine.deviceType = [](UINT, D3DDEVTYPE, D3DFORMAT adapterFormat, D3DFORMAT backBuffer, bool windowed) {
    return adapterFormat == X8 && (backBuffer == X8 || backBuffer == R5) && windowed;
  };
  // Refuses D24X4S4 here so that one format is missing for a reason other than the bit limits or
  // the match rule.
  machine.depthFormat = [](UINT, D3DDEVTYPE, D3DFORMAT, D3DFORMAT depth) {
    return depth != D3DFMT_D24X4S4;
  };
  machine.depthMatch = [](UINT, D3DDEVTYPE, D3DFORMAT, D3DFORMAT backBuffer, D3DFORMAT depth) {
    // 16-bit back buffers only pair with 16-bit depth.
    return backBuffer != R5 || depth == D3DFMT_D16 || depth == D3DFMT_D15S1;
  };
  // Depth formats are collected only when a depth buffer is asked for; without this both lists
  // would be empty.
  Built built(machine, [](DeviceCatalog& catalog) { catalog.needsDepthBuffer = true; });
  ASSERT_EQ(built.result, S_OK);
  EXPECT_EQ(Values<D3DFORMAT>(built.Find(X8, X8, true)->depthFormats),
            (std::vector<D3DFORMAT>{D3DFMT_D16, D3DFMT_D15S1, D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D32}));
  // Both checks must pass: D24X8 is a supported format, but it doesn't match a 16-bit back buffer.
  EXPECT_EQ(Values<D3DFORMAT>(built.Find(X8, R5, true)->depthFormats),
            (std::vector<D3DFORMAT>{D3DFMT_D16, D3DFMT_D15S1}));

  // Stencil bits required: D15S1, D24S8 (D24X4S4 fails its format check);
  // the 16-bit back buffer keeps only D15S1.
  Built stencil(machine, [](DeviceCatalog& catalog) {
    catalog.needsDepthBuffer = true;
    catalog.smallestStencilBits = 1;
  });
  EXPECT_EQ(Values<D3DFORMAT>(stencil.Find(X8, X8, true)->depthFormats),
            (std::vector<D3DFORMAT>{D3DFMT_D15S1, D3DFMT_D24S8}));
  EXPECT_EQ(Values<D3DFORMAT>(stencil.Find(X8, R5, true)->depthFormats),
            (std::vector<D3DFORMAT>{D3DFMT_D15S1}));

  // Eight stencil bits: the 16-bit back buffer has no depth format left, so
  // its combo is dropped.
  Built strict(machine, [](DeviceCatalog& catalog) {
    catalog.needsDepthBuffer = true;
    // D15S1 has a single stencil bit and falls short of 8. D24S8 still serves the 32-bit back
    // buffer, but the match rule denies it to R5.
    catalog.smallestStencilBits = 8;
  });
  EXPECT_EQ(CombosOf(strict.Device(0, 0)), (std::vector<ComboKey>{{X8, X8, true}}));
}

TEST(CatalogDepthAndMultisample, MultisampleTypesKeepTheirQualityCountsAndConflicts) {
  Machine machine = SingleFormatMachine();
  machine.deviceType = [](UINT, D3DDEVTYPE, D3DFORMAT adapterFormat, D3DFORMAT backBuffer, bool windowed) {
    return adapterFormat == X8 && backBuffer == X8 && windowed;
  };
  machine.depthFormat = [](UINT, D3DDEVTYPE, D3DFORMAT, D3DFORMAT depth) {
    return depth == D3DFMT_D16 || depth == D3DFMT_D24S8;
  };
  machine.multisample = [](UINT, D3DDEVTYPE, D3DFORMAT surface, bool,
                           D3DMULTISAMPLE_TYPE type) -> DWORD {
    // Comes before the switch to make 4 samples fail for D24S8, while the back buffer and D16
    // still get 2 quality levels.
    if (surface == D3DFMT_D24S8 && type == D3DMULTISAMPLE_4_SAMPLES) return 0;
    switch (type) {
      case D3DMULTISAMPLE_NONE: return 1;
      case D3DMULTISAMPLE_2_SAMPLES: return 3;
      case D3DMULTISAMPLE_4_SAMPLES: return 2;
      // Sixteen samples work on the back buffer but on neither depth format, so the type stays in
      // the combo's list and shows up as a conflict with both.
      case D3DMULTISAMPLE_16_SAMPLES: return surface == X8 ? 1 : 0;
      default: return 0;
    }
  };
  Built built(machine, [](DeviceCatalog& catalog) { catalog.needsDepthBuffer = true; });
  ASSERT_EQ(built.result, S_OK);
  DeviceCombo* combo = built.Find(X8, X8, true);
  // Find returns null on a miss and the lines below go through the pointer, so the test has to
  // stop here in that case.
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(Values<D3DMULTISAMPLE_TYPE>(combo->multisampleTypes),
            (std::vector<D3DMULTISAMPLE_TYPE>{D3DMULTISAMPLE_NONE, D3DMULTISAMPLE_2_SAMPLES,
                                              D3DMULTISAMPLE_4_SAMPLES, D3DMULTISAMPLE_16_SAMPLES}));
  // Each entry belongs to the type at the same position in the list above: 2 samples stands at
  // position 1 and has 3 levels.
  EXPECT_EQ(Values<DWORD>(combo->multisampleQualityCounts), (std::vector<DWORD>{1, 3, 2, 1}));

  // Conflicts run by depth format, then multisample type.
  std::vector<std::pair<D3DFORMAT, D3DMULTISAMPLE_TYPE>> conflicts;
  for (const auto& c : Values<DepthMultisampleConflict>(combo->conflicts))
    conflicts.emplace_back(c.depthFormat, c.multisampleType);
  // D16 clashes only at 16 samples, D24S8 at 4 and at 16. Both formats and all four types stay in
  // their own lists, since a conflict rules out the pair and not its parts.
  const std::vector<std::pair<D3DFORMAT, D3DMULTISAMPLE_TYPE>> expected = {
      {D3DFMT_D16, D3DMULTISAMPLE_16_SAMPLES},
      {D3DFMT_D24S8, D3DMULTISAMPLE_4_SAMPLES},
      {D3DFMT_D24S8, D3DMULTISAMPLE_16_SAMPLES},
  };
  EXPECT_EQ(conflicts, expected);
}

TEST(CatalogDepthAndMultisample, WithoutADepthRequirementNoDepthQuestionIsAsked) {
  Machine machine = SingleFormatMachine();
  // The enum has NONE at 0 and NONMASKABLE at 1 before 2_SAMPLES at 2, so this accepts three
  // types, the 3 expected below.
  machine.multisample = [](UINT, D3DDEVTYPE, D3DFORMAT, bool, D3DMULTISAMPLE_TYPE type) -> DWORD {
    return type <= D3DMULTISAMPLE_2_SAMPLES ? 1 : 0;
  };
  Built built(machine);
  ASSERT_EQ(built.result, S_OK);
  for (UINT i = 0; i < built.Device(0, 0)->combos->Size(); ++i) {
    DeviceCombo* combo = built.Combo(0, 0, i);
    EXPECT_EQ(combo->depthFormats->Size(), 0u);
    EXPECT_EQ(combo->conflicts->Size(), 0u);
    EXPECT_EQ(combo->multisampleTypes->Size(), 3u);
  }
  // Looks for the name without adding an entry, so 0 means the question was never asked, not
  // merely that it was answered no.
  EXPECT_EQ(built.d3d.calls().count("CheckDeviceFormat"), 0u);
  EXPECT_EQ(built.d3d.calls().count("CheckDepthStencilMatch"), 0u);
}

TEST(CatalogDepthAndMultisample, AComboWithoutAnyMultisampleTypeIsDropped) {
  Machine machine = SingleFormatMachine();
  // Gives zero levels for each type in full screen, NONE included, so that combo ends up with an
  // empty list and is left out.
  machine.multisample = [](UINT, D3DDEVTYPE, D3DFORMAT, bool windowed, D3DMULTISAMPLE_TYPE) -> DWORD {
    return windowed ? 1 : 0;
  };
  Built built(machine);
  EXPECT_EQ(CombosOf(built.Device(0, 0)), (std::vector<ComboKey>{{X8, X8, true}}));
}

// ---------------------------------------------------------------------------
// Lack of memory
// ---------------------------------------------------------------------------

// Heap blocks alive, counted while a build or a destruction runs: every
// allocation of the process goes through these replacements.
bool countingBlocks = false;
// Net change since it was last set to 0, not a total. It is signed because freeing a block made
// before counting began takes it down, possibly below zero.
long liveBlocks = 0;

}  // namespace

// Replaces the global allocator for the whole test program, which is why these functions stand
// outside the namespace. They count only while countingBlocks is set, so work done by the test
// framework between runs stays out of liveBlocks.
void* operator new(std::size_t bytes) {
  // malloc(0) may return null, which would look like a lack of memory, so a request for 0 bytes
  // asks for 1.
  void* block = std::malloc(bytes != 0 ? bytes : 1);
  if (block == nullptr) throw std::bad_alloc();
  if (countingBlocks) ++liveBlocks;
  return block;
}
void* operator new[](std::size_t bytes) { return operator new(bytes); }
// Reports failure by returning null instead of throwing, and counts only a block that was really
// obtained.
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
  void* block = std::malloc(bytes != 0 ? bytes : 1);
  if (block != nullptr && countingBlocks) ++liveBlocks;
  return block;
}
void* operator new[](std::size_t bytes, const std::nothrow_t& tag) noexcept { return operator new(bytes, tag); }
// Pairs with the malloc in the forms of new above. Deleting null is allowed and must not lower the
// count.
void operator delete(void* block) noexcept {
  if (block != nullptr && countingBlocks) --liveBlocks;
  std::free(block);
}
// The array and sized forms end in the plain one, so a block is counted down once whichever form
// frees it.
void operator delete[](void* block) noexcept { operator delete(block); }
void operator delete(void* block, std::size_t) noexcept { operator delete(block); }
void operator delete[](void* block, std::size_t) noexcept { operator delete(block); }

namespace {

// The heap blocks a list holds: the ItemArray and, once it has grown, its items.
long ListBlocks(const ItemArray* list) { return list == nullptr ? 0 : 1 + (list->Capacity() > 0 ? 1 : 0); }

// The blocks the tree holds; every record found must have all its lists,
// and each combo as many quality counts as multisample types.
long TreeBlocks(const DeviceCatalog& catalog) {
  long blocks = ListBlocks(catalog.adapters) + ListBlocks(catalog.adapterFormatsToTry);
  if (catalog.adapters == nullptr) return blocks;
  for (UINT a = 0; a < catalog.adapters->Size(); ++a) {
    AdapterRecord* adapter = RecordAt<AdapterRecord>(catalog.adapters, a);
    EXPECT_TRUE(adapter->displayModes != nullptr && adapter->devices != nullptr);
    // EXPECT lets the test go on after a failure, so a null list has to be skipped here before it
    // is dereferenced.
    if (adapter->devices == nullptr) continue;
    // One block for the record and up to two for each list: an adapter whose mode and device lists
    // are both filled adds 1 + 2 + 2 = 5, before its devices.
    blocks += 1 + ListBlocks(adapter->displayModes) + ListBlocks(adapter->devices);
    for (UINT d = 0; d < adapter->devices->Size(); ++d) {
      DeviceRecord* device = RecordAt<DeviceRecord>(adapter->devices, d);
      EXPECT_NE(device->combos, nullptr);
      if (device->combos == nullptr) continue;
      blocks += 1 + ListBlocks(device->combos);
      for (UINT c = 0; c < device->combos->Size(); ++c) {
        DeviceCombo* combo = RecordAt<DeviceCombo>(device->combos, c);
        ItemArray* lists[] = {combo->depthFormats,          combo->multisampleTypes,
                              combo->multisampleQualityCounts, combo->conflicts,
                              combo->vertexProcessingTypes,  combo->presentIntervals};
        // A combo with all six lists filled adds 1 + 6 * 2 = 13; a list whose items block was
        // refused adds only its own 1.
        blocks += 1;
        for (ItemArray* list : lists) {
          EXPECT_NE(list, nullptr);
          blocks += ListBlocks(list);
        }
        // A shortened list never breaks the pairing of types and counts.
        if (combo->multisampleTypes != nullptr && combo->multisampleQualityCounts != nullptr) {
          EXPECT_EQ(combo->multisampleTypes->Size(), combo->multisampleQualityCounts->Size());
        }
      }
    }
  }
  return blocks;
}

// Numbers every allocation the build asks for and refuses one of them.
std::vector<AllocationKind> allocationsAsked;
// Position of the request to refuse, counted from 0; -1 matches none, so everything is granted.
long refusedAllocation = -1;
bool NumberingGate(AllocationKind kind, std::size_t) {
  // Added before the comparison, so size - 1 is the position of this very request: the first one
  // gives 1 - 1 = 0.
  allocationsAsked.push_back(kind);
  return static_cast<long>(allocationsAsked.size()) - 1 != refusedAllocation;
}

// Refusing each allocation of a build in turn: a record or a list refused
// ends the build with E_OUTOFMEMORY, as does the first items block (the
// table of adapter formats); any later items block only leaves a list
// shorter, and the build succeeds. Either way the catalogue holds exactly
// the blocks of its tree (the record under construction is gone), and
// destroying it frees every one.
TEST(CatalogMemory, EachRefusedAllocationEndsOrShortensTheBuildAndFreesWhatItMade) {
  Machine machine = SingleFormatMachine();
  machine.adapters[0].modes = {{640, 480, 60, X8}, {800, 600, 60, X8}};
  machine.adapters[0].deviceTypes = {{D3DDEVTYPE_HAL}, {D3DDEVTYPE_REF}};
  // Shared by all the builds, so that what it allocates on first use is over after the warm-up and
  // doesn't disturb the block count.
  MachineDirect3D d3d(machine);
  auto build = [&](DeviceCatalog& catalog) {
    catalog.direct3d = d3d.direct3d();
    catalog.needsDepthBuffer = true;
    return catalog.BuildCatalog();
  };
  {
    DeviceCatalog warmUp;  // the Direct3D object's own first-call allocations
    ASSERT_EQ(build(warmUp), S_OK);
  }

  // The first build under the gate refuses nothing and only writes down the kinds, which tells the
  // loop how many requests there are and what to expect from refusing each.
  SetAllocationGate(NumberingGate);
  allocationsAsked.clear();
  refusedAllocation = -1;
  {
    DeviceCatalog full;
    ASSERT_EQ(build(full), S_OK);
  }
  // A copy, because the loop clears allocationsAsked before each run.
  const std::vector<AllocationKind> kinds = allocationsAsked;
  ASSERT_GT(kinds.size(), 20u);
  long firstItems = -1;
  for (std::size_t i = 0; i < kinds.size() && firstItems < 0; ++i)
    if (kinds[i] == AllocationKind::ListItems) firstItems = static_cast<long>(i);

  int ended = 0;
  int shortened = 0;
  for (long refused = 0; refused < static_cast<long>(kinds.size()); ++refused) {
    SCOPED_TRACE(refused);
    // clear keeps the capacity gained in the full build, so noting requests while blocks are
    // counted doesn't add a block of its own. Should the vector still grow, its old block goes as
    // the new one comes.
    allocationsAsked.clear();
    refusedAllocation = refused;
    const bool ends = kinds[static_cast<std::size_t>(refused)] != AllocationKind::ListItems || refused == firstItems;
    liveBlocks = 0;
    countingBlocks = true;
    // Made on the heap so that its destruction can be counted on its own; it is the extra 1 in the
    // check below.
    auto* catalog = new DeviceCatalog;
    const HRESULT result = build(*catalog);
    // Counting stops before the expectations, which may allocate for their own messages.
    countingBlocks = false;
    EXPECT_EQ(result, ends ? E_OUTOFMEMORY : S_OK);
    EXPECT_EQ(liveBlocks, TreeBlocks(*catalog) + 1) << "the catalogue object and its tree";
    // liveBlocks isn't reset here: the deletion has to bring the build's own count back down to
    // exactly 0.
    countingBlocks = true;
    delete catalog;
    countingBlocks = false;
    EXPECT_EQ(liveBlocks, 0) << "everything the build made is freed with the catalogue";
    ++(ends ? ended : shortened);
  }
  // The gate outlives this test unless it is taken off, and builds made later in the program would
  // go on being numbered and refused.
  SetAllocationGate(nullptr);
  // Both kinds of refusal must really have occurred, or the loop proved only half of the rule.
  EXPECT_GT(ended, 0);
  EXPECT_GT(shortened, 0);
}

}  // namespace
