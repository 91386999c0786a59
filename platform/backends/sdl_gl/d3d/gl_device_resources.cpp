// The GL device's resources: textures, surfaces, buffers, declarations and
// shaders; uploads, read-backs and the framebuffer of the current targets.
#include <algorithm>
#include <cstdio>
#include <iterator>

#include "platform/backends/sdl_gl/d3d/gl_conversion_cache.h"
#include "platform/backends/sdl_gl/d3d/gl_device.h"
#include "platform/backends/sdl_gl/d3d/gl_dxt_decode.h"

namespace platform::d3d9::gl {
namespace {

// GL keeps an error flag until glGetError reads it, and several may be waiting, so one read is not
// enough. After this, an error that turns up comes from the calls that follow.
void ClearErrors() {
  while (glGetError() != GL_NO_ERROR) {
  }
}

// Direct3D and GL both halve a level's sides, rounding down, and stop at 1. Level 5 of a 256x16
// texture is 8x1: 256 >> 5 is 8, and 16 >> 5 is 0, raised to 1.
UINT LevelSize(UINT size, UINT level) { return std::max(size >> level, 1u); }

// Works on the framebuffer bound to `target`, which must be a framebuffer object: the window's
// framebuffer 0 has no attachment points to change. The combined depth-stencil point covers both,
// so an attachment made at the depth point alone goes too.
void DetachAll(GLenum target) {
  glFramebufferTexture2D(target, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
  glFramebufferRenderbuffer(target, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 0);
  glFramebufferRenderbuffer(target, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
}

// Allocates `levels` levels (at least 1) and leaves the active unit's 2D binding at 0, which is
// why callers drop the shadow of that unit. Errors are not looked at here: callers run ClearErrors
// first and ResultOfAllocation after.
GLuint NewTexture(const GlFormat& format, UINT width, UINT height, UINT levels) {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
  // The last level's index, so 3 levels give 2. GL's default reaches far beyond the levels made
  // here, and a mipmapped filter would then find the texture incomplete and not sample it.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels - 1));
  // GL's default minification filter reads mipmaps, so a texture with a single level gets one that
  // does not.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, levels > 1 ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  // The swizzle acts when a shader samples the texture. Blits, clears and read-backs see the
  // stored channels, so they have to allow for it themselves, as ColorFill does for alpha.
  glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, format.swizzle);
  for (UINT level = 0; level < levels; ++level) {
    const GLsizei w = static_cast<GLsizei>(LevelSize(width, level));
    const GLsizei h = static_cast<GLsizei>(LevelSize(height, level));
    if (format.compressed) {
      // For a compressed format bytesPerTexel counts the bytes of a 4x4 block, and partial blocks
      // count as whole ones. A 10x6 level has 3 x 2 blocks, so 48 bytes at 8 bytes a block. GL
      // refuses the call if the size does not match exactly.
      const GLsizei bytes = ((w + 3) / 4) * ((h + 3) / 4) * static_cast<GLsizei>(format.bytesPerTexel);
      std::vector<unsigned char> zeros(static_cast<std::size_t>(bytes), 0);
      glCompressedTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), format.internalFormat, w, h, 0, bytes,
                             zeros.data());
    } else {
      // A null pointer allocates the level and leaves its contents undefined until something is
      // uploaded or drawn.
      glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), static_cast<GLint>(format.internalFormat), w, h, 0,
                   format.uploadFormat, format.uploadType, nullptr);
    }
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  return texture;
}

// Turns the first error since the caller's ClearErrors into a Direct3D result and drops the rest,
// so that they are not blamed on later work. Running out of memory is kept apart from the other
// errors.
HRESULT ResultOfAllocation() {
  const GLenum error = glGetError();
  ClearErrors();
  if (error == GL_NO_ERROR) return D3D_OK;
  return error == GL_OUT_OF_MEMORY ? D3DERR_OUTOFVIDEOMEMORY : D3DERR_INVALIDCALL;
}

}  // namespace

// The pool sits in the bits from kPoolShift up, which lets DestroyResource pick the table from the
// id alone. The counter below it is shared by the pools, so an id is not handed out again when its
// resource goes.
ResourceId GlDevice::NextId(Pool pool) { return (static_cast<ResourceId>(pool) << kPoolShift) | nextId_++; }

// Gives texture levels and colour surfaces one common form, so uploads, read-backs, blits and
// target binding need not tell them apart. It makes no GL call and needs no context. `out` is left
// untouched on failure and, on success, points at the resource's record, so it must not outlive
// the resource.
bool GlDevice::FindColourLevel(SurfaceRef ref, ColourLevel* out) {
  if (GlTexture* texture = FindTexture(ref.id)) {
    // Measured against the levels the application asked for, not glLevels: the extra automatic
    // levels cannot be uploaded to, read or used as a target.
    if (ref.level >= texture->levels) return false;
    *out = ColourLevel{texture->format, LevelSize(texture->width, ref.level), LevelSize(texture->height, ref.level),
                       texture->texture, static_cast<GLint>(ref.level), texture, nullptr};
    return true;
  }
  if (GlColourSurface* surface = FindColourSurface(ref.id)) {
    if (ref.level != 0) return false;
    *out = ColourLevel{surface->format, surface->width, surface->height, surface->texture, 0, nullptr, surface};
    return true;
  }
  return false;
}

// Needs the device's context current, as the other Release overloads do. The creation functions
// also call it to undo a texture whose allocation failed.
void GlDevice::Release(GlTexture& texture) {
  glState_.shadow.ForgetTexture(texture.texture);  // the name may come back for a new texture
  glDeleteTextures(1, &texture.texture);
  texture.texture = 0;
}

