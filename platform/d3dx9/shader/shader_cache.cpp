#include "platform/d3dx9/shader/shader_cache.h"

#define ENABLE_HLSL 1
#include <glslang/Public/ShaderLang.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/d3dx9/shader/shader_cache_entry.h"

namespace platform::d3dx9 {

namespace {

constexpr std::uint64_t kPrime = 0x100000001b3ull;

// A base folder from the environment, or null. Only absolute values count:
// the XDG base-directory rules ignore relative ones, which would put the
// cache under whatever the working directory happens to be.
const char* AbsoluteFolderSetting(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] == '/' ? value : nullptr;
}

// Creates the folder and any missing parents, private to the user as the
// base-directory rules ask; folders already there keep their modes.
bool MakeFolders(const std::string& folder) {
  for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    if (!part.empty() && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) break;
  }
  struct stat s {};
  return ::stat(folder.c_str(), &s) == 0 && S_ISDIR(s.st_mode);
}

// The whole of a plain file, never through a link, never waiting on a pipe
// or device someone left under the entry's name.
bool ReadPlainFile(const std::string& path, std::string& bytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat s {};
  bool ok = ::fstat(fd, &s) == 0 && S_ISREG(s.st_mode) && static_cast<std::size_t>(s.st_size) <= kMaxCacheEntryBytes;
  if (ok) {
    bytes.resize(static_cast<std::size_t>(s.st_size));
    std::size_t done = 0;
    while (ok && done < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      ok = n > 0;
      if (ok) done += static_cast<std::size_t>(n);
    }
  }
  ::close(fd);
  return ok;
}

bool WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::string CacheKey::Hex() const {
  char text[33];
  std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(a),
                static_cast<unsigned long long>(b));
  return text;
}

const std::string& CompilerVersion() {
  static const std::string version = [] {
    const glslang::Version v = glslang::GetVersion();
    return "glslang " + std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch) +
           (v.flavor ? v.flavor : "");
  }();
  return version;
}

CacheKeyBuilder::CacheKeyBuilder(std::string_view compilerVersion) {
  key_.a = 0xcbf29ce484222325ull;
  key_.b = 0x84222325cbf29ce4ull;
  Add(compilerVersion);
}

void CacheKeyBuilder::Add(std::string_view bytes) {
  Add(static_cast<std::uint64_t>(bytes.size()));
  for (unsigned char c : bytes) {
    key_.a = (key_.a ^ c) * kPrime;
    key_.b = (key_.b ^ c) * 0x880355f21e6d1965ull + 0x9e3779b97f4a7c15ull;
  }
}

void CacheKeyBuilder::Add(std::uint64_t value) {
  for (int i = 0; i < 8; ++i) {
    const unsigned char c = static_cast<unsigned char>(value >> (8 * i));
    key_.a = (key_.a ^ c) * kPrime;
    key_.b = (key_.b ^ c) * 0x880355f21e6d1965ull + 0x9e3779b97f4a7c15ull;
  }
}

std::string ShaderCache::DefaultFolder() {
  if (const char* explicitFolder = std::getenv("PLATFORM_SHADER_CACHE")) {
    const std::string folder = explicitFolder;
    return folder == "none" ? std::string() : folder;
  }
  if (const char* xdg = AbsoluteFolderSetting("XDG_CACHE_HOME")) return std::string(xdg) + "/shading-demo/shaders";
  if (const char* home = AbsoluteFolderSetting("HOME")) return std::string(home) + "/.cache/shading-demo/shaders";
  return {};
}

std::string ShaderCache::PathOf(const CacheKey& key) const { return folder_ + "/" + key.Hex() + ".fxc"; }

bool ShaderCache::Load(const CacheKey& key, CachedShader& shader) const {
  std::string bytes;
  return Enabled() && ReadPlainFile(PathOf(key), bytes) && DecodeCacheEntry(bytes, key, shader);
}

void ShaderCache::Store(const CacheKey& key, const CachedShader& shader) const {
  if (!Enabled() || !MakeFolders(folder_)) return;
  const std::string bytes = EncodeCacheEntry(key, shader);
  // Written in full under a fresh name that nobody could have planted
  // (mkostemp creates it exclusively, so it follows no link), then renamed:
  // readers see the old entry or the whole new one, and of two processes
  // storing the same entry the last rename wins with a complete file.
  const std::string path = PathOf(key);
  std::string temporary = path + ".XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return;
  const bool written = WriteAll(fd, bytes);
  const bool closed = ::close(fd) == 0;
  if (!written || !closed || ::rename(temporary.c_str(), path.c_str()) != 0) ::unlink(temporary.c_str());
}

}  // namespace platform::d3dx9
