// D3DXCreateSphere and D3DXCreateBox: position and normal meshes.
#include <cmath>
#include <cstring>
#include <new>

#include "platform/d3dx9/mesh/mesh.h"

namespace {

// Build copies an array of these byte for byte into the mesh, so the layout has to match
// D3DFVF_XYZ | D3DFVF_NORMAL: position first, then normal, six floats in 24 bytes.
struct Vertex {
  D3DXVECTOR3 position;
  D3DXVECTOR3 normal;
};

// Creates the mesh, writes vertices then indices, and builds adjacency when the caller asks for
// it. The out pointers are set on the success path alone, so after a failure they keep the nulls
// the callers stored.
HRESULT Build(IDirect3DDevice9* device, const std::vector<Vertex>& vertices, const std::vector<DWORD>& indices,
              LPD3DXMESH* meshOut, LPD3DXBUFFER* adjacencyOut) {
  using namespace platform::d3dx9;
  const DWORD faces = static_cast<DWORD>(indices.size() / 3);
  // Indices need 32 bits once there are more than 65535 vertices: a sphere of 300 slices and 300
  // stacks has 2 + 299 * 300 = 89702.
  const DWORD options = D3DXMESH_MANAGED | (vertices.size() > 0xFFFF ? D3DXMESH_32BIT : 0);
  LPD3DXMESH created = nullptr;
  HRESULT result = D3DXCreateMeshFVF(faces, static_cast<DWORD>(vertices.size()), options,
                                     D3DFVF_XYZ | D3DFVF_NORMAL, device, &created);
  if (FAILED(result)) return result;
  Mesh* mesh = AsMesh(created);
  std::vector<BYTE> bytes(vertices.size() * sizeof(Vertex));
  std::memcpy(bytes.data(), vertices.data(), bytes.size());
  result = mesh->WriteVertices(bytes);
  if (SUCCEEDED(result)) result = mesh->WriteIndices(indices);
  LPD3DXBUFFER adjacency = nullptr;
  if (SUCCEEDED(result) && adjacencyOut) {
    result = D3DXCreateBuffer(faces * 3 * sizeof(DWORD), &adjacency);
    if (SUCCEEDED(result))
      result = mesh->GenerateAdjacency(0.0f, static_cast<DWORD*>(adjacency->GetBufferPointer()));
  }
  // The mesh exists by now, and perhaps the adjacency buffer; neither reaches the caller on
  // failure, so both are released here.
  if (FAILED(result)) {
    if (adjacency) adjacency->Release();
    created->Release();
    return result;
  }
  if (adjacencyOut) *adjacencyOut = adjacency;
  *meshOut = created;
  return D3D_OK;
}

}  // namespace