// Also undoes a surface that MakeColourSurface could not finish. GL ignores name 0 in a delete, so
// a surface without a spare texture or a renderbuffer needs no case of its own.
void GlDevice::Release(GlColourSurface& surface) {
  // A back buffer's textures may be on screen: the host keeps a copy.
  context_->ReleaseFrame(surface.texture);
  context_->ReleaseFrame(surface.spareTexture);
  glState_.shadow.ForgetTexture(surface.texture);  // the names may come back for new textures
  glState_.shadow.ForgetTexture(surface.spareTexture);
  glDeleteTextures(1, &surface.texture);
  glDeleteTextures(1, &surface.spareTexture);
  glDeleteRenderbuffers(1, &surface.renderbuffer);
  surface.texture = surface.spareTexture = surface.renderbuffer = 0;
}

void GlDevice::Release(GlDepthSurface& surface) {
  glDeleteRenderbuffers(1, &surface.renderbuffer);
  surface.renderbuffer = 0;
}

void GlDevice::Release(GlBuffer& buffer) {
  // A deleted name may come back for a new buffer: the cache must not take
  // a vertex array's old binding of it for the new one.
  if (buffer.buffer != 0) {
    vertexArrays_.ForgetBufferBindings();
    ++streamBindingsSerial_;
  }
  glDeleteBuffers(1, &buffer.buffer);
  buffer.buffer = 0;
}

// The result tells whether the id was in the table. Without a context the GL objects cannot be
// deleted, but the record is still erased, so the id stops resolving either way. Release has to
// come before the erase, since it reads the names from the record.
template <typename Record>
bool GlDevice::DestroyIn(PoolTable<Record>& table, ResourceId id) {
  auto found = table.find(id);
  if (found == table.end()) return false;
  if (MakeCurrent()) Release(found->second);
  table.erase(found);
  return true;
}

// An unknown or already destroyed id changes nothing in the tables. A destroyed image must also
// leave the current targets, and that is done after the switch for the three pools that hold
// images.
void GlDevice::DestroyResource(ResourceId id) {
  bool image = false;  // a texture or surface, which may be a current target
  switch (PoolOf(id)) {
    case Pool::Texture: image = DestroyIn(textures_, id); break;
    case Pool::ColourSurface: image = DestroyIn(colourSurfaces_, id); break;
    case Pool::DepthSurface: image = DestroyIn(depthSurfaces_, id); break;
    case Pool::Buffer: DestroyIn(buffers_, id); break;
    case Pool::Declaration: {
      auto found = declarations_.find(id);
      if (found == declarations_.end()) return;
      if (MakeCurrent()) {
        // A declaration owns no GL object, but vertex arrays were built from it. They are dropped
        // by its serial, so this must run before the record is erased, and the state record must
        // then stop relying on a vertex array bound earlier.
        vertexArrays_.ForgetDeclaration(found->second.serial);
        glState_.ForgetVertexArrays();
      }
      declarations_.erase(found);
      break;
    }
    case Pool::Shader: DestroyShader(id); break;
  }
  if (!image) return;
  // If the dead id stayed, BindTargets would take it for a target without storage and refuse to
  // draw. With kNoResource the other target can still be drawn to alone.
  if (colourTarget_ == id) colourTarget_ = kNoResource;
  if (depthTarget_ == id) depthTarget_ = kNoResource;
  targetsChanged_ = true;  // GL keeps deleted objects attached to unbound framebuffers
}

// ---------------------------------------------------------------------------
// Creation
// ---------------------------------------------------------------------------

HRESULT GlDevice::MakeColourSurface(const GlFormat& format, UINT width, UINT height, int samples, bool flipPair,
                                    ResourceId* id) {
  if (!MakeCurrent()) return D3DERR_DRIVERINTERNALERROR;
  // Errors left by earlier work would otherwise be read by ResultOfAllocation as a failure of this
  // surface.
  ClearErrors();
  GlColourSurface surface;
  surface.format = &format;
  surface.width = width;
  surface.height = height;
  surface.samples = samples;
  surface.texture = NewTexture(format, width, height, 1);
  // A flip pair has a second texture of the same size and format beside the first.
  if (flipPair) surface.spareTexture = NewTexture(format, width, height, 1);
  glState_.shadow.ForgetTextureUnit(0);  // NewTexture binds on the active unit
  if (samples > 1) {
    // Drawn at full sample rate; resolved into the texture when shown or read.
    glGenRenderbuffers(1, &surface.renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, surface.renderbuffer);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format.internalFormat, static_cast<GLsizei>(width),
                                     static_cast<GLsizei>(height));
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
  }
  // One check covers the textures and the renderbuffer together. On failure whatever was made is
  // released, and `id` is written only on success.
  if (HRESULT result = ResultOfAllocation(); FAILED(result)) {
    Release(surface);
    return result;
  }
  *id = Add(Pool::ColourSurface, colourSurfaces_, std::move(surface));
  return D3D_OK;
}

// Depth surfaces are plain renderbuffers: they can be attached, cleared and blitted, but not
// sampled by a shader. The caller has already checked the format, the size and the sample count.
HRESULT GlDevice::MakeDepthSurface(const GlFormat& format, UINT width, UINT height, int samples, ResourceId* id) {
  if (!MakeCurrent()) return D3DERR_DRIVERINTERNALERROR;
  ClearErrors();
  GlDepthSurface surface;
  surface.format = &format;
  surface.width = width;
  surface.height = height;
  glGenRenderbuffers(1, &surface.renderbuffer);
  glBindRenderbuffer(GL_RENDERBUFFER, surface.renderbuffer);
  // A sample count of 0 asks GL for ordinary single-sampled storage, so the count of 1 used for
  // such surfaces is turned into 0, while 4 stays 4.
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples > 1 ? samples : 0, format.internalFormat,
                                   static_cast<GLsizei>(width), static_cast<GLsizei>(height));
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  if (HRESULT result = ResultOfAllocation(); FAILED(result)) {
    Release(surface);
    return result;
  }
  *id = Add(Pool::DepthSurface, depthSurfaces_, std::move(surface));
  return D3D_OK;
}

