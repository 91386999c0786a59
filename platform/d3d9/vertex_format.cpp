/*
 * Converts FVF codes to vertex declarations and back, and turns primitive counts into vertex
 * counts. The forward direction appends elements in one fixed order and derives each offset from
 * the size table. The backward direction gathers flags from the elements, then runs the forward
 * direction on the result and accepts it only if both lists agree in every field. A change to the
 * element order or the type tables therefore affects both directions at once. No state is kept
 * between calls.
 */
#include "platform/d3d9/vertex_format.h"

namespace platform::d3d9 {
namespace {

// Bytes per type, indexed by the D3DDECLTYPE value itself, so the entries must stay in the enum's
// order.
constexpr UINT kDeclTypeSizes[] = {
    4,   // FLOAT1
    8,   // FLOAT2
    12,  // FLOAT3
    16,  // FLOAT4
    4,   // D3DCOLOR
    4,   // UBYTE4
    4,   // SHORT2
    8,   // SHORT4
    4,   // UBYTE4N
    4,   // SHORT2N
    8,   // SHORT4N
    4,   // USHORT2N
    8,   // USHORT4N
    4,   // UDEC3
    4,   // DEC3N
    4,   // FLOAT16_2
    8,   // FLOAT16_4
};
// One entry for each type below D3DDECLTYPE_UNUSED; the bounds check in DeclTypeSize relies on
// this.
static_assert(sizeof kDeclTypeSizes / sizeof kDeclTypeSizes[0] == D3DDECLTYPE_UNUSED);

// D3DFVF_TEXCOORDSIZEn's two bits to a declaration type.
constexpr BYTE kTexCoordTypes[] = {D3DDECLTYPE_FLOAT2, D3DDECLTYPE_FLOAT3, D3DDECLTYPE_FLOAT4, D3DDECLTYPE_FLOAT1};

// An FVF describes a single stream, so each element is on stream 0 with the default method.
D3DVERTEXELEMENT9 Element(WORD offset, BYTE type, BYTE usage, BYTE index = 0) {
  return D3DVERTEXELEMENT9{0, offset, type, D3DDECLMETHOD_DEFAULT, usage, index};
}

}  // namespace

UINT DeclTypeSize(BYTE type) { return type < D3DDECLTYPE_UNUSED ? kDeclTypeSizes[type] : 0; }

bool DeclarationFromFvf(DWORD fvf, std::vector<D3DVERTEXELEMENT9>* elements) {
  if (elements == nullptr) return false;
  // Emptied before the checks, so a rejected FVF leaves an empty list, not the previous contents.
  elements->clear();
  const UINT texSets = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
  // The count field is four bits wide and could say 15, but the upper 16 bits hold formats for
  // eight sets only.
  if ((fvf & D3DFVF_RESERVED0) != 0 || texSets > 8) return false;
  WORD offset = 0;
  // Each call places its element at the running offset and then moves the offset on, so the order
  // of the calls below is the memory layout. XYZ with DIFFUSE and one two-float coordinate set
  // gives offsets 0, 12 and 16.
  auto add = [&](BYTE type, BYTE usage, BYTE index = 0) {
    elements->push_back(Element(offset, type, usage, index));
    offset = static_cast<WORD>(offset + DeclTypeSize(type));
  };
  const DWORD position = fvf & D3DFVF_POSITION_MASK;
  // Blended positions carry 1..5 weights after xyz; with LASTBETA the last
  // one holds the blend indices instead.
  UINT betas = 0;
  switch (position) {
    case D3DFVF_XYZ: add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION); break;
    case D3DFVF_XYZRHW: add(D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITIONT); break;
    case D3DFVF_XYZW: add(D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITION); break;
    case D3DFVF_XYZB1: case D3DFVF_XYZB2: case D3DFVF_XYZB3: case D3DFVF_XYZB4: case D3DFVF_XYZB5:
      add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION);
      betas = (position - D3DFVF_XYZ) / 2;
      break;
    default: return false;
  }
  if (betas > 0) {
    const bool lastIsIndices = (fvf & (D3DFVF_LASTBETA_UBYTE4 | D3DFVF_LASTBETA_D3DCOLOR)) != 0;
    const UINT weights = lastIsIndices ? betas - 1 : betas;
    if (weights > 0) add(static_cast<BYTE>(D3DDECLTYPE_FLOAT1 + weights - 1), D3DDECLUSAGE_BLENDWEIGHT);
    // UBYTE4 wins if both LASTBETA flags are set.
    if (lastIsIndices)
      add((fvf & D3DFVF_LASTBETA_UBYTE4) != 0 ? D3DDECLTYPE_UBYTE4 : D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_BLENDINDICES);
  }
  if (fvf & D3DFVF_NORMAL) add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL);
  if (fvf & D3DFVF_PSIZE) add(D3DDECLTYPE_FLOAT1, D3DDECLUSAGE_PSIZE);
  if (fvf & D3DFVF_DIFFUSE) add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0);
  if (fvf & D3DFVF_SPECULAR) add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 1);
  // Each set has two format bits from bit 16 upwards: set 1 reads bits 18 and 19, and a value of 1
  // there means FLOAT3.
  for (UINT set = 0; set < texSets; ++set)
    add(kTexCoordTypes[(fvf >> (16 + set * 2)) & 3], D3DDECLUSAGE_TEXCOORD, static_cast<BYTE>(set));
  elements->push_back(D3DVERTEXELEMENT9{0xFF, 0, D3DDECLTYPE_UNUSED, 0, 0, 0});
  return true;
}

