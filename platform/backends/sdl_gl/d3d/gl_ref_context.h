// The reference rasterizer's GL context: Mesa's software device, found
// through EGL device enumeration, with one surfaceless context on that
// device's display shared by every REF device. It renders only into
// framebuffer objects; frames reach a window through the host's context
// (gl_device_context.cpp).
#pragma once

#include <memory>

namespace platform::host::sdl {
class SdlHost;
}

namespace platform::d3d9::gl {

class RefContext {
 public:
  // Null when EGL offers no software device here or no GL 3.3 core
  // context can be made on it.
  static std::shared_ptr<RefContext> Open(host::sdl::SdlHost& host);
  ~RefContext();
  RefContext(const RefContext&) = delete;
  RefContext& operator=(const RefContext&) = delete;

  // Makes the context current on this thread, taking it from the host,
  // which hands it back before its own next GL work.
  bool MakeCurrent();

 private:
  RefContext(host::sdl::SdlHost& host, void* display, void* context);
  void Release();

  host::sdl::SdlHost& host_;
  void* display_;  // EGLDisplay
  void* context_;  // EGLContext
  bool current_ = false;
};

}  // namespace platform::d3d9::gl
