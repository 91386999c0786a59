#include "platform/d3d9/window_link.h"

namespace platform::d3d9 {

bool IsLiveWindow(HWND window) { return window != nullptr && IsWindow(window) != FALSE; }

bool ClientSize(HWND window, UINT* width, UINT* height) {
  RECT client{};
  if (!IsLiveWindow(window) || !GetClientRect(window, &client)) return false;
  *width = client.right > client.left ? static_cast<UINT>(client.right - client.left) : 0;
  *height = client.bottom > client.top ? static_cast<UINT>(client.bottom - client.top) : 0;
  return true;
}

}  // namespace platform::d3d9
