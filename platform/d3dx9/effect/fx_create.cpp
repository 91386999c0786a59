// The effect creation functions: read, preprocess, parse, compile every
// shader the effect names, and build the effect on the device.
#include <d3dx9effect.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#include "platform/d3dx9/core/com_object.h"
#include "platform/d3dx9/effect/fx_compile.h"
#include "platform/d3dx9/effect/fx_effect.h"
#include "platform/d3dx9/effect/fx_entry_point.h"
#include "platform/d3dx9/files/file_bytes.h"
#include "platform/d3dx9/shader/asm_assembler.h"
#include "platform/d3dx9/shader/preprocessor.h"

namespace platform::d3dx9::fx {

namespace {

std::string WithSlashes(std::string path) {
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

// "/x", "C:/x" and "C:x" are not relative to the including file.
bool IsAbsolutePlatformPath(const std::string& path) {
  // Expects a path already through WithSlashes: "\x" counts only once it has become "/x". A colon
  // needs a letter before it, so "C:" is absolute and "1:/x" is not.
  if (!path.empty() && path[0] == '/') return true;
  return path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]));
}

// An include handler's files stay open until the whole source is read, as
// the platform keeps them: a nested #include hands the handler the data it
// returned for the including file (pParentData), so that the handler can
// look the name up beside that file. The preprocessor reads its own copy of
// each file; `parents` maps a copy back to the handler's data.
class HandlerFiles {
 public:
  // The handler is borrowed, not owned: it must outlive this object, whose destructor still calls
  // Close on it.
  explicit HandlerFiles(ID3DXInclude* include) : include_(include) {}
  // A copy would hold the same open list and close each file a second time.
  HandlerFiles(const HandlerFiles&) = delete;
  HandlerFiles& operator=(const HandlerFiles&) = delete;
  ~HandlerFiles() {
    for (LPCVOID data : open_) include_->Close(data);
  }

  bool Read(const IncludeRequest& request, std::string& text, std::string& file) {
    // The key is the address of the text, not its content, so a parent is found only when
    // parentText starts where the copy made by an earlier Read starts. Text that is not in the
    // map, such as the main source, is passed as its own address, and empty text as null.
    const auto parent = parents_.find(request.parentText.data());
    LPCVOID parentData = parent != parents_.end()         ? parent->second
                         : request.parentText.empty() ? nullptr
                                                      : request.parentText.data();
    LPCVOID data = nullptr;
    UINT bytes = 0;
    const HRESULT hr =
        include_->Open(request.system ? D3DXINC_SYSTEM : D3DXINC_LOCAL, request.name.c_str(), parentData, &data, &bytes);
    if (FAILED(hr)) return false;
    // Recorded before the copy below, so the destructor closes the file even if that copy throws.
    // Null data is not recorded and gets no Close.
    if (data) open_.push_back(data);
    // Null data with a size is a failed read; null data with size 0 passes as an empty file.
    if (!data && bytes > 0) return false;
    text.assign(static_cast<const char*>(data), bytes);
    parents_[text.data()] = data;
    file = request.name;
    return true;
  }

 private:
  ID3DXInclude* include_;
  std::vector<LPCVOID> open_;
  std::map<const char*, LPCVOID> parents_;
};

// Files and include handlers both feed the preprocessor.
IncludeReader MakeIncludeReader(ID3DXInclude* include) {
  if (include) {
    // The reader has to be copyable and HandlerFiles is not, so copies of the lambda share one
    // object. The files are closed when the last copy goes.
    auto files = std::make_shared<HandlerFiles>(include);
    return [files](const IncludeRequest& request, std::string& text, std::string& file) {
      return files->Read(request, text, file);
    };
  }
  // Without a handler #include is relative to the including file. Effects
  // name includes with the platform's path rules ("base\inc.fxh", any
  // letter case): the name is read through the platform's file functions.
  return [](const IncludeRequest& request, std::string& text, std::string& file) {
    std::filesystem::path path(WithSlashes(request.name));
    // The explicit test is needed because a POSIX std::filesystem sees "C:/x" as relative and
    // would append it to the folder. As an example, "..\common\a.fxh" included from "fx\water.fx"
    // becomes "fx/../common/a.fxh" and normalises to "common/a.fxh".
    if (!IsAbsolutePlatformPath(path.string()))
      path = std::filesystem::path(WithSlashes(request.parentFile)).parent_path() / path;
    const std::string name = path.lexically_normal().string();
    std::vector<std::uint8_t> bytes;
    if (FAILED(ReadWholeFile(name.c_str(), bytes, kMaxEffectFileBytes))) return false;
    text.assign(bytes.begin(), bytes.end());
    file = name;
    return true;
  };
}

