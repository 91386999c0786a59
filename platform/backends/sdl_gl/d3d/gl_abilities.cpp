/*
 * Finds out what the current OpenGL context can do and records it in a GlAbilities.
 * ProbeCurrentContext reads the limits and extensions, then walks the table of GL formats and
 * tries the uncompressed ones by making tiny textures or renderbuffers and attaching them to one
 * shared scratch framebuffer. It needs a current context and rebuilds the format list on each
 * call. Swap intervals are probed apart, because they are set through the SDL host. Find then
 * looks the results up by Direct3D format.
 */
#include "platform/backends/sdl_gl/d3d/gl_abilities.h"

#include <algorithm>
#include <cstring>

#include "platform/backends/sdl_gl/sdl_host.h"

namespace platform::d3d9::gl {
namespace {

constexpr GLenum kMaxAnisotropy = 0x84FF;  // GL_MAX_TEXTURE_MAX_ANISOTROPY (4.6 / EXT)

// Walks the indexed extension list and compares whole names, so a longer name that merely starts
// the same does not match.
bool HasExtension(const char* name) {
  GLint count = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &count);
  for (GLint i = 0; i < count; ++i) {
    const char* extension = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
    if (extension != nullptr && std::strcmp(extension, name) == 0) return true;
  }
  return false;
}

// GL keeps an error until it is read. Without this, one left by earlier calls would make the next
// probe reject a format that works.
void ClearErrors() {
  while (glGetError() != GL_NO_ERROR) {
  }
}

bool FramebufferComplete() { return glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE; }

// Asks for the number of entries first, to size the buffer for the second query. Keeps 2 to 16
// samples in ascending order: 32, 8, 4, 1 becomes 4, 8. Empty when the format has no
// multisampling.
std::vector<int> SampleCounts(GLenum internalFormat) {
  GLint count = 0;
  glGetInternalformativ(GL_RENDERBUFFER, internalFormat, GL_NUM_SAMPLE_COUNTS, 1, &count);
  std::vector<int> counts;
  if (count <= 0) return counts;
  std::vector<GLint> samples(static_cast<std::size_t>(count), 0);
  glGetInternalformativ(GL_RENDERBUFFER, internalFormat, GL_SAMPLES, count, samples.data());
  for (GLint samplesPerPixel : samples) {
    if (samplesPerPixel > 1 && samplesPerPixel <= 16) counts.push_back(samplesPerPixel);
  }
  std::sort(counts.begin(), counts.end());
  return counts;
}

// Both probes run with the probe framebuffer bound for drawing.

// Colour formats: can a 4x4 texture of it be made and drawn into?
void ProbeColour(const GlFormat& format, FormatAbilities& out, bool s3tc) {
  // Compressed formats get no trial allocation and leave renderTarget and sampleCounts untouched.
  if (format.compressed) {
    // Without S3TC the driver decodes the blocks into RGBA8 itself.
    out.texture = true;
    if (!s3tc) out.format = FindDecodedGlFormat(format.d3d);
    return;
  }
  ClearErrors();
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format.internalFormat), 4, 4, 0, format.uploadFormat,
               format.uploadType, nullptr);
  out.texture = glGetError() == GL_NO_ERROR;
  if (out.texture) {
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    out.renderTarget = FramebufferComplete();
    // The next format uses the same framebuffer, so this texture must come off first.
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    if (out.renderTarget) out.sampleCounts = SampleCounts(format.internalFormat);
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  glDeleteTextures(1, &texture);
}

void ProbeDepth(const GlFormat& format, FormatAbilities& out) {
  ClearErrors();
  GLuint renderbuffer = 0;
  glGenRenderbuffers(1, &renderbuffer);
  glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
  glRenderbufferStorage(GL_RENDERBUFFER, format.internalFormat, 4, 4);
  if (glGetError() == GL_NO_ERROR) {
    // A depth-only format would be incomplete at the combined attachment point.
    const GLenum attachment = format.stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, attachment, GL_RENDERBUFFER, renderbuffer);
    // A framebuffer without colour is complete in GL 3.3 once draw and
    // read buffers are GL_NONE.
    out.depthStencil = FramebufferComplete();
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, attachment, GL_RENDERBUFFER, 0);
    if (out.depthStencil) out.sampleCounts = SampleCounts(format.internalFormat);
  }
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  glDeleteRenderbuffers(1, &renderbuffer);
}

}  // namespace

// Null when the format has no entry. The pointer goes stale once the list is rebuilt.
const FormatAbilities* GlAbilities::Find(D3DFORMAT format) const {
  for (const FormatAbilities& entry : formats) {
    if (entry.format->d3d == format) return &entry;
  }
  return nullptr;
}

void ProbeSwapIntervals(host::sdl::SdlHost& host, GlAbilities& out) {
  // The device asks again for the interval it was created with.
  out.swapOne = host.SetSwapInterval(1);
  // Tried last, so if it succeeds, immediate swapping stays in force.
  out.swapImmediate = host.SetSwapInterval(0);
}

void ProbeCurrentContext(GlAbilities& out) {
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  out.renderer = renderer != nullptr ? renderer : "OpenGL";
  GLint value = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &value);
  // Clamped before the cast, since -1 would turn into 4294967295.
  out.maxTextureSize = static_cast<UINT>(std::max(value, 0));
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &value);
  out.maxRenderbufferSize = static_cast<UINT>(std::max(value, 0));
  // Must be known before the format loop, which hands it to ProbeColour.
  out.s3tc = HasExtension("GL_EXT_texture_compression_s3tc");
  out.clipControl = HasExtension("GL_ARB_clip_control");
  if (HasExtension("GL_EXT_texture_filter_anisotropic") || HasExtension("GL_ARB_texture_filter_anisotropic")) {
    GLfloat anisotropy = 1.0f;
    glGetFloatv(kMaxAnisotropy, &anisotropy);
    out.maxAnisotropy = anisotropy;
  }

  GLuint framebuffer = 0;
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
  out.formats.clear();
  for (const GlFormat* format = GlFormatsBegin(); format != GlFormatsEnd(); ++format) {
    FormatAbilities abilities;
    abilities.format = format;
    // Set for each format: after a colour entry, a depth probe would otherwise still name an empty
    // colour attachment.
    glDrawBuffer(format->depth ? GL_NONE : GL_COLOR_ATTACHMENT0);
    if (format->depth) {
      ProbeDepth(*format, abilities);
    } else {
      ProbeColour(*format, abilities, out.s3tc);
    }
    out.formats.push_back(std::move(abilities));
  }
  glDrawBuffer(GL_COLOR_ATTACHMENT0);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &framebuffer);
  // Refused formats leave errors behind, which later checks would take for their own.
  ClearErrors();
}

}  // namespace platform::d3d9::gl
