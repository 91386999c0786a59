// What a compiled shader uses of its profile's limits: texture reads,
// arithmetic instructions, instruction slots and temporaries, counted from
// its SPIR-V, and the warnings for what goes past them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3dx9/shader/diagnostics.h"
#include "platform/d3dx9/shader/profiles.h"

namespace platform::d3dx9 {

struct ShaderCounts {
  unsigned textureReads = 0;
  unsigned arithmetic = 0;
  unsigned temporaries = 0;
};

// Approximates the instruction counts the Direct3D 9 compiler would give
// the shader: see the .cpp for how each is counted.
ShaderCounts CountShader(const std::vector<std::uint32_t>& spirv);

// A warning at `at` for each limit of `profile` that `counts` pass. The
// device runs such a shader anyway; the author learns that the profile's
// hardware would not.
void WarnAboveLimits(const ShaderCounts& counts, const Profile& profile, const std::string& function,
                     const SourcePoint& at, Messages& messages);

}  // namespace platform::d3dx9
