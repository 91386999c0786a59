// xmesh on small files: what it prints for a good file, the code and name
// for a bad or missing one, and its exit status.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "tests/d3dx9_files/fifo_writer.h"

namespace {

// A run that never started, or that a signal ended, keeps or gets status -1. No exit code can
// equal it, since those are 0 to 255, so a crash cannot pass for an expected failure.
struct ToolRun {
  std::string output;
  int status = -1;
};

ToolRun Xmesh(const std::string& arguments) {
  ToolRun run;
  // The shell splits `arguments`, so a path with a space would reach the tool as two. Standard
  // error is merged into the pipe, so a check finds a line whichever stream it was written to.
  const std::string command = std::string(XMESH_PATH) + " " + arguments + " 2>&1";
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char chunk[256];
  while (std::fgets(chunk, sizeof chunk, pipe)) run.output += chunk;
  // pclose waits for the tool and gives a wait status, not the exit code, which has to be unpacked
  // from it.
  const int raw = pclose(pipe);
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return run;
}

// The caller removes the file. A second call with the same name replaces the text of the first.
std::string Write(const char* name, const std::string& text) {
  const std::string path = ::testing::TempDir() + name;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
  return path;
}

TEST(XmeshTest, DescribesAGoodFile) {
  // The material list gives face 0 material 1 and face 1 material 0, so sorting by attribute swaps
  // the faces. Face 0,2,3 comes first and its corners become vertices 0 to 2 (0+3); face 0,1,2
  // then reaches the remaining vertex 3 as well (0+4).
  const std::string path = Write("xmesh_good.x", R"(xof 0303txt 0032
Mesh {
 4; 0.0;0.0;0.0;, 0.0;2.0;0.0;, 1.0;2.0;0.0;, 1.0;0.0;-3.0;;
 2; 3;0,1,2;, 3;0,2,3;;
 MeshNormals { 1; 0.0;0.0;-1.0;; 2; 3;0,0,0;, 3;0,0,0;; }
 MeshMaterialList { 2; 2; 1, 0;;
  Material { 1.0;0.0;0.0;1.0;; 8.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }
  Material { 0.0;0.0;1.0;1.0;; 2.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; TextureFilename { "stripes.png"; } }
 }
}
)");
  const ToolRun run = Xmesh(path);
  EXPECT_EQ(run.status, 0) << run.output;
  // Each line is looked for on its own, so their order is not checked. The fvf is 0x002 for XYZ
  // plus 0x010 for NORMAL.
  for (const char* line : {"vertices: 4\n", "faces: 2\n", "fvf: 0x00000012 (XYZ | NORMAL)\n", "materials: 2\n",
                           "  0: diffuse 1 0 0 1, power 8, no texture\n",
                           "  1: diffuse 0 0 1 1, power 2, texture \"stripes.png\"\n", "attribute table: 2\n",
                           "  attribute 0: faces 0+1, vertices 0+3\n", "  attribute 1: faces 1+1, vertices 0+4\n",
                           "bounding box: (0, 0, -3) - (1, 2, 0)\n"})
    EXPECT_NE(run.output.find(line), std::string::npos) << line << "in:\n" << run.output;
  std::remove(path.c_str());
}

// A file the loader takes with a warning: the warning shows, the file loads.
TEST(XmeshTest, ShowsTheLoadersWarnings) {
  // The first closing brace ends the mesh; the one on the next line has nothing to close.
  const std::string path = Write("xmesh_extra_brace.x", "xof 0303txt 0032\n"
                                                        "Mesh { 3; 0.0;0.0;0.0;, 0.0;1.0;0.0;, 1.0;0.0;0.0;; 1; 3;0,1,2;; }\n}\n");
  const ToolRun run = Xmesh(path);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("D3DX: unmatched '}' after the last object: ignored\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("faces: 1\n"), std::string::npos) << run.output;
  std::remove(path.c_str());
}

TEST(XmeshTest, ReportsWhyAFileDoesNotLoad) {
  // Nine vertices are announced but one follows.
  const std::string broken = Write("xmesh_broken.x", "xof 0303txt 0032\nMesh { 9; 0.0;0.0;0.0;; }\n");
  // The process id in the name keeps test runs at the same time from sharing a pipe.
  fifo_test::FifoWriter pipe(::testing::TempDir() + "xmesh_pipe_" + std::to_string(getpid()) + ".x");
  ASSERT_TRUE(pipe.Made());
  struct Case {
    std::string arguments;
    int status;
    const char* line;
  } cases[] = {
      {broken, 1, "error: D3DXLoadMeshFromXA: 0x88760B59 D3DXERR_INVALIDDATA\n"},
      {::testing::TempDir() + "xmesh_nowhere.x", 1, "error: D3DXLoadMeshFromXA: 0x80070002 file not found\n"},
      {"", 2, "usage: xmesh FILE.x\n"},
      // Neither read for ever nor waited on.
      {"/dev/zero", 1, "error: D3DXLoadMeshFromXA: 0x80070005 access denied\n"},
      {pipe.Path(), 1, "error: D3DXLoadMeshFromXA: 0x80070005 access denied\n"},
  };
  // Status 1 is a file that did not load, 2 a call without a file.
  for (const Case& c : cases) {
    const ToolRun run = Xmesh(c.arguments);
    EXPECT_EQ(run.status, c.status) << c.arguments;
    EXPECT_NE(run.output.find(c.line), std::string::npos) << run.output;
  }
  std::remove(broken.c_str());
}

}  // namespace
