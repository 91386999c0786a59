// Creating effects: from files and memory, the error text, what a
// successful compile hands the device.
#include "effect_fixture.h"

namespace effect_test {
namespace {

// The compiled passes are read back through handles, so this test never has to call Begin. The
// CreateShader count of 2 is the vertex and the pixel shader of the single pass, both made while
// the effect is created.
TEST_F(EffectTest, FileCompilesIntoTechniquePassesAndShaders) {
  ASSERT_EQ(FromFile("shading.fx"), D3D_OK) << errors;
  EXPECT_EQ(errors, "");
  D3DXHANDLE technique = effect->GetTechniqueByName("TShader");
  ASSERT_NE(technique, nullptr);
  D3DXTECHNIQUE_DESC desc{};
  ASSERT_EQ(effect->GetTechniqueDesc(technique, &desc), D3D_OK);
  EXPECT_STREQ(desc.Name, "TShader");
  EXPECT_EQ(desc.Passes, 1u);
  D3DXPASS_DESC pass{};
  ASSERT_EQ(effect->GetPassDesc(effect->GetPass(technique, 0), &pass), D3D_OK);
  ASSERT_NE(pass.pVertexShaderFunction, nullptr);
  // Direct3D 9 bytecode opens with a version token: the high word is 0xFFFE for a vertex shader
  // and 0xFFFF for a pixel shader, and 0x0200 in the low word is version 2.0.
  EXPECT_EQ(pass.pVertexShaderFunction[0], 0xFFFE0200u);
  EXPECT_EQ(pass.pPixelShaderFunction[0], 0xFFFF0200u);
  EXPECT_EQ(pass.pPixelShaderFunction[1], MAKEFOURCC('S', 'P', 'V', '9'));
  EXPECT_EQ(script->Count("CreateShader"), 2);
  EXPECT_EQ(effect->GetTechniqueByName("Missing"), nullptr);
}

TEST_F(EffectTest, ReleaseFreesEverythingTheEffectMade) {
  // Counted after SetUp, so whatever the device already holds drops out of the comparisons below.
  const size_t before = script->LiveResources();
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
  ASSERT_EQ(FromFile("shading.fx"), D3D_OK) << errors;
  ASSERT_EQ(effect->SetTexture("tDiffuse", texture), D3D_OK);
  EXPECT_EQ(script->LiveResources(), before + 3);  // the texture, two shaders
  EXPECT_EQ(effect->Release(), 0u);
  // Cleared because TearDown releases a non-null effect.
  effect = nullptr;
  EXPECT_EQ(script->LiveResources(), before + 1);
  EXPECT_EQ(texture->Release(), 0u);  // the effect gave its reference back
}

TEST_F(EffectTest, DeviceRefusingAShaderFailsTheCreation) {
  const size_t before = script->LiveResources();
  // The failure has to be armed before the effect is created, since that is when shaders are made.
  script->FailNext("CreateShader", D3DERR_OUTOFVIDEOMEMORY, 1);
  EXPECT_EQ(FromFile("shading.fx"), D3DERR_OUTOFVIDEOMEMORY);
  EXPECT_EQ(effect, nullptr);
  EXPECT_EQ(script->LiveResources(), before);
}

TEST_F(EffectTest, MissingFileFailsWithoutErrorText) {
  // Starts as a non-null dummy so that the null check below proves the call wrote to it.
  ID3DXBuffer* buffer = reinterpret_cast<ID3DXBuffer*>(1);
  EXPECT_EQ(D3DXCreateEffectFromFileA(device, "no-such-file.fx", nullptr, nullptr, D3DXSHADER_DEBUG, nullptr, &effect,
                                      &buffer),
            HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(buffer, nullptr);
  EXPECT_EQ(effect, nullptr);
}

}  // namespace
}  // namespace effect_test
