// What xmesh prints about a loaded mesh, and the names of result codes.
#pragma once

#include <d3dx9.h>

#include <cstdio>

namespace xmesh {

// "D3DXERR_INVALIDDATA", ...; "unknown" for a code without a name here.
const char* ResultName(HRESULT result);

// The FVF's components: "XYZ | NORMAL | TEX1"; "none" for 0.
void PrintFvf(std::FILE* out, DWORD fvf);

// Counts, FVF, materials, attribute table and bounding box.
HRESULT PrintMesh(std::FILE* out, ID3DXMesh* mesh, const D3DXMATERIAL* materials, DWORD materialCount);

}  // namespace xmesh
