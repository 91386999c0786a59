/*
 * Links GL programs through two layers of cache, a process-wide map and a folder of files, both
 * keyed by driver identity and GLSL. LinkCachedProgram tries memory, then disk, and only then
 * compiles and links, storing the new binary in both. Stages have a lighter record that says only
 * that a text compiled: CompileCachedStage writes it and StageCompiledBefore looks it up. One
 * mutex guards the shared maps and counters, while GL calls run outside it. A GL context has to be
 * current for linking, compiling and the stage lookup.
 */
#include "platform/backends/sdl_gl/gl_program_cache.h"

#include <map>
#include <mutex>
#include <set>

#include "platform/backends/sdl_gl/gl_cache_folder.h"
#include "platform/backends/sdl_gl/gl_program_file.h"

namespace platform::host::sdl {

namespace {

using cache_files::CacheFolder;
using cache_files::Key;

// Binaries kept in memory stop at this much: past it a program is still
// linked once per process and found on disk, never refused.
constexpr std::size_t kMaxBinaryBytesInMemory = std::size_t{64} << 20;

// Shared by all contexts of the process. Hold the mutex for access to the other fields;
// binaryBytes is the running total that KeepInMemory checks against the limit.
struct Cache {
  std::mutex mutex;
  std::map<Key, GlProgramBinary> binaries;
  std::size_t binaryBytes = 0;
  std::set<Key> stages;
  ProgramCacheCounts counts;
};

Cache& TheCache() {
  static Cache cache;
  return cache;
}

// glGetString returns null on an error, and a std::string must not be built from null.
const char* GlText(GLenum name) {
  const char* text = reinterpret_cast<const char*>(glGetString(name));
  return text != nullptr ? text : "";
}

// The current context's driver: cheap to ask (no round trip on Mesa) and
// asked at every link, so each context, HAL or REF, is keyed by its own.
GlDriverIdentity CurrentDriver() {
  GlDriverIdentity driver;
  driver.renderer = GlText(GL_RENDERER);
  driver.version = GlText(GL_VERSION);
  GLint count = 0;
  glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &count);
  // With no formats the list stays empty, which LinkCachedProgram takes as the sign to bypass the
  // cache.
  if (count > 0) {
    std::vector<GLint> formats(static_cast<std::size_t>(count));
    glGetIntegerv(GL_PROGRAM_BINARY_FORMATS, formats.data());
    for (GLint format : formats) driver.binaryFormats.push_back(static_cast<std::uint32_t>(format));
  }
  return driver;
}

// The folder is read from the environment at each use: tests point it at
// a folder of their own.
CacheFolder ProgramFolder() { return CacheFolder(GlCacheFolder(), kProgramFileSuffix); }
CacheFolder StageFolder() { return CacheFolder(GlCacheFolder(), kStageFileSuffix); }

// A program made from the binary, or 0 when GL refuses it.
GLuint LoadBinary(const GlProgramBinary& binary) {
  const GLuint program = glCreateProgram();
  glProgramBinary(program, static_cast<GLenum>(binary.format), binary.bytes.data(),
                  static_cast<GLsizei>(binary.bytes.size()));
  GLint ok = GL_FALSE;
  // glProgramBinary reports a refused binary through the link status, just as a failed link does.
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok == GL_TRUE) return program;
  glDeleteProgram(program);
  return 0;
}

bool RetrieveBinary(GLuint program, GlProgramBinary* binary) {
  GLint length = 0;
  glGetProgramiv(program, GL_PROGRAM_BINARY_LENGTH, &length);
  // The upper bound is the one DecodeProgramPayload applies, so a larger binary would be written
  // only to be rejected on reading.
  if (length <= 0 || static_cast<std::size_t>(length) > kMaxProgramBinaryBytes) return false;
  binary->bytes.resize(static_cast<std::size_t>(length));
  GLsizei written = 0;
  GLenum format = 0;
  glGetProgramBinary(program, length, &written, &format, binary->bytes.data());
  if (written <= 0) return false;
  // GL may write less than it announced; the size is trimmed because it is stored in the file and
  // checked there.
  binary->bytes.resize(static_cast<std::size_t>(written));
  binary->format = format;
  return true;
}

// The caller holds the mutex. Nothing is evicted to make room: with 60 MiB held, a 5 MiB binary is
// left out (65 > 64) while a 4 MiB one still fits.
void KeepInMemory(Cache& cache, const Key& key, const GlProgramBinary& binary) {
  if (cache.binaries.count(key) != 0 || cache.binaryBytes + binary.bytes.size() > kMaxBinaryBytesInMemory) return;
  cache.binaryBytes += binary.bytes.size();
  cache.binaries.emplace(key, binary);
}

// Takes the mutex itself to count a success, so it must not be called with the mutex held:
// std::mutex is not recursive.
GLuint CompileStage(Cache& cache, GLenum type, const std::string& glsl, std::string* error) {
  const GLuint shader = glCreateShader(type);
  const char* text = glsl.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok != GL_TRUE) {
    char log[2048] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    *error = std::string("GL does not compile the stage: ") + log;
    glDeleteShader(shader);
    return 0;
  }
  std::lock_guard lock(cache.mutex);
  ++cache.counts.stagesCompiled;
  return shader;
}

// A stage that already has an object is reused. A new object is stored through the pointer, so it
// reaches the owner, who deletes it even if the link fails later.
bool CompileMissing(Cache& cache, const ProgramStage& stage, std::string* error) {
  if (*stage.object == 0) *stage.object = CompileStage(cache, stage.type, *stage.glsl, error);
  return *stage.object != 0;
}

