// Direct3D state values as GL takes them: render and sampler states that
// hold a float keep its bits in a DWORD, and colours are packed ARGB bytes.
#pragma once

#include <d3d9.h>

#include <cstring>

namespace platform::d3d9::gl {

inline float FloatBits(DWORD bits) {
  float value = 0.0f;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// (r, g, b, a) in [0, 1].
inline void ColourOf(D3DCOLOR color, float out[4]) {
  out[0] = float((color >> 16) & 0xFF) / 255.0f;
  out[1] = float((color >> 8) & 0xFF) / 255.0f;
  out[2] = float(color & 0xFF) / 255.0f;
  out[3] = float(color >> 24) / 255.0f;
}

}  // namespace platform::d3d9::gl
