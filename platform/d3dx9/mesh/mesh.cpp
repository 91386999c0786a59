/*
 * Builds triangle meshes on a Direct3D 9 device and serves their data for drawing, locking,
 * copying and cloning. The creation functions and both clone methods end in Mesh::Create, which
 * checks sizes and makes the device objects. Vertices and indices live in device buffers, while
 * the attribute ids, one per face, sit in a vector. DrawSubset takes its ranges from the attribute
 * table or, when that is empty, from runs cached out of those ids, so unlocking the ids marks the
 * cache stale. Clones pass through whole-buffer copies in memory.
 */
#include "platform/d3dx9/mesh/mesh.h"

#include <cstring>
#include <new>

namespace platform::d3dx9 {
namespace {

// Mesh options carry one pool and usage per buffer.
D3DPOOL PoolFor(DWORD options, DWORD systemMem, DWORD managed) {
  // If the options carry both bits, system memory wins; with neither, the buffer goes to the
  // default pool.
  if (options & systemMem) return D3DPOOL_SYSTEMMEM;
  if (options & managed) return D3DPOOL_MANAGED;
  return D3DPOOL_DEFAULT;
}

// The first three bits are parameters because vertex and index buffers have separate options for
// them. Points and do-not-clip have no such split, so both buffers get them.
DWORD UsageFor(DWORD options, DWORD writeOnly, DWORD dynamic, DWORD software) {
  DWORD usage = 0;
  if (options & writeOnly) usage |= D3DUSAGE_WRITEONLY;
  if (options & dynamic) usage |= D3DUSAGE_DYNAMIC;
  if (options & software) usage |= D3DUSAGE_SOFTWAREPROCESSING;
  if (options & D3DXMESH_POINTS) usage |= D3DUSAGE_POINTS;
  if (options & D3DXMESH_DONOTCLIP) usage |= D3DUSAGE_DONOTCLIP;
  return usage;
}

constexpr DWORD kKnownOptions = 0x1FFFF;

}  // namespace

HRESULT Mesh::Create(DWORD faces, DWORD vertices, DWORD options, const Declaration& declaration,
                     IDirect3DDevice9* device, Mesh** out) {
  *out = nullptr;
  if (device == nullptr || faces == 0 || vertices == 0 || (options & ~kKnownOptions) != 0)
    return D3DERR_INVALIDCALL;
  const UINT stride = VertexSize(declaration);
  if (stride == 0 || FindElement(declaration, D3DDECLUSAGE_POSITION, 0) == nullptr) return D3DERR_INVALIDCALL;
  for (const D3DVERTEXELEMENT9& e : declaration)
    if (e.Stream != 0) return D3DERR_INVALIDCALL;  // one stream per mesh
  // With 16-bit indices 65535 vertices pass and 65536 do not, so the highest valid index is 65534.
  // WriteIndices relies on this when it narrows to WORD.
  if (!(options & D3DXMESH_32BIT) && vertices > 0xFFFF) return D3DERR_INVALIDCALL;
  // Computed in 64 bits because a 32-bit product could wrap and look small: 200,000,000 vertices
  // of 32 bytes need 6,400,000,000 bytes, which would wrap to 2,105,032,704 and slip under the
  // limit below. That limit also keeps the later casts to UINT lossless.
  const unsigned long long vertexBytes = static_cast<unsigned long long>(vertices) * stride;
  const unsigned long long indexBytes = static_cast<unsigned long long>(faces) * 3 * ((options & D3DXMESH_32BIT) ? 4 : 2);
  if (vertexBytes > 0x7FFFFFFF || indexBytes > 0x7FFFFFFF) return E_OUTOFMEMORY;

  Mesh* mesh = new (std::nothrow) Mesh();
  if (mesh == nullptr) return E_OUTOFMEMORY;
  mesh->device_ = device;
  device->AddRef();
  mesh->declaration_ = declaration;
  mesh->options_ = options;
  mesh->faces_ = faces;
  mesh->vertices_ = vertices;
  mesh->stride_ = stride;
  // declaration_ is stored without the end marker, but the D3DX and device calls expect one, so
  // they get a terminated copy.
  std::vector<D3DVERTEXELEMENT9> ended = declaration;
  ended.push_back(D3DDECL_END());
  // An FVF of 0 stands for a layout that no FVF code can express; the vertex buffer is then
  // created without one.
  if (FAILED(D3DXFVFFromDeclarator(ended.data(), &mesh->fvf_))) mesh->fvf_ = 0;

  HRESULT result = device->CreateVertexDeclaration(ended.data(), &mesh->vertexDeclaration_);
  if (SUCCEEDED(result))
    result = device->CreateVertexBuffer(static_cast<UINT>(vertexBytes),
                                        UsageFor(options, D3DXMESH_VB_WRITEONLY, D3DXMESH_VB_DYNAMIC,
                                                 D3DXMESH_VB_SOFTWAREPROCESSING),
                                        mesh->fvf_, PoolFor(options, D3DXMESH_VB_SYSTEMMEM, D3DXMESH_VB_MANAGED),
                                        &mesh->vertexBuffer_, nullptr);
  if (SUCCEEDED(result))
    result = device->CreateIndexBuffer(static_cast<UINT>(indexBytes),
                                       UsageFor(options, D3DXMESH_IB_WRITEONLY, D3DXMESH_IB_DYNAMIC,
                                                D3DXMESH_IB_SOFTWAREPROCESSING),
                                       (options & D3DXMESH_32BIT) ? D3DFMT_INDEX32 : D3DFMT_INDEX16,
                                       PoolFor(options, D3DXMESH_IB_SYSTEMMEM, D3DXMESH_IB_MANAGED),
                                       &mesh->indexBuffer_, nullptr);
  if (SUCCEEDED(result)) {
    // Faces start with attribute 0. A failed allocation becomes a result here so that the
    // half-built mesh still reaches the Release below.
    try {
      mesh->attributes_.assign(faces, 0);
    } catch (const std::bad_alloc&) {
      result = E_OUTOFMEMORY;
    }
  }
  if (FAILED(result)) {
    // Some device pointers may still be null here, which is why the destructor tests each one.
    mesh->Release();
    return result;
  }
  *out = mesh;
  return D3D_OK;
}

Mesh::~Mesh() {
  if (vertexDeclaration_) vertexDeclaration_->Release();
  if (vertexBuffer_) vertexBuffer_->Release();
  if (indexBuffer_) indexBuffer_->Release();
  if (device_) device_->Release();
}

Mesh* AsMesh(ID3DXBaseMesh* mesh) { return dynamic_cast<Mesh*>(mesh); }

// ---------------------------------------------------------------------------
// IUnknown
// ---------------------------------------------------------------------------
// ---------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------
HRESULT WINAPI Mesh::DrawSubset(DWORD attribId) try {
  const std::vector<D3DXATTRIBUTERANGE>* ranges = &table_;
  if (table_.empty()) {
    // Without a table, neighbouring faces with equal ids form one range: ids {0, 0, 1, 0} give
    // faces 0-1 for id 0, face 2 for id 1 and face 3 for id 0 again.
    if (!runsValid_) {
      runs_.clear();
      for (DWORD face = 0; face < faces_; ++face) {
        // A run's vertex span is the whole mesh, because the indices are not read here to find a
        // tighter one.
        if (runs_.empty() || runs_.back().AttribId != attributes_[face])
          runs_.push_back(D3DXATTRIBUTERANGE{attributes_[face], face, 0, 0, vertices_});
        ++runs_.back().FaceCount;
      }
      // Set after the loop, so a failed allocation midway leaves the cache stale and the next call
      // starts over.
      runsValid_ = true;
    }
    ranges = &runs_;
  }
  HRESULT result = device_->SetVertexDeclaration(vertexDeclaration_);
  if (SUCCEEDED(result)) result = device_->SetStreamSource(0, vertexBuffer_, 0, stride_);
  if (SUCCEEDED(result)) result = device_->SetIndices(indexBuffer_);
  // There is no stop at the first match, since an id may own several ranges: in the example above,
  // subset 0 takes two draw calls. An id without ranges draws nothing and is not an error.
  for (const D3DXATTRIBUTERANGE& range : *ranges) {
    if (FAILED(result)) break;
    if (range.AttribId != attribId || range.FaceCount == 0) continue;
    // The start is given in indices, not faces, so face 2 begins at index 6.
    result = device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, range.VertexStart, range.VertexCount,
                                           range.FaceStart * 3, range.FaceCount);
  }
  return result;
} catch (const std::bad_alloc&) {
  return E_OUTOFMEMORY;  // memory ran out: a result, never an exception across the API
}

