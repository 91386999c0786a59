// Loads a .x file from memory into a mesh on the scripted device and puts
// it through what programs do with meshes: a clone into another layout,
// one or two optimisations with flags from the input, normals, adjacency,
// and a draw of every subset. mesh_input.h says what the bytes choose.
//
// What is checked after every step:
// - indices name vertices, one attribute per face, loaded attributes name
//   materials;
// - the attribute table covers faces of its attribute only, and their
//   vertices lie inside the range it gives;
// - DrawSubset succeeds for every attribute that has faces, the subsets
//   together draw every face once, and each draw's indices lie inside the
//   vertex range it declares;
// - a clone keeps faces, vertices and attributes; an optimisation keeps the
//   faces, its face remap is a permutation and its vertex remap names old
//   vertices once each; adjacency names faces;
// - with everything released, Reset succeeds (no default-pool buffer is
//   left behind).
#include <d3dx9.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <vector>

#include "fuzz/common/scripted_device.h"
#include "fuzz/mesh/mesh_input.h"
#include "fuzz/xfile/x_input.h"

namespace {

using namespace fuzz::mesh;

// Runs one mesh through a fixed sequence of D3DX calls and aborts at the first broken promise. The
// entry point gives the operation bytes to MeshRun and the rest, turned into a .x file, to its
// Load; the clone, two optimisations, normals and adjacency follow only if that succeeds. A mesh
// that a step made or changed is read back into a MeshView, tested and drawn, and the next step is
// compared with that snapshot. The device is shared between inputs, so the run must release its
// mesh before the closing Reset.
constexpr DWORD kNone = 0xFFFFFFFFu;
// Subsets drawn at most: DrawSubset walks the whole table per call.
constexpr std::size_t kMaxSubsetsDrawn = 64;

// Never returns, so code after a failed check may rely on the condition, as the table walk in
// CheckContents does.
[[noreturn]] void Broken(const char* step, const char* promise) {
  std::fprintf(stderr, "==mesh== after %s: broken promise: %s\n", step, promise);
  std::abort();
}

// What the harness reads back of a mesh.
struct MeshView {
  DWORD faces = 0, vertices = 0;
  // Three indices and one attribute per face, copied out of the locked buffers so they outlive the
  // unlock.
  std::vector<DWORD> indices, attributes;
  std::vector<D3DXATTRIBUTERANGE> table;
};

MeshView Read(ID3DXMesh* mesh, const char* step) {
  MeshView view;
  view.faces = mesh->GetNumFaces();
  view.vertices = mesh->GetNumVertices();
  void* indices = nullptr;
  if (FAILED(mesh->LockIndexBuffer(D3DLOCK_READONLY, &indices))) Broken(step, "the index buffer can be read");
  view.indices.resize(std::size_t{view.faces} * 3);
  // The buffer holds DWORDs or WORDs depending on the mesh's own options; both are widened to
  // DWORD so later checks need only one form.
  for (std::size_t i = 0; i < view.indices.size(); ++i)
    view.indices[i] = (mesh->GetOptions() & D3DXMESH_32BIT) ? static_cast<const DWORD*>(indices)[i]
                                                             : static_cast<const WORD*>(indices)[i];
  mesh->UnlockIndexBuffer();
  DWORD* attributes = nullptr;
  if (FAILED(mesh->LockAttributeBuffer(D3DLOCK_READONLY, &attributes))) Broken(step, "the attributes can be read");
  view.attributes.assign(attributes, attributes + view.faces);
  mesh->UnlockAttributeBuffer();
  DWORD ranges = 0;
  // The first call passes null to learn the number of ranges; the second fills the table and is
  // skipped when there are none.
  if (FAILED(mesh->GetAttributeTable(nullptr, &ranges))) Broken(step, "the attribute table can be read");
  view.table.resize(ranges);
  if (ranges > 0 && FAILED(mesh->GetAttributeTable(view.table.data(), &ranges)))
    Broken(step, "the attribute table can be read");
  return view;
}

void CheckContents(const MeshView& view, DWORD materials, const char* step) {
  for (DWORD index : view.indices)
    if (index >= view.vertices) Broken(step, "indices name vertices");
  // Zero materials turns this test off; the steps after loading pass 0.
  if (materials > 0)
    for (DWORD attribute : view.attributes)
      if (attribute >= materials) Broken(step, "attributes name materials");
  for (const D3DXATTRIBUTERANGE& range : view.table) {
    // Subtracting avoids a wrapping sum: with 10 faces, start 8 and count 0xFFFFFFFF, start +
    // count would wrap to 7 and pass, while the count is plainly more than the 2 faces left. The
    // loop below indexes by face and needs this bound first.
    if (range.FaceStart > view.faces || range.FaceCount > view.faces - range.FaceStart ||
        range.VertexStart > view.vertices || range.VertexCount > view.vertices - range.VertexStart)
      Broken(step, "the attribute table lies inside the mesh");
    for (DWORD face = range.FaceStart; face < range.FaceStart + range.FaceCount; ++face) {
      if (view.attributes[face] != range.AttribId) Broken(step, "a table range holds faces of its attribute");
      for (int k = 0; k < 3; ++k) {
        const DWORD v = view.indices[face * 3 + k];
        // The first comparison keeps the unsigned subtraction from wrapping.
        if (v < range.VertexStart || v - range.VertexStart >= range.VertexCount)
          Broken(step, "a table range's faces use vertices inside its vertex range");
      }
    }
  }
}

void CheckDraws(ID3DXMesh* mesh, const MeshView& view, const char* step) {
  const fuzz::ScriptedDevice& device = fuzz::SharedDevice();
  const std::set<DWORD> ids(view.attributes.begin(), view.attributes.end());
  // Empties the shared log so that the draws read below come from this mesh alone.
  device.ClearLog();
  if (FAILED(device.device->BeginScene())) Broken(step, "a scene begins");
  std::size_t drawn = 0;
  for (DWORD id : ids) {
    // Breaks on the 65th attribute, after 64 draws; the total is compared further down only when
    // no attribute was left out.
    if (drawn++ == kMaxSubsetsDrawn) break;
    if (FAILED(mesh->DrawSubset(id))) Broken(step, "DrawSubset succeeds for an attribute that has faces");
  }
  device.device->EndScene();
  std::size_t primitives = 0;
  for (const auto& draw : device.script->Draws()) {
    const auto& call = draw.call;
    primitives += call.primitiveCount;
    // With 10 faces, a start index of 24 means face 8 and leaves room for at most 2 primitives.
    // This also keeps the index loop below inside view.indices.
    if (!call.indexed || call.startIndex % 3 != 0 || call.startIndex / 3 > view.faces ||
        call.primitiveCount > view.faces - call.startIndex / 3)
      Broken(step, "a subset draws faces of the mesh");
    for (UINT i = call.startIndex; i < call.startIndex + call.primitiveCount * 3; ++i) {
      // A negative base vertex works through unsigned wrap-around: index 5 with base -2 gives 3.
      const DWORD v = view.indices[i] + static_cast<DWORD>(call.baseVertexIndex);
      if (v < call.minVertexIndex || v - call.minVertexIndex >= call.numVertices)
        Broken(step, "a draw's indices lie inside the vertex range it declares");
    }
  }
  if (ids.size() <= kMaxSubsetsDrawn && primitives != view.faces) Broken(step, "the subsets draw every face once");
  device.ClearLog();
}

// Contents are tested before drawing, so a bad index or table is reported as such and not as a bad
// draw.
MeshView Check(ID3DXMesh* mesh, DWORD materials, const char* step) {
  const MeshView view = Read(mesh, step);
  CheckContents(view, materials, step);
  CheckDraws(mesh, view, step);
  return view;
}

void CheckAdjacency(const std::vector<DWORD>& adjacency, DWORD faces, const char* step) {
  for (DWORD neighbour : adjacency)
    if (neighbour != kNone && neighbour >= faces) Broken(step, "adjacency names faces");
}

// The demo's layout: position, normal, tangent and binormal.
const D3DVERTEXELEMENT9 kDemoDeclaration[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
    {0, 24, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TANGENT, 0},
    {0, 36, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_BINORMAL, 0},
    D3DDECL_END(),
};

// Holds one reference to the current mesh, the view from its last check and the adjacency that
// fits its face order. Load must succeed before any other step, since they use mesh_ without a
// null test. The operation bytes are not copied and must outlive the object.
class MeshRun {
 public:
  MeshRun(const std::uint8_t* operations) : ops_(operations), options_(MeshOptions(operations[3])) {}
  ~MeshRun() {
    if (mesh_) mesh_->Release();
  }