// Checks what can be checked without GL first, so that a bad description costs no context switch.
// A level count of 0, Direct3D's way of asking for a full chain, is refused here: the caller must
// pass the real count.
HRESULT GlDevice::CreateTexture(const TextureDesc& desc, ResourceId* id) {
  if (id == nullptr) return D3DERR_INVALIDCALL;
  const FormatAbilities* abilities = machine_->gl.Find(desc.format);
  if (abilities == nullptr || !abilities->texture || desc.width == 0 || desc.height == 0 || desc.levels == 0 ||
      desc.width > machine_->gl.maxTextureSize || desc.height > machine_->gl.maxTextureSize) {
    return D3DERR_INVALIDCALL;
  }
  if ((desc.usage & D3DUSAGE_RENDERTARGET) != 0 && !abilities->renderTarget) return D3DERR_INVALIDCALL;
  if (!MakeCurrent()) return D3DERR_DRIVERINTERNALERROR;
  ClearErrors();
  GlTexture texture;
  texture.format = abilities->format;
  texture.width = desc.width;
  texture.height = desc.height;
  texture.levels = desc.levels;
  // `levels` is what the application can address, and glLevels what GL stores. They differ when
  // automatic mipmaps are asked for, and UpdateTextureLevel takes that difference as its sign to
  // generate them.
  texture.glLevels = desc.levels;
  if ((desc.usage & D3DUSAGE_AUTOGENMIPMAP) != 0 && !abilities->format->compressed) {
    // One more level for each halving until both sides are 1. A 256x64 texture with 1 level goes
    // through 8 halvings of its longer side, so glLevels ends at 9.
    for (UINT w = desc.width, h = desc.height; w > 1 || h > 1; w = std::max(w / 2, 1u), h = std::max(h / 2, 1u))
      ++texture.glLevels;
  }
  texture.texture = NewTexture(*abilities->format, desc.width, desc.height, texture.glLevels);
  glState_.shadow.ForgetTextureUnit(0);  // NewTexture binds on the active unit
  if (HRESULT result = ResultOfAllocation(); FAILED(result)) {
    Release(texture);
    return result;
  }
  *id = Add(Pool::Texture, textures_, std::move(texture));
  return D3D_OK;
}

// Makes depth-stencil or render-target surfaces and refuses a description with neither usage. If
// both are set, depth-stencil wins, since it is tested first.
HRESULT GlDevice::CreateSurface(const SurfaceDesc& desc, ResourceId* id) {
  if (id == nullptr || desc.width == 0 || desc.height == 0 || desc.width > machine_->gl.maxRenderbufferSize ||
      desc.height > machine_->gl.maxRenderbufferSize) {
    return D3DERR_INVALIDCALL;
  }
  const FormatAbilities* abilities = machine_->gl.Find(desc.format);
  const int samples = SampleCountFor(machine_->gl, desc.format, desc.multiSampleType, 0);
  // A sample count of 0 means that the format cannot be had with the multisample type asked for. A
  // single-sampled surface has 1.
  if (abilities == nullptr || samples == 0) return D3DERR_INVALIDCALL;
  if ((desc.usage & D3DUSAGE_DEPTHSTENCIL) != 0) {
    if (!abilities->depthStencil) return D3DERR_INVALIDCALL;
    return MakeDepthSurface(*abilities->format, desc.width, desc.height, samples, id);
  }
  if ((desc.usage & D3DUSAGE_RENDERTARGET) != 0) {
    if (!abilities->renderTarget) return D3DERR_INVALIDCALL;
    return MakeColourSurface(*abilities->format, desc.width, desc.height, samples, false, id);
  }
  return D3DERR_INVALIDCALL;
}

