// The GL driver's caches of converted shaders and linked programs: a start
// with the caches filled draws the same pixels as the first, converting,
// compiling and linking nothing; a program file that is damaged, cut, of
// another renderer, of a format GL does not offer, or that GL refuses is
// linked again and replaced, an unusable conversion file converted again;
// no file is read through a link; the folders made are the user's own.
//
// A "start" makes a device, a shader pair reading two textures (so the
// sampler units and constant blocks set after a binary load are checked by
// the pixels) and a fixed-function draw, draws once and reads the frame
// back. NewProcess between starts forgets what the caches keep in memory.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "gl_device_fixture.h"
#include "hlsl_container.h"
#include "platform/backends/sdl_gl/d3d/gl_conversion_cache.h"
#include "platform/backends/sdl_gl/d3d/gl_conversion_file.h"
#include "platform/backends/sdl_gl/gl_program_cache.h"
#include "platform/backends/sdl_gl/gl_program_file.h"

namespace gl_test {
namespace {

namespace fs = std::filesystem;
using platform::cache_files::ByteReader;
using platform::cache_files::ByteWriter;
using platform::cache_files::DecodeFile;
using platform::cache_files::EncodeFile;
using platform::cache_files::Key;
using platform::d3d9::gl::ConversionCacheCounts;
using platform::d3d9::gl::ConversionCacheCountsSoFar;
using platform::d3d9::gl::ConvertedShader;
using platform::d3d9::gl::kConversionFileKind;
using platform::d3d9::ShaderStage;
using platform::host::sdl::kProgramFileKind;
using platform::host::sdl::kStageFileKind;
using platform::host::sdl::ProgramCacheCounts;
using platform::host::sdl::ProgramCacheCountsSoFar;

constexpr UINT kSize = 32;

constexpr const char* kVertexShader = R"(
float4 offset : register(c0);
struct VOut { float4 pos : POSITION; float2 uv : TEXCOORD0; };
VOut main(float3 pos : POSITION, float2 uv : TEXCOORD0) {
  VOut o;
  o.pos = float4(pos.xy + offset.xy, 0.5, 1.0);
  o.uv = uv;
  return o;
}
)";
// Two samplers on units 0 and 1 and a constant in each stage: after a
// binary load with units or blocks left at GL's defaults the colour differs.
constexpr const char* kPixelShader = R"(
sampler first : register(s0);
sampler second : register(s1);
float4 weights : register(c2);
float4 main(float2 uv : TEXCOORD0) : COLOR {
  return tex2D(first, uv) * weights.x + tex2D(second, uv) * weights.y;
}
)";

struct ShaderVertex {
  float x, y, z, u, v;
};
struct PretransformedVertex {
  float x, y, z, rhw, u, v;
};

std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& file, const std::string& bytes) {
  fs::remove(file);
  std::ofstream(file, std::ios::binary) << bytes;
}

Key KeyOfFile(const fs::path& file) {
  const std::string hex = file.stem().string();
  return {std::stoull(hex.substr(0, 16), nullptr, 16), std::stoull(hex.substr(16, 16), nullptr, 16)};
}

// A program file's payload, opened up: renderer, version, format, binary.
struct ProgramPayload {
  std::string renderer, version, binary;
  std::uint32_t format = 0;
};

ProgramPayload OpenProgramFile(const std::string& bytes, const Key& key) {
  ProgramPayload out;
  std::string_view payload, binary;
  std::uint64_t size = 0;
  EXPECT_TRUE(DecodeFile(bytes, kProgramFileKind, key, std::size_t{1} << 28, payload));
  ByteReader r(payload);
  EXPECT_TRUE(r.Str(out.renderer, 4096) && r.Str(out.version, 4096) && r.U32(out.format) && r.U64(size) &&
              r.View(size, binary));
  out.binary.assign(binary);
  return out;
}

