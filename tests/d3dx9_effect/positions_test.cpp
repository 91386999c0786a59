// Every compiler message names the file, line and column of the text as
// written, whatever stands before it: structs of several lines (written
// again, padded, when a parameter holds one), conditional blocks taken and
// skipped, includes, macros defined or called over several lines, #line,
// CRLF line ends.
#include "effect_fixture.h"

#include <cstring>
#include <map>

namespace effect_test {
namespace {

// Checks that the position in an effect compiler message matches the source as typed, by compiling
// texts with a deliberate error and comparing the first message line exactly. The first test walks
// a table of texts compiled from memory, where the file is called "memory". The second hands the
// compiler an include handler, so that the error can lie on either side of an #include. Texts are
// glued together from one-line pieces that each end in a newline, so adding a piece before the
// error moves the expected line by one, and adding it after the error moves nothing.
constexpr const char* kTechnique =
    "technique T { pass { VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(); } }\n";
constexpr const char* kVs = "float4 VS(float4 p : POSITION) : POSITION { return p; }\n";

// Include files served from memory, named as written.
class MemoryInclude final : public ID3DXInclude {
 public:
  explicit MemoryInclude(std::map<std::string, std::string> files) : files_(std::move(files)) {}
  // The name must equal a map key exactly; no path is joined or searched. The caller receives a
  // pointer into the stored string, not a copy, so this object must outlive the compile and the
  // map must not change meanwhile.
  HRESULT WINAPI Open(D3DXINCLUDE_TYPE, LPCSTR name, LPCVOID, LPCVOID* data, UINT* bytes) override {
    const auto found = files_.find(name);
    // Both outputs are left untouched here, so the caller can go by the result alone.
    if (found == files_.end()) return E_FAIL;
    *data = found->second.data();
    *bytes = static_cast<UINT>(found->second.size());
    return S_OK;
  }
  // Nothing is freed because Open allocated nothing; the strings belong to the map.
  HRESULT WINAPI Close(LPCVOID) override { return S_OK; }

