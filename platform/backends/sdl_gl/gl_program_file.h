// The GL driver's program cache files, without GL: what names a file and
// what is inside one. gl_program_cache.h does the GL side.
//
// A program file ("<key>.glprog", kind "GLPB") holds one linked program as
// GL handed it out: the renderer and version strings it was linked on, the
// binary format and the binary. A stage file ("<key>.glstage", kind "GLSC")
// says that one stage's GLSL compiled on that renderer and version, so a
// shader created again need not be compiled to know it compiles. The key of
// either is a hash of the renderer, the version, every binary format GL
// offers and the GLSL (of both stages, for a program): a file of another
// driver or of other GLSL has another name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cache_files/cache_file.h"

namespace platform::host::sdl {

// The driver a binary belongs to. No formats: GL keeps no binaries, and
// there is no program cache.
struct GlDriverIdentity {
  std::string renderer;
  std::string version;
  std::vector<std::uint32_t> binaryFormats;  // as GL lists them
  bool Takes(std::uint32_t format) const;
};

struct GlProgramBinary {
  std::uint32_t format = 0;
  std::string bytes;
};

inline constexpr cache_files::FileKind kProgramFileKind{{'G', 'L', 'P', 'B'}, 1};
inline constexpr cache_files::FileKind kStageFileKind{{'G', 'L', 'S', 'C'}, 1};
inline constexpr char kProgramFileSuffix[] = ".glprog";
inline constexpr char kStageFileSuffix[] = ".glstage";
// Far above any program's binary (llvmpipe's are tens of kilobytes).
inline constexpr std::size_t kMaxProgramBinaryBytes = std::size_t{1} << 26;
inline constexpr std::size_t kMaxIdentityText = 4096;
inline constexpr std::size_t kMaxStagePayloadBytes = 2 * (4 + kMaxIdentityText);
inline constexpr std::size_t kMaxProgramPayloadBytes = kMaxStagePayloadBytes + 4 + 8 + kMaxProgramBinaryBytes;

cache_files::Key ProgramKey(const GlDriverIdentity& driver, std::string_view vertexGlsl, std::string_view fragmentGlsl);
// stageType: GL_VERTEX_SHADER or GL_FRAGMENT_SHADER.
cache_files::Key StageKey(const GlDriverIdentity& driver, std::uint32_t stageType, std::string_view glsl);

std::string EncodeProgramPayload(const GlDriverIdentity& driver, const GlProgramBinary& binary);
// True only for a payload of exactly this renderer and version, a format
// the driver offers and a binary of at least one byte.
bool DecodeProgramPayload(std::string_view payload, const GlDriverIdentity& driver, GlProgramBinary* binary);

std::string EncodeStagePayload(const GlDriverIdentity& driver);
bool DecodeStagePayload(std::string_view payload, const GlDriverIdentity& driver);

}  // namespace platform::host::sdl
