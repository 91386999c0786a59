// The records of the GL device's resource pools: one table per kind of
// resource, each record holding only what its kind needs.
#pragma once

#include <d3d9.h>

#include <unordered_map>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include "platform/backends/sdl_gl/d3d/gl_formats.h"
#include "platform/backends/sdl_gl/d3d/gl_shader_convert.h"
#include "platform/d3d9/driver.h"

namespace platform::d3d9::gl {

// Resource ids carry their pool in the top byte, and each pool is a table
// of its own record type: an id handed in for another kind of resource (a
// buffer set as a texture, a depth surface as a colour target) is simply
// not in the table it is looked up in, so no record is read as a kind it
// is not, and DestroyResource knows the one table to look in.
enum class Pool : ResourceId {
  Texture = 1,
  ColourSurface = 2,
  DepthSurface = 3,
  Buffer = 4,
  Declaration = 5,  // gl_vertex_input.h: GlDeclaration
  Shader = 6,
};
constexpr int kPoolShift = 56;
inline Pool PoolOf(ResourceId id) { return static_cast<Pool>(id >> kPoolShift); }

// One pool: its records by id.
template <typename Record>
using PoolTable = std::unordered_map<ResourceId, Record>;

template <typename Record>
Record* FindIn(PoolTable<Record>& table, ResourceId id) {
  auto found = table.find(id);
  return found != table.end() ? &found->second : nullptr;
}

// A texture: its chain of levels in one GL texture.
struct GlTexture {
  const GlFormat* format = nullptr;
  UINT width = 0;
  UINT height = 0;
  UINT levels = 1;    // the levels Direct3D sees
  UINT glLevels = 1;  // the levels GL holds: the whole chain for AUTOGENMIPMAP
  GLuint texture = 0;
};

// A colour surface of its own: a render target or a back buffer.
struct GlColourSurface {
  const GlFormat* format = nullptr;
  UINT width = 0;
  UINT height = 0;
  int samples = 1;
  GLuint texture = 0;  // multisampled surfaces: the resolved copy
  // Back buffers only: the other texture of a flip pair. The host goes on
  // showing the texture last presented while the device draws into the
  // other one, so no present has to copy a frame.
  GLuint spareTexture = 0;
  GLuint renderbuffer = 0;  // multisampled surfaces: drawn into at full sample rate
};

// A depth-stencil surface.
struct GlDepthSurface {
  const GlFormat* format = nullptr;
  UINT width = 0;
  UINT height = 0;
  GLuint renderbuffer = 0;
};

// A vertex or index buffer.
struct GlBuffer {
  GLuint buffer = 0;
  UINT size = 0;
  bool dynamic = false;
  D3DFORMAT indexFormat = D3DFMT_UNKNOWN;  // index buffers
};

// What a SurfaceRef names as colour storage: a level of a texture or a
// colour surface of its own (FindColourLevel).
struct ColourLevel {
  const GlFormat* format = nullptr;
  UINT width = 0;  // of the level
  UINT height = 0;
  GLuint texture = 0;  // single-sampled: a multisampled surface's resolved copy
  GLint level = 0;
  GlTexture* ofTexture = nullptr;      // the texture it is a level of
  GlColourSurface* surface = nullptr;  // or the surface it is
  // A multisampled surface's renderbuffer, which draws, clears and copies
  // into it go to; 0 otherwise.
  GLuint Renderbuffer() const { return surface != nullptr ? surface->renderbuffer : 0; }
  // Compressed and depth formats are no colour attachment.
  bool Attachable() const { return !format->compressed && !format->depth; }
};

// A shader converted and compiled when it was created.
struct GlShader {
  ConvertedShader converted;
  GLuint object = 0;
};

}  // namespace platform::d3d9::gl
