#include "platform/backends/sdl_gl/sdl_compositor.h"

#include "platform/backends/sdl_gl/gl_program.h"

#include <algorithm>
#include <cstring>

namespace platform::host::sdl {
namespace {

// A quad from gl_VertexID (triangle strip 0..3), so no vertex buffer is
// needed. Corner y = 0 is the top edge: textures hold their top row first.
constexpr const char* kVertexShader = R"(#version 330 core
uniform vec4 screenRect;  // left, top, right, bottom in clip space
uniform vec4 texRect;     // u, v of the top-left and bottom-right corners
out vec2 texCoord;
void main() {
  vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
  gl_Position = vec4(mix(screenRect.xy, screenRect.zw, corner), 0.0, 1.0);
  texCoord = mix(texRect.xy, texRect.zw, corner);
}
)";

// GDI leaves alpha at 0 and a back buffer's alpha means nothing on screen.
constexpr const char* kFragmentShader = R"(#version 330 core
uniform sampler2D image;
in vec2 texCoord;
out vec4 color;
void main() { color = vec4(texture(image, texCoord).rgb, 1.0); }
)";

GLuint CreateTexture() {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  // With one level only, the texture would be incomplete under the default mipmapped filter unless
  // the maximum level is 0.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  return texture;
}

// A bound sampler overrides the texture's own parameters, so a driver's texture can be drawn with
// either filter without being altered.
GLuint CreateSampler(GLint filter) {
  GLuint sampler = 0;
  glGenSamplers(1, &sampler);
  glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, filter);
  glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, filter);
  glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return sampler;
}

// Core profiles list extensions by index rather than in one string; comparing whole names also
// avoids matching a mere prefix.
bool HasGlExtension(const char* name) {
  GLint count = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &count);
  for (GLint i = 0; i < count; ++i) {
    const auto* extension = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
    if (extension != nullptr && std::strcmp(extension, name) == 0) return true;
  }
  return false;
}

}  // namespace

bool Compositor::Initialize() {
  // Repeated calls cost nothing, and after a failed build program_ is still 0, so a later call
  // tries again.
  if (program_ != 0) return true;
  GLuint program = BuildGlProgram(kVertexShader, kFragmentShader, "sdl host: compositor");
  if (program == 0) return false;
  program_ = program;
  screenRectLocation_ = glGetUniformLocation(program_, "screenRect");
  texRectLocation_ = glGetUniformLocation(program_, "texRect");
  glUseProgram(program_);
  touched_ |= kGlProgram;
  // The sampler uniform is stored in the program, so setting it to unit 0 once is enough; the
  // program must be current for it.
  glUniform1i(glGetUniformLocation(program_, "image"), 0);
  // It has no attributes, but a core profile refuses to draw without a vertex array bound.
  glGenVertexArrays(1, &vertexArray_);
  glGenFramebuffers(1, &readFramebuffer_);
  glGenFramebuffers(1, &drawFramebuffer_);
  GLint major = 0;
  GLint minor = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  // Version 4.5 and later have clip control built in; 4.4, for example, needs the extension.
  clipControl_ = major > 4 || (major == 4 && minor >= 5) || HasGlExtension("GL_ARB_clip_control");
  nearestSampler_ = CreateSampler(GL_NEAREST);
  linearSampler_ = CreateSampler(GL_LINEAR);
  touched_ |= kGlTextureUnit0;  // CreateTexture binds on the active unit
  return true;
}

// GL ignores names that are 0, so layers never filled can be released too. The reset also zeroes
// the sizes, which makes the next upload allocate storage again.
void Compositor::ReleaseLayers(WindowLayers& layers) {
  glDeleteTextures(1, &layers.contentTexture);
  glDeleteTextures(1, &layers.frameCopy);  // frameTexture may be the driver's
  layers = WindowLayers{};
}

// Textures of window layers are not freed here; ReleaseLayers does that per window. After the
// reset Initialize can build everything anew.
void Compositor::Shutdown() {
  glDeleteProgram(program_);
  glDeleteVertexArrays(1, &vertexArray_);
  glDeleteFramebuffers(1, &readFramebuffer_);
  glDeleteFramebuffers(1, &drawFramebuffer_);
  glDeleteSamplers(1, &nearestSampler_);
  glDeleteSamplers(1, &linearSampler_);
  *this = Compositor{};
}

