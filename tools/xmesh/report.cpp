/*
 * Prints a loaded mesh as plain text and translates result codes into names. PrintMesh writes the
 * counts, vertex format, materials, attribute ranges and bounding box in that order, taking each
 * from the mesh or the material array as it goes. It stops at the first failure it checks for and
 * hands the code back, so lines already written stay in the output. ResultName and PrintFvf are
 * driven by constant tables, and supporting another code or vertex component means adding a row
 * there.
 */
#include "tools/xmesh/report.h"

#include <vector>

namespace xmesh {
namespace {

struct Named {
  HRESULT result;
  const char* name;
};

// Searched from the top, with the first equal code taken. The Win32 entries carry plain words
// instead of a constant's name.
const Named kResults[] = {
    {D3D_OK, "D3D_OK"},
    {D3DXERR_INVALIDDATA, "D3DXERR_INVALIDDATA"},
    {D3DXERR_LOADEDMESHASNODATA, "D3DXERR_LOADEDMESHASNODATA"},
    {D3DXERR_INVALIDMESH, "D3DXERR_INVALIDMESH"},
    {D3DXERR_CANNOTATTRSORT, "D3DXERR_CANNOTATTRSORT"},
    {D3DERR_INVALIDCALL, "D3DERR_INVALIDCALL"},
    {D3DERR_OUTOFVIDEOMEMORY, "D3DERR_OUTOFVIDEOMEMORY"},
    {D3DERR_NOTAVAILABLE, "D3DERR_NOTAVAILABLE"},
    {E_OUTOFMEMORY, "E_OUTOFMEMORY"},
    {E_FAIL, "E_FAIL"},
    {E_NOTIMPL, "E_NOTIMPL"},
    {E_INVALIDARG, "E_INVALIDARG"},
    {HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), "file not found"},
    {HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND), "path not found"},
    {HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED), "access denied"},
};

// A component is present when the format's bits under mask equal value exactly. Position types
// need this because they are codes in a shared field, not separate flags: XYZB1 is 0x006, which
// contains the bits of XYZ (0x002) and of XYZRHW (0x004). For single flags, mask and value are the
// same.
struct Component {
  DWORD mask, value;
  const char* name;
};

const Component kPositions[] = {
    {D3DFVF_POSITION_MASK, D3DFVF_XYZ, "XYZ"},     {D3DFVF_POSITION_MASK, D3DFVF_XYZRHW, "XYZRHW"},
    {D3DFVF_POSITION_MASK, D3DFVF_XYZW, "XYZW"},   {D3DFVF_POSITION_MASK, D3DFVF_XYZB1, "XYZB1"},
    {D3DFVF_POSITION_MASK, D3DFVF_XYZB2, "XYZB2"}, {D3DFVF_POSITION_MASK, D3DFVF_XYZB3, "XYZB3"},
    {D3DFVF_POSITION_MASK, D3DFVF_XYZB4, "XYZB4"}, {D3DFVF_POSITION_MASK, D3DFVF_XYZB5, "XYZB5"},
    {D3DFVF_NORMAL, D3DFVF_NORMAL, "NORMAL"},      {D3DFVF_PSIZE, D3DFVF_PSIZE, "PSIZE"},
    {D3DFVF_DIFFUSE, D3DFVF_DIFFUSE, "DIFFUSE"},   {D3DFVF_SPECULAR, D3DFVF_SPECULAR, "SPECULAR"},
};

}  // namespace

// Never returns null, so the result can go straight to a %s format.
const char* ResultName(HRESULT result) {
  for (const Named& n : kResults)
    if (n.result == result) return n.name;
  return "unknown";
}

// Components print in table order, with the texture set count last. For 0x112 the position field
// is 0x002, the normal bit is set and the count is 1, giving XYZ | NORMAL | TEX1. A format of 0
// matches no row and prints declaration only.
void PrintFvf(std::FILE* out, DWORD fvf) {
  std::fprintf(out, "fvf: 0x%08X (", static_cast<unsigned>(fvf));
  // Empty until something has been printed, so no bar precedes the first component.
  const char* separator = "";
  for (const Component& c : kPositions)
    if ((fvf & c.mask) == c.value) {
      std::fprintf(out, "%s%s", separator, c.name);
      separator = " | ";
    }
  const DWORD sets = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
  if (sets) std::fprintf(out, "%sTEX%lu", separator, static_cast<unsigned long>(sets));
  std::fprintf(out, "%s)\n", fvf == 0 ? "declaration only" : "");
}

// The materials pointer may be null only when materialCount is 0, since the loop is all that reads
// it.
HRESULT PrintMesh(std::FILE* out, ID3DXMesh* mesh, const D3DXMATERIAL* materials, DWORD materialCount) {
  std::fprintf(out, "vertices: %lu\n", static_cast<unsigned long>(mesh->GetNumVertices()));
  std::fprintf(out, "faces: %lu\n", static_cast<unsigned long>(mesh->GetNumFaces()));
  PrintFvf(out, mesh->GetFVF());
  std::fprintf(out, "materials: %lu\n", static_cast<unsigned long>(materialCount));
  for (DWORD i = 0; i < materialCount; ++i) {
    const D3DCOLORVALUE& d = materials[i].MatD3D.Diffuse;
    std::fprintf(out, "  %lu: diffuse %g %g %g %g, power %g, ", static_cast<unsigned long>(i), d.r, d.g, d.b, d.a,
                 materials[i].MatD3D.Power);
    if (materials[i].pTextureFilename) std::fprintf(out, "texture \"%s\"\n", materials[i].pTextureFilename);
    else std::fprintf(out, "no texture\n");
  }
  // The table is fetched in two calls: the first, without a buffer, yields the number of ranges,
  // and the second fills a vector of that size. A mesh without a table prints a count of 0 and
  // skips the second call.
  DWORD ranges = 0;
  HRESULT result = mesh->GetAttributeTable(nullptr, &ranges);
  if (FAILED(result)) return result;
  std::vector<D3DXATTRIBUTERANGE> table(ranges);
  if (ranges) mesh->GetAttributeTable(table.data(), &ranges);
  std::fprintf(out, "attribute table: %lu\n", static_cast<unsigned long>(ranges));
  for (const D3DXATTRIBUTERANGE& r : table)
    std::fprintf(out, "  attribute %lu: faces %lu+%lu, vertices %lu+%lu\n", static_cast<unsigned long>(r.AttribId),
                 static_cast<unsigned long>(r.FaceStart), static_cast<unsigned long>(r.FaceCount),
                 static_cast<unsigned long>(r.VertexStart), static_cast<unsigned long>(r.VertexCount));
  void* vertices = nullptr;
  result = mesh->LockVertexBuffer(D3DLOCK_READONLY, &vertices);
  if (FAILED(result)) return result;
  D3DXVECTOR3 low, high;
  // The stride steps over whatever follows the position in each vertex, 24 bytes for a position
  // and a normal. The position must be the first thing in the vertex, as the pointer is used
  // without an offset.
  result = D3DXComputeBoundingBox(static_cast<const D3DXVECTOR3*>(vertices), mesh->GetNumVertices(),
                                  mesh->GetNumBytesPerVertex(), &low, &high);
  // Unlocks before the result is tested, so that a failed computation does not leave the buffer
  // locked.
  mesh->UnlockVertexBuffer();
  if (FAILED(result)) return result;
  std::fprintf(out, "bounding box: (%g, %g, %g) - (%g, %g, %g)\n", low.x, low.y, low.z, high.x, high.y, high.z);
  return D3D_OK;
}

}  // namespace xmesh
