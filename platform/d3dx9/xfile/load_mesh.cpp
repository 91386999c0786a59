// D3DXLoadMeshFromXA / D3DXLoadMeshFromXInMemory: the merged triangles of
// the file in a new mesh, with adjacency, materials and effect instances.
#include <windows.h>

#include <cstring>
#include <new>
#include <utility>

#include "platform/d3dx9/files/file_bytes.h"
#include "platform/d3dx9/mesh/mesh.h"
#include "platform/d3dx9/xfile/x_document.h"
#include "platform/d3dx9/xfile/x_mesh.h"

namespace platform::d3dx9::xfile {
namespace {

// D3DXMATERIAL records, then the texture names they point at.
HRESULT MaterialBuffer(const std::vector<LoadedMaterial>& materials, LPD3DXBUFFER* out) {
  // The first pass sizes the buffer and the loop below fills it, so both must count names alike:
  // the characters plus a terminating null. Two materials, one of them with texture "a.bmp", take
  // 2 * sizeof(D3DXMATERIAL) + 6 bytes.
  std::size_t bytes = materials.size() * sizeof(D3DXMATERIAL);
  for (const LoadedMaterial& m : materials)
    if (m.hasTexture) bytes += m.texture.size() + 1;
  LPD3DXBUFFER buffer = nullptr;
  const HRESULT result = D3DXCreateBuffer(static_cast<DWORD>(bytes), &buffer);
  if (FAILED(result)) return result;
  BYTE* base = static_cast<BYTE*>(buffer->GetBufferPointer());
  auto* records = reinterpret_cast<D3DXMATERIAL*>(base);
  // Names start right after the last record; being plain characters, they need no alignment.
  char* names = reinterpret_cast<char*>(base + materials.size() * sizeof(D3DXMATERIAL));
  for (std::size_t i = 0; i < materials.size(); ++i) {
    records[i].MatD3D = materials[i].material;
    records[i].pTextureFilename = nullptr;
    if (materials[i].hasTexture) {
      std::memcpy(names, materials[i].texture.c_str(), materials[i].texture.size() + 1);
      // The pointer leads into this same buffer, so a caller's texture names last only as long as
      // the buffer does.
      records[i].pTextureFilename = names;
      names += materials[i].texture.size() + 1;
    }
  }
  *out = buffer;
  return D3D_OK;
}

// One instance per material, naming no effect and no defaults.
HRESULT EffectInstanceBuffer(std::size_t count, LPD3DXBUFFER* out) {
  LPD3DXBUFFER buffer = nullptr;
  const HRESULT result = D3DXCreateBuffer(static_cast<DWORD>(count * sizeof(D3DXEFFECTINSTANCE)), &buffer);
  if (FAILED(result)) return result;
  *out = buffer;  // zero-filled: null file name, no defaults
  return D3D_OK;
}

// What the loader made so far; released unless handed out, so that a
// failure (or memory running out) part way leaves nothing behind.
struct Outputs {
  // Each non-null pointer here is one reference this struct owns.
  LPD3DXBUFFER adjacency = nullptr, materials = nullptr, effects = nullptr;
  Mesh* mesh = nullptr;
  ~Outputs() { Release(); }
  void Release() {
    for (LPD3DXBUFFER* b : {&adjacency, &materials, &effects})
      if (*b) (*b)->Release(), *b = nullptr;
    if (mesh) mesh->Release(), mesh = nullptr;
  }
};

// Parses the bytes, merges the meshes in memory, then creates the mesh and the optional buffers.
// meshOut must not be null; the other outputs may be. Callers clear the outputs first, because
// nothing is written to them here unless every step succeeds.
HRESULT Load(const std::uint8_t* data, std::size_t size, DWORD options, IDirect3DDevice9* device,
             LPD3DXBUFFER* adjacencyOut, LPD3DXBUFFER* materialsOut, LPD3DXBUFFER* effectsOut,
             DWORD* materialCountOut, LPD3DXMESH* meshOut) {
  LoadedMesh loaded;
  try {
    // The document is local to this block, so its tree is freed before the mesh and buffers are
    // allocated; only `loaded` lives on.
    XDocument document;
    HRESULT result = ReadDocument(data, size, document);
    if (FAILED(result)) return result;
    // What the reader passed over goes to the debug output, as the
    // platform's debug runtime reports it.
    for (const std::string& warning : document.warnings) OutputDebugStringA(("D3DX: " + warning + "\n").c_str());
    result = BuildMesh(document, loaded);
    if (FAILED(result)) return result;
  } catch (const std::bad_alloc&) {
    // This covers parsing and merging only. A bad_alloc thrown further down unwinds through
    // Outputs to the handler of the exported function.
    return E_OUTOFMEMORY;
  }

  // BuildMesh adds one attribute per triangle, so their number is the face count.
  const DWORD faces = static_cast<DWORD>(loaded.attributes.size());
  const DWORD vertices = loaded.VertexCount();
  // Up to 0xFFFF vertices the highest index is 0xFFFE, which fits 16 bits; from 65536 vertices on,
  // 32-bit indices are forced whatever the caller asked for.
  const DWORD meshOptions = options | (vertices > 0xFFFF ? D3DXMESH_32BIT : 0);
  Outputs out;
  HRESULT result = Mesh::Create(faces, vertices, meshOptions, loaded.declaration, device, &out.mesh);
  if (SUCCEEDED(result)) result = out.mesh->WriteVertices(loaded.vertices);
  if (SUCCEEDED(result)) result = out.mesh->WriteIndices(loaded.indices);
  if (SUCCEEDED(result)) {
    // The move empties loaded.attributes, so the face count has to be taken before this.
    out.mesh->Attributes() = std::move(loaded.attributes);
    if (adjacencyOut) {
      // Three DWORDs per face, one for each edge: 12 faces need 144 bytes.
      result = D3DXCreateBuffer(faces * 3 * sizeof(DWORD), &out.adjacency);
      if (SUCCEEDED(result))
        result = out.mesh->GenerateAdjacency(0.0f, static_cast<DWORD*>(out.adjacency->GetBufferPointer()));
    }
  }
  // A file without materials is no error: both buffers stay null and the count is 0.
  if (SUCCEEDED(result) && materialsOut && !loaded.materials.empty())
    result = MaterialBuffer(loaded.materials, &out.materials);
  if (SUCCEEDED(result) && effectsOut && !loaded.materials.empty())
    result = EffectInstanceBuffer(loaded.materials.size(), &out.effects);
  // Returning here lets the destructor of `out` release whatever was made.
  if (FAILED(result)) return result;
  // From here on nothing can fail, so the caller gets all outputs or none. Each exchange passes
  // the reference on and leaves null behind, which keeps the destructor from releasing it.
  if (adjacencyOut) *adjacencyOut = std::exchange(out.adjacency, nullptr);
  if (materialsOut) *materialsOut = std::exchange(out.materials, nullptr);
  if (effectsOut) *effectsOut = std::exchange(out.effects, nullptr);
  if (materialCountOut) *materialCountOut = static_cast<DWORD>(loaded.materials.size());
  *meshOut = std::exchange(out.mesh, nullptr);
  return D3D_OK;
}

// Accepts null for any output, since it runs before the arguments are checked.
void ClearOutputs(LPD3DXBUFFER* adjacency, LPD3DXBUFFER* materials, LPD3DXBUFFER* effects, DWORD* count,
                  LPD3DXMESH* mesh) {
  if (adjacency) *adjacency = nullptr;
  if (materials) *materials = nullptr;
  if (effects) *effects = nullptr;
  if (count) *count = 0;
  if (mesh) *mesh = nullptr;
}

}  // namespace
}  // namespace platform::d3dx9::xfile

