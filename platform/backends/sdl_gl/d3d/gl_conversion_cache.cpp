/*
 * Returns the GLSL for a shader from the first place that has it: a process-wide map, then a file
 * in the cache folder, then ConvertShader itself. A result from disk or a fresh conversion goes
 * into the map, and a fresh one is also written to disk. One mutex guards the map and the counts;
 * it is free while the file is read and the shader converted, so two threads missing on the same
 * key may both do that work.
 */
#include "platform/backends/sdl_gl/d3d/gl_conversion_cache.h"

#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <spirv_cross/spirv_cross_c.h>

#include <cstring>
#include <map>
#include <mutex>

#include "platform/backends/sdl_gl/d3d/gl_conversion_file.h"
#include "platform/backends/sdl_gl/gl_cache_folder.h"

namespace platform::d3d9::gl {

namespace {

using cache_files::CacheFolder;
using cache_files::Key;

// Conversions kept in memory stop at this many (a program has tens).
constexpr std::size_t kMaxConversionsInMemory = 4096;

struct Cache {
  std::mutex mutex;
  std::map<Key, ConvertedShader> conversions;
  ConversionCacheCounts counts;
};

Cache& TheCache() {
  static Cache cache;
  return cache;
}

// The GNU build ID of the loaded object holding the converter, as bytes;
// empty when it has none.
struct BuildIdSearch {
  std::uintptr_t address = 0;
  std::string id;
};

int FindBuildId(dl_phdr_info* info, std::size_t, void* data) {
  auto* search = static_cast<BuildIdSearch*>(data);
  bool holds = false;
  for (int i = 0; i < info->dlpi_phnum && !holds; ++i) {
    const ElfW(Phdr)& segment = info->dlpi_phdr[i];
    const std::uintptr_t start = info->dlpi_addr + segment.p_vaddr;
    holds = segment.p_type == PT_LOAD && search->address >= start && search->address < start + segment.p_memsz;
  }
  // Returning 0 lets dl_iterate_phdr go on to the next loaded object; the non-zero returns below
  // stop it.
  if (!holds) return 0;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = info->dlpi_phdr[i];
    if (segment.p_type != PT_NOTE) continue;
    const char* notes = reinterpret_cast<const char*>(info->dlpi_addr + segment.p_vaddr);
    // Notes lie end to end, name and descriptor each padded to four bytes: a 12-byte header, the
    // 4-byte name (GNU and its terminator) and a 20-byte ID put the next note at 36. A note that
    // would run past the segment ends the walk.
    for (std::size_t at = 0; at + sizeof(ElfW(Nhdr)) <= segment.p_memsz;) {
      ElfW(Nhdr) note;
      std::memcpy(&note, notes + at, sizeof note);
      const std::size_t name = at + sizeof note;
      const std::size_t desc = name + ((note.n_namesz + 3) & ~std::size_t{3});
      const std::size_t next = desc + ((note.n_descsz + 3) & ~std::size_t{3});
      if (next > segment.p_memsz) break;
      if (note.n_type == NT_GNU_BUILD_ID && note.n_namesz == 4 && std::memcmp(notes + name, "GNU", 4) == 0) {
        search->id.assign(notes + desc, note.n_descsz);
        return 1;
      }
      at = next;
    }
  }
  // This was the converter's own object, so no other is searched; id stays empty if no note
  // matched.
  return 1;
}

const std::string& ConverterBuild() {
  static const std::string build = [] {
    BuildIdSearch search;
    search.address = reinterpret_cast<std::uintptr_t>(&ConvertShader);
    dl_iterate_phdr(FindBuildId, &search);
    return search.id;
  }();
  return build;
}

Key ConversionKey(ShaderStage stage, const std::vector<DWORD>& words) {
  unsigned major = 0, minor = 0, patch = 0;
  spvc_get_version(&major, &minor, &patch);
  cache_files::KeyHasher hasher;
  hasher.Add("GL conversion");
  hasher.Add(ConverterBuild());
  // Packs the version into one number, major from bit 32, minor from bit 16, patch below: 1.2.3
  // gives 0x100020003.
  hasher.Add((std::uint64_t{major} << 32) | (std::uint64_t{minor} << 16) | patch);
  hasher.Add(stage == ShaderStage::Vertex ? 0u : 1u);
  hasher.Add(std::string_view(reinterpret_cast<const char*>(words.data()), words.size() * sizeof(DWORD)));
  return hasher.Result();
}

// The folder is read from the environment at each use, as the program
// cache's; a converter without a build ID keeps nothing on disk.
CacheFolder ConversionFolder() {
  return CacheFolder(ConverterBuild().empty() ? std::string() : host::sdl::GlCacheFolder(), kConversionFileSuffix);
}

}  // namespace

bool ConvertShaderCached(ShaderStage stage, const std::vector<DWORD>& words, ConvertedShader* out,
                         std::string* error) {
  Cache& cache = TheCache();
  const Key key = ConversionKey(stage, words);
  {
    std::lock_guard lock(cache.mutex);
    auto found = cache.conversions.find(key);
    if (found != cache.conversions.end()) {
      ++cache.counts.fromMemory;
      *out = found->second;
      return true;
    }
  }
  const CacheFolder folder = ConversionFolder();
  std::string payload;
  ConvertedShader converted;
  // A failed decode leaves converted untouched, so ConvertShader below starts from an empty one.
  const bool onDisk = folder.Read(kConversionFileKind, key, kMaxConversionPayload, payload) &&
                      DecodeConversionPayload(payload, stage, &converted);
  if (!onDisk && !ConvertShader(stage, words, &converted, error)) return false;
  std::lock_guard lock(cache.mutex);
  if (onDisk) {
    ++cache.counts.fromDisk;
  } else {
    ++cache.counts.converted;
    if (folder.Write(kConversionFileKind, key, EncodeConversionPayload(converted))) ++cache.counts.filesWritten;
  }
  // At the limit nothing is evicted: later results are returned but not kept in memory. An entry
  // another thread stored meanwhile stays, and emplace copies converted, which is moved out only
  // afterwards.
  if (cache.conversions.size() < kMaxConversionsInMemory) cache.conversions.emplace(key, converted);
  *out = std::move(converted);
  return true;
}

ConversionCacheCounts ConversionCacheCountsSoFar() {
  Cache& cache = TheCache();
  std::lock_guard lock(cache.mutex);
  return cache.counts;
}

void ForgetConversionsInMemory() {
  Cache& cache = TheCache();
  std::lock_guard lock(cache.mutex);
  // The counts and the files on disk stay, so the next request can be served from disk.
  cache.conversions.clear();
}

}  // namespace platform::d3d9::gl
