// .x loading: one fixture in all five forms (frames, a quad and a pentagon,
// normals with their own indices, texture coordinates, inline and
// referenced materials), files without normals or materials, merged
// meshes, and a table of malformed files with their codes.
#include <cmath>
#include <random>
#include <string>

#include "mesh_reader.h"
#include "platform/d3dx9/xfile/x_document.h"
#include "tests/d3dx9_tex/device_test.h"
#include "x_forms.h"

namespace d3dx9_test {
namespace {

using x_forms::Form;

// Root moves +10 x; Child turns 90 degrees about z, then moves +5 y.
const char* const kFull = R"(
template Vector {
 <3D82AB5E-62DA-11cf-AB39-0020AF71E433>
 FLOAT x; FLOAT y; FLOAT z;
}
Material Red {
 1.0;0.0;0.0;1.0;;
 10.0;
 1.0;1.0;1.0;;
 0.0;0.0;0.0;;
}
SomethingElse { 1; 2; "skipped"; }
Frame Root {
 FrameTransformMatrix { 1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 10.0,0.0,0.0,1.0;; }
 Frame Child {
  FrameTransformMatrix { 0.0,1.0,0.0,0.0, -1.0,0.0,0.0,0.0, 0.0,0.0,1.0,0.0, 0.0,5.0,0.0,1.0;; }
  Mesh Shape {
   7;
   0.0;0.0;0.0;, 1.0;0.0;0.0;, 1.0;1.0;0.0;, 0.0;1.0;0.0;, 2.0;0.0;0.0;, 3.0;0.5;0.0;, 2.0;1.0;0.0;;
   2;
   4;0,1,2,3;,
   5;1,4,5,6,2;;
   MeshNormals {
    2;
    0.0;0.0;1.0;, 0.0;0.0;-1.0;;
    2;
    4;0,0,0,0;,
    5;1,1,1,1,1;;
   }
   MeshTextureCoords {
    7;
    0.0;0.0;, 0.5;0.0;, 0.5;0.5;, 0.0;0.5;, 1.0;0.0;, 1.0;0.25;, 1.0;0.5;;
   }
   UnknownInside { 3; }
   MeshMaterialList {
    2;
    2;
    1,
    0;;
    {Red}
    Material Blue {
     0.0;0.0;1.0;0.5;;
     4.0;
     0.5;0.5;0.5;;
     0.1;0.2;0.3;;
     TextureFilename { "blue.png"; }
    }
   }
  }
 }
}
)";

// The smallest file that loads: one unnamed mesh of three positions and one triangle, with no
// normals and no materials. Later tests also reuse it as valid input to be damaged, or to be
// hidden behind megabytes of padding.
const char* const kPlain = R"(
Mesh {
 3;
 0.0;0.0;0.0;, 0.0;1.0;0.0;, 1.0;0.0;0.0;;
 1;
 3;0,1,2;;
}
)";

// Fixture for tests that go through the D3DX entry points. A test builds file bytes, passes them
// to Load, checks the Loaded it gets back and hands that to Release; the device comes from the
// base class.
class XFileTest : public DeviceTest {
 protected:
  // The outputs of one load. The starting values are ones a successful load does not leave behind:
  // result is a failure code, and materialCount is 99 so that a test expecting 0 proves the loader
  // wrote the count.
  struct Loaded {
    HRESULT result = E_FAIL;
    ID3DXMesh* mesh = nullptr;
    ID3DXBuffer* adjacency = nullptr;
    ID3DXBuffer* materials = nullptr;
    DWORD materialCount = 99;
  };

  // Loads a complete file, header included, from memory. The caller owns the interfaces in the
  // returned struct and passes it to Release. Effect instances are not requested, hence the null
  // between materials and the material count.
  Loaded Load(const std::vector<std::uint8_t>& file, DWORD options = D3DXMESH_SYSTEMMEM) {
    Loaded l;
    static const std::uint8_t nothing = 0;  // a zero-byte file still has an address
    const void* data = file.empty() ? &nothing : file.data();
    l.result = D3DXLoadMeshFromXInMemory(data, static_cast<DWORD>(file.size()), options, device, &l.adjacency,
                                         &l.materials, nullptr, &l.materialCount, &l.mesh);
    return l;
  }

  // Checks each pointer, so a failed load can be passed in too. The pointers are not cleared
  // afterwards, so call it once per Loaded.
  static void Release(Loaded& l) {
    if (l.mesh) l.mesh->Release();
    if (l.adjacency) l.adjacency->Release();
    if (l.materials) l.materials->Release();
  }
};

// Compares component by component with an absolute tolerance of 1e-5, which absorbs the rounding
// of matrix products and normalising. The checks are EXPECTs, so one bad component does not hide
// the others.
void ExpectNear(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const std::string& what) {
  EXPECT_NEAR(a.x, b.x, 1e-5f) << what;
  EXPECT_NEAR(a.y, b.y, 1e-5f) << what;
  EXPECT_NEAR(a.z, b.z, 1e-5f) << what;
}

