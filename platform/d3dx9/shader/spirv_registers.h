// What D3DX does to glslang's SPIR-V before it hands it to the device, and
// the container it hands it in (see platform/d3d9/shader_container.h for
// the whole convention).
#pragma once

#include <cstdint>
#include <vector>

namespace platform::d3dx9 {

// Takes out the sampler variables no instruction reads (samplers of the
// effect that this shader does not use), so that every sampler left names
// a stage the shader samples. False for words that are not SPIR-V.
bool RemoveUnreadSamplers(std::vector<std::uint32_t>& spirv);

// version token, 'SPV9', word count, payload.
std::vector<std::uint32_t> MakeShaderContainer(std::uint32_t versionToken, const std::vector<std::uint32_t>& spirv);

}  // namespace platform::d3dx9
