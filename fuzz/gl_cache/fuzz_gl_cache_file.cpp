// Feeds arbitrary bytes to the GL cache's readers: the validated frame of
// each file kind (the key taken from the bytes' own header, so seeds pass
// it), then each payload reader on the frame's payload or, when the frame
// is refused (a mutation almost always breaks its checksum), on the bytes
// themselves. What a reader accepts must encode back to the same bytes:
// the layout has one spelling, so anything else slipped past a check.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/backends/sdl_gl/d3d/gl_conversion_file.h"
#include "platform/backends/sdl_gl/gl_program_file.h"

namespace {

using namespace platform;

// The driver the seeds were written on.
const host::sdl::GlDriverIdentity& SeedDriver() {
  static const host::sdl::GlDriverIdentity driver{"llvmpipe (LLVM 15.0.6, 256 bits)",
                                                  "4.5 (Core Profile) Mesa 22.3.6", {0x875F}};
  return driver;
}

std::string_view Payload(std::string_view bytes, const cache_files::FileKind& kind, std::size_t maxPayload) {
  cache_files::Key key;
  if (bytes.size() >= 28) {
    std::memcpy(&key.a, bytes.data() + 12, 8);
    std::memcpy(&key.b, bytes.data() + 20, 8);
  }
  std::string_view payload;
  if (!cache_files::DecodeFile(bytes, kind, key, maxPayload, payload)) return bytes;
  if (cache_files::EncodeFile(kind, key, payload) != bytes) __builtin_trap();
  return payload;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const host::sdl::GlDriverIdentity& driver = SeedDriver();

  const std::string_view program = Payload(bytes, host::sdl::kProgramFileKind, host::sdl::kMaxProgramPayloadBytes);
  host::sdl::GlProgramBinary binary;
  if (host::sdl::DecodeProgramPayload(program, driver, &binary) &&
      host::sdl::EncodeProgramPayload(driver, binary) != program)
    __builtin_trap();

  const std::string_view stage = Payload(bytes, host::sdl::kStageFileKind, host::sdl::kMaxStagePayloadBytes);
  if (host::sdl::DecodeStagePayload(stage, driver) && host::sdl::EncodeStagePayload(driver) != stage) __builtin_trap();

  const std::string_view conversion = Payload(bytes, d3d9::gl::kConversionFileKind, d3d9::gl::kMaxConversionPayload);
  for (d3d9::ShaderStage shaderStage : {d3d9::ShaderStage::Vertex, d3d9::ShaderStage::Pixel}) {
    d3d9::gl::ConvertedShader shader;
    if (d3d9::gl::DecodeConversionPayload(conversion, shaderStage, &shader) &&
        d3d9::gl::EncodeConversionPayload(shader) != conversion)
      __builtin_trap();
  }
  return 0;
}
