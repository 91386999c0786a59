// Conversions of the numbers an effect holds (doubles from its text,
// floats from the program) to the words parameters and states keep. C++
// leaves a cast of a floating value its target cannot hold undefined:
// each one here is defined for every input.
#pragma once

#include <windows.h>

#include <cfloat>
#include <cmath>
#include <cstdint>

namespace platform::d3dx9::fx {

// A float, or an infinity of the same sign beyond float's range.
inline float NarrowToFloat(double v) {
  if (v > FLT_MAX) return INFINITY;
  if (v < -FLT_MAX) return -INFINITY;
  return static_cast<float>(v);
}

// Toward zero, saturated to the int32 range; NaN is 0.
inline std::int32_t SaturateToInt32(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<std::int32_t>(v);
}

// The DWORD of a whole-number state: toward zero, negatives as their
// 32-bit two's complement. False for NaN and numbers outside
// [-2^31, 2^32 - 1], with `out` saturated.
inline bool ToStateDword(double v, DWORD& out) {
  if (std::isnan(v)) {
    out = 0;
    return false;
  }
  if (v < -2147483648.0) {
    out = 0x80000000u;
    return false;
  }
  if (v > 4294967295.0) {
    out = 0xFFFFFFFFu;
    return false;
  }
  out = v < 0 ? static_cast<DWORD>(static_cast<std::int64_t>(v)) : static_cast<DWORD>(static_cast<std::uint64_t>(v));
  return true;
}

}  // namespace platform::d3dx9::fx
