// Feeds arbitrary text to the registry file reader, then asks the parsed
// file for a few keys and their values as the registry calls do (a few, not
// all: asking for every key of a big input would only measure the loop).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/win32/kernel/registry_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace platform::win32::kernel;
  const RegistryFile file = ParseRegistryFile(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.reg");
  constexpr std::size_t kKeysAsked = 8;
  for (std::size_t i = 0; i < file.keys.size() && i < kKeysAsked; ++i) {
    const RegistryKey& key = file.keys[file.keys.size() - 1 - i];
    if (!file.HasKey(key.path)) __builtin_trap();
    for (const RegistryValue& value : file.ValuesOf(key.path)) {
      if (value.type == REG_SZ && (value.data.empty() || value.data.back() != 0)) __builtin_trap();
      if (value.type == REG_DWORD && value.data.size() != 4) __builtin_trap();
    }
  }
  return 0;
}
