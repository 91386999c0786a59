// Where GDI draws on a window: the window's client pixels.
//
// The window manager keeps one pixel surface per top-level window covering
// its whole content area (menu strip + client area); GDI draws window DCs
// into the client part and the menu code draws the strip. After drawing,
// the drawer reports the change so the surface reaches the host, and the
// client area shows these pixels until the next Direct3D present covers it.
#pragma once

#include <windows.h>

#include <cstdint>

namespace platform::win32 {

struct PixelTarget {
  std::uint32_t* pixels = nullptr;  // 0xAARRGGBB (memory order B, G, R, A), rows top-down
  int width = 0;
  int height = 0;
  int stride = 0;  // in pixels
};

// The client area of `window` (left = top = 0 is the target's first pixel).
// False when `window` is not a live window.
bool AcquireClientPixels(HWND window, PixelTarget& target);

// The menu strip of `window` (height 0 when it has no menu).
bool AcquireMenuStripPixels(HWND window, PixelTarget& target);

// GDI (or the menu code) changed pixels of `window`: push them to the host.
// `clientChanged` marks that the client area now shows GDI's pixels.
void WindowPixelsChanged(HWND window, bool clientChanged);
// The same for the window's own parts, which the platform draws for it: the
// menu strip and the class background. The host shows them no sooner than
// the program's first drawing or its next look at the queue: a new window
// does not flash its bare frame before the program's first picture.
void WindowOwnPartsChanged(HWND window, bool clientChanged);

}  // namespace platform::win32
