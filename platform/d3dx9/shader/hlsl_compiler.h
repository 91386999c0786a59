// glslang's HLSL front end in its Direct3D 9 mode, the one place the
// platform calls it. Messages come back in the compiler's own form, at the
// positions of the original files (through the text's source map).
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "platform/d3dx9/shader/diagnostics.h"
#include "platform/d3dx9/shader/source_map.h"

namespace platform::d3dx9 {

struct HlslJob {
  const std::string* text = nullptr;
  std::string entry;
  bool vertex = true;
  std::string fileName;  // names the text in messages without a map
  const SourceMap* map = nullptr;  // where each byte of `text` stands in the source
};

// The names of the global uniforms (and samplers) the entry point reads.
bool FindLiveUniforms(const HlslJob& job, std::set<std::string>& live, Messages& messages);

// SPIR-V of the entry point, with its HlslSemanticGOOGLE decorations.
bool CompileToSpirv(const HlslJob& job, std::vector<std::uint32_t>& spirv, Messages& messages);

}  // namespace platform::d3dx9
