/*
 * Brings the host's windows and the recorded window state back into step around popups: one
 * function raises a visible root window on the host, the other syncs its recorded bounds when the
 * host reports another position.
 */
#include "platform/win32/ui/host_window_sync.h"

#include "platform/backends/host.h"
#include "platform/win32/window_internal.h"

namespace platform::win32::ui {

void GiveKeyboardBack(HWND window) {
  const Window* root = FindWindowObject(RootWindow(window));
  if (root != nullptr && root->hostWindow != host::kNoWindow && root->IsVisible())
    host::CurrentHost().RaiseWindow(root->hostWindow);
}

void AdoptHostPlacement(HWND window) {
  HWND root = RootWindow(window);
  const Window* w = FindWindowObject(root);
  if (w == nullptr || w->minimized || w->maximized || !w->IsVisible()) return;
  const RECT& r = w->rect;
  const host::Rect actual = host::CurrentHost().GetWindowBounds(w->hostWindow);
  // A difference in size alone does not trigger the sync.
  if (actual.x != r.left || actual.y != r.top) SyncWindowBoundsFromHost(root);
}

}  // namespace platform::win32::ui
