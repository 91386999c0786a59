/*
 * Expands the GL function table into one exported wrapper per function. A wrapper adds one to its
 * slot in a shared counter array, then passes the call to the next definition of the same name.
 * Readers copy the array into a GlCallCounts and subtract an earlier copy to get the calls of a
 * span, which can then be summed or printed. Nothing resets the counters, so measuring a span
 * takes a snapshot on both sides.
 */
#include "gl_calls.h"

#ifndef GL_GLEXT_PROTOTYPES
// glcorearb.h declares its prototypes only under this macro; with them visible, a table row whose
// signature differs fails to compile.
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/glcorearb.h>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>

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

}  // namespace

// The static local runs the lookup on the wrapper's first call only. Returning the call expression
// also compiles where returnType is void.
#define GL_CALL(returnType, name, parameters, arguments)                                 \
  extern "C" returnType APIENTRY name parameters {                                      \
    using Signature = returnType(APIENTRY*) parameters;                                 \
    static const auto next = reinterpret_cast<Signature>(NextDefinition(#name));        \
    Count(GlFunction::name);                                                            \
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
