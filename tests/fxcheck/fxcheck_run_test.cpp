// fxcheck --run on the GL driver: the project's effects draw, an effect the
// driver refuses says why, and the pictures it writes hold what was drawn.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "platform/d3dx9/tex/image_source.h"
#include "tests/fxcheck/fxcheck_tool.h"

namespace {

using fxcheck_test::Fixture;
using fxcheck_test::Fxcheck;
using fxcheck_test::ScratchFolder;
using fxcheck_test::ToolRun;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

struct ProjectEffect {
  std::string file;
  int status;
  std::vector<std::string> lines;  // each found in the output
};

// Every effect the project ships or tests with. The ones that compile draw
// every pass; the broken ones stop at the compiler and never reach the GL
// device.
std::vector<ProjectEffect> ProjectEffects() {
  return {
      {DEMO_EFFECT, 0,
       {"  checker texture in tDiffuse tGp tGs\n", "  identity in mWVP\n", "  technique TShader, pass P0: drawn\n"}},
      {Fixture("shading.fx"), 0, {"  identity in mWVP\n", "  technique TShader, pass P0: drawn\n"}},
      {Fixture("language.fx"), 0, {"  checker texture in tLookup\n", "  technique Arguments, pass P0: drawn\n"}},
      {Fixture("layouts.fx"), 0, {"  identity in mColumns mRows\n", "  technique Layouts, pass 0: drawn\n"}},
      {Fixture("parameters.fx"), 0,
       {"  checker texture in tBase\n", "  nothing in tSky (the platform has no cube or volume textures)\n",
        "  technique Annotated, pass First: drawn\n", "  technique Second, pass 0: drawn\n",
        "  technique Second, pass Other: drawn\n"}},
      {Fixture("foreign_array_of_arrays.fx"), 0, {"  technique T, pass P: drawn\n"}},
      {Fixture("foreign_array_sizes.fx"), 0, {"  technique T, pass P: drawn\n"}},
      // Nested includes written with backslashes, each found beside the
      // file that includes it.
      {Fixture("foreign_backslash_include.fx"), 0, {"  technique T, pass P: drawn\n"}},
      {Fixture("foreign_constant_states.fx"), 0, {"  identity in mWorld\n", "  technique T, pass P: drawn\n"}},
      {Fixture("foreign_limits.fx"), 0,
       {"warning X4550: 'Blur' uses 60 texture reads, ps_2_0 allows 32", "  technique WideOn2_0, pass P: drawn\n",
        "  technique HeldOn3_0, pass P: drawn\n"}},
      {Fixture("foreign_missing_include.fx"), 1, {"error X1507: failed to open source file: "}},
      {Fixture("foreign_null_shaders.fx"), 0,
       {"  technique Shaded, pass fixedPixels: drawn\n", "  technique Plain, pass p0: drawn\n"}},
      {Fixture("foreign_sampler_array.fx"), 0, {"  checker texture in tFirst tSecond\n", "  technique T, pass P: drawn\n"}},
      {Fixture("foreign_several_apis.fx"), 0,
       {"warning X4580: technique10 'Render10' is skipped", "  technique Render9, pass P0: drawn\n"}},
      {Fixture("foreign_shader_arrays.fx"), 0,
       {"  technique Literal, pass P: drawn\n", "  technique ByParameter, pass P: drawn\n"}},
      {Fixture("includes_broken.fx"), 1, {"broken_include.fxh(3,12): error X3000: "}},
      {Fixture("includes_itself.fx"), 1, {"error X1508: "}},
  };
}

TEST(FxcheckRun, EveryProjectEffectRunsOrStopsAtTheCompiler) {
  std::set<std::string> covered;
  for (const ProjectEffect& effect : ProjectEffects()) {
    covered.insert(std::filesystem::path(effect.file).filename().string());
    const ToolRun run = Fxcheck("--run " + effect.file);
    EXPECT_EQ(run.status, effect.status) << effect.file << "\n" << run.out;
    for (const std::string& line : effect.lines) EXPECT_TRUE(Has(run.out, line)) << line << "\nin:\n" << run.out;
    EXPECT_EQ(Has(run.out, "\nrun: "), effect.status == 0) << run.out;
    EXPECT_FALSE(Has(run.out, "FAILED")) << run.out;
  }
  // A fixture added later is run here too, once it has its line above.
  for (const auto& entry : std::filesystem::directory_iterator(EFFECT_FIXTURES)) {
    if (entry.path().extension() != ".fx") continue;
    EXPECT_EQ(covered.count(entry.path().filename().string()), 1u) << entry.path() << " is not run";
  }
}

// Compiles, but the GL driver cannot bind a vertex input without a semantic:
// the run fails and carries the driver's reason.
TEST(FxcheckRun, AnEffectTheDriverRefusesFailsWithTheDriversReason) {
  const ScratchFolder folder("fxcheck-run-refused");
  const std::string file = folder.Write("odd.fx",
                                        "float4 VS(float4 p : POSITION, float4 q) : POSITION { return p + q; }\n"
                                        "float4 PS() : COLOR { return 1; }\n"
                                        "technique Odd { pass P { VertexShader = compile vs_2_0 VS(); "
                                        "PixelShader = compile ps_2_0 PS(); } }\n");
  EXPECT_EQ(Fxcheck(file).status, 0);
  const ToolRun run = Fxcheck("--run " + file);
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_TRUE(Has(run.out, "  effect not created: D3DXCreateEffectFromFile gave D3DERR_INVALIDCALL\n")) << run.out;
  EXPECT_TRUE(Has(run.out, "    gl driver: vertex shader refused: a shader input has no semantic")) << run.out;
}

// Where the GL driver cannot be had, the run says so and fails; a picture
// folder that cannot be made is a bad argument.
TEST(FxcheckRun, NoDeviceAndNoPictureFolderAreSaid) {
  const std::string file = Fixture("shading.fx");
  ToolRun run = Fxcheck("--run " + file, "PLATFORM_D3D_DRIVER=none");
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_TRUE(Has(run.out, "\nrun: no GL device can be made here: Direct3DCreate9 gave no Direct3D")) << run.out;
  EXPECT_TRUE(Has(run.out, "PLATFORM_D3D_DRIVER=none")) << run.out;

  const ScratchFolder folder("fxcheck-run-no-folder");
  const std::string notAFolder = folder.Write("plain-file", "");
  run = Fxcheck("--image " + notAFolder + "/pictures " + file);
  EXPECT_EQ(run.status, 2) << run.out;
  EXPECT_TRUE(Has(run.out, "fxcheck: cannot make the folder '" + notAFolder + "/pictures'")) << run.out;
}

struct Picture {
  UINT width = 0, height = 0;
  std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, top row first
  std::uint32_t At(UINT x, UINT y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

Picture ReadPng(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  platform::d3dx9::SourceImage image;
  Picture picture;
  if (FAILED(platform::d3dx9::ReadImage(bytes.data(), bytes.size(), false, image)) || image.levels.empty()) return picture;
  if (image.format != D3DFMT_A8R8G8B8 && image.format != D3DFMT_X8R8G8B8) return picture;
  picture.width = image.info.Width;
  picture.height = image.info.Height;
  const std::vector<BYTE>& texels = image.levels[0];
  for (size_t i = 0; i + 3 < texels.size(); i += 4)
    picture.pixels.push_back(std::uint32_t{texels[i + 2]} << 16 | std::uint32_t{texels[i + 1]} << 8 | texels[i]);
  return picture;
}

bool Near(std::uint32_t a, std::uint32_t b) {
  for (int shift = 0; shift < 24; shift += 8)
    if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 2) return false;
  return true;
}

// One flat colour over the whole target; the checker in an unset texture,
// read through an unset matrix (the identity) with point filtering: 8x8
// texels over 128x128 pixels, 16 pixels each, white where x + y is even.
// A technique without passes draws nothing and writes no picture.
TEST(FxcheckRun, PicturesHoldWhatEachPassDrew) {
  const ScratchFolder folder("fxcheck-run-pictures");
  const std::string file = folder.Write("known.fx", R"(
float4x4 mPlace;
texture tImage;
sampler sImage = sampler_state { Texture = <tImage>; MinFilter = Point; MagFilter = Point; MipFilter = None; };
struct VOut { float4 pos : POSITION; float2 uv : TEXCOORD0; };
VOut VS(float4 p : POSITION, float2 uv : TEXCOORD0) { VOut o; o.pos = mul(p, mPlace); o.uv = uv; return o; }
float4 Flat() : COLOR { return float4(1, 0.5, 0, 1); }
float4 Textured(float2 uv : TEXCOORD0) : COLOR { return tex2D(sImage, uv); }
technique Known { pass Fill { VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 Flat(); } }
technique Checker { pass { VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 Textured(); } }
technique Empty { }
)");
  const std::filesystem::path pictures = folder.path() / "pictures";
  const ToolRun run = Fxcheck("--image " + pictures.string() + " " + file);
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_TRUE(Has(run.out, "  technique Known, pass Fill: drawn, picture " + (pictures / "Known_Fill.png").string()))
      << run.out;
  EXPECT_TRUE(Has(run.out, "  technique Empty: no passes\n")) << run.out;
  for (const auto& entry : std::filesystem::directory_iterator(pictures))
    EXPECT_NE(entry.path().filename().string().rfind("Empty", 0), 0u) << entry.path();

  const Picture flat = ReadPng(pictures / "Known_Fill.png");
  ASSERT_EQ(flat.width, 128u) << run.out;
  ASSERT_EQ(flat.height, 128u);
  for (UINT y : {0u, 64u, 127u})
    for (UINT x : {0u, 64u, 127u}) EXPECT_TRUE(Near(flat.At(x, y), 0xFF8000)) << x << "," << y << std::hex << " " << flat.At(x, y);

  const Picture checker = ReadPng(pictures / "Checker_0.png");
  ASSERT_EQ(checker.width, 128u) << run.out;
  for (UINT y = 8; y < 128; y += 16)
    for (UINT x = 8; x < 128; x += 16) {
      const std::uint32_t expected = ((x / 16 + y / 16) % 2 == 0) ? 0xFFFFFF : 0x808080;
      EXPECT_TRUE(Near(checker.At(x, y), expected)) << x << "," << y << std::hex << " " << checker.At(x, y);
    }
}

}  // namespace