// The source position is left out of the comparison, so the same expression written in two places
// counts as one shader.
bool SameCompile(const CompileExpression& a, const CompileExpression& b) {
  return a.profile == b.profile && a.function == b.function && a.arguments == b.arguments && a.assembly == b.assembly;
}

// An asm block's shader: its tokens in the container, no constant bindings.
bool AssembleBlock(const CompileExpression& c, bool vertex, CompiledShader& out, Messages& messages) {
  // No tokens means the assembly failed. Otherwise the first token is the version, which selects
  // the profile: 0xFFFE0200, for instance, is vs_2_0 and is refused where a pixel shader is
  // wanted.
  const std::vector<DWORD> tokens = assembly::Assemble(c.assembly, c.at.file, messages);
  if (tokens.empty()) return false;
  out.profile = FindProfileByVersion(tokens[0]);
  if (out.profile == nullptr || out.profile->vertex != vertex) {
    messages.Error(c.at, MessageCode::TypeMismatch,
                   std::string("the asm block does not make a ") + (vertex ? "vertex" : "pixel") + " shader");
    return false;
  }
  const std::vector<DWORD> container = assembly::TokensContainer(tokens);
  out.container.assign(container.begin(), container.end());
  return true;
}

}  // namespace

// The text is emptied first, so a failed read leaves nothing from an earlier one.
HRESULT ReadEffectFile(const std::string& path, std::string& text) {
  text.clear();
  std::vector<std::uint8_t> bytes;
  const HRESULT result = ReadHostFile(path, bytes, kMaxEffectFileBytes);
  if (SUCCEEDED(result)) text.assign(bytes.begin(), bytes.end());
  return result;
}

bool ReadTextFile(const std::string& path, std::string& text) { return SUCCEEDED(ReadEffectFile(path, text)); }

PreprocessOptions MakePreprocessOptions(const D3DXMACRO* defines, ID3DXInclude* include) {
  PreprocessOptions options;
  // The list ends at the first entry with a null Name, and a null list gives no macros. A macro
  // without a definition is defined as empty text.
  for (const D3DXMACRO* m = defines; m && m->Name; ++m)
    options.macros.emplace_back(m->Name, m->Definition ? m->Definition : "");
  options.include = MakeIncludeReader(include);
  return options;
}

