// D3DX 9 meshes: ID3DXMesh (vertices, triangles, a material id per
// triangle), .x file loading, optimisation for the vertex cache, normals,
// bounds, and the simple shapes.
//
// Sections
//   1. Options, flags, records
//   2. ID3DXBaseMesh, ID3DXMesh
//   3. Creation, .x loading
//   4. Vertex formats
//   5. Utilities: normals, bounds, shapes
#pragma once

#include "d3dx9core.h"
#include "d3dx9math.h"

// ---------------------------------------------------------------------------
// 1. Options, flags, records
// ---------------------------------------------------------------------------
// Mesh options and optimisation flags are plain DWORD constants, so that
// the two kinds combine with | (as Optimize's flags do) without C++20's
// warning about mixing enumerations.
inline constexpr DWORD D3DXMESH_32BIT = 0x001;
inline constexpr DWORD D3DXMESH_DONOTCLIP = 0x002;
inline constexpr DWORD D3DXMESH_POINTS = 0x004;
inline constexpr DWORD D3DXMESH_RTPATCHES = 0x008;
inline constexpr DWORD D3DXMESH_NPATCHES = 0x4000;
inline constexpr DWORD D3DXMESH_VB_SYSTEMMEM = 0x010;
inline constexpr DWORD D3DXMESH_VB_MANAGED = 0x020;
inline constexpr DWORD D3DXMESH_VB_WRITEONLY = 0x040;
inline constexpr DWORD D3DXMESH_VB_DYNAMIC = 0x080;
inline constexpr DWORD D3DXMESH_VB_SOFTWAREPROCESSING = 0x8000;
inline constexpr DWORD D3DXMESH_IB_SYSTEMMEM = 0x100;
inline constexpr DWORD D3DXMESH_IB_MANAGED = 0x200;
inline constexpr DWORD D3DXMESH_IB_WRITEONLY = 0x400;
inline constexpr DWORD D3DXMESH_IB_DYNAMIC = 0x800;
inline constexpr DWORD D3DXMESH_IB_SOFTWAREPROCESSING = 0x10000;
inline constexpr DWORD D3DXMESH_VB_SHARE = 0x1000;
inline constexpr DWORD D3DXMESH_USEHWONLY = 0x2000;
inline constexpr DWORD D3DXMESH_SYSTEMMEM = 0x110;
inline constexpr DWORD D3DXMESH_MANAGED = 0x220;
inline constexpr DWORD D3DXMESH_WRITEONLY = 0x440;
inline constexpr DWORD D3DXMESH_DYNAMIC = 0x880;
inline constexpr DWORD D3DXMESH_SOFTWAREPROCESSING = 0x18000;

inline constexpr DWORD D3DXMESHOPT_COMPACT = 0x01000000;
inline constexpr DWORD D3DXMESHOPT_ATTRSORT = 0x02000000;
inline constexpr DWORD D3DXMESHOPT_VERTEXCACHE = 0x04000000;
inline constexpr DWORD D3DXMESHOPT_STRIPREORDER = 0x08000000;
inline constexpr DWORD D3DXMESHOPT_IGNOREVERTS = 0x10000000;
inline constexpr DWORD D3DXMESHOPT_DONOTSPLIT = 0x20000000;
inline constexpr DWORD D3DXMESHOPT_DEVICEINDEPENDENT = 0x00400000;

// One run of faces of the same attribute id, and the vertices they use.
typedef struct _D3DXATTRIBUTERANGE {
  DWORD AttribId;
  DWORD FaceStart;
  DWORD FaceCount;
  DWORD VertexStart;
  DWORD VertexCount;
} D3DXATTRIBUTERANGE, *LPD3DXATTRIBUTERANGE;

// A material as loaded; the name points into the same buffer (or is null).
typedef struct _D3DXMATERIAL {
  D3DMATERIAL9 MatD3D;
  LPSTR pTextureFilename;
} D3DXMATERIAL, *LPD3DXMATERIAL;

typedef enum _D3DXEFFECTDEFAULTTYPE {
  D3DXEDT_STRING = 1,
  D3DXEDT_FLOATS = 2,
  D3DXEDT_DWORD = 3,
  D3DXEDT_FORCEDWORD = 0x7fffffff
} D3DXEFFECTDEFAULTTYPE;

typedef struct _D3DXEFFECTDEFAULT {
  LPSTR pParamName;
  D3DXEFFECTDEFAULTTYPE Type;
  DWORD NumBytes;
  LPVOID pValue;
} D3DXEFFECTDEFAULT, *LPD3DXEFFECTDEFAULT;

