// The pieces cache files are made of: a 128-bit key hashed from everything
// an entry depends on (it names the file), a checksum, and a writer and a
// bounds-checked reader of numbers and strings. Numbers are little-endian as
// the machine writes them: cache files never leave the machine.
#pragma once

#include <algorithm>
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform::cache_files {

struct Key {
  std::uint64_t a = 0;
  std::uint64_t b = 0;
  std::string Hex() const;  // 32 hexadecimal digits
  auto operator<=>(const Key&) const = default;
};

// Accumulates the inputs an entry depends on. Strings are added with their
// length, so ("ab", "c") and ("a", "bc") give different keys.
class KeyHasher {
 public:
  KeyHasher();
  void Add(std::string_view bytes);
  void Add(std::uint64_t value);
  Key Result() const { return key_; }

 private:
  void Byte(unsigned char c);
  Key key_;
};

// FNV-1a over the bytes: catches a flipped or cut file, not an attacker
// (the folder is the user's own).
std::uint64_t Checksum(std::string_view bytes);

class ByteWriter {
 public:
  void U32(std::uint32_t v) { bytes.append(reinterpret_cast<const char*>(&v), 4); }
  void U64(std::uint64_t v) { bytes.append(reinterpret_cast<const char*>(&v), 8); }
  void Str(std::string_view s) {
    U32(static_cast<std::uint32_t>(s.size()));
    bytes += s;
  }
  void Raw(std::string_view s) { bytes += s; }
  std::string bytes;
};

// Every read fails, taking nothing, when fewer bytes are left than it needs.
class ByteReader {
 public:
  explicit ByteReader(std::string_view bytes) : bytes_(bytes) {}
  bool U32(std::uint32_t& v) { return Copy(&v, 4); }
  bool U64(std::uint64_t& v) { return Copy(&v, 8); }
  // A string of at most max bytes.
  bool Str(std::string& s, std::size_t max) {
    std::uint32_t n;
    if (!U32(n) || n > max || n > Left()) return false;
    s.assign(bytes_.substr(pos_, n));
    pos_ += n;
    return true;
  }
  // The next n bytes, as a view into the reader's bytes.
  bool View(std::size_t n, std::string_view& out) {
    if (Left() < n) return false;
    out = bytes_.substr(pos_, n);
    pos_ += n;
    return true;
  }
  std::size_t Left() const { return bytes_.size() - pos_; }

 private:
  bool Copy(void* out, std::size_t n) {
    if (Left() < n) return false;
    std::copy_n(bytes_.data() + pos_, n, static_cast<char*>(out));
    pos_ += n;
    return true;
  }
  std::string_view bytes_;
  std::size_t pos_ = 0;
};

}  // namespace platform::cache_files
