#include "platform/cache_files/cache_bytes.h"

#include <cstdio>

namespace platform::cache_files {

std::string Key::Hex() const {
  char text[33];
  std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(a),
                static_cast<unsigned long long>(b));
  return text;
}

// Two 64-bit lanes: FNV-1a and a multiply-add of its own, so a collision in
// one lane alone does not alias two entries.
KeyHasher::KeyHasher() {
  key_.a = 0xcbf29ce484222325ull;
  key_.b = 0x84222325cbf29ce4ull;
}

void KeyHasher::Byte(unsigned char c) {
  key_.a = (key_.a ^ c) * 0x100000001b3ull;
  key_.b = (key_.b ^ c) * 0x880355f21e6d1965ull + 0x9e3779b97f4a7c15ull;
}

void KeyHasher::Add(std::string_view bytes) {
  Add(static_cast<std::uint64_t>(bytes.size()));
  for (unsigned char c : bytes) Byte(c);
}

void KeyHasher::Add(std::uint64_t value) {
  for (int i = 0; i < 8; ++i) Byte(static_cast<unsigned char>(value >> (8 * i)));
}

std::uint64_t Checksum(std::string_view bytes) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : bytes) h = (h ^ c) * 0x100000001b3ull;
  return h;
}

}  // namespace platform::cache_files