// Runs the same assertions on kFull in the five encodings, so a difference between the text and
// binary readers, float sizes or compression shows up under the form's name. The fixture also
// holds objects of unknown types, at the top level and inside the mesh, which must not disturb the
// result.
TEST_F(XFileTest, EveryFormLoadsTheSameMesh) {
  for (Form form : x_forms::kAllForms) {
    SCOPED_TRACE(x_forms::FormName(form));
    Loaded l = Load(x_forms::Make(kFull, form));
    ASSERT_EQ(l.result, D3D_OK);
    ID3DXMesh* mesh = l.mesh;
    // A face of n corners becomes n - 2 triangles: 4 - 2 = 2 for the quad and 5 - 2 = 3 for the
    // pentagon.
    EXPECT_EQ(mesh->GetNumFaces(), 5u) << "a quad and a pentagon as fans";
    // The file has 7 positions. The quad uses 0 to 3 with normal 0 and the pentagon uses 1, 4, 5,
    // 6 and 2 with normal 1, so two positions need a second vertex: 7 + 2 = 9.
    EXPECT_EQ(mesh->GetNumVertices(), 9u) << "positions 1 and 2 split: different normals in each face";
    EXPECT_EQ(mesh->GetFVF(), static_cast<DWORD>(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1));
    EXPECT_EQ(mesh->GetOptions(), static_cast<DWORD>(D3DXMESH_SYSTEMMEM));
    const mesh_reader::Contents c = mesh_reader::Read(mesh);

    // Fans (c0, ci, ci+1), transformed by Child then Root: (x, y) -> (10 - y, 5 + x).
    auto world = [](float x, float y) { return D3DXVECTOR3(10.0f - y, 5.0f + x, 0.0f); };
    // Position 1 is (1, 0). Child's rotation turns it into (0, 1) and its translation gives (0,
    // 6); Root then moves it to (10, 6), which is what world(1, 0) returns. Applying the frames in
    // the other order would give a different point.
    const D3DXVECTOR3 expected[5][3] = {
        {world(0, 0), world(1, 0), world(1, 1)},   {world(0, 0), world(1, 1), world(0, 1)},
        {world(1, 0), world(2, 0), world(3, 0.5f)}, {world(1, 0), world(3, 0.5f), world(2, 1)},
        {world(1, 0), world(2, 1), world(1, 1)},
    };
    for (DWORD f = 0; f < 5; ++f)
      for (int k = 0; k < 3; ++k) ExpectNear(c.Corner(f, k), expected[f][k], "face " + std::to_string(f));
    // Triangles 0 and 1 come from the quad, whose normal is +z, and the rest from the pentagon,
    // whose normal is -z. The frames rotate about z and translate, so both normals come through
    // unchanged.
    for (DWORD f = 0; f < 5; ++f) {
      const float z = f < 2 ? 1.0f : -1.0f;
      for (int k = 0; k < 3; ++k)
        ExpectNear(c.Vector3(c.indices[f * 3 + k], D3DDECLUSAGE_NORMAL), {0, 0, z}, "normal of face corner");
    }
    // Each corner keeps its position's (u, v); the values differ in u and v
    // so that a swap shows.
    const D3DXVECTOR2 uv[7] = {{0, 0}, {0.5f, 0}, {0.5f, 0.5f}, {0, 0.5f}, {1, 0}, {1, 0.25f}, {1, 0.5f}};
    // Indices into the file's position list for each triangle corner. The pentagon 1,4,5,6,2 fans
    // out from its first corner into (1,4,5), (1,5,6) and (1,6,2). Going through this table keeps
    // the check independent of how the loader numbers the split vertices.
    const int cornerPosition[5][3] = {{0, 1, 2}, {0, 2, 3}, {1, 4, 5}, {1, 5, 6}, {1, 6, 2}};
    const D3DVERTEXELEMENT9* texcoord = c.Find(D3DDECLUSAGE_TEXCOORD);
    // An ASSERT, because the loop below reads the element's offset through this pointer.
    ASSERT_NE(texcoord, nullptr);
    for (DWORD f = 0; f < 5; ++f)
      for (int k = 0; k < 3; ++k) {
        D3DXVECTOR2 t;
        // Steps to the corner's vertex by index times stride, then to the texture coordinate
        // within it. The 8 bytes are the two floats of a D3DXVECTOR2.
        std::memcpy(&t, c.vertices.data() + c.indices[f * 3 + k] * c.stride + texcoord->Offset, 8);
        // Exact comparison works here: 0, 0.25, 0.5 and 1 have exact float values, and texture
        // coordinates are not transformed by the frames.
        EXPECT_EQ(t.x, uv[cornerPosition[f][k]].x) << "u of face " << f << " corner " << k;
        EXPECT_EQ(t.y, uv[cornerPosition[f][k]].y) << "v of face " << f << " corner " << k;
      }
    // The material list assigns 1 to the quad and 0 to the pentagon. Each fan triangle inherits
    // its face's number, giving two 1s and then three 0s.
    EXPECT_EQ(c.attributes, (std::vector<DWORD>{1, 1, 0, 0, 0}));

    // Faces 0 (0,1,2) and 4 (1,6,2) share positions 1 and 2 although their vertices differ.
    const DWORD* adjacency = static_cast<const DWORD*>(l.adjacency->GetBufferPointer());
    // Three entries per triangle. Entry f * 3 + e names the triangle across the edge from corner e
    // to corner e + 1, wrapping from corner 2 back to corner 0.
    ASSERT_EQ(l.adjacency->GetBufferSize(), 5u * 3 * sizeof(DWORD));
    // Edge 1 of triangle 0 runs from position 1 to 2, and edge 2 of triangle 4 from position 2
    // back to 1. The two must name each other, which requires matching by position, since the
    // split vertices have different indices.
    EXPECT_EQ(adjacency[0 * 3 + 1], 4u) << "edge 1-2 of face 0";
    EXPECT_EQ(adjacency[4 * 3 + 2], 0u) << "edge 2-1 of face 4";
    EXPECT_EQ(adjacency[0 * 3 + 2], 1u) << "edge 2-0 of face 0, inside the quad";
    // 0xFFFFFFFF is the marker for an edge with no neighbour. Edge 0 of triangle 0 joins positions
    // 0 and 1, which no other triangle shares.
    EXPECT_EQ(adjacency[0 * 3 + 0], 0xFFFFFFFFu) << "outer edge";

    // Both checks are ASSERTs because m[0] and m[1] are read next. The order is that of the mesh's
    // list: the reference to Red first, then the inline Blue.
    ASSERT_EQ(l.materialCount, 2u);
    ASSERT_NE(l.materials, nullptr);
    const D3DXMATERIAL* m = static_cast<const D3DXMATERIAL*>(l.materials->GetBufferPointer());
    EXPECT_EQ(m[0].MatD3D.Diffuse.r, 1.0f) << "the referenced Red";
    EXPECT_EQ(m[0].MatD3D.Power, 10.0f);
    EXPECT_EQ(m[0].pTextureFilename, nullptr);
    EXPECT_EQ(m[1].MatD3D.Diffuse.b, 1.0f);
    EXPECT_EQ(m[1].MatD3D.Diffuse.a, 0.5f);
    // 0.2 has no exact binary value, so this one is compared with a tolerance, unlike the
    // neighbouring values.
    EXPECT_NEAR(m[1].MatD3D.Emissive.g, 0.2f, 1e-6f);
    ASSERT_NE(m[1].pTextureFilename, nullptr);
    EXPECT_STREQ(m[1].pTextureFilename, "blue.png");
    const BYTE* base = static_cast<const BYTE*>(l.materials->GetBufferPointer());
    // The pointer must lead into the same allocation as the materials, because a caller releases
    // just that one buffer. It also means the name must not be used after the buffer is released.
    EXPECT_TRUE(reinterpret_cast<const BYTE*>(m[1].pTextureFilename) >= base &&
                reinterpret_cast<const BYTE*>(m[1].pTextureFilename) < base + l.materials->GetBufferSize())
        << "the name lives in the material buffer";
    Release(l);
  }
}