// The size is kept in the record because UpdateBuffer checks its ranges against it and allocates
// the storage again at that size.
HRESULT GlDevice::CreateBuffer(const BufferDesc& desc, ResourceId* id) {
  if (id == nullptr || desc.size == 0) return D3DERR_INVALIDCALL;
  if (!MakeCurrent()) return D3DERR_DRIVERINTERNALERROR;
  ClearErrors();
  GlBuffer buffer;
  buffer.size = desc.size;
  buffer.dynamic = (desc.usage & D3DUSAGE_DYNAMIC) != 0;
  buffer.indexFormat = desc.indexFormat;
  glGenBuffers(1, &buffer.buffer);
  // The copy target binds any buffer without touching vertex-array state.
  glBindBuffer(GL_COPY_WRITE_BUFFER, buffer.buffer);
  // The storage is made with glBufferData, which leaves it replaceable: UpdateBuffer orphans it by
  // allocating again, and GL would refuse that for immutable storage.
  glBufferData(GL_COPY_WRITE_BUFFER, desc.size, nullptr, buffer.dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
  glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
  if (HRESULT result = ResultOfAllocation(); FAILED(result)) {
    Release(buffer);
    return result;
  }
  *id = Add(Pool::Buffer, buffers_, std::move(buffer));
  return D3D_OK;
}

HRESULT GlDevice::CreateVertexDeclaration(const std::vector<D3DVERTEXELEMENT9>& elements, ResourceId* id) {
  // The list must end with Direct3D's end marker, an element whose stream is 0xFF. No context is
  // needed here, as a declaration creates no GL object.
  if (id == nullptr || elements.empty() || elements.back().Stream != 0xFF) return D3DERR_INVALIDCALL;
  GlDeclaration declaration;
  if (!MakeGlDeclaration(elements, &declaration)) return D3DERR_INVALIDCALL;
  *id = NextId(Pool::Declaration);
  declarations_.emplace(*id, std::move(declaration));
  return D3D_OK;
}

// Converted (or its conversion found: gl_conversion_cache.h) and compiled
// now, so that a shader GL cannot run fails its creation with the reason
// logged, not a draw later. GLSL that compiled on
// this renderer and driver before is left to the first link, which a cached
// program binary usually spares altogether (gl_program_cache.h).
HRESULT GlDevice::CreateShader(ShaderStage stage, const std::vector<DWORD>& words, ResourceId* id) {
  if (id == nullptr || words.empty()) return D3DERR_INVALIDCALL;
  GlShader shader;
  std::string error;
  // The conversion comes before MakeCurrent, so a shader that cannot be converted is refused
  // without touching the context.
  if (!ConvertShaderCached(stage, words, &shader.converted, &error)) {
    std::fprintf(stderr, "gl driver: %s shader refused: %s\n", stage == ShaderStage::Vertex ? "vertex" : "pixel",
                 error.c_str());
    return D3DERR_INVALIDCALL;
  }
  if (!MakeCurrent()) return D3DERR_DRIVERINTERNALERROR;
  const GLenum type = stage == ShaderStage::Vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER;
  if (!host::sdl::StageCompiledBefore(type, shader.converted.glsl)) {
    shader.object = host::sdl::CompileCachedStage(type, shader.converted.glsl, &error);
    if (shader.object == 0) {
      std::fprintf(stderr, "gl driver: converted shader refused: %s\n", error.c_str());
      return D3DERR_INVALIDCALL;
    }
  }
  *id = NextId(Pool::Shader);
  shaders_.emplace(*id, std::move(shader));
  return D3D_OK;
}

// Takes everything built from the shader with it: linked programs, pairs remembered as failed,
// fixed-function programs, and the vertex arrays tied to the serials of these programs. The tables
// are cleared even without a context; the GL calls are then left out.
void GlDevice::DestroyShader(ResourceId id) {
  auto found = shaders_.find(id);
  if (found == shaders_.end()) return;
  const bool current = MakeCurrent();
  for (auto it = programs_.begin(); it != programs_.end();) {
    // The first two parts of the key are shader ids, so a program goes when either of them is this
    // shader. The serial must be handed to the vertex-array cache before the erase, which destroys
    // the entry holding it. Taking the iterator that erase returns keeps the loop valid.
    if (std::get<0>(it->first) == id || std::get<1>(it->first) == id) {
      if (current) {
        vertexArrays_.ForgetProgram(it->second.serial);
        glDeleteProgram(it->second.program);
      }
      it = programs_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = failedPrograms_.begin(); it != failedPrograms_.end();)
    it = std::get<0>(*it) == id || std::get<1>(*it) == id ? failedPrograms_.erase(it) : std::next(it);
  if (current) {
    std::vector<unsigned> serials;
    // The fixed-function side drops its own programs that use the shader and reports their
    // serials, so that the vertex arrays made for them can be forgotten as well.
    fixedFunction_.ForgetShader(id, &serials);
    for (unsigned serial : serials) vertexArrays_.ForgetProgram(serial);
    glState_.ForgetVertexArrays();
    glDeleteShader(found->second.object);
  }
  shaders_.erase(found);
}

// ---------------------------------------------------------------------------
// Uploads and read-backs
// ---------------------------------------------------------------------------

void GlDevice::UpdateTextureLevel(ResourceId texture, UINT level, const RECT& area, const void* data, UINT pitch) {
  // Texture levels, and single-sampled render-target surfaces (UpdateSurface).
  ColourLevel target;
  // MakeCurrent stands last, so a call that cannot upload anything does not switch contexts. A
  // surface with a multisampled renderbuffer is refused, because its pixels live there and the
  // texture only holds the resolved copy.
  if (!FindColourLevel({texture, level}, &target) || target.Renderbuffer() != 0 || data == nullptr ||
      !MakeCurrent())
    return;
  // The host may still be showing a surface's texture, so it has to be told before the pixels
  // change.
  if (target.surface != nullptr) context_->ReleaseFrame(target.texture);
  const GlFormat& format = *target.format;
  const LONG levelWidth = static_cast<LONG>(target.width);
  const LONG levelHeight = static_cast<LONG>(target.height);
  const RECT clipped{std::max<LONG>(area.left, 0), std::max<LONG>(area.top, 0), std::min(area.right, levelWidth),
                     std::min(area.bottom, levelHeight)};
  if (clipped.right <= clipped.left || clipped.bottom <= clipped.top) return;
  const GLsizei width = clipped.right - clipped.left;
  const GLsizei height = clipped.bottom - clipped.top;

  // With an unpack buffer bound, GL would take `data` as an offset into that buffer instead of an
  // address.
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  glState_.shadow.ForgetTextureUnit(0);  // the active unit
  glBindTexture(GL_TEXTURE_2D, target.texture);
  // An alignment of 1 makes the row stride exactly the row length times the texel size. With the
  // default of 4, GL would round up the rows of narrow formats.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
  if (format.decodesBlocks) {
    // Whole blocks are decoded; GL takes the texels inside the level.
    const UINT blocksWide = static_cast<UINT>(width + 3) / 4;
    const UINT blocksHigh = static_cast<UINT>(height + 3) / 4;
    // Sixteen texels of 4 bytes for each block. A 6x5 area takes 2x2 blocks, so 256 bytes in rows
    // of 8 texels. The row length below is set to those 8, and GL takes the first 6 of each row
    // and the first 5 rows.
    std::vector<std::uint8_t> texels(static_cast<std::size_t>(blocksWide) * blocksHigh * 16 * 4);
    DecodeDxtBlocks(format.d3d, static_cast<const BYTE*>(data), blocksWide, blocksHigh, pitch, texels.data(),
                    blocksWide * 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(blocksWide * 4));
    glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), clipped.left, clipped.top, width, height,
                    format.uploadFormat, format.uploadType, texels.data());
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  } else if (format.compressed) {
    // One call per row of 4x4 blocks: the front's pitch need not be packed.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    const GLsizei rowBytes = ((width + 3) / 4) * static_cast<GLsizei>(format.bytesPerTexel);
    const auto* bytes = static_cast<const unsigned char*>(data);
    // `pitch` is the distance between rows of blocks, so texel row y starts at y / 4 times the
    // pitch. An area 6 high takes two calls, of 4 rows and then 2. GL accepts such a short last
    // row only where it ends at the edge of the level.
    for (GLsizei y = 0; y < height; y += 4) {
      const GLsizei rows = std::min<GLsizei>(4, height - y);
      glCompressedTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), clipped.left, clipped.top + y, width, rows,
                                format.internalFormat, rowBytes, bytes + static_cast<std::size_t>(y / 4) * pitch);
    }
  } else {
    // GL counts the row length in texels and Direct3D the pitch in bytes: 1024 bytes at 4 bytes a
    // texel are 256. The pitch must therefore be a whole number of texels.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(pitch / format.bytesPerTexel));
    glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), clipped.left, clipped.top, width, height,
                    format.uploadFormat, format.uploadType, data);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  }
  // Back to GL's default, as with the row length above, so that uploads elsewhere that count on
  // the defaults still read their rows correctly.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glBindTexture(GL_TEXTURE_2D, 0);
  // Automatic levels follow every new top level.
  const GlTexture* owner = target.ofTexture;
  // More GL levels than application levels marks a texture with automatic mipmaps. Uploads to
  // lower levels do not start the generation.
  if (level == 0 && owner != nullptr && owner->glLevels > owner->levels) glGenerateTextureMipmap(owner->texture);
}

