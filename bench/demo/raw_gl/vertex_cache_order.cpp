#include "vertex_cache_order.h"

#include <algorithm>
#include <cmath>

namespace raw_gl {
namespace {

constexpr int kCacheSize = 32;

struct Corner {
  std::vector<unsigned> faces;  // faces not yet emitted
  int cachePlace = -1;
  float score = 0;
};

float Score(const Corner& corner) {
  if (corner.faces.empty()) return -1.0f;
  float score = 0;
  if (corner.cachePlace >= 0) {
    // The last face's three corners score alike: which of them comes first
    // does not matter.
    score = corner.cachePlace < 3
                ? 0.75f
                : std::pow(1.0f - float(corner.cachePlace - 3) / float(kCacheSize - 3), 1.5f);
  }
  return score + 2.0f / std::sqrt(float(corner.faces.size()));
}

}  // namespace

std::vector<unsigned> VertexCacheOrder(const std::vector<unsigned>& indices, unsigned vertexCount) {
  const std::size_t faceCount = indices.size() / 3;
  std::vector<Corner> corners(vertexCount);
  for (std::size_t f = 0; f < faceCount; ++f)
    for (int k = 0; k < 3; ++k) corners[indices[f * 3 + k]].faces.push_back(unsigned(f));
  for (Corner& c : corners) c.score = Score(c);
  std::vector<float> faceScore(faceCount);
  std::vector<bool> emitted(faceCount, false);
  auto scoreFace = [&](std::size_t f) {
    faceScore[f] = corners[indices[f * 3]].score + corners[indices[f * 3 + 1]].score + corners[indices[f * 3 + 2]].score;
  };
  for (std::size_t f = 0; f < faceCount; ++f) scoreFace(f);

  std::vector<unsigned> order;
  order.reserve(indices.size());
  std::vector<unsigned> cache;  // vertices, most recent first
  std::size_t scan = 0;         // faces before this one are all emitted
  long best = faceCount > 0 ? long(std::max_element(faceScore.begin(), faceScore.end()) - faceScore.begin()) : -1;
  while (best >= 0) {
    const std::size_t f = std::size_t(best);
    emitted[f] = true;
    std::vector<unsigned> next(indices.begin() + long(f * 3), indices.begin() + long(f * 3 + 3));
    order.insert(order.end(), next.begin(), next.end());
    for (unsigned v : next) {
      auto& faces = corners[v].faces;
      faces.erase(std::find(faces.begin(), faces.end(), unsigned(f)));
    }
    for (unsigned v : cache)
      if (std::find(next.begin(), next.end(), v) == next.end()) next.push_back(v);
    for (std::size_t i = 0; i < next.size(); ++i) corners[next[i]].cachePlace = i < kCacheSize ? int(i) : -1;
    for (std::size_t i = kCacheSize; i < next.size(); ++i) {  // pushed out: scored as uncached
      corners[next[i]].score = Score(corners[next[i]]);
      for (unsigned g : corners[next[i]].faces) scoreFace(g);
    }
    if (next.size() > kCacheSize) next.resize(kCacheSize);
    cache = next;
    // New scores for the cached corners and their faces; the best of those
    // faces is next, else the best face left anywhere.
    best = -1;
    float bestScore = -1.0f;
    for (unsigned v : cache) corners[v].score = Score(corners[v]);
    for (unsigned v : cache)
      for (unsigned g : corners[v].faces) {
        scoreFace(g);
        if (faceScore[g] > bestScore) bestScore = faceScore[g], best = long(g);
      }
    if (best < 0) {
      while (scan < faceCount && emitted[scan]) ++scan;
      for (std::size_t g = scan; g < faceCount; ++g)
        if (!emitted[g] && faceScore[g] > bestScore) bestScore = faceScore[g], best = long(g);
    }
  }
  return order;
}

}  // namespace raw_gl
