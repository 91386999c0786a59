// Which GL context a device renders in, and how its frames reach a window.
// A HAL device renders in the host's own context and hands its back buffer
// to the host as it is. A REF device renders in the reference rasterizer's
// context and presents through the host's: the frame is read back and
// uploaded into a texture of the host's context.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/backends/sdl_gl/sdl_host.h"

namespace platform::d3d9::gl {

class RefContext;

// The client area of a window's default framebuffer in GL rows.
struct WindowArea {
  int bottom = 0;  // GL row of the area's lowest line
  int width = 0;
  int height = 0;
};

class DeviceContext {
 public:
  virtual ~DeviceContext() = default;
  // Makes the device's context current; `window` is the device window
  // (kNoWindow once it is gone). False when there is no context.
  virtual bool MakeCurrent(host::WindowId window) = 0;
  // Shows `texture` (a texture of the device's context, current on entry)
  // in `window` and swaps. Any context may be current on return.
  virtual void Present(host::WindowId window, GLuint texture, int width, int height) = 0;
  // Where the device may draw a frame straight into `window`'s own
  // framebuffer; false when its frames cannot go there (another context).
  virtual bool WindowClientArea(host::WindowId window, WindowArea& area) = 0;
  // Shows the frame drawn straight into `window` and swaps.
  virtual void PresentInWindow(host::WindowId window) = 0;
  // A frame has begun in `window`'s own framebuffer: `keep` is run (with
  // the device's context current on the window) before the context leaves
  // it unpresented. An empty `keep` cancels.
  virtual void KeepFrameInWindow(host::WindowId window, std::function<void()> keep) = 0;
  // The device is about to draw into, resize or delete `texture`.
  virtual void ReleaseFrame(GLuint texture) = 0;
  // Before GL work that relies on the state `user` (NewContextUser) left:
  // the parts of the context's state (host::sdl::GlContextPart) that others
  // changed since `user` last took it; kGlAll on the first take.
  virtual std::uint32_t TakeState(std::uint64_t user) = 0;
  // Right before a present, with no GL work after it: of the state the
  // host's composition wants known (host::sdl::GlResetItem), only
  // `itemsNotAtReset` may differ from it.
  virtual void LeaveState(std::uint64_t user, std::uint32_t itemsNotAtReset) = 0;
};

// An id, unique in the process, for one user of a shared context's state.
std::uint64_t NewContextUser();

std::unique_ptr<DeviceContext> MakeHostDeviceContext(host::sdl::SdlHost& host);
std::unique_ptr<DeviceContext> MakeRefDeviceContext(host::sdl::SdlHost& host, std::shared_ptr<RefContext> ref);

}  // namespace platform::d3d9::gl
