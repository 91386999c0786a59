#include "platform/d3dx9/xfile/x_mesh.h"

#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <unordered_map>

namespace platform::d3dx9::xfile {
namespace {

// Keeps the conversion from double to DWORD in range.
constexpr double kLargestCount = 0x7FFFFFFF;
constexpr DWORD kWhite = 0xFFFFFFFFu;

// Reads the members of one object in order, each read checked against
// what the object holds.
class Members {
 public:
  // Holds a reference to the object's numbers, so the object must outlive the reader. Reads share
  // one cursor and must follow the member order of the file.
  explicit Members(const XObject& object) : numbers_(object.numbers) {}

  // A count of items of at least `perItem` numbers each that the object can
  // still hold (so nothing is sized by a count the data cannot back).
  bool Count(DWORD& out, std::size_t perItem) {
    if (at_ >= numbers_.size()) return false;
    const double v = numbers_[at_];
    // Written as a negated range so that NaN, which fails both comparisons, is refused too.
    if (!(v >= 0.0 && v <= kLargestCount) || v != std::floor(v)) return false;
    out = static_cast<DWORD>(v);
    ++at_;
    // Dividing avoids an overflow that multiplying could cause. With 10 numbers and perItem 3, 9
    // are left after the count, so a count up to 3 passes and 4 fails. A perItem of 0 skips the
    // test.
    return perItem == 0 || out <= Left() / perItem;
  }
  // A limit of 0 refuses every index.
  bool Index(DWORD& out, DWORD limit) { return Count(out, 0) && out < limit; }
  bool Word(DWORD& out) {  // any 32-bit value (DeclData and FVFData words)
    if (at_ >= numbers_.size()) return false;
    const double v = numbers_[at_++];
    if (!(v >= 0.0 && v <= 4294967295.0) || v != std::floor(v)) return false;
    out = static_cast<DWORD>(v);
    return true;
  }
  bool Float(float& out) {
    if (at_ >= numbers_.size()) return false;
    out = static_cast<float>(numbers_[at_++]);
    // Tested after narrowing: 1e300 is finite as a double but not as a float.
    return std::isfinite(out);
  }
  bool Vector(D3DXVECTOR3& v) { return Float(v.x) && Float(v.y) && Float(v.z); }

