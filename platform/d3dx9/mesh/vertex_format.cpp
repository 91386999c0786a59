/*
 * Describes vertex layouts and converts single vertex elements between their packed storage and
 * four floats. A table of type sizes underlies the rest: a declaration is validated against it
 * while being copied into a vector, and vertex sizes are computed from it. The second half turns
 * FVF codes into declarations by appending packed elements in a fixed order, and turns
 * declarations back into codes by matching elements in that same order, then rebuilding the
 * declaration and comparing. The functions share no mutable state, so they can be called in any
 * order.
 */
#include "platform/d3dx9/mesh/vertex_format.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

namespace platform::d3dx9 {
namespace {

struct TypeInfo {
  BYTE type;
  UINT size;
};

// A type absent from this table has size 0, which ReadDeclaration takes as invalid. A type added
// here also needs a case in ReadElement and in WriteElement; without one it reads as (0, 0, 0, 1)
// and writes nothing.
constexpr TypeInfo kTypes[] = {
    {D3DDECLTYPE_FLOAT1, 4},    {D3DDECLTYPE_FLOAT2, 8},    {D3DDECLTYPE_FLOAT3, 12},    {D3DDECLTYPE_FLOAT4, 16},
    {D3DDECLTYPE_D3DCOLOR, 4},  {D3DDECLTYPE_UBYTE4, 4},    {D3DDECLTYPE_SHORT2, 4},     {D3DDECLTYPE_SHORT4, 8},
    {D3DDECLTYPE_UBYTE4N, 4},   {D3DDECLTYPE_SHORT2N, 4},   {D3DDECLTYPE_SHORT4N, 8},    {D3DDECLTYPE_USHORT2N, 4},
    {D3DDECLTYPE_USHORT4N, 8},  {D3DDECLTYPE_UDEC3, 4},     {D3DDECLTYPE_DEC3N, 4},      {D3DDECLTYPE_FLOAT16_2, 4},
    {D3DDECLTYPE_FLOAT16_4, 8},
};

// The comparison is false for NaN, so NaN becomes 0 here and -1 in Signed. The integer casts in
// WriteElement rely on this, because converting an out-of-range float is undefined.
float Unit(float v) { return v > 0.0f ? std::min(v, 1.0f) : 0.0f; }
float Signed(float v) { return v > -1.0f ? std::min(v, 1.0f) : -1.0f; }

// Copies through memcpy because an element may start at an offset that is not aligned for T. The
// index counts values of T, not bytes.
template <typename T>
T Get(const BYTE* from, int index) {
  T value;
  std::memcpy(&value, from + index * static_cast<int>(sizeof(T)), sizeof(T));
  return value;
}

template <typename T>
void Put(BYTE* to, int index, T value) {
  std::memcpy(to + index * static_cast<int>(sizeof(T)), &value, sizeof(T));
}

}  // namespace

UINT DeclTypeSize(BYTE type) {
  for (const TypeInfo& info : kTypes)
    if (info.type == type) return info.size;
  return 0;
}

// The output is cleared first and filled while reading, so after a false return it may hold the
// elements that came before the bad one.
bool ReadDeclaration(const D3DVERTEXELEMENT9* elements, Declaration& out) {
  out.clear();
  if (elements == nullptr) return false;
  for (UINT i = 0; i < MAX_FVF_DECL_SIZE; ++i) {
    const D3DVERTEXELEMENT9& e = elements[i];
    // The end record has to be recognised before the type check: its type is D3DDECLTYPE_UNUSED,
    // which has size 0 and would be rejected below.
    if (e.Stream == 0xFF) return true;
    if (DeclTypeSize(e.Type) == 0 || e.Usage > D3DDECLUSAGE_SAMPLE) return false;
    out.push_back(e);
  }
  return false;
}

// Takes the furthest end of an element instead of a sum, so gaps and elements out of offset order
// are handled: a FLOAT3 at 0 and a D3DCOLOR at 16 give 20 bytes.
UINT VertexSize(const Declaration& declaration) {
  UINT size = 0;
  for (const D3DVERTEXELEMENT9& e : declaration)
    if (e.Stream == 0) size = std::max(size, static_cast<UINT>(e.Offset) + DeclTypeSize(e.Type));
  return size;
}

// The stream is not compared, and the first match wins. The pointer refers into the vector, so it
// lasts only until the declaration is changed or destroyed.
const D3DVERTEXELEMENT9* FindElement(const Declaration& declaration, BYTE usage, BYTE usageIndex) {
  for (const D3DVERTEXELEMENT9& e : declaration)
    if (e.Usage == usage && e.UsageIndex == usageIndex) return &e;
  return nullptr;
}

// The defaults are stored first, then each case overwrites what its type holds. Wider types read
// their extra components and fall through to the narrower type for the rest.
void ReadElement(BYTE type, const BYTE* from, float* v) {
  v[0] = v[1] = v[2] = 0.0f;
  v[3] = 1.0f;
  switch (type) {
    case D3DDECLTYPE_FLOAT4: v[3] = Get<float>(from, 3); [[fallthrough]];
    case D3DDECLTYPE_FLOAT3: v[2] = Get<float>(from, 2); [[fallthrough]];
    case D3DDECLTYPE_FLOAT2: v[1] = Get<float>(from, 1); [[fallthrough]];
    case D3DDECLTYPE_FLOAT1: v[0] = Get<float>(from, 0); return;
    case D3DDECLTYPE_D3DCOLOR:  // A8R8G8B8 in memory as B, G, R, A; read as (r, g, b, a)
      v[0] = from[2] / 255.0f; v[1] = from[1] / 255.0f; v[2] = from[0] / 255.0f; v[3] = from[3] / 255.0f;
      return;
    case D3DDECLTYPE_UBYTE4:
      for (int i = 0; i < 4; ++i) v[i] = from[i];
      return;
    case D3DDECLTYPE_UBYTE4N:
      for (int i = 0; i < 4; ++i) v[i] = from[i] / 255.0f;
      return;
    // The plain integer types keep their numeric value (300 reads as 300.0f); the N types further
    // down are scaled towards the unit range.
    case D3DDECLTYPE_SHORT4: v[2] = Get<std::int16_t>(from, 2); v[3] = Get<std::int16_t>(from, 3); [[fallthrough]];
    case D3DDECLTYPE_SHORT2: v[0] = Get<std::int16_t>(from, 0); v[1] = Get<std::int16_t>(from, 1); return;
    case D3DDECLTYPE_SHORT4N:
      v[2] = Get<std::int16_t>(from, 2) / 32767.0f; v[3] = Get<std::int16_t>(from, 3) / 32767.0f; [[fallthrough]];
    case D3DDECLTYPE_SHORT2N:
      v[0] = Get<std::int16_t>(from, 0) / 32767.0f; v[1] = Get<std::int16_t>(from, 1) / 32767.0f; return;
    case D3DDECLTYPE_USHORT4N:
      v[2] = Get<std::uint16_t>(from, 2) / 65535.0f; v[3] = Get<std::uint16_t>(from, 3) / 65535.0f; [[fallthrough]];
    case D3DDECLTYPE_USHORT2N:
      v[0] = Get<std::uint16_t>(from, 0) / 65535.0f; v[1] = Get<std::uint16_t>(from, 1) / 65535.0f; return;
    case D3DDECLTYPE_FLOAT16_4:
      v[2] = D3DXFloat16BitsTo32(Get<WORD>(from, 2)); v[3] = D3DXFloat16BitsTo32(Get<WORD>(from, 3)); [[fallthrough]];
    case D3DDECLTYPE_FLOAT16_2:
      v[0] = D3DXFloat16BitsTo32(Get<WORD>(from, 0)); v[1] = D3DXFloat16BitsTo32(Get<WORD>(from, 1)); return;
    case D3DDECLTYPE_UDEC3: {
      const std::uint32_t d = Get<std::uint32_t>(from, 0);
      // Three unsigned ten-bit fields with x in the lowest bits. The top two bits are ignored, and
      // v[3] keeps its default of 1.
      v[0] = static_cast<float>(d & 0x3FF); v[1] = static_cast<float>((d >> 10) & 0x3FF);
      v[2] = static_cast<float>((d >> 20) & 0x3FF);
      return;
    }
    case D3DDECLTYPE_DEC3N: {
      const std::uint32_t d = Get<std::uint32_t>(from, 0);
      for (int i = 0; i < 3; ++i) {
        int part = static_cast<int>((d >> (10 * i)) & 0x3FF);
        // Sign-extends the ten-bit field: 0x3FF becomes 1023 - 1024 = -1. The lowest value, 0x200,
        // becomes -512, and -512 / 511 is just under -1, hence the clamp on the next line.
        if (part & 0x200) part -= 0x400;
        v[i] = std::max(static_cast<float>(part) / 511.0f, -1.0f);
      }
      return;
    }
    default: return;
  }
}

// The counterpart of ReadElement, with the same fall-through chains. Values are forced into the
// range of the integer types before conversion, and an unknown type leaves the target bytes
// untouched.
void WriteElement(BYTE type, const float* v, BYTE* to) {
  switch (type) {
    case D3DDECLTYPE_FLOAT4: Put<float>(to, 3, v[3]); [[fallthrough]];
    case D3DDECLTYPE_FLOAT3: Put<float>(to, 2, v[2]); [[fallthrough]];
    case D3DDECLTYPE_FLOAT2: Put<float>(to, 1, v[1]); [[fallthrough]];
    case D3DDECLTYPE_FLOAT1: Put<float>(to, 0, v[0]); return;
    case D3DDECLTYPE_D3DCOLOR:
      // Red goes to byte 2 and blue to byte 0, the reverse of the float order. Adding 0.5 before
      // the cast rounds to nearest: 0.5 gives 127.5 + 0.5 = 128.
      to[2] = static_cast<BYTE>(Unit(v[0]) * 255.0f + 0.5f); to[1] = static_cast<BYTE>(Unit(v[1]) * 255.0f + 0.5f);
      to[0] = static_cast<BYTE>(Unit(v[2]) * 255.0f + 0.5f); to[3] = static_cast<BYTE>(Unit(v[3]) * 255.0f + 0.5f);
      return;
    case D3DDECLTYPE_UBYTE4:
      // Unscaled types are clamped and then truncated, not rounded, so 3.9 is stored as 3.
      for (int i = 0; i < 4; ++i) to[i] = static_cast<BYTE>(std::clamp(v[i], 0.0f, 255.0f));
      return;
    case D3DDECLTYPE_UBYTE4N:
      for (int i = 0; i < 4; ++i) to[i] = static_cast<BYTE>(Unit(v[i]) * 255.0f + 0.5f);
      return;
    case D3DDECLTYPE_SHORT4:
      Put<std::int16_t>(to, 2, static_cast<std::int16_t>(std::clamp(v[2], -32768.0f, 32767.0f)));
      Put<std::int16_t>(to, 3, static_cast<std::int16_t>(std::clamp(v[3], -32768.0f, 32767.0f)));
      [[fallthrough]];
    case D3DDECLTYPE_SHORT2:
      Put<std::int16_t>(to, 0, static_cast<std::int16_t>(std::clamp(v[0], -32768.0f, 32767.0f)));
      Put<std::int16_t>(to, 1, static_cast<std::int16_t>(std::clamp(v[1], -32768.0f, 32767.0f)));
      return;
    case D3DDECLTYPE_SHORT4N:
      // lround is used because the value may be negative, where adding 0.5 and truncating would
      // round the wrong way: -1 gives exactly -32767.
      Put<std::int16_t>(to, 2, static_cast<std::int16_t>(std::lround(Signed(v[2]) * 32767.0f)));
      Put<std::int16_t>(to, 3, static_cast<std::int16_t>(std::lround(Signed(v[3]) * 32767.0f)));
      [[fallthrough]];
    case D3DDECLTYPE_SHORT2N:
      Put<std::int16_t>(to, 0, static_cast<std::int16_t>(std::lround(Signed(v[0]) * 32767.0f)));
      Put<std::int16_t>(to, 1, static_cast<std::int16_t>(std::lround(Signed(v[1]) * 32767.0f)));
      return;
    case D3DDECLTYPE_USHORT4N:
      Put<std::uint16_t>(to, 2, static_cast<std::uint16_t>(Unit(v[2]) * 65535.0f + 0.5f));
      Put<std::uint16_t>(to, 3, static_cast<std::uint16_t>(Unit(v[3]) * 65535.0f + 0.5f));
      [[fallthrough]];
    case D3DDECLTYPE_USHORT2N:
      Put<std::uint16_t>(to, 0, static_cast<std::uint16_t>(Unit(v[0]) * 65535.0f + 0.5f));
      Put<std::uint16_t>(to, 1, static_cast<std::uint16_t>(Unit(v[1]) * 65535.0f + 0.5f));
      return;
    case D3DDECLTYPE_FLOAT16_4:
      Put<WORD>(to, 2, D3DXFloat32To16Bits(v[2])); Put<WORD>(to, 3, D3DXFloat32To16Bits(v[3])); [[fallthrough]];
    case D3DDECLTYPE_FLOAT16_2:
      Put<WORD>(to, 0, D3DXFloat32To16Bits(v[0])); Put<WORD>(to, 1, D3DXFloat32To16Bits(v[1])); return;
    case D3DDECLTYPE_UDEC3: {
      std::uint32_t d = 0;
      // The clamp to 1023 also keeps a large component from spilling into the bits of its
      // neighbour.
      for (int i = 0; i < 3; ++i) d |= static_cast<std::uint32_t>(std::clamp(v[i], 0.0f, 1023.0f)) << (10 * i);
      Put<std::uint32_t>(to, 0, d);
      return;
    }
    case D3DDECLTYPE_DEC3N: {
      std::uint32_t d = 0;
      // The mask keeps the low ten bits of the two's complement value: -1 gives -511, stored as
      // 0x201, which ReadElement turns back into -511.
      for (int i = 0; i < 3; ++i)
        d |= (static_cast<std::uint32_t>(std::lround(Signed(v[i]) * 511.0f)) & 0x3FF) << (10 * i);
      Put<std::uint32_t>(to, 0, d);
      return;
    }
    default: return;
  }
}

}  // namespace platform::d3dx9

