// Effects as other projects write them for Direct3D 9: constructs the
// platform's effect compiler takes that a newer effect author might not
// use, each in a fixture of its own.
#include "effect_fixture.h"

#include <string>

namespace effect_test {
namespace {

TEST_F(EffectTest, ZeroAsAShaderMeansFixedFunctionForThatStage) {
  ASSERT_EQ(FromFile("foreign_null_shaders.fx"), D3D_OK) << errors;
  ASSERT_EQ(effect->Begin(nullptr, D3DXFX_DONOTSAVESTATE), D3D_OK);
  ASSERT_EQ(effect->BeginPass(0), D3D_OK);
  IDirect3DVertexShader9* vs = nullptr;
  IDirect3DPixelShader9* ps = nullptr;
  device->GetPixelShader(&ps);
  ASSERT_NE(ps, nullptr);
  ps->Release();
  ASSERT_EQ(effect->EndPass(), D3D_OK);
  ASSERT_EQ(effect->BeginPass(1), D3D_OK);
  device->GetVertexShader(&vs);
  device->GetPixelShader(&ps);
  EXPECT_NE(vs, nullptr);
  EXPECT_EQ(ps, nullptr);
  if (vs) vs->Release();
  ASSERT_EQ(effect->EndPass(), D3D_OK);
  ASSERT_EQ(effect->End(), D3D_OK);

  ASSERT_EQ(effect->SetTechnique("Plain"), D3D_OK);
  ASSERT_EQ(effect->Begin(nullptr, D3DXFX_DONOTSAVESTATE), D3D_OK);
  ASSERT_EQ(effect->BeginPass(0), D3D_OK);
  device->GetVertexShader(&vs);
  device->GetPixelShader(&ps);
  EXPECT_EQ(vs, nullptr);
  EXPECT_EQ(ps, nullptr);
  ASSERT_EQ(effect->End(), D3D_OK);
}

TEST_F(EffectTest, ZeroIsTheOnlyNumberAShaderStateTakes) {
  const std::string text =
      "float4 PS() : COLOR { return 1; }\n"
      "technique T { pass P { PixelShader = 1; } }\n";
  EXPECT_EQ(FromText(text), E_FAIL);
  EXPECT_NE(errors.find("(2,38): error X3050"), std::string::npos) << errors;
}

TEST_F(EffectTest, AdjacentStringLiteralsJoinInParametersAndAnnotations) {
  ASSERT_EQ(FromFile("foreign_null_shaders.fx"), D3D_OK) << errors;
  LPCSTR text = nullptr;
  ASSERT_EQ(effect->GetString("Script", &text), D3D_OK);
  EXPECT_STREQ(text, "Technique=Technique?Shaded:Plain;Pass=p0;");
  ASSERT_EQ(effect->GetString(effect->GetAnnotationByName("vTint", "UIName"), &text), D3D_OK);
  EXPECT_STREQ(text, "Tint colour");
}

}  // namespace
}  // namespace effect_test
