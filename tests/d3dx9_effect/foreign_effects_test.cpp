// Effects as other projects write them for Direct3D 9: constructs the
// platform's effect compiler takes that a newer effect author might not
// use, each in a fixture of its own.
#include "effect_fixture.h"

#include <climits>
#include <string>

namespace effect_test {
namespace {

// The null checks follow a pass that bound a shader, so each null has to be written by the pass
// itself. Pass 0 leaves a pixel shader on the device and pass 1 must remove it while setting a
// vertex shader.
TEST_F(EffectTest, ZeroAsAShaderMeansFixedFunctionForThatStage) {
  ASSERT_EQ(FromFile("foreign_null_shaders.fx"), D3D_OK) << errors;
  ASSERT_EQ(effect->Begin(nullptr, D3DXFX_DONOTSAVESTATE), D3D_OK);
  ASSERT_EQ(effect->BeginPass(0), D3D_OK);
  IDirect3DVertexShader9* vs = nullptr;
  IDirect3DPixelShader9* ps = nullptr;
  device->GetPixelShader(&ps);
  // This is an ASSERT because the next line calls through the pointer. The getter adds a
  // reference, which the test has to give back.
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

  // Begin was told not to save state, so End restores nothing and the vertex shader of pass 1 is
  // still bound here. Plain's own pass must therefore clear it for the vertex check below to hold.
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
  // GetString hands out a pointer to text the effect owns, so nothing is freed here. The expected
  // string has no gap or separator where one literal ends and the next begins.
  ASSERT_EQ(effect->GetString("Script", &text), D3D_OK);
  EXPECT_STREQ(text, "Technique=Technique?Shaded:Plain;Pass=p0;");
  ASSERT_EQ(effect->GetString(effect->GetAnnotationByName("vTint", "UIName"), &text), D3D_OK);
  EXPECT_STREQ(text, "Tint colour");
}

}  // namespace
}  // namespace effect_test

namespace effect_test {
namespace {

// Returns the element count of a named parameter, or the largest UINT when the name cannot be
// resolved. A missing parameter thus cannot pass for one with an expected count, nor for a plain
// parameter, whose count is 0.
UINT Elements(ID3DXEffect* effect, LPCSTR name) {
  D3DXPARAMETER_DESC desc{};
  if (FAILED(effect->GetParameterDesc(name, &desc))) return ~0u;
  return desc.Elements;
}

TEST_F(EffectTest, ArraySizesAreIntegerConstantExpressions) {
  ASSERT_EQ(FromFile("foreign_array_sizes.fx"), D3D_OK) << errors;
  EXPECT_EQ(Elements(effect, "wLiteral"), 15u);
  EXPECT_EQ(Elements(effect, "wMacro"), 15u);
  EXPECT_EQ(Elements(effect, "wStatic"), 15u);
  // The sum comes to 6. It is written out term by term and evaluated by the C++ compiler, which
  // gives an independent result to compare with.
  EXPECT_EQ(Elements(effect, "vMixed"), 7u + 1 - 4 + 1 + 1);
  // The dotted name reaches a member inside a structure, so the size must be right for member
  // arrays as well as for top-level ones.
  EXPECT_EQ(Elements(effect, "tTaps.offset"), 2u);
}

// Two kinds of position are expected. A size that evaluates but is unusable is reported where the
// expression starts, column 9 after "float w[". A failing operation is reported at its operator:
// in "8 / (2 - 2)" the slash is in column 11.
TEST_F(EffectTest, ArraySizesThatAreNotPositiveConstantsAreLocated) {
  // The two large-number rows hit different limits. 4294967296 is refused as a literal, one past
  // the 32-bit maximum. 4294967295 * 4294967295 has acceptable operands, but the product, about
  // 1.8e19, exceeds a signed 64-bit integer, so the multiplication sign in column 20 is blamed.
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"float n = 3;\nfloat w[n];\n", "(2,9): error X3058: array size must be a constant integer expression: 'n' is not a constant"},
      {"float w[4 - 4];\n", "(1,9): error X3058: array size 0 is out of range"},
      {"float w[-2];\n", "(1,9): error X3058: array size -2 is out of range"},
      {"float w[8 / (2 - 2)];\n", "(1,11): error X3058: array size must be a constant integer expression: division by zero"},
      {"float w[8 % 0];\n", "(1,11): error X3058: array size must be a constant integer expression: division by zero"},
      {"float w[2.5];\n", "(1,9): error X3058: array size must be a constant integer expression: '2.5' is not an integer"},
      {"static int k = 2;\nfloat w[k];\n", "(2,9): error X3058"},  // not const
      {"float w[1 << 40];\n", "(1,11): error X3058: array size must be a constant integer expression: shift count"},
      {"float w[(3];\n", "(1,11): error X3058: array size must be a constant integer expression: expected ')'"},
      {"float w[65537];\n", "(1,9): error X3058: array size 65537 is out of range"},
      {"float w[4294967295 * 4294967295];\n", "(1,20): error X3058: array size must be a constant integer expression: integer constant out of range"},
      {"float w[4294967296];\n", "(1,9): error X3058: array size must be a constant integer expression: integer constant out of range"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FromText(c.text), E_FAIL) << c.text;
    // A substring search lets a source name precede the position and more text follow the message.
    // The row for the non-const static relies on this and fixes just the position and the error
    // code.
    EXPECT_NE(errors.find(c.message), std::string::npos) << c.text << "\n" << errors;
  }
}

}  // namespace
}  // namespace effect_test

