#include "platform/d3dx9/mesh/vertex_cache.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace platform::d3dx9 {
namespace {

// The published tuning of the algorithm.
constexpr int kCacheSize = 32;
constexpr float kCacheDecayPower = 1.5f;
constexpr float kLastFaceScore = 0.75f;
constexpr float kValenceBoostScale = 2.0f;
constexpr float kValenceBoostPower = 0.5f;
constexpr DWORD kValenceTable = 64;

struct ScoreTables {
  std::array<float, kCacheSize> position{};
  std::array<float, kValenceTable> valence{};
  ScoreTables() {
    for (int i = 0; i < kCacheSize; ++i) {
      // The three vertices of the face just drawn score the same fixed value,
      // so that the next face does not merely reuse its last edge.
      position[i] = i < 3 ? kLastFaceScore
                          : std::pow(1.0f - static_cast<float>(i - 3) / (kCacheSize - 3), kCacheDecayPower);
    }
    for (DWORD n = 1; n < kValenceTable; ++n)
      valence[n] = kValenceBoostScale * std::pow(static_cast<float>(n), -kValenceBoostPower);
  }
};

const ScoreTables& Tables() {
  static const ScoreTables tables;
  return tables;
}

float VertexScore(int cachePosition, DWORD facesLeft) {
  if (facesLeft == 0) return -1.0f;  // never needed again
  const ScoreTables& t = Tables();
  float score = cachePosition >= 0 && cachePosition < kCacheSize ? t.position[cachePosition] : 0.0f;
  score += facesLeft < kValenceTable
               ? t.valence[facesLeft]
               : kValenceBoostScale * std::pow(static_cast<float>(facesLeft), -kValenceBoostPower);
  return score;
}

}  // namespace

std::vector<DWORD> CacheFriendlyFaceOrder(const DWORD* indices, DWORD faceCount, DWORD vertexCount) {
  // Faces of each vertex, compact: faces [start[v], start[v] + left[v]) of
  // `faceList` are those still to draw.
  std::vector<DWORD> left(vertexCount, 0), start(vertexCount + 1, 0);
  for (DWORD i = 0; i < faceCount * 3; ++i) ++left[indices[i]];
  for (DWORD v = 0; v < vertexCount; ++v) start[v + 1] = start[v] + left[v];
  std::vector<DWORD> faceList(faceCount * 3), fill(start.begin(), start.end() - 1);
  for (DWORD f = 0; f < faceCount; ++f)
    for (int k = 0; k < 3; ++k) faceList[fill[indices[f * 3 + k]]++] = f;

  std::vector<int> cachePosition(vertexCount, -1);
  std::vector<float> vertexScore(vertexCount), faceScore(faceCount, 0.0f);
  std::vector<char> drawn(faceCount, 0);
  for (DWORD v = 0; v < vertexCount; ++v) vertexScore[v] = VertexScore(-1, left[v]);
  for (DWORD f = 0; f < faceCount; ++f)
    for (int k = 0; k < 3; ++k) faceScore[f] += vertexScore[indices[f * 3 + k]];

  DWORD best = 0;
  for (DWORD f = 1; f < faceCount; ++f)
    if (faceScore[f] > faceScore[best]) best = f;

  std::vector<DWORD> order;
  order.reserve(faceCount);
  std::array<DWORD, kCacheSize + 3> cache{}, next{};
  int cached = 0;
  DWORD scan = 0;  // faces before this one are all drawn, when no cached face is left
  while (order.size() < faceCount) {
    if (best == ~0u) {
      while (drawn[scan]) ++scan;
      best = scan;
    }
    order.push_back(best);
    drawn[best] = 1;
    const DWORD* face = indices + best * 3;
    for (int k = 0; k < 3; ++k) {
      const DWORD v = face[k];
      DWORD* first = faceList.data() + start[v];
      DWORD* last = first + left[v];
      DWORD* at = std::find(first, last, best);
      if (at != last) {
        std::swap(*at, *(last - 1));
        --left[v];
      }
    }
    // The face's vertices move to the front of the LRU cache.
    int count = 0;
    for (int k = 0; k < 3; ++k)
      if (std::find(next.begin(), next.begin() + count, face[k]) == next.begin() + count) next[count++] = face[k];
    for (int i = 0; i < cached; ++i)
      if (cache[i] != face[0] && cache[i] != face[1] && cache[i] != face[2]) next[count++] = cache[i];
    // Vertices pushed out of the cache and those still in it get new scores,
    // and so do their faces.
    best = ~0u;
    float bestScore = -1e30f;
    for (int i = 0; i < count; ++i) {
      const DWORD v = next[i];
      cachePosition[v] = i < kCacheSize ? i : -1;
      const float score = VertexScore(cachePosition[v], left[v]);
      const float change = score - vertexScore[v];
      vertexScore[v] = score;
      for (DWORD j = 0; j < left[v]; ++j) {
        const DWORD f = faceList[start[v] + j];
        faceScore[f] += change;
      }
    }
    for (int i = 0; i < std::min(count, kCacheSize); ++i) {
      const DWORD v = next[i];
      for (DWORD j = 0; j < left[v]; ++j) {
        const DWORD f = faceList[start[v] + j];
        if (faceScore[f] > bestScore) {
          bestScore = faceScore[f];
          best = f;
        }
      }
    }
    cached = std::min(count, kCacheSize);
    std::copy(next.begin(), next.begin() + cached, cache.begin());
  }
  return order;
}

}  // namespace platform::d3dx9
