// The focus window of a full-screen device, watched as Direct3D 9 watches
// it (the runtime subclasses the window): when the window is minimised or
// the application is deactivated, the device hears it at once, whether or
// not the program is drawing.
#pragma once

#include <windows.h>

namespace platform::d3d9 {

class Device;

// Starts (or stops) passing `window`'s deactivation and minimising to
// `device`. A device watches at most one window; watching again moves it.
void WatchFocusWindow(Device* device, HWND window);
void StopWatchingFocus(Device* device);

}  // namespace platform::d3d9