// ---------------------------------------------------------------------------
// FVF codes and declarations
// ---------------------------------------------------------------------------
namespace {

using platform::d3dx9::DeclTypeSize;

constexpr D3DVERTEXELEMENT9 kEnd = D3DDECL_END();

// Each element starts where the previous one ended, all in stream 0, which makes the resulting
// layout packed.
void Add(D3DVERTEXELEMENT9* out, UINT& count, WORD& offset, BYTE type, BYTE usage, BYTE usageIndex) {
  out[count++] = D3DVERTEXELEMENT9{0, offset, type, D3DDECLMETHOD_DEFAULT, usage, usageIndex};
  offset = static_cast<WORD>(offset + DeclTypeSize(type));
}

// Texture coordinate set i: 1 to 4 floats, by the FVF's size bits.
BYTE TexCoordType(DWORD fvf, UINT set) {
  // Each set has two bits, starting at bit 16, so set 1 uses bits 18 and 19. Two floats are
  // encoded as 0, which is why they are the default case.
  switch ((fvf >> (16 + 2 * set)) & 3) {
    case D3DFVF_TEXTUREFORMAT1: return D3DDECLTYPE_FLOAT1;
    case D3DFVF_TEXTUREFORMAT3: return D3DDECLTYPE_FLOAT3;
    case D3DFVF_TEXTUREFORMAT4: return D3DDECLTYPE_FLOAT4;
    default: return D3DDECLTYPE_FLOAT2;
  }
}

}  // namespace

