// Vertex layouts: the sizes of declaration types, an FVF as the
// declaration it stands for, and a declaration back to its FVF.
//
// The front turns every FVF into a declaration, so drivers bind one kind
// of vertex layout only. Also the one place that says how many vertices a
// draw of `count` primitives consumes.
#pragma once

#include <d3d9.h>

#include <vector>

namespace platform::d3d9 {

// Bytes of one element of `type`; 0 for D3DDECLTYPE_UNUSED and unknown types.
UINT DeclTypeSize(BYTE type);

// The declaration of `fvf`, end record included. False for an FVF that
// names no position, a reserved bit or more than eight coordinate sets.
bool DeclarationFromFvf(DWORD fvf, std::vector<D3DVERTEXELEMENT9>* elements);

// The FVF that `elements` (end record included) spells, or 0 when no FVF
// gives that exact layout (several streams, other types or orders).
DWORD FvfFromDeclaration(const std::vector<D3DVERTEXELEMENT9>& elements);

// Vertices (or indices) that `count` primitives of `type` consume; 0 for an
// unknown type or a count of 0.
UINT VerticesForPrimitives(D3DPRIMITIVETYPE type, UINT count);

}  // namespace platform::d3d9