// Raising the base level hides the larger levels from sampling without freeing them: with a LOD of
// 2, a 256 texel wide texture is sampled from its 64 texel level down. A LOD outside the
// application's levels is ignored.
void GlDevice::SetTextureLod(ResourceId texture, DWORD lod) {
  GlTexture* found = FindTexture(texture);
  if (found == nullptr || lod >= found->levels || !MakeCurrent()) return;
  glTextureParameteri(found->texture, GL_TEXTURE_BASE_LEVEL, static_cast<GLint>(lod));
}

// Fills the levels below the base level from it. A texture with a single GL level has nothing to
// fill and is left alone.
void GlDevice::GenerateMipSubLevels(ResourceId texture) {
  GlTexture* found = FindTexture(texture);
  if (found == nullptr || found->glLevels <= 1 || !MakeCurrent()) return;
  glGenerateTextureMipmap(found->texture);
}

void GlDevice::UpdateBuffer(ResourceId buffer, UINT offset, UINT size, const void* data, DWORD lockFlags) {
  GlBuffer* found = FindBuffer(buffer);
  // The offset is checked first, so the subtraction cannot wrap, whereas offset + size could. In a
  // buffer of 100 bytes, offset 90 leaves 10, so a write of 20 is refused as a whole rather than
  // cut short.
  if (found == nullptr || data == nullptr || offset > found->size || size > found->size - offset || !MakeCurrent()) {
    return;
  }
  // By name: no binding to set and put back (dynamic buffers are written
  // several times a frame).
  const GLuint name = found->buffer;
  const GLenum usage = found->dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
  if (offset == 0 && size == found->size) {
    // A whole rewrite orphans the old storage, so no pending draw stalls it.
    glNamedBufferData(name, size, data, usage);
  } else if ((lockFlags & D3DLOCK_DISCARD) != 0) {
    // So does a discard: what lies outside its range is undefined after it.
    glNamedBufferData(name, found->size, nullptr, usage);
    // The storage was just allocated again at the buffer's full size, not the size of the write,
    // so GL's size still matches the record and the offset stays valid.
    glNamedBufferSubData(name, offset, size, data);
  } else {
    // NOOVERWRITE promises no pending draw reads the range: a plain write.
    glNamedBufferSubData(name, offset, size, data);
  }
}

// Returns a texture holding the surface's current pixels. A single-sampled surface is drawn into
// its texture directly, so that costs no GL call. A multisampled one is resolved again on each
// call, which leaves both framebuffer bindings at 0 and the scissor test off. The context must be
// current.
GLuint GlDevice::ResolvedTexture(GlColourSurface& surface) {
  if (surface.samples <= 1 || surface.renderbuffer == 0) return surface.texture;
  const GLint w = static_cast<GLint>(surface.width);
  const GLint h = static_cast<GLint>(surface.height);
  glState_.renderStatesSent = false;  // the scissor test goes off
  glState_.drawFramebuffer = 0;       // and the draw framebuffer with it
  glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer_);
  glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, surface.renderbuffer);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFramebuffer_);
  glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, surface.texture, 0);
  glDrawBuffer(GL_COLOR_ATTACHMENT0);
  // The scissor box clips blits too, so an enabled test would leave part of the texture
  // unresolved.
  glState_.shadow.Switch(GlSwitch::ScissorTest, false);
  // Source and destination rectangles are the same size, as GL requires when it resolves a
  // multisampled source.
  glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  DetachAll(GL_READ_FRAMEBUFFER);
  DetachAll(GL_DRAW_FRAMEBUFFER);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  return surface.texture;
}

// Copies one whole level to `data`, top row first, with `pitch` bytes from one row to the next.
// The pixels come from the window while the frame is being drawn there, otherwise from a texture,
// which is resolved first for a multisampled surface.
bool GlDevice::ReadRenderTarget(ResourceId target, UINT level, void* data, UINT pitch) {
  ColourLevel source;
  if (!FindColourLevel({target, level}, &source) || !source.Attachable() || data == nullptr || !MakeCurrent())
    return false;
  const GlFormat& format = *source.format;
  // GL takes the row length in texels, so a pitch of 1026 bytes at 4 bytes a texel cannot be
  // expressed and is refused.
  if (pitch % format.bytesPerTexel != 0) return false;
  if (target == surfaces_.backBuffer && level == 0 && BackBufferInWindow()) {
    ClearErrors();
    ReadWindowRows(format, source.width, source.height, data, pitch);
    return glGetError() == GL_NO_ERROR;
  }
  const GLuint texture = source.surface != nullptr ? ResolvedTexture(*source.surface) : source.texture;
  // Cleared after the resolve, so the result speaks only for the read itself.
  ClearErrors();
  glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer_);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture,
                         static_cast<GLint>(level));
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(pitch / format.bytesPerTexel));
  // Rows are stored top first, which is the order Direct3D reads them in.
  glReadPixels(0, 0, static_cast<GLsizei>(source.width), static_cast<GLsizei>(source.height), format.uploadFormat,
               format.uploadType, data);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  DetachAll(GL_READ_FRAMEBUFFER);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  return glGetError() == GL_NO_ERROR;
}