HRESULT WINAPI D3DXDeclaratorFromFVF(DWORD fvf, D3DVERTEXELEMENT9 out[MAX_FVF_DECL_SIZE]) {
  if (out == nullptr) return D3DERR_INVALIDCALL;
  const DWORD position = fvf & D3DFVF_POSITION_MASK;
  // The upper sixteen bits are all accepted because they hold the texture coordinate sizes. A bit
  // outside this mask makes the code invalid.
  const DWORD known = D3DFVF_POSITION_MASK | D3DFVF_NORMAL | D3DFVF_PSIZE | D3DFVF_DIFFUSE | D3DFVF_SPECULAR |
                      D3DFVF_TEXCOUNT_MASK | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_LASTBETA_D3DCOLOR | 0xFFFF0000u;
  const UINT texCount = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
  if ((fvf & ~known) != 0 || texCount > 8) return D3DERR_INVALIDCALL;
  UINT count = 0;
  WORD offset = 0;
  switch (position) {
    case 0: break;
    case D3DFVF_XYZ: Add(out, count, offset, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0); break;
    case D3DFVF_XYZW: Add(out, count, offset, D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITION, 0); break;
    case D3DFVF_XYZRHW: Add(out, count, offset, D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITIONT, 0); break;
    case D3DFVF_XYZB1: case D3DFVF_XYZB2: case D3DFVF_XYZB3: case D3DFVF_XYZB4: case D3DFVF_XYZB5: {
      Add(out, count, offset, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0);
      // The blended position codes follow XYZRHW in steps of two, so XYZB1 gives (6 - 4) / 2 = 1
      // beta.
      const UINT betas = (position - D3DFVF_XYZRHW) / 2;
      const bool lastIsIndices = (fvf & (D3DFVF_LASTBETA_UBYTE4 | D3DFVF_LASTBETA_D3DCOLOR)) != 0;
      // When the last beta carries matrix indices it is not a weight: XYZB4 with LASTBETA_UBYTE4
      // yields a FLOAT3 of weights followed by a UBYTE4 of indices.
      const UINT weights = lastIsIndices ? betas - 1 : betas;
      if (weights > 0)
        Add(out, count, offset, static_cast<BYTE>(D3DDECLTYPE_FLOAT1 + weights - 1), D3DDECLUSAGE_BLENDWEIGHT, 0);
      if (lastIsIndices)
        Add(out, count, offset,
            (fvf & D3DFVF_LASTBETA_UBYTE4) ? D3DDECLTYPE_UBYTE4 : D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_BLENDINDICES, 0);
      break;
    }
    default: return D3DERR_INVALIDCALL;
  }
  if (fvf & D3DFVF_NORMAL) Add(out, count, offset, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0);
  if (fvf & D3DFVF_PSIZE) Add(out, count, offset, D3DDECLTYPE_FLOAT1, D3DDECLUSAGE_PSIZE, 0);
  if (fvf & D3DFVF_DIFFUSE) Add(out, count, offset, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0);
  if (fvf & D3DFVF_SPECULAR) Add(out, count, offset, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 1);
  for (UINT set = 0; set < texCount; ++set)
    Add(out, count, offset, TexCoordType(fvf, set), D3DDECLUSAGE_TEXCOORD, static_cast<BYTE>(set));
  out[count] = kEnd;
  return D3D_OK;
}

