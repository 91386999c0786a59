// The disk cache of compiled shaders: one file per compile, named by a hash
// of everything the compile read (text, entry, profile, flags, compiler
// version), so the second start of a program compiles nothing. A file that
// is cut short, altered or of another version is ignored and replaced.
//
// Folder: $PLATFORM_SHADER_CACHE if set ("none" turns the cache off), else
// $XDG_CACHE_HOME/shading-demo/shaders, else ~/.cache/shading-demo/shaders.
#pragma once

#include <d3dx9shader.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::d3dx9 {

struct CacheKey {
  std::uint64_t a = 0;
  std::uint64_t b = 0;
  std::string Hex() const;
};

// Accumulates the inputs of a compile.
class CacheKeyBuilder {
 public:
  CacheKeyBuilder();
  void Add(std::string_view bytes);
  void Add(std::uint64_t value);
  CacheKey Key() const { return key_; }

 private:
  CacheKey key_;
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
  std::string messages;  // warnings of the compile, replayed on a hit
};

class ShaderCache {
 public:
  // The folder from the environment (see above); empty when turned off.
  static std::string DefaultFolder();

  explicit ShaderCache(std::string folder) : folder_(std::move(folder)) {}
  bool Enabled() const { return !folder_.empty(); }
  bool Load(const CacheKey& key, CachedShader& shader) const;
  // Best effort: a cache that cannot be written only costs time.
  void Store(const CacheKey& key, const CachedShader& shader) const;
  std::string PathOf(const CacheKey& key) const;

 private:
  std::string folder_;
};

}  // namespace platform::d3dx9
