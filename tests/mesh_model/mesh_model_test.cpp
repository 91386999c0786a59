// MeshModel: a loaded model with a found and a missing texture, a file
// without materials, the loader's failure, refused allocations of the two
// arrays, the name's length, and destroying twice.
#include "helpers/mesh_model.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "helpers/allocation_gate.h"
#include "helpers/media_search.h"
#include "tests/d3dx9_tex/device_test.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>

namespace d3dx9_test {
namespace {

// One name per process: ctest runs the cases of this file side by side, and
// one case's TearDown must not remove the files another is loading.
std::string Temp(const std::string& name) {
  return ::testing::TempDir() + "mesh_model_" + std::to_string(getpid()) + "_" + name;
}

// Returns void because ASSERT_NE needs that; a failed open ends only this helper, not the test
// that called it. Binary mode writes the text byte for byte.
void Write(const std::string& path, const std::string& text) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

// Filled in order with red, green, blue and an optional texture block. Alpha 1.0, power 5.0 and
// black specular and emissive colours are fixed, which is where the test's expected Power of 5
// comes from.
const char* const kMaterial = "Material { %s;%s;%s;1.0;; 5.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; %s }";

std::string Material(const char* r, const char* g, const char* b, const std::string& texture) {
  const std::string inner = texture.empty() ? "" : "TextureFilename { \"" + texture + "\"; }";
  // The finished text, texture path included, has to fit in 511 characters; snprintf cuts off
  // anything longer and the closing brace would be lost.
  char text[512];
  std::snprintf(text, sizeof text, kMaterial, r, g, b, inner.c_str());
  return text;
}

// A quad of two triangles; with materials, one per triangle.
std::string Quad(const std::string& materialList) {
  // Four corners, then two triangles that share the diagonal from corner 0 to corner 2. The
  // material list goes inside the Mesh block, so it must come before the closing brace.
  return "xof 0303txt 0032\nMesh {\n 4; 0.0;0.0;0.0;, 0.0;1.0;0.0;, 1.0;1.0;0.0;, 1.0;0.0;0.0;;\n"
         " 2; 3;0,1,2;, 3;0,2,3;;\n" +
         materialList + "}\n";
}

// A global because the gate is a plain function and cannot carry state. Set it before installing
// Refuse.
std::size_t refusedKind = 0;
// Returning true lets an allocation through, so only the chosen kind fails and the rest of the
// load runs normally.
bool Refuse(AllocationKind kind, std::size_t) { return static_cast<std::size_t>(kind) != refusedKind; }

// Gives each test a device and three files of its own: a small texture, a quad with two materials
// and a quad with none. The first material names the texture that exists, the second one that does
// not.
class MeshModelTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    texturePath = Temp("texture.png");
    const unsigned char pixels[4 * 4 * 3] = {};
    // The last argument is the row stride: 4 pixels of 3 bytes make 12.
    ASSERT_NE(stbi_write_png(texturePath.c_str(), 4, 4, 3, pixels, 12), 0);
    withMaterials = Temp("materials.x");
    // The list reads: two materials, two faces, face 0 uses material 1 and face 1 uses material 0.
    // The faces are therefore out of material order, which gives the attribute sort something to
    // do.
    Write(withMaterials, Quad("MeshMaterialList { 2; 2; 1, 0;; " + Material("1.0", "0.0", "0.0", texturePath) + " " +
                              Material("0.0", "0.5", "0.0", "missing texture.png") + " }\n"));
    plain = Temp("plain.x");
    Write(plain, Quad(""));
  }
  void TearDown() override {
    // Removes the gate even when a test stopped before doing so itself, so that no later
    // allocation is refused.
    SetAllocationGate(nullptr);
    for (const std::string& path : {texturePath, withMaterials, plain}) std::remove(path.c_str());
    DeviceTest::TearDown();
  }

  std::string texturePath, withMaterials, plain;
};

