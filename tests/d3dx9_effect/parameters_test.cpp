// Parameters: descriptions, initial values, annotations, handles and the
// names that stand in for them.
#include "effect_fixture.h"

namespace effect_test {
namespace {

// Every test on this class starts with parameters.fx already compiled. Tests that bring their own
// source use EffectTest directly.
class ParametersTest : public EffectTest {
 protected:
  void SetUp() override {
    // Has to come first, because FromFile needs the device that the base class creates.
    EffectTest::SetUp();
    ASSERT_EQ(FromFile("parameters.fx"), D3D_OK) << errors;
  }
  // Takes a handle or a plain name, since D3DXHANDLE is a string pointer type. A failed call is
  // recorded without stopping the test and gives back a zeroed description.
  D3DXPARAMETER_DESC Desc(D3DXHANDLE h) {
    D3DXPARAMETER_DESC desc{};
    EXPECT_EQ(effect->GetParameterDesc(h, &desc), D3D_OK);
    return desc;
  }
  std::vector<float> Floats(const char* name, UINT count) {
    // Filled with -99 so that an element the call leaves unwritten shows up in the comparison.
    std::vector<float> v(count, -99);
    EXPECT_EQ(effect->GetFloatArray(name, v.data(), count), D3D_OK) << name;
    return v;
  }
};

TEST_F(ParametersTest, DescriptionsOfEachKind) {
  struct Case {
    const char* name;
    D3DXPARAMETER_CLASS cls;
    D3DXPARAMETER_TYPE type;
    // An element count of 0 means the parameter is not an array. For numeric types the bytes are
    // rows * columns * 4, times the elements of an array: aColors is 1 * 4 * 4 * 2 = 32. The
    // struct counts all its members, five floats making 20, and objects take the size of a
    // pointer, which depends on the platform.
    UINT rows, columns, elements, members, bytes;
    const char* semantic;
  };
  const Case cases[] = {
      {"bFlag", D3DXPC_SCALAR, D3DXPT_BOOL, 1, 1, 0, 0, 4, nullptr},
      {"iPair", D3DXPC_VECTOR, D3DXPT_INT, 1, 2, 0, 0, 8, nullptr},
      {"fValue", D3DXPC_SCALAR, D3DXPT_FLOAT, 1, 1, 0, 0, 4, "SCALE"},
      {"vDirection", D3DXPC_VECTOR, D3DXPT_FLOAT, 1, 3, 0, 0, 12, "DIRECTION"},
      {"mSmall", D3DXPC_MATRIX_COLUMNS, D3DXPT_FLOAT, 2, 3, 0, 0, 24, nullptr},
      {"mRows", D3DXPC_MATRIX_ROWS, D3DXPT_FLOAT, 3, 2, 0, 0, 24, nullptr},
      {"aColors", D3DXPC_VECTOR, D3DXPT_FLOAT, 1, 4, 2, 0, 32, nullptr},
      {"material", D3DXPC_STRUCT, D3DXPT_VOID, 1, 1, 0, 2, 20, nullptr},
      {"sName", D3DXPC_OBJECT, D3DXPT_STRING, 0, 0, 0, 0, sizeof(LPCSTR), nullptr},
      {"tBase", D3DXPC_OBJECT, D3DXPT_TEXTURE2D, 0, 0, 0, 0, sizeof(void*), nullptr},
      {"tSky", D3DXPC_OBJECT, D3DXPT_TEXTURECUBE, 0, 0, 0, 0, sizeof(void*), nullptr},
      {"vsVariable", D3DXPC_OBJECT, D3DXPT_VERTEXSHADER, 0, 0, 0, 0, sizeof(void*), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const D3DXPARAMETER_DESC d = Desc(c.name);
    EXPECT_STREQ(d.Name, c.name);
    EXPECT_EQ(d.Class, c.cls);
    EXPECT_EQ(d.Type, c.type);
    EXPECT_EQ(d.Rows, c.rows);
    EXPECT_EQ(d.Columns, c.columns);
    EXPECT_EQ(d.Elements, c.elements);
    EXPECT_EQ(d.StructMembers, c.members);
    EXPECT_EQ(d.Bytes, c.bytes);
    // A parameter without a semantic gives a null pointer rather than an empty string.
    if (c.semantic) EXPECT_STREQ(d.Semantic, c.semantic);
    else EXPECT_EQ(d.Semantic, nullptr);
  }
  EXPECT_EQ(Desc("fShared").Flags, static_cast<DWORD>(D3DX_PARAMETER_SHARED));
  // A parameter that cannot be looked up by name is absent from the effect's list, and the count
  // below leaves it out.
  EXPECT_EQ(effect->GetParameterByName(nullptr, "fHidden"), nullptr);
  D3DXEFFECT_DESC effectDesc{};
  ASSERT_EQ(effect->GetDesc(&effectDesc), D3D_OK);
  // The twelve parameters in the table plus iCount, hHalf and fShared. Struct members, array
  // elements and annotations do not count, so adding a parameter to the fixture changes this
  // number.
  EXPECT_EQ(effectDesc.Parameters, 15u);
  EXPECT_EQ(effectDesc.Techniques, 2u);
  EXPECT_EQ(effectDesc.Functions, 1u);
}

TEST_F(ParametersTest, InitialValuesReadBack) {
  BOOL flag = FALSE;
  ASSERT_EQ(effect->GetBool("bFlag", &flag), D3D_OK);
  EXPECT_EQ(flag, TRUE);
  INT count = 0;
  ASSERT_EQ(effect->GetInt("iCount", &count), D3D_OK);
  EXPECT_EQ(count, -3);
  EXPECT_EQ(Floats("hHalf", 1), std::vector<float>{0.5f});
  EXPECT_EQ(Floats("fValue", 1), std::vector<float>{1.25f});
  // The parameter holds ints; reading it as floats converts the values, it does not reinterpret
  // their bits.
  EXPECT_EQ(Floats("iPair", 2), (std::vector<float>{4, 5}));
  EXPECT_EQ(Floats("vDirection", 3), (std::vector<float>{0, -1, 0}));
  EXPECT_EQ(Floats("aColors", 8), (std::vector<float>{1, 0, 0, 1, 0, 1, 0, 1}));
  // A struct reads as one flat run of floats in member order: four for the first member, then the
  // 8 of `power`.
  EXPECT_EQ(Floats("material", 5), (std::vector<float>{0.5f, 0.5f, 0.5f, 1, 8}));
  // Matrices come back as D3DXMATRIX rows, the unused part zero.
  Matrix m{};
  ASSERT_EQ(effect->GetMatrix("mSmall", m.out()), D3D_OK);
  // The 2x3 matrix fills the left of the first two rows, and column storage does not show in the
  // result. Only those 8 floats are compared.
  EXPECT_EQ(std::vector<float>(m.m, m.m + 8), (std::vector<float>{1, 2, 3, 0, 4, 5, 6, 0}));
  ASSERT_EQ(effect->GetMatrixTranspose("mRows", m.out()), D3D_OK);
  // The 3x2 matrix has the rows 1 2, 3 4 and 5 6, so its transpose starts with 1 3 5 and 2 4 6,
  // each padded with a zero.
  EXPECT_EQ(std::vector<float>(m.m, m.m + 8), (std::vector<float>{1, 3, 5, 0, 2, 4, 6, 0}));
  LPCSTR name = nullptr;
  ASSERT_EQ(effect->GetString("sName", &name), D3D_OK);
  EXPECT_STREQ(name, "glossy");
  ASSERT_EQ(effect->SetString("sName", "matte"), D3D_OK);
  // Fetched again after SetString, because the earlier pointer belongs to the old value.
  ASSERT_EQ(effect->GetString("sName", &name), D3D_OK);
  EXPECT_STREQ(name, "matte");
  // Conversions between the component types.
  ASSERT_EQ(effect->SetFloat("iCount", 7.9f), D3D_OK);
  ASSERT_EQ(effect->GetInt("iCount", &count), D3D_OK);
  EXPECT_EQ(count, 7);
  ASSERT_EQ(effect->SetInt("bFlag", 0), D3D_OK);
  ASSERT_EQ(effect->GetBool("bFlag", &flag), D3D_OK);
  EXPECT_EQ(flag, FALSE);
}

TEST_F(ParametersTest, AnnotationsOfParametersTechniquesAndPasses) {
  D3DXHANDLE value = effect->GetParameterByName(nullptr, "fValue");
  // Annotations are indexed from 0, so with three of them index 2, read below, is the last.
  EXPECT_EQ(Desc(value).Annotations, 3u);
  LPCSTR text = nullptr;
  ASSERT_EQ(effect->GetString(effect->GetAnnotationByName(value, "UIName"), &text), D3D_OK);
  EXPECT_STREQ(text, "Value");
  float max = 0;
  ASSERT_EQ(effect->GetFloat(effect->GetAnnotation(value, 2), &max), D3D_OK);
  EXPECT_EQ(max, 1.5f);
  // An annotation is described like a parameter and is told apart by this flag.
  EXPECT_EQ(Desc(effect->GetAnnotation(value, 0)).Flags, static_cast<DWORD>(D3DX_PARAMETER_ANNOTATION));
  // A name works in place of the object's handle too.
  INT levels = 0;
  ASSERT_EQ(effect->GetInt(effect->GetAnnotationByName("tBase", "Levels"), &levels), D3D_OK);
  EXPECT_EQ(levels, 3);

  D3DXHANDLE technique = effect->GetTechniqueByName("Annotated");
  ASSERT_EQ(effect->GetString(effect->GetAnnotationByName(technique, "Purpose"), &text), D3D_OK);
  EXPECT_STREQ(text, "tests");
  D3DXHANDLE pass = effect->GetPassByName(technique, "First");
  float weight = 0;
  ASSERT_EQ(effect->GetFloat(effect->GetAnnotationByName(pass, "Weight"), &weight), D3D_OK);
  EXPECT_EQ(weight, 0.25f);
  // The pass has one annotation, and an index past the end gives null instead of an error code.
  EXPECT_EQ(effect->GetAnnotation(pass, 1), nullptr);
}

TEST_F(ParametersTest, NamesStandInForHandlesEverywhere) {
  D3DXHANDLE material = effect->GetParameterByName(nullptr, "material");
  D3DXHANDLE power = effect->GetParameterByName(material, "power");
  ASSERT_NE(power, nullptr);
  // A dotted path leads to the very same handle as looking up the struct and then its member, so
  // handles can be compared directly.
  EXPECT_EQ(effect->GetParameterByName(nullptr, "material.power"), power);
  EXPECT_EQ(effect->GetParameter(material, 1), power);
  EXPECT_EQ(effect->GetParameterByName(nullptr, "aColors[1]"), effect->GetParameterElement("aColors", 1));
  // The array has two elements, so 2 is the first index out of range.
  EXPECT_EQ(effect->GetParameterElement("aColors", 2), nullptr);
  // The fixture spells the semantic in capitals, so this lookup ignores case.
  EXPECT_EQ(effect->GetParameterBySemantic(nullptr, "direction"), effect->GetParameterByName(nullptr, "vDirection"));
  // Written by name and read back through the handle, which shows that both reach the same
  // storage.
  ASSERT_EQ(effect->SetFloat("material.power", 16), D3D_OK);
  float read = 0;
  ASSERT_EQ(effect->GetFloat(power, &read), D3D_OK);
  EXPECT_EQ(read, 16);
  const Vector green{{0, 1, 0, 1}};
  ASSERT_EQ(effect->SetVector("aColors[1]", green.get()), D3D_OK);
  EXPECT_EQ(Floats("aColors", 8), (std::vector<float>{1, 0, 0, 1, 0, 1, 0, 1}));
  // An unknown name and a setter that does not fit the parameter's type are both refused with the
  // same code; a float scalar takes neither a matrix nor a texture.
  EXPECT_EQ(effect->SetFloat("noSuchParameter", 1), D3DERR_INVALIDCALL);
  EXPECT_EQ(effect->SetMatrix("fValue", Counting().get()), D3DERR_INVALIDCALL);
  EXPECT_EQ(effect->SetTexture("fValue", nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(effect->SetTechnique("Second"), D3D_OK);
  EXPECT_EQ(effect->GetCurrentTechnique(), effect->GetTechniqueByName("Second"));
  EXPECT_EQ(effect->SetTechnique("Third"), D3DERR_INVALIDCALL);
}

TEST_F(EffectTest, MatrixArraysByValueByPointerAndTransposed) {
  ASSERT_EQ(FromText("float4x4 bones[3];\nfloat3x4 small[2];\n"), D3D_OK) << errors;
  Matrix m[3] = {Counting(), Counting(), Counting()};
  // The second matrix becomes 101 to 116, which sets it apart from the other two, both 1 to 16.
  for (int i = 0; i < 16; ++i) m[1].m[i] += 100;
  // Writes only the first two of the three elements; the third is set on its own below.
  ASSERT_EQ(effect->SetMatrixArray("bones", m[0].get(), 2), D3D_OK);
  // With a count of 1 only the first pointer is used, so bones[2] receives m[1]. The later check
  // of back[2] would also notice if the refused call with four matrices had written anything,
  // since it would have put 1 to 16 there.
  const D3DXMATRIX* pointers[3] = {m[1].get(), m[0].get(), m[1].get()};
  ASSERT_EQ(effect->SetMatrixPointerArray("bones[2]", pointers, 1), D3D_OK);
  EXPECT_EQ(effect->SetMatrixArray("bones", m[0].get(), 4), D3DERR_INVALIDCALL);  // more than it holds
  Matrix back[3] = {};
  D3DXMATRIX* out[3] = {back[0].out(), back[1].out(), back[2].out()};
  ASSERT_EQ(effect->GetMatrixPointerArray("bones", out, 3), D3D_OK);
  EXPECT_EQ(std::vector<float>(back[1].m, back[1].m + 16), std::vector<float>(m[1].m, m[1].m + 16));
  EXPECT_EQ(std::vector<float>(back[2].m, back[2].m + 16), std::vector<float>(m[1].m, m[1].m + 16));
  // Going in, the transpose turns the columns of the input into the rows of the parameter, and
  // with three rows the fourth column is lost. Row 0 goes in as 1, 2, 3, 4 and comes back as 1, 2,
  // 3, 0.
  ASSERT_EQ(effect->SetMatrixTransposeArray("small", m[0].get(), 2), D3D_OK);
  ASSERT_EQ(effect->GetMatrixTransposeArray("small", back[0].out(), 2), D3D_OK);
  // A 3x4 keeps three rows: transposed in and out gives the first three columns back.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(back[0].m[r * 4 + c], c < 3 ? m[0].m[r * 4 + c] : 0) << r << "," << c;
}

TEST_F(ParametersTest, TechniquesPassesAndFunctions) {
  D3DXHANDLE second = effect->GetTechnique(1);
  D3DXTECHNIQUE_DESC desc{};
  ASSERT_EQ(effect->GetTechniqueDesc(second, &desc), D3D_OK);
  EXPECT_STREQ(desc.Name, "Second");
  EXPECT_EQ(desc.Passes, 2u);
  D3DXPASS_DESC pass{};
  ASSERT_EQ(effect->GetPassDesc(effect->GetPass(second, 0), &pass), D3D_OK);
  // A pass declared without a name reports null, and so does a shader the pass does not set.
  EXPECT_EQ(pass.Name, nullptr);
  EXPECT_NE(pass.pVertexShaderFunction, nullptr);
  EXPECT_EQ(pass.pPixelShaderFunction, nullptr);
  ASSERT_EQ(effect->GetPassDesc(effect->GetPassByName(second, "Other"), &pass), D3D_OK);
  EXPECT_EQ(pass.pVertexShaderFunction, nullptr);
  // The shader variable's pass uses the variable's compiled shader.
  ASSERT_EQ(effect->GetPassDesc(effect->GetPass("Annotated", 0), &pass), D3D_OK);
  EXPECT_NE(pass.pVertexShaderFunction, nullptr);
  // GetVertexShader adds a reference for the caller, which is why it is released below. Leaving
  // that out would keep the shader alive after the effect.
  IDirect3DVertexShader9* shader = nullptr;
  ASSERT_EQ(effect->GetVertexShader("vsVariable", &shader), D3D_OK);
  ASSERT_NE(shader, nullptr);
  shader->Release();
  D3DXFUNCTION_DESC function{};
  ASSERT_EQ(effect->GetFunctionDesc(effect->GetFunctionByName("VS"), &function), D3D_OK);
  EXPECT_STREQ(function.Name, "VS");
  EXPECT_EQ(effect->GetFunction(1), nullptr);
  UINT passes = 0;
  ASSERT_EQ(effect->SetTechnique(second), D3D_OK);
  ASSERT_EQ(effect->Begin(&passes, 0), D3D_OK);
  // Begin reports the pass count of the technique just selected, so the valid indices are 0 and 1
  // and BeginPass(2) is refused.
  EXPECT_EQ(passes, 2u);
  EXPECT_EQ(effect->BeginPass(2), D3DERR_INVALIDCALL);
  EXPECT_EQ(effect->BeginPass(1), D3D_OK);
  EXPECT_EQ(effect->BeginPass(0), D3DERR_INVALIDCALL);  // a pass is open
  EXPECT_EQ(effect->EndPass(), D3D_OK);
  EXPECT_EQ(effect->End(), D3D_OK);
  // The End above closed the Begin, so a second one has nothing to end and fails.
  EXPECT_EQ(effect->End(), D3DERR_INVALIDCALL);
}

TEST_F(ParametersTest, ValidTechniquesAndUsedParameters) {
  D3DXHANDLE found = nullptr;
  // Null starts the search at the first technique. Passing a technique continues with the one
  // after it, so the same variable can serve as both input and output.
  ASSERT_EQ(effect->FindNextValidTechnique(nullptr, &found), D3D_OK);
  EXPECT_EQ(found, effect->GetTechnique(0));
  ASSERT_EQ(effect->FindNextValidTechnique(found, &found), D3D_OK);
  EXPECT_EQ(found, effect->GetTechnique(1));
  EXPECT_EQ(effect->ValidateTechnique("Second"), D3D_OK);
  // Use is judged per technique, so a parameter that exists in the effect can still be unused by
  // the one named here.
  EXPECT_TRUE(effect->IsParameterUsed("fValue", "Second"));
  EXPECT_FALSE(effect->IsParameterUsed("vDirection", "Second"));
}

}  // namespace
}  // namespace effect_test
