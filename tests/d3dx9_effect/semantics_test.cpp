// The semantics a shader's inputs and outputs carry, against what its
// profile has: a semantic the model does not know is the compiler's located
// error, not a driver's refusal when the effect is created.
#include "effect_fixture.h"

namespace effect_test {
namespace {

// Compiles small effects whose shaders carry particular semantics and checks which ones a profile
// accepts. One table must fail with no effect created and an exact first message; the other must
// compile. This helper writes the technique as a single line placed after the shaders, so it never
// moves an expected position. A null profile leaves that stage out, and the entry points have to
// be named VS and PS and take no arguments. The rejection test ends by putting the same bad shader
// through D3DXCompileShader, without a technique.
std::string Technique(const char* vs, const char* ps) {
  std::string t = "technique T { pass P {";
  if (vs) t += std::string(" VertexShader = compile ") + vs + " VS();";
  if (ps) t += std::string(" PixelShader = compile ") + ps + " PS();";
  return t + " } }\n";
}

constexpr char kPlainVs[] = "float4 VS(float4 p : POSITION) : POSITION { return p; }\n";

// The position is the name of the parameter or struct member: in the first case column 39 is the
// q, not its type or its semantic. A return value has no name, so there the semantic itself is
// marked, at column 34 for NORMAL. A nested member is marked in its own struct's definition, not
// where the outer struct holds it. Indices count from zero, so COLOR2 is the third colour and
// TEXCOORD8 the ninth coordinate; the accepted cases stop at COLOR1 and TEXCOORD7.
TEST_F(EffectTest, SemanticsTheProfileDoesNotKnowAreLocatedErrors) {
  const struct {
    const char* what;
    std::string text;
    std::string message;  // the first line of the error text
  } cases[] = {
      {"vertex input of no usage",
       "float4 VS(float4 p : POSITION, float4 q : MYSTUFF) : POSITION { return p + q; }\n" +
           Technique("vs_2_0", nullptr),
       "memory(1,39): error X4502: invalid vs_2_0 input semantic 'MYSTUFF'"},
      {"a pixel usage as a vertex input",
       "float4 VS(float4 p : POSITION, float2 v : VPOS) : POSITION { return p + v.x; }\n" +
           Technique("vs_3_0", nullptr),
       "memory(1,39): error X4502: invalid vs_3_0 input semantic 'VPOS'"},
      {"third colour out of a 2.0 vertex shader",
       "struct VOut { float4 pos : POSITION; float4 c : COLOR2; };\n"
       "VOut VS(float4 p : POSITION) { VOut o; o.pos = p; o.c = p; return o; }\n" +
           Technique("vs_2_0", nullptr),
       "memory(1,45): error X4502: invalid vs_2_0 output semantic 'COLOR2'"},
      {"ninth texture coordinate out of a 1.1 vertex shader",
       "struct VOut { float4 pos : POSITION; float4 t : TEXCOORD8; };\n"
       "VOut VS(float4 p : POSITION) { VOut o; o.pos = p; o.t = p; return o; }\n" +
           Technique("vs_1_1", nullptr),
       "memory(1,45): error X4502: invalid vs_1_1 output semantic 'TEXCOORD8'"},
      {"an out parameter",
       "void VS(float4 p : POSITION, out float4 o : POSITION, out float4 w : BLENDWEIGHT) { o = p; w = p; }\n" +
           Technique("vs_2_0", nullptr),
       "memory(1,66): error X4502: invalid vs_2_0 output semantic 'BLENDWEIGHT'"},
      {"the return value", "float4 VS(float4 p : POSITION) : NORMAL { return p; }\n" + Technique("vs_2_a", nullptr),
       "memory(1,34): error X4502: invalid vs_2_a output semantic 'NORMAL'"},
      {"the face register before 3.0",
       "float4 PS(float f : VFACE) : COLOR { return f; }\n" + Technique(nullptr, "ps_2_0"),
       "memory(1,17): error X4502: invalid ps_2_0 input semantic 'VFACE'"},
      {"a vertex usage into a 2.0 pixel shader",
       std::string(kPlainVs) + "struct PIn { float4 c : COLOR0; float3 n : NORMAL; };\n"
                               "float4 PS(PIn i) : COLOR { return i.c + i.n.x; }\n" + Technique("vs_2_0", "ps_2_b"),
       "memory(2,40): error X4502: invalid ps_2_b input semantic 'NORMAL'"},
      {"a member of a nested struct",
       "struct Inner { float4 t : TEXCOORD9; };\nstruct VOut { float4 pos : POSITION; Inner inner; };\n"
       "VOut VS(float4 p : POSITION) { VOut o; o.pos = p; o.inner.t = p; return o; }\n" +
           Technique("vs_2_0", nullptr),
       "memory(1,23): error X4502: invalid vs_2_0 output semantic 'TEXCOORD9'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FromText(c.text), E_FAIL);
    // A failed compile must leave no object behind, so there is nothing to release between cases.
    EXPECT_EQ(effect, nullptr);
    // Later messages are not compared, but the full text is shown when the first line differs.
    EXPECT_EQ(errors.substr(0, errors.find('\n')), c.message) << errors;
  }

  // The same check when one function is compiled on its own.
  const char shader[] = "float4 VS(float4 p : POSITION, float4 q : MYSTUFF) : POSITION { return p + q; }\n";
  // Both start as null, so the checks below can tell whether the call filled them in.
  ID3DXBuffer* code = nullptr;
  ID3DXBuffer* messages = nullptr;
  // The shader is an array, so sizeof gives its length with the terminator, which is taken off. No
  // file name is passed, and the message still says "memory".
  EXPECT_EQ(D3DXCompileShader(shader, sizeof shader - 1, nullptr, nullptr, "VS", "vs_2_0", 0, &code, &messages, nullptr),
            E_FAIL);
  EXPECT_EQ(code, nullptr);
  // Stops the test here, because the comparison and the release both use the pointer.
  ASSERT_NE(messages, nullptr);
  // Unlike the loop above, this compares the whole text including its newline, so a second message
  // would fail it.
  EXPECT_EQ(std::string(static_cast<const char*>(messages->GetBufferPointer())),
            "memory(1,39): error X4502: invalid vs_2_0 input semantic 'MYSTUFF'\n");
  messages->Release();
}

// The counterpart of the rejections: NORMAL into a pixel shader and VFACE fail at 2.x but pass at
// 3.0, so the answer depends on the profile and not on the name alone. Names match in any letter
// case, as texcoord7 and position1 show. A whole vertex output struct may be handed to a 2.0 pixel
// shader although it contains POSITION. The last case writes its own technique because it passes
// the value 2 for the uniform k, and Technique only writes empty argument lists.
TEST_F(EffectTest, SemanticsEachProfileKnowsAreAccepted) {
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"every vertex usage, any case, with indices",
       "float4 VS(float4 p : position1, float4 w : BLENDWEIGHT0, float4 i : BlendIndices, float3 n : NORMAL,\n"
       "          float s : PSIZE, float4 t : TEXCOORD15, float3 g : Tangent, float3 b : BINORMAL2,\n"
       "          float f : TESSFACTOR, float4 pt : POSITIONT, float4 c : COLOR3, float fog : FOG,\n"
       "          float d : DEPTH, float4 sm : SAMPLE) : POSITION {\n"
       "  return p + w + i + n.x + s + t + g.x + b.x + f + pt + c + fog + d + sm;\n}\n" +
           Technique("vs_2_0", nullptr)},
      {"what a 1.1 vertex shader writes",
       "struct VOut { float4 pos : POSITION0; float s : PSIZE; float f : FOG; float4 c0 : COLOR0; float4 c1 : COLOR1;\n"
       "  float4 t0 : TEXCOORD; float4 t7 : texcoord7; };\n"
       "VOut VS(float4 p : POSITION) { VOut o; o.pos = p; o.s = 1; o.f = 1; o.c0 = p; o.c1 = p; o.t0 = p; o.t7 = p;\n"
       "  return o; }\n" +
           Technique("vs_1_1", nullptr)},
      {"what 2.0 pixel shaders read",
       std::string(kPlainVs) + "float4 PS(float4 c : COLOR1, float4 t : TEXCOORD7) : COLOR { return c + t; }\n" +
           Technique("vs_2_0", "ps_2_0")},
      {"the vertex output struct handed whole to a 2.0 pixel shader",
       "struct VOut { float4 pos : POSITION; float2 uv : TEXCOORD0; };\n"
       "VOut VS(float4 p : POSITION) { VOut o; o.pos = p; o.uv = p.xy; return o; }\n"
       "float4 PS(VOut i) : COLOR { return i.uv.xyxy; }\n" +
           Technique("vs_2_0", "ps_2_0")},
      {"any usage between 3.0 shaders, and the face and position registers",
       "struct VOut { float4 pos : POSITION; float3 n : NORMAL; float4 c : COLOR5; };\n"
       "VOut VS(float4 p : POSITION) { VOut o; o.pos = p; o.n = p.xyz; o.c = p; return o; }\n"
       "float4 PS(float3 n : NORMAL, float4 c : COLOR5, float face : VFACE, float2 at : VPOS) : COLOR {\n"
       "  return float4(n, 1) + c + face + at.x;\n}\n" +
           Technique("vs_3_0", "ps_3_0")},
      {"uniform parameters carry no semantic",
       "float4 VS(float4 p : POSITION, uniform float k) : POSITION { return p * k; }\n"
       "technique T { pass P { VertexShader = compile vs_2_0 VS(2); } }\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The compiler's messages are printed on failure, since the result code alone would not say
    // which semantic was refused.
    EXPECT_EQ(FromText(c.text), D3D_OK) << errors;
  }
}

}  // namespace
}  // namespace effect_test