typedef struct _D3DXEFFECTINSTANCE {
  LPSTR pEffectFilename;
  DWORD NumDefaults;
  LPD3DXEFFECTDEFAULT pDefaults;
} D3DXEFFECTINSTANCE, *LPD3DXEFFECTINSTANCE;

// Room for the longest declaration and its end record.
#define MAX_FVF_DECL_SIZE (MAXD3DDECLLENGTH + 1)

// ---------------------------------------------------------------------------
// 2. ID3DXBaseMesh, ID3DXMesh
// ---------------------------------------------------------------------------
DEFINE_GUID(IID_ID3DXBaseMesh, 0x7ed943dd, 0x52e8, 0x40b5, 0xa8, 0xd8, 0x76, 0x68, 0x5c, 0x40, 0x63, 0x30);
DEFINE_GUID(IID_ID3DXMesh, 0x4020e5c2, 0x1403, 0x4929, 0x88, 0x3f, 0xe2, 0xe8, 0x49, 0xfa, 0xc1, 0x95);

struct ID3DXMesh;
typedef ID3DXMesh* LPD3DXMESH;

struct ID3DXBaseMesh : public IUnknown {
  // Draws the faces of one attribute id with the mesh's declaration and
  // buffers and whatever other device state is current.
  virtual HRESULT WINAPI DrawSubset(DWORD AttribId) = 0;
  virtual DWORD WINAPI GetNumFaces() = 0;
  virtual DWORD WINAPI GetNumVertices() = 0;
  virtual DWORD WINAPI GetFVF() = 0;
  virtual HRESULT WINAPI GetDeclaration(D3DVERTEXELEMENT9 Declaration[MAX_FVF_DECL_SIZE]) = 0;
  virtual DWORD WINAPI GetNumBytesPerVertex() = 0;
  virtual DWORD WINAPI GetOptions() = 0;
  virtual HRESULT WINAPI GetDevice(LPDIRECT3DDEVICE9* ppDevice) = 0;
  // Copies into a new mesh of another layout: components are matched by
  // usage and usage index, converted between types; new ones are zero.
  virtual HRESULT WINAPI CloneMeshFVF(DWORD Options, DWORD FVF, LPDIRECT3DDEVICE9 pD3DDevice,
                                      LPD3DXMESH* ppCloneMesh) = 0;
  virtual HRESULT WINAPI CloneMesh(DWORD Options, const D3DVERTEXELEMENT9* pDeclaration,
                                   LPDIRECT3DDEVICE9 pD3DDevice, LPD3DXMESH* ppCloneMesh) = 0;
  virtual HRESULT WINAPI GetVertexBuffer(LPDIRECT3DVERTEXBUFFER9* ppVB) = 0;
  virtual HRESULT WINAPI GetIndexBuffer(LPDIRECT3DINDEXBUFFER9* ppIB) = 0;
  virtual HRESULT WINAPI LockVertexBuffer(DWORD Flags, LPVOID* ppData) = 0;
  virtual HRESULT WINAPI UnlockVertexBuffer() = 0;
  virtual HRESULT WINAPI LockIndexBuffer(DWORD Flags, LPVOID* ppData) = 0;
  virtual HRESULT WINAPI UnlockIndexBuffer() = 0;
  // With a null table only the count is returned.
  virtual HRESULT WINAPI GetAttributeTable(D3DXATTRIBUTERANGE* pAttribTable, DWORD* pAttribTableSize) = 0;
  // Three DWORDs per face, the neighbour across each edge (0xFFFFFFFF for
  // none); vertices closer than Epsilon in every coordinate count as one.
  virtual HRESULT WINAPI GenerateAdjacency(FLOAT Epsilon, DWORD* pAdjacency) = 0;
  virtual HRESULT WINAPI UpdateSemantics(D3DVERTEXELEMENT9 Declaration[MAX_FVF_DECL_SIZE]) = 0;
};
typedef ID3DXBaseMesh* LPD3DXBASEMESH;

struct ID3DXMesh : public ID3DXBaseMesh {
  // One DWORD per face: its attribute (material) id.
  virtual HRESULT WINAPI LockAttributeBuffer(DWORD Flags, DWORD** ppData) = 0;
  virtual HRESULT WINAPI UnlockAttributeBuffer() = 0;
  // Optimises a copy; OptimizeInplace this mesh. COMPACT drops unused
  // vertices, ATTRSORT sorts faces by attribute and builds the attribute
  // table, VERTEXCACHE (which sorts by attribute too) reorders the faces of
  // each attribute for the post-transform vertex cache; IGNOREVERTS leaves
  // the vertices alone. Face remap: the old face of each new face; vertex
  // remap: the old vertex of each new vertex.
  virtual HRESULT WINAPI Optimize(DWORD Flags, const DWORD* pAdjacencyIn, DWORD* pAdjacencyOut,
                                  DWORD* pFaceRemap, LPD3DXBUFFER* ppVertexRemap, LPD3DXMESH* ppOptMesh) = 0;
  virtual HRESULT WINAPI OptimizeInplace(DWORD Flags, const DWORD* pAdjacencyIn, DWORD* pAdjacencyOut,
                                         DWORD* pFaceRemap, LPD3DXBUFFER* ppVertexRemap) = 0;
  virtual HRESULT WINAPI SetAttributeTable(const D3DXATTRIBUTERANGE* pAttribTable, DWORD cAttribTableSize) = 0;
};