// A well-formed file (frame and checksum right) holding `payload`.
std::string ProgramFileBytes(const ProgramPayload& payload, const Key& key) {
  ByteWriter w;
  w.Str(payload.renderer);
  w.Str(payload.version);
  w.U32(payload.format);
  w.U64(payload.binary.size());
  w.Raw(payload.binary);
  return EncodeFile(kProgramFileKind, key, w.bytes);
}

void NewProcess() {
  platform::host::sdl::ForgetProgramsInMemory();
  platform::d3d9::gl::ForgetConversionsInMemory();
}

ConversionCacheCounts Since(const ConversionCacheCounts& before) {
  const ConversionCacheCounts now = ConversionCacheCountsSoFar();
  return {now.converted - before.converted, now.fromMemory - before.fromMemory, now.fromDisk - before.fromDisk,
          now.filesWritten - before.filesWritten};
}

ProgramCacheCounts Since(const ProgramCacheCounts& before) {
  const ProgramCacheCounts now = ProgramCacheCountsSoFar();
  return {now.stagesCompiled - before.stagesCompiled,     now.programsLinked - before.programsLinked,
          now.binariesFromMemory - before.binariesFromMemory, now.binariesFromDisk - before.binariesFromDisk,
          now.binariesRefused - before.binariesRefused,   now.filesWritten - before.filesWritten};
}