HRESULT WINAPI D3DXCreateSphere(LPDIRECT3DDEVICE9 device, FLOAT radius, UINT slices, UINT stacks,
                                LPD3DXMESH* meshOut, LPD3DXBUFFER* adjacencyOut) try {
  if (meshOut) *meshOut = nullptr;
  if (adjacencyOut) *adjacencyOut = nullptr;
  // Written as !(radius >= 0) so that NaN is refused along with negative values; zero passes. The
  // upper limits hold the face count to 2 * 4096 * 4095 = 33546240, well inside a DWORD.
  if (device == nullptr || meshOut == nullptr || !(radius >= 0.0f) || slices < 2 || stacks < 2 ||
      slices > 4096 || stacks > 4096)
    return D3DERR_INVALIDCALL;
  // A pole vertex at each end (+z, then -z), rings between them; the faces
  // wind clockwise seen from outside.
  std::vector<Vertex> vertices;
  std::vector<DWORD> indices;
  vertices.push_back({{0, 0, radius}, {0, 0, 1}});
  for (UINT stack = 1; stack < stacks; ++stack) {
    const float theta = D3DX_PI * static_cast<float>(stack) / static_cast<float>(stacks);
    for (UINT slice = 0; slice < slices; ++slice) {
      const float phi = 2.0f * D3DX_PI * static_cast<float>(slice) / static_cast<float>(slices);
      const D3DXVECTOR3 n(std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta));
      vertices.push_back({n * radius, n});
    }
  }
  vertices.push_back({{0, 0, -radius}, {0, 0, -1}});
  const DWORD bottom = static_cast<DWORD>(vertices.size() - 1);
  // Rings count from 1 because vertex 0 is the +z pole, and the modulo closes each ring. With 8
  // slices, ring(2, 8) = 1 + 8 + 0 = 9, the same vertex as ring(2, 0).
  auto ring = [&](UINT stack, UINT slice) { return 1 + (stack - 1) * slices + slice % slices; };
  for (UINT slice = 0; slice < slices; ++slice) indices.insert(indices.end(), {0, ring(1, slice), ring(1, slice + 1)});
  // With two stacks there is a single ring, so this loop adds nothing and the two pole fans make
  // up the whole mesh.
  for (UINT stack = 1; stack + 1 < stacks; ++stack)
    for (UINT slice = 0; slice < slices; ++slice) {
      const DWORD a = ring(stack, slice), b = ring(stack, slice + 1), c = ring(stack + 1, slice),
                  d = ring(stack + 1, slice + 1);
      indices.insert(indices.end(), {a, c, b, b, c, d});
    }
  // The higher slice comes first, the reverse of the top fan, which keeps the winding clockwise
  // from outside at the opposite pole.
  for (UINT slice = 0; slice < slices; ++slice)
    indices.insert(indices.end(), {bottom, ring(stacks - 1, slice + 1), ring(stacks - 1, slice)});
  return Build(device, vertices, indices, meshOut, adjacencyOut);
} catch (const std::bad_alloc&) {
  return E_OUTOFMEMORY;  // memory ran out: a result, never an exception across the API
}

HRESULT WINAPI D3DXCreateBox(LPDIRECT3DDEVICE9 device, FLOAT width, FLOAT height, FLOAT depth, LPD3DXMESH* meshOut,
                             LPD3DXBUFFER* adjacencyOut) try {
  if (meshOut) *meshOut = nullptr;
  if (adjacencyOut) *adjacencyOut = nullptr;
  if (device == nullptr || meshOut == nullptr || !(width >= 0.0f) || !(height >= 0.0f) || !(depth >= 0.0f))
    return D3DERR_INVALIDCALL;
  const D3DXVECTOR3 half(width / 2, height / 2, depth / 2);
  // Each side: its normal and two axes along it with u x v = -normal, so
  // the corners (-u-v, -u+v, +u+v, +u-v) run clockwise seen from outside.
  struct Side {
    D3DXVECTOR3 normal, u, v;
  } sides[] = {
      {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}, {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
      {{0, -1, 0}, {-1, 0, 0}, {0, 0, 1}}, {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
  };
  std::vector<Vertex> vertices;
  std::vector<DWORD> indices;
  // Sides do not share corners, since each needs its own normal: 6 * 4 = 24 vertices and 12 faces.
  for (const Side& side : sides) {
    const DWORD base = static_cast<DWORD>(vertices.size());
    const float su[4] = {-1, -1, 1, 1}, sv[4] = {-1, 1, 1, -1};
    for (int c = 0; c < 4; ++c) {
      // Each component of unit is -1 or 1. For the first side and c = 0 it is (-1, 0, 0) - (0, 0,
      // -1) - (0, 1, 0) = (-1, -1, 1), which a 2 x 4 x 6 box scales to (-1, -2, 3).
      const D3DXVECTOR3 unit = side.normal + side.u * su[c] + side.v * sv[c];
      vertices.push_back({D3DXVECTOR3(unit.x * half.x, unit.y * half.y, unit.z * half.z), side.normal});
    }
    indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  }
  return Build(device, vertices, indices, meshOut, adjacencyOut);
} catch (const std::bad_alloc&) {
  return E_OUTOFMEMORY;  // memory ran out: a result, never an exception across the API
}
