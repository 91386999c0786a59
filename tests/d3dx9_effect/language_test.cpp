// The effect language beyond plain parameters: macros and includes from
// the caller, compile arguments, int and bool parameters in float
// registers, states written as literals, enumerators and references.
#include "effect_fixture.h"

#include <climits>
#include <cstring>
#include <fstream>
#include <map>

namespace effect_test {
namespace {

using Registers = std::array<float, 4>;

// Direct3D passes float render states as the raw bits of the float in a DWORD. Copying the bytes
// keeps the pattern, 0x3F000000 for 0.5, where a cast would turn 0.5 into 0.
DWORD FloatBits(float f) {
  DWORD bits;
  std::memcpy(&bits, &f, 4);
  return bits;
}

TEST_F(EffectTest, StatesTakeLiteralsEnumeratorsAndReferences) {
  ASSERT_EQ(FromFile("language.fx"), D3D_OK) << errors;
  IDirect3DTexture9* lookup = nullptr;
  ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &lookup, nullptr), D3D_OK);
  ASSERT_EQ(effect->SetTexture("tLookup", lookup), D3D_OK);
  ASSERT_EQ(effect->Begin(nullptr, D3DXFX_DONOTSAVESTATE), D3D_OK);
  ASSERT_EQ(effect->BeginPass(0), D3D_OK);
  struct RenderCase {
    D3DRENDERSTATETYPE state;
    DWORD value;
  };
  // Every value is compared as the DWORD the device stores. The colour mask combines red, green
  // and blue, 1 | 2 | 4 = 7, so alpha writes must be off.
  const RenderCase render[] = {
      {D3DRS_ALPHABLENDENABLE, TRUE},
      {D3DRS_CULLMODE, D3DCULL_CCW},
      {D3DRS_ALPHAREF, 0x40},
      {D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_GREEN | D3DCOLORWRITEENABLE_BLUE},
      {D3DRS_FOGSTART, FloatBits(0.5f)},
  };
  for (const RenderCase& c : render) {
    DWORD value = 0;
    device->GetRenderState(c.state, &value);
    EXPECT_EQ(value, c.value) << "render state " << c.state;
  }
  DWORD value = 0;
  device->GetTextureStageState(1, D3DTSS_COLOROP, &value);
  EXPECT_EQ(value, static_cast<DWORD>(D3DTOP_SELECTARG1));
  device->GetSamplerState(2, D3DSAMP_MINFILTER, &value);
  EXPECT_EQ(value, static_cast<DWORD>(D3DTEXF_ANISOTROPIC));
  device->GetSamplerState(4, D3DSAMP_ADDRESSU, &value);
  EXPECT_EQ(value, static_cast<DWORD>(D3DTADDRESS_CLAMP));
  // The same texture is expected on two stages, so each state that names tLookup has to bind it
  // separately.
  for (DWORD stage : {3u, 4u}) {
    IDirect3DBaseTexture9* bound = nullptr;
    device->GetTexture(stage, &bound);
    EXPECT_EQ(bound, lookup) << "stage " << stage;
    if (bound) bound->Release();
  }
  // A referenced parameter changed inside the pass moves its state along.
  ASSERT_EQ(effect->SetBool("bBlend", FALSE), D3D_OK);
  // No CommitChanges comes between SetBool and this read: the render state is expected to follow
  // the parameter at once while the pass is open.
  device->GetRenderState(D3DRS_ALPHABLENDENABLE, &value);
  EXPECT_EQ(value, static_cast<DWORD>(FALSE));
  ASSERT_EQ(effect->End(), D3D_OK);
  lookup->Release();
}

// The registers hold floats, so an int is converted by value rather than by bits: -5 must read
// back as -5.0, and a true bool as 1.
TEST_F(EffectTest, IntsAndBoolsArriveAsFloatsAndArgumentsAreBound) {
  ASSERT_EQ(FromFile("language.fx"), D3D_OK) << errors;
  ASSERT_EQ(effect->Begin(nullptr, 0), D3D_OK);
  ASSERT_EQ(effect->BeginPass(0), D3D_OK);
  EXPECT_EQ(VertexRegister(0), (Registers{1, 2, 3, 4}));  // vBase; the arguments are compiled in
  EXPECT_EQ(PixelRegister(0), (Registers{2, 0, 0, 0}));   // iMode
  EXPECT_EQ(PixelRegister(1), (Registers{1, 0, 0, 0}));   // bUseTint
  ASSERT_EQ(effect->SetInt("iMode", -5), D3D_OK);
  EXPECT_EQ(PixelRegister(0), (Registers{-5, 0, 0, 0}));
  ASSERT_EQ(effect->End(), D3D_OK);
}

