// The average cache miss ratio of an index list: misses of a simulated
// first-in first-out post-transform cache per triangle.
#pragma once

#include <windows.h>

#include <algorithm>
#include <deque>
#include <vector>

namespace cache_miss {

inline double AverageMissRatio(const std::vector<DWORD>& indices, size_t cacheSize) {
  std::deque<DWORD> cache;
  size_t misses = 0;
  for (DWORD index : indices) {
    if (std::find(cache.begin(), cache.end(), index) != cache.end()) continue;
    ++misses;
    cache.push_back(index);
    if (cache.size() > cacheSize) cache.pop_front();
  }
  return indices.empty() ? 0.0 : static_cast<double>(misses) / (static_cast<double>(indices.size()) / 3.0);
}

}  // namespace cache_miss
