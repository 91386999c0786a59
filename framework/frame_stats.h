// The frame statistics line: frame rate, back-buffer size and the formats in
// use, rebuilt about once a second by RenderApp::UpdateFrameStats.
#pragma once

#include <d3d9.h>

#include <cstddef>

// Frames counted since the last update and when that update was. The
// framework keeps one for the whole process.
struct FrameRateCounter {
  DWORD framesSinceUpdate = 0;
  float lastUpdateTime = 0.0f;

  // Counts one frame drawn at absolute time `now`. When more than one second
  // has passed since the last update, stores the rate over that interval
  // (the closing frame included) in `framesPerSecond`, starts a new
  // interval and returns true.
  bool CountFrame(float now, float& framesPerSecond);
};

// " (4x Multisample)", " (Nonmaskable Multisample)", or "" for none and for
// values outside the table.
const char* MultisampleSuffix(D3DMULTISAMPLE_TYPE multisampleType);

// What the statistics line is made of.
struct FrameStatsInput {
  float framesPerSecond;
  UINT backBufferWidth;
  UINT backBufferHeight;
  D3DFORMAT backBufferFormat;
  D3DFORMAT displayFormat;
  bool needsDepthBuffer;
  D3DFORMAT depthFormat;
  D3DMULTISAMPLE_TYPE multisampleType;
};

// "59.94 fps (512x512), X8R8G8B8 (D16)", cut to `size` − 1 characters.
void BuildFrameStatsText(const FrameStatsInput& input, char* text, std::size_t size);
