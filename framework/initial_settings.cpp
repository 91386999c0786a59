/*
 * Chooses the starting device configuration, once for a window and once for full screen. A search
 * walks adapters, devices and combos in catalogue order and returns the winning combo with its
 * owners; the matching Pick function copies these into its half of the settings and takes the
 * remaining options from the head of the combo's lists. The halves hold pointers into the
 * catalogue, so it has to be built first and outlive them. PickInitialSettings runs both searches
 * and decides which half is in force.
 */
#include "framework/initial_settings.h"

#include "framework/render_app.h"

namespace {

// With both flags false every device type passes; with both true none does, because a device has a
// single type.
bool DeviceTypeWanted(const DeviceRecord* device, bool requireHal, bool requireRef) {
  if (requireHal && device->deviceType != D3DDEVTYPE_HAL) return false;
  if (requireRef && device->deviceType != D3DDEVTYPE_REF) return false;
  return true;
}

// The options of a new half: the first (most preferred) entry of each of
// the combo's lists.
void FillHalfOptions(const DeviceCatalog& catalog, DeviceCombo* combo, DeviceSettingsHalf& half) {
  // Entry 0 is read without a size check, so a combo has to carry at least one entry in each list
  // used here. When no depth buffer is needed, the half keeps the depth format it already had.
  if (catalog.needsDepthBuffer) half.depthFormat = ValueAt<D3DFORMAT>(combo->depthFormats, 0);
  half.multisampleType = ValueAt<D3DMULTISAMPLE_TYPE>(combo->multisampleTypes, 0);
  half.multisampleQuality = 0;
  half.vertexProcessing = ValueAt<VertexProcessingType>(combo->vertexProcessingTypes, 0);
}

// The combo a search settled on, with the records that own it.
struct ComboChoice {
  // Borrowed pointers into the catalogue; a null combo means the search found nothing.
  AdapterRecord* adapter = nullptr;
  DeviceRecord* device = nullptr;
  DeviceCombo* combo = nullptr;
  D3DDISPLAYMODE adapterDesktop{};  // full-screen search: the desktop of `adapter`
};

// Catalogue order decides ties: the first usable combo is taken; a later one
// replaces it only as the first HAL combo after non-HAL ones, or as a HAL
// combo with matching formats, which also ends the search.
ComboChoice FindWindowedCombo(DeviceCatalog& catalog, const D3DDISPLAYMODE& primaryDesktop,
                              bool requireHal, bool requireRef) {
  ComboChoice best;
  ItemArray* adapters = catalog.adapters;
  const UINT adapterCount = adapters != nullptr ? adapters->Size() : 0;
  for (UINT a = 0; a < adapterCount; ++a) {
    auto* adapter = RecordAt<AdapterRecord>(adapters, a);
    for (UINT d = 0; d < adapter->devices->Size(); ++d) {
      auto* device = RecordAt<DeviceRecord>(adapter->devices, d);
      if (!DeviceTypeWanted(device, requireHal, requireRef)) continue;
      for (UINT c = 0; c < device->combos->Size(); ++c) {
        auto* combo = RecordAt<DeviceCombo>(device->combos, c);
        if (!combo->windowed) continue;
        // The window lives on the default adapter's desktop, whichever
        // adapter renders it.
        if (combo->adapterFormat != primaryDesktop.Format) continue;
        const bool isHal = combo->deviceType == D3DDEVTYPE_HAL;
        const bool formatsMatch = combo->backBufferFormat == combo->adapterFormat;
        // For example, a REF combo comes first and is taken, a HAL combo with differing formats
        // replaces it, a second such HAL combo is passed over, and a HAL combo with equal formats
        // replaces the pick and returns.
        if (best.combo == nullptr || (best.combo->deviceType != D3DDEVTYPE_HAL && isHal) ||
            (isHal && formatsMatch)) {
          best = {adapter, device, combo, {}};
          if (isHal && formatsMatch) return best;
        }
      }
    }
  }
  return best;
}

// On one adapter with an X8R8G8B8 desktop, a HAL combo displaying R5G6B5 gives way to a HAL combo
// displaying X8R8G8B8 with an A8R8G8B8 back buffer, and that one to X8R8G8B8 for both, which ends
// the search.
ComboChoice FindFullScreenCombo(DeviceCatalog& catalog, IDirect3D9* direct3d, bool requireHal,
                                bool requireRef) {
  ComboChoice best;
  ItemArray* adapters = catalog.adapters;
  const UINT adapterCount = adapters != nullptr ? adapters->Size() : 0;
  for (UINT a = 0; a < adapterCount; ++a) {
    auto* adapter = RecordAt<AdapterRecord>(adapters, a);
    D3DDISPLAYMODE adapterDesktop{};
    direct3d->GetAdapterDisplayMode(adapter->ordinal, &adapterDesktop);
    for (UINT d = 0; d < adapter->devices->Size(); ++d) {
      auto* device = RecordAt<DeviceRecord>(adapter->devices, d);
      if (!DeviceTypeWanted(device, requireHal, requireRef)) continue;
      for (UINT c = 0; c < device->combos->Size(); ++c) {
        auto* combo = RecordAt<DeviceCombo>(device->combos, c);
        if (combo->windowed) continue;
        const bool isHal = combo->deviceType == D3DDEVTYPE_HAL;
        const bool matchesBackBuffer = combo->backBufferFormat == combo->adapterFormat;
        const bool matchesDesktop = combo->adapterFormat == adapterDesktop.Format;
        // The best combo's format is judged against the desktop of the
        // adapter examined now, not its own.
        const bool better =
            best.combo == nullptr ||
            (best.combo->deviceType != D3DDEVTYPE_HAL && device->deviceType == D3DDEVTYPE_HAL) ||
            (isHal && best.combo->adapterFormat != adapterDesktop.Format && matchesDesktop) ||
            (isHal && matchesDesktop && matchesBackBuffer);
        if (!better) continue;
        // The desktop mode travels with the combo because the display mode is later chosen against
        // the winning adapter's desktop, not the last one examined.
        best = {adapter, device, combo, adapterDesktop};
        if (device->deviceType == D3DDEVTYPE_HAL && matchesDesktop && matchesBackBuffer)
          return best;
      }
    }
  }
  return best;
}

}  // namespace