// The standard templates as exporters write them at the top of every file:
// open restrictions, and closed ones naming one or several templates, with
// and without GUIDs.
const char* const kExporterTemplates = R"(
template Vector {
 <3D82AB5E-62DA-11cf-AB39-0020AF71E433>
 FLOAT x;
 FLOAT y;
 FLOAT z;
}
template Mesh {
 <3D82AB44-62DA-11cf-AB39-0020AF71E433>
 DWORD nVertices;
 array Vector vertices[nVertices];
 DWORD nFaces;
 array MeshFace faces[nFaces];
 [...]
}
template Material {
 <3D82AB4D-62DA-11cf-AB39-0020AF71E433>
 ColorRGBA faceColor;
 FLOAT power;
 ColorRGB specularColor;
 ColorRGB emissiveColor;
 [...]
}
template MeshMaterialList {
 <F6F23F42-7686-11cf-8F52-0040333594A3>
 DWORD nMaterials;
 DWORD nFaceIndexes;
 array DWORD faceIndexes[nFaceIndexes];
 [Material <3D82AB4D-62DA-11cf-AB39-0020AF71E433>]
}
template Frame {
 <3D82AB46-62DA-11cf-AB39-0020AF71E433>
 [FrameTransformMatrix]
 [Frame <3D82AB46-62DA-11cf-AB39-0020AF71E433>, Mesh <3D82AB44-62DA-11cf-AB39-0020AF71E433>]
}
)";

// One triangle at x = 0..1, with the given members after its faces.
std::string Triangle(const char* name, const std::string& members = "") {
  // Returns a mesh without a file header, ready to be wrapped by Make or concatenated with other
  // objects. An empty name gives an unnamed mesh, and members go just before the closing brace.
  return std::string("Mesh ") + name + " {\n 3; 0.0;0.0;0.0;, 0.0;1.0;0.0;, 1.0;0.0;0.0;;\n 1; 3;0,1,2;;\n" + members +
         "}\n";
}

// A complete material in the order diffuse RGBA, power, specular RGB, emissive RGB, with no
// texture name.
std::string PlainMaterial(const char* name) {
  return std::string("Material ") + name + " { 1.0;0.5;0.0;1.0;; 4.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }\n";
}

// Shapes of files from widely used exporters and from hand editing that
// other loaders take: each loads in every form.
TEST_F(XFileTest, ExportedFilesLoadInEveryForm) {
  // A frame matrix for row vectors, so the translation stands in the last row: (5, 0, 0). A
  // triangle whose first corner is the origin ends up with that corner at x = 5 exactly when this
  // matrix was applied.
  const std::string translated = "FrameTransformMatrix {\n 1.000000,0.000000,0.000000,0.000000,0.000000,1.000000,"
                                 "0.000000,0.000000,0.000000,0.000000,1.000000,0.000000,5.000000,0.000000,0.000000,"
                                 "1.000000;;\n}\n";
  // The first corner tells whether a mesh got a frame's matrix, 5 against 0 in x, and the face
  // count shows that a mesh was neither lost nor loaded twice when it is both defined at the top
  // and referenced from a frame.
  struct Case {
    const char* what;
    std::string body;
    DWORD faces;
    D3DXVECTOR3 firstCorner;  // corner 0 of face 0, after the frames
    DWORD materials;
  } cases[] = {
      {"standard templates with restrictions", std::string(kExporterTemplates) + Triangle("T"), 1, {0, 0, 0}, 0},
      {"an unmatched close brace after the last object", Triangle("T") + "}\n", 1, {0, 0, 0}, 0},
      {"names that start with a digit or hold '&'",
       PlainMaterial("01_-_Default") + PlainMaterial("Ground4&6") +
           "Mesh 1Mesh {\n 4; 0.0;0.0;0.0;, 0.0;1.0;0.0;, 1.0;1.0;0.0;, 1.0;0.0;0.0;;\n 2; 3;0,1,2;, 3;0,2,3;;\n"
           " MeshMaterialList { 2; 2; 0, 1;; {01_-_Default} { Ground4&6 } }\n}\n",
       2, {0, 0, 0}, 2},
      {"data objects of no standard template before the frames",
       "Header { 1; 0; 1; }\nKeyValuePair { \"exporter\"; \"kwXport\"; }\nKeyValuePair { \"units\"; \"cm\"; }\n"
       "Frame Scene {\n" + translated + Triangle("T") + "}\n",
       1, {5, 0, 0}, 0},
      {"data objects of a template the file declares",
       "template Custom {\n <01234567-89AB-CDEF-0123-456789ABCDEF>\n DWORD count;\n STRING label;\n [...]\n}\n"
       "Custom extra { 2; \"label\"; Custom inner { 1; \"deeper\"; } }\n" + Triangle("T"),
       1, {0, 0, 0}, 0},
      {"a mesh referenced from a frame takes the frame's matrix",
       Triangle("Shared") + "Frame Placed {\n" + translated + " { Shared }\n}\n", 1, {5, 0, 0}, 0},
      {"a mesh referenced only from a frame that no frame walk reaches stays at the top",
       Triangle("Shared") + "Wrapper {\n Frame Inner {\n" + translated + "  { Shared }\n }\n}\n", 1, {0, 0, 0},
       0},
      {"an unnamed mesh beside a frame's reference by GUID alone",
       Triangle("") + "Frame Placed {\n" + translated + " { <01234567-89AB-CDEF-0123-456789ABCDEF> }\n}\n", 1,
       {0, 0, 0}, 0},
  };
  // Eight bodies in five forms make 40 loads. The trace carries both names, so a failure can be
  // pinned to the body and to the reader.
  for (const Case& c : cases) {
    for (Form form : x_forms::kAllForms) {
      SCOPED_TRACE(std::string(c.what) + ", " + x_forms::FormName(form));
      Loaded l = Load(x_forms::Make(c.body, form));
      EXPECT_EQ(l.result, D3D_OK);
      // The failure is already recorded; going on to the next form keeps the remaining loads
      // running and avoids reading through a null mesh.
      if (FAILED(l.result)) continue;
      EXPECT_EQ(l.mesh->GetNumFaces(), c.faces);
      EXPECT_EQ(l.materialCount, c.materials);
      ExpectNear(mesh_reader::Read(l.mesh).Corner(0, 0), c.firstCorner, "first corner");
      Release(l);
    }
  }
}