namespace effect_test {
namespace {

// Skipped techniques must not fail the load, so the call returns D3D_OK and still fills the
// message buffer. A caller that looks at the buffer only after a failure would miss these
// warnings.
TEST_F(EffectTest, LaterApiTechniquesAreSkippedWithAWarningBesideDirect3D9Ones) {
  ID3DXBuffer* buffer = nullptr;
  ASSERT_EQ(D3DXCreateEffectFromFileA(device, Fixture("foreign_several_apis.fx").c_str(), nullptr, nullptr, 0, nullptr,
                                      &effect, &buffer),
            D3D_OK);
  ASSERT_NE(buffer, nullptr);
  // The text is copied into a string first, because the buffer's memory may go away with the
  // Release on the next line.
  const std::string warnings = static_cast<const char*>(buffer->GetBufferPointer());
  buffer->Release();
  EXPECT_NE(warnings.find("foreign_several_apis.fx(29,1): warning X4580: technique10 'Render10'"), std::string::npos)
      << warnings;
  EXPECT_NE(warnings.find("(40,1): warning X4580: fxgroup 'Later'"), std::string::npos) << warnings;
  EXPECT_NE(warnings.find("(56,1): warning X4580: technique11 'Render11b'"), std::string::npos) << warnings;
  // Code that searches the messages for the word "error" must not mistake a skipped technique for
  // a failure.
  EXPECT_EQ(warnings.find("error"), std::string::npos) << warnings;

  D3DXEFFECT_DESC desc{};
  ASSERT_EQ(effect->GetDesc(&desc), D3D_OK);
  // Skipped techniques are left out of the count as well as out of lookup by name, so walking the
  // techniques by index meets just the Direct3D 9 one.
  EXPECT_EQ(desc.Techniques, 1u);
  EXPECT_NE(effect->GetTechniqueByName("Render9"), nullptr);
  EXPECT_EQ(effect->GetTechniqueByName("Render10"), nullptr);
  // The later API's objects are not Direct3D 9 parameters.
  EXPECT_EQ(effect->GetParameterByName(nullptr, "rsNoCull"), nullptr);
  EXPECT_EQ(effect->GetParameterByName(nullptr, "vsLater"), nullptr);
  EXPECT_NE(effect->GetParameterByName(nullptr, "vColor"), nullptr);
  ASSERT_EQ(effect->Begin(nullptr, 0), D3D_OK);
  EXPECT_EQ(effect->BeginPass(0), D3D_OK);
  EXPECT_EQ(effect->End(), D3D_OK);
}

TEST_F(EffectTest, AFileWithOnlyLaterApiTechniquesIsStillRefused) {
  const std::string text =
      "float4 PS() : SV_Target { return 1; }\n"
      "technique10 T { pass P { SetPixelShader(CompileShader(ps_4_0, PS())); } }\n";
  EXPECT_EQ(FromText(text), E_FAIL);
  EXPECT_NE(errors.find("(2,1): warning X4580"), std::string::npos) << errors;
  EXPECT_NE(errors.find("(2,1): error X3051: no Direct3D 9 technique"), std::string::npos) << errors;
}

}  // namespace
}  // namespace effect_test

