// Common controls: the standard control classes belong to the window system,
// which registers them before the first window exists, so there is nothing
// to load here beyond checking the caller's structure.
#include <windows.h>
#include <commctrl.h>

#include "platform/win32/kernel/last_error.h"

void WINAPI InitCommonControls(void) {}

BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* picce) {
  using platform::win32::kernel::FailWith;
  if (picce == nullptr || picce->dwSize != sizeof(INITCOMMONCONTROLSEX)) {
    return FailWith<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
  }
  return TRUE;
}
