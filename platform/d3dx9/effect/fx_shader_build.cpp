/*
 * Turns one compile expression into a shader container plus the list of registers its parameters
 * occupy. BuildShader checks the profile and the entry's semantics, then tries the cache under a
 * key made from the effect text, parameters and options. On a miss it generates the HLSL twice:
 * first with plain uniforms to learn which ones are live, then with the registers worked out from
 * that answer. FromCache restores an earlier result, and a successful build ends by storing one.
 */
#include "platform/d3dx9/effect/fx_shader_build.h"

#include <map>
#include <set>

#include "platform/d3d9/shader_container.h"
#include "platform/d3dx9/effect/fx_semantics.h"
#include "platform/d3dx9/shader/hlsl_compiler.h"
#include "platform/d3dx9/shader/shader_limits.h"
#include "platform/d3dx9/shader/spirv_registers.h"

namespace platform::d3dx9::fx {

namespace {

// The float register files of the device.
constexpr UINT kVertexFloatFile = 256;
constexpr UINT kPixelFloatFile = 224;

// Whatever can change the generated text or the replayed messages belongs in this key. The
// compile's file and line are in it because cached warnings carry source positions.
CacheKey KeyOf(const Syntax& syntax, const CompileExpression& compile, const ShaderBuildOptions& options) {
  CacheKeyBuilder key;
  for (const TextPiece& piece : syntax.hlsl) {
    key.Add(piece.text);
    // The + 1 makes an index of -1 go in as 0.
    key.Add(static_cast<std::uint64_t>(piece.parameter + 1));
  }
  for (const Parameter& p : syntax.parameters) {
    key.Add(p.name);
    key.Add(p.type.text);
    // Packing takes the high 32 bits and the element count the low 32, so packing 1 with 4
    // elements gives 0x100000004.
    key.Add(static_cast<std::uint64_t>(p.type.packing) << 32 | p.elements);
    for (UINT d : p.dimensions) key.Add(d);
  }
  key.Add(compile.profile);
  key.Add(compile.function);
  for (const std::string& a : compile.arguments) key.Add(a);
  key.Add(compile.at.file);
  key.Add(static_cast<std::uint64_t>(compile.at.line));
  // Only the row-major bit is masked in, as it is the one flag BuildShader reads; other flags
  // share the same entry.
  key.Add(static_cast<std::uint64_t>(options.flags & D3DXSHADER_PACKMATRIX_ROWMAJOR));
  key.Add(options.fileName);
  return key.Key();
}

// Leaves `out` as it was when the entry does not fit this compile, so the
// compile that follows starts clean.
bool FromCache(const Syntax& syntax, const CachedShader& cached, CompiledShader& out, Messages& messages) {
  // Cached bindings name their parameters, so they are turned back into indices of the present
  // syntax. For a repeated name emplace keeps the first index.
  std::map<std::string_view, int> indexOf;
  for (size_t i = 0; i < syntax.parameters.size(); ++i) indexOf.emplace(syntax.parameters[i].name, static_cast<int>(i));
  std::vector<RegisterBinding> bindings;
  for (const CachedBinding& b : cached.bindings) {
    const auto found = indexOf.find(b.name);
    if (found == indexOf.end()) return false;
    const int index = found->second;
    bindings.push_back({index, b.set, b.index, b.count});
  }
  // The length the container's own words imply must equal the stored length, otherwise the entry
  // is refused and the shader is compiled again.
  if (d3d9::ShaderContainerWords(cached.container.data(), out.profile->vertex) != cached.container.size()) return false;
  out.bindings = std::move(bindings);
  out.container = cached.container;
  out.fromCache = true;
  for (const Message& w : cached.warnings) messages.Warning(w.at, w.code, w.text);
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
  for (const Function& f : syntax.functions)
    if (f.name == compile.function) {
      // Runs before the cache lookup, so it also reports on a cache hit.
      if (!CheckSemantics(syntax, f, *out.profile, messages)) return false;
      break;  // the function the compile names, as the HLSL text takes it
    }
  const bool defaultRowMajor = (options.flags & D3DXSHADER_PACKMATRIX_ROWMAJOR) != 0;

  const CacheKey key = KeyOf(syntax, compile, options);
  const std::size_t messagesBefore = messages.All().size();  // this compile's warnings follow
  if (options.cache) {
    CachedShader cached;
    if (options.cache->Load(key, cached) && FromCache(syntax, cached, out, messages)) return true;
  }

  HlslJob job;
  job.vertex = out.profile->vertex;
  job.fileName = options.fileName;
  std::string entry;
  const HlslSource probe = HlslText(syntax, compile, nullptr, defaultRowMajor, entry);
  job.text = &probe.text;
  job.map = &probe.map;
  job.entry = entry;
  std::set<std::string> live;
  // Kept apart because the second compile reports for itself; these messages are passed on only
  // when the probe fails.
  Messages probeMessages;
  if (!FindLiveUniforms(job, live, probeMessages)) {
    messages.Append(probeMessages);
    return false;
  }

  UINT nextRegister = 0, nextSampler = 0;
  for (size_t i = 0; i < syntax.parameters.size(); ++i) {
    const Parameter& p = syntax.parameters[i];
    // A parameter the probe did not find live takes no register, so later ones move down.
    if (!live.count(p.name)) continue;
    if (IsSampler(p.type)) {
      const UINT count = p.elements ? p.elements : 1;
      out.bindings.push_back({static_cast<int>(i), D3DXRS_SAMPLER, nextSampler, count});
      nextSampler += count;
    } else if (IsNumeric(p.type)) {
      const UINT count = RegisterCount(syntax, p.type, p.elements, defaultRowMajor);
      // With counts of 4 and then 1, the bindings start at 0 and 4, and nextRegister ends at 5.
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
  // Going over the profile's own count only warns; the build stops only above the device file
  // checked before.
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

  const HlslSource source = HlslText(syntax, compile, &out.bindings, defaultRowMajor, entry);
  // The job holds pointers, so text and map must both move from the probe to the final source.
  job.text = &source.text;
  job.map = &source.map;
  std::vector<std::uint32_t> spirv;
  Messages compileMessages;
  if (!CompileToSpirv(job, spirv, compileMessages)) {
    messages.Append(compileMessages);
    return false;
  }
  messages.Append(compileMessages);
  WarnAboveLimits(CountShader(spirv), *out.profile, compile.function, compile.at, messages);
  if (!RemoveUnreadSamplers(spirv)) {
    messages.Error(compile.at, MessageCode::HlslCompiler, "the compiler produced no usable SPIR-V");
    return false;
  }
  out.container = MakeShaderContainer(out.profile->version, spirv);

  if (options.cache) {
    CachedShader cached;
    cached.container = out.container;
    for (const RegisterBinding& b : out.bindings)
      cached.bindings.push_back({syntax.parameters[b.parameter].name, b.set, b.index, b.count});
    // Takes the messages from messagesBefore on, so a later hit repeats this build's warnings but
    // not those of CheckSemantics, which runs again.
    cached.warnings.assign(messages.All().begin() + static_cast<std::ptrdiff_t>(messagesBefore), messages.All().end());
    options.cache->Store(key, cached);
  }
  return true;
}

}  // namespace platform::d3dx9::fx
