// Direct3D 9 shader assembly to the token format (platform/d3d9/
// shader_tokens.h): a version line, then one statement a line, each an
// instruction of the model's rows of the instruction table, a declaration
// or a constant definition.
#pragma once

#include <d3d9.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/d3dx9/shader/diagnostics.h"

namespace platform::d3dx9::assembly {

// Where byte `offset` of the text stands in the files as written, for
// callers whose text carries a map of its own.
using LocateOffset = std::function<SourcePoint(size_t offset)>;

// Assembles preprocessed `text` (named `file` in messages; `#line` markers
// move positions, unless `locate` places every byte). The tokens from the
// version token to the end token, or an empty vector with the errors in
// `messages`.
std::vector<DWORD> Assemble(std::string_view text, const std::string& file, Messages& messages,
                            const LocateOffset& locate = {});

// The tokens in the container CreateVertexShader / CreatePixelShader take.
std::vector<DWORD> TokensContainer(const std::vector<DWORD>& tokens);

}  // namespace platform::d3dx9::assembly