// Runs preprocessing, parsing and shader building in that order, stopping at the first stage that
// reports errors. The caller must pass an empty `out`, because the program numbers are indexes
// into out.shaders counted from 0. On false, `out` may be partly filled.
bool CompileEffect(const std::string& text, const std::string& fileName, const D3DXMACRO* defines,
                   ID3DXInclude* include, DWORD flags, CompiledEffect& out, Messages& messages) {
  // The options are a temporary, so they let go of the include handler's open files at the end of
  // this statement, before parsing.
  const Preprocessed preprocessed = Preprocess(text, fileName, MakePreprocessOptions(defines, include), messages);
  if (messages.HasErrors()) return false;
  out.syntax = ParseEffect(preprocessed, messages);
  if (messages.HasErrors()) return false;

  ShaderCache cache(ShaderCache::DefaultFolder());
  ShaderBuildOptions options;
  options.flags = flags;
  options.fileName = fileName;
  options.cache = cache.Enabled() ? &cache : nullptr;

  // Runs parallel to out.shaders: compiled[i] is the expression that made shader i, so both must
  // grow together. The pointers lead into out.syntax, which must not be moved or changed until the
  // loops below are done.
  std::vector<const CompileExpression*> compiled;
  // Returns the index of an equal expression's shader, or builds a new one; -1 when building
  // fails. An expression with assembly text goes to the assembler, any other to the compiler.
  auto programOf = [&](const CompileExpression& c, bool vertex) -> int {
    for (size_t i = 0; i < compiled.size(); ++i)
      if (SameCompile(*compiled[i], c)) return static_cast<int>(i);
    CompiledShader shader;
    if (!c.assembly.empty() ? !AssembleBlock(c, vertex, shader, messages)
                            : !BuildShader(out.syntax, c, options, shader, messages))
      return -1;
    compiled.push_back(&c);
    out.shaders.push_back(std::move(shader));
    return static_cast<int>(out.shaders.size() - 1);
  };
  // Nothing but this walking order ties a program to its state, so whoever reads statePrograms
  // must walk the same way. Two passes that both set vertex shader A and pixel shader B give {0,
  // 1, 0, 1} with only two shaders built.
  for (const Technique& t : out.syntax.techniques)
    for (const Pass& p : t.passes)
      for (const StateAssignment& s : p.states)
        if (s.value.kind == StateValue::Kind::Compile) {
          const int program = programOf(s.value.compile, s.state->kind == StateKind::VertexShader);
          if (program < 0) return false;
          out.statePrograms.push_back(program);
        }
  for (const Parameter& p : out.syntax.parameters) {
    int program = -1;
    if (p.shader.kind == StateValue::Kind::Compile) {
      program = programOf(p.shader.compile, p.type.type == D3DXPT_VERTEXSHADER);
      if (program < 0) return false;
    }
    // Pushed for every parameter, shader or not, so that the index here equals the parameter's
    // index; elementPrograms keeps the same rule.
    out.variablePrograms.push_back(program);
    std::vector<int> elements;
    for (const StateValue& element : p.shaderElements) {
      int elementProgram = -1;
      // The assignment runs only for a compile value; other elements keep -1, which is not an
      // error here.
      if (element.kind == StateValue::Kind::Compile &&
          (elementProgram = programOf(element.compile, p.type.type == D3DXPT_VERTEXSHADER)) < 0)
        return false;
      elements.push_back(elementProgram);
    }
    // An array of 4 with two compiled initialisers ends as {p, q, -1, -1}; a parameter without
    // initialisers gets an empty list.
    elements.resize(p.shaderElements.empty() ? 0 : p.elements, -1);  // elements not initialised: no shader
    out.elementPrograms.push_back(std::move(elements));
  }
  return !messages.HasErrors();
}

HRESULT MessagesBuffer(const Messages& messages, LPD3DXBUFFER* buffer) {
  // A caller that passes no buffer does not want the text, which is no failure. Without messages
  // the buffer pointer stays null.
  if (!buffer) return D3D_OK;
  *buffer = nullptr;
  const std::string text = messages.Text();
  if (text.empty()) return D3D_OK;
  // The extra byte holds the terminating zero, so a text of 10 characters needs a buffer of 11.
  HRESULT hr = D3DXCreateBuffer(static_cast<DWORD>(text.size() + 1), buffer);
  if (FAILED(hr)) return hr;
  std::memcpy((*buffer)->GetBufferPointer(), text.c_str(), text.size() + 1);
  return D3D_OK;
}

HRESULT CreateEffectFromText(IDirect3DDevice9* device, const std::string& text, const std::string& fileName,
                             const D3DXMACRO* defines, ID3DXInclude* include, DWORD flags, ID3DXEffectPool* pool,
                             ID3DXEffect** effect, ID3DXBuffer** errors) {
  Messages messages;
  if (pool) {
    messages.Error({fileName, 1, 1}, MessageCode::Unsupported,
                   "effect pools are not supported: create the effect without a pool");
    MessagesBuffer(messages, errors);
    return D3DERR_INVALIDCALL;
  }
  CompiledEffect compiled;
  if (!CompileEffect(text, fileName, defines, include, flags, compiled, messages)) {
    MessagesBuffer(messages, errors);
    // A file that asks for more than the loader holds is bad data, not bad code.
    return messages.HasError(MessageCode::InputTooLarge) ? D3DXERR_INVALIDDATA : E_FAIL;
  }
  // The syntax moves into the effect here, so only the shaders and the program lists of `compiled`
  // may be used from now on.
  Effect* created = new Effect(device, std::move(compiled.syntax), flags);
  HRESULT hr;
  try {
    hr = created->Create(std::move(compiled.shaders), compiled.statePrograms, compiled.variablePrograms,
                         compiled.elementPrograms);
  } catch (...) {
    created->Release();  // its shaders and the device go with it; the entry point gives the code
    throw;
  }
  if (FAILED(hr)) {
    created->Release();
    return hr;
  }
  // Text may remain after a successful compile. The result is ignored, so failing to allocate this
  // buffer does not fail the creation.
  MessagesBuffer(messages, errors);
  *effect = created;
  return D3D_OK;
}

}  // namespace platform::d3dx9::fx

