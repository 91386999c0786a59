// Displays, their modes, and the clock.
#include "platform/backends/sdl_gl/sdl_host_impl.h"

#include <algorithm>

namespace platform::host::sdl {
namespace {

// Bits per pixel as Windows counts them: the storage size, so SDL's
// 24-bit-deep XRGB8888 is a 32-bit mode.
int BitsPerPixel(Uint32 format) {
  switch (SDL_BYTESPERPIXEL(format)) {
    case 2: return 16;
    case 3: return 24;
    default: return 32;
  }
}

DisplayMode ToDisplayMode(const SDL_DisplayMode& mode) {
  return {mode.w, mode.h, mode.refresh_rate, BitsPerPixel(mode.format)};
}

}  // namespace

int SdlHostImpl::DisplayCount() { return std::max(SDL_GetNumVideoDisplays(), 0); }

DisplayInfo SdlHostImpl::Display(int index) {
  DisplayInfo info;
  if (index < 0 || index >= DisplayCount()) return info;
  const char* name = SDL_GetDisplayName(index);
  info.name = name != nullptr ? name : "";
  SDL_Rect bounds{};
  if (SDL_GetDisplayBounds(index, &bounds) == 0) info.bounds = {bounds.x, bounds.y, bounds.w, bounds.h};
  SDL_DisplayMode mode{};
  if (SDL_GetDesktopDisplayMode(index, &mode) == 0) info.desktop = ToDisplayMode(mode);
  const int modeCount = std::max(SDL_GetNumDisplayModes(index), 0);
  info.modes.reserve(static_cast<std::size_t>(modeCount));
  for (int i = 0; i < modeCount; ++i) {
    // The offscreen driver lists one empty mode.
    if (SDL_GetDisplayMode(index, i, &mode) != 0 || mode.w <= 0 || mode.h <= 0) continue;
    const DisplayMode entry = ToDisplayMode(mode);
    // SDL lists a size once per pixel format; several can meet in one depth.
    if (std::find(info.modes.begin(), info.modes.end(), entry) == info.modes.end()) {
      info.modes.push_back(entry);
    }
  }
  if (info.modes.empty() && info.desktop.width > 0) info.modes.push_back(info.desktop);
  return info;
}

std::int64_t SdlHostImpl::CounterFrequency() { return counterFrequency_; }

std::int64_t SdlHostImpl::CounterValue() { return static_cast<std::int64_t>(SDL_GetPerformanceCounter()); }

std::uint32_t SdlHostImpl::Milliseconds() {
  if (counterFrequency_ <= 0) return SDL_GetTicks();
  const std::int64_t counter = CounterValue();
  // Split to keep counter * 1000 from overflowing on long uptimes.
  const std::int64_t seconds = counter / counterFrequency_;
  const std::int64_t rest = counter % counterFrequency_;
  return static_cast<std::uint32_t>(seconds * 1000 + rest * 1000 / counterFrequency_);
}

}  // namespace platform::host::sdl