HRESULT WINAPI D3DXFVFFromDeclarator(const D3DVERTEXELEMENT9* declaration, DWORD* fvfOut) try {
  if (declaration == nullptr || fvfOut == nullptr) return D3DERR_INVALIDCALL;
  platform::d3dx9::Declaration elements;
  if (!platform::d3dx9::ReadDeclaration(declaration, elements)) return D3DERR_INVALIDCALL;
  // The FVF whose declaration this is, tried piece by piece in FVF order.
  DWORD fvf = 0;
  UINT at = 0;
  // Consumes the current element only on a match, so an optional piece that is missing leaves the
  // same element for the next test. An element that no test takes leaves `at` short of the end,
  // and the call fails.
  auto next = [&](BYTE type, BYTE usage, BYTE index) {
    if (at < elements.size() && elements[at].Type == type && elements[at].Usage == usage &&
        elements[at].UsageIndex == index) {
      ++at;
      return true;
    }
    return false;
  };
  if (next(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0)) fvf |= D3DFVF_XYZ;
  else if (next(D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITIONT, 0)) fvf |= D3DFVF_XYZRHW;
  else if (next(D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITION, 0)) fvf |= D3DFVF_XYZW;
  if (next(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0)) fvf |= D3DFVF_NORMAL;
  if (next(D3DDECLTYPE_FLOAT1, D3DDECLUSAGE_PSIZE, 0)) fvf |= D3DFVF_PSIZE;
  if (next(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0)) fvf |= D3DFVF_DIFFUSE;
  if (next(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 1)) fvf |= D3DFVF_SPECULAR;
  UINT sets = 0;
  while (at < elements.size() && elements[at].Usage == D3DDECLUSAGE_TEXCOORD && elements[at].UsageIndex == sets &&
         elements[at].Type <= D3DDECLTYPE_FLOAT4) {
    static constexpr DWORD kSizeBits[] = {D3DFVF_TEXTUREFORMAT1, D3DFVF_TEXTUREFORMAT2, D3DFVF_TEXTUREFORMAT3,
                                          D3DFVF_TEXTUREFORMAT4};
    // The table is indexed by the element type, FLOAT1 to FLOAT4 being 0 to 3. A FLOAT3 in set 1
    // puts D3DFVF_TEXTUREFORMAT3 at bit 18.
    fvf |= kSizeBits[elements[at].Type] << (16 + 2 * sets);
    ++sets;
    ++at;
  }
  fvf |= sets << D3DFVF_TEXCOUNT_SHIFT;
  // The FVF holds the elements only if their offsets are the packed ones.
  D3DVERTEXELEMENT9 expected[MAX_FVF_DECL_SIZE];
  if (at != elements.size() || FAILED(D3DXDeclaratorFromFVF(fvf, expected))) {
    *fvfOut = 0;
    return D3DERR_INVALIDCALL;
  }
  for (UINT i = 0; i < elements.size(); ++i) {
    // The byte comparison also covers stream, offset and method, which the matching above did not
    // look at. A normal at offset 16 after a FLOAT3 position fails here, since the packed offset
    // is 12.
    if (std::memcmp(&expected[i], &elements[i], sizeof(D3DVERTEXELEMENT9)) != 0) {
      *fvfOut = 0;
      return D3DERR_INVALIDCALL;
    }
  }
  *fvfOut = fvf;
  return D3D_OK;
} catch (const std::bad_alloc&) {
  return E_OUTOFMEMORY;  // memory ran out: a result, never an exception across the API
}