  bool Load(const std::vector<std::uint8_t>& file) {
    ID3DXBuffer* adjacency = nullptr;
    DWORD materials = 0;
    const HRESULT result =
        D3DXLoadMeshFromXInMemory(file.data(), static_cast<DWORD>(file.size()), options_, Device(), &adjacency,
                                  nullptr, nullptr, &materials, &mesh_);
    if (FAILED(result)) {
      if (mesh_ || adjacency) Broken("a failed load", "a failed load returns nothing");
      return false;
    }
    if (!mesh_ || !adjacency) Broken("loading", "a load returns the mesh and its adjacency");
    // The words belong to the D3DX buffer, so they are copied before it is released.
    const DWORD* words = static_cast<const DWORD*>(adjacency->GetBufferPointer());
    if (adjacency->GetBufferSize() != mesh_->GetNumFaces() * 3 * sizeof(DWORD))
      Broken("loading", "adjacency has three entries per face");
    adjacency_.assign(words, words + mesh_->GetNumFaces() * 3);
    adjacency->Release();
    CheckAdjacency(adjacency_, mesh_->GetNumFaces(), "loading");
    view_ = Check(mesh_, materials, "loading");
    return true;
  }

  void Clone() {
    // Byte 14 picks entry 14 % 11 = 3. Entry 0 keeps the loaded mesh.
    const DWORD layout = kLayouts[ops_[0] % kLayouts.size()];
    if (layout == 0) return;
    ID3DXMesh* clone = nullptr;
    const HRESULT result = layout == kDemoLayout ? mesh_->CloneMesh(options_, kDemoDeclaration, Device(), &clone)
                                                 : mesh_->CloneMeshFVF(options_, layout, Device(), &clone);
    // A refused layout is no fault: the run goes on with the mesh it has.
    if (FAILED(result)) return;
    const MeshView view = Check(clone, 0, "a clone");
    if (view.faces != view_.faces || view.vertices != view_.vertices || view.indices != view_.indices ||
        view.attributes != view_.attributes)
      Broken("a clone", "a clone keeps faces, vertices and attributes");
    Replace(clone, view);
  }