// Relies on windowFrame_.area, so BackBufferInWindow must have answered true for this frame. Each
// row gets its own address from `pitch`, which is why the pack row length stays 0.
void GlDevice::ReadWindowRows(const GlFormat& format, UINT width, UINT height, void* data, UINT pitch) {
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadBuffer(GL_BACK);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  // The window's rows run bottom first: one row at a time, the top first.
  auto* rows = static_cast<unsigned char*>(data);
  // The GL row of the image's top line. With the area's bottom at 20 and a height of 480 it is
  // 499: row 0 of the data comes from GL row 499, and row 479 from GL row 20.
  const GLint top = windowFrame_.area.bottom + static_cast<GLint>(height) - 1;
  for (UINT row = 0; row < height; ++row) {
    glReadPixels(0, top - static_cast<GLint>(row), static_cast<GLsizei>(width), 1, format.uploadFormat,
                 format.uploadType, rows + std::size_t(row) * pitch);
  }
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
}

// Attaches a colour surface (a texture level, or a surface's resolved
// texture or multisampled renderbuffer) to `target`; false if `ref` names
// no colour surface.
bool GlDevice::AttachColour(GLenum target, SurfaceRef ref, bool forReading) {
  ColourLevel colour;
  if (!FindColourLevel(ref, &colour) || !colour.Attachable()) return false;
  if (colour.Renderbuffer() != 0) {
    if (forReading) {
      glFramebufferTexture2D(target, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, ResolvedTexture(*colour.surface), 0);
    } else {
      glFramebufferRenderbuffer(target, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour.Renderbuffer());
    }
    return true;
  }
  // The texture is about to be drawn into, and the host may still be showing it. Reading leaves
  // its pixels alone and needs no such notice.
  if (!forReading) context_->ReleaseFrame(colour.texture);
  glFramebufferTexture2D(target, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour.texture, colour.level);
  return true;
}

// Copies with a framebuffer blit, which scales when the rectangles differ in size. It changes
// framebuffers, masks and switches behind the state record, so the whole record is dropped first.
// A side that cannot be attached, or an incomplete framebuffer, gives D3DERR_INVALIDCALL and
// copies nothing.
HRESULT GlDevice::StretchRect(SurfaceRef source, const RECT& s, SurfaceRef dest, const RECT& d,
                              D3DTEXTUREFILTERTYPE filter) {
  if (!MakeCurrent()) return D3DERR_DRIVERINTERNALERROR;
  glState_.Forget();
  // Resolving first: the resolve uses the read and draw framebuffers too.
  if (GlColourSurface* surface = FindColourSurface(source.id)) ResolvedTexture(*surface);
  // The back buffer's frame may be in the window: its framebuffer then,
  // with its rows the other way.
  auto inWindow = [&](SurfaceRef ref) {
    return ref.id == surfaces_.backBuffer && ref.level == 0 && BackBufferInWindow();
  };
  const bool sourceInWindow = inWindow(source);
  const bool destInWindow = inWindow(dest);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, sourceInWindow ? 0 : readFramebuffer_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, destInWindow ? 0 : resolveFramebuffer_);
  const bool attached = (sourceInWindow || AttachColour(GL_READ_FRAMEBUFFER, source, true)) &&
                        (destInWindow || AttachColour(GL_DRAW_FRAMEBUFFER, dest, false));
  HRESULT result = D3DERR_INVALIDCALL;
  if (attached && glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE &&
      glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
    glReadBuffer(sourceInWindow ? GL_BACK : GL_COLOR_ATTACHMENT0);
    glDrawBuffer(destInWindow ? GL_BACK : GL_COLOR_ATTACHMENT0);
    // A scissor box left by a draw would clip the blit.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_RASTERIZER_DISCARD);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // Offscreen surfaces keep the Direct3D top row first: their rectangles
    // go as given; the window's flip (a blit flips when its edges swap).
    const GlColourSurface* backBuffer = FindColourSurface(surfaces_.backBuffer);
    const UINT backBufferHeight = backBuffer != nullptr ? backBuffer->height : 0;
    const RECT from = sourceInWindow ? WindowRect(s, backBufferHeight) : s;
    const RECT to = destInWindow ? WindowRect(d, backBufferHeight) : d;
    // In the window Direct3D's top edge is the higher GL row, so the edges swap. If the converted
    // rectangle covers GL rows 380 to 480, the blit starts from 480 and runs down to 380, and the
    // image lands top first in a texture. When both sides are in the window both swap, and nothing
    // is flipped.
    const GLint fromTop = sourceInWindow ? from.bottom : from.top;
    const GLint fromBottom = sourceInWindow ? from.top : from.bottom;
    const GLint toTop = destInWindow ? to.bottom : to.top;
    const GLint toBottom = destInWindow ? to.top : to.bottom;
    glBlitFramebuffer(from.left, fromTop, from.right, fromBottom, to.left, toTop, to.right, toBottom,
                      GL_COLOR_BUFFER_BIT, filter == D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
    result = D3D_OK;
  }
  // A side in the window has framebuffer 0 bound, which has no attachments to remove, so the
  // device's own framebuffers are bound again before detaching. Left attached, a texture would
  // stay referenced by them after its deletion.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFramebuffer_);
  DetachAll(GL_READ_FRAMEBUFFER);
  DetachAll(GL_DRAW_FRAMEBUFFER);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  return result;
}

