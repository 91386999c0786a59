// ID3DXMesh: creation and locks, clones by usage, drawing subsets, adjacency,
// in-place optimisation (faces kept, attribute table, cache order), normals,
// bounds and the shapes.
#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>

#include "cache_miss.h"
#include "mesh_reader.h"
#include "tests/d3dx9_tex/device_test.h"

namespace d3dx9_test {
namespace {

// Builds small meshes on the fixture's device, edits them through buffer locks and checks what the
// D3DX mesh functions make of them. Most checks compare contents read through mesh_reader before
// and after an operation, or follow the remap tables it returns from new numbers back to old ones.
// Drawing is checked through the calls that the fixture's script records. Locks are paired with
// unlocks, and interfaces handed out are released by the test. This struct mirrors a vertex of
// D3DFVF_XYZ | D3DFVF_NORMAL, 24 bytes with the position first, so a locked buffer of that format
// can be cast to it; another format would be misread.
struct PositionNormal {
  D3DXVECTOR3 position;
  D3DXVECTOR3 normal;
};

// Supplies two mesh builders. The caller owns the mesh it gets and must release it. Both builders
// write indices as WORD, which is right because neither asks for 32-bit indices.
class MeshTest : public DeviceTest {
 protected:
  // Two triangles of a unit square whose shared edge has its own vertices in
  // each triangle (0-1-2 and 3-4-5 with 1 = 3 and 2 = 5 in position).
  ID3DXMesh* SplitSquare() {
    ID3DXMesh* mesh = nullptr;
    // EXPECT, because ASSERT returns without a value and cannot be used in a function that returns
    // a mesh.
    EXPECT_EQ(D3DXCreateMeshFVF(2, 6, D3DXMESH_MANAGED, D3DFVF_XYZ | D3DFVF_NORMAL, device, &mesh), D3D_OK);
    PositionNormal* v = nullptr;
    mesh->LockVertexBuffer(0, reinterpret_cast<void**>(&v));
    // Vertex 3 lies one float step above vertex 1 in y, so the two match within a small epsilon
    // but not exactly. Vertices 2 and 5 are identical.
    const D3DXVECTOR3 p[6] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 1.0000001f, 0}, {1, 1, 0}, {1, 0, 0}};
    for (int i = 0; i < 6; ++i) v[i] = {p[i], {0, 0, 0}};
    mesh->UnlockVertexBuffer();
    WORD* index = nullptr;
    mesh->LockIndexBuffer(0, reinterpret_cast<void**>(&index));
    // Each corner has its own vertex, so nothing but position can connect the two triangles.
    for (WORD i = 0; i < 6; ++i) index[i] = i;
    mesh->UnlockIndexBuffer();
    return mesh;
  }

  // A sphere whose faces are shuffled (a cache-hostile order), with
  // attributes 0-3 by longitude, like the segments of a beach ball.
  ID3DXMesh* ShuffledSphere(UINT slices, UINT stacks) {
    ID3DXMesh* sphere = nullptr;
    EXPECT_EQ(D3DXCreateSphere(device, 1.0f, slices, stacks, &sphere, nullptr), D3D_OK);
    // Holds the original order while the buffer is rewritten. Moving triangles within the buffer
    // itself would overwrite some that are still to be copied.
    std::vector<WORD> faces(sphere->GetNumFaces() * 3);
    void* data = nullptr;
    sphere->LockIndexBuffer(0, &data);
    std::copy_n(static_cast<WORD*>(data), faces.size(), faces.begin());
    std::vector<DWORD> order(sphere->GetNumFaces());
    std::iota(order.begin(), order.end(), 0);
    // The fixed seed repeats the same shuffle from run to run with a given standard library.
    std::mt19937 random(7);
    std::shuffle(order.begin(), order.end(), random);
    // Triangles move as blocks of three indices, so the corner order, and with it the winding,
    // survives the shuffle.
    for (size_t f = 0; f < order.size(); ++f)
      std::copy_n(faces.begin() + order[f] * 3, 3, static_cast<WORD*>(data) + f * 3);
    sphere->UnlockIndexBuffer();
    // Read after the shuffle, so that face f here is the same face f that attribute f will
    // describe.
    const mesh_reader::Contents c = mesh_reader::Read(sphere);
    DWORD* attributes = nullptr;
    sphere->LockAttributeBuffer(0, &attributes);
    for (DWORD f = 0; f < sphere->GetNumFaces(); ++f) {
      // The sum of the corners is not divided by 3, since atan2 depends on the direction alone.
      const D3DXVECTOR3 centre = c.Corner(f, 0) + c.Corner(f, 1) + c.Corner(f, 2);
      // Maps the angle from -pi..pi to 0..1. A face towards +x has angle 0, so its turn is 0.5 and
      // its attribute 2.
      const float turn = (std::atan2(centre.y, centre.x) + D3DX_PI) / (2 * D3DX_PI);
      // An angle of exactly pi gives a turn of 1 and would make a fifth attribute, 4; the minimum
      // folds it into 3.
      attributes[f] = std::min(3u, static_cast<DWORD>(turn * 4));
    }
    sphere->UnlockAttributeBuffer();
    return sphere;
  }
};

