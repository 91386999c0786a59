// fxcheck run as users run it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/d3dx9_files/fifo_writer.h"
#include "tests/fxcheck/fxcheck_tool.h"

namespace {

using fxcheck_test::FinishFxcheck;
using fxcheck_test::Fixture;
using fxcheck_test::Fxcheck;
using fxcheck_test::StartFxcheck;
using fxcheck_test::ToolRun;

// The listing is compared in fragments. Text within one fragment must appear unbroken and in
// order, while the fragments themselves may come anywhere in the output. The register fragment
// pins the layout: the 4x4 matrix takes c0-c3, so the two vectors after it land in c4 and c5.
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
  // The process id in the name keeps test processes that run at the same time from writing each
  // other's file.
  const std::filesystem::path file = std::filesystem::temp_directory_path() / ("fxcheck-names-" + std::to_string(getpid()) + ".fx");
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the tool opens the file.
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
  // Numbers become names only where names exist: FillMode 2 reads WIREFRAME, but CullMode 7 stays
  // 7. Masks are split into bits, so 15 gives four colour names and Wrap0 = 3 gives U | V, while a
  // mask of 0 has no bit to name. The base can change too: AlphaRef 0x40 prints as 64, StencilMask
  // 255 as 0x000000FF.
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
  // EXPECT checks don't leave the test, so the file is removed even after a mismatch.
  std::filesystem::remove(file);
}

