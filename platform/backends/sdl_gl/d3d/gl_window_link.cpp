/*
 * Links a device window's handle to its Win32 object and host window. Each function starts from
 * the root window, so a child window stands for its top-level one, and each copes with a root that
 * has no object.
 */
#include "platform/backends/sdl_gl/d3d/gl_window_link.h"

#include "platform/backends/sdl_gl/sdl_host.h"
#include "platform/win32/window_internal.h"

namespace platform::d3d9::gl {

host::WindowId HostWindowOf(HWND window) {
  const win32::Window* object = win32::FindWindowObject(win32::RootWindow(window));
  return object != nullptr ? object->hostWindow : host::kNoWindow;
}

bool WindowCannotHoldDisplay(HWND window) {
  const win32::Window* object = win32::FindWindowObject(win32::RootWindow(window));
  // Without an object the display counts as lost; this test comes first because the next one reads
  // the object.
  if (object == nullptr || object->minimized || !win32::IsAppActive()) return true;
  // The window system may have iconified the window before the front has
  // heard of it.
  if (host::sdl::SdlHost* sdlHost = host::sdl::CurrentSdlHost()) {
    if (SDL_Window* native = sdlHost->NativeWindow(object->hostWindow)) {
      if ((SDL_GetWindowFlags(native) & SDL_WINDOW_MINIMIZED) != 0) return true;
    }
  }
  return false;
}

void AdoptHostBounds(HWND window, bool topmost) {
  HWND root = win32::RootWindow(window);
  win32::Window* object = win32::FindWindowObject(root);
  if (object == nullptr) return;
  if (topmost) {
    object->exStyle |= WS_EX_TOPMOST;
  } else {
    object->exStyle &= ~static_cast<DWORD>(WS_EX_TOPMOST);
  }
  // The topmost bit is already set or cleared when the bounds are synced.
  win32::SyncWindowBoundsFromHost(root);
}

}  // namespace platform::d3d9::gl
