#include "platform/backends/sdl_gl/d3d/gl_device_context.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/backends/sdl_gl/d3d/gl_ref_context.h"

namespace platform::d3d9::gl {
namespace {

class HostDeviceContext final : public DeviceContext {
 public:
  explicit HostDeviceContext(host::sdl::SdlHost& host) : host_(host) {}

  bool MakeCurrent(host::WindowId window) override {
    // The device window may be gone while the device lives on; the context
    // still serves on the host's own anchor.
    return host_.MakeContextCurrent(window) || host_.MakeContextCurrent(host::kNoWindow);
  }
  void Present(host::WindowId window, GLuint texture, int width, int height) override {
    host_.PresentDeviceFrame(window, texture, width, height);
  }
  bool WindowClientArea(host::WindowId window, WindowArea& area) override {
    return host_.ClientArea(window, area.bottom, area.width, area.height);
  }
  void PresentInWindow(host::WindowId window) override { host_.PresentWindowFrame(window); }
  void KeepFrameInWindow(host::WindowId window, std::function<void()> keep) override {
    host_.KeepWindowFrame(window, std::move(keep));
  }
  void ReleaseFrame(GLuint texture) override { host_.ReleaseDeviceFrame(texture); }
  std::uint32_t TakeState(std::uint64_t user) override { return host_.TakeContextState(user); }
  void LeaveState(std::uint64_t user, std::uint32_t itemsNotAtReset) override {
    host_.LeaveContextState(user, itemsNotAtReset);
  }

 private:
  host::sdl::SdlHost& host_;
};

class RefDeviceContext final : public DeviceContext {
 public:
  RefDeviceContext(host::sdl::SdlHost& host, std::shared_ptr<RefContext> ref) : host_(host), ref_(std::move(ref)) {}

  ~RefDeviceContext() override {
    // Each name is deleted in the context that made it, the framebuffer here and the textures in
    // the host's below. If that context cannot be made current the deletion is skipped, since the
    // same number may name another object elsewhere.
    if (readFramebuffer_ != 0 && ref_->MakeCurrent()) glDeleteFramebuffers(1, &readFramebuffer_);
    if (frames_[0] == 0 || !host_.MakeContextCurrent(host::kNoWindow)) return;
    for (GLuint frame : frames_) host_.ReleaseDeviceFrame(frame);
    glDeleteTextures(static_cast<GLsizei>(frames_.size()), frames_.data());
  }

  bool MakeCurrent(host::WindowId) override { return ref_->MakeCurrent(); }

  void Present(host::WindowId window, GLuint texture, int width, int height) override {
    ReadBack(texture, width, height);
    if (!host_.MakeContextCurrent(window)) return;
    host_.TakeContextState(hostUser_);  // the upload below binds and sets what it uses
    if (frames_[0] == 0) glGenTextures(static_cast<GLsizei>(frames_.size()), frames_.data());
    // Two textures in turn: the one the window shows now stays untouched,
    // so releasing the other costs the host no copy.
    next_ = 1 - next_;
    const GLuint frame = frames_[next_];
    host_.ReleaseDeviceFrame(frame);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glBindTexture(GL_TEXTURE_2D, frame);
    if (sizes_[next_] != std::pair{width, height}) {
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                   pixels_.data());
      sizes_[next_] = {width, height};
    } else {
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels_.data());
    }
    host_.PresentDeviceFrame(window, frame, width, height);
  }

  // The reference context draws on no window.
  bool WindowClientArea(host::WindowId, WindowArea&) override { return false; }
  void PresentInWindow(host::WindowId) override {}
  void KeepFrameInWindow(host::WindowId, std::function<void()>) override {}
  // The device's textures never reach the host.
  void ReleaseFrame(GLuint) override {}
  std::uint32_t TakeState(std::uint64_t user) override { return ref_->TakeState(user); }
  // The device's state is in its own context: the host's is not touched.
  void LeaveState(std::uint64_t, std::uint32_t) override {}

 private:
  void ReadBack(GLuint texture, int width, int height) {
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (pixels_.size() != count) pixels_.resize(count);  // grows only when the back buffer does
    if (readFramebuffer_ == 0) glGenFramebuffers(1, &readFramebuffer_);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer_);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    // Rows keep their GL order: the host's texture then holds them as the
    // device's did.
    glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels_.data());
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    ref_->Touch(host::sdl::kGlFramebuffers | host::sdl::kGlPixelStore);
  }

  host::sdl::SdlHost& host_;
  std::shared_ptr<RefContext> ref_;
  const std::uint64_t hostUser_ = NewContextUser();  // the frame uploads in the host's context
  GLuint readFramebuffer_ = 0;                       // in the REF context
  std::array<GLuint, 2> frames_{};                    // in the host's context
  std::array<std::pair<int, int>, 2> sizes_{};
  int next_ = 0;
  std::vector<std::uint32_t> pixels_;
};

}  // namespace

std::uint64_t NewContextUser() {
  static std::atomic<std::uint64_t> next{1};  // 0 is nobody
  return next.fetch_add(1);
}

std::unique_ptr<DeviceContext> MakeHostDeviceContext(host::sdl::SdlHost& host) {
  return std::make_unique<HostDeviceContext>(host);
}

std::unique_ptr<DeviceContext> MakeRefDeviceContext(host::sdl::SdlHost& host, std::shared_ptr<RefContext> ref) {
  return std::make_unique<RefDeviceContext>(host, std::move(ref));
}

}  // namespace platform::d3d9::gl
