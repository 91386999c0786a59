// Face order for a post-transform vertex cache: Tom Forsyth's "Linear-speed
// vertex cache optimisation" (2006). Each step draws the face whose
// vertices score best: vertices recently used (by their place in a
// simulated 32-entry LRU cache) and vertices with few faces left to draw.
#pragma once

#include <d3dx9.h>

#include <vector>

namespace platform::d3dx9 {

// `indices` holds three vertex ids (below `vertexCount`) per face; returns
// the faces in drawing order (each face once).
std::vector<DWORD> CacheFriendlyFaceOrder(const DWORD* indices, DWORD faceCount, DWORD vertexCount);

}  // namespace platform::d3dx9
