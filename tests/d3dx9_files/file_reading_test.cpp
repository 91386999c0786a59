// Outside files as D3DX reads them: a .x file, an effect source and an
// effect's #include are read only when they are regular files no larger
// than their kind's cap. Anything else (a device, a named pipe, a huge
// file) gets a clear code at once: no endless read, no wait for a writer.
#include <d3dx9.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "fifo_writer.h"
#include "platform/d3dx9/files/file_bytes.h"
#include "tests/d3dx9_tex/device_test.h"

namespace d3dx9_test {
namespace {

constexpr HRESULT kNotAFile = HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);

std::string Temp(const std::string& name) {
  return ::testing::TempDir() + "d3dx9_files_" + std::to_string(getpid()) + "_" + name;
}

// A file of `bytes` zero bytes that takes no room on disk.
std::string SparseFile(const std::string& name, std::size_t bytes) {
  const std::string path = Temp(name);
  const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  EXPECT_GE(descriptor, 0);
  EXPECT_EQ(::ftruncate(descriptor, static_cast<off_t>(bytes)), 0);
  ::close(descriptor);
  return path;
}

class FileReadingTest : public DeviceTest {
 protected:
  HRESULT LoadMesh(const std::string& path) {
    ID3DXMesh* mesh = nullptr;
    const HRESULT result =
        D3DXLoadMeshFromXA(path.c_str(), D3DXMESH_SYSTEMMEM, device, nullptr, nullptr, nullptr, nullptr, &mesh);
    EXPECT_EQ(mesh, nullptr) << path;
    if (mesh) mesh->Release();
    return result;
  }

  HRESULT CreateEffect(const std::string& path, std::string& errors) {
    ID3DXEffect* effect = nullptr;
    ID3DXBuffer* messages = nullptr;
    const HRESULT result = D3DXCreateEffectFromFileA(device, path.c_str(), nullptr, nullptr, 0, nullptr, &effect,
                                                     &messages);
    EXPECT_EQ(effect, nullptr) << path;
    if (effect) effect->Release();
    errors = messages ? static_cast<const char*>(messages->GetBufferPointer()) : "";
    if (messages) messages->Release();
    return result;
  }
};

TEST_F(FileReadingTest, OnlyRegularFilesWithinTheirCapAreRead) {
  fifo_test::FifoWriter pipe(Temp("pipe"));
  ASSERT_TRUE(pipe.Made());
  const std::string hugeMesh = SparseFile("huge.x", platform::d3dx9::kMaxMeshFileBytes + 1);
  const std::string hugeEffect = SparseFile("huge.fx", platform::d3dx9::kMaxEffectFileBytes + 1);
  struct Case {
    const char* what;
    std::string mesh, effect;
    HRESULT expected;
  } cases[] = {
      {"a device that never ends", "/dev/zero", "/dev/zero", kNotAFile},
      {"a named pipe", pipe.Path(), pipe.Path(), kNotAFile},
      {"a folder", ::testing::TempDir(), ::testing::TempDir(), kNotAFile},
      {"a file over the cap", hugeMesh, hugeEffect, E_OUTOFMEMORY},
      {"no file", Temp("nowhere.x"), Temp("nowhere.fx"), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LoadMesh(c.mesh), c.expected) << "mesh: " << c.what;
    std::string errors;
    EXPECT_EQ(CreateEffect(c.effect, errors), c.expected) << "effect: " << c.what;
  }
  std::remove(hugeMesh.c_str());
  std::remove(hugeEffect.c_str());
}

// The compiler's message names the include it could not read.
TEST_F(FileReadingTest, AnIncludeThatIsNoFileIsACompileError) {
  fifo_test::FifoWriter pipe(Temp("include_pipe"));
  ASSERT_TRUE(pipe.Made());
  for (const std::string& included : {std::string("/dev/zero"), pipe.Path()}) {
    SCOPED_TRACE(included);
    const std::string source = Temp("includes.fx");
    std::FILE* file = std::fopen(source.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fprintf(file, "#include \"%s\"\nfloat4 colour;\n", included.c_str());
    std::fclose(file);
    std::string errors;
    EXPECT_EQ(CreateEffect(source, errors), E_FAIL);
    EXPECT_NE(errors.find("failed to open source file: '" + included + "'"), std::string::npos) << errors;
    std::remove(source.c_str());
  }
}

}  // namespace
}  // namespace d3dx9_test
