// The most heap one input had live at once, for harnesses that check that
// an input costs memory in proportion to its size. libFuzzer's own limits
// (-malloc_limit_mb, -rss_limit_mb) only catch blow-ups big enough to
// threaten the machine, and only on inputs large enough to cause them; a
// reader that turns every 2 input bytes into a 140-byte object shows the
// same fault on a 4 KB input, where those limits see nothing.
//
//   fuzz::HeapPeak peak;             // starts counting
//   ... run the input ...
//   fuzz::RequireProportionalHeap(peak.Bytes(), size, 64, 32 << 20, "the .x reader");
//
// Counting uses the sanitizer's allocation hooks, so it works in the fuzz
// build only (which is the only build these harnesses exist in).
#pragma once

#include <sanitizer/allocator_interface.h>

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

namespace heap_detail {

inline std::atomic<bool> counting{false};
inline std::atomic<long long> live{0};
inline std::atomic<long long> peak{0};

inline void OnMalloc(const volatile void*, std::size_t size) {
  if (!counting.load(std::memory_order_relaxed)) return;
  const long long now = live.fetch_add(static_cast<long long>(size), std::memory_order_relaxed) + static_cast<long long>(size);
  long long seen = peak.load(std::memory_order_relaxed);
  while (now > seen && !peak.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {
  }
}

// Blocks allocated before counting started are freed too; the live count
// may then dip below zero, which only makes the peak conservative.
inline void OnFree(const volatile void* pointer) {
  if (!counting.load(std::memory_order_relaxed) || pointer == nullptr) return;
  const void* p = const_cast<const void*>(pointer);
  if (__sanitizer_get_ownership(p))
    live.fetch_sub(static_cast<long long>(__sanitizer_get_allocated_size(p)), std::memory_order_relaxed);
}

inline void InstallOnce() {
  static const bool installed = [] {
    __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
    return true;
  }();
  (void)installed;
}

}  // namespace heap_detail

// Counts from construction to destruction; one at a time.
class HeapPeak {
 public:
  HeapPeak() {
    heap_detail::InstallOnce();
    heap_detail::live = 0;
    heap_detail::peak = 0;
    heap_detail::counting = true;
  }
  ~HeapPeak() { heap_detail::counting = false; }
  HeapPeak(const HeapPeak&) = delete;
  HeapPeak& operator=(const HeapPeak&) = delete;

  std::size_t Bytes() const { return static_cast<std::size_t>(heap_detail::peak.load()); }
};

// Aborts (a finding for libFuzzer) when `peak` exceeds `perInputByte`
// bytes for each input byte plus `allowance`.
inline void RequireProportionalHeap(std::size_t peak, std::size_t inputBytes, std::size_t perInputByte,
                                    std::size_t allowance, const char* what) {
  const std::size_t budget = inputBytes * perInputByte + allowance;
  if (peak <= budget) return;
  std::fprintf(stderr, "==heap== %s had %zu bytes live at once for a %zu-byte input (budget %zu: %zu per byte + %zu)\n",
               what, peak, inputBytes, budget, perInputByte, allowance);
  std::abort();
}

}  // namespace fuzz
