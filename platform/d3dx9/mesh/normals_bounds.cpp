// Vertex normals, bounding sphere and box.
#include <algorithm>
#include <cmath>
#include <new>
#include <numeric>

#include "platform/d3dx9/mesh/adjacency.h"
#include "platform/d3dx9/mesh/mesh.h"

namespace {

using platform::d3dx9::Mesh;

// Finds the representative of v's group, a vertex that is its own parent. Each step also points v
// at its grandparent, which shortens later searches.
DWORD Root(std::vector<DWORD>& parent, DWORD v) {
  while (parent[v] != v) v = parent[v] = parent[parent[v]];
  return v;
}

// Vertices that stand for the same point: across every edge that the
// adjacency names, the neighbour's corners at the edge's positions.
std::vector<DWORD> SharedCorners(const std::vector<DWORD>& indices, const std::vector<D3DXVECTOR3>& positions,
                                 const DWORD* adjacency, DWORD faces) {
  std::vector<DWORD> parent(positions.size());
  std::iota(parent.begin(), parent.end(), 0);
  // Each vertex is its own group so far. Without adjacency it stays that way, and normals blend
  // just where faces use the same vertex index.
  if (adjacency == nullptr) return parent;
  for (DWORD f = 0; f < faces; ++f)
    for (int k = 0; k < 3; ++k) {
      const DWORD g = adjacency[f * 3 + k];
      // Skips edges without a neighbour, marked 0xFFFFFFFF, along with any other face number out
      // of range.
      if (g >= faces) continue;
      for (int e = 0; e < 2; ++e) {
        // Edge k runs from corner k to the next one, so edge 2 joins corners 2 and 0.
        const DWORD v = indices[f * 3 + (k + e) % 3];
        for (int c = 0; c < 3; ++c) {
          const DWORD w = indices[g * 3 + c];
          // Exact equality of coordinates: this joins vertices that were split for their other
          // components but sit at the same point.
          if (positions[w] == positions[v]) {
            const DWORD a = Root(parent, v), b = Root(parent, w);
            // The lower index becomes the root: joining 5 and 2 makes 2 the parent of 5.
            if (a != b) parent[std::max(a, b)] = std::min(a, b);
          }
        }
      }
    }
  // Flattens the groups, so the caller finds a representative with a single lookup.
  for (DWORD v = 0; v < parent.size(); ++v) parent[v] = Root(parent, v);
  return parent;
}

float Angle(const D3DXVECTOR3& from, const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
  D3DXVECTOR3 u = a - from, w = b - from;
  D3DXVec3Normalize(&u, &u);
  D3DXVec3Normalize(&w, &w);
  // Rounding can push the dot product of two unit vectors slightly past 1, where acos would return
  // NaN.
  return std::acos(std::clamp(D3DXVec3Dot(&u, &w), -1.0f, 1.0f));
}

}  // namespace