// The technique's annotation is searched together with the line above it, so it has to be printed
// directly beneath its own technique and not just somewhere.
TEST(Fxcheck, AnnotationsAndShaderVariables) {
  const ToolRun run = Fxcheck(Fixture("parameters.fx"));
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("    <string UIName = \"Value\">\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("  technique Annotated\n    <string Purpose = \"tests\">\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("    = compile vs_2_0 VS()\n"), std::string::npos) << run.out;
}

// An element of a shader array is named with its index, a number or the
// int parameter that picks it when the pass is applied.
TEST(Fxcheck, IndexedShaderStatesShowTheirIndex) {
  // The fixture is only listed here, not drawn, so an index held in a parameter is expected as the
  // parameter's name, iIndex, and not as a number.
  const ToolRun run = Fxcheck(Fixture("foreign_shader_arrays.fx"));
  EXPECT_EQ(run.status, 0) << run.out;
  for (const char* line : {"      VertexShader = <VSArray[1]>\n", "      PixelShader = <PSArray[2]>\n",
                           "      VertexShader = <VSArray[0]>\n", "      PixelShader = <PSArray[iIndex]>\n"})
    EXPECT_NE(run.out.find(line), std::string::npos) << line << "\nin:\n" << run.out;
}

TEST(Fxcheck, AsmBlocksShowTheirVersionAndTheirErrors) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("fxcheck-asm-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  // An asm block can stand in two places, as the value of a shader variable and directly as a pass
  // state. This effect has one of each, and the listing shortens both to the version and dots.
  std::ofstream(folder / "asm.fx") << "VertexShader v = asm { vs_2_0\n dcl_position v0\n mov oPos, v0 };\n"
                                      "technique T { pass { VertexShader = (v);\n PixelShader = asm {\n ps_2_0\n mov oC0, c0\n }; } }\n";
  // ps_2_0 has constants c0 to c31 here, so c99 is out of range. It starts at column 11 of the
  // file's third line, which is the position the message must give.
  std::ofstream(folder / "bad.fx") << "technique T { pass { PixelShader = asm {\n ps_2_0\n mov oC0, c99\n }; } }\n";
  ToolRun run = Fxcheck((folder / "asm.fx").string());
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("    = asm { vs_2_0 ... }\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("      PixelShader = asm { ps_2_0 ... }\n"), std::string::npos) << run.out;
  run = Fxcheck((folder / "bad.fx").string());
  EXPECT_EQ(run.status, 1);
  // The whole output is compared, so the error has to be the only thing printed, with no listing
  // before or after it.
  EXPECT_EQ(run.out, (folder / "bad.fx").string() + "(3,11): error X2004: register 'c99' is out of range (ps_2_0 has 32)\n");
  // A quote in the file's name stays in the name the message gives.
  const std::filesystem::path quoted = folder / "q\"x.fx";
  // The copy has the same contents, so the expected message differs from the one above in the path
  // alone.
  std::filesystem::copy_file(folder / "bad.fx", quoted);
  // The arguments become part of a shell command line. The single quotes keep the shell from
  // treating the double quote in the name as the start of a string.
  run = Fxcheck("'" + quoted.string() + "'");
  EXPECT_EQ(run.out, quoted.string() + "(3,11): error X2004: register 'c99' is out of range (ps_2_0 has 32)\n");
  std::filesystem::remove_all(folder);
}

// What the demo asks of its effect, against the effect it ships and against
// one that lacks some of it.
TEST(Fxcheck, NamesAProgramAsksFor) {
  // The trailing space matters: a file name or further options are appended straight to this
  // string.
  const std::string demoNames =
      "--technique TShader --parameter mWVP --parameter vCol --parameter vLightPos --parameter vCamPos "
      "--parameter tDiffuse --parameter tGp --parameter tGs ";
  ToolRun run = Fxcheck(demoNames + DEMO_EFFECT);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.out.find(": error: "), std::string::npos) << run.out;

  const std::string file = Fixture("layouts.fx");
  // mColumns and lights do exist in this fixture, so the request mixes names that are found with
  // names that are missing.
  run = Fxcheck(demoNames + "--parameter mColumns --parameter lights " + file);
  EXPECT_EQ(run.status, 1);
  // Each missing name needs its own error line, so the tool must not stop at the first one.
  for (const char* name : {"technique 'TShader'", "parameter 'mWVP'", "parameter 'vCol'", "parameter 'vLightPos'",
                           "parameter 'vCamPos'", "parameter 'tDiffuse'", "parameter 'tGp'", "parameter 'tGs'"})
    EXPECT_NE(run.out.find(file + ": error: no " + name + "\n"), std::string::npos) << name << "\nin:\n" << run.out;
  // The quotes belong to the searched text. A listing that shows these parameters without quotes
  // therefore doesn't count as a complaint about them.
  for (const char* present : {"'mColumns'", "'lights'"}) EXPECT_EQ(run.out.find(present), std::string::npos) << run.out;
  // Names are matched as D3DX matches them: exactly.
  EXPECT_EQ(Fxcheck("--technique layouts " + file).status, 1);
  // The same name with its capital letter succeeds, which shows that case alone made the call
  // before it fail.
  EXPECT_EQ(Fxcheck("--technique Layouts " + file).status, 0);
}

TEST(Fxcheck, UsageAndBadArguments) {
  const ToolRun help = Fxcheck("--help");
  EXPECT_EQ(help.status, 0);
  for (const char* option : {"--technique NAME", "--parameter NAME", "--run", "--image DIR", "Exit status"})
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  // The first five end right after an option that needs a value. In the last, the shell passes ''
  // on as an empty argument, so the value is there but empty.
  for (const char* arguments : {"--technique", "--parameter", "--image", "-D", "-I", "--technique '' x.fx"}) {
    const ToolRun run = Fxcheck(arguments);
    EXPECT_EQ(run.status, 2) << arguments;
    // rfind with position 0 can match only at the very start, so this asks that the output begin
    // with the usage text.
    EXPECT_EQ(run.out.rfind("usage: fxcheck", 0), 0u) << arguments << ": " << run.out;
  }
}

// Three statuses are told apart: 0 when the effect compiles, 1 when the effect has an error, and 2
// when the arguments are bad or the input file can't be read.
TEST(Fxcheck, ErrorsAndExitCodes) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("fxcheck-test-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder / "include");
  std::ofstream(folder / "broken.fx") << "float4 v;\ntechnique T { pass { ZEnable = Sideways; } }\n";
  std::ofstream(folder / "include" / "defs.fxh") << "#define LIMIT 2\n";
  // This effect compiles only if the include is found and WANTED equals the 2 defined there, so
  // one file tests both -I and -D.
  std::ofstream(folder / "needs.fx") << "#include \"defs.fxh\"\n#if LIMIT != WANTED\n#error LIMIT is not WANTED\n#endif\n";

  ToolRun run = Fxcheck((folder / "broken.fx").string());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, (folder / "broken.fx").string() + "(2,32): error X3050: invalid value 'Sideways' for state 'ZEnable'\n");

  // Here -D is joined to its definition, and in the next run it is a separate argument; both
  // spellings must work. 2 matches LIMIT and compiles, 3 reaches the #error.
  run = Fxcheck("-I " + (folder / "include").string() + " -DWANTED=2 " + (folder / "needs.fx").string());
  EXPECT_EQ(run.status, 0) << run.out;
  run = Fxcheck("-I " + (folder / "include").string() + " -D WANTED=3 " + (folder / "needs.fx").string());
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("error X1000: #error LIMIT is not WANTED"), std::string::npos) << run.out;
  run = Fxcheck((folder / "needs.fx").string());  // no -I: the include is not found
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("error X1507: failed to open source file: 'defs.fxh'"), std::string::npos) << run.out;

  // The demo effect's layout: structs of several lines and a conditional
  // block before the shader that names an undeclared identifier.
  std::ofstream(folder / "structs.fx") << "struct VS_INPUT {\n  float4 pos : POSITION;\n  float3 n : NORMAL;\n};\n"
                                          "struct VS_OUTPUT {\n  float4 pos : POSITION;\n  float3 n : TEXCOORD0;\n};\n"
                                          "#ifdef SHOW\n#define EXTRA 1\n#endif\n"
                                          "VS_OUTPUT VS(VS_INPUT i) { VS_OUTPUT o; o.pos = i.pos; o.n = i.n; return o; }\n"
                                          "float4 PS(VS_OUTPUT i) : COLOR {\n  return float4(i.n, missing);\n}\n"
                                          "technique T { pass { VertexShader = compile vs_2_0 VS();\n"
                                          "  PixelShader = compile ps_2_0 PS(); } }\n";
  run = Fxcheck((folder / "structs.fx").string());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out.substr(0, run.out.find('\n')),
            (folder / "structs.fx").string() + "(14,22): error X3004: undeclared identifier 'missing'");

  // An effect file that doesn't exist gives 2, unlike the missing include above, which is an error
  // inside a readable effect and gives 1.
  EXPECT_EQ(Fxcheck((folder / "missing.fx").string()).status, 2);
  EXPECT_EQ(Fxcheck("").status, 2);
  EXPECT_EQ(Fxcheck("--bogus x.fx").status, 2);
  std::filesystem::remove_all(folder);
}

