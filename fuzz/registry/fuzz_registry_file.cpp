// Feeds arbitrary text to the registry file reader, then asks the parsed
// file for a key and its values as the registry calls do.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/win32/kernel/registry_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace platform::win32::kernel;
  const RegistryFile file = ParseRegistryFile(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.reg");
  for (const RegistryKey& key : file.keys) {
    file.HasKey(key.path);
    for (const RegistryValue& value : file.ValuesOf(key.path)) {
      if (value.type == REG_SZ && (value.data.empty() || value.data.back() != 0)) __builtin_trap();
      if (value.type == REG_DWORD && value.data.size() != 4) __builtin_trap();
    }
  }
  return 0;
}
