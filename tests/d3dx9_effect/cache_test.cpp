// The disk cache of compiled shaders: a second creation compiles nothing,
// a damaged, stale or unusable entry is ignored and replaced, the messages
// of the compile come back with a hit, and the folder is the user's own.
#include "effect_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <optional>

#include "platform/d3dx9/shader/shader_cache.h"
#include "platform/d3dx9/shader/shader_cache_entry.h"

namespace effect_test {
namespace {

using platform::d3dx9::CachedShader;
using platform::d3dx9::CacheKey;
using platform::d3dx9::CacheKeyBuilder;
using platform::d3dx9::ShaderCache;

std::vector<std::filesystem::path> CacheFiles(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  if (!std::filesystem::exists(folder)) return files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

// An entry's file is named by its key: 32 hexadecimal digits and ".fxc".
CacheKey KeyOfFile(const std::filesystem::path& file) {
  const std::string hex = file.stem().string();
  return {std::stoull(hex.substr(0, 16), nullptr, 16), std::stoull(hex.substr(16, 16), nullptr, 16)};
}

std::string ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

ino_t InodeOf(const std::filesystem::path& file) {
  struct stat s {};
  return ::lstat(file.c_str(), &s) == 0 ? s.st_ino : 0;
}

// "name set index+count" per binding, to compare entries at a glance.
std::string BindingsText(const CachedShader& shader) {
  std::string text;
  for (const auto& b : shader.bindings)
    text += b.name + " " + std::to_string(b.set) + " " + std::to_string(b.index) + "+" + std::to_string(b.count) + "\n";
  return text;
}

std::vector<std::uint32_t> PassWords(ID3DXEffect* effect) {
  D3DXPASS_DESC pass{};
  effect->GetPassDesc(effect->GetPass(effect->GetTechnique(0), 0), &pass);
  const DWORD* words = pass.pPixelShaderFunction;
  return std::vector<std::uint32_t>(words, words + 3 + words[2]);
}

// One pixel shader, so one entry, with a register and a sampler bound.
const char kPixelEffect[] =
    "float4 vCol;\nsampler sTable;\n"
    "float4 PS(float2 uv : TEXCOORD0) : COLOR { return vCol * tex2D(sTable, uv); }\n"
    "technique T { pass { PixelShader = compile ps_2_0 PS(); } }\n";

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
      std::string bytes = ReadBytes(file);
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

// Entries that pass the checksum (whoever wrote them) but whose shader or
// registers could not be what the compiler produced.
TEST_F(EffectTest, IntactEntriesOfAnUnusableShapeAreCompiledAgain) {
  ASSERT_EQ(FromText(kPixelEffect), D3D_OK) << errors;
  const std::vector<std::uint32_t> compiled = PassWords(effect);
  const auto files = CacheFiles(cacheFolder);
  ASSERT_EQ(files.size(), 1u);
  const CacheKey key = KeyOfFile(files[0]);
  const ShaderCache cache(cacheFolder.string());
  CachedShader good;
  ASSERT_TRUE(cache.Load(key, good));
  ASSERT_EQ(good.container, compiled);
  ASSERT_EQ(good.bindings.size(), 2u);

  struct Case {
    const char* name;
    void (*spoil)(CachedShader&);
  };
  const Case cases[] = {
      {"no words", [](CachedShader& s) { s.container.clear(); }},
      {"one word", [](CachedShader& s) { s.container.resize(1); }},
      {"header only", [](CachedShader& s) { s.container.resize(3); }},
      {"count past the words", [](CachedShader& s) { s.container[2] += 1; }},
      {"words past the count", [](CachedShader& s) { s.container.push_back(0); }},
      {"count of nothing", [](CachedShader& s) { s.container[2] = 0; }},
      {"another tag", [](CachedShader& s) { s.container[1] ^= 1; }},
      {"not SPIR-V", [](CachedShader& s) { s.container[3] = 0; }},
      {"a vertex shader", [](CachedShader& s) { s.container[0] = 0xFFFE0200u; }},
      {"register past the file", [](CachedShader& s) { s.bindings[0].index = 4000; }},
      {"no registers", [](CachedShader& s) { s.bindings[0].count = 0; }},
      {"sampler past the stages", [](CachedShader& s) { s.bindings[1].index = 16; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CachedShader spoiled = good;
    c.spoil(spoiled);
    cache.Store(key, spoiled);
    const HRESULT created = FromText(kPixelEffect);
    EXPECT_EQ(created, D3D_OK) << errors;
    if (created != D3D_OK) continue;
    EXPECT_EQ(PassWords(effect), compiled);
    // Replaced by what the compiler made.
    CachedShader now;
    ASSERT_TRUE(cache.Load(key, now));
    EXPECT_EQ(now.container, compiled);
    EXPECT_EQ(BindingsText(now), BindingsText(good));
  }
}

// The register set of an entry is anyone's number: one that is no set the
// compiler assigns, even one a D3DXREGISTER_SET cannot hold, is a miss.
TEST_F(EffectTest, AnEntryWhoseRegisterSetIsNoneIsAMiss) {
  ASSERT_EQ(FromText(kPixelEffect), D3D_OK) << errors;
  const auto files = CacheFiles(cacheFolder);
  ASSERT_EQ(files.size(), 1u);
  const CacheKey key = KeyOfFile(files[0]);
  const std::string bytes = ReadBytes(files[0]);
  CachedShader decoded;
  ASSERT_TRUE(platform::d3dx9::DecodeCacheEntry(bytes, key, decoded));

  // The first binding's set follows the magic, the version, the key, the
  // binding count and the binding's name.
  std::uint32_t nameLength = 0;
  std::memcpy(&nameLength, bytes.data() + 28, 4);
  const std::size_t setAt = 28 + 4 + nameLength;
  for (const std::uint32_t set : {0u /* bool */, 7u, 0xFFFF0003u}) {
    std::string spoiled = bytes;
    std::memcpy(spoiled.data() + setAt, &set, 4);
    std::uint64_t checksum = 0xcbf29ce484222325ull;  // the entry's own, so only the set is wrong
    for (std::size_t i = 0; i + 8 < spoiled.size(); ++i)
      checksum = (checksum ^ static_cast<unsigned char>(spoiled[i])) * 0x100000001b3ull;
    std::memcpy(spoiled.data() + spoiled.size() - 8, &checksum, 8);
    EXPECT_FALSE(platform::d3dx9::DecodeCacheEntry(spoiled, key, decoded)) << set;
  }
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

TEST(ShaderCacheKey, HoldsTheCompilersVersion) {
  // The same inputs under another compiler are another entry.
  CacheKeyBuilder linked, older("glslang 11.0.0"), same(platform::d3dx9::CompilerVersion());
  for (CacheKeyBuilder* k : {&linked, &older, &same}) k->Add("float4 PS() : COLOR { return 1; }");
  EXPECT_NE(linked.Key().Hex(), older.Key().Hex());
  EXPECT_EQ(linked.Key().Hex(), same.Key().Hex());
  EXPECT_EQ(platform::d3dx9::CompilerVersion().rfind("glslang ", 0), 0u) << platform::d3dx9::CompilerVersion();
}

TEST_F(EffectTest, WarningsOfTheCompileComeBackWithAHit) {
  // ps_2_0 has 32 constant registers; the device has more, so this is a warning.
  const std::string text =
      "float4 v[40];\nfloat4 PS() : COLOR { return v[0] + v[39]; }\n"
      "technique T { pass { PixelShader = compile ps_2_0 PS(); } }\n";
  ASSERT_EQ(FromText(text), D3D_OK) << errors;
  const std::string first = errors;
  EXPECT_NE(first.find("warning X4717"), std::string::npos) << first;
  const auto files = CacheFiles(cacheFolder);
  ASSERT_EQ(files.size(), 1u);
  const ino_t entry = InodeOf(files[0]);

  ASSERT_EQ(FromText(text), D3D_OK) << errors;
  EXPECT_EQ(errors, first);
  EXPECT_EQ(InodeOf(files[0]), entry);  // a hit, not a second compile
}

// Whoever else can write the cache folder must not make the cache write or
// read another file through a link, nor hang it on a pipe.
TEST_F(EffectTest, CacheFollowsNoLinksAndOpensOnlyPlainFiles) {
  ASSERT_EQ(FromText(kPixelEffect), D3D_OK) << errors;
  const std::vector<std::uint32_t> compiled = PassWords(effect);
  const std::filesystem::path entry = CacheFiles(cacheFolder).at(0);
  const std::string goodBytes = ReadBytes(entry);
  const std::filesystem::path outside = cacheFolder.string() + "-outside";
  std::filesystem::create_directories(outside);
  const std::filesystem::path victim = outside / "victim";

  // The temporary a writer of this process would once have used.
  std::ofstream(victim) << "precious";
  std::filesystem::remove(entry);
  std::filesystem::create_symlink(victim, entry.string() + "." + std::to_string(::getpid()) + ".tmp");
  ASSERT_EQ(FromText(kPixelEffect), D3D_OK) << errors;
  EXPECT_EQ(ReadBytes(victim), "precious");
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(entry)));

  // The entry itself a link to a good entry elsewhere: not read, replaced.
  std::ofstream(victim, std::ios::binary | std::ios::trunc) << goodBytes;
  std::filesystem::remove(entry);
  std::filesystem::create_symlink(victim, entry);
  ASSERT_EQ(FromText(kPixelEffect), D3D_OK) << errors;
  EXPECT_EQ(PassWords(effect), compiled);
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(entry)));
  EXPECT_EQ(ReadBytes(victim), goodBytes);

  // A pipe where the entry should be: not waited on, replaced.
  std::filesystem::remove(entry);
  ASSERT_EQ(::mkfifo(entry.c_str(), 0600), 0);
  ASSERT_EQ(FromText(kPixelEffect), D3D_OK) << errors;
  EXPECT_EQ(PassWords(effect), compiled);
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(entry)));
  std::filesystem::remove_all(outside);
}