// The loader says what it passed over: a trailing unmatched brace is
// tolerated, not silently.
TEST(XDocumentTest, AnUnmatchedTrailingBraceIsAWarning) {
  using namespace platform::d3dx9::xfile;
  // Text and binary are checked separately because the stray brace reaches the parser as a
  // character in one and as a two-byte token in the other.
  for (Form form : {Form::Text, Form::Binary32}) {
    SCOPED_TRACE(x_forms::FormName(form));
    // Two stray braces follow the mesh, yet one warning is expected: the tail of the file is
    // reported once, not once per brace.
    const std::vector<std::uint8_t> file = x_forms::Make(Triangle("T") + "}\n}\n", form);
    XDocument document;
    ASSERT_EQ(ReadDocument(file.data(), file.size(), document), D3D_OK);
    ASSERT_EQ(document.objects.size(), 1u);
    // An ASSERT, since the next line reads warnings[0].
    ASSERT_EQ(document.warnings.size(), 1u);
    EXPECT_NE(document.warnings[0].find("unmatched '}'"), std::string::npos) << document.warnings[0];
  }
}

// Words end at delimiters and at "//"; '#' inside a name is the name's.
TEST(XDocumentTest, WordsOfTheTextForm) {
  using namespace platform::d3dx9::xfile;
  // The text goes to ReadDocument as written, with the 16-byte header in front, so it exercises
  // the text lexer alone. A '#' that starts a word outside a name begins a comment, while the one
  // in Mat#1 does not.
  const std::string text = "xof 0303txt 0032\nData Mat#1 { 1.5//a comment\n -2;3e2; \"s\"; } # a comment\n";
  XDocument document;
  ASSERT_EQ(ReadDocument(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), document), D3D_OK);
  ASSERT_EQ(document.objects.size(), 1u);
  EXPECT_EQ(document.objects[0].name, "Mat#1");
  // Numbers are gathered in file order whether written as integers, decimals or with an exponent,
  // so 3e2 arrives as 300. Strings go to a list of their own.
  EXPECT_EQ(document.objects[0].numbers, (std::vector<double>{1.5, -2, 300}));
  EXPECT_EQ(document.objects[0].strings, std::vector<std::string>{"s"});
}

