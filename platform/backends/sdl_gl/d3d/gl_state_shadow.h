// The GL state a device last sent, so that a draw sends only what differs.
//
// GlStateShadow holds the fixed state (switches, blend, depth, stencil,
// masks, faces, fill mode, polygon offset, scissor box, viewport, depth
// range, clip control, clear values) and the textures and samplers bound per unit; each
// setter calls GL only when its value differs from the one last sent or is
// unknown. Whatever else changes GL state in the context (the device's own
// clears and copies, the host's composition, another device) either goes
// through the setters too or makes the shadow forget the parts it changed:
// a part forgotten is sent again on its next set.
//
// GlStateCache adds the bindings and per-draw flags the device keeps
// beside it, and maps the host's GlContextPart bits onto both.
#pragma once

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/glcorearb.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/d3d9/state_defaults.h"

namespace platform::d3d9::gl {

// A value last sent to GL, or nothing known.
template <typename T>
class Shadowed {
 public:
  // Takes `value`; true when GL must be told (it differs or was unknown).
  bool Update(const T& value) {
    if (known_ && value_ == value) return false;
    value_ = value;
    known_ = true;
    return true;
  }
  void Forget() { known_ = false; }
  void Assume(const T& value) {
    value_ = value;
    known_ = true;
  }
  bool Is(const T& value) const { return known_ && value_ == value; }

 private:
  T value_{};
  bool known_ = false;
};

// The GL switches the device sets (glEnable / glDisable).
enum class GlSwitch : std::uint8_t {
  Blend,
  DepthTest,
  StencilTest,
  ScissorTest,
  CullFace,
  PolygonOffsetFill,
  PolygonOffsetLine,
  RasterizerDiscard,
  FramebufferSrgb,
  Count
};

// Texture units the shadow knows: the sixteen pixel and four vertex samplers.
constexpr std::size_t kShadowedTextureUnits = 20;

class GlStateShadow {
 public:
  enum Face : std::size_t { kFront = 0, kBack = 1 };

  void Switch(GlSwitch which, bool on);
  void BlendFunc(GLenum source, GLenum destination, GLenum sourceAlpha, GLenum destinationAlpha);
  void BlendEquation(GLenum colour, GLenum alpha);
  void BlendColour(const std::array<float, 4>& colour);
  void DepthFunc(GLenum function);
  void DepthMask(bool write);
  void StencilFunc(Face face, GLenum function, GLint reference, GLuint mask);
  void StencilOp(Face face, GLenum stencilFail, GLenum depthFail, GLenum pass);
  void StencilMask(GLuint mask);
  void ColourMask(bool red, bool green, bool blue, bool alpha);
  void CullFace(GLenum face);
  void FrontFace(GLenum winding);
  void PolygonMode(GLenum mode);
  void PolygonOffset(float factor, float units);
  void Scissor(GLint x, GLint y, GLsizei width, GLsizei height);
  void Viewport(GLint x, GLint y, GLsizei width, GLsizei height);
  void DepthRange(float nearZ, float farZ);
  void ClipControl(GLenum origin, GLenum depth);
  void ClearColour(const std::array<float, 4>& colour);
  void ClearDepth(float depth);
  void ClearStencil(GLint stencil);
  void BindTexture(std::size_t unit, GLuint texture);
  void BindSampler(std::size_t unit, GLuint sampler);

  // GL work elsewhere left these at known values (GlContextPart's
  // kGlStateReset, kGlClipControlReset): nothing is sent for them again
  // while they are wanted.
  void AssumeReset();
  void AssumeClipControl(GLenum origin, GLenum depth) { clipControl_.Assume({origin, depth}); }
  // Of those values, the ones (host::sdl::GlResetItem bits) not known to
  // hold now: unknown or set otherwise.
  std::uint32_t ItemsNotAtReset() const;
  // Parts that GL work elsewhere changed.
  // The switches of GlContextPart's kGlCapabilities (not polygon offset,
  // which the host never touches).
  void ForgetCapabilities();
  void ForgetScissor();  // the scissor switch and box
  void ForgetColourMask() { colourMask_.Forget(); }
  void ForgetPolygonMode() { polygonMode_.Forget(); }
  void ForgetViewport() { viewport_.Forget(); }
  void ForgetClipControl() { clipControl_.Forget(); }
  void ForgetClearValues();
  void ForgetTextureUnit(std::size_t unit);
  // `texture` is deleted: units that held it hold nothing now, and GL may
  // hand its name to a new texture.
  void ForgetTexture(GLuint texture);
  void ForgetAll() { *this = GlStateShadow{}; }

 private:
  std::array<Shadowed<bool>, static_cast<std::size_t>(GlSwitch::Count)> switches_{};
  Shadowed<std::array<GLenum, 4>> blendFunc_;
  Shadowed<std::array<GLenum, 2>> blendEquation_;
  Shadowed<std::array<float, 4>> blendColour_;
  Shadowed<GLenum> depthFunc_;
  Shadowed<bool> depthMask_;
  std::array<Shadowed<std::array<GLuint, 3>>, 2> stencilFunc_{};  // function, reference, mask
  std::array<Shadowed<std::array<GLenum, 3>>, 2> stencilOp_{};
  Shadowed<GLuint> stencilMask_;
  Shadowed<std::array<bool, 4>> colourMask_;
  Shadowed<GLenum> cullFace_;
  Shadowed<GLenum> frontFace_;
  Shadowed<GLenum> polygonMode_;
  Shadowed<std::array<float, 2>> polygonOffset_;
  Shadowed<std::array<GLint, 4>> scissor_;
  Shadowed<std::array<GLint, 4>> viewport_;
  Shadowed<std::array<float, 2>> depthRange_;
  Shadowed<std::array<GLenum, 2>> clipControl_;
  Shadowed<std::array<float, 4>> clearColour_;
  Shadowed<float> clearDepth_;
  Shadowed<GLint> clearStencil_;
  std::array<Shadowed<GLuint>, kShadowedTextureUnits> textures_{};
  std::array<Shadowed<GLuint>, kShadowedTextureUnits> samplers_{};
};

// What the device last sent GL that draws share (GlStateShadow and the
// bindings below), so that a draw sends only what changed. The device
// takes the context's state before its GL work (DeviceContext::TakeState)
// and forgets the parts others changed since.
struct GlStateCache {
  // A binding nobody knows (0 is a real one: the window's framebuffer).
  static constexpr GLuint kUnknown = ~GLuint{0};

  GlStateShadow shadow;
  GLuint program = kUnknown;
  GLuint vertexArray = kUnknown;
  GLuint drawFramebuffer = kUnknown;
  bool renderStatesSent = false;  // ApplyRenderStates' state for the draw state as it is
  bool viewportSent = false;      // viewport, depth range, clip control
  bool uniformBuffersBound = false;
  // (What each vertex array's streams point at is kept with the array:
  // VertexArrayCache.)

  void Forget() { *this = GlStateCache{}; }
  // Vertex arrays were deleted: GL unbinds them and may hand their names
  // to new ones.
  void ForgetVertexArrays() { vertexArray = kUnknown; }
  // Forgets the parts (host::sdl::GlContextPart bits) others changed.
  void Forget(std::uint32_t parts);
};

}  // namespace platform::d3d9::gl
