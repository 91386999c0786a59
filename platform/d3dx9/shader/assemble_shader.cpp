// D3DXAssembleShader: the HLSL preprocessor, then the assembler
// (asm_assembler.h), then the container of shader tokens.
#include <d3dx9.h>

#include <cstring>
#include <string>

#include "platform/d3dx9/effect/fx_compile.h"
#include "platform/d3dx9/effect/fx_entry_point.h"
#include "platform/d3dx9/shader/asm_assembler.h"
#include "platform/d3dx9/shader/asm_lexer.h"
#include "platform/d3dx9/shader/preprocessor.h"

using namespace platform::d3dx9;

namespace {

// Runs the steps in order and stops producing output at the first one that records an error. The
// messages buffer is filled before the result is decided, so the caller gets the diagnostics on
// failure too.
HRESULT AssembleText(std::string_view source, const std::string& fileName, const D3DXMACRO* pDefines,
                     LPD3DXINCLUDE pInclude, LPD3DXBUFFER* ppShader, LPD3DXBUFFER* ppErrorMsgs) {
  Messages messages;
  // Blanking swaps characters one for one, so an offset in `text` is the same offset in `source`
  // and reported positions stay right.
  const std::string text = assembly::BlankSemicolonComments(source);
  PreprocessOptions options = fx::MakePreprocessOptions(pDefines, pInclude);
  // Included files carry ';' comments too.
  if (options.include) {
    // The original reader is moved into the wrapper before the wrapper takes its place, so the
    // wrapper calls that reader and not itself. A failed read is passed on with nothing blanked.
    options.include = [read = std::move(options.include)](const IncludeRequest& request, std::string& included,
                                                          std::string& file) {
      if (!read(request, included, file)) return false;
      included = assembly::BlankSemicolonComments(included);
      return true;
    };
  }
  const Preprocessed preprocessed = Preprocess(text, fileName, options, messages);
  // Captures `preprocessed` by reference, so it may be used only while this call runs.
  const auto locate = [&](size_t offset) { return preprocessed.map.Locate(preprocessed.text, offset); };
  std::vector<DWORD> container;
  if (!messages.HasErrors())
    container = assembly::TokensContainer(assembly::Assemble(preprocessed.text, fileName, messages, locate));
  fx::MessagesBuffer(messages, ppErrorMsgs);
  // An empty container counts as failure even when no error was recorded.
  if (messages.HasErrors() || container.empty()) return D3DXERR_INVALIDDATA;
  if (ppShader) {
    // Container sizes are in 32-bit words: 10 words need a buffer of 40 bytes.
    const HRESULT hr = D3DXCreateBuffer(static_cast<DWORD>(container.size() * 4), ppShader);
    if (FAILED(hr)) return hr;
    std::memcpy((*ppShader)->GetBufferPointer(), container.data(), container.size() * 4);
  }
  return D3D_OK;
}

}  // namespace

HRESULT WINAPI D3DXAssembleShader(LPCSTR pSrcData, UINT SrcDataLen, const D3DXMACRO* pDefines, LPD3DXINCLUDE pInclude,
                                  DWORD /*Flags: debug information and validation skipping change nothing here*/,
                                  LPD3DXBUFFER* ppShader, LPD3DXBUFFER* ppErrorMsgs) {
  // Cleared before the argument check, so a call refused there leaves null outputs.
  if (ppShader) *ppShader = nullptr;
  if (ppErrorMsgs) *ppErrorMsgs = nullptr;
  if (!pSrcData) return D3DERR_INVALIDCALL;
  return fx::GuardEntryPoint([&] {
    return AssembleText(std::string_view(pSrcData, SrcDataLen), "memory", pDefines, pInclude, ppShader, ppErrorMsgs);
  });
}

HRESULT WINAPI D3DXAssembleShaderFromFileA(LPCSTR pSrcFile, const D3DXMACRO* pDefines, LPD3DXINCLUDE pInclude,
                                           DWORD /*Flags*/, LPD3DXBUFFER* ppShader, LPD3DXBUFFER* ppErrorMsgs) {
  if (ppShader) *ppShader = nullptr;
  if (ppErrorMsgs) *ppErrorMsgs = nullptr;
  if (!pSrcFile) return D3DERR_INVALIDCALL;
  return fx::GuardEntryPoint([&] {
    std::string text;
    // A read failure goes back unchanged, and the messages pointer stays null because nothing was
    // preprocessed.
    const HRESULT read = fx::ReadEffectFile(pSrcFile, text);
    if (FAILED(read)) return read;
    return AssembleText(text, pSrcFile, pDefines, pInclude, ppShader, ppErrorMsgs);
  });
}