class GlProgramCacheTest : public GlDeviceTest {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/gl_program_cache_test.XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
    folder_ = root_ / "cache" / "gl";
    ::setenv("PLATFORM_GL_CACHE", folder_.c_str(), 1);
    NewProcess();
    GlDeviceTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    std::string log;
    vertexWords_ = CompileHlsl(kVertexShader, true, &log);
    ASSERT_FALSE(vertexWords_.empty()) << log;
    pixelWords_ = CompileHlsl(kPixelShader, false, &log);
    ASSERT_FALSE(pixelWords_.empty()) << log;
  }

  void TearDown() override {
    GlDeviceTest::TearDown();
    ::setenv("PLATFORM_GL_CACHE", "none", 1);
    NewProcess();
    fs::remove_all(root_);
  }

  IDirect3DTexture9* SolidTexture(D3DCOLOR colour) {
    IDirect3DTexture9* texture = nullptr;
    EXPECT_EQ(device_->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    D3DLOCKED_RECT locked{};
    if (texture != nullptr && texture->LockRect(0, &locked, nullptr, 0) == D3D_OK) {
      *static_cast<D3DCOLOR*>(locked.pBits) = colour;
      texture->UnlockRect(0);
    }
    return texture;
  }

  // One start of a program: the frame it draws.
  std::vector<std::uint32_t> Start() {
    EXPECT_EQ(CreateDevice(WindowedParams(kSize, kSize)), D3D_OK);
    if (device_ == nullptr) return {};
    IDirect3DVertexShader9* vertexShader = nullptr;
    IDirect3DPixelShader9* pixelShader = nullptr;
    IDirect3DVertexDeclaration9* declaration = nullptr;
    EXPECT_EQ(device_->CreateVertexShader(vertexWords_.data(), &vertexShader), D3D_OK);
    EXPECT_EQ(device_->CreatePixelShader(pixelWords_.data(), &pixelShader), D3D_OK);
    const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                          {0, 12, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
                                          D3DDECL_END()};
    EXPECT_EQ(device_->CreateVertexDeclaration(elements, &declaration), D3D_OK);
    IDirect3DTexture9* red = SolidTexture(0xFFFF0000);
    IDirect3DTexture9* blue = SolidTexture(0xFF0000FF);

    device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    device_->BeginScene();
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // Left half: the shader pair, 1/2 red + 1/4 blue.
    const float offset[4] = {-0.5f, 0.0f, 0.0f, 0.0f};
    const float weights[4] = {0.5f, 0.25f, 0.0f, 0.0f};
    device_->SetVertexShaderConstantF(0, offset, 1);
    device_->SetPixelShaderConstantF(2, weights, 1);
    device_->SetTexture(0, red);
    device_->SetTexture(1, blue);
    device_->SetVertexShader(vertexShader);
    device_->SetPixelShader(pixelShader);
    device_->SetVertexDeclaration(declaration);
    const ShaderVertex half[4] = {{-0.5f, 1, 0, 0, 0}, {0.5f, 1, 0, 1, 0}, {0.5f, -1, 0, 1, 1}, {-0.5f, -1, 0, 0, 1}};
    EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, half, sizeof(ShaderVertex)), D3D_OK);
    // Right half: fixed function, the blue texture as it is.
    device_->SetVertexShader(nullptr);
    device_->SetPixelShader(nullptr);
    device_->SetTexture(0, blue);
    device_->SetTexture(1, nullptr);
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device_->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1);
    const float l = kSize / 2 - 0.5f, r = kSize - 0.5f, t = -0.5f, b = kSize - 0.5f;
    const PretransformedVertex quad[4] = {{l, t, 0.5f, 1, 0, 0}, {r, t, 0.5f, 1, 1, 0}, {r, b, 0.5f, 1, 1, 1},
                                          {l, b, 0.5f, 1, 0, 1}};
    EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(PretransformedVertex)), D3D_OK);
    device_->SetTexture(0, nullptr);
    device_->EndScene();
    std::vector<std::uint32_t> frame = ReadBackBuffer();

    for (IUnknown* object : std::initializer_list<IUnknown*>{vertexShader, pixelShader, declaration, red, blue})
      if (object != nullptr) object->Release();
    EXPECT_EQ(device_->Release(), 0u);
    device_ = nullptr;
    return frame;
  }

  std::vector<fs::path> Files(const char* suffix) const {
    std::vector<fs::path> files;
    if (!fs::exists(folder_)) return files;
    for (const auto& entry : fs::directory_iterator(folder_))
      if (entry.path().extension() == suffix) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
  }

  // The first start: fills the cache; skips the test where GL keeps no
  // binaries (then there is nothing to cache).
  void ColdStart() {
    const ProgramCacheCounts before = ProgramCacheCountsSoFar();
    coldFrame_ = Start();
    ASSERT_EQ(coldFrame_.size(), std::size_t{kSize} * kSize);
    // The left half is red/2 + blue/4, the right half blue.
    EXPECT_NEAR(int(coldFrame_[kSize * 16 + 8] >> 16), 0x80, 2);
    EXPECT_NEAR(int(coldFrame_[kSize * 16 + 8] & 0xFF), 0x40, 2);
    EXPECT_EQ(coldFrame_[kSize * 16 + 24], 0x0000FFu);
    const ProgramCacheCounts cold = Since(before);
    EXPECT_GE(cold.programsLinked, 2u);
    EXPECT_EQ(cold.binariesFromDisk + cold.binariesFromMemory, 0u);
    if (Files(".glprog").empty()) GTEST_SKIP() << "GL offers no program binary formats here";
  }

  fs::path root_, folder_;
  std::vector<DWORD> vertexWords_, pixelWords_;
  std::vector<std::uint32_t> coldFrame_;
};

TEST_F(GlProgramCacheTest, WarmStartDrawsTheSameFrameWithoutCompilingOrLinking) {
  ASSERT_NO_FATAL_FAILURE(ColdStart());
  for (const fs::path& made : {root_ / "cache", folder_}) {
    struct stat s {};
    ASSERT_EQ(::stat(made.c_str(), &s), 0);
    EXPECT_EQ(s.st_mode & 0777, 0700u) << made;
  }
  EXPECT_FALSE(Files(".glstage").empty());
  EXPECT_EQ(Files(".glconv").size(), 2u);

  NewProcess();
  ProgramCacheCounts before = ProgramCacheCountsSoFar();
  const ConversionCacheCounts conversionsBefore = ConversionCacheCountsSoFar();
  EXPECT_EQ(Start(), coldFrame_);
  const ConversionCacheCounts conversions = Since(conversionsBefore);
  EXPECT_EQ(conversions.converted, 0u);
  EXPECT_EQ(conversions.fromDisk, 2u);
  ProgramCacheCounts warm = Since(before);
  EXPECT_EQ(warm.stagesCompiled, 0u);
  EXPECT_EQ(warm.programsLinked, 0u);
  EXPECT_GE(warm.binariesFromDisk, 2u);
  EXPECT_EQ(warm.filesWritten, 0u);

  // A device made again in the same process takes the binaries from memory.
  before = ProgramCacheCountsSoFar();
  EXPECT_EQ(Start(), coldFrame_);
  warm = Since(before);
  EXPECT_EQ(warm.programsLinked + warm.binariesFromDisk, 0u);
  EXPECT_GE(warm.binariesFromMemory, 2u);
}