// The program from the binary kept in memory or, failing that, its file;
// 0 when neither is there, usable and taken by GL.
GLuint LoadCachedProgram(Cache& cache, const GlDriverIdentity& driver, const Key& key, const CacheFolder& folder) {
  GlProgramBinary binary;
  bool inMemory = false;
  {
    std::lock_guard lock(cache.mutex);
    auto found = cache.binaries.find(key);
    if (found != cache.binaries.end()) {
      // Copied out so that the lock can be released before the file read and the GL load.
      binary = found->second;
      inMemory = true;
    }
  }
  std::string payload;
  if (!inMemory && !(folder.Read(kProgramFileKind, key, kMaxProgramPayloadBytes, payload) &&
                     DecodeProgramPayload(payload, driver, &binary)))
    return 0;
  const GLuint program = LoadBinary(binary);
  std::lock_guard lock(cache.mutex);
  if (program == 0) {
    ++cache.counts.binariesRefused;
    if (inMemory) {
      cache.binaryBytes -= binary.bytes.size();
      cache.binaries.erase(key);
    }
    return 0;
  }
  ++(inMemory ? cache.counts.binariesFromMemory : cache.counts.binariesFromDisk);
  // A binary found on disk moves into memory, sparing the next link of this pair the file read.
  if (!inMemory) KeepInMemory(cache, key, binary);
  return program;
}

// Compiles what is missing and links; 0 with the reason in `error`.
GLuint LinkFromSource(Cache& cache, ProgramStage vertex, ProgramStage fragment, bool retrievable, std::string* error) {
  if (!CompileMissing(cache, vertex, error) || !CompileMissing(cache, fragment, error)) return 0;
  const GLuint program = glCreateProgram();
  // The hint takes effect at the next link, so it has to be set before glLinkProgram.
  if (retrievable) glProgramParameteri(program, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
  glAttachShader(program, *vertex.object);
  glAttachShader(program, *fragment.object);
  glLinkProgram(program);
  // GL puts off deleting a shader while it is attached, so detaching lets the owner's
  // glDeleteShader free it at once.
  glDetachShader(program, *vertex.object);
  glDetachShader(program, *fragment.object);
  GLint ok = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok != GL_TRUE) {
    char log[2048] = {};
    glGetProgramInfoLog(program, sizeof log, nullptr, log);
    *error = std::string("GL does not link the pair: ") + log;
    glDeleteProgram(program);
    return 0;
  }
  std::lock_guard lock(cache.mutex);
  ++cache.counts.programsLinked;
  return program;
}

}  // namespace

GLuint LinkCachedProgram(ProgramStage vertex, ProgramStage fragment, std::string* error) {
  Cache& cache = TheCache();
  const GlDriverIdentity driver = CurrentDriver();
  // Without binary formats there is nothing to store, so the key is not computed and the
  // retrievable hint is not set.
  if (driver.binaryFormats.empty()) return LinkFromSource(cache, vertex, fragment, false, error);

  const Key key = ProgramKey(driver, *vertex.glsl, *fragment.glsl);
  const CacheFolder folder = ProgramFolder();
  if (const GLuint program = LoadCachedProgram(cache, driver, key, folder)) return program;
  // Missing, unusable or refused: linked, and its file written over.
  const GLuint program = LinkFromSource(cache, vertex, fragment, true, error);
  GlProgramBinary binary;
  // Failing to get a storable binary does not fail the link: the program is returned and merely
  // stays uncached.
  if (program == 0 || !RetrieveBinary(program, &binary) || !driver.Takes(binary.format)) return program;
  // Held across the file write as well, so this process writes its cache files one at a time.
  std::lock_guard lock(cache.mutex);
  KeepInMemory(cache, key, binary);
  if (folder.Write(kProgramFileKind, key, EncodeProgramPayload(driver, binary))) ++cache.counts.filesWritten;
  return program;
}

bool StageCompiledBefore(GLenum type, const std::string& glsl) {
  Cache& cache = TheCache();
  const GlDriverIdentity driver = CurrentDriver();
  const Key key = StageKey(driver, type, glsl);
  {
    // Released before the disk read. Two threads may then both read the file, which is harmless
    // since inserting the same key twice changes nothing.
    std::lock_guard lock(cache.mutex);
    if (cache.stages.count(key) != 0) return true;
  }
  std::string payload;
  if (!StageFolder().Read(kStageFileKind, key, kMaxStagePayloadBytes, payload) ||
      !DecodeStagePayload(payload, driver))
    return false;
  std::lock_guard lock(cache.mutex);
  cache.stages.insert(key);
  return true;
}

GLuint CompileCachedStage(GLenum type, const std::string& glsl, std::string* error) {
  Cache& cache = TheCache();
  // Compiles even when the stage is on record, because the record holds no shader object. A failed
  // compile is not recorded.
  const GLuint shader = CompileStage(cache, type, glsl, error);
  if (shader == 0) return 0;
  const GlDriverIdentity driver = CurrentDriver();
  const Key key = StageKey(driver, type, glsl);
  std::lock_guard lock(cache.mutex);
  // The insert succeeds only for a key new to this process, so a stage already compiled or found
  // on disk does not have its file written again.
  if (cache.stages.insert(key).second && StageFolder().Write(kStageFileKind, key, EncodeStagePayload(driver)))
    ++cache.counts.filesWritten;
  return shader;
}

ProgramCacheCounts ProgramCacheCountsSoFar() {
  Cache& cache = TheCache();
  std::lock_guard lock(cache.mutex);
  return cache.counts;
}

// The counters and the files on disk are kept, so the next link of a known pair goes to its file.
void ForgetProgramsInMemory() {
  Cache& cache = TheCache();
  std::lock_guard lock(cache.mutex);
  cache.binaries.clear();
  cache.binaryBytes = 0;
  cache.stages.clear();
}

}  // namespace platform::host::sdl
