// The device catalogue: every usable way to run Direct3D 9 on this machine,
// built once from the Direct3D object and read-only afterwards.
//
// The owner sets `direct3d`, `deviceCheck` and any constraint before calling
// BuildCatalog. Records are reached through `adapters`; see catalog_records.h.
#pragma once

#include <d3d9.h>

#include "enumeration/catalog_records.h"
#include "helpers/item_array.h"

// Optional veto of a vertex processing type for a device and back-buffer
// format; true accepts it.
typedef bool (*DeviceCheckCallback)(const D3DCAPS9* caps, VertexProcessingType vertexProcessing,
                                    D3DFORMAT backBufferFormat);

// Orders display modes by width, height, format (as a signed number), then
// refresh rate, all ascending, in the form qsort expects.
int CompareDisplayModes(const void* first, const void* second);

class DeviceCatalog {
 public:
  IDirect3D9* direct3d = nullptr;          // borrowed, never released here
  ItemArray* adapters = nullptr;           // AdapterRecord*, ascending ordinal; owned
  DeviceCheckCallback deviceCheck = nullptr;
  UINT smallestModeWidth = 640;
  UINT smallestModeHeight = 480;
  UINT smallestColorBits = 5;
  UINT smallestAlphaBits = 0;
  UINT smallestDepthBits = 15;
  UINT smallestStencilBits = 0;
  bool needsDepthBuffer = false;
  bool allowMixedVertexProcessing = false;
  bool windowedOnly = false;
  bool fullscreenOnly = false;
  ItemArray* adapterFormatsToTry = nullptr;  // D3DFORMAT; owned

  DeviceCatalog() = default;
  DeviceCatalog(const DeviceCatalog&) = delete;
  DeviceCatalog& operator=(const DeviceCatalog&) = delete;
  ~DeviceCatalog();

  // Fills the tree. S_OK also when no adapter is usable (`adapters` empty);
  // E_FAIL without a Direct3D object; E_OUTOFMEMORY when a list or record
  // cannot be made. Called once per catalogue.
  HRESULT BuildCatalog();

 private:
  HRESULT CollectDeviceRecords(AdapterRecord* adapter, ItemArray* adapterFormatList);
  HRESULT CollectDeviceCombos(DeviceRecord* device, ItemArray* adapterFormatList);
  void CollectDepthFormats(DeviceCombo* combo);
  void CollectMultisampleTypes(DeviceCombo* combo);
  void CollectDepthMultisampleConflicts(DeviceCombo* combo);
  void CollectVertexProcessingTypes(DeviceRecord* device, DeviceCombo* combo);
  void CollectPresentIntervals(DeviceRecord* device, DeviceCombo* combo);

  bool Accepts(DeviceRecord* device, VertexProcessingType type, D3DFORMAT backBufferFormat) const;
};
