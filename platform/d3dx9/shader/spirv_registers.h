// Makes the SPIR-V uniform layout agree with Direct3D 9's constant
// registers. glslang places each global at 16 * its register(cN), but lays
// out the members of structs (and the stride of arrays of structs) by
// std140, which packs small members together; Direct3D 9 starts every
// struct member on a register of its own. This pass rewrites those Offset
// and ArrayStride decorations. See platform/d3d9/shader_container.h for the
// whole convention.
#pragma once

#include <cstdint>
#include <vector>

namespace platform::d3dx9 {

// False for words that are not a SPIR-V module this pass understands.
bool ApplyRegisterLayout(std::vector<std::uint32_t>& spirv);

// Takes out the sampler variables no instruction reads (samplers of the
// effect that this shader does not use), so that every sampler left names
// a stage the shader samples. False for words that are not SPIR-V.
bool RemoveUnreadSamplers(std::vector<std::uint32_t>& spirv);

// version token, 'SPV9', word count, payload.
std::vector<std::uint32_t> MakeShaderContainer(std::uint32_t versionToken, const std::vector<std::uint32_t>& spirv);

}  // namespace platform::d3dx9
