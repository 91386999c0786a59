// Building the device catalogue.
//
// Sections:
//   1. Candidate lists, in the order they are tried (the order is the
//      preference the initial choice and the settings dialog inherit)
//   2. Display mode order
//   3. Adapters and their display modes
//   4. Device types and combos
//   5. The option lists of a combo
#include "enumeration/device_catalog.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "enumeration/format_bits.h"
#include "helpers/allocation_gate.h"

// ---------------------------------------------------------------------------
// 1. Candidate lists
// ---------------------------------------------------------------------------
namespace {

// BuildCatalog copies these into adapterFormatsToTry and reads the modes format by format, so this
// order also decides which adapter format reaches the combo search first.
constexpr D3DFORMAT kAdapterFormats[] = {D3DFMT_X8R8G8B8, D3DFMT_X1R5G5B5, D3DFMT_R5G6B5,
                                         D3DFMT_A2R10G10B10};

constexpr D3DDEVTYPE kDeviceTypes[] = {D3DDEVTYPE_HAL, D3DDEVTYPE_SW, D3DDEVTYPE_REF};

constexpr D3DFORMAT kBackBufferFormats[] = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_A2R10G10B10,
                                            D3DFMT_R5G6B5,   D3DFMT_A1R5G5B5, D3DFMT_X1R5G5B5};

// Full screen comes first, so of two combos that share both formats the full-screen one stands
// ahead of the windowed one.
constexpr bool kWindowedValues[] = {false, true};

constexpr D3DFORMAT kDepthStencilFormats[] = {D3DFMT_D16,   D3DFMT_D15S1,   D3DFMT_D24X8,
                                              D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D32};

// An exclusive loop bound: the values 0 to 16 are tried, which takes in D3DMULTISAMPLE_NONMASKABLE
// at 1.
constexpr UINT kMultisampleTypeCount = 17;  // D3DMULTISAMPLE_NONE .. D3DMULTISAMPLE_16_SAMPLES

constexpr UINT kPresentIntervals[] = {D3DPRESENT_INTERVAL_IMMEDIATE, D3DPRESENT_INTERVAL_DEFAULT,
                                      D3DPRESENT_INTERVAL_ONE,       D3DPRESENT_INTERVAL_TWO,
                                      D3DPRESENT_INTERVAL_THREE,     D3DPRESENT_INTERVAL_FOUR};

// Every record and list of the tree is made here, through the allocation
// gate; null when memory (or the gate) refuses.
ItemArray* NewList(DWORD kind, UINT itemSize) {
  // The gate is asked about the ItemArray object itself, before anything is allocated; a refusal
  // looks the same to the caller as exhausted memory.
  if (!AllocationAllowed(AllocationKind::List, sizeof(ItemArray))) return nullptr;
  // The nothrow form turns a failed allocation into a null result, the one failure signal the
  // callers test for.
  return new (std::nothrow) ItemArray(kind, itemSize);
}
ItemArray* NewValueList(UINT itemSize) { return NewList(ItemArray::ByValue, itemSize); }
ItemArray* NewRecordList() { return NewList(ItemArray::ByPointer, 0); }

// The new record starts with null list pointers from its member initialisers, so it can be deleted
// at any point while its lists are still being made.
template <typename Record>
Record* NewRecord() {
  if (!AllocationAllowed(AllocationKind::Record, sizeof(Record))) return nullptr;
  return new (std::nothrow) Record;
}

}  // namespace

// ---------------------------------------------------------------------------
// 2. Display mode order
// ---------------------------------------------------------------------------
// Formats sort as signed 32-bit numbers. The bytes are read as a number,
// not as the enumeration: a mode may carry a value that no enumerator
// names, and loading that as the enumeration is undefined.
static std::int32_t FormatAsSigned(const D3DFORMAT& format) {
  // Copying the bytes keeps the bit pattern. A value of 0x80000000 becomes the lowest negative
  // number and sorts ahead of D3DFMT_X8R8G8B8, which is 22.
  std::int32_t value;
  std::memcpy(&value, &format, sizeof value);
  return value;
}