void Compositor::UploadContent(WindowLayers& layers, const PixelView& content, int menuStripHeight,
                               bool clientFromPixels) {
  if (layers.contentTexture == 0) layers.contentTexture = CreateTexture();
  touched_ |= kGlTextureUnit0 | kGlPixelStore;
  glBindTexture(GL_TEXTURE_2D, layers.contentTexture);
  // With an unpack buffer bound, GL would take the pixel pointer as an offset into that buffer.
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  // GL counts the row length in pixels, so the stride is in pixels too: width 100 with stride 128
  // skips 28 after each row.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, content.stride);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
  // 0xAARRGGBB words are bytes B, G, R, A in memory: GL's BGRA order.
  if (content.width != layers.contentWidth || content.height != layers.contentHeight) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, content.width, content.height, 0, GL_BGRA,
                 GL_UNSIGNED_INT_8_8_8_8_REV, content.pixels);
    layers.contentWidth = content.width;
    layers.contentHeight = content.height;
  } else {
    // Under a device frame only the strip of the content is visible. With content 600 rows high
    // and a strip of 20, just 20 rows are sent; the client rows in the texture stay old until an
    // upload that needs them.
    const bool onlyStripShows = !clientFromPixels && (layers.frameTexture != 0 || layers.frameInWindow);
    const int rows = onlyStripShows ? menuStripHeight : content.height;
    if (rows > 0) {
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, content.width, rows, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                      content.pixels);
    }
  }
  // Back to the default, so that later uploads with tightly packed rows are not skewed.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

// Only the name is stored: the texture must outlive its use here, or be passed to KeepDeviceFrame
// before it goes.
void Compositor::ShowDeviceFrame(WindowLayers& layers, GLuint texture, int width, int height) {
  layers.frameInWindow = false;
  layers.frameTexture = texture;
  layers.frameWidth = width;
  layers.frameHeight = height;
}

// The frame is already in the window's framebuffer, so there is no texture to draw and no size to
// compare.
void Compositor::ShowWindowFrame(WindowLayers& layers) {
  layers.frameInWindow = true;
  layers.frameTexture = 0;
  layers.frameWidth = layers.frameHeight = 0;
}

void Compositor::KeepDeviceFrame(WindowLayers& layers, GLuint texture) {
  // Only the texture now shown needs keeping. The test for 0 matters because a layer without a
  // frame texture would otherwise match.
  if (texture == 0 || layers.frameTexture != texture) return;
  const int width = layers.frameWidth;
  const int height = layers.frameHeight;
  if (layers.frameCopy == 0) layers.frameCopy = CreateTexture();
  touched_ |= kGlTextureUnit0;
  // Storage is allocated again only when the size changes; otherwise the copy is overwritten in
  // place.
  if (width != layers.copyWidth || height != layers.copyHeight) {
    glBindTexture(GL_TEXTURE_2D, layers.frameCopy);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    layers.copyWidth = width;
    layers.copyHeight = height;
  }
  // Binds the draw framebuffer that the copy is attached to below, and turns off the scissor test,
  // which would cut the blit.
  ResetState(drawFramebuffer_);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer_);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, layers.frameCopy, 0);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  // Detached at once: the driver is about to delete or redraw its texture.
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
  glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  // Later composes read the copy; the frame's width and height still hold, as the blit does not
  // scale.
  layers.frameTexture = layers.frameCopy;
}

void Compositor::ResetState(GLuint drawFramebuffer) {
  // The device in the context then sends only what it wants otherwise.
  touched_ |= kGlFramebuffers | kGlStateReset;
  if (clipControl_) touched_ |= kGlClipControlReset;
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFramebuffer);
  const std::uint32_t items = resetItemsToSet_;
  resetItemsToSet_ = kGlResetAllItems;  // vouched for this reset only
  static constexpr struct {
    GlResetItem item;
    GLenum capability;
  } kSwitches[] = {
      {kGlResetBlend, GL_BLEND},
      {kGlResetDepthTest, GL_DEPTH_TEST},
      {kGlResetStencilTest, GL_STENCIL_TEST},
      {kGlResetScissorTest, GL_SCISSOR_TEST},
      {kGlResetCullFace, GL_CULL_FACE},
      {kGlResetFramebufferSrgb, GL_FRAMEBUFFER_SRGB},
      {kGlResetRasterizerDiscard, GL_RASTERIZER_DISCARD},
  };
  for (const auto& entry : kSwitches)
    if (items & entry.item) glDisable(entry.capability);
  if (items & kGlResetColourMask) glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  if (items & kGlResetPolygonMode) glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  if (clipControl_ && (items & kGlResetClipControl)) glClipControl(GL_LOWER_LEFT, GL_NEGATIVE_ONE_TO_ONE);
}