// Normals move by the inverse transpose of the frames' matrix and come out
// unit length, so scaled frames keep their lighting.
TEST_F(XFileTest, NormalsOfScaledFramesAreRenormalised) {
  // Stretching x by 2 has the inverse transpose diag(0.5, 1, 1). It turns (1, 1, 0) into (0.5, 1,
  // 0), of length sqrt(1.25) = 1.118, so the unit normal is (0.447, 0.894, 0). Using the matrix
  // itself would swap the two values. The uniform scale changes just the length, so it tests the
  // normalising alone.
  struct Case {
    const char* what;
    const char* matrix;
    D3DXVECTOR3 normal;  // of the file's normal (1, 1, 0) / sqrt 2
  } cases[] = {
      {"uniform scale 3", "3.0,0.0,0.0,0.0, 0.0,3.0,0.0,0.0, 0.0,0.0,3.0,0.0, 0.0,0.0,0.0,1.0",
       {0.70710678f, 0.70710678f, 0}},
      {"x stretched by 2", "2.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 0.0,0.0,0.0,1.0",
       {0.4472136f, 0.8944272f, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // One normal serves all three corners, so every vertex of the loaded triangle must carry the
    // same expected value.
    const std::string body = std::string("Frame S {\n FrameTransformMatrix { ") + c.matrix + ";; }\n" +
                             Triangle("T", " MeshNormals { 1; 0.70710678;0.70710678;0.0;; 1; 3;0,0,0;; }\n") + "}\n";
    Loaded l = Load(x_forms::Make(body, Form::Text));
    ASSERT_EQ(l.result, D3D_OK);
    const mesh_reader::Contents contents = mesh_reader::Read(l.mesh);
    for (DWORD v = 0; v < l.mesh->GetNumVertices(); ++v)
      ExpectNear(contents.Vector3(v, D3DDECLUSAGE_NORMAL), c.normal, "normal of vertex " + std::to_string(v));
    Release(l);
  }
}

// Compressed files are cut into 32 KiB blocks, and each block's stream may
// copy from the block before it: a file of several blocks needs that history.
TEST_F(XFileTest, CompressedFilesOfManyBlocksLoad) {
  // The mesh is a strip of unit squares. Column i contributes vertex 2i at (i, 0, 0) and vertex 2i
  // + 1 at (i, 1, 0).
  const int columns = 2000;  // 4000 vertices: about 100 KB of text
  std::string body = "Mesh Strip {\n " + std::to_string(2 * columns) + ";\n";
  // A vertex ends with its own ';', and then ',' leads to the next one or a second ';' closes the
  // array. The last column therefore needs a different ending.
  for (int i = 0; i < columns; ++i)
    body += " " + std::to_string(i) + ".000000;0.000000;0.000000;, " + std::to_string(i) + ".000000;1.000000;0.000000;" +
            (i + 1 < columns ? "," : ";") + "\n";
  body += " " + std::to_string(columns - 1) + ";\n";
  // 2000 columns have 1999 gaps, so 1999 quads. The last one has i = columns - 2, which is why the
  // separator tests i + 2.
  for (int i = 0; i + 1 < columns; ++i) {
    // Corners are written as a, b, d, c to walk round the square: for i = 0 that is 0, 1, 3, 2. In
    // the order a, b, c, d the outline would cross itself.
    const int a = 2 * i, b = a + 1, c = a + 2, d = a + 3;
    body += " 4;" + std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(d) + "," + std::to_string(c) +
            ";" + (i + 2 < columns ? "," : ";") + "\n";
  }
  body += "}\n";
  // Guards the test's purpose: if the body shrank below this size, the loads could pass without
  // using much history. The binary form is smaller, roughly 88 KB (48,000 bytes of floats and
  // 40,000 of integers), and still takes three blocks.
  ASSERT_GT(body.size(), 3u * 32768) << "the text spans several blocks";
  for (Form form : {Form::TextZip, Form::BinaryZip}) {
    SCOPED_TRACE(x_forms::FormName(form));
    Loaded l = Load(x_forms::Make(body, form));
    ASSERT_EQ(l.result, D3D_OK);
    EXPECT_EQ(l.mesh->GetNumVertices(), static_cast<DWORD>(2 * columns));
    EXPECT_EQ(l.mesh->GetNumFaces(), static_cast<DWORD>(2 * (columns - 1)));
    const mesh_reader::Contents contents = mesh_reader::Read(l.mesh);
    // Vertex 3999 must be (1999, 1, 0), so the end of the data arrived intact and in file order.
    // Floats near 1999 lie about 0.00012 apart, more than the tolerance, so x has to match
    // exactly.
    ExpectNear(contents.Position(2 * columns - 1), {columns - 1.0f, 1, 0}, "last vertex");
    Release(l);
  }
}

// Without normals, texture coordinates or colours the format shrinks to the position: three
// floats, 12 bytes. The material buffer stays null and the count is written as 0, while the
// attribute table still has an entry, 0, for the one face.
TEST_F(XFileTest, PositionsOnlyGiveAPlainMeshWithoutMaterials) {
  for (Form form : {Form::Text, Form::BinaryZip}) {
    Loaded l = Load(x_forms::Make(kPlain, form));
    ASSERT_EQ(l.result, D3D_OK);
    EXPECT_EQ(l.mesh->GetFVF(), static_cast<DWORD>(D3DFVF_XYZ));
    EXPECT_EQ(l.mesh->GetNumBytesPerVertex(), 12u);
    EXPECT_EQ(l.materialCount, 0u);
    EXPECT_EQ(l.materials, nullptr);
    EXPECT_EQ(mesh_reader::Read(l.mesh).attributes, std::vector<DWORD>{0});
    Release(l);
  }
  // 32-bit indices on request; the default pool when no pool bit is given.
  Loaded l = Load(x_forms::Make(kPlain, Form::Text), D3DXMESH_32BIT);
  ASSERT_EQ(l.result, D3D_OK);
  IDirect3DIndexBuffer9* indices = nullptr;
  // GetIndexBuffer adds a reference that belongs to the caller, so it is released below, apart
  // from the mesh's own.
  ASSERT_EQ(l.mesh->GetIndexBuffer(&indices), D3D_OK);
  D3DINDEXBUFFER_DESC desc{};
  indices->GetDesc(&desc);
  EXPECT_EQ(desc.Format, D3DFMT_INDEX32);
  EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);
  indices->Release();
  Release(l);
}

// Mesh A lies at the top level and B inside a frame. Merging puts A's 3 vertices first, so B's
// vertex k becomes k + 3, and B's material 0 becomes 1 because A brought one material.
TEST_F(XFileTest, MeshesOfTheFileAreMergedWithTheirMaterials) {
  const std::string twoMeshes = std::string(R"(
Mesh A {
 3; 0.0;0.0;0.0;, 0.0;1.0;0.0;, 1.0;0.0;0.0;;
 1; 3;0,1,2;;
 MeshMaterialList { 1; 1; 0;; Material { 0.0;1.0;0.0;1.0;; 1.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; } }
}
Frame F {
 FrameTransformMatrix { 1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 0.0,0.0,7.0,1.0;; }
 Mesh B {
  4; 0.0;0.0;0.0;, 0.0;1.0;0.0;, 1.0;1.0;0.0;, 1.0;0.0;0.0;;
  1; 4;0,1,2,3;;
  MeshMaterialList { 1; 1; 0;; Material { 1.0;1.0;0.0;1.0;; 1.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; TextureFilename { "b.bmp"; } } }
  MeshVertexColors { 1; 2; 1.0;0.0;0.0;1.0;; }
 }
}
)");
  Loaded l = Load(x_forms::Make(twoMeshes, Form::Binary32));
  ASSERT_EQ(l.result, D3D_OK);
  EXPECT_EQ(l.mesh->GetNumFaces(), 3u);
  // 3 vertices from A and 4 from B. The faces are A's one triangle and the two halves of B's quad.
  EXPECT_EQ(l.mesh->GetNumVertices(), 7u);
  // Just B has vertex colours, but a mesh has one vertex format, so the merged vertices all carry
  // a diffuse colour.
  EXPECT_EQ(l.mesh->GetFVF(), static_cast<DWORD>(D3DFVF_XYZ | D3DFVF_DIFFUSE));
  ASSERT_EQ(l.materialCount, 2u);
  const mesh_reader::Contents c = mesh_reader::Read(l.mesh);
  EXPECT_EQ(c.attributes, (std::vector<DWORD>{0, 1, 1})) << "the second mesh's material follows the first's";
  EXPECT_EQ(c.Position(5).z, 7.0f) << "B moved by its frame";
  // The colour follows the 12 bytes of the position. Merged vertex 5 is B's vertex 2, the one
  // listed in MeshVertexColors, and red reads as 0xFFFF0000 because a D3DCOLOR is laid out as
  // ARGB.
  DWORD colour;
  std::memcpy(&colour, c.vertices.data() + 5 * c.stride + 12, 4);
  EXPECT_EQ(colour, 0xFFFF0000u) << "B's vertex 2 coloured red";
  std::memcpy(&colour, c.vertices.data() + 0 * c.stride + 12, 4);
  EXPECT_EQ(colour, 0xFFFFFFFFu) << "A has no colours: white";
  const D3DXMATERIAL* m = static_cast<const D3DXMATERIAL*>(l.materials->GetBufferPointer());
  EXPECT_STREQ(m[1].pTextureFilename, "b.bmp");
  Release(l);
}

TEST_F(XFileTest, DeclDataAddsItsElements) {
  // Two FLOAT3 tangents as the bit patterns of 1.0 (0x3F800000) and 0.0.
  const std::string withTangents = R"(
Mesh {
 3; 0.0;0.0;0.0;, 0.0;1.0;0.0;, 1.0;0.0;0.0;;
 1; 3;0,1,2;;
 DeclData { 1; 2;0;6;0;; 9; 1065353216,0,0, 0,1065353216,0, 0,0,1065353216;; }
}
)";
  // The declaration reads: one element of type 2 (FLOAT3), method 0, usage 6 (tangent), usage
  // index 0. The 9 that follows counts the DWORDs of data, three for each of the three vertices.
  Loaded l = Load(x_forms::Make(withTangents, Form::Text));
  ASSERT_EQ(l.result, D3D_OK);
  const mesh_reader::Contents c = mesh_reader::Read(l.mesh);
  ASSERT_NE(c.Find(D3DDECLUSAGE_TANGENT), nullptr);
  // Vertex 1 takes DWORDs 3 to 5 of the data, 0, 1065353216 and 0, which are the bits of (0, 1,
  // 0).
  ExpectNear(c.Vector3(1, D3DDECLUSAGE_TANGENT), {0, 1, 0}, "tangent of vertex 1");
  Release(l);
}

