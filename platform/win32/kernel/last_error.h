// Helper for the kernel sources: set the thread's last error and return a
// failure value in one statement.
#pragma once

#include <windows.h>

namespace platform::win32::kernel {

template <typename T>
T FailWith(DWORD error, T result) {
  SetLastError(error);
  return result;
}

}  // namespace platform::win32::kernel
