// Compiles the shader of one `compile <profile> fn(args)` of an effect:
// finds the parameters the function reads, gives them registers in
// declaration order (float4 rows for numbers, stages for samplers), and
// compiles the effect's HLSL with those registers written in, into a
// shader container. Results are cached on disk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3dx9/effect/fx_syntax.h"
#include "platform/d3dx9/shader/profiles.h"
#include "platform/d3dx9/shader/shader_cache.h"

namespace platform::d3dx9::fx {

struct RegisterBinding {
  int parameter = -1;  // into Syntax::parameters
  D3DXREGISTER_SET set = D3DXRS_FLOAT4;
  UINT index = 0;
  UINT count = 0;
};

struct CompiledShader {
  const Profile* profile = nullptr;
  std::string function;
  std::vector<std::uint32_t> container;
  std::vector<RegisterBinding> bindings;
  bool fromCache = false;
};

struct ShaderBuildOptions {
  DWORD flags = 0;              // D3DXSHADER_*
  std::string fileName;         // of the effect, for messages
  const ShaderCache* cache = nullptr;
};

bool BuildShader(const Syntax& syntax, const CompileExpression& compile, const ShaderBuildOptions& options,
                 CompiledShader& out, Messages& messages);

// The HLSL text of one compile and where each of its bytes stands in the
// effect's source (the text the effect writes itself stands at what it
// was written for: a parameter, a struct member, the compile expression).
struct HlslSource {
  std::string text;
  SourceMap map;
};

// The HLSL text for a compile: with `bindings` null every parameter is a
// plain uniform (to find what the function reads), else bound parameters
// get their registers and the others become statics.
HlslSource HlslText(const Syntax& syntax, const CompileExpression& compile,
                    const std::vector<RegisterBinding>* bindings, bool defaultRowMajor, std::string& entry);

}  // namespace platform::d3dx9::fx
