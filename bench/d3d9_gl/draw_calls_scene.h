// What the device's small indexed draws (draw_calls_bench.cpp) and their raw
// GL counterpart (raw_draw_calls_bench.cpp) both draw.
#pragma once

namespace draw_calls {

inline constexpr int kDraws = 1000;
inline constexpr unsigned kTarget = 64;

inline constexpr float kQuad[4][3] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
inline constexpr unsigned short kIndices[6] = {0, 1, 2, 0, 2, 3};

// The vertex register's x and y before draw `draw`.
inline float OffsetFor(int draw) { return float(draw % 17) / 17.0f - 0.5f; }

}  // namespace draw_calls