// ---------------------------------------------------------------------------
// Description, buffers, locks
// ---------------------------------------------------------------------------
HRESULT WINAPI Mesh::GetDeclaration(D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE]) {
  if (declaration == nullptr) return D3DERR_INVALIDCALL;
  std::memcpy(declaration, declaration_.data(), declaration_.size() * sizeof(D3DVERTEXELEMENT9));
  declaration[declaration_.size()] = D3DDECL_END();
  return D3D_OK;
}

HRESULT WINAPI Mesh::GetDevice(LPDIRECT3DDEVICE9* device) {
  if (device == nullptr) return D3DERR_INVALIDCALL;
  device_->AddRef();
  *device = device_;
  return D3D_OK;
}

HRESULT WINAPI Mesh::GetVertexBuffer(LPDIRECT3DVERTEXBUFFER9* buffer) {
  if (buffer == nullptr) return D3DERR_INVALIDCALL;
  // The caller owns this new reference. Once OptimizeInplace has changed the vertex count, a
  // buffer fetched earlier is no longer the one the mesh draws from.
  vertexBuffer_->AddRef();
  *buffer = vertexBuffer_;
  return D3D_OK;
}

HRESULT WINAPI Mesh::GetIndexBuffer(LPDIRECT3DINDEXBUFFER9* buffer) {
  if (buffer == nullptr) return D3DERR_INVALIDCALL;
  indexBuffer_->AddRef();
  *buffer = indexBuffer_;
  return D3D_OK;
}

