// The disk cache of compiled shaders: one file per compile, named by a hash
// of everything the compile read (text, entry, profile, flags, compiler
// version), so the second start of a program compiles nothing. A file that
// is cut short, altered, of another version or of a shape the compiler
// never writes is ignored and replaced.
//
// Folder: $PLATFORM_SHADER_CACHE if set ("none" turns the cache off), else
// $XDG_CACHE_HOME/shading-demo/shaders, else ~/.cache/shading-demo/shaders
// (relative XDG_CACHE_HOME or HOME values are ignored, as the base-directory
// rules say; without either there is no cache). Folders the cache creates
// are private to the user (0700); entries are only ever read from plain
// files, never through links, and written by renaming a fresh temporary.
#pragma once

#include <d3dx9shader.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cache_files/cache_bytes.h"
#include "platform/d3dx9/shader/diagnostics.h"

namespace platform::d3dx9 {

using CacheKey = cache_files::Key;

// The HLSL compiler this build runs, e.g. "glslang 12.0.0": part of every
// key, so entries of another compiler are never read.
const std::string& CompilerVersion();

// Accumulates the inputs of a compile.
class CacheKeyBuilder {
 public:
  explicit CacheKeyBuilder(std::string_view compilerVersion = CompilerVersion());
  void Add(std::string_view bytes);
  void Add(std::uint64_t value);
  CacheKey Key() const { return hasher_.Result(); }

 private:
  cache_files::KeyHasher hasher_;
};

struct CachedBinding {
  std::string name;
  D3DXREGISTER_SET set = D3DXRS_FLOAT4;
  UINT index = 0;
  UINT count = 0;
};

struct CachedShader {
  std::vector<std::uint32_t> container;
  std::vector<CachedBinding> bindings;
  std::vector<Message> warnings;  // of the compile, replayed on a hit
};

class ShaderCache {
 public:
  // The folder from the environment (see above); empty when turned off.
  static std::string DefaultFolder();

  explicit ShaderCache(std::string folder) : folder_(std::move(folder)) {}
  bool Enabled() const { return !folder_.empty(); }
  // False for a missing entry and for any entry that is not exactly what
  // Store writes for a shader the compiler could have made.
  bool Load(const CacheKey& key, CachedShader& shader) const;
  // Best effort: a cache that cannot be written only costs time.
  void Store(const CacheKey& key, const CachedShader& shader) const;
  std::string PathOf(const CacheKey& key) const;

 private:
  std::string folder_;
};

}  // namespace platform::d3dx9
