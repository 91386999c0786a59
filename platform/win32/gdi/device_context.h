// Device contexts: their state, and where their drawing lands.
#pragma once

#include <windows.h>

#include "platform/win32/gdi/gdi_objects.h"
#include "platform/win32/gdi/surface.h"

namespace platform::win32::gdi {

DeviceContext* LookupDc(HDC dc);

// A new DC with the platform's defaults: black pen, white brush, the system
// font, black text on an opaque white background, TA_LEFT | TA_TOP, MM_TEXT.
// Memory DCs start with the 1x1 monochrome stock bitmap.
HDC NewDc(DcKind kind, HWND window);
// Lets go of everything the DC holds and frees it.
void DestroyDc(HDC dc);

// The pixels a drawing call writes: a memory DC's bitmap, a window's client
// area, or nothing (the screen DC, whose drawing is not kept).
struct DrawTarget {
  DeviceContext* dc = nullptr;
  Surface surface;
  PixelRect clip;
  HWND window = nullptr;  // set when the window must hear of the change
};

// False for a handle that is not a live DC.
bool BeginDraw(HDC dc, DrawTarget& target);
// Notes a window DC's change; the window hears of it when the DC is released
// (one push to the host per GetDC / ReleaseDC, however many calls drew).
void EndDraw(const DrawTarget& target);

}  // namespace platform::win32::gdi
