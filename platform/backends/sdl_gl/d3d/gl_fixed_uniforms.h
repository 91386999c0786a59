// The uniforms of generated fixed-function programs, sent only when what
// feeds them changed. A program's uniforms stay with the program object
// while other programs draw, so each program keeps a record of what it
// last received (FixedUniformsSent):
//   - for the groups computed from transforms, material, lights and clip
//     planes, the time it was last brought up to date: the device stamps
//     each of these sources with the time of its last change on one clock,
//     and a draw sends the groups whose sources are newer;
//   - for the small groups read from render and stage states, the values
//     themselves: state blocks set and restore these around draws (the
//     texture font's alpha reference), a change that ends where it began.
// A program linked anew has received nothing (its uniforms start at zero)
// and is sent everything once.
#pragma once

#include <d3d9.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace platform::d3d9::gl {

struct DrawState;
struct DerivedTransforms;
struct FixedFunctionProgram;

// What the generated programs' uniforms are computed from.
enum class UniformSource : std::size_t {
  World,            // D3DTS_WORLD
  View,             // D3DTS_VIEW
  Projection,       // D3DTS_PROJECTION
  TextureMatrices,  // D3DTS_TEXTURE0..7
  Material,         // SetMaterial
  Lights,           // SetLight, LightEnable
  ClipPlanes,       // SetClipPlane
  Count,
};

class UniformChanges {
 public:
  UniformChanges() { ChangedAll(); }

  void Changed(UniformSource source) { stamps_[static_cast<std::size_t>(source)] = ++clock_; }
  // Every source at once: the drawing state went back to its defaults.
  void ChangedAll() {
    ++clock_;
    stamps_.fill(clock_);
  }
  // Marks the source the transform feeds.
  void TransformSet(D3DTRANSFORMSTATETYPE state);

  // Whether any of `sources` changed after `since` (a time Now() gave).
  bool ChangedSince(std::uint64_t since, std::initializer_list<UniformSource> sources) const {
    for (UniformSource source : sources)
      if (stamps_[static_cast<std::size_t>(source)] > since) return true;
    return false;
  }
  // Never 0, the time of a program that never drew.
  std::uint64_t Now() const { return clock_; }

 private:
  std::array<std::uint64_t, static_cast<std::size_t>(UniformSource::Count)> stamps_{};
  std::uint64_t clock_ = 0;
};

// What a program last received.
struct FixedUniformsSent {
  std::uint64_t syncedAt = 0;  // UniformChanges' time; 0 = nothing yet, everything is due
  DWORD textureFactor = 0;     // D3DRS_TEXTUREFACTOR
  DWORD alphaReference = 0;    // D3DRS_ALPHAREF
  DWORD ambient = 0;           // D3DRS_AMBIENT
  std::array<DWORD, 4> fog{};  // D3DRS_FOGCOLOR, FOGSTART, FOGEND, FOGDENSITY
  std::array<DWORD, 8> stageConstants{};  // D3DTSS_CONSTANT of each stage
};

// Sends `program` the uniform groups it reads that differ from what it last
// received, and notes what it now holds. `transforms` must already
// follow the current WORLD, VIEW and PROJECTION.
void SendFixedUniforms(FixedFunctionProgram& program, const DrawState& draw, const DerivedTransforms& transforms,
                       const UniformChanges& changes);

}  // namespace platform::d3d9::gl
