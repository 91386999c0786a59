// A face order that reuses recently shaded vertices: the demo's mesh goes
// through D3DXMESHOPT_VERTEXCACHE when it loads, so the baseline draws its
// faces in such an order too, not in the file's. The classic greedy method
// (Forsyth's linear-speed vertex cache optimisation): emit next the face
// whose corners score highest, a corner scoring by its place in a
// simulated 32-entry cache and by how few faces still use it.
#pragma once

#include <vector>

namespace raw_gl {

// `indices` (three per face, below `vertexCount`) reordered face by face.
std::vector<unsigned> VertexCacheOrder(const std::vector<unsigned>& indices, unsigned vertexCount);

}  // namespace raw_gl
