// Broken effects: each gives the compiler's message at the right line and
// column, a failure code and no effect.
#include "effect_fixture.h"

#include <new>

namespace effect_test {
namespace {

constexpr const char* kVs = "float4 VS(float4 p : POSITION) : POSITION { return p; }\n";

struct Broken {
  const char* what;
  // The whole source. A std::string carries its own length, so a case can be built by code or hold
  // bytes that are not text.
  std::string text;
  std::string message;  // the first line of the error text
};

TEST_F(EffectTest, BrokenEffectsReportPositionAndCode) {
  const Broken cases[] = {
      {"undeclared name in a shader",
       "float4 VS(float4 p : POSITION) : POSITION {\n  return p * q;\n}\n"
       "technique T { pass { VertexShader = compile vs_2_0 VS(); } }\n",
       "memory(2,14): error X3004: undeclared identifier 'q'"},
      {"syntax error in a shader",
       "float4 VS(float4 p : POSITION) : POSITION {\n  return p +* 2;\n}\n"
       "technique T { pass { VertexShader = compile vs_2_0 VS(); } }\n",
       "memory(2,13): error X3000: syntax error: expected expression"},
      {"unknown state", std::string(kVs) + "technique T {\n  pass {\n    Blorp = 1;\n  }\n}\n",
       "memory(4,5): error X3049: unrecognized state 'Blorp'"},
      {"wrong enumerator", "technique T {\n  pass { ZEnable = Sideways; }\n}\n",
       "memory(2,20): error X3050: invalid value 'Sideways' for state 'ZEnable'"},
      {"state of the wrong type", "float4 v;\ntechnique T { pass { ZEnable = <v>; } }\n",
       "memory(2,22): error X3017: parameter 'v' has the wrong type for state 'ZEnable'"},
      {"compile of a missing function", "technique T { pass { VertexShader = compile vs_2_0 Nowhere(); } }\n",
       "memory(1,52): error X3501: 'Nowhere': entrypoint not found"},
      {"unbalanced braces", "float4 VS(float4 p : POSITION) : POSITION {\n  return p;\n",
       "memory(1,43): error X3000: syntax error: '{' is never closed"},
      {"technique10", std::string(kVs) + "technique10 T { pass { } }\n",
       "memory(2,1): warning X4580: technique10 'T' is skipped: its passes are for Direct3D 10 and 11"},
      {"technique11", std::string(kVs) + "technique11 T { pass { } }\n",
       "memory(2,1): warning X4580: technique11 'T' is skipped: its passes are for Direct3D 10 and 11"},
      {"profile above 3.0", std::string(kVs) + "technique T { pass { VertexShader = compile vs_4_0 VS(); } }\n",
       "memory(2,45): error X3053: profile 'vs_4_0' is not a Direct3D 9 profile; effects compile for vs_1_1 to "
       "vs_3_0 and ps_1_1 to ps_3_0"},
      {"pixel profile for a vertex shader",
       std::string(kVs) + "technique T { pass { VertexShader = compile ps_2_0 VS(); } }\n",
       "memory(2,37): error X3017: profile 'ps_2_0' does not make a vertex shader"},
      {"bad statement in an asm block", "technique T { pass { PixelShader = asm { ps_2_0\n  foo r0\n }; } }\n",
       "memory(2,3): error X2001: unknown instruction 'foo'"},
      {"vertex asm block for the pixel shader", "technique T { pass { PixelShader = asm { vs_2_0 }; } }\n",
       "memory(1,36): error X3017: the asm block does not make a pixel shader"},
      {"initializer of the wrong size", "float4 v = {1, 2, 3};\n",
       "memory(1,10): error X3017: initializer has 3 values where 4 are needed"},
      {"macro error after the define line", "#define TWICE(x) ((x) * 2)\n\nfloat a = TWICE(1, 2);\n",
       "memory(3,11): error X1510: macro 'TWICE' takes 1 arguments, 2 given"},
      {"#error", "#if 1\n#error stop here\n#endif\n", "memory(2,1): error X1000: #error stop here"},
      {"unterminated #if", "#ifdef X\nfloat a;\n", "memory(1,1): error X1000: #if without #endif"},
      {"cut in the middle of a technique", std::string(kVs) + "technique T { pass { VertexShader = compile vs_2",
       "memory(2,45): error X3052: unknown profile 'vs_2'"},
      {"brackets nested without end", "float4 PS() : COLOR { return " + std::string(100000, '(') + "1; }\n",
       "memory(1,285): error X3000: brackets nested more than 256 deep"},
      {"statement without end", [] {
         // This prefix is 43 characters long, so the n-th "+" added below stands at column 42 +
         // 2n. The expected column 8236 is n = 4097, the first operator past the limit of 4096.
         std::string text = "float4 PS() : COLOR { float a = 1; return a";
         for (int i = 0; i < 20000; ++i) text += "+a";
         return text + "; }\n";
       }(),
       "memory(1,8236): error X3000: statement too long: more than 4096 operators"},
      {"#if nested without end", "#if " + std::string(50000, '(') + "1\n#endif\n",
       "memory(1,1): error X1000: invalid #if expression '" + std::string(50000, '(') + "1'"},
      {"#line beyond the largest line number", "#line 99999999999\nfloat a;\n",
       "memory(1,1): error X1000: #line needs a number from 1 to 2147483647"},
      {"#line numbering later lines past the largest", "#line 2147483647\nfloat a;\nfloat b;\n",
       "memory(1,1): error X1000: #line 2147483647 numbers the lines after it past 2147483647"},
      {"state value out of range", "technique T { pass { CullMode = 1e30; } }\n",
       "memory(1,33): error X3050: state 'CullMode' needs a value from -2147483648 to 4294967295"},
      {"state value out of range in a combination", "technique T { pass { CullMode = 1 | -1e30; } }\n",
       "memory(1,37): error X3050: state 'CullMode' needs a value from -2147483648 to 4294967295"},
      // The HLSL front end faults inside its parse on these; the compile
      // still ends with its message, and the cases after them still compile.
      {"conditional with an undeclared branch, returned",
       "float4 PS(float4 c : COLOR0) : COLOR {\n  return c.x > 0 ? c : missing;\n}\n"
       "technique T { pass { PixelShader = compile ps_2_0 PS(); } }\n",
       "memory(2,1): error X3004: undeclared identifier 'missing'"},
      {"conditional with an undeclared branch, passed on",
       "float4 F(float4 v) { return v; }\nfloat4 PS(float4 c : COLOR0) : COLOR {\n  return F(1 ? c : missing);\n}\n"
       "technique T { pass { PixelShader = compile ps_2_0 PS(); } }\n",
       "memory(3,1): error X3004: undeclared identifier 'missing'"},
      {"binary garbage", std::string("\x01\xff\xfe garbage \x7f", 14), "memory(1,1): error X3000: syntax error: unexpected token '\x01'"},
  };
  for (const Broken& c : cases) {
    SCOPED_TRACE(c.what);
    // Failure is expected in the technique10 and technique11 cases too, although the first line of
    // their text is only a warning.
    EXPECT_EQ(FromText(c.text), E_FAIL);
    EXPECT_EQ(effect, nullptr);
    // Just the first line is compared, so further messages may follow it. If the text has no
    // newline, find gives npos and substr takes it whole.
    EXPECT_EQ(errors.substr(0, errors.find('\n')), c.message);
  }
}

TEST_F(EffectTest, ErrorsInIncludedFilesCarryTheirOwnLines) {
  EXPECT_EQ(FromFile("includes_broken.fx"), E_FAIL);
  const std::string file = Fixture("broken_include.fxh");
  // Here the whole text is compared: the position is in the included file, under its full path,
  // and no second error may follow the first.
  EXPECT_EQ(errors, file + "(3,12): error X3000: expected a literal value, found 'bad'\n");
  // The file includes itself, so only the limit on depth ends the reading. The test looks for the
  // message alone and leaves open which line it names.
  EXPECT_EQ(FromFile("includes_itself.fx"), E_FAIL);
  EXPECT_NE(errors.find("error X1508: #include nested too deeply"), std::string::npos) << errors;
}

TEST_F(EffectTest, LastLineNumberIsAccepted) {
  // The directive numbers the line after it, so one following line gets 2147483647, the largest
  // 32-bit signed value, and still fits. The case above with two following lines is the one that
  // fails.
  EXPECT_EQ(FromText("#line 2147483647\nfloat a;\n"), D3D_OK) << errors;
  EXPECT_EQ(FromText("#line 2147483647\nfloat a = b;\n"), E_FAIL);
  EXPECT_EQ(errors.substr(0, errors.find('\n')), "memory(2147483647,11): error X3000: expected a literal value, found 'b'");
}

// One value node per struct member and array element: a short file must not
// ask for more of them than the loader holds.
TEST_F(EffectTest, ParametersTooLargeToHoldAreRefused) {
  // The first two cases multiply out to 16,777,216 and 1,048,576 vectors. In the third no array is
  // too large by itself, as the float4[65536] accepted at the end shows; it is the sum of eight,
  // 524,288, that is refused. The bound therefore has to hold for the effect as a whole and not
  // for each parameter.
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"arrays of structs of arrays", "struct S { float4 a[4096]; };\nS s[4096];\n"},
      {"a million elements", "struct S { float4 a[1024]; };\nS s[1024];\n"},
      {"many large parameters", [] {
         std::string text;
         for (int i = 0; i < 8; ++i) text += "float4 a" + std::to_string(i) + "[65536];\n";
         return text;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FromText(c.text), D3DXERR_INVALIDDATA);
    EXPECT_EQ(effect, nullptr);
    EXPECT_NE(errors.find("error X1100: "), std::string::npos) << errors;
  }
  // Large but within bounds.
  EXPECT_EQ(FromText("float4 big[65536];\n"), D3D_OK) << errors;
}

// Nothing thrown below an entry point reaches the program: an include
// handler that runs out of memory gives E_OUTOFMEMORY.
TEST_F(EffectTest, AllocationFailuresBelowAnEntryPointAreResultCodes) {
  // Open throws instead of returning a failure code, so the exception starts in the caller's own
  // handler and has to be caught on its way out through the library. Close is there because the
  // interface requires it.
  struct ThrowingInclude final : ID3DXInclude {
    HRESULT WINAPI Open(D3DXINCLUDE_TYPE, LPCSTR, LPCVOID, LPCVOID*, UINT*) override { throw std::bad_alloc(); }
    HRESULT WINAPI Close(LPCVOID) override { return S_OK; }
  } include;
  // The #include stands on the first line so that the handler is called. The rest is a valid
  // shader, which leaves the handler as the only cause of failure.
  const std::string text = "#include \"big.fxh\"\nfloat4 PS() : COLOR { return 1; }\n";
  ID3DXBuffer* buffer = nullptr;
  EXPECT_EQ(D3DXCreateEffect(device, text.data(), static_cast<UINT>(text.size()), nullptr, &include, 0, nullptr,
                             &effect, &buffer),
            E_OUTOFMEMORY);
  EXPECT_EQ(effect, nullptr);
  ID3DXBuffer* shader = nullptr;
  // The same source and handler through the second entry point, which has to turn the exception
  // into a code as well.
  EXPECT_EQ(D3DXCompileShader(text.data(), static_cast<UINT>(text.size()), nullptr, &include, "PS", "ps_2_0", 0,
                              &shader, &buffer, nullptr),
            E_OUTOFMEMORY);
  EXPECT_EQ(shader, nullptr);
}

TEST_F(EffectTest, HugeAndEmptyInputsEndCleanly) {
  // 10 MB of declarations and comments: compiled, never a hang or a crash.
  std::string huge;
  huge.reserve(10u << 20);
  // With this 205-character tail each declaration takes about 220 bytes, so 10 MB holds some
  // 47,000 of them, fewer than the 65,536 vectors accepted above. The name is made from the
  // current size, which grows with each line, so no two parameters share one.
  const std::string comment = " // " + std::string(200, '-') + "\n";
  while (huge.size() < (10u << 20)) huge += "float4 v" + std::to_string(huge.size()) + ";" + comment;
  EXPECT_EQ(FromText(huge), D3D_OK) << errors.substr(0, 200);
  // Empty source is a valid effect and not an error. It has no techniques, so there is nothing for
  // Begin to start and it gives D3DERR_INVALIDCALL.
  EXPECT_EQ(FromText(""), D3D_OK);
  D3DXEFFECT_DESC desc{};
  ASSERT_EQ(effect->GetDesc(&desc), D3D_OK);
  EXPECT_EQ(desc.Techniques, 0u);
  EXPECT_EQ(effect->Begin(nullptr, 0), D3DERR_INVALIDCALL);
}

// As in C, the blanks between the argument's tokens become one space.
TEST_F(EffectTest, StringifiedMacroArgumentsKeepTheirText) {
  // The blanks around the argument are dropped altogether; only the run between the two words
  // turns into a single space.
  ASSERT_EQ(FromText("#define NAME(x) #x\nstring s = NAME(  hello   world  );\n"), D3D_OK) << errors;
  LPCSTR text = nullptr;
  ASSERT_EQ(effect->GetString("s", &text), D3D_OK);
  EXPECT_STREQ(text, "hello world");
}

TEST_F(EffectTest, EffectPoolIsRefusedWithText) {
  ID3DXEffectPool* pool = nullptr;
  // Making a pool works; it is passing one to D3DXCreateEffect that is refused. The source is a
  // plain declaration, so the pool is the only reason for the failure.
  ASSERT_EQ(D3DXCreateEffectPool(&pool), D3D_OK);
  ID3DXBuffer* buffer = nullptr;
  const char text[] = "float4 v;";
  EXPECT_EQ(D3DXCreateEffect(device, text, sizeof text - 1, nullptr, nullptr, 0, pool, &effect, &buffer),
            D3DERR_INVALIDCALL);
  // The caller gets the reason as text besides the code, and owns that buffer even though no
  // effect was made, hence the Release below.
  ASSERT_NE(buffer, nullptr);
  EXPECT_NE(std::string(static_cast<const char*>(buffer->GetBufferPointer())).find("effect pools are not supported"),
            std::string::npos);
  buffer->Release();
  pool->Release();
}

}  // namespace
}  // namespace effect_test
