// The ID3DXMesh of this library: a vertex and an index buffer on the
// device, a vertex declaration, one attribute id per face kept in memory,
// and the attribute table once the faces are sorted.
#pragma once

#include <d3dx9.h>

#include <atomic>
#include <vector>

#include "platform/d3dx9/core/com_object.h"
#include "platform/d3dx9/mesh/vertex_format.h"

namespace platform::d3dx9 {

class Mesh final : public ComObject<Mesh, ID3DXMesh, IID_ID3DXBaseMesh, IID_ID3DXMesh> {
 public:
  // Creates the buffers and the declaration on `device`.
  static HRESULT Create(DWORD faces, DWORD vertices, DWORD options, const Declaration& declaration,
                        IDirect3DDevice9* device, Mesh** mesh);

  // ID3DXBaseMesh
  HRESULT WINAPI DrawSubset(DWORD attribId) override;
  DWORD WINAPI GetNumFaces() override { return faces_; }
  DWORD WINAPI GetNumVertices() override { return vertices_; }
  DWORD WINAPI GetFVF() override { return fvf_; }
  HRESULT WINAPI GetDeclaration(D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE]) override;
  DWORD WINAPI GetNumBytesPerVertex() override { return stride_; }
  DWORD WINAPI GetOptions() override { return options_; }
  HRESULT WINAPI GetDevice(LPDIRECT3DDEVICE9* device) override;
  HRESULT WINAPI CloneMeshFVF(DWORD options, DWORD fvf, LPDIRECT3DDEVICE9 device, LPD3DXMESH* clone) override;
  HRESULT WINAPI CloneMesh(DWORD options, const D3DVERTEXELEMENT9* declaration, LPDIRECT3DDEVICE9 device,
                           LPD3DXMESH* clone) override;
  HRESULT WINAPI GetVertexBuffer(LPDIRECT3DVERTEXBUFFER9* buffer) override;
  HRESULT WINAPI GetIndexBuffer(LPDIRECT3DINDEXBUFFER9* buffer) override;
  HRESULT WINAPI LockVertexBuffer(DWORD flags, LPVOID* data) override;
  HRESULT WINAPI UnlockVertexBuffer() override;
  HRESULT WINAPI LockIndexBuffer(DWORD flags, LPVOID* data) override;
  HRESULT WINAPI UnlockIndexBuffer() override;
  HRESULT WINAPI GetAttributeTable(D3DXATTRIBUTERANGE* table, DWORD* size) override;
  HRESULT WINAPI GenerateAdjacency(FLOAT epsilon, DWORD* adjacency) override;
  HRESULT WINAPI UpdateSemantics(D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE]) override;

  // ID3DXMesh
  HRESULT WINAPI LockAttributeBuffer(DWORD flags, DWORD** data) override;
  HRESULT WINAPI UnlockAttributeBuffer() override;
  HRESULT WINAPI Optimize(DWORD flags, const DWORD* adjacencyIn, DWORD* adjacencyOut, DWORD* faceRemap,
                          LPD3DXBUFFER* vertexRemap, LPD3DXMESH* optimized) override;
  HRESULT WINAPI OptimizeInplace(DWORD flags, const DWORD* adjacencyIn, DWORD* adjacencyOut, DWORD* faceRemap,
                                 LPD3DXBUFFER* vertexRemap) override;
  HRESULT WINAPI SetAttributeTable(const D3DXATTRIBUTERANGE* table, DWORD size) override;

  // For the rest of the library: whole-buffer copies in and out (indices
  // always as 32-bit values).
  HRESULT ReadVertices(std::vector<BYTE>& bytes);
  HRESULT WriteVertices(const std::vector<BYTE>& bytes);
  HRESULT ReadIndices(std::vector<DWORD>& indices);
  HRESULT WriteIndices(const std::vector<DWORD>& indices);
  std::vector<DWORD>& Attributes() { return attributes_; }
  const Declaration& Elements() const { return declaration_; }
  bool Uses32BitIndices() const { return (options_ & D3DXMESH_32BIT) != 0; }
  void SetTable(std::vector<D3DXATTRIBUTERANGE> table) { table_ = std::move(table); }

 private:
  friend ComObject;
  Mesh() = default;
  ~Mesh();
  // A vertex buffer of `count` vertices holding `bytes`, the old one dropped.
  HRESULT ReplaceVertices(DWORD count, const std::vector<BYTE>& bytes);

  IDirect3DDevice9* device_ = nullptr;
  IDirect3DVertexBuffer9* vertexBuffer_ = nullptr;
  IDirect3DIndexBuffer9* indexBuffer_ = nullptr;
  IDirect3DVertexDeclaration9* vertexDeclaration_ = nullptr;
  Declaration declaration_;
  DWORD fvf_ = 0;
  DWORD options_ = 0;
  DWORD faces_ = 0;
  DWORD vertices_ = 0;
  DWORD stride_ = 0;
  std::vector<DWORD> attributes_;
  bool attributesLocked_ = false;
  std::vector<D3DXATTRIBUTERANGE> table_;
  // Runs of equal attribute ids, found when there is no attribute table;
  // rebuilt after the attribute buffer was unlocked.
  std::vector<D3DXATTRIBUTERANGE> runs_;
  bool runsValid_ = false;
};

// The mesh object behind an ID3DXMesh of this library, or null.
Mesh* AsMesh(ID3DXBaseMesh* mesh);

}  // namespace platform::d3dx9