TEST_F(GlProgramCacheTest, UnusableProgramFilesAreLinkedAgainAndReplaced) {
  ASSERT_NO_FATAL_FAILURE(ColdStart());
  // Every program file, as the first start wrote it.
  std::map<fs::path, std::string> good;
  for (const fs::path& file : Files(".glprog")) good[file] = ReadBytes(file);

  // A damage: the bytes to write in place of a good file's.
  using Damage = std::function<std::string(const std::string& bytes, const Key& key)>;
  const auto rewrite = [](std::function<void(ProgramPayload&)> change) -> Damage {
    return [change](const std::string& bytes, const Key& key) {
      ProgramPayload payload = OpenProgramFile(bytes, key);
      change(payload);
      return ProgramFileBytes(payload, key);
    };
  };
  struct Case {
    const char* what;
    Damage damage;
    bool glRefuses;  // the file is well formed: only glProgramBinary can tell
  } cases[] = {
      {"a flipped byte", [](std::string b, const Key&) { b[b.size() / 2] ^= 0x10; return b; }, false},
      {"cut short", [](const std::string& b, const Key&) { return b.substr(0, b.size() - 9); }, false},
      {"another renderer", rewrite([](ProgramPayload& p) { p.renderer += " (another)"; }), false},
      {"another driver version", rewrite([](ProgramPayload& p) { p.version = "1.0 other"; }), false},
      {"a format GL does not offer", rewrite([](ProgramPayload& p) { p.format = 0xDEADu; }), false},
      {"a binary GL refuses", rewrite([](ProgramPayload& p) {
         for (std::size_t i = p.binary.size() / 4; i < p.binary.size(); i += 7) p.binary[i] ^= 0x5A;
       }), true},
      {"an empty binary", rewrite([](ProgramPayload& p) { p.binary.clear(); }), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& [file, bytes] : good) WriteBytes(file, c.damage(bytes, KeyOfFile(file)));
    NewProcess();
    ProgramCacheCounts before = ProgramCacheCountsSoFar();
    EXPECT_EQ(Start(), coldFrame_);
    const ProgramCacheCounts damaged = Since(before);
    EXPECT_GE(damaged.programsLinked, 2u);
    EXPECT_EQ(damaged.binariesFromDisk, 0u);
    EXPECT_EQ(damaged.binariesRefused, c.glRefuses ? damaged.programsLinked : 0u);
    EXPECT_GE(damaged.filesWritten, damaged.programsLinked);

    // Replaced: the next start links nothing again.
    NewProcess();
    before = ProgramCacheCountsSoFar();
    EXPECT_EQ(Start(), coldFrame_);
    EXPECT_EQ(Since(before).programsLinked, 0u);
  }
}