HRESULT WINAPI Mesh::LockVertexBuffer(DWORD flags, LPVOID* data) { return vertexBuffer_->Lock(0, 0, data, flags); }
HRESULT WINAPI Mesh::UnlockVertexBuffer() { return vertexBuffer_->Unlock(); }
HRESULT WINAPI Mesh::LockIndexBuffer(DWORD flags, LPVOID* data) { return indexBuffer_->Lock(0, 0, data, flags); }
HRESULT WINAPI Mesh::UnlockIndexBuffer() { return indexBuffer_->Unlock(); }

HRESULT WINAPI Mesh::LockAttributeBuffer(DWORD, DWORD** data) {
  // One lock at a time. The caller gets a pointer straight into the vector, so OptimizeInplace,
  // which replaces that storage, refuses to run until the unlock.
  if (data == nullptr || attributesLocked_) return D3DERR_INVALIDCALL;
  attributesLocked_ = true;
  *data = attributes_.data();
  return D3D_OK;
}

HRESULT WINAPI Mesh::UnlockAttributeBuffer() {
  if (!attributesLocked_) return D3DERR_INVALIDCALL;
  attributesLocked_ = false;
  // The caller may have written new ids, so the cached runs cannot be reused. The table stays as
  // it is, and DrawSubset still prefers it when it has entries.
  runsValid_ = false;
  return D3D_OK;
}

HRESULT WINAPI Mesh::GetAttributeTable(D3DXATTRIBUTERANGE* table, DWORD* size) {
  // A caller can pass a null table to learn the entry count, then call again; the copy assumes
  // room for every entry.
  if (size == nullptr && table == nullptr) return D3DERR_INVALIDCALL;
  if (table) std::memcpy(table, table_.data(), table_.size() * sizeof(D3DXATTRIBUTERANGE));
  if (size) *size = static_cast<DWORD>(table_.size());
  return D3D_OK;
}

HRESULT WINAPI Mesh::SetAttributeTable(const D3DXATTRIBUTERANGE* table, DWORD size) try {
  if (table == nullptr && size != 0) return D3DERR_INVALIDCALL;
  for (DWORD i = 0; i < size; ++i) {
    const D3DXATTRIBUTERANGE& r = table[i];
    // Counts are compared with what remains after the start, since adding could wrap: with 100
    // faces, start 90 and count 0xFFFFFFF0 would add up to 74 and seem to fit, while the remainder
    // is 10. Testing the start first keeps the subtraction from going below zero.
    if (r.FaceStart > faces_ || r.FaceCount > faces_ - r.FaceStart || r.VertexStart > vertices_ ||
        r.VertexCount > vertices_ - r.VertexStart)
      return D3DERR_INVALIDCALL;
  }
  // A size of 0 clears the table, which sends DrawSubset back to the runs.
  table_.assign(table, table + size);
  return D3D_OK;
} catch (const std::bad_alloc&) {
  return E_OUTOFMEMORY;  // memory ran out: a result, never an exception across the API
}

