// fxcheck run as users run it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/fxcheck/fxcheck_tool.h"

namespace {

using fxcheck_test::Fixture;
using fxcheck_test::Fxcheck;
using fxcheck_test::ToolRun;

TEST(Fxcheck, ReportsParametersPassesAndRegisters) {
  const ToolRun run = Fxcheck(Fixture("shading.fx"));
  EXPECT_EQ(run.status, 0) << run.out;
  for (const char* line : {
           "  float4x4 mWVP : WORLDVIEWPROJECTION  (matrix, column_major)\n",
           "  float4 vCol  (vector)\n    = {1, 1, 1, 1}\n",
           "  sampler sDiffuse  (object)\n    Texture = <tDiffuse>\n    MinFilter = LINEAR\n    MagFilter = LINEAR\n    AddressU = CLAMP\n",
           "  technique TShader\n    pass P0\n      VertexShader = compile vs_2_0 VS()\n        mWVP  c0-c3\n"
           "        vLightPos  c4\n        vCamPos  c5\n",
           "        vCol  c0\n        sDiffuse  s0\n        sGp  s1\n        sGs  s2\n",
           "      CullMode = CCW\n      ZEnable = TRUE\n      AlphaBlendEnable = FALSE\n",
       })
    EXPECT_NE(run.out.find(line), std::string::npos) << line << "\nin:\n" << run.out;
}

// Each kind of value reads as the effect file would write it; a value
// without a name stays a number.
TEST(Fxcheck, StateValuesByName) {
  const std::filesystem::path file = std::filesystem::temp_directory_path() / ("fxcheck-names-" + std::to_string(getpid()) + ".fx");
  std::ofstream(file) << "texture t;\n"
                         "sampler s = sampler_state { Texture = <t>; AddressU = Mirror; MipFilter = None; BorderColor = 0xFF102030; };\n"
                         "technique T { pass {\n"
                         "  ZFunc = LessEqual; SrcBlend = SrcAlpha; DestBlend = InvSrcAlpha; ZWriteEnable = false;\n"
                         "  FillMode = 2; CullMode = 7; FogColor = 0x80FF0000; StencilMask = 255; AlphaRef = 0x40;\n"
                         "  ColorWriteEnable = 15; ColorWriteEnable1 = 0; Wrap0 = 3;\n"
                         "  ColorArg1[0] = Texture | Complement; AlphaArg2[1] = Diffuse;\n"
                         "  TextureTransformFlags[0] = Count2 | Projected; PointSize = 2.5;\n"
                         "} }\n";
  const ToolRun run = Fxcheck(file.string());
  EXPECT_EQ(run.status, 0) << run.out;
  for (const char* line : {
           "    AddressU = MIRROR\n", "    MipFilter = NONE\n", "    BorderColor = 0xFF102030\n",
           "      ZFunc = LESSEQUAL\n", "      SrcBlend = SRCALPHA\n", "      DestBlend = INVSRCALPHA\n",
           "      ZWriteEnable = FALSE\n", "      FillMode = WIREFRAME\n", "      CullMode = 7\n",
           "      FogColor = 0x80FF0000\n", "      StencilMask = 0x000000FF\n", "      AlphaRef = 64\n",
           "      ColorWriteEnable = RED | GREEN | BLUE | ALPHA\n", "      ColorWriteEnable1 = 0\n",
           "      Wrap0 = U | V\n", "      ColorArg1[0] = TEXTURE | COMPLEMENT\n", "      AlphaArg2[1] = DIFFUSE\n",
           "      TextureTransformFlags[0] = COUNT2 | PROJECTED\n", "      PointSize = 2.5\n",
       })
    EXPECT_NE(run.out.find(line), std::string::npos) << line << "\nin:\n" << run.out;
  std::filesystem::remove(file);
}

TEST(Fxcheck, AnnotationsAndShaderVariables) {
  const ToolRun run = Fxcheck(Fixture("parameters.fx"));
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("    <string UIName = \"Value\">\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("  technique Annotated\n    <string Purpose = \"tests\">\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("    = compile vs_2_0 VS()\n"), std::string::npos) << run.out;
}

// What the demo asks of its effect, against the effect it ships and against
// one that lacks some of it.
TEST(Fxcheck, NamesAProgramAsksFor) {
  const std::string demoNames =
      "--technique TShader --parameter mWVP --parameter vCol --parameter vLightPos --parameter vCamPos "
      "--parameter tDiffuse --parameter tGp --parameter tGs ";
  ToolRun run = Fxcheck(demoNames + DEMO_EFFECT);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.out.find(": error: "), std::string::npos) << run.out;

  const std::string file = Fixture("layouts.fx");
  run = Fxcheck(demoNames + "--parameter mColumns --parameter lights " + file);
  EXPECT_EQ(run.status, 1);
  for (const char* name : {"technique 'TShader'", "parameter 'mWVP'", "parameter 'vCol'", "parameter 'vLightPos'",
                           "parameter 'vCamPos'", "parameter 'tDiffuse'", "parameter 'tGp'", "parameter 'tGs'"})
    EXPECT_NE(run.out.find(file + ": error: no " + name + "\n"), std::string::npos) << name << "\nin:\n" << run.out;
  for (const char* present : {"'mColumns'", "'lights'"}) EXPECT_EQ(run.out.find(present), std::string::npos) << run.out;
  // Names are matched as D3DX matches them: exactly.
  EXPECT_EQ(Fxcheck("--technique layouts " + file).status, 1);
  EXPECT_EQ(Fxcheck("--technique Layouts " + file).status, 0);
}

TEST(Fxcheck, UsageAndBadArguments) {
  const ToolRun help = Fxcheck("--help");
  EXPECT_EQ(help.status, 0);
  for (const char* option : {"--technique NAME", "--parameter NAME", "--run", "--image DIR", "Exit status"})
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  for (const char* arguments : {"--technique", "--parameter", "--image", "-D", "-I", "--technique '' x.fx"}) {
    const ToolRun run = Fxcheck(arguments);
    EXPECT_EQ(run.status, 2) << arguments;
    EXPECT_EQ(run.out.rfind("usage: fxcheck", 0), 0u) << arguments << ": " << run.out;
  }
}

TEST(Fxcheck, ErrorsAndExitCodes) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("fxcheck-test-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder / "include");
  std::ofstream(folder / "broken.fx") << "float4 v;\ntechnique T { pass { ZEnable = Sideways; } }\n";
  std::ofstream(folder / "include" / "defs.fxh") << "#define LIMIT 2\n";
  std::ofstream(folder / "needs.fx") << "#include \"defs.fxh\"\n#if LIMIT != WANTED\n#error LIMIT is not WANTED\n#endif\n";

  ToolRun run = Fxcheck((folder / "broken.fx").string());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, (folder / "broken.fx").string() + "(2,32): error X3050: invalid value 'Sideways' for state 'ZEnable'\n");

  run = Fxcheck("-I " + (folder / "include").string() + " -DWANTED=2 " + (folder / "needs.fx").string());
  EXPECT_EQ(run.status, 0) << run.out;
  run = Fxcheck("-I " + (folder / "include").string() + " -D WANTED=3 " + (folder / "needs.fx").string());
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("error X1000: #error LIMIT is not WANTED"), std::string::npos) << run.out;
  run = Fxcheck((folder / "needs.fx").string());  // no -I: the include is not found
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("error X1507: failed to open source file: 'defs.fxh'"), std::string::npos) << run.out;

  EXPECT_EQ(Fxcheck((folder / "missing.fx").string()).status, 2);
  EXPECT_EQ(Fxcheck("").status, 2);
  EXPECT_EQ(Fxcheck("--bogus x.fx").status, 2);
  std::filesystem::remove_all(folder);
}

}  // namespace