TEST_F(GlProgramCacheTest, UnusableConversionFilesAreConvertedAgainAndReplaced) {
  ASSERT_NO_FATAL_FAILURE(ColdStart());
  std::map<fs::path, std::string> good;
  for (const fs::path& file : Files(".glconv")) good[file] = ReadBytes(file);
  ASSERT_EQ(good.size(), 2u);

  using Damage = std::function<std::string(const std::string& bytes, const Key& key)>;
  // Rewrites the file well formed around a changed conversion.
  const auto rewrite = [](std::function<void(ConvertedShader&)> change) -> Damage {
    return [change](const std::string& bytes, const Key& key) {
      std::string_view payload;
      ConvertedShader shader;
      EXPECT_TRUE(DecodeFile(bytes, kConversionFileKind, key, std::size_t{1} << 26, payload));
      const bool vertex = platform::d3d9::gl::DecodeConversionPayload(payload, ShaderStage::Vertex, &shader);
      if (!vertex) {
        EXPECT_TRUE(platform::d3d9::gl::DecodeConversionPayload(payload, ShaderStage::Pixel, &shader));
      }
      change(shader);
      return EncodeFile(kConversionFileKind, key, platform::d3d9::gl::EncodeConversionPayload(shader));
    };
  };
  const struct {
    const char* what;
    Damage damage;
  } cases[] = {
      {"a flipped byte", [](std::string b, const Key&) { b[b.size() / 2] ^= 0x10; return b; }},
      {"cut short", [](const std::string& b, const Key&) { return b.substr(0, b.size() - 9); }},
      {"the other stage's", rewrite([](ConvertedShader& s) {
         s.stage = s.stage == ShaderStage::Vertex ? ShaderStage::Pixel : ShaderStage::Vertex;
       })},
      {"no GLSL", rewrite([](ConvertedShader& s) { s.glsl.clear(); })},
      {"a usage no declaration names", rewrite([](ConvertedShader& s) {
         if (!s.inputs.empty()) s.inputs[0].usage = 99;
         else s.samplers[0].unit = 99;
       })},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& [file, bytes] : good) WriteBytes(file, c.damage(bytes, KeyOfFile(file)));
    NewProcess();
    ConversionCacheCounts before = ConversionCacheCountsSoFar();
    EXPECT_EQ(Start(), coldFrame_);
    const ConversionCacheCounts damaged = Since(before);
    EXPECT_EQ(damaged.converted, 2u);
    EXPECT_EQ(damaged.filesWritten, 2u);
    NewProcess();
    before = ConversionCacheCountsSoFar();
    EXPECT_EQ(Start(), coldFrame_);
    EXPECT_EQ(Since(before).fromDisk, 2u);  // replaced
  }
}

TEST_F(GlProgramCacheTest, NoCacheFileIsReadThroughALink) {
  ASSERT_NO_FATAL_FAILURE(ColdStart());
  // Every file moved aside whole and valid, a link left in its place.
  const fs::path aside = root_ / "aside";
  fs::create_directory(aside);
  std::vector<fs::path> linked = Files(".glprog");
  for (const char* suffix : {".glstage", ".glconv"})
    for (const fs::path& file : Files(suffix)) linked.push_back(file);
  std::map<fs::path, std::string> bytes;
  for (const fs::path& file : linked) {
    bytes[file] = ReadBytes(file);
    fs::rename(file, aside / file.filename());
    fs::create_symlink(aside / file.filename(), file);
  }
  NewProcess();
  const ProgramCacheCounts before = ProgramCacheCountsSoFar();
  const ConversionCacheCounts conversionsBefore = ConversionCacheCountsSoFar();
  EXPECT_EQ(Start(), coldFrame_);
  EXPECT_EQ(Since(conversionsBefore).converted, 2u);
  const ProgramCacheCounts run = Since(before);
  EXPECT_EQ(run.binariesFromDisk, 0u);
  EXPECT_GE(run.programsLinked, 2u);
  EXPECT_GE(run.stagesCompiled, 2u);  // the shaders' creation compiled them again
  // The files the start needed are plain files again; the links' targets
  // were never written through.
  std::size_t replaced = 0;
  for (const fs::path& file : linked) replaced += !fs::is_symlink(fs::symlink_status(file)) ? 1 : 0;
  EXPECT_GE(replaced, 6u);
  for (const fs::path& file : linked) EXPECT_EQ(ReadBytes(aside / file.filename()), bytes[file]) << file;
}

}  // namespace
}  // namespace gl_test
