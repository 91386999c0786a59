// The meshes of a .x document, merged into one set of triangles: every
// Mesh of the file (at the top, inside Frames, or referenced from Frames)
// transformed by its frames' matrices, its polygons triangulated as fans,
// vertices split where one position carries different normals, materials
// in order.
#pragma once

#include <d3dx9.h>

#include <string>
#include <vector>

#include "platform/d3dx9/mesh/vertex_format.h"
#include "platform/d3dx9/xfile/x_document.h"

namespace platform::d3dx9::xfile {

struct LoadedMaterial {
  D3DMATERIAL9 material{};
  bool hasTexture = false;
  std::string texture;
};

struct LoadedMesh {
  Declaration declaration;         // POSITION, [NORMAL], [COLOR0], [TEXCOORD0], then DeclData/FVFData elements
  UINT stride = 0;
  std::vector<BYTE> vertices;      // stride bytes each
  std::vector<DWORD> indices;      // three per triangle
  std::vector<DWORD> attributes;   // one per triangle
  std::vector<LoadedMaterial> materials;
  DWORD VertexCount() const { return stride ? static_cast<DWORD>(vertices.size() / stride) : 0; }
};

// The most the meshes of one file may make, in bytes of source meshes and
// of merged vertices, however often frames reference a mesh.
constexpr std::size_t kMaxMeshBytes = std::size_t{512} << 20;

// D3DXERR_INVALIDDATA when the members contradict each other (counts larger
// than the data, indices out of range), D3DXERR_LOADEDMESHASNODATA when the
// file holds no triangles, E_OUTOFMEMORY past kMaxMeshBytes.
HRESULT BuildMesh(const XDocument& document, LoadedMesh& mesh);

}  // namespace platform::d3dx9::xfile
