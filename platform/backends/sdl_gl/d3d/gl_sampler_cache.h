// GL sampler objects made per distinct sampler state: a unit whose
// Direct3D sampler states change binds the object already made for the
// new states instead of setting ten parameters again.
//
// The cache holds at most kCapacity objects. Past that, the state used
// least recently gives its object to the new one (its parameters are set
// again), except objects that a unit uses now: changing one of those would
// change what a bound unit samples.
#pragma once

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/glcorearb.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/backends/sdl_gl/d3d/gl_state_shadow.h"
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

struct SamplerKeyHash {
  std::size_t operator()(const SamplerKey& key) const;
};

// The GL state of a Direct3D sampler reading a texture with `mipmapped`
// levels, where GL filters with at most `maxAnisotropy`.
SamplerKey MakeSamplerKey(const std::array<DWORD, kSamplerStateLimit>& states, bool mipmapped,
                          float maxAnisotropy);

class SamplerCache {
 public:
  // Far more distinct states than a frame of the program meets (a few per
  // material), few enough that GL's objects stay a small, fixed cost.
  static constexpr std::size_t kCapacity = 128;
  static constexpr std::size_t kUnits = kShadowedTextureUnits;
  static_assert(kCapacity > kUnits, "every unit may hold an object that cannot be evicted");

  SamplerCache();

  // The sampler object for `key`, which `unit` uses from now on instead of
  // the one it used before; made (or taken over) on first use, GL current.
  GLuint Use(std::size_t unit, const SamplerKey& key);
  // Deletes every object (GL current); units use none afterwards.
  void Release();

 private:
  static constexpr std::uint32_t kNone = UINT32_MAX;

  // Entries form a list from the most recently used (head_) to the least
  // (tail_), linked by index so that nothing moves or allocates once the
  // cache is full.
  struct Entry {
    SamplerKey key;
    GLuint sampler = 0;
    std::uint32_t units = 0;  // how many units use it now
    std::uint32_t newer = kNone;
    std::uint32_t older = kNone;
  };

  std::uint32_t Insert(const SamplerKey& key);
  std::uint32_t LeastRecentlyUsedUnused() const;
  void Unlink(std::uint32_t slot);
  void LinkFirst(std::uint32_t slot);

  std::vector<Entry> entries_;
  std::unordered_map<SamplerKey, std::uint32_t, SamplerKeyHash> slots_;
  std::array<std::uint32_t, kUnits> unitSlots_;
  std::uint32_t head_ = kNone;
  std::uint32_t tail_ = kNone;
};

}  // namespace platform::d3d9::gl
