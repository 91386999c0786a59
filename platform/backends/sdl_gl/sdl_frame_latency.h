// Bounds the frames GL may hold behind the swaps of the host's context.
//
// Where a swap does not wait for the frame to be drawn (the offscreen
// driver's surfaces), llvmpipe's rasterizer threads take frames as fast as
// a program makes them: its queue grew to over 2 GB within seconds. As
// Direct3D's drivers limit how far the CPU may run ahead of the display,
// each swap here waits until the frame `kFramesInFlight` swaps back is
// drawn. On X the swap already holds the program back (llvmpipe's swap
// copies the finished frame to the window; GPU drivers hold a swap while
// their back buffers are all queued), so the host makes no fences there:
// three GL calls a frame saved.
#pragma once

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/glcorearb.h>

#include <array>
#include <cstddef>

namespace platform::host::sdl {

class FrameLatencyLimit {
 public:
  static constexpr std::size_t kFramesInFlight = 2;

  // Right after a swap, with the context current.
  void AfterSwap() {
    GLsync& oldest = fences_[next_];
    if (oldest != nullptr) {
      glClientWaitSync(oldest, GL_SYNC_FLUSH_COMMANDS_BIT, GL_TIMEOUT_IGNORED);
      glDeleteSync(oldest);
    }
    oldest = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    next_ = (next_ + 1) % kFramesInFlight;
  }

  // With the context current, before it is deleted.
  void Release() {
    for (GLsync& fence : fences_) {
      if (fence != nullptr) glDeleteSync(fence);
      fence = nullptr;
    }
  }

 private:
  std::array<GLsync, kFramesInFlight> fences_{};
  std::size_t next_ = 0;
};

}  // namespace platform::host::sdl