TEST_F(MeshTest, CreationDescribesTheMeshAndChecksItsArguments) {
  ID3DXMesh* mesh = nullptr;
  ASSERT_EQ(D3DXCreateMeshFVF(4, 8, D3DXMESH_SYSTEMMEM, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, device, &mesh),
            D3D_OK);
  EXPECT_EQ(mesh->GetNumFaces(), 4u);
  EXPECT_EQ(mesh->GetNumVertices(), 8u);
  // 12 bytes of position, 12 of normal and 8 for one texture coordinate pair, which is also why
  // the third element starts at offset 24.
  EXPECT_EQ(mesh->GetNumBytesPerVertex(), 32u);
  EXPECT_EQ(mesh->GetOptions(), static_cast<DWORD>(D3DXMESH_SYSTEMMEM));
  D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE];
  ASSERT_EQ(mesh->GetDeclaration(declaration), D3D_OK);
  EXPECT_EQ(declaration[1].Usage, D3DDECLUSAGE_NORMAL);
  EXPECT_EQ(declaration[2].Offset, 24);
  // The entry after the three real elements is the end marker, recognised by stream 0xFF.
  EXPECT_EQ(declaration[3].Stream, 0xFF);
  IDirect3DDevice9* owner = nullptr;
  ASSERT_EQ(mesh->GetDevice(&owner), D3D_OK);
  EXPECT_EQ(owner, device);
  // GetDevice hands out a counted reference, so it has to be given back, as does the vertex buffer
  // below.
  owner->Release();
  IDirect3DVertexBuffer9* vb = nullptr;
  ASSERT_EQ(mesh->GetVertexBuffer(&vb), D3D_OK);
  D3DVERTEXBUFFER_DESC desc{};
  vb->GetDesc(&desc);
  EXPECT_EQ(desc.Pool, D3DPOOL_SYSTEMMEM);
  EXPECT_EQ(desc.Size, 8u * 32);
  vb->Release();
  DWORD* attributes = nullptr;
  ASSERT_EQ(mesh->LockAttributeBuffer(0, &attributes), D3D_OK);
  // The attribute buffer takes one lock at a time, and an unlock without a lock is refused as
  // well.
  EXPECT_EQ(mesh->LockAttributeBuffer(0, &attributes), D3DERR_INVALIDCALL) << "locked twice";
  EXPECT_EQ(mesh->UnlockAttributeBuffer(), D3D_OK);
  EXPECT_EQ(mesh->UnlockAttributeBuffer(), D3DERR_INVALIDCALL);
  // Starts at 9 to prove that the call writes the count. A null table asks for the count alone.
  DWORD tableSize = 9;
  EXPECT_EQ(mesh->GetAttributeTable(nullptr, &tableSize), D3D_OK);
  EXPECT_EQ(tableSize, 0u) << "no table before sorting";
  mesh->Release();

  struct Case {
    const char* what;
    DWORD faces, vertices, options, fvf;
  } bad[] = {
      {"no faces", 0, 3, D3DXMESH_MANAGED, D3DFVF_XYZ},
      {"no vertices", 1, 0, D3DXMESH_MANAGED, D3DFVF_XYZ},
      {"too many vertices for 16-bit indices", 1, 70000, D3DXMESH_MANAGED, D3DFVF_XYZ},
      {"no position", 1, 3, D3DXMESH_MANAGED, D3DFVF_NORMAL},
      {"unknown FVF bits", 1, 3, D3DXMESH_MANAGED, D3DFVF_XYZ | 0x20000000u | D3DFVF_TEXCOUNT_MASK},
  };
  for (const Case& c : bad) {
    // A non-null marker that is never dereferenced: it shows that a refused creation sets the
    // output to null instead of leaving it as it was.
    mesh = reinterpret_cast<ID3DXMesh*>(1);
    EXPECT_EQ(D3DXCreateMeshFVF(c.faces, c.vertices, c.options, c.fvf, device, &mesh), D3DERR_INVALIDCALL) << c.what;
    EXPECT_EQ(mesh, nullptr) << c.what;
  }
  // The vertex count refused above is accepted once indices are 32 bits wide; 16 bits cannot
  // number 70000 vertices.
  ASSERT_EQ(D3DXCreateMeshFVF(1, 70000, D3DXMESH_MANAGED | D3DXMESH_32BIT, D3DFVF_XYZ, device, &mesh), D3D_OK);
  mesh->Release();
}

