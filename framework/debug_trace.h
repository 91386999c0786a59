// Device and frame-rate changes on the debugger output, for whoever watches
// the program from outside (the end-to-end tests do): set RENDER_APP_TRACE.
#pragma once

#include <windows.h>

#include <cstdlib>

inline bool DebugTraceEnabled() {
  static const bool enabled = std::getenv("RENDER_APP_TRACE") != nullptr;
  return enabled;
}
