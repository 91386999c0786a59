// GL calls counted in a benchmark executable, per function and in total.
//
// Linking the gl_calls library into a benchmark defines, in the executable
// itself, every GL function of gl_call_table.h: each definition counts the
// call and forwards it to the GL library's own function (found once, on
// first use, with dlsym(RTLD_NEXT)). The platform's static libraries then
// bind their GL calls to these definitions. Only calls through the
// <GL/glcorearb.h> prototypes are seen: functions fetched with
// glXGetProcAddress / eglGetProcAddress (SDL's own GL use, its swap) and
// functions outside the table go straight to GL uncounted.
//
// Never linked into the program or its tests.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "gl_call_table.h"

enum class GlFunction : std::size_t {
#define GL_CALL(returnType, name, parameters, arguments) name,
  GL_CALL_TABLE(GL_CALL)
#undef GL_CALL
  Count
};

constexpr std::size_t kGlFunctionCount = static_cast<std::size_t>(GlFunction::Count);

// Calls per function, in table order.
struct GlCallCounts {
  std::array<std::uint64_t, kGlFunctionCount> calls{};

  std::uint64_t Total() const;
  std::uint64_t Of(GlFunction function) const { return calls[static_cast<std::size_t>(function)]; }
  // The calls made between `earlier` and this snapshot.
  GlCallCounts Since(const GlCallCounts& earlier) const;
  // Adds `more` to these counts, to sum the calls of several spans.
  void Add(const GlCallCounts& more);
};

// Calls counted since the process started.
std::uint64_t GlCalls();
GlCallCounts GlCallSnapshot();
const char* GlFunctionName(GlFunction function);

// Writes "<title>: <total / per> GL calls" and the `top` most called
// functions, each divided by `per` (the frames or draws the counts cover).
void PrintGlCallBreakdown(std::FILE* out, const char* title, const GlCallCounts& counts, double per,
                          std::size_t top);

// A benchmark's guard: when `callsCounted` (of work that certainly calls GL)
// is zero the counters are not in the GL path of this build; says so on
// standard error, once, and returns false.
bool GlCallsSeen(std::uint64_t callsCounted, const char* work);

// The call log: with GL_CALLS_TRACE=<file> in the environment every
// counted call is written to that file, one line each with its arguments
// (shader sources whole). A mark line ("=== text") tells the log's parts
// apart; after GlTraceStop nothing more is written.
void GlTraceMark(const char* text);
void GlTraceStop();
