/*
 * Turns the inputs of a compile into a 128-bit key and keeps each result in a file named after
 * that key. Store serialises a shader through Writer, appends a checksum and renames the finished
 * file into place. Load checks the checksum, then the header and key, then each length before
 * using it, and reports a plain miss when anything disagrees. Both sides must keep the same field
 * order, and a change to it needs a new kFormatVersion.
 */
#include "platform/d3dx9/shader/shader_cache.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <unistd.h>

namespace platform::d3dx9 {

namespace {

constexpr std::uint32_t kMagic = 0x31435846;  // "FXC1"
// Bump when the compiled form or the register convention changes.
constexpr std::uint32_t kFormatVersion = 5;
constexpr std::uint64_t kPrime = 0x100000001b3ull;

// Appends integers in the host's byte order and strings as a 32-bit length followed by the bytes;
// Reader undoes exactly this.
class Writer {
 public:
  void U32(std::uint32_t v) { bytes.append(reinterpret_cast<const char*>(&v), 4); }
  void U64(std::uint64_t v) { bytes.append(reinterpret_cast<const char*>(&v), 8); }
  void Str(const std::string& s) {
    U32(static_cast<std::uint32_t>(s.size()));
    bytes += s;
  }
  std::string bytes;
};

// Reads what Writer wrote. It keeps a reference to the string, which must outlive it, and pos_
// never passes the end, so the size subtractions cannot wrap.
class Reader {
 public:
  explicit Reader(const std::string& b) : bytes_(b) {}
  bool U32(std::uint32_t& v) { return Raw(&v, 4); }
  bool U64(std::uint64_t& v) { return Raw(&v, 8); }
  bool Str(std::string& s, size_t max) {
    std::uint32_t n;
    // The length is checked against the caller's limit and the bytes left before anything is
    // copied.
    if (!U32(n) || n > max || n > bytes_.size() - pos_) return false;
    s.assign(bytes_, pos_, n);
    pos_ += n;
    return true;
  }
  bool AtEnd() const { return pos_ == bytes_.size(); }
  size_t Left() const { return bytes_.size() - pos_; }

 private:
  bool Raw(void* out, size_t n) {
    if (bytes_.size() - pos_ < n) return false;
    std::copy(bytes_.data() + pos_, bytes_.data() + pos_ + n, static_cast<char*>(out));
    pos_ += n;
    return true;
  }
  const std::string& bytes_;
  size_t pos_ = 0;
};

std::uint64_t Checksum(std::string_view bytes) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : bytes) h = (h ^ c) * kPrime;
  return h;
}

}  // namespace

std::string CacheKey::Hex() const {
  char text[33];
  // Two zero-padded halves of 16 digits plus the terminator fill the 33 characters, so every key
  // gives a name of the same length.
  std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(a),
                static_cast<unsigned long long>(b));
  return text;
}

// The two halves start from different values and are mixed differently. The format version goes in
// first, so a new version also leads to new file names.
CacheKeyBuilder::CacheKeyBuilder() {
  key_.a = 0xcbf29ce484222325ull;
  key_.b = 0x84222325cbf29ce4ull;
  Add(static_cast<std::uint64_t>(kFormatVersion));
}

void CacheKeyBuilder::Add(std::string_view bytes) {
  // Hashing the length first keeps neighbouring inputs apart: "ab" then "c" gives other input than
  // "a" then "bc".
  Add(static_cast<std::uint64_t>(bytes.size()));
  for (unsigned char c : bytes) {
    key_.a = (key_.a ^ c) * kPrime;
    key_.b = (key_.b ^ c) * 0x880355f21e6d1965ull + 0x9e3779b97f4a7c15ull;
  }
}

void CacheKeyBuilder::Add(std::uint64_t value) {
  for (int i = 0; i < 8; ++i) {
    // Takes the low byte first by shifting, so the key does not depend on the host's byte order.
    const unsigned char c = static_cast<unsigned char>(value >> (8 * i));
    key_.a = (key_.a ^ c) * kPrime;
    key_.b = (key_.b ^ c) * 0x880355f21e6d1965ull + 0x9e3779b97f4a7c15ull;
  }
}

