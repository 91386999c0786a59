// The .x file an input of fuzz_xfile (and the tail of a fuzz_mesh input)
// stands for: its first byte picks one of the five headers, the rest is
// the body.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fuzz::xfile {

inline constexpr const char* kHeaders[] = {"xof 0303txt 0032", "xof 0303bin 0032", "xof 0303bin 0064",
                                           "xof 0303tzip0032", "xof 0303bzip0032"};
inline constexpr int kForms = 5;

inline int FormOf(const std::uint8_t* data) { return data[0] % kForms; }
inline bool Compressed(int form) { return form >= 3; }

// The whole file; `size` must be at least 1.
inline std::vector<std::uint8_t> FileFromInput(const std::uint8_t* data, std::size_t size) {
  const char* header = kHeaders[FormOf(data)];
  std::vector<std::uint8_t> file(header, header + 16);
  file.insert(file.end(), data + 1, data + size);
  return file;
}

}  // namespace fuzz::xfile
