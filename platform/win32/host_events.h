// Host events become Windows messages here, in the platform's order.
#pragma once

#include <windows.h>

namespace platform::win32 {

// Takes every pending host event and turns it into messages: window state
// changes are sent at once (as the platform's own move / size loop would),
// input is posted. Also ends a frame drag whose burst has settled.
void PumpHostEvents();

// A main window that the session's end found under a modal window gets its
// WM_CLOSE posted here, once the modal loop has enabled it again; posted
// messages come before the WM_QUIT that ended the loop. True when it was one.
bool CloseIfSessionEnded(HWND window);

// How long a blocked GetMessageA may wait in the host: until an open frame
// drag settles, else without limit (-1).
int HostWaitTimeoutMs();

}  // namespace platform::win32