// The qsort callback: width decides first, then height, format and refresh rate. 640x480 at 75 Hz
// comes before 800x600 at 60 Hz, because the rate counts only when the other three are equal.
// Fields are compared instead of subtracted, since a difference of unsigned values would wrap.
// Zero is returned only for modes equal in all four fields, so it does not matter that qsort is
// not stable.
int CompareDisplayModes(const void* first, const void* second) {
  const auto* a = static_cast<const D3DDISPLAYMODE*>(first);
  const auto* b = static_cast<const D3DDISPLAYMODE*>(second);
  if (a->Width != b->Width) return a->Width < b->Width ? -1 : 1;
  if (a->Height != b->Height) return a->Height < b->Height ? -1 : 1;
  const std::int32_t formatA = FormatAsSigned(a->Format);
  const std::int32_t formatB = FormatAsSigned(b->Format);
  if (formatA != formatB) return formatA < formatB ? -1 : 1;
  if (a->RefreshRate != b->RefreshRate) return a->RefreshRate < b->RefreshRate ? -1 : 1;
  return 0;
}

// ---------------------------------------------------------------------------
// 3. Adapters and their display modes
// ---------------------------------------------------------------------------
DeviceCatalog::~DeviceCatalog() {
  // This one call frees the tree: each adapter record deletes its devices, and each device its
  // combos with their option lists.
  DeleteRecordList<AdapterRecord>(adapters);
  adapters = nullptr;
  delete adapterFormatsToTry;
  adapterFormatsToTry = nullptr;
}

// Fills the catalogue adapter by adapter. On an error the adapters appended so far stay in the
// list and remain owned by the catalogue. S_OK does not promise that anything usable was found:
// the adapter list may be empty, so callers have to look at its size.
HRESULT DeviceCatalog::BuildCatalog() {
  // Distinct display formats of the adapter being examined, in order of
  // first appearance; lives for the whole build.
  ItemArray adapterFormatList(ItemArray::ByValue, sizeof(D3DFORMAT));

  // Tested before the lists are created, so this exit leaves both list members as they were.
  if (direct3d == nullptr) return E_FAIL;

  adapters = NewRecordList();
  if (adapters == nullptr) return E_OUTOFMEMORY;
  adapterFormatsToTry = NewValueList(sizeof(D3DFORMAT));
  if (adapterFormatsToTry == nullptr) return E_OUTOFMEMORY;
  for (D3DFORMAT format : kAdapterFormats) {
    // Losing a candidate format ends the build, whereas a failed append of a finished record
    // further down only drops that record.
    const HRESULT hr = adapterFormatsToTry->Append(&format);
    if (FAILED(hr)) return hr;
  }

  const UINT adapterCount = direct3d->GetAdapterCount();
  for (UINT ordinal = 0; ordinal < adapterCount; ++ordinal) {
    // The record belongs to this loop pass until it is appended to the adapters list; each exit
    // before that has to delete it.
    auto* adapter = NewRecord<AdapterRecord>();
    if (adapter == nullptr) return E_OUTOFMEMORY;
    adapter->displayModes = NewValueList(sizeof(D3DDISPLAYMODE));
    adapter->devices = NewRecordList();
    if (adapter->displayModes == nullptr || adapter->devices == nullptr) {
      delete adapter;
      return E_OUTOFMEMORY;
    }
    adapter->ordinal = ordinal;
    direct3d->GetAdapterIdentifier(ordinal, 0, &adapter->identifier);

    // The list is reused for every adapter. Without emptying it, formats seen only on the previous
    // adapter would be tried on this one.
    adapterFormatList.MakeEmpty();
    for (UINT f = 0; f < adapterFormatsToTry->Size(); ++f) {
      const auto format = ValueAt<D3DFORMAT>(adapterFormatsToTry, f);
      // An unsupported format has a count of zero, so the inner loop simply does not run for it.
      const UINT modeCount = direct3d->GetAdapterModeCount(ordinal, format);
      for (UINT index = 0; index < modeCount; ++index) {
        D3DDISPLAYMODE mode{};
        // A mode the driver cannot deliver counts as absent.
        if (FAILED(direct3d->EnumAdapterModes(ordinal, format, index, &mode))) continue;
        // Missing any one limit drops the mode. A format whose modes are all dropped never enters
        // adapterFormatList, and so gets no combos either.
        if (mode.Width < smallestModeWidth || mode.Height < smallestModeHeight ||
            FormatColorBits(mode.Format) < smallestColorBits)
          continue;
        adapter->displayModes->Append(&mode);
        // Two modes of 640x480 and 800x600 in the same format add two display modes but one
        // format. A repeated format would make CollectDeviceCombos build each of its combos twice.
        if (!adapterFormatList.Includes(&mode.Format)) adapterFormatList.Append(&mode.Format);
      }
    }
    // qsort needs a real block; fewer than two modes are sorted already.
    if (adapter->displayModes->Size() > 1)
      std::qsort(adapter->displayModes->ItemAt(0), adapter->displayModes->Size(),
                 sizeof(D3DDISPLAYMODE), CompareDisplayModes);

    // Runs after all modes have been read, because the combo search needs the complete list of
    // formats.
    const HRESULT hr = CollectDeviceRecords(adapter, &adapterFormatList);
    if (FAILED(hr)) {
      // The adapter is not in the adapters list yet, so the catalogue's destructor would not reach
      // it. Its devices collected so far go with it.
      delete adapter;
      return hr;
    }
    // An adapter without a usable device type is left out, so the ordinals
    // in `adapters` can have gaps.
    if (adapter->devices->Size() == 0 || FAILED(adapters->Append(adapter))) delete adapter;
  }
  return S_OK;
}