TEST_F(EffectTest, CallerMacrosAndIncludeHandler) {
  // The include handler supplies the file; the macro overrides the default.
  struct Include final : ID3DXInclude {
    // Hands out a pointer to the member text, which lives as long as the handler. Close therefore
    // has nothing to free and just counts, which lets the test check that every Open was paired.
    HRESULT WINAPI Open(D3DXINCLUDE_TYPE, LPCSTR name, LPCVOID, LPCVOID* data, UINT* bytes) override {
      opened.push_back(name);
      *data = text;
      *bytes = static_cast<UINT>(std::strlen(text));
      return S_OK;
    }
    HRESULT WINAPI Close(LPCVOID) override {
      ++closed;
      return S_OK;
    }
    const char text[32] = "#define COMMON_FACTOR 1\n";
    std::vector<std::string> opened;
    int closed = 0;
  } include;
  std::string source;
  ASSERT_TRUE(std::filesystem::exists(Fixture("language.fx")));
  {
    std::ifstream in(Fixture("language.fx"));
    source.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The list has no count; the pair of null pointers marks its end and must stay last.
  const D3DXMACRO macros[] = {{"TINT", "2"}, {nullptr, nullptr}};
  ID3DXBuffer* buffer = nullptr;
  ASSERT_EQ(D3DXCreateEffect(device, source.data(), static_cast<UINT>(source.size()), macros, &include, 0, nullptr,
                             &effect, &buffer),
            D3D_OK);
  // With nothing to report, the call leaves the buffer pointer null instead of returning an empty
  // buffer, so callers have to test it before reading.
  EXPECT_EQ(buffer, nullptr);
  EXPECT_EQ(include.opened, std::vector<std::string>{"language_common.fxh"});
  EXPECT_EQ(include.closed, 1);
}

// A handler is told which of its files includes the one asked for (the data
// it returned for that file), so it can look names up beside that file; each
// file it opened is closed once, after the whole source was read.
TEST_F(EffectTest, NestedIncludesHandTheHandlerTheIncludingFilesData) {
  struct Include final : ID3DXInclude {
    HRESULT WINAPI Open(D3DXINCLUDE_TYPE, LPCSTR name, LPCVOID parent, LPCVOID* data, UINT* bytes) override {
      const std::string file = name;
      // Any name other than the two known files yields null and makes Open fail, so an unexpected
      // request would fail the load rather than go unnoticed.
      const char* text = file == "outer.fxh" ? outer : file == "inner.fxh" ? inner : nullptr;
      if (!text) return E_FAIL;
      parents.emplace_back(file, parent);
      *data = text;
      *bytes = static_cast<UINT>(std::strlen(text));
      return S_OK;
    }
    HRESULT WINAPI Close(LPCVOID data) override {
      closed.push_back(data);
      return S_OK;
    }
    // The addresses of these two arrays act as the files' identities: Open returns them as data,
    // and the test looks for the same pointers among the parents and in the closed list.
    const char outer[64] = "#include \"inner.fxh\"\nfloat4 vOuter = INNER;\n";
    const char inner[32] = "#define INNER 1\n";
    std::vector<std::pair<std::string, LPCVOID>> parents;
    std::vector<LPCVOID> closed;
  } include;
  const std::string source = "#include \"outer.fxh\"\ntechnique T { pass { } }\n";
  ID3DXBuffer* buffer = nullptr;
  ASSERT_EQ(D3DXCreateEffect(device, source.data(), static_cast<UINT>(source.size()), nullptr, &include, 0, nullptr,
                             &effect, &buffer),
            D3D_OK);
  ASSERT_EQ(include.parents.size(), 2u);
  EXPECT_EQ(include.parents[0].first, "outer.fxh");
  // The main source was not opened through the handler, so its include must not be attributed to
  // outer's data. The exact parent value is left unspecified.
  EXPECT_NE(include.parents[0].second, static_cast<LPCVOID>(include.outer));
  EXPECT_EQ(include.parents[1], (std::pair<std::string, LPCVOID>{"inner.fxh", include.outer}));
  EXPECT_EQ(include.closed.size(), 2u);
  // Two closes in total and one for each pointer mean that nothing was closed twice or left open.
  // Counting keeps the test independent of the order in which they are closed.
  EXPECT_EQ(std::count(include.closed.begin(), include.closed.end(), static_cast<LPCVOID>(include.outer)), 1);
  EXPECT_EQ(std::count(include.closed.begin(), include.closed.end(), static_cast<LPCVOID>(include.inner)), 1);
}

// A float parameter is read as a whole number where a state needs one; a
// value no DWORD holds is saturated and the pass says so.
TEST_F(EffectTest, StateFromAnOutOfRangeFloatIsSaturatedAndReported) {
  ASSERT_EQ(FromText("float f = -3e9;\nfloat g = 2;\n"
                     "technique T { pass { CullMode = <f>; ZFunc = <g>; } }\n"),
            D3D_OK)
      << errors;
  ASSERT_EQ(effect->Begin(nullptr, D3DXFX_DONOTSAVESTATE), D3D_OK);
  // The error reports the value that did not fit, yet the pass is open. -3e9 lies below the lowest
  // 32-bit integer, -2147483648, so the state receives that limit's bit pattern, 0x80000000.
  EXPECT_EQ(effect->BeginPass(0), D3DERR_INVALIDCALL);
  DWORD value = 0;
  device->GetRenderState(D3DRS_CULLMODE, &value);
  EXPECT_EQ(value, 0x80000000u);
  device->GetRenderState(D3DRS_ZFUNC, &value);
  EXPECT_EQ(value, 2u);  // the other states still applied
  // The upper limit is that of an unsigned DWORD, not of an int: 1e30 becomes 0xFFFFFFFF. Negative
  // values saturate at the signed minimum instead.
  ASSERT_EQ(effect->SetFloat("f", 1e30f), D3D_OK);
  EXPECT_EQ(effect->CommitChanges(), D3DERR_INVALIDCALL);
  device->GetRenderState(D3DRS_CULLMODE, &value);
  EXPECT_EQ(value, 0xFFFFFFFFu);
  // A value in range makes the next commit succeed, so the error belongs to a single call and does
  // not stick to the effect.
  ASSERT_EQ(effect->SetFloat("f", 3), D3D_OK);
  EXPECT_EQ(effect->CommitChanges(), D3D_OK);
  ASSERT_EQ(effect->EndPass(), D3D_OK);
  ASSERT_EQ(effect->End(), D3D_OK);
  INT i = 0;
  // GetInt saturates at the same lower limit, but reports success where applying the pass reported
  // an error.
  ASSERT_EQ(effect->SetFloat("f", -3e9f), D3D_OK);
  ASSERT_EQ(effect->GetInt("f", &i), D3D_OK);
  EXPECT_EQ(i, INT_MIN);
}

TEST_F(EffectTest, LightStatesAreAcceptedWithAWarning) {
  ASSERT_EQ(FromText("technique T {\n  pass { LightEnable[0] = TRUE; MaterialPower = 8; }\n}\n"), D3D_OK);
  // The whole text is compared, so MaterialPower must produce no message of its own. The position
  // is that of LightEnable, after the nine characters "  pass { ".
  EXPECT_EQ(errors,
            "memory(2,10): warning X3055: state 'LightEnable' is kept but not applied: the device has no "
            "fixed-function lights\n");
  // Flags of 0 make Begin save the device state. The last check needs that, since End can put the
  // old material back only if it was saved.
  ASSERT_EQ(effect->Begin(nullptr, 0), D3D_OK);
  ASSERT_EQ(effect->BeginPass(0), D3D_OK);
  D3DMATERIAL9 material{};
  ASSERT_EQ(device->GetMaterial(&material), D3D_OK);
  EXPECT_EQ(material.Power, 8.0f);
  ASSERT_EQ(effect->End(), D3D_OK);
  ASSERT_EQ(device->GetMaterial(&material), D3D_OK);
  EXPECT_EQ(material.Power, 0.0f);  // restored
}

// The matrix m carries no layout keyword, so the flag alone decides. The caller sets the same
// matrix both times; register 0 receives its first row, 1, 2, 3, 4, with the flag and its first
// column, 1, 5, 9, 13, without.
TEST_F(EffectTest, PackMatrixRowMajorFlagChangesTheDefaultLayout) {
  const std::string text =
      "float4x4 m;\nfloat4 VS(float4 p : POSITION) : POSITION { return mul(p, m); }\n"
      "technique T { pass { VertexShader = compile vs_2_0 VS(); } }\n";
  for (DWORD flags : {0u, static_cast<DWORD>(D3DXSHADER_PACKMATRIX_ROWMAJOR)}) {
    SCOPED_TRACE(flags);
    ASSERT_EQ(FromText(text, flags), D3D_OK) << errors;
    ASSERT_EQ(effect->SetMatrix("m", Counting().get()), D3D_OK);
    ASSERT_EQ(effect->Begin(nullptr, 0), D3D_OK);
    ASSERT_EQ(effect->BeginPass(0), D3D_OK);
    EXPECT_EQ(VertexRegister(0), flags ? (Registers{1, 2, 3, 4}) : (Registers{1, 5, 9, 13}));
    D3DXPARAMETER_DESC desc{};
    effect->GetParameterDesc("m", &desc);
    // The reported class must agree with the register layout, because callers use it to tell how
    // the matrix is stored.
    EXPECT_EQ(desc.Class, flags ? D3DXPC_MATRIX_ROWS : D3DXPC_MATRIX_COLUMNS);
    ASSERT_EQ(effect->End(), D3D_OK);
  }
}

}  // namespace
}  // namespace effect_test