// Two codes are told apart: D3DXERR_LOADEDMESHASNODATA for a file that can be read but holds no
// mesh, and D3DXERR_INVALIDDATA for damaged content.
TEST_F(XFileTest, MalformedFilesFailWithAClearCode) {
  const std::string header = "xof 0303txt 0032\n";
  // The mesh is left open on purpose. Cases add a faulty member and the closing brace, or leave it
  // as it is to get a truncated file.
  const std::string mesh = "Mesh { 3; 0.0;0.0;0.0;, 0.0;1.0;0.0;, 1.0;0.0;0.0;; 1; 3;0,1,2;; ";
  // A thousand nested frames that are not closed. Loading them must end in an error code and not
  // exhaust the stack.
  std::string deep = header;
  for (int i = 0; i < 1000; ++i) deep += "Frame f { ";
  struct Case {
    const char* what;
    std::string file;
    HRESULT expected;
  } cases[] = {
      {"zero bytes", "", D3DXERR_INVALIDDATA},
      {"short header", "xof 0303", D3DXERR_INVALIDDATA},
      {"not a .x file", "PK\x03\x04 0303txt 0032 Mesh {}", D3DXERR_INVALIDDATA},
      {"unknown form", "xof 0303xml 0032", D3DXERR_INVALIDDATA},
      {"odd float size", "xof 0303txt 0016", D3DXERR_INVALIDDATA},
      {"no mesh at all", header + "Material M { 1.0;1.0;1.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }",
       D3DXERR_LOADEDMESHASNODATA},
      {"vertex count past the data", header + "Mesh { 4000000000; 0.0;0.0;0.0;; 1; 3;0,0,0;; }",
       D3DXERR_INVALIDDATA},
      {"face count past the data", header + "Mesh { 3; 0.0;0.0;0.0;, 0.0;1.0;0.0;, 1.0;0.0;0.0;; 900000; 3;0,1,2;; }",
       D3DXERR_INVALIDDATA},
      {"index out of range", header + "Mesh { 3; 0.0;0.0;0.0;, 0.0;1.0;0.0;, 1.0;0.0;0.0;; 1; 3;0,1,3;; }",
       D3DXERR_INVALIDDATA},
      {"face of two corners", header + "Mesh { 3; 0.0;0.0;0.0;, 0.0;1.0;0.0;, 1.0;0.0;0.0;; 1; 2;0,1;; }",
       D3DXERR_INVALIDDATA},
      {"negative count", header + "Mesh { -3; 0.0;0.0;0.0;; }", D3DXERR_INVALIDDATA},
      {"count that is not whole", header + "Mesh { 1.5; 0.0;0.0;0.0;; }", D3DXERR_INVALIDDATA},
      {"truncated", header + mesh, D3DXERR_INVALIDDATA},
      {"number that does not parse", header + "Mesh { 3; 0.0;0.0;0.0.1;, 0.0;1.0;0.0;, 1.0;0.0;0.0;; 1; 3;0,1,2;; }",
       D3DXERR_INVALIDDATA},
      {"unterminated string", header + mesh + "MeshMaterialList { 1; 1; 0;; Material { 1.0;1.0;1.0;1.0;; 0.0; "
                                              "0.0;0.0;0.0;; 0.0;0.0;0.0;; TextureFilename { \"a.png; } } } }",
       D3DXERR_INVALIDDATA},
      {"nesting a thousand deep", deep, D3DXERR_INVALIDDATA},
      {"normals for fewer faces", header + mesh + "MeshNormals { 1; 0.0;0.0;1.0;; 0; } }", D3DXERR_INVALIDDATA},
      {"normal index out of range", header + mesh + "MeshNormals { 1; 0.0;0.0;1.0;; 1; 3;0,0,1;; } }",
       D3DXERR_INVALIDDATA},
      {"normal corners differ", header + mesh + "MeshNormals { 1; 0.0;0.0;1.0;; 1; 4;0,0,0,0;; } }",
       D3DXERR_INVALIDDATA},
      {"material index past the count", header + mesh + "MeshMaterialList { 1; 1; 1;; Material { 1.0;1.0;1.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; } } }", D3DXERR_INVALIDDATA},
      {"material reference to nothing", header + mesh + "MeshMaterialList { 1; 1; 0;; {Nowhere} } }",
       D3DXERR_INVALIDDATA},
      {"fewer materials than counted", header + mesh + "MeshMaterialList { 2; 1; 0;; } }", D3DXERR_INVALIDDATA},
      {"texture coordinates for other vertices", header + mesh + "MeshTextureCoords { 2; 0.0;0.0;, 1.0;1.0;; } }",
       D3DXERR_INVALIDDATA},
      {"colour index out of range", header + mesh + "MeshVertexColors { 1; 5; 1.0;1.0;1.0;1.0;; } }",
       D3DXERR_INVALIDDATA},
      {"DeclData size mismatch", header + mesh + "DeclData { 1; 2;0;6;0;; 2; 0,0;; } }", D3DXERR_INVALIDDATA},
      {"DeclData unknown type", header + mesh + "DeclData { 1; 40;0;6;0;; 3; 0,0,0;; } }", D3DXERR_INVALIDDATA},
      {"FVFData bad FVF", header + mesh + "FVFData { 1; 0; } }", D3DXERR_INVALIDDATA},
      {"short frame matrix", header + "Frame { FrameTransformMatrix { 1.0, 0.0; } }", D3DXERR_INVALIDDATA},
      {"only an unmatched close brace", header + "}", D3DXERR_LOADEDMESHASNODATA},
      {"an object after an unmatched close brace", header + "} " + mesh + "}", D3DXERR_INVALIDDATA},
      {"template without a brace", header + "template Foo <1234> ", D3DXERR_INVALIDDATA},
  };
  for (const Case& c : cases) {
    // The bytes are used as they stand instead of going through Make, because several cases are
    // about the header itself and Make would put a good one in front.
    const std::vector<std::uint8_t> file(c.file.begin(), c.file.end());
    Loaded l = Load(file);
    EXPECT_EQ(l.result, c.expected) << c.what;
    // A failed load must leave no interface behind for the caller to release, whatever had been
    // read before the fault was found.
    EXPECT_EQ(l.mesh, nullptr) << c.what;
    EXPECT_EQ(l.adjacency, nullptr) << c.what;
    EXPECT_EQ(l.materials, nullptr) << c.what;
    Release(l);
  }
}

