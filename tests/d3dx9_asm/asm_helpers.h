// Assembling text in the tests: the token stream out of the container, or
// the error text.
#pragma once

#include <d3dx9.h>

#include <string>
#include <vector>

#include "platform/d3d9/shader_container.h"

namespace asm_test {

struct Assembled {
  HRESULT result = E_FAIL;
  std::vector<DWORD> container;  // the whole buffer
  std::vector<DWORD> tokens;     // its payload: version token to end token
  std::string errors;
};

inline Assembled AssembleText(const std::string& text, const D3DXMACRO* defines = nullptr) {
  Assembled out;
  LPD3DXBUFFER shader = nullptr;
  LPD3DXBUFFER errors = nullptr;
  out.result = D3DXAssembleShader(text.data(), static_cast<UINT>(text.size()), defines, nullptr, 0, &shader, &errors);
  if (errors != nullptr) {
    out.errors = static_cast<const char*>(errors->GetBufferPointer());
    errors->Release();
  }
  if (shader != nullptr) {
    const DWORD* words = static_cast<const DWORD*>(shader->GetBufferPointer());
    out.container.assign(words, words + shader->GetBufferSize() / 4);
    if (out.container.size() > platform::d3d9::kShaderContainerHeaderWords)
      out.tokens.assign(out.container.begin() + platform::d3d9::kShaderContainerHeaderWords, out.container.end());
    shader->Release();
  }
  return out;
}

}  // namespace asm_test