TEST_F(MeshTest, FvfCodesAndDeclarationsCorrespond) {
  // Sizes add up from the parts. The fourth row is 12 position + 12 normal + 4 colour + 8 for the
  // first texture coordinate + 12 for the second, widened to three floats, which makes 48 bytes in
  // 5 elements. In the last row two blend weights add 8 bytes: 12 + 8 + 12 = 32.
  struct Case {
    DWORD fvf;
    UINT size;
    UINT elements;
  } cases[] = {
      {D3DFVF_XYZ, 12, 1},
      {D3DFVF_XYZ | D3DFVF_NORMAL, 24, 2},
      {D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR, 24, 3},
      {D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX2 | D3DFVF_TEXCOORDSIZE3(1), 48, 5},
      {D3DFVF_XYZB2 | D3DFVF_NORMAL, 32, 3},
  };
  for (const Case& c : cases) {
    D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE];
    ASSERT_EQ(D3DXDeclaratorFromFVF(c.fvf, declaration), D3D_OK) << std::hex << c.fvf;
    // The length leaves out the end marker, so it equals the number of components.
    EXPECT_EQ(D3DXGetDeclLength(declaration), c.elements) << std::hex << c.fvf;
    EXPECT_EQ(D3DXGetDeclVertexSize(declaration, 0), c.size) << std::hex << c.fvf;
    EXPECT_EQ(D3DXGetFVFVertexSize(c.fvf), c.size) << std::hex << c.fvf;
    DWORD back = 0;
    // The code with blend weights is compared in one direction, from FVF to declaration; the
    // others must also come back unchanged.
    if (c.fvf != (D3DFVF_XYZB2 | D3DFVF_NORMAL)) {
      EXPECT_EQ(D3DXFVFFromDeclarator(declaration, &back), D3D_OK);
      EXPECT_EQ(back, c.fvf);
    }
  }
  const D3DVERTEXELEMENT9 tangent[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                       {0, 12, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_TANGENT, 0}, D3DDECL_END()};
  // Starts nonzero so that the check below sees the failing call reset it to 0.
  DWORD fvf = 1;
  EXPECT_EQ(D3DXFVFFromDeclarator(tangent, &fvf), D3DERR_INVALIDCALL) << "no FVF holds a tangent";
  EXPECT_EQ(fvf, 0u);
}

