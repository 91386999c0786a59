#include "platform/d3dx9/effect/fx_shader_build.h"

#include <map>
#include <set>

#include "platform/d3d9/shader_container.h"
#include "platform/d3dx9/shader/hlsl_compiler.h"
#include "platform/d3dx9/shader/spirv_registers.h"

namespace platform::d3dx9::fx {

namespace {

constexpr UINT kExtraSamplerBase = 16;  // bindings for samplers a shader does not use
constexpr const char* kEntryName = "fx_compiled_entry";
// The float register files of the device: vs 256, ps 224.
constexpr UINT kVertexFloatFile = 256;
constexpr UINT kPixelFloatFile = 224;

std::string PackingPrefix(const Type& type, bool defaultRowMajor) {
  if (type.cls != D3DXPC_MATRIX_ROWS && type.cls != D3DXPC_MATRIX_COLUMNS) return "";
  if (type.packing == Packing::RowMajor) return "row_major ";
  if (type.packing == Packing::ColumnMajor) return "column_major ";
  return defaultRowMajor ? "row_major " : "column_major ";
}

std::string ArrayText(UINT elements) { return elements ? "[" + std::to_string(elements) + "]" : ""; }

// `bindings` null: the probe text; else `binding` is the parameter's, or null.
std::string Declaration(const Syntax& syntax, int index, const std::vector<RegisterBinding>* bindings,
                        const RegisterBinding* binding, bool defaultRowMajor) {
  const Parameter& p = syntax.parameters[index];
  if (IsSampler(p.type)) {
    std::string d = p.type.text + " " + p.name + ArrayText(p.elements);
    if (bindings) d += " : register(s" + std::to_string(binding ? binding->index : kExtraSamplerBase + index) + ")";
    return d + ";";
  }
  if (!IsNumeric(p.type)) return "";  // textures, strings, shaders: the effect's own
  const std::string type = PackingPrefix(p.type, defaultRowMajor) + p.type.text;
  if (!bindings) return type + " " + p.name + ArrayText(p.elements) + ";";
  const RegisterBinding* b = binding;
  if (!b) return "static " + type + " " + p.name + ArrayText(p.elements) + ";";
  const std::string reg = " : register(c" + std::to_string(b->index) + ")";
  // The device has float registers only: ints and bools are read from one
  // and converted where the shader starts.
  if ((p.type.type == D3DXPT_INT || p.type.type == D3DXPT_BOOL) && p.elements == 0 &&
      (p.type.cls == D3DXPC_SCALAR || p.type.cls == D3DXPC_VECTOR)) {
    const std::string floatType = p.type.cls == D3DXPC_SCALAR ? "float" : "float" + std::to_string(p.type.columns);
    return floatType + " fx_register_" + p.name + reg + "; static " + type + " " + p.name + " = (" + type +
           ")fx_register_" + p.name + ";";
  }
  return type + " " + p.name + ArrayText(p.elements) + reg + ";";
}

const Function* FindFunction(const Syntax& syntax, const std::string& name) {
  for (const Function& f : syntax.functions)
    if (f.name == name) return &f;
  return nullptr;
}

// An entry point that binds the compile's arguments to the function's
// uniform parameters, in order.
std::string Wrapper(const Function& f, const CompileExpression& c) {
  std::string params, args;
  size_t nextArgument = 0;
  for (const FunctionParameter& p : f.parameters) {
    if (!args.empty()) args += ", ";
    if (p.uniform && nextArgument < c.arguments.size()) {
      args += "(" + c.arguments[nextArgument++] + ")";
      continue;
    }
    if (!params.empty()) params += ", ";
    params += p.qualifiers + p.typeText + " " + p.name + p.arraySuffix + (p.semantic.empty() ? "" : " : " + p.semantic);
    args += p.name;
  }
  std::string marker = "\n#line " + std::to_string(c.at.line) + " \"" + c.at.file + "\"\n";
  const bool returns = f.returnType.find("void") == std::string::npos;
  return marker + f.returnType + " " + kEntryName + "(" + params + ")" +
         (f.returnSemantic.empty() ? "" : " : " + f.returnSemantic) + " { " + (returns ? "return " : "") + f.name +
         "(" + args + "); }\n";
}

}  // namespace

std::string HlslText(const Syntax& syntax, const CompileExpression& compile,
                     const std::vector<RegisterBinding>* bindings, bool defaultRowMajor, std::string& entry) {
  std::vector<const RegisterBinding*> bindingOf(syntax.parameters.size(), nullptr);
  if (bindings)
    for (const RegisterBinding& b : *bindings) bindingOf[b.parameter] = &b;
  std::string text;
  for (const TextPiece& piece : syntax.hlsl) {
    if (piece.parameter >= 0) text += Declaration(syntax, piece.parameter, bindings, bindingOf[piece.parameter], defaultRowMajor);
    else text += piece.text;
  }
  entry = compile.function;
  if (!compile.arguments.empty()) {
    if (const Function* f = FindFunction(syntax, compile.function)) {
      text += Wrapper(*f, compile);
      entry = kEntryName;
    }
  }
  return text;
}

namespace {

CacheKey KeyOf(const Syntax& syntax, const CompileExpression& compile, const ShaderBuildOptions& options) {
  CacheKeyBuilder key;
  for (const TextPiece& piece : syntax.hlsl) {
    key.Add(piece.text);
    key.Add(static_cast<std::uint64_t>(piece.parameter + 1));
  }
  for (const Parameter& p : syntax.parameters) {
    key.Add(p.name);
    key.Add(p.type.text);
    key.Add(static_cast<std::uint64_t>(p.type.packing) << 32 | p.elements);
  }
  key.Add(compile.profile);
  key.Add(compile.function);
  for (const std::string& a : compile.arguments) key.Add(a);
  key.Add(compile.at.file);
  key.Add(static_cast<std::uint64_t>(compile.at.line));
  key.Add(static_cast<std::uint64_t>(options.flags & D3DXSHADER_PACKMATRIX_ROWMAJOR));
  key.Add(options.fileName);
  return key.Key();
}

bool FromCache(const Syntax& syntax, const CachedShader& cached, CompiledShader& out, Messages& messages) {
  out.bindings.clear();
  std::map<std::string_view, int> indexOf;
  for (size_t i = 0; i < syntax.parameters.size(); ++i) indexOf.emplace(syntax.parameters[i].name, static_cast<int>(i));
  for (const CachedBinding& b : cached.bindings) {
    const auto found = indexOf.find(b.name);
    if (found == indexOf.end()) return false;
    const int index = found->second;
    out.bindings.push_back({index, b.set, b.index, b.count});
  }
  if (d3d9::ShaderContainerWords(cached.container.data(), out.profile->vertex) != cached.container.size()) return false;
  out.container = cached.container;
  out.fromCache = true;
  (void)messages;
  return true;
}

}  // namespace

bool BuildShader(const Syntax& syntax, const CompileExpression& compile, const ShaderBuildOptions& options,
                 CompiledShader& out, Messages& messages) {
  out = CompiledShader{};
  out.profile = FindProfile(compile.profile);
  out.function = compile.function;
  if (!out.profile) {
    messages.Error(compile.at, MessageCode::UnknownProfile, "unknown profile '" + compile.profile + "'");
    return false;
  }
  const bool defaultRowMajor = (options.flags & D3DXSHADER_PACKMATRIX_ROWMAJOR) != 0;

  const CacheKey key = KeyOf(syntax, compile, options);
  if (options.cache) {
    CachedShader cached;
    if (options.cache->Load(key, cached) && FromCache(syntax, cached, out, messages)) return true;
  }

  HlslJob job;
  job.vertex = out.profile->vertex;
  job.fileName = options.fileName;
  std::string entry;
  const std::string probeText = HlslText(syntax, compile, nullptr, defaultRowMajor, entry);
  job.text = &probeText;
  job.entry = entry;
  std::set<std::string> live;
  Messages probeMessages;
  if (!FindLiveUniforms(job, live, probeMessages)) {
    messages.Append(probeMessages);
    return false;
  }

  UINT nextRegister = 0, nextSampler = 0;
  for (size_t i = 0; i < syntax.parameters.size(); ++i) {
    const Parameter& p = syntax.parameters[i];
    if (!live.count(p.name)) continue;
    if (IsSampler(p.type)) {
      const UINT count = p.elements ? p.elements : 1;
      out.bindings.push_back({static_cast<int>(i), D3DXRS_SAMPLER, nextSampler, count});
      nextSampler += count;
    } else if (IsNumeric(p.type)) {
      const UINT count = RegisterCount(syntax, p.type, p.elements, defaultRowMajor);
      out.bindings.push_back({static_cast<int>(i), D3DXRS_FLOAT4, nextRegister, count});
      nextRegister += count;
    }
  }
  const UINT file = out.profile->vertex ? kVertexFloatFile : kPixelFloatFile;
  if (nextRegister > file) {
    messages.Error(compile.at, MessageCode::TooManyConstants,
                   "'" + compile.function + "' needs " + std::to_string(nextRegister) + " constant registers; the device has " +
                       std::to_string(file));
    return false;
  }
  if (nextRegister > out.profile->floatRegisters)
    messages.Warning(compile.at, MessageCode::ProfileLimit,
                     "'" + compile.function + "' needs " + std::to_string(nextRegister) + " constant registers, more than " +
                         std::string(out.profile->name) + " has (" + std::to_string(out.profile->floatRegisters) + ")");
  const UINT samplerLimit = out.profile->vertex ? 4 : 16;
  if (nextSampler > samplerLimit) {
    messages.Error(compile.at, MessageCode::TooManySamplers,
                   "'" + compile.function + "' needs " + std::to_string(nextSampler) + " samplers; " +
                       std::string(out.profile->name) + " has " + std::to_string(samplerLimit));
    return false;
  }

  const std::string text = HlslText(syntax, compile, &out.bindings, defaultRowMajor, entry);
  job.text = &text;
  std::vector<std::uint32_t> spirv;
  Messages compileMessages;
  if (!CompileToSpirv(job, spirv, compileMessages)) {
    messages.Append(compileMessages);
    return false;
  }
  messages.Append(compileMessages);
  if (!ApplyRegisterLayout(spirv)) {
    messages.Error(compile.at, MessageCode::HlslCompiler, "the compiler produced no usable SPIR-V");
    return false;
  }
  out.container = MakeShaderContainer(out.profile->version, spirv);

  if (options.cache) {
    CachedShader cached;
    cached.container = out.container;
    for (const RegisterBinding& b : out.bindings)
      cached.bindings.push_back({syntax.parameters[b.parameter].name, b.set, b.index, b.count});
    options.cache->Store(key, cached);
  }
  return true;
}

}  // namespace platform::d3dx9::fx