// Builds raw bytes from a mix of numbers and character constants, keeping the low 8 bits of each.
// Multi-byte fields are spelled out low byte first, so a length of 4 is written 4, 0, 0, 0.
std::vector<std::uint8_t> Bytes(std::initializer_list<unsigned> values) {
  std::vector<std::uint8_t> out;
  for (unsigned v : values) out.push_back(static_cast<std::uint8_t>(v));
  return out;
}

TEST_F(XFileTest, MalformedBinaryAndCompressedFilesFail) {
  const std::vector<std::uint8_t> good = x_forms::Make(kPlain, Form::BinaryZip);
  // Copies exactly 16 characters, the length of a .x header, so the string passed in must have at
  // least that many.
  auto withHeader = [](const char* header, std::vector<std::uint8_t> body) {
    std::vector<std::uint8_t> file(header, header + 16);
    file.insert(file.end(), body.begin(), body.end());
    return file;
  };
  std::vector<std::uint8_t> badStream = good;
  // Offset 26 is the first byte of deflate data: 16 of header, 4 for the decompressed size, 2 + 2
  // for the block's sizes and 2 for "CK". Those fields stay valid, so the load gets as far as
  // inflating before it fails.
  for (std::size_t i = 26; i < badStream.size(); ++i) badStream[i] ^= 0x5A;
  std::vector<std::uint8_t> wrongSize = good;
  // Byte 16 is the low byte of the stored decompressed size. Flipping its lowest bit makes the
  // size wrong by one while the stream itself stays intact.
  wrongSize[16] ^= 0x01;
  struct Case {
    const char* what;
    std::vector<std::uint8_t> file;
  } cases[] = {
      // NAME "Mesh", OBRACE, FLOAT_LIST claiming 1e9 floats with 8 bytes left.
      {"float list past the end",
       withHeader("xof 0303bin 0032", Bytes({1, 0, 4, 0, 0, 0, 'M', 'e', 's', 'h', 10, 0, 7, 0, 0, 0xCA, 0x9A, 0x3B, 0, 0, 0, 0, 0, 0, 0, 0}))},
      {"name past the end", withHeader("xof 0303bin 0032", Bytes({1, 0, 0xFF, 0xFF, 0, 0, 'M'}))},
      {"unknown token", withHeader("xof 0303bin 0032", Bytes({99, 0}))},
      {"truncated token", withHeader("xof 0303bin 0064", Bytes({1}))},
      {"MSZIP block past the end", std::vector<std::uint8_t>(good.begin(), good.end() - 3)},
      {"MSZIP without its size", withHeader("xof 0303bzip0032", Bytes({1, 2}))},
      {"MSZIP block without CK", withHeader("xof 0303tzip0032", Bytes({30, 0, 0, 0, 10, 0, 4, 0, 'X', 'X', 1, 2}))},
      {"bad inflate stream", badStream},
      {"decompressed size differs", wrongSize},
      {"empty MSZIP block", withHeader("xof 0303tzip0032", Bytes({16, 0, 0, 0, 0, 0, 2, 0, 'C', 'K'}))},
  };
  for (const Case& c : cases) {
    Loaded l = Load(c.file);
    EXPECT_EQ(l.result, D3DXERR_INVALIDDATA) << c.what;
    EXPECT_EQ(l.mesh, nullptr) << c.what;
    Release(l);
  }
  // The control: the file that the damaged copies were made from does load, so their failures come
  // from the changes made to them.
  Loaded l = Load(good);
  EXPECT_EQ(l.result, D3D_OK) << "the unbroken file";
  Release(l);
}