// ---------------------------------------------------------------------------
// 3. Creation, .x loading
// ---------------------------------------------------------------------------
HRESULT WINAPI D3DXCreateMesh(DWORD NumFaces, DWORD NumVertices, DWORD Options,
                              const D3DVERTEXELEMENT9* pDeclaration, LPDIRECT3DDEVICE9 pD3DDevice,
                              LPD3DXMESH* ppMesh);
HRESULT WINAPI D3DXCreateMeshFVF(DWORD NumFaces, DWORD NumVertices, DWORD Options, DWORD FVF,
                                 LPDIRECT3DDEVICE9 pD3DDevice, LPD3DXMESH* ppMesh);

// Reads a .x file (text, binary, or either compressed): every mesh in it,
// each transformed by its frames, merged into one; attribute id i is
// material i. Outputs other than the mesh may be null. A missing file gives
// its file error (0x80070002), malformed content D3DXERR_INVALIDDATA.
HRESULT WINAPI D3DXLoadMeshFromXA(LPCSTR pFilename, DWORD Options, LPDIRECT3DDEVICE9 pD3DDevice,
                                  LPD3DXBUFFER* ppAdjacency, LPD3DXBUFFER* ppMaterials,
                                  LPD3DXBUFFER* ppEffectInstances, DWORD* pNumMaterials, LPD3DXMESH* ppMesh);
HRESULT WINAPI D3DXLoadMeshFromXInMemory(LPCVOID Memory, DWORD SizeOfMemory, DWORD Options,
                                         LPDIRECT3DDEVICE9 pD3DDevice, LPD3DXBUFFER* ppAdjacency,
                                         LPD3DXBUFFER* ppMaterials, LPD3DXBUFFER* ppEffectInstances,
                                         DWORD* pNumMaterials, LPD3DXMESH* ppMesh);
#define D3DXLoadMeshFromX D3DXLoadMeshFromXA

// ---------------------------------------------------------------------------
// 4. Vertex formats
// ---------------------------------------------------------------------------
HRESULT WINAPI D3DXDeclaratorFromFVF(DWORD FVF, D3DVERTEXELEMENT9 pDeclarator[MAX_FVF_DECL_SIZE]);
HRESULT WINAPI D3DXFVFFromDeclarator(const D3DVERTEXELEMENT9* pDeclarator, DWORD* pFVF);
UINT WINAPI D3DXGetFVFVertexSize(DWORD FVF);
UINT WINAPI D3DXGetDeclVertexSize(const D3DVERTEXELEMENT9* pDecl, DWORD Stream);
UINT WINAPI D3DXGetDeclLength(const D3DVERTEXELEMENT9* pDecl);

// ---------------------------------------------------------------------------
// 5. Utilities: normals, bounds, shapes
// ---------------------------------------------------------------------------
// Vertex normals from the faces around each vertex, weighted by the corner
// angles; with adjacency, vertices at the same position share one normal.
HRESULT WINAPI D3DXComputeNormals(LPD3DXBASEMESH pMesh, const DWORD* pAdjacency);

HRESULT WINAPI D3DXComputeBoundingSphere(const D3DXVECTOR3* pFirstPosition, DWORD NumVertices, DWORD dwStride,
                                         D3DXVECTOR3* pCenter, FLOAT* pRadius);
HRESULT WINAPI D3DXComputeBoundingBox(const D3DXVECTOR3* pFirstPosition, DWORD NumVertices, DWORD dwStride,
                                      D3DXVECTOR3* pMin, D3DXVECTOR3* pMax);

// Position and normal meshes in the managed pool, centred on the origin.
HRESULT WINAPI D3DXCreateSphere(LPDIRECT3DDEVICE9 pDevice, FLOAT Radius, UINT Slices, UINT Stacks,
                                LPD3DXMESH* ppMesh, LPD3DXBUFFER* ppAdjacency);
HRESULT WINAPI D3DXCreateBox(LPDIRECT3DDEVICE9 pDevice, FLOAT Width, FLOAT Height, FLOAT Depth,
                             LPD3DXMESH* ppMesh, LPD3DXBUFFER* ppAdjacency);