namespace effect_test {
namespace {

// The two elements differ in texture, address mode and filter, so an element that took over its
// neighbour's state block would fail at least one check. The loop's stage number doubles as the
// element index.
TEST_F(EffectTest, EachElementOfASamplerArrayHasItsOwnSamplerState) {
  ASSERT_EQ(FromFile("foreign_sampler_array.fx"), D3D_OK) << errors;
  IDirect3DTexture9* textures[2] = {};
  for (IDirect3DTexture9*& t : textures)
    ASSERT_EQ(device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
  ASSERT_EQ(effect->SetTexture("tFirst", textures[0]), D3D_OK);
  ASSERT_EQ(effect->SetTexture("tSecond", textures[1]), D3D_OK);
  // The texture counts as used by technique T although the link runs through a sampler's state.
  // Code that skips unused parameters depends on this answer.
  EXPECT_TRUE(effect->IsParameterUsed("tSecond", "T"));
  ASSERT_EQ(effect->Begin(nullptr, D3DXFX_DONOTSAVESTATE), D3D_OK);
  ASSERT_EQ(effect->BeginPass(0), D3D_OK);
  const DWORD address[2] = {D3DTADDRESS_CLAMP, D3DTADDRESS_MIRROR};
  const DWORD filter[2] = {D3DTEXF_POINT, D3DTEXF_LINEAR};
  for (DWORD stage = 0; stage < 2; ++stage) {
    IDirect3DBaseTexture9* bound = nullptr;
    device->GetTexture(stage, &bound);
    EXPECT_EQ(bound, textures[stage]) << "stage " << stage;
    // GetTexture adds a reference to what it returns. Without this Release the texture would
    // outlive the test's own Release at the end.
    if (bound) bound->Release();
    DWORD value = 0;
    device->GetSamplerState(stage, D3DSAMP_ADDRESSU, &value);
    EXPECT_EQ(value, address[stage]) << "stage " << stage;
    device->GetSamplerState(stage, D3DSAMP_MINFILTER, &value);
    EXPECT_EQ(value, filter[stage]) << "stage " << stage;
  }
  ASSERT_EQ(effect->End(), D3D_OK);
  for (IDirect3DTexture9* t : textures) t->Release();
}

TEST_F(EffectTest, ASamplerArrayTakesNoMoreBlocksThanElements) {
  const std::string text =
      "sampler s[1] = { sampler_state { MinFilter = Point; },\n"
      "                 sampler_state { MinFilter = Point; } };\n";
  EXPECT_EQ(FromText(text), E_FAIL);
  EXPECT_NE(errors.find("(2,18): error X3017: 's' has 1 elements"), std::string::npos) << errors;
}

}  // namespace
}  // namespace effect_test

namespace effect_test {
namespace {

// An include that cannot be opened fails the whole load, as the next test shows, so D3D_OK already
// means the names were resolved. The lookups then check that the expected declarations arrived.
TEST_F(EffectTest, IncludesTakeThePlatformsSeparatorAndLetterCase) {
  ASSERT_EQ(FromFile("foreign_backslash_include.fx"), D3D_OK) << errors;
  EXPECT_NE(effect->GetParameterByName(nullptr, "vDark"), nullptr);
  EXPECT_NE(effect->GetParameterByName(nullptr, "vBright"), nullptr);
}

TEST_F(EffectTest, AMissingIncludeWithBackslashesIsLocated) {
  ID3DXBuffer* buffer = nullptr;
  EXPECT_EQ(D3DXCreateEffectFromFileA(device, Fixture("foreign_missing_include.fx").c_str(), nullptr, nullptr, 0,
                                      nullptr, &effect, &buffer),
            E_FAIL);
  ASSERT_NE(buffer, nullptr);
  const std::string messages = static_cast<const char*>(buffer->GetBufferPointer());
  buffer->Release();
  // The position is that of the include directive in the file that asks for the missing one, since
  // the missing file has no lines to point at.
  EXPECT_NE(messages.find("foreign_missing_include.fx(2,1): error X1507"), std::string::npos) << messages;
}

}  // namespace
}  // namespace effect_test

namespace effect_test {
namespace {

using Registers = std::array<float, 4>;

// W is 3 by 3 and G is 2 by 2, and both are exposed as flat arrays with the last index running
// fastest. W[1][2] is element 1 * 3 + 2 = 5, whose initial value is 6.
TEST_F(EffectTest, ArraysOfArraysHoldTheirElementsInIndexOrderOneRegisterEach) {
  ASSERT_EQ(FromFile("foreign_array_of_arrays.fx"), D3D_OK) << errors;
  EXPECT_EQ(Elements(effect, "W"), 9u);
  EXPECT_EQ(Elements(effect, "G"), 4u);
  float initial[9] = {};
  ASSERT_EQ(effect->GetFloatArray("W", initial, 9), D3D_OK);
  EXPECT_EQ(initial[5], 6.0f);  // W[1][2]
  ASSERT_EQ(effect->Begin(nullptr, D3DXFX_DONOTSAVESTATE), D3D_OK);
  ASSERT_EQ(effect->BeginPass(0), D3D_OK);
  // Each scalar takes a whole register and its value is in the first component. W therefore fills
  // registers 0 to 8, and G starts at 9.
  for (UINT i = 0; i < 9; ++i) EXPECT_EQ(PixelRegister(i)[0], static_cast<float>(i + 1)) << "W element " << i;
  // Element handles use the flat index too: 2 * 3 + 1 = 7.
  D3DXHANDLE element = effect->GetParameterElement("W", 7);  // W[2][1]
  ASSERT_NE(element, nullptr);
  ASSERT_EQ(effect->SetFloat(element, -3), D3D_OK);
  // Four floats make one element of G. Entries 4 to 7, the values 1 to 4, are element 1 and land
  // in register 10; the next four land in register 11.
  const float g[16] = {0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  ASSERT_EQ(effect->SetFloatArray("G", g, 16), D3D_OK);
  // The pass is already open, so the two new values need this commit before the registers are
  // read.
  ASSERT_EQ(effect->CommitChanges(), D3D_OK);
  EXPECT_EQ(PixelRegister(7), (Registers{-3, 0, 0, 0}));
  EXPECT_EQ(PixelRegister(9 + 1), (Registers{1, 2, 3, 4}));   // G[0][1]
  EXPECT_EQ(PixelRegister(9 + 2), (Registers{5, 6, 7, 8}));   // G[1][0]
  ASSERT_EQ(effect->End(), D3D_OK);
}

}  // namespace
}  // namespace effect_test

namespace effect_test {
namespace {

// Besides placement this checks padding: a value that does not fill its last register is completed
// with zeros, as fScale's {2, 0, 0, 0} shows.
TEST_F(EffectTest, ShaderConstantStatesWriteTheirRegistersWhenThePassIsApplied) {
  ASSERT_EQ(FromFile("foreign_constant_states.fx"), D3D_OK) << errors;
  const Matrix world = Counting();
  ASSERT_EQ(effect->SetMatrix("mWorld", world.get()), D3D_OK);
  const float list[12] = {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3};
  // The cast works because a D3DXVECTOR4 is four consecutive floats, so the twelve values read as
  // three vectors. They are expected in vertex registers 5 to 7.
  ASSERT_EQ(effect->SetVectorArray("vList", reinterpret_cast<const D3DXVECTOR4*>(list), 3), D3D_OK);
  ASSERT_EQ(effect->Begin(nullptr, 0), D3D_OK);
  ASSERT_EQ(effect->BeginPass(0), D3D_OK);
  // A matrix lands in the registers as a column_major parameter would.
  EXPECT_EQ(VertexRegister(0), (Registers{1, 5, 9, 13}));
  // The matrix counts 1 to 16 along its rows, so its last column, 4, 8, 12, 16, belongs in the
  // fourth register. A row layout would give 13, 14, 15, 16 here.
  EXPECT_EQ(VertexRegister(3), (Registers{4, 8, 12, 16}));
  EXPECT_EQ(VertexRegister(4), (Registers{0.5f, 0.25f, 0.125f, 1}));
  EXPECT_EQ(VertexRegister(5), (Registers{1, 1, 1, 1}));
  EXPECT_EQ(VertexRegister(7), (Registers{3, 3, 3, 3}));
  EXPECT_EQ(VertexRegister(8), (Registers{1, 2, 3, 4}));
  // The values 1 to 6 spread over registers 8 and 9; the second register holds 5 and 6 and two
  // zeros.
  EXPECT_EQ(VertexRegister(9), (Registers{5, 6, 0, 0}));
  EXPECT_EQ(PixelRegister(0), (Registers{2, 0, 0, 0}));
  EXPECT_EQ(PixelRegister(1), (Registers{9, 8, 7, 6}));
  EXPECT_EQ(PixelRegister(3), (Registers{0.5f, 0.25f, 0.125f, 1}));
  EXPECT_EQ(PixelRegister(4), (Registers{0, 0, 0, 0}));  // the second register of two, past the vector
  // A parameter changed inside the pass reaches its registers on commit.
  ASSERT_EQ(effect->SetFloat("fScale", 3), D3D_OK);
  ASSERT_EQ(effect->CommitChanges(), D3D_OK);
  EXPECT_EQ(PixelRegister(0), (Registers{3, 0, 0, 0}));
  ASSERT_EQ(effect->End(), D3D_OK);
}

// The suffix decides how the size is checked. Constant1 writes one register, so five numbers are
// too many. ConstantF sizes itself by the list: five numbers need two registers, and starting at
// 223 the second would be 224, past the last one.
TEST_F(EffectTest, ShaderConstantStatesCheckTheirValues) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"technique T { pass { PixelShaderConstant1[0] = {1, 2, 3, 4, 5}; } }",
       "(1,48): error X3050: state 'PixelShaderConstant1' writes 1 registers; 5 numbers given"},
      {"technique T { pass { PixelShaderConstantF[223] = {1, 2, 3, 4, 5}; } }",
       "(1,50): error X3050: state 'PixelShaderConstantF' writes past the last register (223)"},
      {"technique T { pass { VertexShaderConstant1[256] = {1}; } }",
       "(1,43): error X3050: index out of range for state 'VertexShaderConstant1'"},
      {"string s = \"x\";\ntechnique T { pass { VertexShaderConstant1[0] = <s>; } }",
       "(2,22): error X3017: parameter 's' has the wrong type"},
      {"technique T { pass { VertexShaderConstant1[0] = \"x\"; } }",
       "(1,49): error X3050: state 'VertexShaderConstant1' needs a parameter or numbers"},
  };
  // Columns count from the 21 characters of "technique T { pass { ". A fault in the value points
  // at the value, a bad index at its bracket, and a parameter of the wrong type at the state's
  // name in column 22.
  for (const auto& c : cases) {
    EXPECT_EQ(FromText(c.text), E_FAIL) << c.text;
    EXPECT_NE(errors.find(c.message), std::string::npos) << c.text << "\n" << errors;
  }
}

}  // namespace
}  // namespace effect_test