  void Optimize(std::uint8_t bits, bool asCopy, const char* step) {
    const DWORD flags = OptimizeFlags(bits);
    // Tests the whole byte, not the flags: 0x80 alone still makes the call, with no flags but with
    // all outputs.
    if (bits == 0) return;
    const bool outputs = (bits & kOptimizeWithOutputs) != 0;
    // Taken before the call, because optimising in place may change the mesh these counts
    // describe.
    const DWORD faces = view_.faces, vertices = view_.vertices;
    std::vector<DWORD> adjacencyOut(std::size_t{faces} * 3), faceRemap(faces);
    ID3DXBuffer* vertexRemap = nullptr;
    ID3DXMesh* copy = nullptr;
    // Adjacency is empty after an optimisation without outputs, and null is then passed in its
    // place.
    const DWORD* adjacencyIn = adjacency_.empty() ? nullptr : adjacency_.data();
    HRESULT result;
    if (asCopy)
      result = mesh_->Optimize(flags | options_, outputs ? adjacencyIn : nullptr, outputs ? adjacencyOut.data() : nullptr,
                               outputs ? faceRemap.data() : nullptr, outputs ? &vertexRemap : nullptr, &copy);
    else
      result = mesh_->OptimizeInplace(flags, outputs ? adjacencyIn : nullptr, outputs ? adjacencyOut.data() : nullptr,
                                      outputs ? faceRemap.data() : nullptr, outputs ? &vertexRemap : nullptr);
    if (FAILED(result)) {
      if (vertexRemap || copy) Broken(step, "a failed optimisation returns nothing");
      return;
    }
    ID3DXMesh* optimised = asCopy ? copy : mesh_;
    const MeshView view = Check(optimised, 0, step);
    if (view.faces != faces) Broken(step, "an optimisation keeps the faces");
    if (outputs) {
      // Sorting a permutation gives 0, 1, 2 and so on: {2, 0, 1} passes, while {0, 0, 2} fails at
      // position 1.
      std::vector<DWORD> sorted = faceRemap;
      std::sort(sorted.begin(), sorted.end());
      for (DWORD i = 0; i < faces; ++i)
        if (sorted[i] != i) Broken(step, "the face remap is a permutation of the faces");
      if (!vertexRemap || vertexRemap->GetBufferSize() != view.vertices * sizeof(DWORD))
        Broken(step, "the vertex remap has one entry per new vertex");
      const DWORD* remap = static_cast<const DWORD*>(vertexRemap->GetBufferPointer());
      // Sized by the old vertex count, which the remap entries refer to. With 4 old vertices {3,
      // 0, 2} passes, as vertices may be dropped, but a second 3 or a 4 fails.
      std::vector<bool> seen(vertices, false);
      for (DWORD v = 0; v < view.vertices; ++v) {
        if (remap[v] >= vertices || seen[remap[v]]) Broken(step, "the vertex remap names old vertices once each");
        seen[remap[v]] = true;
      }
      vertexRemap->Release();
      CheckAdjacency(adjacencyOut, faces, step);
      // The output follows the new face order, so it can feed the next optimisation and the
      // normals.
      adjacency_ = adjacencyOut;
    } else {
      adjacency_.clear();  // the old one names faces by their old numbers
    }
    // A copy takes the old mesh's place; in place the mesh pointer stays and only the snapshot is
    // renewed.
    if (asCopy) Replace(copy, view);
    else view_ = view;
  }

