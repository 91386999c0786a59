// The records of the device catalogue: adapters, device types and the usable
// format combinations of each, with the option lists that go with a combo.
//
// Every list is an ItemArray: lists of records hold pointers (by pointer),
// lists of values hold copies (by value). A record owns its lists and the
// records in them; deleting a record deletes its whole subtree. Readers keep
// plain pointers to records: an address stays valid until the catalogue that
// built it is destroyed.
#pragma once

#include <d3d9.h>

#include <cstdint>

#include "helpers/item_array.h"

// How a device processes vertices. Stored in the lists as a 32-bit value;
// the framework translates it into D3DCREATE_ behaviour flags.
enum class VertexProcessingType : std::uint32_t {
  SOFTWARE_VP = 0,
  MIXED_VP = 1,
  HARDWARE_VP = 2,
  PURE_HARDWARE_VP = 3,
};

// A depth/stencil format that cannot be used with a multisample type on one
// combo. 8 bytes: the format, then the type.
struct DepthMultisampleConflict {
  D3DFORMAT depthFormat;
  D3DMULTISAMPLE_TYPE multisampleType;
};

// One usable (adapter format, back-buffer format, windowed) triple of a
// device type, with the options that work with it.
struct DeviceCombo {
  UINT adapterOrdinal = 0;
  D3DDEVTYPE deviceType = D3DDEVTYPE_HAL;
  D3DFORMAT adapterFormat = D3DFMT_UNKNOWN;
  D3DFORMAT backBufferFormat = D3DFMT_UNKNOWN;
  bool windowed = false;
  ItemArray* depthFormats = nullptr;              // D3DFORMAT, in the order tried
  ItemArray* multisampleTypes = nullptr;          // D3DMULTISAMPLE_TYPE, ascending
  ItemArray* multisampleQualityCounts = nullptr;  // DWORD, one per multisample type
  ItemArray* conflicts = nullptr;                 // DepthMultisampleConflict
  ItemArray* vertexProcessingTypes = nullptr;     // VertexProcessingType, most hardware first
  ItemArray* presentIntervals = nullptr;          // UINT, D3DPRESENT_INTERVAL_ values

  DeviceCombo() = default;
  DeviceCombo(const DeviceCombo&) = delete;
  DeviceCombo& operator=(const DeviceCombo&) = delete;
  ~DeviceCombo();
};

// One usable device type of an adapter.
struct DeviceRecord {
  UINT adapterOrdinal = 0;
  D3DDEVTYPE deviceType = D3DDEVTYPE_HAL;
  D3DCAPS9 caps{};
  ItemArray* combos = nullptr;  // DeviceCombo*, in the order built

  DeviceRecord() = default;
  DeviceRecord(const DeviceRecord&) = delete;
  DeviceRecord& operator=(const DeviceRecord&) = delete;
  ~DeviceRecord();
};

// One usable adapter.
struct AdapterRecord {
  UINT ordinal = 0;
  D3DADAPTER_IDENTIFIER9 identifier{};
  ItemArray* displayModes = nullptr;  // D3DDISPLAYMODE, sorted by CompareDisplayModes
  ItemArray* devices = nullptr;       // DeviceRecord*, in the order tried

  AdapterRecord() = default;
  AdapterRecord(const AdapterRecord&) = delete;
  AdapterRecord& operator=(const AdapterRecord&) = delete;
  ~AdapterRecord();
};

// Deletes every record a by-pointer list holds, in list order, then the
// list itself; a null list is skipped. Every owner of a record list (the
// catalogue, an adapter record, a device record) destroys it this way.
template <typename Record>
void DeleteRecordList(ItemArray* list);

// Typed reads of the catalogue's lists. The index must lie below Size().
template <typename Record>
Record* RecordAt(ItemArray* list, UINT index) {
  return static_cast<Record*>(list->ItemAt(index));
}
template <typename Value>
Value ValueAt(ItemArray* list, UINT index) {
  return *static_cast<const Value*>(list->ItemAt(index));
}

template <typename Record>
void DeleteRecordList(ItemArray* list) {
  if (list == nullptr) return;
  for (UINT i = 0; i < list->Size(); ++i) delete RecordAt<Record>(list, i);
  delete list;
}