TEST_F(MeshModelTest, ConstructionTakesAtMost511CharactersOfTheName) {
  // Longer than the limit, so the name must be cut to its first 511 characters.
  const std::string longName(600, 'n');
  MeshModel model(longName.c_str());
  EXPECT_EQ(std::string(model.name), longName.substr(0, 511));
  EXPECT_EQ(model.systemMesh, nullptr);
  EXPECT_EQ(model.deviceMesh, nullptr);
  EXPECT_EQ(model.materialCount, 0u);
  EXPECT_EQ(model.materials, nullptr);
  EXPECT_EQ(model.textures, nullptr);
  EXPECT_TRUE(model.applyMaterials);
  model.SetApplyMaterials(false);
  EXPECT_FALSE(model.applyMaterials);
  MeshModel demo("CD3DFile_Mesh");
  EXPECT_STREQ(demo.name, "CD3DFile_Mesh");
}

TEST_F(MeshModelTest, LoadKeepsMaterialsAndTheTexturesThatCouldBeMade) {
  MeshModel model("CD3DFile_Mesh");
  ASSERT_EQ(model.Load(device, withMaterials.c_str()), S_OK);
  ASSERT_NE(model.systemMesh, nullptr);
  EXPECT_EQ(model.deviceMesh, nullptr);
  EXPECT_EQ(model.systemMesh->GetOptions(), static_cast<DWORD>(D3DXMESH_SYSTEMMEM));
  ASSERT_EQ(model.materialCount, 2u);
  EXPECT_EQ(model.materials[0].Diffuse.r, 1.0f);
  EXPECT_EQ(model.materials[1].Diffuse.g, 0.5f);
  EXPECT_EQ(model.materials[1].Power, 5.0f);
  EXPECT_NE(model.textures[0], nullptr) << "found by the media search";
  EXPECT_EQ(model.textures[1], nullptr) << "a texture that cannot be found stays null";
  // With a null table the call only reports how many ranges there are: one for each of the two
  // materials.
  DWORD ranges = 0;
  model.systemMesh->GetAttributeTable(nullptr, &ranges);
  EXPECT_EQ(ranges, 2u) << "optimised: sorted by attribute";

  EXPECT_EQ(model.ReleaseDeviceResources(), S_OK);
  EXPECT_NE(model.systemMesh, nullptr) << "only the device copy goes";
  EXPECT_EQ(model.DestroyDeviceResources(), S_OK);
  EXPECT_EQ(model.systemMesh, nullptr);
  EXPECT_EQ(model.materials, nullptr);
  EXPECT_EQ(model.textures, nullptr);
  EXPECT_EQ(model.materialCount, 0u);
  EXPECT_EQ(model.DestroyDeviceResources(), S_OK) << "twice is harmless";
  // Loaded again after destruction.
  ASSERT_EQ(model.Load(device, plain.c_str()), S_OK);
}

// Exported files name their textures relative to where they were made:
// the model looks each name up with the media search, here in the media
// folder of the registry's samples path (drive C mapped to a test folder).
TEST_F(MeshModelTest, RelativeTextureNamesAreFoundThroughTheMediaSearch) {
  // Becomes drive C below, so C:\Samples\Media in the registry's terms is this folder's
  // Samples/Media on the host.
  const std::filesystem::path drive = Temp("drive_c");
  const std::filesystem::path media = drive / "Samples" / "Media";
  std::filesystem::create_directories(media);
  std::filesystem::copy_file(texturePath, media / "relative texture.png");
  const std::string registry = Temp("registry.reg");
  // The backslash is escaped twice: the four in this source are two in the file, which the
  // registry reader turns into one, giving C:\Samples.
  Write(registry, "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\DirectX SDK]\n"
                  "\"DX9SDK Samples Path\"=\"C:\\\\Samples\"\n");
  setenv("PLATFORM_DRIVE_C", drive.c_str(), 1);
  setenv("PLATFORM_REGISTRY", registry.c_str(), 1);
  const std::string file = Temp("relative.x");
  Write(file, Quad("MeshMaterialList { 1; 2; 0, 0;; " + Material("1.0", "1.0", "1.0", "relative texture.png") + " }\n"));

  MeshModel model("relative");
  // The result is kept and both variables are removed before anything is asserted, because a
  // failed ASSERT returns at once and would leave them set for later tests.
  const HRESULT loaded = model.Load(device, file.c_str());
  unsetenv("PLATFORM_DRIVE_C");
  unsetenv("PLATFORM_REGISTRY");
  ASSERT_EQ(loaded, S_OK);
  ASSERT_EQ(model.materialCount, 1u);
  EXPECT_NE(model.textures[0], nullptr) << "found in the media folder";
  std::filesystem::remove_all(drive);
  std::remove(registry.c_str());
  std::remove(file.c_str());
}

