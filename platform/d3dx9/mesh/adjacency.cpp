/*
 * Finds the face across each edge of a mesh, counting vertices at nearly the same position as one.
 * GenerateAdjacency reads positions and indices, has PointRepresentatives group the vertices
 * through a grid and union-find, and hands the groups to AdjacencyFromIndices, which pairs
 * directed edges. The representatives are indexed by vertex number, so positions and indices must
 * come from the same mesh.
 */
#include "platform/d3dx9/mesh/adjacency.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <numeric>
#include <unordered_map>

#include "platform/d3dx9/mesh/mesh.h"

namespace platform::d3dx9 {
namespace {

DWORD Find(std::vector<DWORD>& parent, DWORD v) {
  while (parent[v] != v) {
    // Path halving: v is pointed at its grandparent on the way up, which shortens later searches.
    parent[v] = parent[parent[v]];
    v = parent[v];
  }
  return v;
}

void Join(std::vector<DWORD>& parent, DWORD a, DWORD b) {
  a = Find(parent, a);
  b = Find(parent, b);
  if (a == b) return;
  // The lower root wins, so a group's root is its lowest-numbered vertex, the one callers get as
  // its representative.
  if (a < b) parent[b] = a;
  else parent[a] = b;
}

std::uint64_t EdgeKey(DWORD from, DWORD to) { return (static_cast<std::uint64_t>(from) << 32) | to; }

}  // namespace

HRESULT ReadPositions(Mesh& mesh, std::vector<D3DXVECTOR3>& positions) {
  const D3DVERTEXELEMENT9* element = FindElement(mesh.Elements(), D3DDECLUSAGE_POSITION, 0);
  if (element == nullptr) return D3DERR_INVALIDCALL;
  std::vector<BYTE> bytes;
  const HRESULT result = mesh.ReadVertices(bytes);
  if (FAILED(result)) return result;
  const DWORD stride = mesh.GetNumBytesPerVertex(), count = mesh.GetNumVertices();
  positions.resize(count);
  for (DWORD v = 0; v < count; ++v) {
    float value[4];
    ReadElement(element->Type, bytes.data() + static_cast<size_t>(v) * stride + element->Offset, value);
    positions[v] = D3DXVECTOR3(value[0], value[1], value[2]);
  }
  return D3D_OK;
}

std::vector<DWORD> PointRepresentatives(const std::vector<D3DXVECTOR3>& positions, float epsilon) {
  const DWORD count = static_cast<DWORD>(positions.size());
  std::vector<DWORD> parent(count);
  std::iota(parent.begin(), parent.end(), 0);
  // Positions fall into cells epsilon wide (exact positions for epsilon 0),
  // so a vertex is compared only with those of its own and the 26
  // neighbouring cells.
  double cell = epsilon > 0.0f ? static_cast<double>(epsilon) : 0.0;
  for (const D3DXVECTOR3& p : positions) {
    const double widest = std::max({std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
    // One coordinate too large for the cell width switches the whole mesh to exact matching, for
    // example 2e9 with epsilon 1e-6. The bound keeps the cell numbers well within std::int64_t,
    // and testing cell first avoids dividing by zero.
    if (!std::isfinite(widest) || (cell > 0.0 && widest / cell > 1e15)) cell = 0.0;
  }
  struct Cell {
    std::int64_t x, y, z;
    bool operator==(const Cell&) const = default;
  };
  struct CellHash {
    size_t operator()(const Cell& c) const {
      return static_cast<size_t>(c.x * 73856093ll ^ c.y * 19349663ll ^ c.z * 83492791ll);
    }
  };
  auto cellOf = [&](const D3DXVECTOR3& p) {
    if (cell == 0.0) {
      // Exact: the bit patterns, with -0 read as +0.
      auto bits = [](float f) {
        if (f == 0.0f) f = 0.0f;
        std::uint32_t u;
        std::memcpy(&u, &f, 4);
        return static_cast<std::int64_t>(u);
      };
      return Cell{bits(p.x), bits(p.y), bits(p.z)};
    }
    return Cell{static_cast<std::int64_t>(std::floor(p.x / cell)), static_cast<std::int64_t>(std::floor(p.y / cell)),
                static_cast<std::int64_t>(std::floor(p.z / cell))};
  };
  std::unordered_map<Cell, std::vector<DWORD>, CellHash> cells;
  cells.reserve(count);
  // Added in ascending order, so front() below is the lowest vertex of its cell.
  for (DWORD v = 0; v < count; ++v) cells[cellOf(positions[v])].push_back(v);
  if (cell == 0.0) {  // every member of a cell has the same position
    for (auto& [key, members] : cells)
      for (DWORD other : members) parent[other] = members.front();
    return parent;
  }
  const float e = static_cast<float>(cell);
  const int reach = 1;
  for (DWORD v = 0; v < count; ++v) {
    const D3DXVECTOR3& p = positions[v];
    const Cell home = cellOf(p);
    for (int dx = -reach; dx <= reach; ++dx)
      for (int dy = -reach; dy <= reach; ++dy)
        for (int dz = -reach; dz <= reach; ++dz) {
          auto found = cells.find(Cell{home.x + dx, home.y + dy, home.z + dz});
          if (found == cells.end()) continue;
          for (DWORD other : found->second) {
            if (other <= v) continue;
            const D3DXVECTOR3& q = positions[other];
            // Each coordinate is tested by itself, and matches chain: with epsilon 1, x values 0,
            // 0.8 and 1.6 form one group, though the ends are 1.6 apart.
            if (std::fabs(q.x - p.x) <= e && std::fabs(q.y - p.y) <= e && std::fabs(q.z - p.z) <= e)
              Join(parent, v, other);
          }
        }
  }
  // Join redirects only a root, so other entries may still point partway up; this sets each one to
  // its root.
  for (DWORD v = 0; v < count; ++v) parent[v] = Find(parent, v);
  return parent;
}

void AdjacencyFromIndices(const std::vector<DWORD>& indices, const std::vector<DWORD>& reps, DWORD* adjacency) {
  const size_t faces = indices.size() / 3;
  std::fill(adjacency, adjacency + faces * 3, 0xFFFFFFFFu);
  auto rep = [&](DWORD index) { return index < reps.size() ? reps[index] : index; };
  // Directed edges waiting for their partner, by (from, to).
  std::unordered_multimap<std::uint64_t, DWORD> open;
  open.reserve(indices.size());
  for (size_t f = 0; f < faces; ++f) {
    for (int k = 0; k < 3; ++k) {
      const DWORD a = rep(indices[f * 3 + k]), b = rep(indices[f * 3 + (k + 1) % 3]);
      if (a == b) continue;  // a collapsed edge has no neighbour
      // Faces wound the same way run a shared edge in opposite directions, so the partner is the
      // reverse edge. With faces (0, 1, 2) and (2, 1, 3), edge 1 to 2 waits as slot 1 until face 1
      // brings 2 to 1 as slot 3; then adjacency[1] = 1 and adjacency[3] = 0.
      auto partner = open.find(EdgeKey(b, a));
      if (partner != open.end()) {
        const DWORD slot = partner->second;
        adjacency[slot] = static_cast<DWORD>(f);
        adjacency[f * 3 + k] = slot / 3;
        // A paired edge is used up: a third face on it finds no partner unless another reverse
        // edge is waiting.
        open.erase(partner);
      } else {
        open.emplace(EdgeKey(a, b), static_cast<DWORD>(f * 3 + k));
      }
    }
  }
}

HRESULT WINAPI Mesh::GenerateAdjacency(FLOAT epsilon, DWORD* adjacency) try {
  if (adjacency == nullptr || epsilon < 0.0f) return D3DERR_INVALIDCALL;
  std::vector<D3DXVECTOR3> positions;
  std::vector<DWORD> indices;
  // Both reads come before adjacency is touched, so a failed read leaves the caller's array as it
  // was.
  HRESULT result = ReadPositions(*this, positions);
  if (SUCCEEDED(result)) result = ReadIndices(indices);
  if (FAILED(result)) return result;
  AdjacencyFromIndices(indices, PointRepresentatives(positions, epsilon), adjacency);
  return D3D_OK;
} catch (const std::bad_alloc&) {
  return E_OUTOFMEMORY;  // memory ran out: a result, never an exception across the API
}

}  // namespace platform::d3dx9