// Users run the tool again and again, and sometimes side by side on one
// effect: every run reports the same, warnings included, and the cache ends
// with one complete entry per shader.
TEST(Fxcheck, RunsSideBySideAndAgainReportTheSameThroughTheCache) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("fxcheck-cache-" + std::to_string(getpid()));
  // A folder left by an earlier process with the same id could hold a filled cache, and the first
  // runs have to start with an empty one.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  // ps_2_0 has 32 constant registers; the device has more, so this is a warning.
  std::ofstream(folder / "wide.fx") << "float4 v[40];\nfloat4 PS() : COLOR { return v[0] + v[39]; }\n"
                                       "float4 VS(float4 p : POSITION) : POSITION { return p; }\n"
                                       "technique T { pass { VertexShader = compile vs_2_0 VS();\n"
                                       "                     PixelShader = compile ps_2_0 PS(); } }\n";
  const std::string cache = (folder / "cache").string();
  // StartFxcheck is called directly because Fxcheck adds --no-cache. The variable is set for the
  // started command alone and points it at this test's own cache.
  auto start = [&] { return StartFxcheck((folder / "wide.fx").string(), "PLATFORM_SHADER_CACHE=" + cache); };

  std::vector<FILE*> runs;
  // popen returns without waiting for the command, so all four are started before the first is
  // read and can compete for the empty cache.
  for (int i = 0; i < 4; ++i) runs.push_back(start());
  std::vector<ToolRun> results;
  // Reads each pipe to its end and then collects the exit status. A run that finished early keeps
  // its output in the pipe until its turn.
  for (FILE* pipe : runs) results.push_back(FinishFxcheck(pipe));
  ASSERT_EQ(results[0].status, 0) << results[0].out;
  EXPECT_NE(results[0].out.find("warning X4717: 'PS' needs 40 constant registers"), std::string::npos) << results[0].out;
  for (const ToolRun& run : results) {
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, results[0].out);
  }

  // Two entries, nothing half written left behind.
  std::map<std::string, ino_t> entries;
  for (const auto& file : std::filesystem::directory_iterator(cache)) {
    struct stat s {};
    // lstat doesn't follow links, so a symbolic link in the cache would fail the regular file
    // check.
    ASSERT_EQ(lstat(file.path().c_str(), &s), 0);
    EXPECT_TRUE(S_ISREG(s.st_mode));
    entries[file.path().filename().string()] = s.st_ino;
  }
  // One vertex shader and one pixel shader make two entries, however many of the four runs
  // compiled them. A leftover temporary file would raise the count.
  ASSERT_EQ(entries.size(), 2u);
  for (const auto& [name, inode] : entries) EXPECT_EQ(std::filesystem::path(name).extension(), ".fxc") << name;

  // A warm run reads both entries (a compile would have written new files)
  // and still says everything the first said.
  const ToolRun warm = FinishFxcheck(start());
  EXPECT_EQ(warm.status, 0);
  EXPECT_EQ(warm.out, results[0].out);
  for (const auto& [name, inode] : entries) {
    struct stat s {};
    ASSERT_EQ(lstat((cache + "/" + name).c_str(), &s), 0);
    // An entry replaced by a new file would normally show a different inode number, so an equal
    // one means the warm run left the entry in place.
    EXPECT_EQ(s.st_ino, inode) << name;
  }
  std::filesystem::remove_all(folder);
}

