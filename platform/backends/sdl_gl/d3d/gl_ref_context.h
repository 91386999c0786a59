// The reference rasterizer's GL context: Mesa's software device, found
// through EGL device enumeration, with one surfaceless context on that
// device's display shared by every REF device. It renders only into
// framebuffer objects; frames reach a window through the host's context
// (gl_device_context.cpp).
#pragma once

#include <cstdint>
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
  // Whether EGL enumerates a software device here, asked without opening
  // a display or a context on it.
  static bool SoftwareDeviceExists();
  ~RefContext();
  RefContext(const RefContext&) = delete;
  RefContext& operator=(const RefContext&) = delete;

  // Makes the context current on this thread, taking it from the host,
  // which hands it back before its own next GL work.
  bool MakeCurrent();

  // Every REF device draws in this one context: the parts of its state
  // (host::sdl::GlContextPart) changed since `user` last took it, kGlAll
  // when another user took it between (SdlHost::TakeContextState alike).
  std::uint32_t TakeState(std::uint64_t user);
  // GL work in the context by no device changed `parts`.
  void Touch(std::uint32_t parts) { touched_ |= parts; }

 private:
  RefContext(host::sdl::SdlHost& host, void* display, void* context);
  void Release();

  host::sdl::SdlHost& host_;
  void* display_;  // EGLDisplay
  void* context_;  // EGLContext
  bool current_ = false;
  std::uint64_t stateUser_ = 0;
  std::uint32_t touched_ = 0;
};

}  // namespace platform::d3d9::gl
