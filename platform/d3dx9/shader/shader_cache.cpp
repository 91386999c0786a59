/*
 * Turns a compile's hashed inputs into a file path and moves encoded entries between that file and
 * memory, leaving byte layout and validation to the entry codec.
 */
#include "platform/d3dx9/shader/shader_cache.h"

#define ENABLE_HLSL 1
#include <glslang/Public/ShaderLang.h>

#include "platform/cache_files/cache_folder.h"
#include "platform/d3dx9/shader/shader_cache_entry.h"

namespace platform::d3dx9 {

// Built once on first use; a null flavor adds nothing.
const std::string& CompilerVersion() {
  static const std::string version = [] {
    const glslang::Version v = glslang::GetVersion();
    return "glslang " + std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch) +
           (v.flavor ? v.flavor : "");
  }();
  return version;
}

CacheKeyBuilder::CacheKeyBuilder(std::string_view compilerVersion) { Add(compilerVersion); }

void CacheKeyBuilder::Add(std::string_view bytes) { hasher_.Add(bytes); }

void CacheKeyBuilder::Add(std::uint64_t value) { hasher_.Add(value); }

std::string ShaderCache::DefaultFolder() {
  return cache_files::FolderFromEnvironment("PLATFORM_SHADER_CACHE", "shaders");
}

// With an empty folder this would name a file in the root directory, so Load and Store test
// Enabled() first.
std::string ShaderCache::PathOf(const CacheKey& key) const { return folder_ + "/" + key.Hex() + ".fxc"; }

// The checks short-circuit, and decoding assigns `shader` only after its last check, so a miss
// leaves it untouched.
bool ShaderCache::Load(const CacheKey& key, CachedShader& shader) const {
  std::string bytes;
  return Enabled() && cache_files::ReadPlainFile(PathOf(key), kMaxCacheEntryBytes, bytes) &&
         DecodeCacheEntry(bytes, key, shader);
}

void ShaderCache::Store(const CacheKey& key, const CachedShader& shader) const {
  if (Enabled() && cache_files::MakePrivateFolders(folder_))
    cache_files::WriteFileAtomically(PathOf(key), EncodeCacheEntry(key, shader));
}

}  // namespace platform::d3dx9