// An empty list is a token that yields no value: a long run of them is
// read in a loop, not by the lexer calling itself once per list.
TEST(XDocumentTest, LongRunsOfEmptyBinaryListsAreRead) {
  using namespace platform::d3dx9::xfile;
  for (std::uint16_t list : {6, 7}) {  // integer and float lists
    SCOPED_TRACE(list == 6 ? "integers" : "floats");
    std::vector<std::uint8_t> file;
    // Going through std::string gives the 16 header characters alone; looping over the literal
    // would also append its terminating zero and shift the tokens that follow.
    for (char c : std::string("xof 0303bin 0032")) file.push_back(static_cast<std::uint8_t>(c));
    // The name token (1) with its length 5 and the letters of "Frame", then the opening brace
    // (10). The lists come next and token 11 closes the object.
    const std::vector<std::uint8_t> open = Bytes({1, 0, 5, 0, 0, 0, 'F', 'r', 'a', 'm', 'e', 10, 0});
    file.insert(file.end(), open.begin(), open.end());
    // Six bytes per list: the token and a 32-bit count of zero. A lexer that recursed on each
    // would be 100,000 calls deep before it reached the closing brace.
    for (int i = 0; i < 100000; ++i) file.insert(file.end(), {static_cast<std::uint8_t>(list), 0, 0, 0, 0, 0});
    file.insert(file.end(), {11, 0});
    XDocument document;
    ASSERT_EQ(ReadDocument(file.data(), file.size(), document), D3D_OK);
    ASSERT_EQ(document.objects.size(), 1u);
    EXPECT_TRUE(document.objects[0].numbers.empty());
  }
}

// What a file can make the loader hold is bounded by the file's size:
// cheap tokens that become costly objects, and streams that inflate far
// beyond what their file could hold, are refused before memory runs out.
TEST_F(XFileTest, SmallFilesCannotMakeTheLoaderHoldUnboundedMemory) {
  std::string references = "Frame F {\n";
  // 2^19 references of two characters make about 1 MiB of text. In binary each brace is a two-byte
  // token, so that form takes about 2 MiB.
  for (int i = 0; i < (1 << 19); ++i) references += "{}";
  references += "\n}\n";
  // A valid mesh follows the padding, so the file is refused for how far it inflates and not for
  // its content.
  const std::string spaces = std::string(16 << 20, ' ') + kPlain;
  // Numbers that inflate some 80 times: within the ratio a stream may
  // inflate by, but a tree over 256 times the file as stored.
  std::string numbers = "Frame F {\n";
  // A fixed seed gives the same digits, and so the same compressed size, on each run.
  std::mt19937 random(7);
  // 400,001 numbers make about 800 KB of text, some 10 KB once compressed 80 to 1. Held as doubles
  // they need 3.2 MB, more than 256 times 10 KB. The random digit at each 48th place holds the
  // ratio down; zeros alone would compress much further and meet the inflation limit instead.
  for (int i = 0; i < 400000; ++i) numbers += i % 48 == 0 ? std::to_string(random() % 10) + "," : "0,";
  numbers += "0;\n}\n";
  struct Case {
    const char* what;
    std::vector<std::uint8_t> file;
  } cases[] = {
      {"text of empty references", x_forms::Make(references, Form::Text)},
      {"compressed empty references", x_forms::Make(references, Form::TextZip)},
      {"binary empty references", x_forms::Make(references, Form::Binary32)},
      {"compressed 16 MiB of spaces", x_forms::Make(spaces, Form::TextZip)},
      {"compressed numbers that make a tree far larger than the file", x_forms::Make(numbers, Form::TextZip)},
  };
  for (const Case& c : cases) {
    Loaded l = Load(c.file);
    // The code must be E_OUTOFMEMORY and not D3DXERR_INVALIDDATA, which shows that the limit was
    // what stopped the load. The stored size is printed because the limits depend on it.
    EXPECT_EQ(l.result, E_OUTOFMEMORY) << c.what << ", " << c.file.size() << " bytes";
    EXPECT_EQ(l.mesh, nullptr) << c.what;
    Release(l);
  }
}

TEST_F(XFileTest, FilesAreReadThroughThePlatformPaths) {
  // A non-null marker that must not be dereferenced. It makes the null check after the failed call
  // prove that the loader cleared the output.
  ID3DXMesh* mesh = reinterpret_cast<ID3DXMesh*>(1);
  // 0x80070002 is the Win32 "file not found" error wrapped in an HRESULT.
  EXPECT_EQ(D3DXLoadMeshFromXA("no such file.x", D3DXMESH_SYSTEMMEM, device, nullptr, nullptr, nullptr, nullptr, &mesh),
            static_cast<HRESULT>(0x80070002));
  EXPECT_EQ(mesh, nullptr);
  // The test does not create this file, yet the null device is what gets reported: arguments are
  // checked before the file is opened.
  EXPECT_EQ(D3DXLoadMeshFromXA("x.x", D3DXMESH_SYSTEMMEM, nullptr, nullptr, nullptr, nullptr, nullptr, &mesh),
            D3DERR_INVALIDCALL);

  const std::string path = ::testing::TempDir() + "d3dx9_mesh_plain.x";
  const std::vector<std::uint8_t> file = x_forms::Make(kPlain, Form::Text);
  // Binary mode keeps the newlines from being translated, so the file on disk has the same bytes
  // as the one built in memory.
  std::FILE* out = std::fopen(path.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  std::fwrite(file.data(), 1, file.size(), out);
  // Closing flushes the buffered bytes to disk, so it has to come before the load.
  std::fclose(out);
  // Starts at 7 so that reading 0 afterwards shows the loader stored the count, even though the
  // material buffer was not asked for.
  DWORD count = 7;
  ASSERT_EQ(D3DXLoadMeshFromXA(path.c_str(), D3DXMESH_MANAGED, device, nullptr, nullptr, nullptr, &count, &mesh),
            D3D_OK);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(mesh->GetNumFaces(), 1u);
  mesh->Release();
  std::remove(path.c_str());
}

}  // namespace
}  // namespace d3dx9_test
