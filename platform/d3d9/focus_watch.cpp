/*
 * Hooks the window procedure of a focus window and calls FocusLost on the devices registered for
 * it when the application is deactivated or the window minimised. One map, keyed by window, holds
 * the replaced procedure and the devices. Watching installs the hook for the first device of a
 * window; stopping removes it once no device is left, and window destruction drops the entry.
 */
#include "platform/d3d9/focus_watch.h"

#include <algorithm>
#include <map>
#include <vector>

#include "platform/d3d9/device.h"

namespace platform::d3d9 {
namespace {

struct Watched {
  WNDPROC previous = nullptr;
  std::vector<Device*> devices;
};

// The map is never deleted, so a call during program exit still finds it.
std::map<HWND, Watched>& WatchedWindows() {
  static auto* windows = new std::map<HWND, Watched>();
  return *windows;
}

LRESULT CALLBACK FocusWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto found = WatchedWindows().find(window);
  if (found == WatchedWindows().end()) return DefWindowProcA(window, message, wParam, lParam);
  // Copied out because FocusLost may lead to StopWatchingFocus, which can erase this entry and
  // leave `found` dangling before the final call.
  const WNDPROC previous = found->second.previous;
  const bool lost = (message == WM_ACTIVATEAPP && wParam == FALSE) || (message == WM_SIZE && wParam == SIZE_MINIMIZED);
  if (lost) {
    // A copy: a device may stop watching from inside its reaction.
    const std::vector<Device*> devices = found->second.devices;
    for (Device* device : devices) device->FocusLost();
  }
  // This is the last message a window gets. Windows may reuse the handle value later, so the entry
  // must not outlive it.
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
    WatchedWindows().erase(window);
  }
  return CallWindowProcA(previous, window, message, wParam, lParam);
}

}  // namespace

// The caller names no window, so all entries are searched.
void StopWatchingFocus(Device* device) {
  auto& windows = WatchedWindows();
  for (auto it = windows.begin(); it != windows.end();) {
    auto& devices = it->second.devices;
    devices.erase(std::remove(devices.begin(), devices.end(), device), devices.end());
    // Give the window its procedure back, unless someone subclassed it after
    // us: then ours stays in the chain and only passes messages on.
    const bool ours = GetWindowLongPtrA(it->first, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&FocusWindowProc);
    if (devices.empty() && ours) {
      SetWindowLongPtrA(it->first, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(it->second.previous));
      it = windows.erase(it);
    } else {
      ++it;
    }
  }
}

void WatchFocusWindow(Device* device, HWND window) {
  // Done before the window is checked, so a null or dead window still ends the earlier watch.
  StopWatchingFocus(device);
  if (window == nullptr || IsWindow(window) == FALSE) return;
  auto& windows = WatchedWindows();
  auto found = windows.find(window);
  // A second device on the same window shares the hook. Hooking again would save FocusWindowProc
  // as its own predecessor and make it call itself without end.
  if (found == windows.end()) {
    Watched watched;
    watched.previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&FocusWindowProc)));
    if (watched.previous == nullptr) {
      SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(watched.previous));
      return;
    }
    found = windows.emplace(window, std::move(watched)).first;
  }
  found->second.devices.push_back(device);
}

}  // namespace platform::d3d9