// The flags collected here may be only roughly right, because the comparison at the end rejects
// what they cannot express. A FLOAT2 position, for instance, becomes D3DFVF_XYZ, spells FLOAT3 and
// so returns 0.
DWORD FvfFromDeclaration(const std::vector<D3DVERTEXELEMENT9>& elements) {
  // Build candidate FVFs from what the elements name, then keep the one
  // whose own declaration is exactly this one.
  DWORD fvf = 0;
  for (const D3DVERTEXELEMENT9& e : elements) {
    if (e.Stream == 0xFF) break;
    switch (e.Usage) {
      case D3DDECLUSAGE_POSITION: fvf |= e.Type == D3DDECLTYPE_FLOAT4 ? D3DFVF_XYZW : D3DFVF_XYZ; break;
      case D3DDECLUSAGE_POSITIONT: fvf |= D3DFVF_XYZRHW; break;
      case D3DDECLUSAGE_NORMAL: fvf |= D3DFVF_NORMAL; break;
      case D3DDECLUSAGE_PSIZE: fvf |= D3DFVF_PSIZE; break;
      case D3DDECLUSAGE_COLOR: fvf |= e.UsageIndex == 0 ? D3DFVF_DIFFUSE : D3DFVF_SPECULAR; break;
      case D3DDECLUSAGE_TEXCOORD: {
        const UINT sets = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
        // The count so far is also the next index expected, so sets must appear as 0, 1, 2 without
        // gaps.
        if (e.UsageIndex != sets) return 0;
        fvf = (fvf & ~static_cast<DWORD>(D3DFVF_TEXCOUNT_MASK)) | ((sets + 1) << D3DFVF_TEXCOUNT_SHIFT);
        // A type without a code leaves the bits at 0, which spells FLOAT2 and fails the comparison
        // later. A FLOAT3 as set 1 adds code 1 shifted by 18.
        for (BYTE code = 0; code < 4; ++code)
          if (kTexCoordTypes[code] == e.Type) fvf |= static_cast<DWORD>(code) << (16 + sets * 2);
        break;
      }
      default: return 0;  // blending layouts are left to their declarations
    }
  }
  std::vector<D3DVERTEXELEMENT9> spelled;
  // The size test also catches duplicate elements, which merge into one flag, and a list without
  // its end record.
  if (!DeclarationFromFvf(fvf, &spelled) || spelled.size() != elements.size()) return 0;
  for (size_t i = 0; i < spelled.size(); ++i) {
    const D3DVERTEXELEMENT9& a = spelled[i];
    const D3DVERTEXELEMENT9& b = elements[i];
    if (a.Stream != b.Stream || a.Offset != b.Offset || a.Type != b.Type || a.Method != b.Method ||
        a.Usage != b.Usage || a.UsageIndex != b.UsageIndex)
      return 0;
  }
  return fvf;
}

// The limit holds for every type: 0x55555555 * 3 is exactly 0xFFFFFFFF. Strips and fans share
// vertices, so they add one or two to the count instead of multiplying it.
UINT VerticesForPrimitives(D3DPRIMITIVETYPE type, UINT count) {
  // Three vertices per triangle must still fit in 32 bits.
  if (count == 0 || count > 0x55555555u) return 0;
  switch (type) {
    case D3DPT_POINTLIST: return count;
    case D3DPT_LINELIST: return count * 2;
    case D3DPT_LINESTRIP: return count + 1;
    case D3DPT_TRIANGLELIST: return count * 3;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: return count + 2;
    default: return 0;
  }
}

}  // namespace platform::d3d9
