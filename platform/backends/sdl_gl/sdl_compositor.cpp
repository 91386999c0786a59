#include "platform/backends/sdl_gl/sdl_compositor.h"

#include <algorithm>
#include <cstdio>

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

GLuint CompileShader(GLenum stage, const char* source) {
  GLuint shader = glCreateShader(stage);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok != GL_TRUE) {
    char log[1024] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    std::fprintf(stderr, "sdl host: compositor shader does not compile: %s\n", log);
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

GLuint CreateTexture(GLint filter) {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  return texture;
}

}  // namespace

bool Compositor::Initialize() {
  if (program_ != 0) return true;
  GLuint vertex = CompileShader(GL_VERTEX_SHADER, kVertexShader);
  GLuint fragment = CompileShader(GL_FRAGMENT_SHADER, kFragmentShader);
  if (vertex == 0 || fragment == 0) {
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    return false;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vertex);
  glAttachShader(program, fragment);
  glLinkProgram(program);
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  GLint ok = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok != GL_TRUE) {
    std::fprintf(stderr, "sdl host: compositor program does not link\n");
    glDeleteProgram(program);
    return false;
  }
  program_ = program;
  screenRectLocation_ = glGetUniformLocation(program_, "screenRect");
  texRectLocation_ = glGetUniformLocation(program_, "texRect");
  glUseProgram(program_);
  glUniform1i(glGetUniformLocation(program_, "image"), 0);
  glGenVertexArrays(1, &vertexArray_);
  glGenFramebuffers(1, &readFramebuffer_);
  glGenFramebuffers(1, &drawFramebuffer_);
  return true;
}

void Compositor::ReleaseLayers(WindowLayers& layers) {
  glDeleteTextures(1, &layers.contentTexture);
  glDeleteTextures(1, &layers.frameTexture);
  layers = WindowLayers{};
}

void Compositor::Shutdown() {
  glDeleteProgram(program_);
  glDeleteVertexArrays(1, &vertexArray_);
  glDeleteFramebuffers(1, &readFramebuffer_);
  glDeleteFramebuffers(1, &drawFramebuffer_);
  *this = Compositor{};
}

void Compositor::UploadContent(WindowLayers& layers, const PixelView& content) {
  if (layers.contentTexture == 0) layers.contentTexture = CreateTexture(GL_NEAREST);
  glBindTexture(GL_TEXTURE_2D, layers.contentTexture);
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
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
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, content.width, content.height, GL_BGRA,
                    GL_UNSIGNED_INT_8_8_8_8_REV, content.pixels);
  }
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

void Compositor::StoreDeviceFrame(WindowLayers& layers, GLuint texture, int width, int height) {
  if (layers.frameTexture == 0) layers.frameTexture = CreateTexture(GL_LINEAR);
  if (width != layers.frameWidth || height != layers.frameHeight) {
    glBindTexture(GL_TEXTURE_2D, layers.frameTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    layers.frameWidth = width;
    layers.frameHeight = height;
  }
  ResetState(drawFramebuffer_);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer_);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                         layers.frameTexture, 0);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  // Detached at once: the driver may delete or resize its texture at will.
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
  glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
}

void Compositor::ResetState(GLuint drawFramebuffer) {
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFramebuffer);
  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_STENCIL_TEST);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_FRAMEBUFFER_SRGB);
  glDisable(GL_RASTERIZER_DISCARD);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

void Compositor::DrawQuad(GLuint texture, const float screen[4], const float tex[4]) {
  glBindTexture(GL_TEXTURE_2D, texture);
  glUniform4fv(screenRectLocation_, 1, screen);
  glUniform4fv(texRectLocation_, 1, tex);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

void Compositor::Compose(const WindowLayers& layers, int drawableWidth, int drawableHeight, int bottom,
                         int stripPixels) {
  if (program_ == 0 || drawableWidth <= 0 || drawableHeight <= 0) return;
  ResetState(0);
  glViewport(0, bottom, drawableWidth, drawableHeight);
  glEnable(GL_SCISSOR_TEST);  // the area may be a corner of a larger surface
  glScissor(0, bottom, drawableWidth, drawableHeight);
  glClearColor(1.0f, 1.0f, 1.0f, 1.0f);  // what a window shows before anything is drawn
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  if (layers.contentTexture == 0 && layers.frameTexture == 0) return;

  glUseProgram(program_);
  glBindVertexArray(vertexArray_);
  glActiveTexture(GL_TEXTURE0);
  glBindSampler(0, 0);

  const int strip = std::clamp(stripPixels, 0, drawableHeight);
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
    DrawQuad(layers.contentTexture, screen, tex);
  }
  if (strip < drawableHeight) {
    const float screen[4] = {-1.0f, stripBottom, 1.0f, -1.0f};
    const bool fromPixels = layers.frameTexture == 0 || (layers.clientFromPixels && layers.contentTexture != 0);
    if (fromPixels) {
      const float tex[4] = {0.0f, contentV(strip), contentU, contentV(drawableHeight)};
      DrawQuad(layers.contentTexture, screen, tex);
    } else {
      const float tex[4] = {0.0f, 0.0f, 1.0f, 1.0f};  // the back buffer stretches over the client area
      DrawQuad(layers.frameTexture, screen, tex);
    }
  }
  glBindVertexArray(0);
}

}  // namespace platform::host::sdl