HRESULT WINAPI D3DXComputeNormals(LPD3DXBASEMESH baseMesh, const DWORD* adjacency) try {
  using namespace platform::d3dx9;
  Mesh* mesh = baseMesh ? AsMesh(baseMesh) : nullptr;
  if (mesh == nullptr) return D3DERR_INVALIDCALL;
  const D3DVERTEXELEMENT9* normal = FindElement(mesh->Elements(), D3DDECLUSAGE_NORMAL, 0);
  if (normal == nullptr) return D3DERR_INVALIDCALL;
  std::vector<D3DXVECTOR3> positions;
  std::vector<DWORD> indices;
  HRESULT result = ReadPositions(*mesh, positions);
  if (SUCCEEDED(result)) result = mesh->ReadIndices(indices);
  if (FAILED(result)) return result;
  const DWORD faces = mesh->GetNumFaces(), count = mesh->GetNumVertices();
  // Has to come before SharedCorners and the summing loop, which use the indices as subscripts
  // without a test.
  for (DWORD index : indices)
    if (index >= count) return D3DXERR_INVALIDMESH;

  const std::vector<DWORD> point = SharedCorners(indices, positions, adjacency, faces);
  std::vector<D3DXVECTOR3> sums(count, D3DXVECTOR3(0, 0, 0));
  for (DWORD f = 0; f < faces; ++f) {
    const DWORD* v = &indices[f * 3];
    const D3DXVECTOR3 e1 = positions[v[1]] - positions[v[0]], e2 = positions[v[2]] - positions[v[0]];
    D3DXVECTOR3 n;
    D3DXVec3Cross(&n, &e1, &e2);
    // Unit length takes the triangle's area out of the weighting and leaves the corner angle. A
    // square side cut into two triangles then adds 45 + 45 degrees at a cut corner, the same as 90
    // at an uncut one.
    D3DXVec3Normalize(&n, &n);
    for (int k = 0; k < 3; ++k) {
      const float weight = Angle(positions[v[k]], positions[v[(k + 1) % 3]], positions[v[(k + 2) % 3]]);
      // Summed under the group's representative; the write loop reads the same slot for each
      // member, so split vertices end up with equal normals.
      sums[point[v[k]]] += n * weight;
    }
  }
  std::vector<BYTE> bytes;
  result = mesh->ReadVertices(bytes);
  if (FAILED(result)) return result;
  const DWORD stride = mesh->GetNumBytesPerVertex();
  for (DWORD v = 0; v < count; ++v) {
    D3DXVECTOR3 n;
    D3DXVec3Normalize(&n, &sums[point[v]]);
    const float value[4] = {n.x, n.y, n.z, 0.0f};
    // Changes the normal's bytes alone; the rest of each vertex goes back as it was read.
    WriteElement(normal->Type, value, bytes.data() + static_cast<size_t>(v) * stride + normal->Offset);
  }
  return mesh->WriteVertices(bytes);
} catch (const std::bad_alloc&) {
  return E_OUTOFMEMORY;  // memory ran out: a result, never an exception across the API
}

namespace {

const D3DXVECTOR3& At(const D3DXVECTOR3* first, DWORD stride, DWORD i) {
  return *reinterpret_cast<const D3DXVECTOR3*>(reinterpret_cast<const BYTE*>(first) + static_cast<size_t>(i) * stride);
}

}  // namespace

HRESULT WINAPI D3DXComputeBoundingSphere(const D3DXVECTOR3* first, DWORD count, DWORD stride, D3DXVECTOR3* centre,
                                         FLOAT* radius) {
  if (first == nullptr || centre == nullptr || radius == nullptr || count == 0 || stride < sizeof(float) * 3)
    return D3DERR_INVALIDCALL;
  // The centre is the mean of the positions; the radius reaches the farthest.
  D3DXVECTOR3 sum(0, 0, 0);
  for (DWORD i = 0; i < count; ++i) sum += At(first, stride, i);
  // The mean is not the midpoint of the extent: points at x = 0, 0 and 3 give centre 1 and radius
  // 2.
  const D3DXVECTOR3 mean = sum / static_cast<float>(count);
  float farthest = 0.0f;
  for (DWORD i = 0; i < count; ++i) {
    const D3DXVECTOR3 d = At(first, stride, i) - mean;
    // Squared lengths are enough for comparing, which leaves one square root for the end.
    farthest = std::max(farthest, D3DXVec3LengthSq(&d));
  }
  *centre = mean;
  *radius = std::sqrt(farthest);
  return D3D_OK;
}

HRESULT WINAPI D3DXComputeBoundingBox(const D3DXVECTOR3* first, DWORD count, DWORD stride, D3DXVECTOR3* min,
                                      D3DXVECTOR3* max) {
  if (first == nullptr || min == nullptr || max == nullptr || count == 0 || stride < sizeof(float) * 3)
    return D3DERR_INVALIDCALL;
  // Seeded from a real point, which the count check guarantees. Starting from zero would pull the
  // origin into a box that does not contain it.
  D3DXVECTOR3 low = At(first, stride, 0), high = low;
  for (DWORD i = 1; i < count; ++i) {
    D3DXVec3Minimize(&low, &low, &At(first, stride, i));
    D3DXVec3Maximize(&high, &high, &At(first, stride, i));
  }
  *min = low;
  *max = high;
  return D3D_OK;
}
