// An effect file compiled without a device: preprocessed, parsed, and every
// shader it names compiled. The effect creation functions and fxcheck both
// start here.
#pragma once

#include <d3dx9effect.h>

#include <string>
#include <vector>

#include "platform/d3dx9/effect/fx_shader_build.h"
#include "platform/d3dx9/effect/fx_syntax.h"
#include "platform/d3dx9/shader/preprocessor.h"

namespace platform::d3dx9::fx {

struct CompiledEffect {
  Syntax syntax;
  std::vector<CompiledShader> shaders;
  std::vector<int> statePrograms;     // each `compile` state, techniques -> passes -> states
  std::vector<int> variablePrograms;  // per parameter, -1 unless a compiled shader variable
  std::vector<std::vector<int>> elementPrograms;  // per parameter: of a shader array, each element's (or -1)
};

bool CompileEffect(const std::string& text, const std::string& fileName, const D3DXMACRO* defines,
                   ID3DXInclude* include, DWORD flags, CompiledEffect& out, Messages& messages);

// An effect source or include from a host path: only a regular file of at
// most kMaxEffectFileBytes (a device or a pipe is refused at once). The
// file error as an HRESULT; ReadTextFile says only whether it was read.
HRESULT ReadEffectFile(const std::string& path, std::string& text);
bool ReadTextFile(const std::string& path, std::string& text);
PreprocessOptions MakePreprocessOptions(const D3DXMACRO* defines, ID3DXInclude* include);
// The messages as zero-terminated text in a new buffer; none without text.
HRESULT MessagesBuffer(const Messages& messages, LPD3DXBUFFER* buffer);

}  // namespace platform::d3dx9::fx
