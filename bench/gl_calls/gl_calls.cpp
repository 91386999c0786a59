#include "gl_calls.h"

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/glcorearb.h>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace {

std::array<std::atomic<std::uint64_t>, kGlFunctionCount> gCalls{};

// Expanded from the same table as GlFunction, so an enumerator's value is also the index of its
// name.
constexpr const char* kNames[] = {
#define GL_CALL(returnType, name, parameters, arguments) #name,
    GL_CALL_TABLE(GL_CALL)
#undef GL_CALL
};
static_assert(std::size(kNames) == kGlFunctionCount);

// GL is driven from one thread; a plain load and store keeps the count
// exact there without the locked add a fetch_add would put on every call.
void Count(GlFunction function) {
  std::atomic<std::uint64_t>& counter = gCalls[static_cast<std::size_t>(function)];
  counter.store(counter.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

// The GL library's definition of `name`, the next one after this
// executable's. A missing one ends the benchmark: forwarding nowhere would
// crash later and less clearly.
void* NextDefinition(const char* name) {
  // RTLD_NEXT skips this executable; an ordinary lookup could find the wrapper itself and recurse
  // without end.
  void* function = dlsym(RTLD_NEXT, name);
  if (function == nullptr) {
    std::fprintf(stderr, "gl_calls: the GL library does not define %s\n", name);
    std::abort();
  }
  return function;
}

// --- The call log ---------------------------------------------------------------
// Open while GL_CALLS_TRACE names a file; every counted call is written as
// one line, with its arguments, so the GL work of a frame can be read and
// redone by hand. Only benchmarks run with it; nothing here is timed then.
std::FILE* gTrace = nullptr;

struct TraceOpener {
  TraceOpener() {
    const char* path = std::getenv("GL_CALLS_TRACE");
    if (path != nullptr && *path != '\0') gTrace = std::fopen(path, "w");
  }
} gTraceOpener;

// Enums and names are unsigned: large ones read better in hex.
template <typename T>
void TraceValue(T value) {
  if constexpr (std::is_floating_point_v<T>) {
    std::fprintf(gTrace, "%g", static_cast<double>(value));
  } else if constexpr (std::is_same_v<T, const GLchar*>) {
    std::fprintf(gTrace, "\"%s\"", value != nullptr ? value : "(null)");
  } else if constexpr (std::is_pointer_v<T>) {
    std::fprintf(gTrace, "%p", static_cast<const void*>(value));
  } else if constexpr (std::is_unsigned_v<T>) {
    if (value >= 0x100)
      std::fprintf(gTrace, "0x%llX", static_cast<unsigned long long>(value));
    else
      std::fprintf(gTrace, "%llu", static_cast<unsigned long long>(value));
  } else {
    std::fprintf(gTrace, "%lld", static_cast<long long>(value));
  }
}

void TraceArguments() { std::fputs(")\n", gTrace); }

template <typename First, typename... Rest>
void TraceArguments(First first, Rest... rest) {
  TraceValue(first);
  ((std::fputs(", ", gTrace), TraceValue(rest)), ...);
  std::fputs(")\n", gTrace);
}

void TraceName(const char* name) { std::fprintf(gTrace, "%s(", name); }

// Shader texts go into the log whole, between marker lines.
void TraceShaderText(GLsizei count, const GLchar* const* strings, const GLint* lengths) {
  std::fputs("--- source\n", gTrace);
  for (GLsizei i = 0; i < count; ++i) {
    const int length = lengths != nullptr && lengths[i] >= 0 ? lengths[i] : static_cast<int>(std::strlen(strings[i]));
    std::fwrite(strings[i], 1, static_cast<std::size_t>(length), gTrace);
  }
  std::fputs("\n--- end of source\n", gTrace);
}

// The bytes of small uploads, as floats: what a frame sends is then readable.
void TraceFloats(const void* data, GLsizeiptr bytes) {
  if (data == nullptr || bytes <= 0 || bytes > 256) return;
  std::fputs("    floats:", gTrace);
  const auto* floats = static_cast<const float*>(data);
  for (GLsizeiptr i = 0; i < bytes / 4; ++i) std::fprintf(gTrace, " %g", static_cast<double>(floats[i]));
  std::fputc('\n', gTrace);
}

// Overloads chosen by the arguments of glShaderSource, the buffer uploads and
// glUniform4fv; every other call takes the template and writes nothing more.
template <typename... Arguments>
void TraceContents(Arguments...) {}
void TraceContents(GLuint, GLsizei count, const GLchar* const* strings, const GLint* lengths) {
  TraceShaderText(count, strings, lengths);
}
void TraceContents(GLuint, GLintptr, GLsizeiptr bytes, const void* data) { TraceFloats(data, bytes); }
void TraceContents(GLuint, GLsizeiptr bytes, const void* data, GLenum) { TraceFloats(data, bytes); }
void TraceContents(GLint, GLsizei count, const GLfloat* values) { TraceFloats(values, count * 16); }

}  // namespace

void GlTraceMark(const char* text) {
  if (gTrace != nullptr) std::fprintf(gTrace, "=== %s\n", text);
}

void GlTraceStop() {
  if (gTrace != nullptr) std::fclose(gTrace);
  gTrace = nullptr;
}

#define GL_CALL(returnType, name, parameters, arguments)                                 \
  extern "C" returnType APIENTRY name parameters {                                      \
    using Signature = returnType(APIENTRY*) parameters;                                 \
    static const auto next = reinterpret_cast<Signature>(NextDefinition(#name));        \
    Count(GlFunction::name);                                                            \
    if (gTrace != nullptr) {                                                            \
      TraceName(#name);                                                                 \
      TraceArguments arguments;                                                         \
      TraceContents arguments;                                                          \
    }                                                                                   \
    return next arguments;                                                              \
  }
GL_CALL_TABLE(GL_CALL)
#undef GL_CALL

std::uint64_t GlCallCounts::Total() const {
  std::uint64_t total = 0;
  for (std::uint64_t count : calls) total += count;
  return total;
}

// `earlier` must be the older snapshot: the subtraction is unsigned, so 3 - 5 would wrap to 2^64 -
// 2.
GlCallCounts GlCallCounts::Since(const GlCallCounts& earlier) const {
  GlCallCounts difference;
  for (std::size_t i = 0; i < kGlFunctionCount; ++i) difference.calls[i] = calls[i] - earlier.calls[i];
  return difference;
}

void GlCallCounts::Add(const GlCallCounts& more) {
  for (std::size_t i = 0; i < kGlFunctionCount; ++i) calls[i] += more.calls[i];
}

GlCallCounts GlCallSnapshot() {
  GlCallCounts snapshot;
  for (std::size_t i = 0; i < kGlFunctionCount; ++i) snapshot.calls[i] = gCalls[i].load(std::memory_order_relaxed);
  return snapshot;
}

std::uint64_t GlCalls() { return GlCallSnapshot().Total(); }

const char* GlFunctionName(GlFunction function) { return kNames[static_cast<std::size_t>(function)]; }

void PrintGlCallBreakdown(std::FILE* out, const char* title, const GlCallCounts& counts, double per,
                          std::size_t top) {
  std::array<std::size_t, kGlFunctionCount> order;
  for (std::size_t i = 0; i < kGlFunctionCount; ++i) order[i] = i;
  // Sorts indices rather than counts, so each count stays paired with its name; ties keep table
  // order.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return counts.calls[a] > counts.calls[b]; });
  std::fprintf(out, "%s: %.2f GL calls\n", title, static_cast<double>(counts.Total()) / per);
  // Counts are in descending order here, so the first zero ends the list even when fewer than
  // `top` lines are out.
  for (std::size_t i = 0; i < std::min(top, kGlFunctionCount) && counts.calls[order[i]] > 0; ++i)
    std::fprintf(out, "  %-28s %9.3f\n", kNames[order[i]], static_cast<double>(counts.calls[order[i]]) / per);
}

bool GlCallsSeen(std::uint64_t callsCounted, const char* work) {
  if (callsCounted > 0) return true;
  // One flag serves all callers: a later failure with a different `work` returns false silently.
  static bool warned = false;
  if (!warned)
    std::fprintf(stderr,
                 "gl_calls: %s counted no GL call; the counters are not in this build's GL path, "
                 "every GL figure reads 0\n",
                 work);
  warned = true;
  return false;
}