// Fills the rectangle with a scissored clear instead of a draw, so no program or vertex state is
// involved. Like StretchRect it changes GL state directly and drops the state record first.
HRESULT GlDevice::ColorFill(SurfaceRef target, const RECT& r, D3DCOLOR color) {
  if (!MakeCurrent()) return D3DERR_DRIVERINTERNALERROR;
  glState_.Forget();
  ColourLevel colour;
  const bool found = FindColourLevel(target, &colour);
  const bool inWindow = found && target.id == surfaces_.backBuffer && target.level == 0 && BackBufferInWindow();
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, inWindow ? 0 : resolveFramebuffer_);
  HRESULT result = D3DERR_INVALIDCALL;
  if (found && (inWindow || AttachColour(GL_DRAW_FRAMEBUFFER, target, false)) &&
      glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
    glDrawBuffer(inWindow ? GL_BACK : GL_COLOR_ATTACHMENT0);
    // GL ignores clears while rasterizer discard is on, and the colour mask applies to them, so
    // both are set before the clear.
    glDisable(GL_RASTERIZER_DISCARD);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glEnable(GL_SCISSOR_TEST);
    const RECT area = inWindow ? WindowRect(r, colour.height) : r;
    // glScissor wants the lowest row and a height. The converted window rectangle keeps its lower
    // GL row in `top`, so the same expression serves both cases.
    glScissor(area.left, area.top, area.right - area.left, area.bottom - area.top);
    const bool opaque = colour.format->swizzle[3] == GL_ONE;  // X8 formats keep alpha 1
    // A D3DCOLOR holds alpha, red, green and blue from the top byte down: 0x80FF0000 becomes red
    // 1.0, green and blue 0, and alpha 128 / 255, about 0.5.
    glClearColor(float((color >> 16) & 0xFF) / 255.0f, float((color >> 8) & 0xFF) / 255.0f,
                 float(color & 0xFF) / 255.0f, opaque ? 1.0f : float(color >> 24) / 255.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    result = D3D_OK;
  }
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFramebuffer_);
  DetachAll(GL_DRAW_FRAMEBUFFER);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  return result;
}

// ---------------------------------------------------------------------------
// Targets
// ---------------------------------------------------------------------------

void GlDevice::SetRenderTarget(DWORD index, ResourceId surface, UINT level) {
  glState_.renderStatesSent = glState_.viewportSent = false;  // the target's rows and alpha decide some
  targetBlockDirty_ = true;  // and the y scale of clip space
  if (index != 0) return;  // one simultaneous target (NumSimultaneousRTs)
  colourTarget_ = surface;
  colourTargetLevel_ = level;
  targetsChanged_ = true;
}

void GlDevice::SetDepthStencil(ResourceId surface) {
  glState_.renderStatesSent = false;
  depthTarget_ = surface;
  targetsChanged_ = true;
}

// Decides once a frame whether the back buffer is drawn straight into the window, and keeps the
// answer in windowFrame_ so that draws, clears, reads and blits of one frame agree. The first
// question settles it; after that only MoveFrameOutOfWindow turns a yes into a no.
bool GlDevice::BackBufferInWindow() {
  if (!windowFrame_.decided) {
    windowFrame_.decided = true;
    const GlColourSurface* backBuffer = FindColourSurface(surfaces_.backBuffer);
    WindowArea area;
    // A frame drawn in place is neither scaled nor resolved, so the back buffer must be
    // single-sampled and match the client area exactly. An 800x600 back buffer in a 1024x768 area
    // goes through its texture.
    windowFrame_.inWindow = backBuffer != nullptr && backBuffer->samples <= 1 &&
                            context_->WindowClientArea(hostWindow_, area) &&
                            area.width == static_cast<int>(backBuffer->width) &&
                            area.height == static_cast<int>(backBuffer->height);
    windowFrame_.area = area;
    // The rows run the other way when the frame moves between the window
    // and its texture, and the window's rows shift with its area: only then
    // are the viewport, the scissor box and the target block sent again.
    const WindowFrame& last = presentedFrame_;
    // Two frames in a row outside the window always have the same rows, whatever the area did,
    // because a texture's rows do not depend on the window.
    const bool sameRows = last.decided && last.inWindow == windowFrame_.inWindow &&
                          (!last.inWindow || (last.area.bottom == area.bottom && last.area.width == area.width &&
                                              last.area.height == area.height));
    if (!sameRows) {
      glState_.renderStatesSent = glState_.viewportSent = false;
      targetBlockDirty_ = true;
    }
    // The host may need the context for something else before this frame is presented, and the
    // window's pixels could then be lost. The callback holds `this`, so it must be cancelled
    // before the device goes; AbandonWindowFrame does that with an empty one.
    if (windowFrame_.inWindow) context_->KeepFrameInWindow(hostWindow_, [this] { MoveFrameOutOfWindow(); });
  }
  return windowFrame_.inWindow;
}