namespace effect_test {
namespace {

// Adds shader identity checks to the fixture. Each helper fetches the array element from the
// effect and the bound shader from the device and compares the pointers, so two elements with
// equal code still count as different if they are separate objects.
class ShaderArrayTest : public EffectTest {
 protected:
  // Whether the device's pixel shader is element `e` of PSArray.
  bool PixelShaderIs(UINT e) {
    IDirect3DPixelShader9* expected = nullptr;
    IDirect3DPixelShader9* bound = nullptr;
    effect->GetPixelShader(effect->GetParameterElement("PSArray", e), &expected);
    device->GetPixelShader(&bound);
    // The null test matters: a NULL element or a failed lookup leaves expected null, and a device
    // without a shader would otherwise look like a match.
    const bool same = expected != nullptr && bound == expected;
    // Both getters add a reference, so each non-null pointer is released whether or not the two
    // matched.
    if (expected) expected->Release();
    if (bound) bound->Release();
    return same;
  }
  // Works like PixelShaderIs, but against VSArray and the device's vertex shader. It also returns
  // false for a NULL element.
  bool VertexShaderIs(UINT e) {
    IDirect3DVertexShader9* expected = nullptr;
    IDirect3DVertexShader9* bound = nullptr;
    effect->GetVertexShader(effect->GetParameterElement("VSArray", e), &expected);
    device->GetVertexShader(&bound);
    const bool same = expected != nullptr && bound == expected;
    if (expected) expected->Release();
    if (bound) bound->Release();
    return same;
  }
};

TEST_F(ShaderArrayTest, ALiteralIndexPicksItsElement) {
  ASSERT_EQ(FromFile("foreign_shader_arrays.fx"), D3D_OK) << errors;
  EXPECT_EQ(Elements(effect, "PSArray"), 3u);
  ASSERT_EQ(effect->Begin(nullptr, D3DXFX_DONOTSAVESTATE), D3D_OK);
  ASSERT_EQ(effect->BeginPass(0), D3D_OK);
  EXPECT_TRUE(VertexShaderIs(1));
  EXPECT_TRUE(PixelShaderIs(2));
  EXPECT_EQ(PixelRegister(0), (Registers{1, 0, 0, 0}));  // fLevel, in the chosen shader's registers
  ASSERT_EQ(effect->End(), D3D_OK);
  // A literal index is settled at load time, so the pass description can offer the shader's code
  // without the pass ever being applied. An index read from a parameter leaves that field null.
  D3DXPASS_DESC literal{}, byParameter{};
  ASSERT_EQ(effect->GetPassDesc(effect->GetPass("Literal", 0), &literal), D3D_OK);
  EXPECT_NE(literal.pPixelShaderFunction, nullptr);
  ASSERT_EQ(effect->GetPassDesc(effect->GetPass("ByParameter", 0), &byParameter), D3D_OK);
  EXPECT_EQ(byParameter.pPixelShaderFunction, nullptr);  // chosen only when the pass is applied
}

TEST_F(ShaderArrayTest, AParameterIndexIsReadWhenThePassIsAppliedOrCommitted) {
  ASSERT_EQ(FromFile("foreign_shader_arrays.fx"), D3D_OK) << errors;
  ASSERT_EQ(effect->SetTechnique("ByParameter"), D3D_OK);
  // A parameter used only to pick a shader still counts as used by the technique.
  EXPECT_TRUE(effect->IsParameterUsed("iIndex", "ByParameter"));
  ASSERT_EQ(effect->Begin(nullptr, D3DXFX_DONOTSAVESTATE), D3D_OK);
  ASSERT_EQ(effect->BeginPass(0), D3D_OK);
  EXPECT_TRUE(VertexShaderIs(0));
  EXPECT_TRUE(PixelShaderIs(1));
  ASSERT_EQ(effect->SetInt("iIndex", 2), D3D_OK);
  EXPECT_TRUE(PixelShaderIs(1));  // not before the commit
  // fLevel changes together with the index, so a single commit has to switch the shader and also
  // upload the constant for the shader just chosen, not for the one it replaces.
  ASSERT_EQ(effect->SetFloat("fLevel", 0.5f), D3D_OK);
  ASSERT_EQ(effect->CommitChanges(), D3D_OK);
  EXPECT_TRUE(PixelShaderIs(2));
  EXPECT_EQ(PixelRegister(0), (Registers{0.5f, 0, 0, 0}));  // the newly chosen shader gets its registers
  ASSERT_EQ(effect->EndPass(), D3D_OK);

  // Out of range: the nearest element is set, and the call says so.
  const struct {
    int index;
    UINT element;
  } outside[] = {{3, 2}, {-1, 0}, {INT_MAX, 2}, {INT_MIN, 0}};
  for (const auto& c : outside) {
    ASSERT_EQ(effect->SetInt("iIndex", c.index), D3D_OK);
    // Despite the error code the pass is open and its state is applied, so EndPass must still be
    // called and succeeds.
    EXPECT_EQ(effect->BeginPass(0), D3DERR_INVALIDCALL) << c.index;
    EXPECT_TRUE(PixelShaderIs(c.element)) << c.index;
    ASSERT_EQ(effect->EndPass(), D3D_OK);
  }
  // Starting again from 0 shows that an earlier error does not linger, and it makes the later jump
  // visible: 7 is clamped to 2, which differs from the element now bound.
  ASSERT_EQ(effect->SetInt("iIndex", 0), D3D_OK);
  ASSERT_EQ(effect->BeginPass(0), D3D_OK);
  ASSERT_EQ(effect->SetInt("iIndex", 7), D3D_OK);
  EXPECT_EQ(effect->CommitChanges(), D3DERR_INVALIDCALL);
  EXPECT_TRUE(PixelShaderIs(2));
  ASSERT_EQ(effect->End(), D3D_OK);
}

TEST_F(EffectTest, ShaderArrayReferencesAreChecked) {
  const std::string common =
      "float4 PS() : COLOR { return 1; }\n"
      "PixelShader A[2] = { compile ps_2_0 PS(), NULL };\n"
      "float4 v;\n";
  const struct {
    const char* pass;
    const char* message;
  } cases[] = {
      {"PixelShader = (A[2]);", "(4,39): error X3050: index 2 is past the end of 'A' (2 elements)"},
      {"PixelShader = (A);", "(4,22): error X3017: 'A' is an array: the pass names one element"},
      {"PixelShader = (A[v]);", "(4,39): error X3017: the index of 'A' must be a scalar parameter; 'v' is not"},
      {"PixelShader = (A[q]);", "(4,39): error X3050: a shader array's index is an int parameter or a constant: 'q' is not a constant"},
      {"VertexShader = (A[0]);", "(4,22): error X3017: 'A' is not an array of vertex shaders"},
  };
  for (const auto& c : cases) {
    const std::string text = common + "technique T { pass { " + c.pass + " } }\n";
    EXPECT_EQ(FromText(text), E_FAIL) << c.pass;
    EXPECT_NE(errors.find(c.message), std::string::npos) << c.pass << "\n" << errors;
  }
  // A NULL entry counts as an element. With room for one, the compile takes the only place and the
  // NULL in column 43 is the surplus.
  EXPECT_EQ(FromText("float4 PS() : COLOR { return 1; }\n"
                     "PixelShader A[1] = { compile ps_2_0 PS(), NULL };\n"),
            E_FAIL);
  EXPECT_NE(errors.find("(2,43): error X3017: 'A' has 1 elements; the initializer has more"), std::string::npos)
      << errors;
}

}  // namespace
}  // namespace effect_test

