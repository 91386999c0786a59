/*
 * Answers questions about windows, for drivers through one shared stateless object and for the
 * device through free functions. Lookups of the win32 window object go through the root window
 * first, so a child window reports the state and host window of its top-level parent. Only the
 * bounds adoption changes anything: it edits the root's topmost style bit and then syncs the
 * bounds from the host.
 */
#include "platform/d3d9/window_link.h"

#include "platform/win32/window_internal.h"

namespace platform::d3d9 {
namespace {

class FrontWindows final : public DeviceWindows {
 public:
  host::WindowId HostWindow(HWND window) const override { return HostWindowOf(window); }

  bool CannotHoldDisplay(HWND window) const override {
    const win32::Window* object = win32::FindWindowObject(win32::RootWindow(window));
    // A window without an object counts as unable to hold the display, while Minimized answers
    // false for it.
    return object == nullptr || object->minimized || !win32::IsAppActive();
  }

  bool Minimized(HWND window) const override {
    const win32::Window* object = win32::FindWindowObject(win32::RootWindow(window));
    return object != nullptr && object->minimized;
  }

  void AdoptHostBounds(HWND window, bool topmost) const override {
    HWND root = win32::RootWindow(window);
    win32::Window* object = win32::FindWindowObject(root);
    if (object == nullptr) return;
    if (topmost) {
      object->exStyle |= WS_EX_TOPMOST;
    } else {
      object->exStyle &= ~static_cast<DWORD>(WS_EX_TOPMOST);
    }
    win32::SyncWindowBoundsFromHost(root);
  }
};

}  // namespace

bool IsLiveWindow(HWND window) { return window != nullptr && IsWindow(window) != FALSE; }

bool ClientSize(HWND window, UINT* width, UINT* height) {
  RECT client{};
  // On false, width and height keep the caller's values.
  if (!IsLiveWindow(window) || !GetClientRect(window, &client)) return false;
  *width = client.right > client.left ? static_cast<UINT>(client.right - client.left) : 0;
  *height = client.bottom > client.top ? static_cast<UINT>(client.bottom - client.top) : 0;
  return true;
}

const DeviceWindows& FrontDeviceWindows() {
  static const FrontWindows windows;
  return windows;
}

host::WindowId HostWindowOf(HWND window) {
  const win32::Window* object = win32::FindWindowObject(win32::RootWindow(window));
  return object != nullptr ? object->hostWindow : host::kNoWindow;
}

}  // namespace platform::d3d9