// An invalid code gives 0. XYZ | NORMAL | TEX1 with default coordinate sizes gives 12 + 12 + 8 =
// 32.
UINT WINAPI D3DXGetFVFVertexSize(DWORD fvf) {
  D3DVERTEXELEMENT9 elements[MAX_FVF_DECL_SIZE];
  if (FAILED(D3DXDeclaratorFromFVF(fvf, elements))) return 0;
  return D3DXGetDeclVertexSize(elements, 0);
}

// Returns 0 both for an invalid declaration and for a stream that no element uses.
UINT WINAPI D3DXGetDeclVertexSize(const D3DVERTEXELEMENT9* declaration, DWORD stream) {
  platform::d3dx9::Declaration elements;
  if (!platform::d3dx9::ReadDeclaration(declaration, elements)) return 0;
  UINT size = 0;
  for (const D3DVERTEXELEMENT9& e : elements)
    if (e.Stream == stream) size = std::max(size, static_cast<UINT>(e.Offset) + DeclTypeSize(e.Type));
  return size;
}

// The end record is not counted. A result of 0 means either an empty or an invalid declaration.
UINT WINAPI D3DXGetDeclLength(const D3DVERTEXELEMENT9* declaration) {
  platform::d3dx9::Declaration elements;
  if (!platform::d3dx9::ReadDeclaration(declaration, elements)) return 0;
  return static_cast<UINT>(elements.size());
}
