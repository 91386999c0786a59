// Linking GL programs, from a cache where one can be had.
//
// A program of the same two stages' GLSL on the same renderer and driver
// version links to the same binary, and linking is the slow part of making
// an effect on GL (tens of milliseconds per program on llvmpipe). So a
// linked program is kept as GL's binary (glGetProgramBinary): in memory for
// the process (a second device, a device made again, a second effect of the
// same shaders) and on disk in the GL cache folder (gl_cache_folder.h) for
// the next start. A binary is loaded with glProgramBinary before any GLSL
// is compiled; one GL refuses (GL_LINK_STATUS false: another build of the
// driver under the same strings, a damaged binary) is linked from source
// again and its file replaced. Files are validated before use
// (gl_program_file.h, platform/cache_files/): a damaged, cut, foreign or
// unknown-format file is linked again and replaced. Without binary formats
// (GL_NUM_PROGRAM_BINARY_FORMATS 0) nothing is cached.
//
// GL resets a loaded program's uniforms and block bindings to their
// defaults, as after a link: callers set them after either the same way
// (gl_programs.cpp).
#pragma once

#include <cstdint>
#include <string>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

namespace platform::host::sdl {

// One stage of a program: its GLSL and its compiled shader object, 0 until
// compiled. The cache compiles a stage only when the program has to be
// linked from source; the owner keeps (and deletes) the object.
struct ProgramStage {
  GLenum type = GL_VERTEX_SHADER;
  const std::string* glsl = nullptr;
  GLuint* object = nullptr;
};

// A linked program of the two stages in the current context, or 0 with the
// reason in `error` (a stage that does not compile, a pair that does not link).
GLuint LinkCachedProgram(ProgramStage vertex, ProgramStage fragment, std::string* error);

// True when this GLSL compiled on the current context's renderer and
// version before (in this process or, through a stage file, an earlier
// one): the stage's creation may then leave compiling it to the link.
bool StageCompiledBefore(GLenum type, const std::string& glsl);
// Compiles a stage and records (in memory and in a stage file) that it
// compiles; 0 with GL's log in `error`.
GLuint CompileCachedStage(GLenum type, const std::string& glsl, std::string* error);

// What the program cache did since the process started, for tests and
// benchmarks.
struct ProgramCacheCounts {
  std::uint64_t stagesCompiled = 0;
  std::uint64_t programsLinked = 0;     // from GLSL
  std::uint64_t binariesFromMemory = 0;
  std::uint64_t binariesFromDisk = 0;
  std::uint64_t binariesRefused = 0;    // by GL, then linked again
  std::uint64_t filesWritten = 0;       // program and stage files
};
ProgramCacheCounts ProgramCacheCountsSoFar();

// Drops the binaries and stages kept in memory, as a new process would
// start: tests and benchmarks of the disk cache.
void ForgetProgramsInMemory();

}  // namespace platform::host::sdl