TEST_F(EffectTest, CacheFoldersItCreatesAreTheUsersAlone) {
  const std::filesystem::path folder = cacheFolder / "nested" / "shaders";
  setenv("PLATFORM_SHADER_CACHE", folder.c_str(), 1);
  ASSERT_EQ(FromText(kPixelEffect), D3D_OK) << errors;
  ASSERT_EQ(CacheFiles(folder).size(), 1u);
  for (const std::filesystem::path& made : {cacheFolder, cacheFolder / "nested", folder}) {
    struct stat s {};
    ASSERT_EQ(::stat(made.c_str(), &s), 0) << made;
    EXPECT_EQ(s.st_mode & 0777, 0700u) << made;
  }
}

// The folder from the environment; a relative XDG_CACHE_HOME is ignored,
// as the base-directory rules say.
TEST(ShaderCacheFolder, ComesFromTheEnvironment) {
  struct Case {
    const char* cache;  // PLATFORM_SHADER_CACHE, null: unset
    const char* xdg;    // XDG_CACHE_HOME
    const char* home;   // HOME
    const char* folder;
  };
  const Case cases[] = {
      {"/tmp/mine", "/x", "/home/u", "/tmp/mine"},
      {"none", "/x", "/home/u", ""},
      {nullptr, "/x", "/home/u", "/x/shading-demo/shaders"},
      {nullptr, "relative/dir", "/home/u", "/home/u/.cache/shading-demo/shaders"},
      {nullptr, "", "/home/u", "/home/u/.cache/shading-demo/shaders"},
      {nullptr, nullptr, "/home/u", "/home/u/.cache/shading-demo/shaders"},
      {nullptr, "relative/dir", nullptr, ""},
      {nullptr, nullptr, "", ""},
      {nullptr, nullptr, "relative/home", ""},
  };
  const char* names[] = {"PLATFORM_SHADER_CACHE", "XDG_CACHE_HOME", "HOME"};
  std::optional<std::string> saved[3];
  for (int i = 0; i < 3; ++i)
    if (const char* v = std::getenv(names[i])) saved[i] = v;
  for (const Case& c : cases) {
    const char* values[] = {c.cache, c.xdg, c.home};
    for (int i = 0; i < 3; ++i) values[i] ? setenv(names[i], values[i], 1) : unsetenv(names[i]);
    EXPECT_EQ(ShaderCache::DefaultFolder(), c.folder)
        << (c.cache ? c.cache : "-") << " " << (c.xdg ? c.xdg : "-") << " " << (c.home ? c.home : "-");
  }
  for (int i = 0; i < 3; ++i) saved[i] ? setenv(names[i], saved[i]->c_str(), 1) : unsetenv(names[i]);
}

}  // namespace
}  // namespace effect_test
