// Reading a mesh back for checks: vertices element by element, indices,
// attributes, and the triangles as position triples.
#pragma once

#include <d3dx9.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace mesh_reader {

// Takes a snapshot of a mesh in plain vectors, so that a test can compare its state before and
// after a call. Read copies the declaration, vertices, indices and attributes, one lock at a time,
// and the accessors then walk from face to index to vertex to the bytes at the declared offset.
// FaceSet builds on those accessors to compare triangles whatever their order or numbering.
// Nothing checks ranges, so faces, corners and vertices must exist.
struct Contents {
  std::vector<D3DVERTEXELEMENT9> declaration;
  DWORD stride = 0;
  std::vector<BYTE> vertices;
  std::vector<DWORD> indices;
  std::vector<DWORD> attributes;

  const D3DVERTEXELEMENT9* Find(BYTE usage, BYTE index = 0) const {
    for (const D3DVERTEXELEMENT9& e : declaration)
      if (e.Usage == usage && e.UsageIndex == index) return &e;
    return nullptr;
  }
  D3DXVECTOR3 Vector3(DWORD vertex, BYTE usage) const {
    const D3DVERTEXELEMENT9* e = Find(usage);
    D3DXVECTOR3 v(0, 0, 0);
    // Twelve bytes are copied whatever the element's declared type, so the element must be three
    // floats. With stride 24 and offset 12, vertex 2 is read from byte 60; a missing usage gives
    // zero.
    if (e) std::memcpy(&v, vertices.data() + vertex * stride + e->Offset, 12);
    return v;
  }
  D3DXVECTOR3 Position(DWORD vertex) const { return Vector3(vertex, D3DDECLUSAGE_POSITION); }
  D3DXVECTOR3 Corner(DWORD face, int k) const { return Position(indices[face * 3 + k]); }
  DWORD Faces() const { return static_cast<DWORD>(attributes.size()); }
};

inline Contents Read(ID3DXMesh* mesh) {
  Contents c;
  D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE];
  EXPECT_EQ(mesh->GetDeclaration(declaration), D3D_OK);
  for (int i = 0; declaration[i].Stream != 0xFF; ++i) c.declaration.push_back(declaration[i]);
  c.stride = mesh->GetNumBytesPerVertex();
  void* data = nullptr;
  EXPECT_EQ(mesh->LockVertexBuffer(D3DLOCK_READONLY, &data), D3D_OK);
  c.vertices.assign(static_cast<BYTE*>(data), static_cast<BYTE*>(data) + mesh->GetNumVertices() * c.stride);
  mesh->UnlockVertexBuffer();
  EXPECT_EQ(mesh->LockIndexBuffer(D3DLOCK_READONLY, &data), D3D_OK);
  // The index width follows the mesh's options; reading 16-bit indices as DWORDs would fuse two
  // into one.
  const bool wide = (mesh->GetOptions() & D3DXMESH_32BIT) != 0;
  for (DWORD i = 0; i < mesh->GetNumFaces() * 3; ++i)
    c.indices.push_back(wide ? static_cast<DWORD*>(data)[i] : static_cast<WORD*>(data)[i]);
  mesh->UnlockIndexBuffer();
  DWORD* attributes = nullptr;
  EXPECT_EQ(mesh->LockAttributeBuffer(D3DLOCK_READONLY, &attributes), D3D_OK);
  c.attributes.assign(attributes, attributes + mesh->GetNumFaces());
  mesh->UnlockAttributeBuffer();
  return c;
}

// Each face as its three positions (rotated so the smallest comes first,
// winding kept) with its attribute, sorted: equal sets mean the same faces.
using Face = std::pair<std::array<float, 9>, DWORD>;
inline std::vector<Face> FaceSet(const Contents& c) {
  std::vector<Face> faces;
  for (DWORD f = 0; f < c.Faces(); ++f) {
    std::array<std::array<float, 3>, 3> corners;
    for (int k = 0; k < 3; ++k) {
      const D3DXVECTOR3 p = c.Corner(f, k);
      corners[k] = {p.x, p.y, p.z};
    }
    // Corners compare by x, then y, then z. If corner 2 is smallest, the order becomes 2, 0, 1, a
    // rotation that leaves the winding alone.
    const int first = static_cast<int>(std::min_element(corners.begin(), corners.end()) - corners.begin());
    Face face;
    for (int k = 0; k < 3; ++k)
      for (int i = 0; i < 3; ++i) face.first[k * 3 + i] = corners[(first + k) % 3][i];
    face.second = c.attributes[f];
    faces.push_back(face);
  }
  std::sort(faces.begin(), faces.end());
  return faces;
}

}  // namespace mesh_reader
