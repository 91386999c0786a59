// Window and screen DCs: GetDC / ReleaseDC, BeginPaint / EndPaint.
//
// Every GetDC hands out a fresh DC with the default attributes; ReleaseDC
// frees it. Drawing on a window DC goes straight into the window's client
// pixels (platform/win32/pixel_target.h); ReleaseDC (or EndPaint) tells the
// window, which then shows them until the next Direct3D present. Paint DCs are not clipped to the
// update region: a WM_PAINT sent directly (with nothing invalid) still draws.
#include <windows.h>

#include "platform/win32/gdi/device_context.h"
#include "platform/win32/gdi/gdi_services.h"
#include "platform/win32/pixel_target.h"

using namespace platform::win32;
using namespace platform::win32::gdi;

HDC WINAPI GetDC(HWND window) {
  if (window == nullptr) return NewDc(DcKind::Screen, nullptr);
  PixelTarget pixels;
  if (!AcquireClientPixels(window, pixels)) return nullptr;
  return NewDc(DcKind::Window, window);
}

namespace platform::win32::gdi {

HDC GetMenuStripDC(HWND window) {
  PixelTarget pixels;
  if (!AcquireMenuStripPixels(window, pixels)) return nullptr;
  return NewDc(DcKind::MenuStrip, window);
}

}  // namespace platform::win32::gdi

// The non-client frame belongs to the desktop's window manager here, so a
// whole-window DC is the client DC.
HDC WINAPI GetWindowDC(HWND window) { return GetDC(window); }

int WINAPI ReleaseDC(HWND window, HDC dc) {
  const DeviceContext* state = LookupDc(dc);
  if (state == nullptr || state->kind == DcKind::Memory || state->window != window) return 0;
  DestroyDc(dc);
  return 1;
}

// The erase is left to the window manager: GetUpdateRect with bErase TRUE
// sends WM_ERASEBKGND when one is pending, so by the time the program
// draws the background is done and fErase is FALSE.
HDC WINAPI BeginPaint(HWND window, LPPAINTSTRUCT paint) {
  if (paint == nullptr) return nullptr;
  HDC dc = GetDC(window);
  if (window == nullptr || dc == nullptr) {
    if (dc != nullptr) ReleaseDC(nullptr, dc);
    return nullptr;
  }
  *paint = PAINTSTRUCT{};
  paint->hdc = dc;
  GetUpdateRect(window, &paint->rcPaint, TRUE);
  ValidateRect(window, nullptr);
  return dc;
}

BOOL WINAPI EndPaint(HWND window, const PAINTSTRUCT* paint) {
  if (paint == nullptr) return FALSE;
  ReleaseDC(window, paint->hdc);
  return TRUE;
}