  void Normals() {
    if (!(ops_[3] & kOptionNormals)) return;
    if (FAILED(D3DXComputeNormals(mesh_, adjacency_.empty() ? nullptr : adjacency_.data()))) return;
    view_ = Check(mesh_, 0, "normals");
  }

  // Its result is checked and dropped; adjacency_ stays as it was.
  void Adjacency() {
    std::vector<DWORD> adjacency(std::size_t{view_.faces} * 3);
    if (SUCCEEDED(mesh_->GenerateAdjacency(0.0f, adjacency.data())))
      CheckAdjacency(adjacency, view_.faces, "GenerateAdjacency");
  }

 private:
  static IDirect3DDevice9* Device() { return fuzz::SharedDevice().device; }

  // Takes over the caller's reference without adding one. adjacency_ is left alone, so the caller
  // must make it fit the new mesh's face order.
  void Replace(ID3DXMesh* mesh, const MeshView& view) {
    mesh_->Release();
    mesh_ = mesh;
    view_ = view;
  }

  const std::uint8_t* ops_;
  DWORD options_;
  ID3DXMesh* mesh_ = nullptr;
  MeshView view_;
  std::vector<DWORD> adjacency_;  // of the current face numbering, or empty
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // At least one byte must follow the operations, since FileFromInput reads the header choice from
  // it.
  if (size <= kOperationBytes) return 0;
  const std::vector<std::uint8_t> file = fuzz::xfile::FileFromInput(data + kOperationBytes, size - kOperationBytes);
  {
    // The enclosing block destroys the run, and with it the mesh, before Reset, which fails while
    // default-pool resources are alive.
    MeshRun run(data);
    if (run.Load(file)) {
      run.Clone();
      run.Optimize(data[1], false, "the first optimisation");
      run.Optimize(data[2], (data[3] & kOptionCloneOptimize) != 0, "the second optimisation");
      run.Normals();
      run.Adjacency();
    }
  }
  fuzz::ScriptedDevice& device = fuzz::SharedDevice();
  // Reset takes a pointer it may write through, so it gets a copy of the parameters.
  D3DPRESENT_PARAMETERS pp = device.Parameters();
  if (device.device->Reset(&pp) != D3D_OK) Broken("releasing the meshes", "Reset succeeds");
  device.ClearLog();
  return 0;
}