HRESULT WINAPI Mesh::UpdateSemantics(D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE]) try {
  Declaration elements;
  // The vertex bytes are not rewritten, so the new declaration has to describe the same memory
  // layout, element by element.
  if (!ReadDeclaration(declaration, elements) || elements.size() != declaration_.size()) return D3DERR_INVALIDCALL;
  for (size_t i = 0; i < elements.size(); ++i)
    if (elements[i].Offset != declaration_[i].Offset || elements[i].Type != declaration_[i].Type ||
        elements[i].Stream != declaration_[i].Stream)
      return D3DERR_INVALIDCALL;  // only usages may change
  IDirect3DVertexDeclaration9* replacement = nullptr;
  // The replacement exists before the old declaration is released, so a failure here leaves the
  // mesh as it was.
  const HRESULT result = device_->CreateVertexDeclaration(declaration, &replacement);
  if (FAILED(result)) return result;
  vertexDeclaration_->Release();
  vertexDeclaration_ = replacement;
  declaration_ = elements;
  D3DXFVFFromDeclarator(declaration, &fvf_);
  return D3D_OK;
} catch (const std::bad_alloc&) {
  return E_OUTOFMEMORY;  // memory ran out: a result, never an exception across the API
}

// ---------------------------------------------------------------------------
// Whole-buffer copies
// ---------------------------------------------------------------------------
HRESULT Mesh::ReadVertices(std::vector<BYTE>& bytes) {
  void* data = nullptr;
  HRESULT result = vertexBuffer_->Lock(0, 0, &data, D3DLOCK_READONLY);
  if (FAILED(result)) return result;
  const BYTE* from = static_cast<const BYTE*>(data);
  bytes.assign(from, from + static_cast<size_t>(vertices_) * stride_);
  return vertexBuffer_->Unlock();
}

HRESULT Mesh::WriteVertices(const std::vector<BYTE>& bytes) {
  void* data = nullptr;
  HRESULT result = vertexBuffer_->Lock(0, 0, &data, 0);
  if (FAILED(result)) return result;
  // Input shorter than the buffer leaves the tail untouched, and longer input is cut off.
  std::memcpy(data, bytes.data(), std::min(bytes.size(), static_cast<size_t>(vertices_) * stride_));
  return vertexBuffer_->Unlock();
}

HRESULT Mesh::ReadIndices(std::vector<DWORD>& indices) {
  void* data = nullptr;
  HRESULT result = indexBuffer_->Lock(0, 0, &data, D3DLOCK_READONLY);
  if (FAILED(result)) return result;
  const size_t count = static_cast<size_t>(faces_) * 3;
  indices.resize(count);
  if (Uses32BitIndices()) {
    std::memcpy(indices.data(), data, count * 4);
  } else {
    const WORD* from = static_cast<const WORD*>(data);
    for (size_t i = 0; i < count; ++i) indices[i] = from[i];
  }
  return indexBuffer_->Unlock();
}

HRESULT Mesh::WriteIndices(const std::vector<DWORD>& indices) {
  void* data = nullptr;
  HRESULT result = indexBuffer_->Lock(0, 0, &data, 0);
  if (FAILED(result)) return result;
  const size_t count = std::min(indices.size(), static_cast<size_t>(faces_) * 3);
  if (Uses32BitIndices()) {
    std::memcpy(data, indices.data(), count * 4);
  } else {
    WORD* to = static_cast<WORD*>(data);
    // An index below vertices_ survives the narrowing, because Create limits 16-bit meshes to
    // 65535 vertices.
    for (size_t i = 0; i < count; ++i) to[i] = static_cast<WORD>(indices[i]);
  }
  return indexBuffer_->Unlock();
}

// ---------------------------------------------------------------------------
// Clones
// ---------------------------------------------------------------------------
HRESULT WINAPI Mesh::CloneMeshFVF(DWORD options, DWORD fvf, LPDIRECT3DDEVICE9 device, LPD3DXMESH* clone) try {
  D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE];
  const HRESULT result = D3DXDeclaratorFromFVF(fvf, declaration);
  if (FAILED(result)) return result;
  return CloneMesh(options, declaration, device, clone);
} catch (const std::bad_alloc&) {
  return E_OUTOFMEMORY;  // memory ran out: a result, never an exception across the API
}

