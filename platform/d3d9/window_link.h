// The two things the device asks of the window manager.
#pragma once

#include <windows.h>

namespace platform::d3d9 {

bool IsLiveWindow(HWND window);
// The client area's size; false for a window that is not alive.
bool ClientSize(HWND window, UINT* width, UINT* height);

}  // namespace platform::d3d9
