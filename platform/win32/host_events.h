// Host events become Windows messages here, in the platform's order.
#pragma once

namespace platform::win32 {

// Takes every pending host event and turns it into messages: window state
// changes are sent at once (as the platform's own move / size loop would),
// input is posted. Also ends a frame drag whose burst has settled.
void PumpHostEvents();

// How long a blocked GetMessageA may wait in the host: until an open frame
// drag settles, else without limit (-1).
int HostWaitTimeoutMs();

}  // namespace platform::win32