std::string ShaderCache::DefaultFolder() {
  if (const char* explicitFolder = std::getenv("PLATFORM_SHADER_CACHE")) {
    // Once this variable is set the others are not consulted; an empty value gives an empty
    // folder, which also disables the cache.
    const std::string folder = explicitFolder;
    return folder == "none" ? std::string() : folder;
  }
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg) return std::string(xdg) + "/shading-demo/shaders";
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.cache/shading-demo/shaders";
  return {};
}

std::string ShaderCache::PathOf(const CacheKey& key) const { return folder_ + "/" + key.Hex() + ".fxc"; }

bool ShaderCache::Load(const CacheKey& key, CachedShader& shader) const {
  if (!Enabled()) return false;
  std::ifstream file(PathOf(key), std::ios::binary);
  if (!file) return false;
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The last 8 bytes are the checksum; a shorter file would make the subtraction below wrap.
  if (bytes.size() < 8) return false;
  const std::string_view body(bytes.data(), bytes.size() - 8);
  std::uint64_t stored = 0;
  std::copy(bytes.end() - 8, bytes.end(), reinterpret_cast<char*>(&stored));
  if (Checksum(body) != stored) return false;
  const std::string content(body);
  Reader r(content);
  std::uint32_t magic, version, bindings, words;
  std::uint64_t a, b;
  // The key is stored in the file as well as in its name, so contents that belong to another key
  // count as a miss.
  if (!r.U32(magic) || magic != kMagic || !r.U32(version) || version != kFormatVersion || !r.U64(a) || !r.U64(b) ||
      a != key.a || b != key.b || !r.U32(bindings) || bindings > 4096)
    return false;
  // Filled on the side, so the caller's shader stays untouched unless the whole file proves good.
  CachedShader loaded;
  for (std::uint32_t i = 0; i < bindings; ++i) {
    CachedBinding binding;
    std::uint32_t set, index, count;
    if (!r.Str(binding.name, 1024) || !r.U32(set) || !r.U32(index) || !r.U32(count) || set > D3DXRS_SAMPLER)
      return false;
    binding.set = static_cast<D3DXREGISTER_SET>(set);
    binding.index = index;
    binding.count = count;
    loaded.bindings.push_back(std::move(binding));
  }
  // The division test runs first because words * 4 is 32-bit: 0x40000001 words would wrap to 4 and
  // could match 4 bytes left. The words must also end exactly at the end of the content.
  if (!r.Str(loaded.messages, 1u << 20) || !r.U32(words) || words > r.Left() / 4 || words * 4 != r.Left()) return false;
  loaded.container.resize(words);
  for (std::uint32_t& w : loaded.container) r.U32(w);
  shader = std::move(loaded);
  return true;
}

void ShaderCache::Store(const CacheKey& key, const CachedShader& shader) const {
  if (!Enabled()) return;
  std::error_code ignored;
  std::filesystem::create_directories(folder_, ignored);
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
  w.Str(shader.messages);
  w.U32(static_cast<std::uint32_t>(shader.container.size()));
  for (std::uint32_t word : shader.container) w.U32(word);
  // The checksum is computed before U64 appends it, so it covers everything but itself.
  w.U64(Checksum(w.bytes));
  // Written beside the final name and renamed, so a reader never sees half
  // a file.
  const std::string path = PathOf(key);
  // The process id keeps two processes that store the same key from writing to one temporary file.
  const std::string temporary = path + "." + std::to_string(::getpid()) + ".tmp";
  {
    // The inner scope closes the stream, and so flushes it, before the rename.
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    if (!file) return;
    file.write(w.bytes.data(), static_cast<std::streamsize>(w.bytes.size()));
    if (!file) {
      std::filesystem::remove(temporary, ignored);
      return;
    }
  }
  std::filesystem::rename(temporary, path, ignored);
  // rename clears the error code on success, so an earlier failure to create the folder does not
  // count here.
  if (ignored) std::filesystem::remove(temporary, ignored);
}

}  // namespace platform::d3dx9