 private:
  std::size_t Left() const { return numbers_.size() - at_; }
  const std::vector<double>& numbers_;
  std::size_t at_ = 0;
};

struct Extra {
  D3DVERTEXELEMENT9 element;  // offset within the source's extra block
};

// One Mesh object, its positions already in world space.
struct SourceMesh {
  std::vector<D3DXVECTOR3> positions;
  // The leading 0 has to stay, since Polygons() subtracts one from the size. A triangle followed
  // by a quad gives {0, 3, 7} and seven corners.
  std::vector<DWORD> polygonStart{0};  // polygon p: corners [start[p], start[p + 1])
  std::vector<DWORD> corners;          // position index of each corner
  bool hasNormals = false;
  std::vector<D3DXVECTOR3> normals;
  // Parallel to `corners`: entry c is the index in `normals` for corner c.
  std::vector<DWORD> cornerNormals;
  bool hasTexcoords = false;
  std::vector<D3DXVECTOR2> texcoords;
  bool hasColors = false;
  std::vector<DWORD> colors;
  bool hasMaterials = false;
  // One entry per polygon, counted within this mesh's own materials; empty when hasMaterials is
  // false.
  std::vector<DWORD> polygonMaterial;
  std::vector<LoadedMaterial> materials;
  Declaration extras;  // offsets within one vertex's extra bytes
  UINT extraStride = 0;
  // extraStride bytes for each position, in position order.
  std::vector<BYTE> extraData;
  DWORD Polygons() const { return static_cast<DWORD>(polygonStart.size() - 1); }
};

using MaterialsByName = std::map<std::string, const XObject*>;

// Runs over the whole tree before any mesh is read, so a reference may name a material that
// appears later in the file or inside another mesh. emplace keeps the first of several materials
// with the same name. The pointers lead into the document, which must not change while the map is
// in use.
void CollectMaterials(const std::vector<XObject>& objects, MaterialsByName& named) {
  for (const XObject& object : objects) {
    if (object.type == "Material" && !object.name.empty()) named.emplace(object.name, &object);
    CollectMaterials(object.children, named);
  }
}

bool ReadMaterial(const XObject& object, LoadedMaterial& out) {
  Members m(object);
  D3DMATERIAL9& d = out.material;
  float power = 0;
  // && evaluates left to right, so this is also the read order: four diffuse values, power, three
  // specular, three emissive.
  if (!(m.Float(d.Diffuse.r) && m.Float(d.Diffuse.g) && m.Float(d.Diffuse.b) && m.Float(d.Diffuse.a) &&
        m.Float(power) && m.Float(d.Specular.r) && m.Float(d.Specular.g) && m.Float(d.Specular.b) &&
        m.Float(d.Emissive.r) && m.Float(d.Emissive.g) && m.Float(d.Emissive.b)))
    return false;
  d.Power = power;
  // The file gives these colors no alpha. Ambient is not set here and keeps the zeros of
  // LoadedMaterial.
  d.Specular.a = d.Emissive.a = 1.0f;
  for (const XObject& child : object.children) {
    if (child.type == "TextureFilename" || child.type == "TextureFileName") {
      // A texture object must hold a string. If a material has several such objects, the last one
      // wins.
      if (child.strings.empty()) return false;
      out.hasTexture = true;
      out.texture = child.strings.front();
    }
  }
  return true;
}

// Reads faces stored as a corner count followed by that many indices, appending to both lists;
// `start` must already hold its leading 0. The numbers 3,0,1,2 and 4,0,2,3,4 append seven indices
// and turn {0} into {0, 3, 7}.
bool ReadFaces(Members& m, DWORD limit, DWORD polygons, std::vector<DWORD>& start, std::vector<DWORD>& indices,
               std::size_t minCorners) {
  for (DWORD p = 0; p < polygons; ++p) {
    DWORD count = 0;
    if (!m.Count(count, 1) || count < minCorners) return false;
    for (DWORD k = 0; k < count; ++k) {
      DWORD index;
      if (!m.Index(index, limit)) return false;
      indices.push_back(index);
    }
    start.push_back(static_cast<DWORD>(indices.size()));
  }
  return true;
}

bool ReadNormals(const XObject& object, const D3DXMATRIX& world, SourceMesh& mesh) {
  Members m(object);
  DWORD count = 0, faces = 0;
  if (!m.Count(count, 3)) return false;
  // Normals move by the inverse transpose of the frames' matrix.
  D3DXMATRIX normalMatrix;
  // The inverse does not exist for a singular matrix, such as a frame scaled to zero along one
  // axis; the frames' matrix itself is used then. Under uneven scaling only the inverse transpose
  // keeps normals perpendicular to their surface.
  if (D3DXMatrixInverse(&normalMatrix, nullptr, &world)) D3DXMatrixTranspose(&normalMatrix, &normalMatrix);
  else normalMatrix = world;
  mesh.normals.resize(count);
  for (D3DXVECTOR3& n : mesh.normals) {
    if (!m.Vector(n)) return false;
    D3DXVec3TransformNormal(&n, &n, &normalMatrix);
    // The matrix may scale, so the length is restored to 1.
    D3DXVec3Normalize(&n, &n);
  }
  if (!m.Count(faces, 1) || faces != mesh.Polygons()) return false;
  std::vector<DWORD> start{0};
  if (!ReadFaces(m, count, faces, start, mesh.cornerNormals, 1)) return false;
  // Comparing the starts rather than the totals catches {0, 4, 7} against {0, 3, 7}, where later
  // corners would pair with the wrong normals. A second MeshNormals in a mesh with polygons fails
  // here too, because its indices are appended after those of the first.
  if (start != mesh.polygonStart) return false;  // a normal for every corner of every face
  mesh.hasNormals = true;
  return true;
}

bool ReadTexcoords(const XObject& object, SourceMesh& mesh) {
  Members m(object);
  DWORD count = 0;
  // Texture coordinates have no indices of their own: entry i belongs to position i, so the counts
  // must match.
  if (!m.Count(count, 2) || count != mesh.positions.size()) return false;
  mesh.texcoords.resize(count);
  for (D3DXVECTOR2& t : mesh.texcoords)
    if (!m.Float(t.x) || !m.Float(t.y)) return false;
  mesh.hasTexcoords = true;
  return true;
}

bool ReadColors(const XObject& object, SourceMesh& mesh) {
  Members m(object);
  DWORD count = 0;
  // Five numbers per entry: a position index, then red, green, blue and alpha.
  if (!m.Count(count, 5)) return false;
  // The list may be sparse: positions it leaves out stay white, and the last entry for a position
  // wins.
  mesh.colors.assign(mesh.positions.size(), kWhite);
  for (DWORD i = 0; i < count; ++i) {
    DWORD index;
    float r, g, b, a;
    if (!m.Index(index, static_cast<DWORD>(mesh.positions.size())) || !m.Float(r) || !m.Float(g) || !m.Float(b) ||
        !m.Float(a))
      return false;
    mesh.colors[index] = static_cast<DWORD>(D3DXCOLOR(r, g, b, a));
  }
  mesh.hasColors = true;
  return true;
}

bool ReadMaterialList(const XObject& object, const MaterialsByName& named, SourceMesh& mesh) {
  Members m(object);
  DWORD count = 0, faceIndexes = 0;
  // The materials are child objects, not numbers, so their count cannot be checked against the
  // numbers left; it is compared with the materials actually read further down.
  if (!m.Count(count, 0) || !m.Count(faceIndexes, 1) || faceIndexes > mesh.Polygons()) return false;
  // With four polygons and the list 1, 2 the result is 1, 2, 2, 2.
  mesh.polygonMaterial.resize(mesh.Polygons());
  for (DWORD p = 0; p < faceIndexes; ++p)
    if (!m.Index(mesh.polygonMaterial[p], count)) return false;
  // Faces past the list keep the last material named.
  for (DWORD p = faceIndexes; p < mesh.Polygons(); ++p)
    mesh.polygonMaterial[p] = faceIndexes > 0 ? mesh.polygonMaterial[faceIndexes - 1] : 0;
  for (const XObject& child : object.children) {
    // Children beyond the declared count are ignored.
    if (mesh.materials.size() == count) break;
    const XObject* material = &child;
    if (child.IsReference()) {
      // Unnamed materials are not in the map, so a reference without a name fails as well.
      auto found = named.find(child.name);
      if (found == named.end()) return false;
      material = found->second;
    } else if (child.type != "Material") {
      continue;
    }
    if (!ReadMaterial(*material, mesh.materials.emplace_back())) return false;
  }
  if (mesh.materials.size() != count) return false;
  mesh.hasMaterials = count > 0;
  // A list of zero materials counts as no list, so BuildMesh may give the mesh a plain material.
  if (!mesh.hasMaterials) mesh.polygonMaterial.clear();
  return true;
}

// Reads `words` DWORDs as packed vertex data and interleaves them with the extras the mesh already
// has. The data must fit exactly: FLOAT3 plus D3DCOLOR is 16 bytes, so five positions need 80
// bytes, or 20 words.
bool AddExtras(const Declaration& elements, Members& m, DWORD words, SourceMesh& mesh) {
  UINT size = 0;
  for (const D3DVERTEXELEMENT9& e : elements) size += DeclTypeSize(e.Type);
  // The products are formed in 64 bits, as 32 bits could wrap and make unequal sizes match.
  if (size == 0 || static_cast<unsigned long long>(words) * 4 != static_cast<unsigned long long>(size) * mesh.positions.size())
    return false;
  std::vector<BYTE> data(static_cast<std::size_t>(words) * 4);
  for (DWORD i = 0; i < words; ++i) {
    DWORD word;
    if (!m.Word(word)) return false;
    // Copies the bit pattern; the elements give the bytes their type later.
    std::memcpy(data.data() + 4 * static_cast<std::size_t>(i), &word, 4);
  }
  // Appended to what earlier DeclData or FVFData gave the mesh.
  const UINT before = mesh.extraStride;
  // With 12 bytes before and 8 new ones the stride becomes 20: vertex 2 starts at byte 40 and its
  // new bytes at 52.
  std::vector<BYTE> merged(mesh.positions.size() * (before + size));
  for (std::size_t v = 0; v < mesh.positions.size(); ++v) {
    // Without earlier extras extraData is empty and must not be indexed.
    if (before) std::memcpy(&merged[v * (before + size)], &mesh.extraData[v * before], before);
    std::memcpy(&merged[v * (before + size) + before], &data[v * size], size);
  }
  UINT offset = before;
  // Taken by value because the offset is rewritten. Offsets from the caller are ignored and
  // elements are packed in list order.
  for (D3DVERTEXELEMENT9 e : elements) {
    e.Offset = static_cast<WORD>(offset);
    offset += DeclTypeSize(e.Type);
    mesh.extras.push_back(e);
  }
  mesh.extraStride = before + size;
  mesh.extraData = std::move(merged);
  return true;
}

// Each element is four numbers: type, method, usage and usage index. Stream and offset start at 0,
// and AddExtras sets the offset.
bool ReadDeclData(const XObject& object, SourceMesh& mesh) {
  Members m(object);
  DWORD count = 0, words = 0;
  if (!m.Count(count, 4) || count > MAXD3DDECLLENGTH) return false;
  Declaration elements;
  for (DWORD i = 0; i < count; ++i) {
    DWORD type, method, usage, index;
    if (!m.Count(type, 0) || !m.Count(method, 0) || !m.Count(usage, 0) || !m.Count(index, 0)) return false;
    // The limits are tested on the full DWORDs because the fields below are bytes: a type of 258
    // would be stored as 2.
    if (DeclTypeSize(static_cast<BYTE>(type)) == 0 || type > D3DDECLTYPE_FLOAT16_4 ||
        method > D3DDECLMETHOD_LOOKUPPRESAMPLED || usage > D3DDECLUSAGE_SAMPLE || index > MAXD3DDECLUSAGEINDEX)
      return false;
    elements.push_back(D3DVERTEXELEMENT9{0, 0, static_cast<BYTE>(type), static_cast<BYTE>(method),
                                         static_cast<BYTE>(usage), static_cast<BYTE>(index)});
  }
  return m.Count(words, 1) && AddExtras(elements, m, words, mesh);
}

bool ReadFvfData(const XObject& object, SourceMesh& mesh) {
  Members m(object);
  DWORD fvf = 0, words = 0;
  D3DVERTEXELEMENT9 all[MAX_FVF_DECL_SIZE];
  if (!m.Word(fvf) || FAILED(D3DXDeclaratorFromFVF(fvf, all))) return false;
  Declaration elements;
  ReadDeclaration(all, elements);
  // The positions are the Mesh's own.
  std::erase_if(elements, [](const D3DVERTEXELEMENT9& e) { return e.Usage == D3DDECLUSAGE_POSITION; });
  // The words cover only what remains after the position. For D3DFVF_XYZ | D3DFVF_NORMAL |
  // D3DFVF_TEX1 with two-component coordinates that is 12 + 8 = 20 bytes per vertex, not 32.
  return m.Count(words, 1) && AddExtras(elements, m, words, mesh);
}

// The indices are checked but not kept: BuildMesh decides by itself which corners share a vertex.
bool ReadDuplicationIndices(const XObject& object, const SourceMesh& mesh) {
  Members m(object);
  DWORD count = 0, original = 0;
  if (!m.Count(count, 1) || !m.Count(original, 0) || count != mesh.positions.size()) return false;
  for (DWORD i = 0; i < count; ++i) {
    DWORD index;
    if (!m.Index(index, count)) return false;
  }
  return true;
}

// Positions and faces come first because the child readers check their counts against them.
bool ReadMesh(const XObject& object, const D3DXMATRIX& world, const MaterialsByName& named, SourceMesh& mesh) {
  Members m(object);
  DWORD vertices = 0, polygons = 0;
  if (!m.Count(vertices, 3)) return false;
  mesh.positions.resize(vertices);
  for (D3DXVECTOR3& p : mesh.positions) {
    if (!m.Vector(p)) return false;
    D3DXVec3TransformCoord(&p, &p, &world);
  }
  // A polygon takes at least four numbers: its corner count and three indices.
  if (!m.Count(polygons, 4)) return false;
  if (!ReadFaces(m, vertices, polygons, mesh.polygonStart, mesh.corners, 3)) return false;
  for (const XObject& child : object.children) {
    bool ok = true;
    if (child.type == "MeshNormals") ok = ReadNormals(child, world, mesh);
    else if (child.type == "MeshTextureCoords") ok = ReadTexcoords(child, mesh);
    else if (child.type == "MeshVertexColors") ok = ReadColors(child, mesh);
    else if (child.type == "MeshMaterialList") ok = ReadMaterialList(child, named, mesh);
    else if (child.type == "DeclData") ok = ReadDeclData(child, mesh);
    else if (child.type == "FVFData") ok = ReadFvfData(child, mesh);
    else if (child.type == "VertexDuplicationIndices") ok = ReadDuplicationIndices(child, mesh);
    if (!ok) return false;  // anything else is skipped
  }
  return true;
}

// Only the first FrameTransformMatrix counts; a frame without one gets the identity. Numbers are
// stored row by row, so number 13 lands in m[3][1], the y translation.
bool ReadFrameMatrix(const XObject& frame, D3DXMATRIX& local) {
  D3DXMatrixIdentity(&local);
  for (const XObject& child : frame.children) {
    if (child.type != "FrameTransformMatrix") continue;
    Members m(child);
    for (int i = 0; i < 16; ++i)
      if (!m.Float(local.m[i / 4][i % 4])) return false;
    return true;
  }
  return true;
}

// What the walk over the frames needs besides the tree: named materials
// and meshes (references name them), the names of meshes that frames
// reference, and the bytes of source meshes made so far (a mesh referenced
// many times is made once per reference).
struct WalkContext {
  MaterialsByName materials;
  std::map<std::string, const XObject*> meshes;
  std::set<std::string> placedByFrames;
  std::size_t bytes = 0;
};

// Named meshes anywhere in the tree: a reference may name any of them.
void CollectMeshes(const std::vector<XObject>& objects, WalkContext& context) {
  for (const XObject& object : objects) {
    if (object.IsReference()) continue;
    if (object.type == "Mesh" && !object.name.empty()) context.meshes.emplace(object.name, &object);
    CollectMeshes(object.children, context);
  }
}

// The names referenced from the frames that Walk visits (those at the top
// and inside them), and only those: a mesh that only an unvisited frame
// names must still be placed at the top.
void CollectPlacements(const std::vector<XObject>& objects, bool inFrame, WalkContext& context) {
  for (const XObject& object : objects) {
    // A reference by GUID alone names nothing: it must not claim the
    // unnamed meshes at the top.
    if (object.IsReference() && inFrame && !object.name.empty()) context.placedByFrames.insert(object.name);
    if (object.type == "Frame") CollectPlacements(object.children, true, context);
  }
}

// What a source mesh of this object will hold, about: its numbers and its
// children's, as floats and indices, twice over for the split vertices.
std::size_t SourceBytes(const XObject& mesh) {
  std::size_t numbers = mesh.numbers.size();
  for (const XObject& child : mesh.children) numbers += child.numbers.size();
  return numbers * 2 * sizeof(float) + sizeof(SourceMesh);
}

HRESULT PlaceMesh(const XObject& object, const D3DXMATRIX& world, WalkContext& context,
                  std::vector<SourceMesh>& meshes) {
  context.bytes += SourceBytes(object);
  if (context.bytes > kMaxMeshBytes) return E_OUTOFMEMORY;
  return ReadMesh(object, world, context.materials, meshes.emplace_back()) ? D3D_OK : D3DXERR_INVALIDDATA;
}

// Meshes at this level and inside frames, each with its world matrix. A
// top-level mesh that a frame references is placed by that frame (as
// exporters write instanced meshes), not also at the top.
HRESULT Walk(const std::vector<XObject>& objects, const D3DXMATRIX& parent, bool inFrame, WalkContext& context,
             std::vector<SourceMesh>& meshes) {
  for (const XObject& object : objects) {
    HRESULT result = D3D_OK;
    if (object.type == "Mesh") {
      if (inFrame || !context.placedByFrames.contains(object.name)) result = PlaceMesh(object, parent, context, meshes);
    } else if (object.IsReference() && inFrame) {
      const auto found = context.meshes.find(object.name);
      if (found != context.meshes.end()) result = PlaceMesh(*found->second, parent, context, meshes);
    } else if (object.type == "Frame") {
      D3DXMATRIX local, world;
      if (!ReadFrameMatrix(object, local)) return D3DXERR_INVALIDDATA;
      D3DXMatrixMultiply(&world, &local, &parent);  // the frame's own matrix first
      result = Walk(object.children, world, true, context, meshes);
    }
    if (FAILED(result)) return result;
  }
  return D3D_OK;
}

// `offset` runs on from call to call; after the last element it is the stride.
void AddElement(Declaration& declaration, UINT& offset, BYTE type, BYTE usage, BYTE index) {
  declaration.push_back(D3DVERTEXELEMENT9{0, static_cast<WORD>(offset), type, D3DDECLMETHOD_DEFAULT, usage, index});
  offset += DeclTypeSize(type);
}

}  // namespace

HRESULT BuildMesh(const XDocument& document, LoadedMesh& out) {
  out = LoadedMesh{};
  WalkContext context;
  CollectMaterials(document.objects, context.materials);
  CollectMeshes(document.objects, context);
  CollectPlacements(document.objects, false, context);
  std::vector<SourceMesh> meshes;
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  const HRESULT walked = Walk(document.objects, identity, false, context, meshes);
  if (FAILED(walked)) return walked;

  bool normals = false, colors = false, texcoords = false, materials = false;
  DWORD polygons = 0;
  for (const SourceMesh& mesh : meshes) {
    normals |= mesh.hasNormals;
    colors |= mesh.hasColors;
    texcoords |= mesh.hasTexcoords;
    materials |= mesh.hasMaterials;
    polygons += mesh.Polygons();
  }
  if (polygons == 0) return D3DXERR_LOADEDMESHASNODATA;

  UINT offset = 0;
  AddElement(out.declaration, offset, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0);
  if (normals) AddElement(out.declaration, offset, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0);
  if (colors) AddElement(out.declaration, offset, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0);
  if (texcoords) AddElement(out.declaration, offset, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 0);
  for (const SourceMesh& mesh : meshes)
    for (const D3DVERTEXELEMENT9& e : mesh.extras)
      if (!FindElement(out.declaration, e.Usage, e.UsageIndex))
        AddElement(out.declaration, offset, e.Type, e.Usage, e.UsageIndex);
  if (out.declaration.size() > MAXD3DDECLLENGTH) return D3DXERR_INVALIDDATA;
  out.stride = offset;
  // At most a vertex per corner with normals, per position without.
  std::size_t vertexBound = 0;
  for (const SourceMesh& mesh : meshes) vertexBound += mesh.hasNormals ? mesh.corners.size() : mesh.positions.size();
  if (vertexBound > kMaxMeshBytes / out.stride) return E_OUTOFMEMORY;
  // The elements the standard objects fill; DeclData or FVFData elements of
  // the same usage give way to them.
  const D3DVERTEXELEMENT9* normalAt = normals ? FindElement(out.declaration, D3DDECLUSAGE_NORMAL, 0) : nullptr;
  const D3DVERTEXELEMENT9* colorAt = colors ? FindElement(out.declaration, D3DDECLUSAGE_COLOR, 0) : nullptr;
  const D3DVERTEXELEMENT9* texAt = texcoords ? FindElement(out.declaration, D3DDECLUSAGE_TEXCOORD, 0) : nullptr;

  for (SourceMesh& mesh : meshes) {
    if (mesh.Polygons() == 0) continue;
    // Attribute ids: this mesh's materials follow those of earlier meshes; a
    // mesh without any gets a plain white one when others have materials.
    const DWORD firstMaterial = static_cast<DWORD>(out.materials.size());
    if (mesh.hasMaterials) {
      out.materials.insert(out.materials.end(), mesh.materials.begin(), mesh.materials.end());
    } else if (materials) {
      LoadedMaterial plain;
      plain.material.Diffuse = D3DCOLORVALUE{1, 1, 1, 1};
      out.materials.push_back(plain);
    }

    // A vertex per (position, normal) pair met at a corner; without normals,
    // one per position.
    std::unordered_map<std::uint64_t, DWORD> vertexOf;
    std::vector<DWORD> cornerVertex(mesh.corners.size());
    auto emit = [&](DWORD position, DWORD normal) {
      const std::size_t at = out.vertices.size();
      out.vertices.resize(at + out.stride, 0);
      BYTE* v = out.vertices.data() + at;
      std::memcpy(v, &mesh.positions[position], 12);
      if (mesh.hasNormals) std::memcpy(v + normalAt->Offset, &mesh.normals[normal], 12);
      if (colorAt) std::memcpy(v + colorAt->Offset, mesh.hasColors ? &mesh.colors[position] : &kWhite, 4);
      if (texAt && mesh.hasTexcoords) std::memcpy(v + texAt->Offset, &mesh.texcoords[position], 8);
      for (const D3DVERTEXELEMENT9& e : mesh.extras) {
        const D3DVERTEXELEMENT9* target = FindElement(out.declaration, e.Usage, e.UsageIndex);
        const BYTE* from = mesh.extraData.data() + static_cast<std::size_t>(position) * mesh.extraStride + e.Offset;
        if (target == normalAt || target == colorAt || target == texAt) continue;
        if (target->Type == e.Type) {
          std::memcpy(v + target->Offset, from, DeclTypeSize(e.Type));
        } else {
          float value[4];
          ReadElement(e.Type, from, value);
          WriteElement(target->Type, value, v + target->Offset);
        }
      }
      return static_cast<DWORD>(at / out.stride);
    };
    if (mesh.hasNormals) {
      for (std::size_t c = 0; c < mesh.corners.size(); ++c) {
        const std::uint64_t key = (static_cast<std::uint64_t>(mesh.corners[c]) << 32) | mesh.cornerNormals[c];
        auto found = vertexOf.find(key);
        if (found == vertexOf.end()) found = vertexOf.emplace(key, emit(mesh.corners[c], mesh.cornerNormals[c])).first;
        cornerVertex[c] = found->second;
      }
    } else {
      const DWORD base = out.VertexCount();
      for (DWORD p = 0; p < mesh.positions.size(); ++p) emit(p, 0);
      for (std::size_t c = 0; c < mesh.corners.size(); ++c) cornerVertex[c] = base + mesh.corners[c];
    }
    // Fans: (c0, ci, ci+1).
    for (DWORD p = 0; p < mesh.Polygons(); ++p) {
      const DWORD first = mesh.polygonStart[p], end = mesh.polygonStart[p + 1];
      const DWORD attribute = firstMaterial + (mesh.hasMaterials ? mesh.polygonMaterial[p] : 0);
      for (DWORD c = first + 1; c + 1 < end; ++c) {
        out.indices.insert(out.indices.end(), {cornerVertex[first], cornerVertex[c], cornerVertex[c + 1]});
        out.attributes.push_back(materials ? attribute : 0);
      }
    }
  }
  return D3D_OK;
}

}  // namespace platform::d3dx9::xfile
