// Optimize and OptimizeInplace: faces sorted by attribute and reordered for
// the vertex cache, vertices renumbered in order of first use (unused ones
// dropped by COMPACT), the attribute table rebuilt when either changes.
#include <algorithm>
#include <new>
#include <numeric>

#include "platform/d3dx9/mesh/adjacency.h"
#include "platform/d3dx9/mesh/mesh.h"
#include "platform/d3dx9/mesh/vertex_cache.h"

namespace platform::d3dx9 {
namespace {

constexpr DWORD kOptimiseFlags = D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE |
                                 D3DXMESHOPT_STRIPREORDER | D3DXMESHOPT_IGNOREVERTS | D3DXMESHOPT_DONOTSPLIT |
                                 D3DXMESHOPT_DEVICEINDEPENDENT;
// Optimize uses this mask to split its flags into creation options for the copy and, with the mask
// above, steps for OptimizeInplace.
constexpr DWORD kMeshOptions = 0x1FFFF;
// Marks a vertex without a new number yet, a range without vertices yet, and an edge without a
// neighbour.
constexpr DWORD kNone = 0xFFFFFFFFu;

// The faces of [begin, end) of `order` reordered for the cache, with vertex
// ids made local to the group.
void ReorderGroup(const std::vector<DWORD>& indices, DWORD* begin, DWORD* end, std::vector<DWORD>& localOf) {
  const DWORD faces = static_cast<DWORD>(end - begin);
  std::vector<DWORD> local(faces * 3), globals;
  for (DWORD i = 0; i < faces; ++i)
    for (int k = 0; k < 3; ++k) {
      const DWORD v = indices[begin[i] * 3 + k];
      // Local ids follow first use: faces (10, 11, 12) and (12, 11, 13) become (0, 1, 2) and (2,
      // 1, 3). localOf must hold kNone throughout on entry for this to work.
      if (localOf[v] == kNone) {
        localOf[v] = static_cast<DWORD>(globals.size());
        globals.push_back(v);
      }
      local[i * 3 + k] = localOf[v];
    }
  // Resets just the entries this group touched, so the shared table is ready for the next group
  // without a full clear.
  for (DWORD v : globals) localOf[v] = kNone;
  const std::vector<DWORD> order = CacheFriendlyFaceOrder(local.data(), faces, static_cast<DWORD>(globals.size()));
  std::vector<DWORD> reordered(faces);
  // order[i] is a position within the group. The result is gathered aside because writing into
  // begin directly would overwrite faces still to be read.
  for (DWORD i = 0; i < faces; ++i) reordered[i] = begin[order[i]];
  std::copy(reordered.begin(), reordered.end(), begin);
}

// One range per run of equal attribute ids, with the span of the vertices
// its faces use.
std::vector<D3DXATTRIBUTERANGE> TableOfRuns(const std::vector<DWORD>& attributes, const std::vector<DWORD>& indices) {
  std::vector<D3DXATTRIBUTERANGE> table;
  for (DWORD face = 0; face < attributes.size(); ++face) {
    if (table.empty() || table.back().AttribId != attributes[face])
      table.push_back(D3DXATTRIBUTERANGE{attributes[face], face, 0, kNone, 0});
    D3DXATTRIBUTERANGE& range = table.back();
    ++range.FaceCount;
    for (int k = 0; k < 3; ++k) {
      const DWORD v = indices[face * 3 + k];
      const DWORD endBefore = range.VertexStart == kNone ? 0 : range.VertexStart + range.VertexCount;
      const DWORD first = range.VertexStart == kNone ? v : std::min(range.VertexStart, v);
      // The span grows to cover each vertex: corners 7, 4, 9 take it from start 7 count 1, to
      // start 4 count 4, to start 4 count 6. Vertices inside the span need not be used by the
      // range.
      const DWORD end = std::max(endBefore, v + 1);
      range.VertexStart = first;
      range.VertexCount = end - first;
    }
  }
  return table;
}

}  // namespace

HRESULT WINAPI Mesh::OptimizeInplace(DWORD flags, const DWORD* adjacencyIn, DWORD* adjacencyOut, DWORD* faceRemap,
                                     LPD3DXBUFFER* vertexRemap) try {
  if (vertexRemap) *vertexRemap = nullptr;
  // A caller holding the attribute lock has a pointer into attributes_, whose storage is replaced
  // further down.
  if ((flags & ~(kOptimiseFlags | kMeshOptions)) != 0 || attributesLocked_) return D3DERR_INVALIDCALL;
  std::vector<DWORD> indices;
  HRESULT result = ReadIndices(indices);
  if (FAILED(result)) return result;
  // The indices serve as subscripts into arrays of vertices_ entries below, so a bad one has to
  // stop the work here.
  for (DWORD index : indices)
    if (index >= vertices_) return D3DXERR_INVALIDMESH;

  // 1. Face order.
  std::vector<DWORD> faceOrder(faces_);
  std::iota(faceOrder.begin(), faceOrder.end(), 0);
  // Cache reordering implies the sort, because it works on groups of faces with equal attributes
  // that must lie side by side.
  const bool sort = (flags & (D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE | D3DXMESHOPT_STRIPREORDER)) != 0;
  if (sort) {
    // Stable, so faces with the same attribute keep their relative order.
    std::stable_sort(faceOrder.begin(), faceOrder.end(),
                     [&](DWORD a, DWORD b) { return attributes_[a] < attributes_[b]; });
  }
  if (flags & (D3DXMESHOPT_VERTEXCACHE | D3DXMESHOPT_STRIPREORDER)) {
    std::vector<DWORD> localOf(vertices_, kNone);
    for (DWORD begin = 0; begin < faces_;) {
      DWORD end = begin;
      while (end < faces_ && attributes_[faceOrder[end]] == attributes_[faceOrder[begin]]) ++end;
      // Reordering stays within one attribute group, which keeps the sort intact.
      ReorderGroup(indices, faceOrder.data() + begin, faceOrder.data() + end, localOf);
      begin = end;
    }
  }

  // 2. Vertex order: by first use; unused vertices last, or gone with COMPACT.
  std::vector<DWORD> vertexOrder;  // new -> old
  std::vector<DWORD> newOf(vertices_, kNone);
  // IGNOREVERTS wins over COMPACT: with both set, the vertices keep their places and unused ones
  // stay.
  const bool renumber = !(flags & D3DXMESHOPT_IGNOREVERTS) &&
                        (flags & (D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE |
                                  D3DXMESHOPT_STRIPREORDER));
  if (renumber) {
    vertexOrder.reserve(vertices_);
    for (DWORD face : faceOrder)
      for (int k = 0; k < 3; ++k) {
        const DWORD v = indices[face * 3 + k];
        if (newOf[v] == kNone) {
          newOf[v] = static_cast<DWORD>(vertexOrder.size());
          vertexOrder.push_back(v);
        }
      }
    if (!(flags & D3DXMESHOPT_COMPACT))
      for (DWORD v = 0; v < vertices_; ++v)
        if (newOf[v] == kNone) {
          newOf[v] = static_cast<DWORD>(vertexOrder.size());
          vertexOrder.push_back(v);
        }
  } else {
    vertexOrder.resize(vertices_);
    std::iota(vertexOrder.begin(), vertexOrder.end(), 0);
    // Identity in both directions, so the later steps need no special case for untouched vertices.
    std::iota(newOf.begin(), newOf.end(), 0);
  }
  if (vertexOrder.empty()) return D3DXERR_INVALIDMESH;

  // 3. Adjacency, in the new face numbering.
  std::vector<DWORD> generated;
  if (adjacencyOut && !adjacencyIn) {
    generated.resize(static_cast<size_t>(faces_) * 3);
    // Has to run before the buffers change, since the remapping at the end expects neighbours in
    // the old face numbers.
    result = GenerateAdjacency(0.0f, generated.data());
    if (FAILED(result)) return result;
    adjacencyIn = generated.data();
  }
  std::vector<DWORD> newFaceOf(faces_);
  // The inverse of faceOrder: an order of {2, 0, 1} gives newFaceOf {1, 2, 0}.
  for (DWORD i = 0; i < faces_; ++i) newFaceOf[faceOrder[i]] = i;
  LPD3DXBUFFER remapBuffer = nullptr;
  if (vertexRemap) {
    // Allocated before the mesh's buffers are touched, so a failure here leaves the mesh
    // unchanged.
    result = D3DXCreateBuffer(static_cast<DWORD>(vertexOrder.size() * sizeof(DWORD)), &remapBuffer);
    if (FAILED(result)) return result;
  }

  // 4. The new buffers.
  std::vector<DWORD> newIndices(indices.size()), newAttributes(faces_);
  for (DWORD i = 0; i < faces_; ++i) {
    newAttributes[i] = attributes_[faceOrder[i]];
    // The corners keep their order within the face, which preserves the winding and lets edge k
    // remain edge k in the adjacency.
    for (int k = 0; k < 3; ++k) newIndices[i * 3 + k] = newOf[indices[faceOrder[i] * 3 + k]];
  }
  if (renumber) {
    std::vector<BYTE> bytes, reordered(vertexOrder.size() * stride_);
    result = ReadVertices(bytes);
    if (SUCCEEDED(result)) {
      for (size_t v = 0; v < vertexOrder.size(); ++v)
        std::copy_n(bytes.begin() + static_cast<size_t>(vertexOrder[v]) * stride_, stride_,
                    reordered.begin() + v * stride_);
      // With COMPACT the count may shrink, and vertices_ then changes with it.
      result = ReplaceVertices(static_cast<DWORD>(vertexOrder.size()), reordered);
    }
  }
  if (SUCCEEDED(result)) result = WriteIndices(newIndices);
  if (FAILED(result)) {
    if (remapBuffer) remapBuffer->Release();
    return result;
  }
  // Replaced after both buffers were written, so that the ids match the new face order in the
  // index buffer.
  attributes_ = std::move(newAttributes);
  runsValid_ = false;

  // The table follows the new face order and vertex numbers: made when the
  // faces are sorted, remade when vertices moved under an existing one.
  if (sort || (renumber && !table_.empty())) table_ = TableOfRuns(attributes_, newIndices);
  if (adjacencyOut) {
    // Built aside because adjacencyOut may be the same array as adjacencyIn.
    std::vector<DWORD> remapped(static_cast<size_t>(faces_) * 3);
    for (DWORD i = 0; i < faces_; ++i)
      for (int k = 0; k < 3; ++k) {
        const DWORD neighbour = adjacencyIn[faceOrder[i] * 3 + k];
        // Two lookups: faceOrder finds the old face for slot i, and newFaceOf translates its old
        // neighbour. Out-of-range neighbours become kNone.
        remapped[i * 3 + k] = neighbour < faces_ ? newFaceOf[neighbour] : kNone;
      }
    std::copy(remapped.begin(), remapped.end(), adjacencyOut);
  }
  // Entry i names the old face now at position i; the vertex remap below reads the same way, new
  // to old.
  if (faceRemap) std::copy(faceOrder.begin(), faceOrder.end(), faceRemap);
  if (remapBuffer) {
    std::copy(vertexOrder.begin(), vertexOrder.end(), static_cast<DWORD*>(remapBuffer->GetBufferPointer()));
    *vertexRemap = remapBuffer;
  }
  return D3D_OK;
} catch (const std::bad_alloc&) {
  return E_OUTOFMEMORY;  // memory ran out: a result, never an exception across the API
}

HRESULT WINAPI Mesh::Optimize(DWORD flags, const DWORD* adjacencyIn, DWORD* adjacencyOut, DWORD* faceRemap,
                              LPD3DXBUFFER* vertexRemap, LPD3DXMESH* optimized) try {
  if (optimized == nullptr) return D3DERR_INVALIDCALL;
  *optimized = nullptr;
  if ((flags & ~(kOptimiseFlags | kMeshOptions)) != 0) return D3DERR_INVALIDCALL;
  std::vector<D3DVERTEXELEMENT9> declaration = declaration_;
  declaration.push_back(D3DDECL_END());
  LPD3DXMESH copy = nullptr;
  // The copy takes its options from flags, not from this mesh, so a mesh with more than 65535
  // vertices needs D3DXMESH_32BIT passed again.
  HRESULT result = CloneMesh(flags & kMeshOptions, declaration.data(), device_, &copy);
  if (FAILED(result)) return result;
  // The work happens on the copy; this mesh keeps its order, and the copy is dropped if a step
  // fails.
  result = copy->OptimizeInplace(flags & kOptimiseFlags, adjacencyIn, adjacencyOut, faceRemap, vertexRemap);
  if (FAILED(result)) {
    copy->Release();
    return result;
  }
  *optimized = copy;
  return D3D_OK;
} catch (const std::bad_alloc&) {
  return E_OUTOFMEMORY;  // memory ran out: a result, never an exception across the API
}

HRESULT Mesh::ReplaceVertices(DWORD count, const std::vector<BYTE>& bytes) {
  // An equal count means that the existing buffer fits and is simply overwritten.
  if (count != vertices_) {
    D3DVERTEXBUFFER_DESC desc{};
    HRESULT result = vertexBuffer_->GetDesc(&desc);
    if (FAILED(result)) return result;
    IDirect3DVertexBuffer9* replacement = nullptr;
    // Usage, FVF and pool come from the old buffer, so the new one behaves alike. The old one is
    // released after this succeeds, which keeps the mesh intact on failure.
    result = device_->CreateVertexBuffer(count * stride_, desc.Usage, desc.FVF, desc.Pool, &replacement, nullptr);
    if (FAILED(result)) return result;
    vertexBuffer_->Release();
    vertexBuffer_ = replacement;
    // Must precede WriteVertices, which limits its copy to vertices_ * stride_ bytes; the old,
    // larger count would no longer describe the buffer.
    vertices_ = count;
  }
  return WriteVertices(bytes);
}

}  // namespace platform::d3dx9
