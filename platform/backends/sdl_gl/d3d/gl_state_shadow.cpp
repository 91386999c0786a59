/*
 * Keeps a copy of GL state so that a setter reaches the driver only when the stored value's Update
 * returns true. The copy is right only while every change to this state passes through here. Code
 * that touches GL directly reports what it changed as bits to GlStateCache::Forget, which either
 * assumes known reset values or forgets the parts, so that the next setter sends them again.
 * ItemsNotAtReset works in the other direction and tells which items are not known to be at the
 * reset values.
 */
#include "platform/backends/sdl_gl/d3d/gl_state_shadow.h"

#include <iterator>

#include "platform/backends/sdl_gl/gl_context_state.h"

namespace platform::d3d9::gl {
namespace {

// Indexed by GlSwitch, so the order has to follow the enum; the assert only catches a difference
// in length.
constexpr GLenum kSwitches[] = {GL_BLEND,        GL_DEPTH_TEST,          GL_STENCIL_TEST,
                                GL_SCISSOR_TEST, GL_CULL_FACE,           GL_POLYGON_OFFSET_FILL,
                                GL_POLYGON_OFFSET_LINE, GL_RASTERIZER_DISCARD, GL_FRAMEBUFFER_SRGB};
static_assert(std::size(kSwitches) == static_cast<std::size_t>(GlSwitch::Count));

// Indexed by Face, so the front has to stay first.
constexpr GLenum kFaces[] = {GL_FRONT, GL_BACK};

// The switches the host's composition leaves off, with the item a device
// names when it cannot vouch for one of them being off.
constexpr struct {
  host::sdl::GlResetItem item;
  GlSwitch which;
} kResetSwitches[] = {
    {host::sdl::kGlResetBlend, GlSwitch::Blend},
    {host::sdl::kGlResetDepthTest, GlSwitch::DepthTest},
    {host::sdl::kGlResetStencilTest, GlSwitch::StencilTest},
    {host::sdl::kGlResetScissorTest, GlSwitch::ScissorTest},
    {host::sdl::kGlResetCullFace, GlSwitch::CullFace},
    {host::sdl::kGlResetFramebufferSrgb, GlSwitch::FramebufferSrgb},
    {host::sdl::kGlResetRasterizerDiscard, GlSwitch::RasterizerDiscard},
};

}  // namespace

void GlStateShadow::Switch(GlSwitch which, bool on) {
  const auto index = static_cast<std::size_t>(which);
  if (!switches_[index].Update(on)) return;
  on ? glEnable(kSwitches[index]) : glDisable(kSwitches[index]);
}

void GlStateShadow::BlendFunc(GLenum source, GLenum destination, GLenum sourceAlpha, GLenum destinationAlpha) {
  if (blendFunc_.Update({source, destination, sourceAlpha, destinationAlpha}))
    glBlendFuncSeparate(source, destination, sourceAlpha, destinationAlpha);
}

void GlStateShadow::BlendEquation(GLenum colour, GLenum alpha) {
  if (blendEquation_.Update({colour, alpha})) glBlendEquationSeparate(colour, alpha);
}

void GlStateShadow::BlendColour(const std::array<float, 4>& colour) {
  if (blendColour_.Update(colour)) glBlendColor(colour[0], colour[1], colour[2], colour[3]);
}

void GlStateShadow::DepthFunc(GLenum function) {
  if (depthFunc_.Update(function)) glDepthFunc(function);
}

void GlStateShadow::DepthMask(bool write) {
  if (depthMask_.Update(write)) glDepthMask(write ? GL_TRUE : GL_FALSE);
}

void GlStateShadow::StencilFunc(Face face, GLenum function, GLint reference, GLuint mask) {
  // The reference is compared in unsigned form, where -1 becomes 0xFFFFFFFF. The conversion is one
  // to one, so different references stay different, and GL still gets the signed value.
  if (stencilFunc_[face].Update({function, static_cast<GLuint>(reference), mask}))
    glStencilFuncSeparate(kFaces[face], function, reference, mask);
}

void GlStateShadow::StencilOp(Face face, GLenum stencilFail, GLenum depthFail, GLenum pass) {
  if (stencilOp_[face].Update({stencilFail, depthFail, pass}))
    glStencilOpSeparate(kFaces[face], stencilFail, depthFail, pass);
}

// Unlike the function and the operations, the write mask is kept once: glStencilMask sets both
// faces.
void GlStateShadow::StencilMask(GLuint mask) {
  if (stencilMask_.Update(mask)) glStencilMask(mask);
}

void GlStateShadow::ColourMask(bool red, bool green, bool blue, bool alpha) {
  if (colourMask_.Update({red, green, blue, alpha})) glColorMask(red, green, blue, alpha);
}

// Chooses the face only; culling itself is turned on through Switch with GlSwitch::CullFace.
void GlStateShadow::CullFace(GLenum face) {
  if (cullFace_.Update(face)) glCullFace(face);
}

void GlStateShadow::FrontFace(GLenum winding) {
  if (frontFace_.Update(winding)) glFrontFace(winding);
}

void GlStateShadow::PolygonMode(GLenum mode) {
  // Core profiles accept no face other than GL_FRONT_AND_BACK here, so one stored mode is enough.
  if (polygonMode_.Update(mode)) glPolygonMode(GL_FRONT_AND_BACK, mode);
}

void GlStateShadow::PolygonOffset(float factor, float units) {
  if (polygonOffset_.Update({factor, units})) glPolygonOffset(factor, units);
}

// Sets the rectangle only. It has no effect until GlSwitch::ScissorTest is on.
void GlStateShadow::Scissor(GLint x, GLint y, GLsizei width, GLsizei height) {
  if (scissor_.Update({x, y, width, height})) glScissor(x, y, width, height);
}

void GlStateShadow::Viewport(GLint x, GLint y, GLsizei width, GLsizei height) {
  if (viewport_.Update({x, y, width, height})) glViewport(x, y, width, height);
}

void GlStateShadow::DepthRange(float nearZ, float farZ) {
  if (depthRange_.Update({nearZ, farZ})) glDepthRange(nearZ, farZ);
}

void GlStateShadow::ClipControl(GLenum origin, GLenum depth) {
  if (clipControl_.Update({origin, depth})) glClipControl(origin, depth);
}

void GlStateShadow::ClearColour(const std::array<float, 4>& colour) {
  if (clearColour_.Update(colour)) glClearColor(colour[0], colour[1], colour[2], colour[3]);
}

void GlStateShadow::ClearDepth(float depth) {
  if (clearDepth_.Update(depth)) glClearDepth(depth);
}

void GlStateShadow::ClearStencil(GLint stencil) {
  if (clearStencil_.Update(stencil)) glClearStencil(stencil);
}

void GlStateShadow::BindTexture(std::size_t unit, GLuint texture) {
  // glBindTextureUnit names the unit itself, so the active texture unit is neither needed nor
  // disturbed. `unit` must lie within textures_.
  if (textures_[unit].Update(texture)) glBindTextureUnit(static_cast<GLuint>(unit), texture);
}

void GlStateShadow::BindSampler(std::size_t unit, GLuint sampler) {
  // Sampler 0 is a real value, not an unknown one: the unit then uses the texture's own sampling
  // parameters.
  if (samplers_[unit].Update(sampler)) glBindSampler(static_cast<GLuint>(unit), sampler);
}

// Makes no GL call, so it is right only once GL really is in this state. Clip control is left out,
// as it has its own bit in GlStateCache::Forget.
void GlStateShadow::AssumeReset() {
  for (const auto& entry : kResetSwitches) switches_[static_cast<std::size_t>(entry.which)].Assume(false);
  colourMask_.Assume({true, true, true, true});
  polygonMode_.Assume(GL_FILL);
}

// An item is reported unless its stored value is confirmed to be the reset one. With blending on
// and the rest at reset, the result is kGlResetBlend alone.
std::uint32_t GlStateShadow::ItemsNotAtReset() const {
  using namespace host::sdl;
  std::uint32_t items = 0;
  for (const auto& entry : kResetSwitches)
    if (!switches_[static_cast<std::size_t>(entry.which)].Is(false)) items |= entry.item;
  if (!colourMask_.Is({true, true, true, true})) items |= kGlResetColourMask;
  if (!polygonMode_.Is(GL_FILL)) items |= kGlResetPolygonMode;
  // These are GL's initial clip control values, and the same ones GlStateCache::Forget assumes for
  // kGlClipControlReset.
  if (!clipControl_.Is({GL_LOWER_LEFT, GL_NEGATIVE_ONE_TO_ONE})) items |= kGlResetClipControl;
  return items;
}

void GlStateShadow::ForgetCapabilities() {
  // The scissor test is not in this list: ForgetScissor drops it together with its rectangle.
  for (GlSwitch which : {GlSwitch::Blend, GlSwitch::DepthTest, GlSwitch::StencilTest, GlSwitch::CullFace,
                         GlSwitch::FramebufferSrgb, GlSwitch::RasterizerDiscard})
    switches_[static_cast<std::size_t>(which)].Forget();
}

void GlStateShadow::ForgetScissor() {
  switches_[static_cast<std::size_t>(GlSwitch::ScissorTest)].Forget();
  scissor_.Forget();
}

void GlStateShadow::ForgetClearValues() {
  clearColour_.Forget();
  clearDepth_.Forget();
  clearStencil_.Forget();
}

void GlStateShadow::ForgetTextureUnit(std::size_t unit) {
  textures_[unit].Forget();
  samplers_[unit].Forget();
}

void GlStateShadow::ForgetTexture(GLuint texture) {
  // Zero means no texture, and units known to hold none stay known. For a real name the entry has
  // to go once the texture is deleted: GL resets the binding and may give the same name to a new
  // texture, which would then look bound already.
  if (texture == 0) return;
  for (auto& unit : textures_)
    if (unit.Is(texture)) unit.Forget();
}

void GlStateCache::Forget(std::uint32_t parts) {
  using namespace host::sdl;
  if (parts == 0) return;
  // A new bit has to be added here as well as handled below, or it causes everything to be
  // forgotten. kGlPixelStore has no branch of its own, and being listed keeps it from doing that.
  constexpr std::uint32_t kNamed = kGlFramebuffers | kGlProgram | kGlVertexArray | kGlTextureUnit0 |
                                   kGlPixelStore | kGlViewport | kGlScissor | kGlCapabilities | kGlColourMask |
                                   kGlPolygonMode | kGlClipControl | kGlClearValues | kGlStateReset |
                                   kGlClipControlReset;
  if ((parts & ~kNamed) != 0) {
    Forget();  // something nobody named: nothing is known any more
    return;
  }
  // Values left known come first; a part also named as changed is then
  // forgotten below, which is always safe.
  if (parts & kGlStateReset) shadow.AssumeReset();
  if (parts & kGlClipControlReset) shadow.AssumeClipControl(GL_LOWER_LEFT, GL_NEGATIVE_ONE_TO_ONE);
  if (parts & kGlFramebuffers) drawFramebuffer = kUnknown;
  if (parts & kGlProgram) program = kUnknown;
  if (parts & kGlVertexArray) vertexArray = kUnknown;
  if (parts & kGlTextureUnit0) shadow.ForgetTextureUnit(0);
  if (parts & kGlViewport) shadow.ForgetViewport();
  if (parts & kGlClipControl) shadow.ForgetClipControl();
  if (parts & kGlScissor) shadow.ForgetScissor();
  if (parts & kGlCapabilities) shadow.ForgetCapabilities();
  if (parts & kGlColourMask) shadow.ForgetColourMask();
  if (parts & kGlPolygonMode) shadow.ForgetPolygonMode();
  if (parts & kGlClearValues) shadow.ForgetClearValues();
  // The draw path sets the parts forgotten again only when it runs its
  // state through the shadow; pixel store is set by each upload and read
  // itself.
  if (parts & (kGlViewport | kGlClipControl | kGlClipControlReset)) viewportSent = false;
  if (parts & (kGlScissor | kGlCapabilities | kGlColourMask | kGlPolygonMode | kGlStateReset))
    renderStatesSent = false;
}

}  // namespace platform::d3d9::gl