// ---------------------------------------------------------------------------
// 4. Device types and combos
// ---------------------------------------------------------------------------
HRESULT DeviceCatalog::CollectDeviceRecords(AdapterRecord* adapter, ItemArray* adapterFormatList) {
  // Running out of memory ends the whole build, while a device type that is absent or has no
  // combos is merely skipped. Devices already appended belong to the adapter, which the caller
  // deletes on failure.
  for (D3DDEVTYPE deviceType : kDeviceTypes) {
    auto* device = NewRecord<DeviceRecord>();
    if (device == nullptr) return E_OUTOFMEMORY;
    device->combos = NewRecordList();
    if (device->combos == nullptr) {
      delete device;
      return E_OUTOFMEMORY;
    }
    // The ordinal and type must be set before the combos are collected, since each combo copies
    // them from the device record.
    device->adapterOrdinal = adapter->ordinal;
    device->deviceType = deviceType;
    // A failure here means that the device type is not available on this adapter. The caps have to
    // be in place before the combo search, which reads vertex processing and present intervals
    // from them.
    if (FAILED(direct3d->GetDeviceCaps(adapter->ordinal, deviceType, &device->caps))) {
      delete device;
      continue;
    }
    const HRESULT hr = CollectDeviceCombos(device, adapterFormatList);
    if (FAILED(hr)) {
      delete device;
      return hr;
    }
    // The append is attempted only for a device that has combos; once it succeeds, the adapter's
    // list owns the record.
    if (device->combos->Size() == 0 || FAILED(adapter->devices->Append(device))) delete device;
  }
  return S_OK;
}