using platform::d3dx9::fx::CreateEffectFromText;
using platform::d3dx9::fx::GuardEntryPoint;

HRESULT WINAPI D3DXCreateEffect(IDirect3DDevice9* pDevice, LPCVOID pSrcData, UINT SrcDataLen,
                                const D3DXMACRO* pDefines, LPD3DXINCLUDE pInclude, DWORD Flags,
                                LPD3DXEFFECTPOOL pPool, LPD3DXEFFECT* ppEffect, LPD3DXBUFFER* ppCompilationErrors) {
  // Outputs are cleared before the other checks, so a call that fails early leaves null pointers
  // instead of stale ones.
  if (ppCompilationErrors) *ppCompilationErrors = nullptr;
  if (!ppEffect) return D3DERR_INVALIDCALL;
  *ppEffect = nullptr;
  if (!pDevice || !pSrcData) return D3DERR_INVALIDCALL;
  return GuardEntryPoint([&] {
    // Copied by length, so the caller's data needs no terminating zero. The name "memory" has no
    // folder part, so without a handler relative includes resolve by their own name alone.
    const std::string text(static_cast<const char*>(pSrcData), SrcDataLen);
    return CreateEffectFromText(pDevice, text, "memory", pDefines, pInclude, Flags, pPool, ppEffect,
                                ppCompilationErrors);
  });
}

HRESULT WINAPI D3DXCreateEffectFromFileA(IDirect3DDevice9* pDevice, LPCSTR pSrcFile, const D3DXMACRO* pDefines,
                                         LPD3DXINCLUDE pInclude, DWORD Flags, LPD3DXEFFECTPOOL pPool,
                                         LPD3DXEFFECT* ppEffect, LPD3DXBUFFER* ppCompilationErrors) {
  if (ppCompilationErrors) *ppCompilationErrors = nullptr;
  if (!ppEffect) return D3DERR_INVALIDCALL;
  *ppEffect = nullptr;
  if (!pDevice || !pSrcFile) return D3DERR_INVALIDCALL;
  return GuardEntryPoint([&] {
    std::string text;
    const HRESULT read = platform::d3dx9::fx::ReadEffectFile(pSrcFile, text);
    // A file that can't be read gives its own code and no error text: the errors pointer stays
    // null.
    if (FAILED(read)) return read;
    return CreateEffectFromText(pDevice, text, pSrcFile, pDefines, pInclude, Flags, pPool, ppEffect,
                                ppCompilationErrors);
  });
}

// The platform's program resources hold no RCDATA: there is nothing to find.
HRESULT WINAPI D3DXCreateEffectFromResourceA(IDirect3DDevice9* pDevice, HMODULE hSrcModule, LPCSTR pSrcResource,
                                             const D3DXMACRO* pDefines, LPD3DXINCLUDE pInclude, DWORD Flags,
                                             LPD3DXEFFECTPOOL pPool, LPD3DXEFFECT* ppEffect,
                                             LPD3DXBUFFER* ppCompilationErrors) {
  // Arguments are checked as in the other creation functions, so bad ones still give
  // D3DERR_INVALIDCALL before the fixed result.
  if (ppCompilationErrors) *ppCompilationErrors = nullptr;
  if (!ppEffect) return D3DERR_INVALIDCALL;
  *ppEffect = nullptr;
  if (!pDevice || !pSrcResource) return D3DERR_INVALIDCALL;
  return D3DXERR_INVALIDDATA;
}

namespace {

// Holds nothing beyond the reference count, which starts at 1 for the caller; the last Release
// deletes the pool.
class EffectPool final
    : public platform::d3dx9::ComObject<EffectPool, ID3DXEffectPool, IID_ID3DXEffectPool> {};

}  // namespace

HRESULT WINAPI D3DXCreateEffectPool(LPD3DXEFFECTPOOL* ppPool) {
  if (!ppPool) return D3DERR_INVALIDCALL;
  *ppPool = nullptr;
  return GuardEntryPoint([&] {
    *ppPool = new EffectPool();
    return D3D_OK;
  });
}
