// The initial device choice: the best way to run in a window and the best
// way to run full screen, taken from the built catalogue. The preference is
// a HAL device whose formats need no conversion (display format = desktop
// format, back-buffer format = display format).
//
// RenderApp::PickInitialSettings, PickWindowedSettings and
// PickFullScreenSettings are these searches applied to the application's
// catalogue, Direct3D object and settings.
#pragma once

#include <d3d9.h>

#include "enumeration/device_catalog.h"
#include "settings/device_settings.h"

// Fills `settings.windowedHalf` and sets `settings.windowed`; false (settings
// untouched) when no windowed combo matches the default adapter's desktop.
bool PickWindowedChoice(DeviceCatalog& catalog, IDirect3D9* direct3d, bool requireHal,
                        bool requireRef, DeviceSettings& settings);

// Fills `settings.fullscreenHalf` and clears `settings.windowed`; false
// (settings untouched) when the catalogue has no full-screen combo.
bool PickFullScreenChoice(DeviceCatalog& catalog, IDirect3D9* direct3d, bool requireHal,
                          bool requireRef, DeviceSettings& settings);

// The full-screen mode for a combo of display format `format`, from an
// adapter's sorted modes: the desktop's size and rate, else its size at the
// highest rate seen, else its width, else the first mode of the format. All
// zeros when no mode has the format.
D3DDISPLAYMODE ChooseFullScreenMode(ItemArray* displayModes, D3DFORMAT format,
                                    const D3DDISPLAYMODE& desktop);
