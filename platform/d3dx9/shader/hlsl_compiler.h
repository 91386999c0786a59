// glslang's HLSL front end in its Direct3D 9 mode, the one place the
// platform calls it. Messages come back in the compiler's own form, at the
// positions of the original files (the text carries #line markers).
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "platform/d3dx9/shader/diagnostics.h"

namespace platform::d3dx9 {

struct HlslJob {
  const std::string* text = nullptr;
  std::string entry;
  bool vertex = true;
  std::string fileName;  // names the text where it has no #line marker
};

// The names of the global uniforms (and samplers) the entry point reads.
bool FindLiveUniforms(const HlslJob& job, std::set<std::string>& live, Messages& messages);

// SPIR-V of the entry point, with its HlslSemanticGOOGLE decorations.
bool CompileToSpirv(const HlslJob& job, std::vector<std::uint32_t>& spirv, Messages& messages);

}  // namespace platform::d3dx9