TEST_F(MeshTest, ClonesCarryComponentsByUsage) {
  ID3DXMesh* square = SplitSquare();
  PositionNormal* v = nullptr;
  square->LockVertexBuffer(0, reinterpret_cast<void**>(&v));
  // One known normal for the six vertices makes the converted value predictable: z must read -1
  // after the change of format.
  for (int i = 0; i < 6; ++i) v[i].normal = D3DXVECTOR3(0, 0, -1);
  square->UnlockVertexBuffer();
  DWORD* attributes = nullptr;
  square->LockAttributeBuffer(0, &attributes);
  // A nonzero attribute on the second face shows that attributes are copied; face 0 keeps 0.
  attributes[1] = 3;
  square->UnlockAttributeBuffer();

  // The demo's kind of layout: normal moved, a texture coordinate and a
  // tangent that the source does not have, the normal as half floats.
  const D3DVERTEXELEMENT9 layout[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                      {0, 12, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
                                      {0, 20, D3DDECLTYPE_FLOAT16_4, 0, D3DDECLUSAGE_NORMAL, 0},
                                      {0, 28, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_TANGENT, 0}, D3DDECL_END()};
  ID3DXMesh* clone = nullptr;
  ASSERT_EQ(square->CloneMesh(0, layout, device, &clone), D3D_OK);
  // 12 + 8 + 8 + 12 bytes: position, texture coordinate, four half floats and tangent.
  EXPECT_EQ(clone->GetNumBytesPerVertex(), 40u);
  EXPECT_EQ(clone->GetFVF(), 0u) << "no FVF for this layout";
  const mesh_reader::Contents c = mesh_reader::Read(clone);
  EXPECT_EQ(c.Position(4), D3DXVECTOR3(1, 1, 0));
  float texcoord[2], tangent[3];
  WORD normal[4];
  // Vertex 4 starts at byte 4 * 40 = 160, and 12, 20 and 28 are the offsets from the layout above.
  // memcpy reads the values without casting a byte address to another type.
  std::memcpy(texcoord, c.vertices.data() + 4 * 40 + 12, 8);
  std::memcpy(normal, c.vertices.data() + 4 * 40 + 20, 8);
  std::memcpy(tangent, c.vertices.data() + 4 * 40 + 28, 12);
  EXPECT_EQ(texcoord[0], 0.0f);
  EXPECT_EQ(tangent[2], 0.0f) << "new components are zero";
  EXPECT_EQ(D3DXFloat16BitsTo32(normal[2]), -1.0f) << "converted to half floats";
  EXPECT_EQ(c.indices, (std::vector<DWORD>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(c.attributes, (std::vector<DWORD>{0, 3}));
  IDirect3DVertexBuffer9* vb = nullptr;
  clone->GetVertexBuffer(&vb);
  D3DVERTEXBUFFER_DESC desc{};
  vb->GetDesc(&desc);
  EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT) << "options 0: the default pool";
  vb->Release();
  clone->Release();

  // The source has 16-bit indices and the clone 32-bit ones, so the copy must widen each index; a
  // raw byte copy would merge pairs of them.
  ASSERT_EQ(square->CloneMeshFVF(D3DXMESH_SYSTEMMEM | D3DXMESH_32BIT, D3DFVF_XYZ, device, &clone), D3D_OK);
  IDirect3DIndexBuffer9* ib = nullptr;
  clone->GetIndexBuffer(&ib);
  D3DINDEXBUFFER_DESC indexDesc{};
  ib->GetDesc(&indexDesc);
  EXPECT_EQ(indexDesc.Format, D3DFMT_INDEX32);
  EXPECT_EQ(indexDesc.Pool, D3DPOOL_SYSTEMMEM);
  EXPECT_EQ(mesh_reader::Read(clone).indices, (std::vector<DWORD>{0, 1, 2, 3, 4, 5}));
  ib->Release();
  clone->Release();
  // A clone needs a target declaration, so null is an error and does not mean the source's own
  // layout.
  EXPECT_EQ(square->CloneMesh(0, nullptr, device, &clone), D3DERR_INVALIDCALL);
  square->Release();
}

TEST_F(MeshTest, DrawSubsetDrawsTheFacesOfOneAttribute) {
  ID3DXMesh* sphere = ShuffledSphere(8, 6);
  DWORD* attributes = nullptr;
  sphere->LockAttributeBuffer(0, &attributes);
  // Copied while the lock is held, because the pointer must not be used after the unlock.
  const std::vector<DWORD> before(attributes, attributes + sphere->GetNumFaces());
  sphere->UnlockAttributeBuffer();
  const DWORD ofTwo = static_cast<DWORD>(std::count(before.begin(), before.end(), 2u));

  // Adds up the primitive counts of the recorded draws. The number of draws depends on how the
  // faces are ordered, but the total must equal the faces of that attribute.
  auto primitivesDrawn = [&] {
    UINT total = 0;
    for (const auto& call : script->Calls())
      if (call.name == "Draw") total += static_cast<UINT>(call.args[1]);  // (type, primitives, start, stride)
    return total;
  };
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  // Clears the record so that the count covers the next DrawSubset alone; the same is done before
  // each later draw.
  script->ClearCalls();
  ASSERT_EQ(sphere->DrawSubset(2), D3D_OK);
  EXPECT_EQ(primitivesDrawn(), ofTwo) << "unsorted: each run of attribute 2";
  // Sorting by attribute needs neither adjacency nor any of the optional outputs.
  ASSERT_EQ(sphere->OptimizeInplace(D3DXMESHOPT_ATTRSORT, nullptr, nullptr, nullptr, nullptr), D3D_OK);
  script->ClearCalls();
  ASSERT_EQ(sphere->DrawSubset(2), D3D_OK);
  EXPECT_EQ(Logged("Draw").size(), 1u) << "sorted: one range";
  EXPECT_EQ(primitivesDrawn(), ofTwo);
  script->ClearCalls();
  // Attributes run from 0 to 3 here, so 9 matches nothing. That counts as success with nothing
  // drawn, not as an error.
  EXPECT_EQ(sphere->DrawSubset(9), D3D_OK);
  EXPECT_EQ(Logged("Draw").size(), 0u) << "no faces of attribute 9";
  device->EndScene();
  sphere->Release();
}

TEST_F(MeshTest, AdjacencyJoinsFacesAtSharedPositions) {
  ID3DXMesh* square = SplitSquare();
  // Three entries per face: entry face * 3 + k names the face across the edge from corner k to the
  // next corner, or 0xFFFFFFFF where there is none.
  DWORD adjacency[6];
  ASSERT_EQ(square->GenerateAdjacency(0.0f, adjacency), D3D_OK);
  EXPECT_EQ(adjacency[1], 0xFFFFFFFFu) << "positions 1 and 3 differ by 1e-7: no neighbour at epsilon 0";
  ASSERT_EQ(square->GenerateAdjacency(1e-5f, adjacency), D3D_OK);
  // Face 0 (0,1,2): edge 1-2 meets face 1's edge 5-3.
  EXPECT_EQ(adjacency[0 * 3 + 1], 1u);
  // Face 1 is (3,4,5), and its last edge runs from 5 back to 3, so entry 5 points to face 0.
  // Neighbours must name each other.
  EXPECT_EQ(adjacency[1 * 3 + 2], 0u);
  EXPECT_EQ(adjacency[0 * 3 + 0], 0xFFFFFFFFu);
  EXPECT_EQ(square->GenerateAdjacency(-1.0f, adjacency), D3DERR_INVALIDCALL);
  EXPECT_EQ(square->GenerateAdjacency(0.0f, nullptr), D3DERR_INVALIDCALL);
  square->Release();
}

TEST_F(MeshTest, OptimizeInplaceKeepsEveryFaceAndSortsForTheCache) {
  ID3DXMesh* sphere = ShuffledSphere(32, 24);
  const mesh_reader::Contents before = mesh_reader::Read(sphere);
  const DWORD faces = sphere->GetNumFaces();
  std::vector<DWORD> adjacency(faces * 3), adjacencyOut(faces * 3), faceRemap(faces);
  // Epsilon 0 is enough here, unlike for the split square: corners that meet on this sphere have
  // identical positions.
  ASSERT_EQ(sphere->GenerateAdjacency(0.0f, adjacency.data()), D3D_OK);
  ID3DXBuffer* vertexRemap = nullptr;
  ASSERT_EQ(sphere->OptimizeInplace(D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE,
                                    adjacency.data(), adjacencyOut.data(), faceRemap.data(), &vertexRemap),
            D3D_OK);
  const mesh_reader::Contents after = mesh_reader::Read(sphere);
  EXPECT_EQ(mesh_reader::FaceSet(after), mesh_reader::FaceSet(before)) << "the same triangles, attributes kept";
  // faceRemap is indexed by the new face and holds the old one, so it leads from a result back to
  // its origin.
  for (DWORD f = 0; f < faces; ++f) ASSERT_EQ(after.attributes[f], before.attributes[faceRemap[f]]);
  EXPECT_TRUE(std::is_sorted(after.attributes.begin(), after.attributes.end()));

  DWORD count = 0;
  ASSERT_EQ(sphere->GetAttributeTable(nullptr, &count), D3D_OK);
  ASSERT_EQ(count, 4u);
  std::vector<D3DXATTRIBUTERANGE> table(count);
  sphere->GetAttributeTable(table.data(), &count);
  // Each range must begin where the one before it ended. With the final check against the face
  // count, this proves that the ranges cover the mesh without gap or overlap.
  DWORD next = 0;
  for (const D3DXATTRIBUTERANGE& range : table) {
    EXPECT_EQ(range.FaceStart, next);
    next += range.FaceCount;
    // Starting from the largest and the smallest value lets the first index of the range replace
    // both.
    DWORD low = ~0u, high = 0;
    for (DWORD f = range.FaceStart; f < range.FaceStart + range.FaceCount; ++f) {
      EXPECT_EQ(after.attributes[f], range.AttribId);
      for (int k = 0; k < 3; ++k) {
        low = std::min(low, after.indices[f * 3 + k]);
        high = std::max(high, after.indices[f * 3 + k]);
      }
    }
    // The vertex range must be tight: if the faces use indices from 10 to 20, it starts at 10 and
    // counts 11.
    EXPECT_EQ(range.VertexStart, low);
    EXPECT_EQ(range.VertexCount, high - low + 1);
  }
  EXPECT_EQ(next, faces);

  // The adjacency out names the same neighbours in the new numbering.
  for (DWORD f = 0; f < faces; ++f)
    for (int k = 0; k < 3; ++k) {
      // Finds what the old adjacency said about the same edge. Using the same k on both sides
      // requires that optimising keeps the order of corners within a face.
      const DWORD old = adjacency[faceRemap[f] * 3 + k];
      if (old == 0xFFFFFFFFu) {
        EXPECT_EQ(adjacencyOut[f * 3 + k], old);
      } else {
        // ASSERT, because the next line uses this value as an index into faceRemap.
        ASSERT_LT(adjacencyOut[f * 3 + k], faces);
        EXPECT_EQ(faceRemap[adjacencyOut[f * 3 + k]], old);
      }
    }
  ASSERT_NE(vertexRemap, nullptr);
  const DWORD* remap = static_cast<const DWORD*>(vertexRemap->GetBufferPointer());
  // The vertex remap also runs from new to old, so position v now must be position remap[v]
  // before.
  for (DWORD v = 0; v < after.vertices.size() / after.stride; ++v)
    ASSERT_EQ(after.Position(v), before.Position(remap[v]));
  vertexRemap->Release();

  // Both orders go through the same simulated cache of 16 entries. The ratio can reach 3, when
  // each corner of each triangle misses; below 1 means that a triangle needs less than one new
  // vertex on average.
  const double hostile = cache_miss::AverageMissRatio(before.indices, 16);
  const double optimised = cache_miss::AverageMissRatio(after.indices, 16);
  EXPECT_LT(optimised, hostile * 0.5) << "before " << hostile << ", after " << optimised;
  EXPECT_LT(optimised, 1.0);
  sphere->Release();
}

TEST_F(MeshTest, OptimizeMakesAnOptimisedCopyAndLeavesTheMeshAlone) {
  ID3DXMesh* sphere = ShuffledSphere(12, 8);
  const mesh_reader::Contents before = mesh_reader::Read(sphere);
  ID3DXMesh* copy = nullptr;
  // The flags mix creation options for the new mesh with optimisation steps. The steps must not
  // remain in the copy's options, as the next check shows.
  ASSERT_EQ(sphere->Optimize(D3DXMESH_MANAGED | D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE, nullptr, nullptr,
                             nullptr, nullptr, &copy),
            D3D_OK);
  EXPECT_EQ(copy->GetOptions(), static_cast<DWORD>(D3DXMESH_MANAGED));
  const mesh_reader::Contents optimised = mesh_reader::Read(copy);
  EXPECT_EQ(mesh_reader::FaceSet(optimised), mesh_reader::FaceSet(before));
  EXPECT_TRUE(std::is_sorted(optimised.attributes.begin(), optimised.attributes.end()));
  EXPECT_EQ(mesh_reader::Read(sphere).indices, before.indices) << "the source is untouched";
  // Sorting the copy builds the attribute table there, and the source must still have none.
  DWORD ranges = 0;
  sphere->GetAttributeTable(nullptr, &ranges);
  EXPECT_EQ(ranges, 0u);
  copy->Release();
  EXPECT_EQ(sphere->Optimize(0x80000000u, nullptr, nullptr, nullptr, nullptr, &copy), D3DERR_INVALIDCALL);
  sphere->Release();
}

TEST_F(MeshTest, CompactDropsUnusedVerticesAndIgnoreVertsKeepsThem) {
  for (DWORD flags : {static_cast<DWORD>(D3DXMESHOPT_COMPACT),
                      static_cast<DWORD>(D3DXMESHOPT_COMPACT | D3DXMESHOPT_IGNOREVERTS)}) {
    ID3DXMesh* mesh = nullptr;
    ASSERT_EQ(D3DXCreateMeshFVF(1, 5, D3DXMESH_MANAGED, D3DFVF_XYZ, device, &mesh), D3D_OK);
    D3DXVECTOR3* v = nullptr;
    mesh->LockVertexBuffer(0, reinterpret_cast<void**>(&v));
    // x holds the vertex's old number, so a moved vertex can still be recognised by its position.
    for (int i = 0; i < 5; ++i) v[i] = D3DXVECTOR3(static_cast<float>(i), 0, 0);
    mesh->UnlockVertexBuffer();
    WORD* index = nullptr;
    mesh->LockIndexBuffer(0, reinterpret_cast<void**>(&index));
    // The face uses vertices 4, 1 and 3, out of order on purpose for the check: keeping ascending
    // order and numbering by first use give different results.
    index[0] = 4;
    index[1] = 1;
    index[2] = 3;
    mesh->UnlockIndexBuffer();
    ID3DXBuffer* remap = nullptr;
    ASSERT_EQ(mesh->OptimizeInplace(flags, nullptr, nullptr, nullptr, &remap), D3D_OK);
    const mesh_reader::Contents c = mesh_reader::Read(mesh);
    if (flags & D3DXMESHOPT_IGNOREVERTS) {
      EXPECT_EQ(mesh->GetNumVertices(), 5u);
      EXPECT_EQ(c.indices, (std::vector<DWORD>{4, 1, 3}));
    } else {
      EXPECT_EQ(mesh->GetNumVertices(), 3u) << "vertices 0 and 2 unused";
      // Vertices are renumbered as the faces first use them: 4 becomes 0, 1 becomes 1 and 3
      // becomes 2. The remap therefore has three entries, and its last one is 3.
      EXPECT_EQ(c.indices, (std::vector<DWORD>{0, 1, 2}));
      EXPECT_EQ(c.Position(0).x, 4.0f);
      EXPECT_EQ(remap->GetBufferSize(), 3u * sizeof(DWORD));
      EXPECT_EQ(static_cast<DWORD*>(remap->GetBufferPointer())[2], 3u);
    }
    remap->Release();
    mesh->Release();
  }
}

// COMPACT renumbers vertices: an attribute table made before must follow,
// or its vertex ranges name vertices that moved or are gone.
TEST_F(MeshTest, CompactRenumbersTheAttributeTable) {
  ID3DXMesh* mesh = nullptr;
  ASSERT_EQ(D3DXCreateMeshFVF(2, 8, D3DXMESH_MANAGED, D3DFVF_XYZ, device, &mesh), D3D_OK);
  D3DXVECTOR3* v = nullptr;
  mesh->LockVertexBuffer(0, reinterpret_cast<void**>(&v));
  // y alternates between 0 and 1, so neither triangle collapses to a line.
  for (int i = 0; i < 8; ++i) v[i] = D3DXVECTOR3(static_cast<float>(i), static_cast<float>(i % 2), 0);
  mesh->UnlockVertexBuffer();
  WORD* index = nullptr;
  mesh->LockIndexBuffer(0, reinterpret_cast<void**>(&index));
  const WORD faces[6] = {5, 6, 7, 2, 3, 4};  // vertices 0 and 1 unused
  std::copy_n(faces, 6, index);
  mesh->UnlockIndexBuffer();
  DWORD* attributes = nullptr;
  mesh->LockAttributeBuffer(0, &attributes);
  attributes[0] = 0;
  attributes[1] = 1;
  mesh->UnlockAttributeBuffer();
  // The table first, vertices kept where they are: subset 0 uses 5..7.
  ASSERT_EQ(mesh->OptimizeInplace(D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_IGNOREVERTS, nullptr, nullptr, nullptr, nullptr),
            D3D_OK);
  // Vertices 5, 6, 7 become 0, 1, 2 and vertices 2, 3, 4 become 3, 4, 5. The table's vertex starts
  // must change from 5 and 2 to 0 and 3, which is 3 * subset below.
  ASSERT_EQ(mesh->OptimizeInplace(D3DXMESHOPT_COMPACT, nullptr, nullptr, nullptr, nullptr), D3D_OK);
  ASSERT_EQ(mesh->GetNumVertices(), 6u);
  D3DXATTRIBUTERANGE table[2] = {};
  // The count is an output: the table is filled although the size passed in is 0, so the array
  // must be large enough beforehand.
  DWORD size = 0;
  ASSERT_EQ(mesh->GetAttributeTable(table, &size), D3D_OK);
  ASSERT_EQ(size, 2u);
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  for (DWORD subset = 0; subset < 2; ++subset) {
    SCOPED_TRACE("subset " + std::to_string(subset));
    EXPECT_EQ(table[subset].AttribId, subset);
    EXPECT_EQ(table[subset].FaceStart, subset);
    EXPECT_EQ(table[subset].VertexStart, 3 * subset);
    EXPECT_EQ(table[subset].VertexCount, 3u);
    EXPECT_EQ(mesh->DrawSubset(subset), D3D_OK);
  }
  device->EndScene();
  mesh->Release();
}

TEST_F(MeshTest, NormalsAndBounds) {
  ID3DXMesh* box = nullptr;
  ASSERT_EQ(D3DXCreateBox(device, 2, 4, 6, &box, nullptr), D3D_OK);
  // Scramble the normals, then have them computed again from the faces.
  PositionNormal* v = nullptr;
  box->LockVertexBuffer(0, reinterpret_cast<void**>(&v));
  std::vector<D3DXVECTOR3> original;
  for (DWORD i = 0; i < box->GetNumVertices(); ++i) {
    original.push_back(v[i].normal);
    // Neither of unit length nor along any side of the box, so a normal that was not recomputed
    // cannot pass.
    v[i].normal = D3DXVECTOR3(5, 5, 5);
  }
  box->UnlockVertexBuffer();
  // Without adjacency, faces share a normal only through a shared vertex. The box has four
  // vertices of its own per side, so flat normals come back.
  ASSERT_EQ(D3DXComputeNormals(box, nullptr), D3D_OK);
  // Locked again because the earlier pointer ended with the unlock, and the computation needed the
  // buffer in between.
  box->LockVertexBuffer(D3DLOCK_READONLY, reinterpret_cast<void**>(&v));
  for (DWORD i = 0; i < box->GetNumVertices(); ++i) {
    EXPECT_NEAR(v[i].normal.x, original[i].x, 1e-5f);
    EXPECT_NEAR(v[i].normal.y, original[i].y, 1e-5f);
    EXPECT_NEAR(v[i].normal.z, original[i].z, 1e-5f);
  }
  D3DXVECTOR3 low, high, centre;
  float radius = 0;
  // The stride is the whole vertex, so the function steps over the normals from one position to
  // the next.
  ASSERT_EQ(D3DXComputeBoundingBox(&v[0].position, box->GetNumVertices(), sizeof(PositionNormal), &low, &high),
            D3D_OK);
  ASSERT_EQ(D3DXComputeBoundingSphere(&v[0].position, box->GetNumVertices(), sizeof(PositionNormal), &centre,
                                      &radius),
            D3D_OK);
  box->UnlockVertexBuffer();
  // A 2 by 4 by 6 box around the origin reaches 1, 2 and 3 along the axes, and its corners lie
  // sqrt(1 + 4 + 9) from the centre.
  EXPECT_EQ(low, D3DXVECTOR3(-1, -2, -3));
  EXPECT_EQ(high, D3DXVECTOR3(1, 2, 3));
  EXPECT_NEAR(D3DXVec3Length(&centre), 0.0f, 1e-6f);
  EXPECT_NEAR(radius, std::sqrt(14.0f), 1e-5f);
  EXPECT_EQ(D3DXComputeBoundingBox(&low, 0, 12, &low, &high), D3DERR_INVALIDCALL);

  // With adjacency, corners at one position share one normal: the square's
  // vertices 1 and 3 (same position) end up equal.
  ID3DXMesh* square = SplitSquare();
  DWORD adjacency[6];
  // The epsilon must exceed the gap of one float step between vertices 1 and 3; at 0 they would
  // not be joined and could not share a normal.
  square->GenerateAdjacency(1e-5f, adjacency);
  ASSERT_EQ(D3DXComputeNormals(square, adjacency), D3D_OK);
  const mesh_reader::Contents c = mesh_reader::Read(square);
  EXPECT_EQ(c.Vector3(1, D3DDECLUSAGE_NORMAL), c.Vector3(3, D3DDECLUSAGE_NORMAL));
  // The square lies in the plane z = 0, so its normal is along z; the absolute value leaves the
  // side open.
  EXPECT_NEAR(std::fabs(c.Vector3(1, D3DDECLUSAGE_NORMAL).z), 1.0f, 1e-5f);
  ID3DXMesh* positions = nullptr;
  square->CloneMeshFVF(D3DXMESH_MANAGED, D3DFVF_XYZ, device, &positions);
  EXPECT_EQ(D3DXComputeNormals(positions, nullptr), D3DERR_INVALIDCALL) << "no normal to write";
  positions->Release();
  square->Release();
  box->Release();
}

TEST_F(MeshTest, ShapesAreClosedAndWoundClockwiseFromOutside) {
  // A sphere of 10 slices and 6 stacks has 5 rings of 10 vertices plus two poles, 52 in all, and 2
  // * 10 * 5 = 100 triangles. The box has 4 vertices and 2 triangles for each of its 6 sides.
  struct Case {
    const char* what;
    ID3DXMesh* mesh;
    ID3DXBuffer* adjacency;
    DWORD faces, vertices;
  } cases[] = {{"sphere", nullptr, nullptr, 2 * 10 * 5, 10 * 5 + 2}, {"box", nullptr, nullptr, 12, 24}};
  ASSERT_EQ(D3DXCreateSphere(device, 2.0f, 10, 6, &cases[0].mesh, &cases[0].adjacency), D3D_OK);
  ASSERT_EQ(D3DXCreateBox(device, 1, 2, 3, &cases[1].mesh, &cases[1].adjacency), D3D_OK);
  for (Case& k : cases) {
    EXPECT_EQ(k.mesh->GetNumFaces(), k.faces) << k.what;
    EXPECT_EQ(k.mesh->GetNumVertices(), k.vertices) << k.what;
    const mesh_reader::Contents c = mesh_reader::Read(k.mesh);
    for (DWORD f = 0; f < c.Faces(); ++f) {
      const D3DXVECTOR3 a = c.Corner(f, 0), b = c.Corner(f, 1), d = c.Corner(f, 2);
      D3DXVECTOR3 n;
      const D3DXVECTOR3 e1 = b - a, e2 = d - a;
      // With clockwise winding in left-handed coordinates, this cross product points out of the
      // shape. Both shapes are convex and centred on the origin, so the face's centre also points
      // outwards and the dot product must be positive.
      D3DXVec3Cross(&n, &e1, &e2);
      const D3DXVECTOR3 centre = (a + b + d) / 3.0f;
      ASSERT_GT(D3DXVec3Dot(&n, &centre), 0.0f) << k.what << " face " << f << ": clockwise from outside";
    }
    const DWORD* adjacency = static_cast<const DWORD*>(k.adjacency->GetBufferPointer());
    // An open edge would hold 0xFFFFFFFF, which is not below the face count, so this one
    // comparison finds both holes and bad face numbers.
    for (DWORD i = 0; i < k.faces * 3; ++i) ASSERT_LT(adjacency[i], k.faces) << k.what << ": closed surface";
    k.mesh->Release();
    k.adjacency->Release();
  }
  ID3DXMesh* mesh = nullptr;
  // A single slice cannot enclose a volume, and a negative width is refused rather than mirrored.
  EXPECT_EQ(D3DXCreateSphere(device, 1.0f, 1, 4, &mesh, nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(D3DXCreateBox(device, -1, 1, 1, &mesh, nullptr), D3DERR_INVALIDCALL);
}

}  // namespace
}  // namespace d3dx9_test