TEST_F(MeshModelTest, AFileWithoutMaterialsLeavesTheArraysEmpty) {
  MeshModel model("plain");
  ASSERT_EQ(model.Load(device, plain.c_str()), S_OK);
  EXPECT_NE(model.systemMesh, nullptr);
  EXPECT_EQ(model.materialCount, 0u);
  EXPECT_EQ(model.materials, nullptr);
  EXPECT_EQ(model.textures, nullptr);
}

TEST_F(MeshModelTest, LoaderFailuresAreReturnedWithNothingAllocated) {
  MeshModel model("missing");
  // The loader's own code for whatever path the media search left.
  const std::string nowhere = Temp("nowhere.x");
  char searched[MAX_PATH];
  // Repeats the search and the load by hand to learn the expected code, so the test holds
  // whichever path the search leaves for a file that is not there.
  FindMediaFile(searched, MAX_PATH, nowhere.c_str());
  ID3DXMesh* none = nullptr;
  const HRESULT loaderCode =
      D3DXLoadMeshFromXA(searched, D3DXMESH_SYSTEMMEM, device, nullptr, nullptr, nullptr, nullptr, &none);
  ASSERT_TRUE(FAILED(loaderCode));
  EXPECT_TRUE(loaderCode == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) ||
              loaderCode == HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND))
      << std::hex << loaderCode;
  EXPECT_EQ(model.Load(device, nowhere.c_str()), loaderCode);
  EXPECT_EQ(model.systemMesh, nullptr);
  EXPECT_EQ(model.materials, nullptr);
  const std::string broken = Temp("broken.x");
  // Announces three vertices but supplies one and no faces, so the file is found but cannot be
  // parsed.
  Write(broken, "xof 0303txt 0032\nMesh { 3; 0.0;0.0;0.0;; }");
  EXPECT_EQ(model.Load(device, broken.c_str()), D3DXERR_INVALIDDATA);
  EXPECT_EQ(model.systemMesh, nullptr);
  std::remove(broken.c_str());
  EXPECT_EQ(model.DestroyDeviceResources(), S_OK) << "an empty model";
}

TEST_F(MeshModelTest, RefusedArraysGiveOutOfMemoryAndAreCleanedUpLater) {
  {
    MeshModel model("no textures array");
    refusedKind = static_cast<std::size_t>(AllocationKind::MeshTextures);
    SetAllocationGate(Refuse);
    // The materials are allocated before the texture array is refused, so the model is left half
    // filled: a mesh, two materials and a null texture array. Destroying it must not index the
    // textures by materialCount.
    EXPECT_EQ(model.Load(device, withMaterials.c_str()), E_OUTOFMEMORY);
    // Lifted before the checks and the cleanup, so the refusal covers the load alone.
    SetAllocationGate(nullptr);
    EXPECT_NE(model.systemMesh, nullptr) << "the mesh stays";
    EXPECT_NE(model.materials, nullptr) << "what was allocated stays in the model";
    EXPECT_EQ(model.textures, nullptr);
    EXPECT_EQ(model.materialCount, 2u);
    EXPECT_EQ(model.DestroyDeviceResources(), S_OK) << "frees the materials without a texture array";
    EXPECT_EQ(model.materials, nullptr);
  }
  MeshModel model("no materials array");
  // Now the materials array is refused, and the textures pointer must stay null as well, while the
  // mesh loaded before it is kept.
  refusedKind = static_cast<std::size_t>(AllocationKind::MeshMaterials);
  SetAllocationGate(Refuse);
  EXPECT_EQ(model.Load(device, withMaterials.c_str()), E_OUTOFMEMORY);
  SetAllocationGate(nullptr);
  EXPECT_EQ(model.materials, nullptr);
  EXPECT_EQ(model.textures, nullptr);
  EXPECT_NE(model.systemMesh, nullptr);
  // The destructor releases the mesh; the fixture checks the device's count.
}

}  // namespace
}  // namespace d3dx9_test
