// The disk cache of compiled shaders: a second creation compiles nothing,
// a damaged or stale entry is ignored and replaced.
#include "effect_fixture.h"

#include <fstream>

namespace effect_test {
namespace {

std::vector<std::filesystem::path> CacheFiles(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  if (!std::filesystem::exists(folder)) return files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<std::uint32_t> PassWords(ID3DXEffect* effect) {
  D3DXPASS_DESC pass{};
  effect->GetPassDesc(effect->GetPass(effect->GetTechnique(0), 0), &pass);
  const DWORD* words = pass.pPixelShaderFunction;
  return std::vector<std::uint32_t>(words, words + 3 + words[2]);
}

TEST_F(EffectTest, SecondCreationReadsTheCacheAndDamagedEntriesAreReplaced) {
  ASSERT_EQ(FromFile("shading.fx"), D3D_OK) << errors;
  const std::vector<std::uint32_t> compiled = PassWords(effect);
  const auto files = CacheFiles(cacheFolder);
  ASSERT_EQ(files.size(), 2u);  // vertex and pixel shader
  const auto written = std::filesystem::last_write_time(files[0]);

  ASSERT_EQ(FromFile("shading.fx"), D3D_OK) << errors;
  EXPECT_EQ(PassWords(effect), compiled);
  EXPECT_EQ(std::filesystem::last_write_time(files[0]), written);  // read, not rewritten

  // Damage: a flipped byte, a file cut short, garbage.
  const std::string damages[] = {"flip", "cut", "garbage"};
  for (const std::string& damage : damages) {
    SCOPED_TRACE(damage);
    for (const auto& file : CacheFiles(cacheFolder)) {
      std::string bytes;
      {
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      }
      if (damage == "flip") bytes[bytes.size() / 2] ^= 0x40;
      if (damage == "cut") bytes.resize(bytes.size() / 3);
      if (damage == "garbage") bytes = "not a cache entry";
      std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    }
    ASSERT_EQ(FromFile("shading.fx"), D3D_OK) << errors;
    EXPECT_EQ(PassWords(effect), compiled);
  }
  // The entries were written again and serve the next creation.
  ASSERT_EQ(CacheFiles(cacheFolder).size(), 2u);
  ASSERT_EQ(FromFile("shading.fx"), D3D_OK);
  EXPECT_EQ(PassWords(effect), compiled);
}

TEST_F(EffectTest, ChangedSourceMissesTheCache) {
  const std::string base = "float4 vCol;\nfloat4 PS() : COLOR { return vCol; }\n";
  ASSERT_EQ(FromText(base + "technique T { pass { PixelShader = compile ps_2_0 PS(); } }"), D3D_OK) << errors;
  ASSERT_EQ(CacheFiles(cacheFolder).size(), 1u);
  // Another register layout (a new parameter read first) is another entry.
  ASSERT_EQ(FromText("float4 vTint;\n" + base + "float4 PS2() : COLOR { return vTint * vCol; }\n" +
                     "technique T { pass { PixelShader = compile ps_2_0 PS2(); } }"),
            D3D_OK)
      << errors;
  EXPECT_EQ(CacheFiles(cacheFolder).size(), 2u);
  const Vector tint{{0.5f, 0.5f, 0.5f, 0.5f}};
  ASSERT_EQ(effect->SetVector("vTint", tint.get()), D3D_OK);
  ASSERT_EQ(effect->Begin(nullptr, 0), D3D_OK);
  ASSERT_EQ(effect->BeginPass(0), D3D_OK);
  EXPECT_EQ(PixelRegister(0), (std::array<float, 4>{0.5f, 0.5f, 0.5f, 0.5f}));
  ASSERT_EQ(effect->End(), D3D_OK);
}

}  // namespace
}  // namespace effect_test
