/*
 * Decides whether a stored device choice is consistent enough to open, and compares two choices
 * field by field, with catalogue records compared by address rather than by content.
 */
#include "settings/device_settings.h"

namespace {

bool SameMode(const D3DDISPLAYMODE& a, const D3DDISPLAYMODE& b) {
  return a.Width == b.Width && a.Height == b.Height && a.RefreshRate == b.RefreshRate &&
         a.Format == b.Format;
}

}  // namespace

bool HalfCanOpen(const DeviceSettingsHalf& half, bool windowedWay) {
  if (half.adapter == nullptr || half.device == nullptr || half.combo == nullptr) return false;
  // Each link is checked before the next is followed: the device's combo list is read only once
  // the adapter is known to list that device.
  if (half.adapter->devices == nullptr || !half.adapter->devices->Includes(half.device)) return false;
  if (half.device->combos == nullptr || !half.device->combos->Includes(half.combo)) return false;
  // A matching chain still fails if the combo is for the other way of display.
  return half.combo->windowed == windowedWay;
}

bool operator==(const DeviceSettingsHalf& a, const DeviceSettingsHalf& b) {
  return a.adapter == b.adapter && a.device == b.device && a.combo == b.combo &&
         SameMode(a.displayMode, b.displayMode) && a.depthFormat == b.depthFormat &&
         a.multisampleType == b.multisampleType && a.multisampleQuality == b.multisampleQuality &&
         a.vertexProcessing == b.vertexProcessing && a.presentInterval == b.presentInterval;
}

bool operator==(const DeviceSettings& a, const DeviceSettings& b) {
  return a.windowed == b.windowed && a.windowedHalf == b.windowedHalf &&
         a.fullscreenHalf == b.fullscreenHalf;
}
