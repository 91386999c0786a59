// Icon images: an .ico file (PNG or 32-bit BMP entries) or a .png, decoded to
// 0xAARRGGBB pixels, rows top-down. From an .ico the 32 x 32 entry is taken
// when there is one, else the largest.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::win32::rescomp {

struct DecodedIcon {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
};

// False with a reason when the bytes are no icon this decoder reads.
bool DecodeIcon(std::string_view bytes, DecodedIcon& icon, std::string& reason);

}  // namespace platform::win32::rescomp
