// The bytes of one shader cache entry, and the checks that decide whether
// bytes read back are one:
//
//   u32 magic "FXC1", u32 format version, u64 u64 key
//   u32 binding count, per binding: str name, u32 set, u32 index, u32 count
//   u32 warning count, per warning: str file, u32 line, u32 column, u32 code, str text
//   u32 word count, the shader container's words
//   u64 checksum of all the bytes before it
//
// (str: u32 length and the bytes; numbers little-endian as the machine
// writes them: entries never leave the machine.)
#pragma once

#include <string>

#include "platform/d3dx9/shader/shader_cache.h"

namespace platform::d3dx9 {

std::string EncodeCacheEntry(const CacheKey& key, const CachedShader& shader);

// True only when `bytes` is an entry of this format for `key` whose shader
// and registers are of a shape the compiler writes: a container header of
// a vertex or pixel shader with the tag and the exact word count, SPIR-V
// inside, registers inside the device's files. Anything else is a miss.
bool DecodeCacheEntry(const std::string& bytes, const CacheKey& key, CachedShader& shader);

// The largest entry worth reading: a container of the largest payload the
// device takes, with room for its registers and messages.
constexpr std::size_t kMaxCacheEntryBytes = (std::size_t{1} << 26) + (std::size_t{1} << 22);

}  // namespace platform::d3dx9