// A device never ends and a pipe waits for a writer: fxcheck refuses both
// as input and as includes, at once.
TEST(Fxcheck, InputThatIsNoRegularFileIsRefused) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("fxcheck-files-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  {
    fifo_test::FifoWriter pipe((folder / "pipe.fx").string());
    // The rest depends on the pipe being there, so the test stops here if it couldn't be made.
    ASSERT_TRUE(pipe.Made());
    for (const std::string& input : {std::string("/dev/zero"), pipe.Path()}) {
      ToolRun run = Fxcheck(input);
      // The status depends on the role: 2 when the input itself is refused, 1 below when a
      // readable effect includes it.
      EXPECT_EQ(run.status, 2) << input;
      EXPECT_EQ(run.out, "fxcheck: cannot read '" + input + "': not a regular file, or not readable\n");
      // Opening the stream again truncates the file, so in each round the effect includes just the
      // current input.
      std::ofstream(folder / "includes.fx") << "#include \"" << input << "\"\nfloat4 v;\n";
      run = Fxcheck((folder / "includes.fx").string());
      EXPECT_EQ(run.status, 1) << input;
      EXPECT_NE(run.out.find("failed to open source file: '" + input + "'"), std::string::npos) << run.out;
    }
  }  // the pipe's writer ends while its path is still there
  std::filesystem::remove_all(folder);
}

}  // namespace
