// What the device asks of the window manager, and the answers the front
// gives drivers about device windows (driver.h: DeviceWindows).
#pragma once

#include <windows.h>

#include "platform/d3d9/driver.h"

namespace platform::d3d9 {

bool IsLiveWindow(HWND window);
// The client area's size; false for a window that is not alive.
bool ClientSize(HWND window, UINT* width, UINT* height);

// The front's window objects as drivers see them.
const DeviceWindows& FrontDeviceWindows();

// The host window behind `window` (tests and benchmarks read what it shows).
host::WindowId HostWindowOf(HWND window);

}  // namespace platform::d3d9
