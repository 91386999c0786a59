// D3DXCompileShader and the constant table of one shader.
#include "effect_fixture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "platform/d3dx9/files/file_bytes.h"

namespace effect_test {
namespace {

using Registers = std::array<float, 4>;

// The register numbers asserted below follow from this text. mWorld takes registers 0 to 3
// although the shader reads only its first row, vUnused is never read and takes none, so vTint
// lands in register 4. sBase is numbered apart, among the samplers, from 0.
constexpr char kShader[] =
    "float4x4 mWorld;\n"
    "float4 vUnused;\n"
    "float4 vTint = {0.25, 0.5, 0.75, 1};\n"
    "sampler2D sBase;\n"
    "float4 PS(float2 uv : TEXCOORD0) : COLOR { return tex2D(sBase, uv) * vTint + mWorld[0]; }\n";

TEST_F(EffectTest, CompiledShaderAndItsConstantTable) {
  ID3DXBuffer* code = nullptr;
  ID3DXBuffer* messages = nullptr;
  ID3DXConstantTable* table = nullptr;
  ASSERT_EQ(D3DXCompileShader(kShader, sizeof kShader - 1, nullptr, nullptr, "PS", "ps_2_0", 0, &code, &messages,
                              &table),
            D3D_OK);
  EXPECT_EQ(messages, nullptr);
  // A view into the buffer that code owns, not a copy. The words are read again for
  // D3DXGetShaderConstantTable near the end, so code must stay alive until then.
  const DWORD* words = static_cast<const DWORD*>(code->GetBufferPointer());
  // The version token of ps_2_0: 0xFFFF in the high word marks a pixel shader, and the low word
  // 0x0200 is major version 2, minor version 0.
  EXPECT_EQ(words[0], 0xFFFF0200u);
  EXPECT_EQ(D3DXGetShaderVersion(words), 0xFFFF0200u);
  IDirect3DPixelShader9* shader = nullptr;
  ASSERT_EQ(device->CreatePixelShader(words, &shader), D3D_OK);
  shader->Release();

  D3DXCONSTANTTABLE_DESC desc{};
  ASSERT_EQ(table->GetDesc(&desc), D3D_OK);
  EXPECT_EQ(desc.Constants, 3u);  // vUnused has no register
  EXPECT_EQ(table->GetConstantByName(nullptr, "vUnused"), nullptr);
  D3DXCONSTANT_DESC constant{};
  // Goes in as the room in constant, one descriptor, and comes back as the number of descriptors.
  UINT count = 1;
  ASSERT_EQ(table->GetConstantDesc(table->GetConstantByName(nullptr, "mWorld"), &constant, &count), D3D_OK);
  EXPECT_EQ(constant.RegisterSet, D3DXRS_FLOAT4);
  EXPECT_EQ(constant.RegisterIndex, 0u);
  EXPECT_EQ(constant.RegisterCount, 4u);
  EXPECT_EQ(constant.Class, D3DXPC_MATRIX_COLUMNS);
  EXPECT_EQ(table->GetSamplerIndex("sBase"), 0u);
  // vTint has a register but is no sampler, so the lookup has to give the all-ones index and not
  // its register 4.
  EXPECT_EQ(table->GetSamplerIndex("vTint"), static_cast<UINT>(-1));

  // The initializer in the source reaches the device only through this call; compiling the shader
  // sets no register.
  ASSERT_EQ(table->SetDefaults(device), D3D_OK);
  EXPECT_EQ(PixelRegister(4), (Registers{0.25f, 0.5f, 0.75f, 1}));
  const Vector v{{1, 2, 3, 4}};
  ASSERT_EQ(table->SetVector(device, "vTint", v.get()), D3D_OK);
  EXPECT_EQ(PixelRegister(4), (Registers{1, 2, 3, 4}));
  // The matrix is held by columns, so register 0 takes its first column, 1, 5, 9, 13. The
  // transposed setter below puts the first row, 1, 2, 3, 4, in the same register.
  ASSERT_EQ(table->SetMatrix(device, "mWorld", Counting().get()), D3D_OK);
  EXPECT_EQ(PixelRegister(0), (Registers{1, 5, 9, 13}));
  ASSERT_EQ(table->SetMatrixTranspose(device, "mWorld", Counting().get()), D3D_OK);
  EXPECT_EQ(PixelRegister(0), (Registers{1, 2, 3, 4}));

  // The table comes back from the shader's words too.
  ID3DXConstantTable* again = nullptr;
  ASSERT_EQ(D3DXGetShaderConstantTable(words, &again), D3D_OK);
  ASSERT_EQ(again->GetDesc(&desc), D3D_OK);
  EXPECT_EQ(desc.Constants, 3u);
  again->Release();
  // The version is right and the third word matches the one word that follows, so only the tag in
  // the second word can be the reason for the refusal.
  const DWORD foreign[] = {0xFFFF0200u, MAKEFOURCC('S', 'P', 'V', '9'), 1, 0};
  EXPECT_EQ(D3DXGetShaderConstantTable(foreign, &again), D3DXERR_INVALIDDATA);
  table->Release();
  code->Release();
}

TEST_F(EffectTest, CompileShaderErrorsAndProfiles) {
  struct Case {
    const char* function;
    const char* profile;
    const char* message;
  };
  // PS exists in kShader, so the second and third cases can fail on the profile alone. They differ
  // in kind: ps_5_0 is a real profile of a later Direct3D, ps_2_z is none.
  const Case cases[] = {
      {"Missing", "ps_2_0", "error X3501: 'Missing': entrypoint not found"},
      {"PS", "ps_5_0", "error X3053: profile 'ps_5_0' is not a Direct3D 9 profile"},
      {"PS", "ps_2_z", "error X3052: unknown profile 'ps_2_z'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.profile);
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* messages = nullptr;
    EXPECT_EQ(D3DXCompileShader(kShader, sizeof kShader - 1, nullptr, nullptr, c.function, c.profile, 0, &code,
                                &messages, nullptr),
              E_FAIL);
    EXPECT_EQ(code, nullptr);
    // Ends the test here if there is no text, since the next lines read through the pointer.
    ASSERT_NE(messages, nullptr);
    EXPECT_NE(std::string(static_cast<const char*>(messages->GetBufferPointer())).find(c.message), std::string::npos)
        << static_cast<const char*>(messages->GetBufferPointer());
    messages->Release();
  }
}

// A shader, compiled or assembled, and an effect from the same file or the
// same text fail with the same code: the caller learns why the file was not
// read, and that a source asking for more than the loader holds is bad data.
TEST_F(EffectTest, CompileShaderFailsWithTheEffectsCodes) {
  const std::string huge = cacheFolder.string() + "-huge.hlsl";
  const int descriptor = ::open(huge.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(descriptor, 0);
  // One byte over the cap is enough. Extending an empty file this way writes no data, so the test
  // stays quick however large the cap is.
  EXPECT_EQ(::ftruncate(descriptor, static_cast<off_t>(platform::d3dx9::kMaxEffectFileBytes + 1)), 0);
  ::close(descriptor);
  // Each path goes through three entry points and must give one code in all of them. /dev/zero
  // opens and reads without error but has no end, so it has to be turned down for not being a
  // plain file.
  const struct {
    const char* what;
    std::string path;
    HRESULT expected;
  } files[] = {
      {"no file", "no-such.hlsl", HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)},
      {"a folder", std::filesystem::temp_directory_path().string(), HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)},
      {"a device", "/dev/zero", HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)},
      {"a file over the cap", huge, E_OUTOFMEMORY},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.what);
    EXPECT_EQ(D3DXCompileShaderFromFileA(f.path.c_str(), nullptr, nullptr, "PS", "ps_2_0", 0, nullptr, nullptr,
                                         nullptr),
              f.expected);
    EXPECT_EQ(D3DXCreateEffectFromFileA(device, f.path.c_str(), nullptr, nullptr, 0, nullptr, &effect, nullptr),
              f.expected);
    EXPECT_EQ(D3DXAssembleShaderFromFileA(f.path.c_str(), nullptr, nullptr, 0, nullptr, nullptr), f.expected);
  }
  std::remove(huge.c_str());

  // Three short lines ask for 4096 * 4096 = 16,777,216 vectors. PS never reads s, so the refusal
  // can't depend on the array being used.
  const std::string tooLarge = "struct S { float4 a[4096]; };\nS s[4096];\nfloat4 PS() : COLOR { return 1; }\n";
  ID3DXBuffer* messages = nullptr;
  EXPECT_EQ(D3DXCompileShader(tooLarge.data(), static_cast<UINT>(tooLarge.size()), nullptr, nullptr, "PS", "ps_2_0",
                              0, nullptr, &messages, nullptr),
            D3DXERR_INVALIDDATA);
  ASSERT_NE(messages, nullptr);
  EXPECT_NE(std::string(static_cast<const char*>(messages->GetBufferPointer())).find("error X1100: "),
            std::string::npos);
  messages->Release();
  EXPECT_EQ(FromText(tooLarge), D3DXERR_INVALIDDATA);
}

}  // namespace
}  // namespace effect_test
