// Vertex layouts: declaration element types, FVF codes and declarations,
// and reading or writing one element of any type as four floats.
#pragma once

#include <d3dx9.h>

#include <vector>

namespace platform::d3dx9 {

using Declaration = std::vector<D3DVERTEXELEMENT9>;  // without the end record

// Bytes of one element of `type`; 0 for an unknown type.
UINT DeclTypeSize(BYTE type);

// The elements up to (not including) the end record; false when there is
// no end record within MAX_FVF_DECL_SIZE or an element is invalid.
bool ReadDeclaration(const D3DVERTEXELEMENT9* elements, Declaration& out);

// Stream-0 vertex size of a declaration.
UINT VertexSize(const Declaration& declaration);

// The element of that usage and usage index, or null.
const D3DVERTEXELEMENT9* FindElement(const Declaration& declaration, BYTE usage, BYTE usageIndex);

// Reads an element as (x, y, z, w); components the type lacks read as
// (0, 0, 0, 1). Writes the first components of `value` the type holds.
void ReadElement(BYTE type, const BYTE* from, float* value);
void WriteElement(BYTE type, const float* value, BYTE* to);

}  // namespace platform::d3dx9
