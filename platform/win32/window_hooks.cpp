// The menu code's hooks, with plain defaults until it installs its own.
#include "platform/win32/window_hooks.h"

#include <algorithm>

#include "platform/win32/pixel_target.h"

namespace platform::win32 {
namespace {

constexpr std::uint32_t kPlainStripColor = 0xFFF0F0F0u;

// Clears the strip row by row, since consecutive rows lie `stride` pixels apart. Without a menu
// the strip height is 0 and the loop paints nothing.
void PaintPlainStrip(HWND window) {
  PixelTarget strip;
  if (!AcquireMenuStripPixels(window, strip) || strip.pixels == nullptr) return;
  for (int y = 0; y < strip.height; ++y)
    std::fill_n(strip.pixels + static_cast<std::ptrdiff_t>(y) * strip.stride, strip.width, kPlainStripColor);
  WindowOwnPartsChanged(window, false);
}

MenuLoopHook g_menuLoop = nullptr;
MenuStripPainter g_stripPainter = PaintPlainStrip;

}  // namespace

void SetMenuLoopHook(MenuLoopHook hook) { g_menuLoop = hook; }
// Null brings back the plain painter, so g_stripPainter is never null and PaintMenuStrip can call
// it untested. The loop hook may be null and is tested before use.
void SetMenuStripPainter(MenuStripPainter painter) { g_stripPainter = painter ? painter : PaintPlainStrip; }

void RunMenuLoopHook(HWND window, WPARAM command, LPARAM lParam) {
  if (g_menuLoop != nullptr) g_menuLoop(window, command, lParam);
}

void PaintMenuStrip(HWND window) { g_stripPainter(window); }

}  // namespace platform::win32
