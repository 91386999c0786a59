// The one-line description of the device in use, as the overlay shows it.
#pragma once

#include <d3d9.h>

#include "enumeration/catalog_records.h"

// "HAL (hw vp): <adapter description>", "REF (simulated pure hw vp)",
// "SW (sw vp)": the device type, the vertex processing of the creation
// flags and, for a hardware device only, the adapter's description, cut to
// 89 characters.
void BuildDeviceStatsText(char (&text)[90], D3DDEVTYPE deviceType, DWORD behaviorFlags,
                          const AdapterRecord* adapter);
