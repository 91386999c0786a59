// Shader containers for the tests, compiled from small HLSL with glslang
// the way D3DX does it: DX9-compatible HLSL to SPIR-V 1.0 with the HLSL
// semantics kept, wrapped in the container CreateVertexShader /
// CreatePixelShader take.
#pragma once

#include <d3d9.h>

#include <string>
#include <vector>

#include "platform/d3d9/shader_container.h"

namespace gl_test {

// The container, or an empty vector with the compiler's log in `log`.
std::vector<DWORD> CompileHlsl(const char* source, bool vertex, std::string* log = nullptr);

}  // namespace gl_test