namespace effect_test {
namespace {

// Exceeding a shader model's limits is reported but does not fail the load. Blur's 60 reads draw a
// warning under ps_2_0 and ps_2_b, which allow 32, and none under ps_2_a or ps_3_0.
TEST_F(EffectTest, ShadersPastTheirModelsLimitsCompileWithAWarning) {
  ID3DXBuffer* buffer = nullptr;
  ASSERT_EQ(D3DXCreateEffectFromFileA(device, Fixture("foreign_limits.fx").c_str(), nullptr, nullptr, 0, nullptr,
                                      &effect, &buffer),
            D3D_OK);
  ASSERT_NE(buffer, nullptr);
  const std::string warnings = static_cast<const char*>(buffer->GetBufferPointer());
  buffer->Release();
  const struct {
    int line;             // of the technique, where its compile stands
    const char* warning;  // with its position; null: no message on that line
  } cases[] = {
      {31, "(31,61): warning X4550: 'Blur' uses 60 texture reads, ps_2_0 allows 32"},
      {31, "(31,61): warning X4550: 'Blur' uses 237 instruction slots, ps_2_0 allows 96"},
      {32, nullptr},  // eight taps
      {33, nullptr},  // ps_2_a: no limit of texture reads, 512 slots
      {34, "(34,61): warning X4550: 'Blur' uses 60 texture reads, ps_2_b allows 32"},
      {35, nullptr},  // ps_3_0
      {36, "(36,67): warning X4550: 'Skin' uses 199 instruction slots, vs_1_1 allows 128"},
      {36, "(36,67): warning X4717: 'Skin' needs 160 constant registers, more than vs_1_1 has (96)"},
      {37, nullptr},  // vs_2_0
      {38, "(38,61): warning X4550: 'Held' uses 17 temporary registers, ps_2_0 allows 12"},
      {39, nullptr},  // ps_3_0
  };
  for (const auto& c : cases) {
    // The prefix ends with the comma after the line number, so it matches a message in any column.
    // For a null row, nothing at all may be reported on that line.
    const std::string at = "foreign_limits.fx(" + std::to_string(c.line) + ",";
    if (c.warning)
      EXPECT_NE(warnings.find("foreign_limits.fx" + std::string(c.warning)), std::string::npos) << c.warning << "\n" << warnings;
    else
      EXPECT_EQ(warnings.find(at), std::string::npos) << "line " << c.line << "\n" << warnings;
  }
  // They run: the device has what the model lacks.
  ASSERT_EQ(effect->SetTechnique("WideOn2_0"), D3D_OK);
  ASSERT_EQ(effect->Begin(nullptr, 0), D3D_OK);
  EXPECT_EQ(effect->BeginPass(0), D3D_OK);
  EXPECT_EQ(effect->End(), D3D_OK);
}

// The loop runs a fixed 40 times and each turn samples once, giving 40 texture reads against the
// 32 that ps_2_0 allows. The standalone compiler must give the same warning as the effect loader
// and still return code.
TEST_F(EffectTest, D3DXCompileShaderWarnsOfTheModelsLimitsToo) {
  const std::string text =
      "sampler s;\n"
      "float4 PS(float2 uv : TEXCOORD0) : COLOR {\n"
      "  float4 r = 0;\n"
      "  for (int i = 0; i < 40; ++i) r += tex2D(s, uv * i);\n"
      "  return r;\n"
      "}\n";
  ID3DXBuffer* code = nullptr;
  ID3DXBuffer* messages = nullptr;
  ASSERT_EQ(D3DXCompileShader(text.data(), static_cast<UINT>(text.size()), nullptr, nullptr, "PS", "ps_2_0", 0, &code,
                              &messages, nullptr),
            D3D_OK);
  ASSERT_NE(messages, nullptr);
  EXPECT_NE(std::string(static_cast<const char*>(messages->GetBufferPointer()))
                .find("warning X4550: 'PS' uses 40 texture reads, ps_2_0 allows 32"),
            std::string::npos);
  messages->Release();
  code->Release();
}

}  // namespace
}  // namespace effect_test