// Tries each adapter format with six back-buffer formats in two window modes, so two adapter
// formats mean at most 24 driver checks. An empty format list gives no combos, and the caller then
// drops the device.
HRESULT DeviceCatalog::CollectDeviceCombos(DeviceRecord* device, ItemArray* adapterFormatList) {
  for (UINT f = 0; f < adapterFormatList->Size(); ++f) {
    const auto adapterFormat = ValueAt<D3DFORMAT>(adapterFormatList, f);
    for (D3DFORMAT backBufferFormat : kBackBufferFormats) {
      if (FormatAlphaBits(backBufferFormat) < smallestAlphaBits) continue;
      for (bool windowed : kWindowedValues) {
        // With windowedOnly and fullscreenOnly both set, these two tests skip every pass, and the
        // catalogue ends up without adapters although the build succeeds.
        if (!windowed && windowedOnly) continue;
        if (windowed && fullscreenOnly) continue;
        // The driver is asked before a record is made, so refused triples allocate nothing.
        if (FAILED(direct3d->CheckDeviceType(device->adapterOrdinal, device->deviceType,
                                             adapterFormat, backBufferFormat, windowed)))
          continue;

        // From here the combo either ends in the device's list or is deleted on the way out.
        auto* combo = NewRecord<DeviceCombo>();
        if (combo == nullptr) return E_OUTOFMEMORY;
        combo->depthFormats = NewValueList(sizeof(D3DFORMAT));
        combo->multisampleTypes = NewValueList(sizeof(D3DMULTISAMPLE_TYPE));
        combo->multisampleQualityCounts = NewValueList(sizeof(DWORD));
        combo->conflicts = NewValueList(sizeof(DepthMultisampleConflict));
        combo->vertexProcessingTypes = NewValueList(sizeof(VertexProcessingType));
        combo->presentIntervals = NewValueList(sizeof(UINT));
        if (combo->depthFormats == nullptr || combo->multisampleTypes == nullptr ||
            combo->multisampleQualityCounts == nullptr || combo->conflicts == nullptr ||
            combo->vertexProcessingTypes == nullptr || combo->presentIntervals == nullptr) {
          delete combo;
          return E_OUTOFMEMORY;
        }
        // The collecting steps below take the ordinal, type, formats and window mode from the
        // combo, so these are filled in first.
        combo->adapterOrdinal = device->adapterOrdinal;
        combo->deviceType = device->deviceType;
        combo->adapterFormat = adapterFormat;
        combo->backBufferFormat = backBufferFormat;
        combo->windowed = windowed;

        // Without a depth requirement the list stays empty and the combo is still kept; the
        // conflict step then has no pairs to test.
        if (needsDepthBuffer) {
          CollectDepthFormats(combo);
          if (combo->depthFormats->Size() == 0) {
            delete combo;
            continue;
          }
        }
        CollectMultisampleTypes(combo);
        if (combo->multisampleTypes->Size() == 0) {
          delete combo;
          continue;
        }
        // Must follow the depth and multisample steps, because it pairs the entries of their
        // finished lists.
        CollectDepthMultisampleConflicts(combo);
        CollectVertexProcessingTypes(device, combo);
        if (combo->vertexProcessingTypes->Size() == 0) {
          delete combo;
          continue;
        }
        // No emptiness test follows: the default interval is offered for every combo, so the caps
        // alone cannot leave this list empty.
        CollectPresentIntervals(device, combo);
        if (FAILED(device->combos->Append(combo))) delete combo;
      }
    }
  }
  return S_OK;
}

// ---------------------------------------------------------------------------
// 5. The option lists of a combo. A failed append only shortens a list.
// ---------------------------------------------------------------------------
void DeviceCatalog::CollectDepthFormats(DeviceCombo* combo) {
  for (D3DFORMAT depthFormat : kDepthStencilFormats) {
    if (FormatDepthBits(depthFormat) < smallestDepthBits) continue;
    if (FormatStencilBits(depthFormat) < smallestStencilBits) continue;
    // The first query asks whether the format can be a depth surface under this adapter format,
    // the second whether it also works with the combo's back buffer. Both must succeed.
    if (FAILED(direct3d->CheckDeviceFormat(combo->adapterOrdinal, combo->deviceType,
                                           combo->adapterFormat, D3DUSAGE_DEPTHSTENCIL,
                                           D3DRTYPE_SURFACE, depthFormat)))
      continue;
    if (FAILED(direct3d->CheckDepthStencilMatch(combo->adapterOrdinal, combo->deviceType,
                                                combo->adapterFormat, combo->backBufferFormat,
                                                depthFormat)))
      continue;
    combo->depthFormats->Append(&depthFormat);
  }
}

// Stores the accepted types and their quality counts side by side. If the driver accepts types 0,
// 2 and 4, they sit at indexes 0, 1 and 2, so an index into these lists is not the type's value.
void DeviceCatalog::CollectMultisampleTypes(DeviceCombo* combo) {
  for (UINT value = 0; value < kMultisampleTypeCount; ++value) {
    auto type = static_cast<D3DMULTISAMPLE_TYPE>(value);
    DWORD msQuality = 0;
    if (FAILED(direct3d->CheckDeviceMultiSampleType(combo->adapterOrdinal, combo->deviceType,
                                                    combo->backBufferFormat, combo->windowed,
                                                    type, &msQuality)))
      continue;
    // The two lists must stay index for index: the dialog reads the count
    // of a type at the type's own index. A type whose count cannot be
    // stored cannot be taken back alone, so the pair is given up whole and
    // the combo, left without multisample types, is dropped.
    if (FAILED(combo->multisampleTypes->Append(&type))) continue;
    if (FAILED(combo->multisampleQualityCounts->Append(&msQuality))) {
      combo->multisampleTypes->MakeEmpty();
      combo->multisampleQualityCounts->MakeEmpty();
      return;
    }
  }
}