 private:
  std::map<std::string, std::string> files_;
};

// Expects text with bare \n ends, since an existing \r\n would gain a second \r. The added
// character sits at the end of a line, so expected lines and columns stay those of the original
// text.
std::string WithCrlf(const std::string& text) {
  std::string out;
  // Both arms are built as std::string because a character and a two-character literal have no
  // common type for the conditional.
  for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

// One source that must fail to compile, with the message it must give. The message holds no
// newline, because the test cuts the compiler's text at the first one before comparing.
struct Layout {
  const char* what;
  std::string text;
  std::string message;  // the first line of the messages
};

const std::string kStructs =
    "struct VS_INPUT {\n"           // 1
    "  float4 pos : POSITION;\n"    // 2
    "  float3 normal : NORMAL;\n"   // 3
    "};\n"                          // 4
    "struct VS_OUTPUT {\n"          // 5
    "  float4 pos : POSITION;\n"    // 6
    "  float3 colour : TEXCOORD0;\n"  // 7
    "};\n"                          // 8
    "VS_OUTPUT VS(VS_INPUT i) { VS_OUTPUT o; o.pos = i.pos; o.colour = i.normal; return o; }\n"  // 9
    "float4 PS(VS_OUTPUT i) : COLOR {\n"     // 10
    "  return float4(i.colour * q, 1);\n"  // 11
    "}\n" +
    std::string(kTechnique);

const Layout kLayouts[] = {
    {"structs of several lines before the error", kStructs,
     "memory(11,28): error X3004: undeclared identifier 'q'"},
    {"the same with CRLF line ends", WithCrlf(kStructs), "memory(11,28): error X3004: undeclared identifier 'q'"},
    {"a struct a parameter holds, written again padded",
     "struct Light {\n"
     "  float3 dir;\n"
     "  float4 colour;\n"
     "};\n"
     "Light light;\n" +
         std::string(kVs) +
         "float4 PS() : COLOR {\n"
         "  return light.colour * q;\n"  // 8
         "}\n" + kTechnique,
     "memory(8,25): error X3004: undeclared identifier 'q'"},
    {"an error inside a struct a parameter holds",
     "struct Light {\n"
     "  float3 dir;\n"
     "  Missing colour;\n"
     "};\n"
     "Light light;\n",
     "memory(3,3): error X3000: unrecognized identifier 'Missing'"},
    {"a skipped #ifdef block",
     "#ifdef NOT_DEFINED\nfloat4 unused;\n#endif\nfloat4 PS() : COLOR { return q; }\n" + std::string(kVs) + kTechnique,
     "memory(4,30): error X3004: undeclared identifier 'q'"},
    {"a taken #if with its #else",
     "#if 1\nfloat4 c;\n#else\nfloat4 d;\n#endif\nfloat4 PS() : COLOR { return c * q; }\n" + std::string(kVs) +
         kTechnique,
     "memory(6,34): error X3004: undeclared identifier 'q'"},
    {"directives inside a skipped block",
     "#if 0\n#if 1\n#define X 1\n#else\n#endif\nfloat4 unused;\n#endif\nfloat4 PS() : COLOR { return q; }\n" +
         std::string(kVs) + kTechnique,
     "memory(8,30): error X3004: undeclared identifier 'q'"},
    {"a macro defined over several lines, expanded before the error",
     "#define SCALE(x) \\\n  ((x) * 2.0)\nfloat4 PS() : COLOR { return SCALE(1) + q; }\n" + std::string(kVs) +
         kTechnique,
     "memory(3,41): error X3004: undeclared identifier 'q'"},
    {"a macro called over several lines",
     "#define ADD(a, b) ((a) + (b))\nfloat4 PS() : COLOR { return ADD(1,\n  2) + q; }\n" + std::string(kVs) +
         kTechnique,
     "memory(3,8): error X3004: undeclared identifier 'q'"},
    {"an error inside a macro's expansion is where the macro is used",
     "#define BAD (q * 2)\nfloat4 PS() : COLOR {\n  return BAD;\n}\n" + std::string(kVs) + kTechnique,
     "memory(3,10): error X3004: undeclared identifier 'q'"},
    {"an effect error after structs and skipped blocks",
     "struct S {\n  float a;\n};\n#ifdef X\n#endif\ntechnique T {\n  pass { ZEnable = Sideways; }\n}\n",
     "memory(7,20): error X3050: invalid value 'Sideways' for state 'ZEnable'"},
    {"#line renames what follows",
     "#line 100 \"other.fx\"\nfloat4 PS() : COLOR { return q; }\n" + std::string(kVs) + kTechnique,
     "other.fx(100,30): error X3004: undeclared identifier 'q'"},
    {"a compile argument that does not compile",
     std::string(kVs) + "float4 PS(uniform float k) : COLOR { return k; }\n"
                        "technique T {\n  pass {\n    PixelShader = compile ps_2_0 PS(q);\n  }\n}\n",
     "memory(5,34): error X3004: undeclared identifier 'q'"},
    // glslang stands on the token after a swizzle it refuses; the message
    // points at the selector.
    {"a swizzle out of range", "float3 x;\nfloat4 PS() : COLOR {\n  return x.w;\n}\n" + std::string(kVs) + kTechnique,
     "memory(3,12): error X3500: 'w': vector swizzle selection out of range"},
    {"a swizzle out of range before an operator",
     "float3 x;\nfloat4 PS() : COLOR {\n  return x.q + x.xyzz;\n}\n" + std::string(kVs) + kTechnique,
     "memory(3,12): error X3500: 'q': vector swizzle selection out of range"},
    {"a swizzle too long, spaced and followed on the next line",
     "float3 x;\nfloat4 PS() : COLOR {\n  return x . xyzwx\n  ;\n}\n" + std::string(kVs) + kTechnique,
     "memory(3,14): error X3500: 'xyzwx': vector swizzle too long"},
    {"a swizzle of a swizzle", "float3 x;\nfloat4 PS() : COLOR {\n  return x.xw.x;\n}\n" + std::string(kVs) + kTechnique,
     "memory(3,12): error X3500: 'xw': vector swizzle selection out of range"},
    {"a swizzle with a comment after it",
     "float3 x;\nfloat4 PS() : COLOR {\n  return x.w /* c */;\n}\n" + std::string(kVs) + kTechnique,
     "memory(3,12): error X3500: 'w': vector swizzle selection out of range"},
    {"a swizzle from a macro",
     "#define SEL w\nfloat3 x;\nfloat4 PS() : COLOR {\n  return x.SEL;\n}\n" + std::string(kVs) + kTechnique,
     "memory(4,12): error X3500: 'w': vector swizzle selection out of range"},
};

TEST_F(EffectTest, MessagesPointAtTheTextAsWritten) {
  for (const Layout& c : kLayouts) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FromText(c.text), E_FAIL);
    // Only the first message is fixed, so follow-on errors may change freely. If there is no
    // newline, find returns npos and the whole text is compared; the full text is printed on a
    // mismatch.
    EXPECT_EQ(errors.substr(0, errors.find('\n')), c.message) << errors;
  }
}

// The included text must neither shift the line numbers of the including file nor lend its name to
// errors there, and the reverse holds for errors inside it.
TEST_F(EffectTest, MessagesInIncludedFilesNameTheirFileAndLine) {
  const std::string common = "float4 c;\n\nstruct Pair {\n  float a;\n  float b;\n};\n";
  struct Case {
    const char* what;
    std::string common;
    std::string message;
  } cases[] = {
      {"error in the including file after the include", common,
       "memory(2,34): error X3004: undeclared identifier 'q'"},
      {"error in the included file", common + "float4 f() { return r; }\n",
       "common.fxh(7,21): error X3004: undeclared identifier 'r'"},
  };
  // The undeclared q stays in both cases. When the included file has its own undeclared r, that
  // error comes earlier in the text and must be the first one reported.
  const std::string main = "#include \"common.fxh\"\nfloat4 PS() : COLOR { return c * q; }\n" + std::string(kVs) + kTechnique;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryInclude include({{"common.fxh", c.common}});
    ID3DXBuffer* buffer = nullptr;
    // The length is passed without the terminating zero, and the handler lives on the stack of
    // this iteration, past the end of the call.
    EXPECT_EQ(D3DXCreateEffect(device, main.data(), static_cast<UINT>(main.size()), nullptr, &include, 0, nullptr,
                               &effect, &buffer),
              E_FAIL);
    // An assertion rather than an expectation, since the next line dereferences the buffer.
    ASSERT_NE(buffer, nullptr);
    // Copied out before the release, because the buffer owns these characters.
    const std::string text = static_cast<const char*>(buffer->GetBufferPointer());
    buffer->Release();
    EXPECT_EQ(text.substr(0, text.find('\n')), c.message) << text;
  }
}

}  // namespace
}  // namespace effect_test
