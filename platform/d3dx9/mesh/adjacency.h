// Faces that share an edge, with vertices at (nearly) the same position
// counted as one.
#pragma once

#include <d3dx9.h>

#include <vector>

namespace platform::d3dx9 {

class Mesh;

// The positions of the mesh's vertices (its POSITION element, as floats).
HRESULT ReadPositions(Mesh& mesh, std::vector<D3DXVECTOR3>& positions);

// For each vertex, the lowest-numbered vertex whose position is within
// `epsilon` of it in every coordinate, through chains of such vertices.
std::vector<DWORD> PointRepresentatives(const std::vector<D3DXVECTOR3>& positions, float epsilon);

// Three entries per face: the face across edge (v0 v1), (v1 v2), (v2 v0),
// 0xFFFFFFFF where there is none. An edge pairs with one opposite edge.
void AdjacencyFromIndices(const std::vector<DWORD>& indices, const std::vector<DWORD>& representatives,
                          DWORD* adjacency);

}  // namespace platform::d3dx9