// Tests each depth format against each multisample type: three formats and four types make twelve
// checks. Only refused pairs are stored, so an empty list means that no conflict was recorded.
void DeviceCatalog::CollectDepthMultisampleConflicts(DeviceCombo* combo) {
  for (UINT d = 0; d < combo->depthFormats->Size(); ++d) {
    const auto depthFormat = ValueAt<D3DFORMAT>(combo->depthFormats, d);
    for (UINT m = 0; m < combo->multisampleTypes->Size(); ++m) {
      const auto type = ValueAt<D3DMULTISAMPLE_TYPE>(combo->multisampleTypes, m);
      // The same query as for the back buffer, now with the depth format as the surface format.
      // The quality count is not needed, hence the null pointer.
      if (SUCCEEDED(direct3d->CheckDeviceMultiSampleType(combo->adapterOrdinal,
                                                         combo->deviceType, depthFormat,
                                                         combo->windowed, type, nullptr)))
        continue;
      DepthMultisampleConflict conflict{depthFormat, type};
      combo->conflicts->Append(&conflict);
    }
  }
}

bool DeviceCatalog::Accepts(DeviceRecord* device, VertexProcessingType type,
                            D3DFORMAT backBufferFormat) const {
  // Without a callback every type is accepted; the short circuit keeps a null deviceCheck from
  // being called.
  return deviceCheck == nullptr || deviceCheck(&device->caps, type, backBufferFormat);
}

// Offers types from pure hardware down to software. With hardware transform, a pure device, mixed
// processing disallowed and no callback, the list is pure, hardware, software. Without hardware
// transform only software is offered. If the callback rejects everything, the list stays empty and
// the caller drops the combo.
void DeviceCatalog::CollectVertexProcessingTypes(DeviceRecord* device, DeviceCombo* combo) {
  const DWORD devCaps = device->caps.DevCaps;
  const D3DFORMAT backBufferFormat = combo->backBufferFormat;
  auto offer = [&](VertexProcessingType type) { combo->vertexProcessingTypes->Append(&type); };

  if ((devCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) != 0) {
    if ((devCaps & D3DDEVCAPS_PUREDEVICE) != 0 &&
        Accepts(device, VertexProcessingType::PURE_HARDWARE_VP, backBufferFormat))
      offer(VertexProcessingType::PURE_HARDWARE_VP);
    if (Accepts(device, VertexProcessingType::HARDWARE_VP, backBufferFormat))
      offer(VertexProcessingType::HARDWARE_VP);
    // Mixed processing needs the caller's permission as well as the hardware transform bit tested
    // above.
    if (allowMixedVertexProcessing &&
        Accepts(device, VertexProcessingType::MIXED_VP, backBufferFormat))
      offer(VertexProcessingType::MIXED_VP);
  }
  if (Accepts(device, VertexProcessingType::SOFTWARE_VP, backBufferFormat))
    offer(VertexProcessingType::SOFTWARE_VP);
}

void DeviceCatalog::CollectPresentIntervals(DeviceRecord* device, DeviceCombo* combo) {
  const DWORD supported = device->caps.PresentationIntervals;
  for (UINT interval : kPresentIntervals) {
    // Waiting for more than one vertical blank is a full-screen feature.
    if (combo->windowed && (interval == D3DPRESENT_INTERVAL_TWO ||
                            interval == D3DPRESENT_INTERVAL_THREE ||
                            interval == D3DPRESENT_INTERVAL_FOUR))
      continue;
    // D3DPRESENT_INTERVAL_DEFAULT is 0, so masking it with the caps always gives 0 and it has to
    // be exempted. Caps with only the IMMEDIATE and ONE bits give IMMEDIATE, DEFAULT, ONE, in that
    // order.
    if (interval != D3DPRESENT_INTERVAL_DEFAULT && (supported & interval) == 0) continue;
    combo->presentIntervals->Append(&interval);
  }
}