void Compositor::DrawQuad(GLuint texture, GLuint sampler, const float screen[4], const float tex[4]) {
  glBindTexture(GL_TEXTURE_2D, texture);
  glBindSampler(0, sampler);
  // Only this program reads its uniforms, so what it was last given holds:
  // a window composed at one size sends its rectangles once.
  if (!std::equal(screen, screen + 4, screenRectSent_.begin())) {
    glUniform4fv(screenRectLocation_, 1, screen);
    std::copy(screen, screen + 4, screenRectSent_.begin());
  }
  if (!std::equal(tex, tex + 4, texRectSent_.begin())) {
    glUniform4fv(texRectLocation_, 1, tex);
    std::copy(tex, tex + 4, texRectSent_.begin());
  }
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

void Compositor::Compose(const WindowLayers& layers, int drawableWidth, int drawableHeight, int bottom,
                         int stripPixels) {
  if (program_ == 0 || drawableWidth <= 0 || drawableHeight <= 0) return;
  const int strip = std::clamp(stripPixels, 0, drawableHeight);
  // A frame in the window itself stays where it is, under the strip.
  const bool frameInPlace = layers.frameInWindow && !(layers.clientFromPixels && layers.contentTexture != 0);
  if (frameInPlace && strip == 0) return;  // full screen: the frame is all there is
  ResetState(0);
  touched_ |= kGlViewport;
  glViewport(0, bottom, drawableWidth, drawableHeight);
  const bool nothingToDraw = layers.contentTexture == 0 && layers.frameTexture == 0 && !frameInPlace;
  // The client quad always covers its part; the strip is left bare only
  // when a device frame shows before the front has drawn any pixels. Only
  // then does the window need the white it shows before anything is drawn.
  if (nothingToDraw || (strip > 0 && layers.contentTexture == 0)) {
    touched_ |= kGlClearValues | kGlScissor;
    glEnable(GL_SCISSOR_TEST);  // the area may be a corner of a larger surface
    const int cleared = frameInPlace ? strip : drawableHeight;
    glScissor(0, bottom + drawableHeight - cleared, drawableWidth, cleared);
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
  }
  if (nothingToDraw) return;

  touched_ |= kGlProgram | kGlVertexArray | kGlTextureUnit0;
  glUseProgram(program_);
  glBindVertexArray(vertexArray_);
  glActiveTexture(GL_TEXTURE0);

  const float stripBottom = 1.0f - 2.0f * float(strip) / float(drawableHeight);
  // Content pixels map one to one onto the framebuffer (while the front
  // catches up with a resize the edge columns stretch, the text does not).
  const float contentU = layers.contentWidth > 0 ? float(drawableWidth) / float(layers.contentWidth) : 1.0f;
  auto contentV = [&](int row) {
    return layers.contentHeight > 0 ? float(row) / float(layers.contentHeight) : 0.0f;
  };

  if (strip > 0 && layers.contentTexture != 0) {
    const float screen[4] = {-1.0f, 1.0f, 1.0f, stripBottom};
    const float tex[4] = {0.0f, 0.0f, contentU, contentV(strip)};
    DrawQuad(layers.contentTexture, nearestSampler_, screen, tex);
  }
  if (strip < drawableHeight && !frameInPlace) {
    const float screen[4] = {-1.0f, stripBottom, 1.0f, -1.0f};
    const bool fromPixels = layers.frameTexture == 0 || (layers.clientFromPixels && layers.contentTexture != 0);
    if (fromPixels) {
      const float tex[4] = {0.0f, contentV(strip), contentU, contentV(drawableHeight)};
      DrawQuad(layers.contentTexture, nearestSampler_, screen, tex);
    } else {
      // The back buffer stretches over the client area.
      const bool oneToOne = layers.frameWidth == drawableWidth && layers.frameHeight == drawableHeight - strip;
      const float tex[4] = {0.0f, 0.0f, 1.0f, 1.0f};
      DrawQuad(layers.frameTexture, oneToOne ? nearestSampler_ : linearSampler_, screen, tex);
    }
  }
}

}  // namespace platform::host::sdl