// Copies an unfinished frame from the window into the back buffer's texture, with its depth and
// stencil, so that drawing can go on there. It does nothing unless a frame is in the window, so a
// late or repeated call is harmless.
void GlDevice::MoveFrameOutOfWindow() {
  GlColourSurface* backBuffer = FindColourSurface(surfaces_.backBuffer);
  if (!windowFrame_.decided || !windowFrame_.inWindow || backBuffer == nullptr) return;
  context_->TakeState(contextUser_);  // the host runs this outside the device's entry points
  context_->ReleaseFrame(backBuffer->texture);
  const GLint width = static_cast<GLint>(backBuffer->width);
  const GLint height = static_cast<GLint>(backBuffer->height);
  // With the bottom at 20 and a height of 480, the blit below takes window rows 20 to 500 to
  // texture rows 480 to 0, so the window's top row, 499, lands in the texture's row 0.
  const GLint bottom = windowFrame_.area.bottom;
  ClearErrors();
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadBuffer(GL_BACK);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFramebuffer_);
  glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, backBuffer->texture, 0);
  glDrawBuffer(GL_COLOR_ATTACHMENT0);
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  // The window's rows run bottom first, the texture's top first.
  glBlitFramebuffer(0, bottom, width, bottom + height, 0, height, width, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  // The window's depth and stencil stood in for the automatic surface. GL
  // copies them only between equal formats (the window's are 24 + 8 bits);
  // for another format the rest of the frame starts from a cleared one.
  const GlDepthSurface* depth = FindDepthSurface(surfaces_.depthStencil);
  if (depth != nullptr && depth->renderbuffer != 0) {
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    const GLenum attachment = depth->format->stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, attachment, GL_RENDERBUFFER, depth->renderbuffer);
    // The clear further down obeys the depth and stencil write masks, and the last draw may have
    // left them off.
    glDepthMask(GL_TRUE);
    glStencilMask(0xFFu);
    const GLbitfield mask = GL_DEPTH_BUFFER_BIT | (depth->format->stencil ? GL_STENCIL_BUFFER_BIT : 0u);
    // The error read after the blit decides between copy and clear, so an older one must not be
    // mistaken for a refused copy.
    ClearErrors();
    glBlitFramebuffer(0, bottom, width, bottom + height, 0, height, width, 0, mask, GL_NEAREST);
    if (glGetError() != GL_NO_ERROR) {
      glClearDepth(1.0);
      glClearStencil(0);
      glClear(mask);
    }
  }
  DetachAll(GL_DRAW_FRAMEBUFFER);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  // `decided` stays true, so BackBufferInWindow answers no for the rest of this frame and the
  // drawing does not go back to the window halfway.
  windowFrame_.inWindow = false;
  // The target is the texture from now on: its rows, framebuffer and
  // state are sent again at the next clear or draw.
  glState_.Forget();
  targetsChanged_ = true;
  targetBlockDirty_ = true;
}

// Drops a frame without showing or saving it. The host's callback is cancelled first, while
// windowFrame_ still tells that there is one. presentedFrame_ goes as well, so the next decision
// has no earlier rows to compare with and has the dependent state sent again.
void GlDevice::AbandonWindowFrame() {
  if (windowFrame_.decided && windowFrame_.inWindow) context_->KeepFrameInWindow(hostWindow_, nullptr);
  windowFrame_ = presentedFrame_ = WindowFrame{};
}

// Binds the framebuffer for the next draw or clear and returns the target's size. False means that
// nothing may be drawn. The size can be set even then, so callers must go by the result.
// Attachments are renewed only after a target change; otherwise the last answer is returned.
bool GlDevice::BindTargets(UINT& width, UINT& height) {
  if (colourTarget_ == surfaces_.backBuffer && colourTargetLevel_ == 0 && BackBufferInWindow()) {
    // The window's depth buffer is the automatic depth-stencil surface's
    // while the frame is in the window; no other can go with it.
    const GlColourSurface* backBuffer = FindColourSurface(colourTarget_);
    width = backBuffer->width;
    height = backBuffer->height;
    // The size is already filled in here, but a depth surface of the application's own cannot be
    // combined with the window's framebuffer, so the draw is refused.
    if (depthTarget_ != kNoResource && depthTarget_ != surfaces_.depthStencil) return false;
    if (glState_.drawFramebuffer != 0) {
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
      glState_.drawFramebuffer = 0;
    }
    targetsChanged_ = true;  // the framebuffer object is attached again when drawn into next
    return true;
  }
  // The framebuffer is this device's own (the compositor and the resolves
  // use others), so its attachments stay until the targets change.
  if (glState_.drawFramebuffer != targetFramebuffer_) {
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, targetFramebuffer_);
    glState_.drawFramebuffer = targetFramebuffer_;
  }
  ColourLevel colour;
  const bool hasColour = FindColourLevel({colourTarget_, colourTargetLevel_}, &colour) && colour.Attachable();
  const GlDepthSurface* depth = FindDepthSurface(depthTarget_);
  // The colour target gives the size and the depth surface stands in when there is none. With
  // neither, the size is 0 by 0.
  width = height = 0;
  if (hasColour) {
    width = colour.width;
    height = colour.height;
  } else if (depth != nullptr) {
    width = depth->width;
    height = depth->height;
  }
  if (!targetsChanged_) return targetsComplete_;
  targetsChanged_ = false;
  // A target that names no storage of its kind draws nowhere, rather than
  // drawing without it.
  if ((colourTarget_ != kNoResource && !hasColour) || (depthTarget_ != kNoResource && depth == nullptr)) {
    // The refusal is remembered: targetsChanged_ is already cleared, so later calls return false
    // at once until a target is set or destroyed.
    targetsComplete_ = false;
    return false;
  }
  // The new set may lack a colour or depth target, or use the depth point where the old one used
  // depth-stencil, so old attachments must not linger beside the new ones.
  DetachAll(GL_DRAW_FRAMEBUFFER);
  if (hasColour) {
    if (colour.Renderbuffer() != 0) {
      glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour.Renderbuffer());
    } else {
      glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour.texture, colour.level);
    }
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
  } else {
    // Without a colour target there is no attachment to write to, and the pass draws depth and
    // stencil only.
    glDrawBuffer(GL_NONE);
  }
  if (depth != nullptr) {
    // A format without stencil bits may not be attached at the combined point: the framebuffer
    // would be incomplete.
    const GLenum attachment = depth->format->stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, attachment, GL_RENDERBUFFER, depth->renderbuffer);
  }
  targetsComplete_ = glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  return targetsComplete_;
}

}  // namespace platform::d3d9::gl
