// The device choice in force: windowed or full screen, and one complete
// choice for each way, so that switching returns to the last choice made for
// that way. A plain value: copies share the catalogue records they point to.
#pragma once

#include <d3d9.h>

#include "enumeration/catalog_records.h"

struct DeviceSettingsHalf {
  AdapterRecord* adapter;  // borrowed from the catalogue
  DeviceRecord* device;    // in adapter->devices
  DeviceCombo* combo;      // in device->combos; its `windowed` is this half's way
  D3DDISPLAYMODE displayMode;  // full screen: the mode to switch to; windowed: the desktop
  D3DFORMAT depthFormat;       // meaningful only when the catalogue needs a depth buffer
  D3DMULTISAMPLE_TYPE multisampleType;
  DWORD multisampleQuality;
  VertexProcessingType vertexProcessing;
  UINT presentInterval;
};

// No initialisation of its own: the initial device choice writes it before
// anyone reads it.
struct DeviceSettings {
  bool windowed;
  DeviceSettingsHalf windowedHalf;
  DeviceSettingsHalf fullscreenHalf;

  // Decided afresh at each call, so flipping `windowed` switches every
  // accessor at once.
  DeviceSettingsHalf& CurrentHalf() { return windowed ? windowedHalf : fullscreenHalf; }
  const DeviceSettingsHalf& CurrentHalf() const { return windowed ? windowedHalf : fullscreenHalf; }

  AdapterRecord* CurrentAdapter() const { return CurrentHalf().adapter; }
  DeviceRecord* CurrentDevice() const { return CurrentHalf().device; }
  DeviceCombo* CurrentCombo() const { return CurrentHalf().combo; }
  // These three read through the current combo, which must be set.
  UINT CurrentAdapterOrdinal() const { return CurrentHalf().combo->adapterOrdinal; }
  D3DDEVTYPE CurrentDeviceType() const { return CurrentHalf().combo->deviceType; }
  D3DFORMAT CurrentBackBufferFormat() const { return CurrentHalf().combo->backBufferFormat; }
  D3DDISPLAYMODE CurrentDisplayMode() const { return CurrentHalf().displayMode; }
  D3DFORMAT CurrentDepthFormat() const { return CurrentHalf().depthFormat; }
  D3DMULTISAMPLE_TYPE CurrentMultisampleType() const { return CurrentHalf().multisampleType; }
  DWORD CurrentMultisampleQuality() const { return CurrentHalf().multisampleQuality; }
  VertexProcessingType CurrentVertexProcessing() const { return CurrentHalf().vertexProcessing; }
  UINT CurrentPresentInterval() const { return CurrentHalf().presentInterval; }

  void SetCurrentDepthFormat(D3DFORMAT format) { CurrentHalf().depthFormat = format; }
  void SetCurrentMultisampleType(D3DMULTISAMPLE_TYPE type) { CurrentHalf().multisampleType = type; }
  void SetCurrentMultisampleQuality(DWORD quality) { CurrentHalf().multisampleQuality = quality; }
  void SetCurrentVertexProcessing(VertexProcessingType type) { CurrentHalf().vertexProcessing = type; }
  void SetCurrentPresentInterval(UINT interval) { CurrentHalf().presentInterval = interval; }
};

// True when a device can be made from `half` for the given way of display:
// its three records are set and belong together (the combo is one of the
// device record's, the device record one of the adapter's), and the combo
// is of that way. A half the initial choice never filled, or one the dialog
// left with another device type's combo, cannot be opened.
bool HalfCanOpen(const DeviceSettingsHalf& half, bool windowedWay);

// Field-for-field equality (the dialog compares its copy with the record in
// force).
bool operator==(const DeviceSettingsHalf& a, const DeviceSettingsHalf& b);
bool operator==(const DeviceSettings& a, const DeviceSettings& b);