HRESULT WINAPI D3DXLoadMeshFromXInMemory(LPCVOID memory, DWORD size, DWORD options, LPDIRECT3DDEVICE9 device,
                                         LPD3DXBUFFER* adjacency, LPD3DXBUFFER* materials, LPD3DXBUFFER* effects,
                                         DWORD* materialCount, LPD3DXMESH* mesh) try {
  using namespace platform::d3dx9::xfile;
  // Clearing comes first so that even a call refused for its arguments leaves null pointers and a
  // zero count.
  ClearOutputs(adjacency, materials, effects, materialCount, mesh);
  if (memory == nullptr || device == nullptr || mesh == nullptr) return D3DERR_INVALIDCALL;
  return Load(static_cast<const std::uint8_t*>(memory), size, options, device, adjacency, materials, effects,
              materialCount, mesh);
} catch (const std::bad_alloc&) {
  return E_OUTOFMEMORY;  // memory ran out: a result, never an exception across the API
}

HRESULT WINAPI D3DXLoadMeshFromXA(LPCSTR path, DWORD options, LPDIRECT3DDEVICE9 device, LPD3DXBUFFER* adjacency,
                                  LPD3DXBUFFER* materials, LPD3DXBUFFER* effects, DWORD* materialCount,
                                  LPD3DXMESH* mesh) try {
  using namespace platform::d3dx9::xfile;
  ClearOutputs(adjacency, materials, effects, materialCount, mesh);
  // Only these three are required; a null buffer or count pointer means that the output is not
  // wanted.
  if (path == nullptr || device == nullptr || mesh == nullptr) return D3DERR_INVALIDCALL;
  // Holds the file for the whole of Load, which reads from it without taking ownership.
  std::vector<std::uint8_t> bytes;
  const HRESULT result = platform::d3dx9::ReadWholeFile(path, bytes, platform::d3dx9::kMaxMeshFileBytes);
  if (FAILED(result)) return result;
  return Load(bytes.data(), bytes.size(), options, device, adjacency, materials, effects, materialCount, mesh);
} catch (const std::bad_alloc&) {
  return E_OUTOFMEMORY;  // memory ran out: a result, never an exception across the API
}
