// Writes the cache-entry seeds of fuzz_effect_device into a folder: the two
// entries of kCachedEffect as this build's compiler writes them (so they
// follow any change of the entry format), whole and as bodies, and each
// body with its shader cut to a single word, a well-formed entry whose
// code is too short to hold even the container's header.
//   make_seeds <folder>
#include <d3dx9.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/common/scripted_device.h"
#include "fuzz/effect_device/cache_input.h"
#include "fuzz/effect_device/scratch_folder.h"

namespace {

using namespace fuzz::effect_device;

// Where the shader's word count sits in a body: after the bindings (name,
// set, index, count each) and the messages.
bool CodeOffset(const std::string& body, std::size_t& offset) {
  std::size_t at = 0;
  auto u32 = [&](std::uint32_t& v) {
    if (body.size() - at < 4) return false;
    std::memcpy(&v, body.data() + at, 4);
    at += 4;
    return true;
  };
  std::uint32_t bindings, length, ignored;
  if (!u32(bindings)) return false;
  for (std::uint32_t i = 0; i < bindings; ++i) {
    if (!u32(length) || body.size() - at < length) return false;
    at += length;
    if (!u32(ignored) || !u32(ignored) || !u32(ignored)) return false;
  }
  if (!u32(length) || body.size() - at < length) return false;
  offset = at + length;
  return true;
}

bool Write(const std::filesystem::path& folder, const std::string& name, std::uint8_t kind, std::size_t entry,
           const std::string& bytes) {
  std::ofstream file(folder / name, std::ios::binary | std::ios::trunc);
  file.put(static_cast<char>(kind)).put(static_cast<char>(entry));
  file << bytes;
  return static_cast<bool>(file);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  fuzz::ScriptedDevice& device = fuzz::SharedDevice();
  ScratchFolder cache("fuzz-effect-seeds");
  ID3DXEffect* effect = nullptr;
  const std::string text = kCachedEffect;
  if (D3DXCreateEffect(device.device, text.data(), static_cast<UINT>(text.size()), nullptr, nullptr, 0, nullptr,
                       &effect, nullptr) != D3D_OK) {
    std::fprintf(stderr, "the cached effect does not compile\n");
    return 1;
  }
  effect->Release();
  const auto files = cache.Files();
  for (std::size_t n = 0; n < files.size(); ++n) {
    const std::string file = cache.Read(files[n]);
    if (file.size() < kEntryHeaderBytes + kEntryChecksumBytes) return 1;
    const std::string body = file.substr(kEntryHeaderBytes, file.size() - kEntryHeaderBytes - kEntryChecksumBytes);
    std::size_t code = 0;
    if (!CodeOffset(body, code)) {
      std::fprintf(stderr, "entry %s has a body this generator cannot read\n", files[n].c_str());
      return 1;
    }
    // One word: the container's tag, kept from the real code.
    std::string oneWord = body.substr(0, code);
    const std::uint32_t words = 1;
    oneWord.append(reinterpret_cast<const char*>(&words), 4).append(body, code + 4, 4);
    const std::string suffix = std::to_string(n);
    if (!Write(folder, "h_cache_file_" + suffix, kCacheFile, n, file) ||
        !Write(folder, "h_cache_body_" + suffix, kCacheBody, n, body) ||
        !Write(folder, "h_cache_one_word_shader_" + suffix, kCacheBody, n, oneWord))
      return 1;
  }
  return files.empty() ? 1 : 0;
}
