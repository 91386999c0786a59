/*
 * Translates one sampler's Direct3D states into a comparable key and keeps one GL sampler object
 * per distinct key. MakeSamplerKey does the translation without touching GL, so it needs no
 * current context; Find compares the key with those it has seen, in order, and builds an object
 * when none is equal. Objects stay alive until Release, so a name from Find can be bound until
 * then.
 */
#include "platform/backends/sdl_gl/d3d/gl_sampler_cache.h"
#include "platform/backends/sdl_gl/d3d/gl_state_values.h"

#include <algorithm>

namespace platform::d3d9::gl {
namespace {

// Indexed by D3DTEXTUREADDRESS; MIRRORONCE is GL 4.4's mirror-clamp-to-edge.
constexpr GLenum kAddressModes[] = {GL_REPEAT, GL_REPEAT, GL_MIRRORED_REPEAT, GL_CLAMP_TO_EDGE,
                                    GL_CLAMP_TO_BORDER, GL_MIRROR_CLAMP_TO_EDGE};
constexpr GLenum kTextureMaxAnisotropy = 0x84FE;  // GL_TEXTURE_MAX_ANISOTROPY (4.6 / EXT)

// Slot 0 is no Direct3D address mode; it and values past MIRRORONCE (5) fall back to repeat
// instead of reading outside the table.
GLenum AddressMode(DWORD value) { return value < std::size(kAddressModes) ? kAddressModes[value] : GL_REPEAT; }

}  // namespace

SamplerKey MakeSamplerKey(const std::array<DWORD, kSamplerStateLimit>& ss, bool mipmapped, float maxAnisotropy) {
  SamplerKey key;
  const bool linearMin = ss[D3DSAMP_MINFILTER] >= D3DTEXF_LINEAR;
  key.minFilter = linearMin ? GL_LINEAR : GL_NEAREST;
  // Without mip levels, or with MIPFILTER NONE, the plain filter above stays and GL reads only the
  // base level. LINEAR with POINT mips gives GL_LINEAR_MIPMAP_NEAREST.
  if (mipmapped && ss[D3DSAMP_MIPFILTER] == D3DTEXF_POINT) {
    key.minFilter = linearMin ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
  } else if (mipmapped && ss[D3DSAMP_MIPFILTER] >= D3DTEXF_LINEAR) {
    key.minFilter = linearMin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
  }
  key.magFilter = ss[D3DSAMP_MAGFILTER] >= D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST;
  key.wrap = {AddressMode(ss[D3DSAMP_ADDRESSU]), AddressMode(ss[D3DSAMP_ADDRESSV]),
              AddressMode(ss[D3DSAMP_ADDRESSW])};
  key.borderColour = ss[D3DSAMP_BORDERCOLOR];
  key.minLevel = ss[D3DSAMP_MAXMIPLEVEL];
  key.lodBias = ss[D3DSAMP_MIPMAPLODBIAS];
  const bool anisotropic = ss[D3DSAMP_MINFILTER] == D3DTEXF_ANISOTROPIC || ss[D3DSAMP_MAGFILTER] == D3DTEXF_ANISOTROPIC;
  // The guard also keeps clamp's bounds in order, since a limit of 0 would put the upper one below
  // 1. With a limit of 16, a request of 32 gives 16 and 0 gives 1.
  if (anisotropic && maxAnisotropy > 1.0f)
    key.anisotropy = std::clamp<DWORD>(ss[D3DSAMP_MAXANISOTROPY], 1, static_cast<DWORD>(maxAnisotropy));
  return key;
}

GLuint SamplerCache::Find(const SamplerKey& key) {
  for (const Entry& entry : entries_)
    if (entry.key == key) return entry.sampler;
  GLuint sampler = 0;
  glGenSamplers(1, &sampler);
  glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(key.minFilter));
  glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(key.magFilter));
  glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, static_cast<GLint>(key.wrap[0]));
  glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, static_cast<GLint>(key.wrap[1]));
  glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, static_cast<GLint>(key.wrap[2]));
  // D3DCOLOR is ARGB while GL wants RGBA: 0x80FF0000 becomes (1, 0, 0, 0.502).
  const DWORD c = key.borderColour;
  const float border[4] = {float((c >> 16) & 0xFF) / 255.0f, float((c >> 8) & 0xFF) / 255.0f,
                           float(c & 0xFF) / 255.0f, float(c >> 24) / 255.0f};
  glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, border);
  // MAXMIPLEVEL names the largest level used.
  glSamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, float(key.minLevel));
  glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, FloatBits(key.lodBias));
  if (key.anisotropy > 1) glSamplerParameterf(sampler, kTextureMaxAnisotropy, float(key.anisotropy));
  entries_.push_back(Entry{key, sampler});
  return sampler;
}

void SamplerCache::Release() {
  for (const Entry& entry : entries_) glDeleteSamplers(1, &entry.sampler);
  entries_.clear();
}

}  // namespace platform::d3d9::gl
