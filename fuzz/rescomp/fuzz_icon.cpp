// Feeds arbitrary bytes to the icon decoder (.ico directories, BMP and PNG
// entries, bare PNG files).
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/win32/kernel/rescomp/icon_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  platform::win32::rescomp::DecodedIcon icon;
  std::string reason;
  platform::win32::rescomp::DecodeIcon(std::string_view(reinterpret_cast<const char*>(data), size), icon, reason);
  return 0;
}
