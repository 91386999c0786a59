#include "platform/d3dx9/shader/shader_cache_entry.h"

#include <algorithm>
#include <cstdint>
#include <set>

#include "platform/cache_files/cache_bytes.h"
#include "platform/d3d9/shader_container.h"

namespace platform::d3dx9 {

namespace {

constexpr std::uint32_t kMagic = 0x31435846;  // "FXC1"
// Bump when the compiled form, the register convention or this layout changes.
constexpr std::uint32_t kFormatVersion = 6;

constexpr std::uint32_t kSpirvMagic = 0x07230203;
constexpr std::uint32_t kSpirvHeaderWords = 5;

// The register files the compiler assigns from (those of the device), per
// stage; an entry naming registers outside them was not written by it.
constexpr UINT kVertexFloatRegisters = 256, kPixelFloatRegisters = 224;
constexpr UINT kVertexSamplers = 4, kPixelSamplers = 16;

// Bounds on the variable parts, far above anything a compile produces.
constexpr std::uint32_t kMaxBindings = 4096;
constexpr std::uint32_t kMaxWarnings = 1024;
constexpr std::size_t kMaxName = 1024;
constexpr std::size_t kMaxFileName = 4096;
constexpr std::size_t kMaxMessageText = 1u << 16;

using cache_files::Checksum;
using Writer = cache_files::ByteWriter;
using Reader = cache_files::ByteReader;

// The container header of a vertex or pixel shader, its word count exactly
// the words there are, and a SPIR-V module inside.
bool UsableContainer(const std::vector<std::uint32_t>& words) {
  if (words.size() < d3d9::kShaderContainerHeaderWords + kSpirvHeaderWords) return false;
  const bool vertex = (words[0] & 0xFFFF0000u) == 0xFFFE0000u;
  return d3d9::ShaderContainerWords(words.data(), vertex) == words.size() &&
         words[d3d9::kShaderContainerHeaderWords] == kSpirvMagic;
}

// Registers the compiler could have given: float4 rows and sampler stages
// inside the stage's files, none empty, one binding per parameter.
bool UsableBindings(const std::vector<CachedBinding>& bindings, bool vertex) {
  std::set<std::string_view> names;
  for (const CachedBinding& b : bindings) {
    UINT file = 0;
    if (b.set == D3DXRS_FLOAT4) file = vertex ? kVertexFloatRegisters : kPixelFloatRegisters;
    else if (b.set == D3DXRS_SAMPLER) file = vertex ? kVertexSamplers : kPixelSamplers;
    if (b.name.empty() || b.count == 0 || b.count > file || b.index > file - b.count) return false;
    if (!names.insert(b.name).second) return false;
  }
  return true;
}

}  // namespace

std::string EncodeCacheEntry(const CacheKey& key, const CachedShader& shader) {
  Writer w;
  w.U32(kMagic);
  w.U32(kFormatVersion);
  w.U64(key.a);
  w.U64(key.b);
  w.U32(static_cast<std::uint32_t>(shader.bindings.size()));
  for (const CachedBinding& b : shader.bindings) {
    w.Str(b.name);
    w.U32(b.set);
    w.U32(b.index);
    w.U32(b.count);
  }
  w.U32(static_cast<std::uint32_t>(shader.warnings.size()));
  for (const Message& m : shader.warnings) {
    w.Str(m.at.file);
    w.U32(static_cast<std::uint32_t>(m.at.line));
    w.U32(static_cast<std::uint32_t>(m.at.column));
    w.U32(static_cast<std::uint32_t>(m.code));
    w.Str(m.text);
  }
  w.U32(static_cast<std::uint32_t>(shader.container.size()));
  for (std::uint32_t word : shader.container) w.U32(word);
  w.U64(Checksum(w.bytes));
  return std::move(w.bytes);
}

bool DecodeCacheEntry(const std::string& bytes, const CacheKey& key, CachedShader& shader) {
  if (bytes.size() < 8 || bytes.size() > kMaxCacheEntryBytes) return false;
  const std::string_view body(bytes.data(), bytes.size() - 8);
  std::uint64_t stored = 0;
  std::copy(bytes.end() - 8, bytes.end(), reinterpret_cast<char*>(&stored));
  if (Checksum(body) != stored) return false;

  Reader r(body);
  std::uint32_t magic, version, bindings, warnings, words;
  std::uint64_t a, b;
  if (!r.U32(magic) || magic != kMagic || !r.U32(version) || version != kFormatVersion || !r.U64(a) || !r.U64(b) ||
      a != key.a || b != key.b || !r.U32(bindings) || bindings > kMaxBindings)
    return false;
  CachedShader loaded;
  for (std::uint32_t i = 0; i < bindings; ++i) {
    CachedBinding binding;
    std::uint32_t set, index, count;
    if (!r.Str(binding.name, kMaxName) || !r.U32(set) || !r.U32(index) || !r.U32(count)) return false;
    // Only the sets the compiler assigns from; the number is checked before
    // it becomes a D3DXREGISTER_SET, which cannot hold every 32-bit value.
    if (set != D3DXRS_FLOAT4 && set != D3DXRS_SAMPLER) return false;
    binding.set = static_cast<D3DXREGISTER_SET>(set);
    binding.index = index;
    binding.count = count;
    loaded.bindings.push_back(std::move(binding));
  }
  if (!r.U32(warnings) || warnings > kMaxWarnings) return false;
  for (std::uint32_t i = 0; i < warnings; ++i) {
    Message m;
    m.error = false;
    std::uint32_t line, column, code;
    if (!r.Str(m.at.file, kMaxFileName) || !r.U32(line) || !r.U32(column) || !r.U32(code) ||
        !r.Str(m.text, kMaxMessageText) || line > INT32_MAX || column > INT32_MAX || code > INT32_MAX)
      return false;
    m.at.line = static_cast<int>(line);
    m.at.column = static_cast<int>(column);
    m.code = static_cast<MessageCode>(code);
    loaded.warnings.push_back(std::move(m));
  }
  if (!r.U32(words) || words != r.Left() / 4 || r.Left() % 4 != 0) return false;
  loaded.container.resize(words);
  for (std::uint32_t& w : loaded.container) r.U32(w);

  if (!UsableContainer(loaded.container)) return false;
  const bool vertex = (loaded.container[0] & 0xFFFF0000u) == 0xFFFE0000u;
  if (!UsableBindings(loaded.bindings, vertex)) return false;
  shader = std::move(loaded);
  return true;
}

}  // namespace platform::d3dx9