HRESULT WINAPI Mesh::CloneMesh(DWORD options, const D3DVERTEXELEMENT9* declaration, LPDIRECT3DDEVICE9 device,
                               LPD3DXMESH* cloneOut) try {
  if (cloneOut == nullptr) return D3DERR_INVALIDCALL;
  *cloneOut = nullptr;
  Declaration target;
  if (device == nullptr || !ReadDeclaration(declaration, target)) return D3DERR_INVALIDCALL;
  Mesh* clone = nullptr;
  // The counts carry over, so Create applies its limits to them under the new options: a mesh of
  // 70,000 vertices cannot be cloned without D3DXMESH_32BIT.
  HRESULT result = Create(faces_, vertices_, options, target, device, &clone);
  if (FAILED(result)) return result;

  std::vector<BYTE> from, to;
  std::vector<DWORD> indices;
  result = ReadVertices(from);
  if (SUCCEEDED(result)) result = ReadIndices(indices);
  if (SUCCEEDED(result)) {
    // Every component of the new layout found in the old one by usage and
    // usage index is carried over, converted when the types differ.
    to.assign(static_cast<size_t>(vertices_) * clone->stride_, 0);
    for (const D3DVERTEXELEMENT9& element : target) {
      const D3DVERTEXELEMENT9* source = FindElement(declaration_, element.Usage, element.UsageIndex);
      // An element that the old layout lacks keeps the zeros from the assign above.
      if (source == nullptr) continue;
      const UINT size = DeclTypeSize(element.Type);
      for (DWORD v = 0; v < vertices_; ++v) {
        // Each side steps by its own stride: with an old stride of 32, a new one of 24 and both
        // offsets 12, vertex 2 is read at byte 76 and written at byte 60.
        const BYTE* in = from.data() + static_cast<size_t>(v) * stride_ + source->Offset;
        BYTE* out = to.data() + static_cast<size_t>(v) * clone->stride_ + element.Offset;
        if (source->Type == element.Type) {
          std::memcpy(out, in, size);
        } else {
          float value[4];
          ReadElement(source->Type, in, value);
          WriteElement(element.Type, value, out);
        }
      }
    }
    result = clone->WriteVertices(to);
  }
  // Vertices kept their order, so the indices go over unchanged; WriteIndices picks the width the
  // clone uses.
  if (SUCCEEDED(result)) result = clone->WriteIndices(indices);
  if (FAILED(result)) {
    clone->Release();
    return result;
  }
  // Ids and table ranges stay valid because faces and vertices keep their order. The runs are not
  // copied; the clone builds its own when needed.
  clone->attributes_ = attributes_;
  clone->table_ = table_;
  *cloneOut = clone;
  return D3D_OK;
} catch (const std::bad_alloc&) {
  return E_OUTOFMEMORY;  // memory ran out: a result, never an exception across the API
}

}  // namespace platform::d3dx9

// ---------------------------------------------------------------------------
// Creation
// ---------------------------------------------------------------------------
HRESULT WINAPI D3DXCreateMesh(DWORD faces, DWORD vertices, DWORD options, const D3DVERTEXELEMENT9* declaration,
                              LPDIRECT3DDEVICE9 device, LPD3DXMESH* meshOut) try {
  using namespace platform::d3dx9;
  if (meshOut == nullptr) return D3DERR_INVALIDCALL;
  *meshOut = nullptr;
  Declaration elements;
  if (!ReadDeclaration(declaration, elements)) return D3DERR_INVALIDCALL;
  Mesh* mesh = nullptr;
  // Create nulls its out pointer before anything can fail, so *meshOut ends up null on failure
  // without a test.
  const HRESULT result = Mesh::Create(faces, vertices, options, elements, device, &mesh);
  *meshOut = mesh;
  return result;
} catch (const std::bad_alloc&) {
  return E_OUTOFMEMORY;  // memory ran out: a result, never an exception across the API
}

HRESULT WINAPI D3DXCreateMeshFVF(DWORD faces, DWORD vertices, DWORD options, DWORD fvf, LPDIRECT3DDEVICE9 device,
                                 LPD3DXMESH* meshOut) try {
  if (meshOut == nullptr) return D3DERR_INVALIDCALL;
  *meshOut = nullptr;
  D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE];
  const HRESULT result = D3DXDeclaratorFromFVF(fvf, declaration);
  if (FAILED(result)) return result;
  return D3DXCreateMesh(faces, vertices, options, declaration, device, meshOut);
} catch (const std::bad_alloc&) {
  return E_OUTOFMEMORY;  // memory ran out: a result, never an exception across the API
}
