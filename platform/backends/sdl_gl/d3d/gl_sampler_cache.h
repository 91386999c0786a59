// GL sampler objects made once per distinct sampler state: a unit whose
// Direct3D sampler states change binds the object already made for the
// new states instead of setting ten parameters again.
#pragma once

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/glcorearb.h>

#include <array>
#include <vector>

#include "platform/d3d9/state_defaults.h"

namespace platform::d3d9::gl {

// A sampler's state as GL takes it.
struct SamplerKey {
  GLenum minFilter = GL_NEAREST;
  GLenum magFilter = GL_NEAREST;
  std::array<GLenum, 3> wrap{};  // S, T, R
  DWORD borderColour = 0;        // D3DCOLOR
  DWORD minLevel = 0;            // MAXMIPLEVEL: the largest level sampled
  DWORD lodBias = 0;             // a float's bits
  DWORD anisotropy = 1;          // already clamped to what GL offers; 1 = off
  bool operator==(const SamplerKey&) const = default;
};

// The GL state of a Direct3D sampler reading a texture with `mipmapped`
// levels, where GL filters with at most `maxAnisotropy`.
SamplerKey MakeSamplerKey(const std::array<DWORD, kSamplerStateLimit>& states, bool mipmapped,
                          float maxAnisotropy);

class SamplerCache {
 public:
  // The sampler object for `key`, made on its first use (GL current).
  GLuint Find(const SamplerKey& key);
  void Release();

 private:
  struct Entry {
    SamplerKey key;
    GLuint sampler = 0;
  };
  // A frame meets a handful of distinct states: a short list searched in
  // order beats hashing them.
  std::vector<Entry> entries_;
};

}  // namespace platform::d3d9::gl
