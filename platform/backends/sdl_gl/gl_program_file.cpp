/*
 * Defines the keys and file contents of the GL program cache. Keys hash the driver identity with
 * the GLSL, and payloads repeat the renderer and version so that a decoder can compare them with
 * the current driver. Each decoder must read the fields in the order its encoder wrote them, and
 * returns false on a mismatch.
 */
#include "platform/backends/sdl_gl/gl_program_file.h"

#include <algorithm>

namespace platform::host::sdl {

namespace {

using cache_files::ByteReader;
using cache_files::ByteWriter;

void AddDriver(cache_files::KeyHasher& hasher, const GlDriverIdentity& driver) {
  hasher.Add(driver.renderer);
  hasher.Add(driver.version);
  // Hashing the count first marks where the list of formats ends and the next input begins.
  hasher.Add(driver.binaryFormats.size());
  for (std::uint32_t format : driver.binaryFormats) hasher.Add(format);
}

void WriteDriver(ByteWriter& w, const GlDriverIdentity& driver) {
  w.Str(driver.renderer);
  w.Str(driver.version);
}

// The binary formats are not in the payload: they count in the key, and a program's own format is
// checked with Takes.
bool ReadsDriver(ByteReader& r, const GlDriverIdentity& driver) {
  std::string renderer, version;
  return r.Str(renderer, kMaxIdentityText) && renderer == driver.renderer && r.Str(version, kMaxIdentityText) &&
         version == driver.version;
}

}  // namespace

bool GlDriverIdentity::Takes(std::uint32_t format) const {
  return std::find(binaryFormats.begin(), binaryFormats.end(), format) != binaryFormats.end();
}

cache_files::Key ProgramKey(const GlDriverIdentity& driver, std::string_view vertexGlsl,
                            std::string_view fragmentGlsl) {
  cache_files::KeyHasher hasher;
  // The leading tag sets program keys apart from stage keys made for the same driver.
  hasher.Add("GL program");
  AddDriver(hasher, driver);
  hasher.Add(vertexGlsl);
  hasher.Add(fragmentGlsl);
  return hasher.Result();
}

cache_files::Key StageKey(const GlDriverIdentity& driver, std::uint32_t stageType, std::string_view glsl) {
  cache_files::KeyHasher hasher;
  hasher.Add("GL stage");
  AddDriver(hasher, driver);
  hasher.Add(stageType);
  hasher.Add(glsl);
  return hasher.Result();
}

std::string EncodeProgramPayload(const GlDriverIdentity& driver, const GlProgramBinary& binary) {
  ByteWriter w;
  WriteDriver(w, driver);
  w.U32(binary.format);
  w.U64(binary.bytes.size());
  w.Raw(binary.bytes);
  return std::move(w.bytes);
}

bool DecodeProgramPayload(std::string_view payload, const GlDriverIdentity& driver, GlProgramBinary* binary) {
  ByteReader r(payload);
  std::uint32_t format = 0;
  std::uint64_t size = 0;
  std::string_view bytes;
  // The size must equal the bytes left: with 100 left, a stated 90 or 110 is refused. The checks
  // run before anything is assigned, so a failure leaves the output unchanged.
  if (!ReadsDriver(r, driver) || !r.U32(format) || !driver.Takes(format) || !r.U64(size) || size == 0 ||
      size > kMaxProgramBinaryBytes || size != r.Left() || !r.View(static_cast<std::size_t>(size), bytes))
    return false;
  binary->format = format;
  binary->bytes.assign(bytes);
  return true;
}

std::string EncodeStagePayload(const GlDriverIdentity& driver) {
  ByteWriter w;
  WriteDriver(w, driver);
  return std::move(w.bytes);
}

bool DecodeStagePayload(std::string_view payload, const GlDriverIdentity& driver) {
  ByteReader r(payload);
  // A stage payload is the driver identity alone, so trailing bytes make it invalid.
  return ReadsDriver(r, driver) && r.Left() == 0;
}

}  // namespace platform::host::sdl