bool PickWindowedChoice(DeviceCatalog& catalog, IDirect3D9* direct3d, bool requireHal,
                        bool requireRef, DeviceSettings& settings) {
  if (direct3d == nullptr) return false;
  D3DDISPLAYMODE primaryDesktopDisplayMode{};
  direct3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &primaryDesktopDisplayMode);

  const ComboChoice best = FindWindowedCombo(catalog, primaryDesktopDisplayMode, requireHal, requireRef);
  if (best.combo == nullptr) return false;

  settings.windowed = true;
  DeviceSettingsHalf& half = settings.windowedHalf;
  half.adapter = best.adapter;
  half.device = best.device;
  half.combo = best.combo;
  // This is the default adapter's mode even when the combo belongs to another adapter, in line
  // with the format test in the search.
  half.displayMode = primaryDesktopDisplayMode;
  FillHalfOptions(catalog, best.combo, half);
  half.presentInterval = ValueAt<UINT>(best.combo->presentIntervals, 0);
  return true;
}

// The list's order matters, since each later mode of the desktop's width replaces the pick. With a
// 1024x768 desktop at 85 Hz and modes 640x480 at 60, then 1024x768 at 60 and at 75, the pick moves
// through all three and ends at 75; had 85 been listed, the loop would have stopped there.
D3DDISPLAYMODE ChooseFullScreenMode(ItemArray* displayModes, D3DFORMAT format,
                                    const D3DDISPLAYMODE& desktop) {
  // Width 0 marks that nothing is picked yet, which lets the first mode of the format in.
  D3DDISPLAYMODE bestDisplayMode{};
  for (UINT m = 0; m < displayModes->Size(); ++m) {
    const auto mode = ValueAt<D3DDISPLAYMODE>(displayModes, m);
    if (mode.Format != format) continue;
    const bool sameSize = mode.Width == desktop.Width && mode.Height == desktop.Height;
    if (sameSize && mode.RefreshRate == desktop.RefreshRate) {
      bestDisplayMode = mode;
      break;
    }
    // Applied mode by mode: a later mode of the desktop's width replaces an
    // earlier pick of the desktop's size.
    if ((sameSize && mode.RefreshRate > bestDisplayMode.RefreshRate) ||
        mode.Width == desktop.Width || bestDisplayMode.Width == 0)
      bestDisplayMode = mode;
  }
  return bestDisplayMode;
}

bool PickFullScreenChoice(DeviceCatalog& catalog, IDirect3D9* direct3d, bool requireHal,
                          bool requireRef, DeviceSettings& settings) {
  if (direct3d == nullptr) return false;
  const ComboChoice best = FindFullScreenCombo(catalog, direct3d, requireHal, requireRef);
  if (best.combo == nullptr) return false;

  settings.windowed = false;
  DeviceSettingsHalf& half = settings.fullscreenHalf;
  half.adapter = best.adapter;
  half.device = best.device;
  half.combo = best.combo;
  half.displayMode =
      ChooseFullScreenMode(best.adapter->displayModes, best.combo->adapterFormat, best.adapterDesktop);
  FillHalfOptions(catalog, best.combo, half);
  // Full screen leaves the pacing to the driver's default.
  half.presentInterval = D3DPRESENT_INTERVAL_DEFAULT;
  return true;
}

HRESULT RenderApp::PickInitialSettings() {
  // The windowed search runs second so that, when both succeed, its windowed = true is what
  // remains unless startFullScreen flips it. No device type is required, so a REF combo can win
  // where no HAL combo fits.
  const bool full = PickFullScreenSettings(false, false);
  const bool win = PickWindowedSettings(false, false);
  if (startFullScreen && full) settings.windowed = false;
  if (!win && full) settings.windowed = false;
  if (!win && !full) return AppError::NoUsableDevice;
  return S_OK;
}

bool RenderApp::PickWindowedSettings(bool requireHal, bool requireRef) {
  return PickWindowedChoice(catalog, direct3d, requireHal, requireRef, settings);
}

bool RenderApp::PickFullScreenSettings(bool requireHal, bool requireRef) {
  return PickFullScreenChoice(catalog, direct3d, requireHal, requireRef, settings);
}
