// Assembled shaders (D3DXAssembleShader) drawn on the GL driver and read
// back: 1.x, 2.0 and 3.0 pairs, each model's own way of reaching its
// inputs, constants and textures, flow control, and assembled stages linked
// with compiled ones by usage.
#include <d3dx9.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gl_device_fixture.h"
#include "hlsl_container.h"

namespace gl_test {
namespace {

constexpr UINT kSize = 64;

struct Vertex {
  float x, y, z;
  D3DCOLOR colour;
  float u, v;
};

// The whole target: D3D's top row has v = 0.
const Vertex kQuad[4] = {{-1, 1, 0.5f, 0xFF40C0FF, 0, 0},
                         {1, 1, 0.5f, 0xFF40C0FF, 1, 0},
                         {1, -1, 0.5f, 0xFF40C0FF, 1, 1},
                         {-1, -1, 0.5f, 0xFF40C0FF, 0, 1}};

bool Near(std::uint32_t a, std::uint32_t b) {
  for (int shift = 0; shift < 24; shift += 8)
    if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 2) return false;
  return true;
}

class GlAsmTest : public GlDeviceTest {
 protected:
  void SetUp() override {
    GlDeviceTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_EQ(CreateDevice(WindowedParams(kSize, kSize)), D3D_OK);
    const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                          {0, 12, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
                                          {0, 16, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
                                          D3DDECL_END()};
    ASSERT_EQ(device_->CreateVertexDeclaration(elements, &declaration_), D3D_OK);
    device_->SetVertexDeclaration(declaration_);
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  }

  void TearDown() override {
    for (IUnknown* object : std::initializer_list<IUnknown*>{vertexShader_, pixelShader_, declaration_, texture_})
      if (object != nullptr) object->Release();
    GlDeviceTest::TearDown();
  }

  static std::vector<DWORD> Assemble(const char* source) {
    LPD3DXBUFFER shader = nullptr;
    LPD3DXBUFFER errors = nullptr;
    const HRESULT hr = D3DXAssembleShader(source, static_cast<UINT>(std::strlen(source)), nullptr, nullptr, 0, &shader,
                                          &errors);
    EXPECT_EQ(hr, D3D_OK) << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "");
    if (errors) errors->Release();
    if (shader == nullptr) return {};
    const DWORD* words = static_cast<const DWORD*>(shader->GetBufferPointer());
    std::vector<DWORD> out(words, words + shader->GetBufferSize() / 4);
    shader->Release();
    return out;
  }

  void UseShaders(const std::vector<DWORD>& vertex, const std::vector<DWORD>& pixel) {
    ASSERT_FALSE(vertex.empty());
    ASSERT_FALSE(pixel.empty());
    ASSERT_EQ(device_->CreateVertexShader(vertex.data(), &vertexShader_), D3D_OK);
    ASSERT_EQ(device_->CreatePixelShader(pixel.data(), &pixelShader_), D3D_OK);
    device_->SetVertexShader(vertexShader_);
    device_->SetPixelShader(pixelShader_);
  }

  std::vector<std::uint32_t> Draw() {
    EXPECT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
    EXPECT_EQ(device_->BeginScene(), D3D_OK);
    EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, kQuad, sizeof(Vertex)), D3D_OK);
    EXPECT_EQ(device_->EndScene(), D3D_OK);
    std::vector<std::uint32_t> pixels = ReadBackBuffer();
    EXPECT_EQ(pixels.size(), static_cast<size_t>(kSize * kSize));
    pixels.resize(kSize * kSize);
    return pixels;
  }

  static std::uint32_t At(const std::vector<std::uint32_t>& pixels, int x, int y) {
    return pixels[static_cast<size_t>(y) * kSize + x] & 0xFFFFFFu;
  }

  // A 2x2 texture: red, green on the top row; blue, white below.
  void MakeTexture() {
    ASSERT_EQ(device_->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture_, nullptr), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture_->LockRect(0, &locked, nullptr, 0), D3D_OK);
    const DWORD rows[2][2] = {{0xFFFF0000, 0xFF00FF00}, {0xFF0000FF, 0xFFFFFFFF}};
    for (int y = 0; y < 2; ++y) std::memcpy(static_cast<char*>(locked.pBits) + y * locked.Pitch, rows[y], 8);
    texture_->UnlockRect(0);
    device_->SetTexture(0, texture_);
    device_->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    device_->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
  }

  IDirect3DVertexDeclaration9* declaration_ = nullptr;
  IDirect3DVertexShader9* vertexShader_ = nullptr;
  IDirect3DPixelShader9* pixelShader_ = nullptr;
  IDirect3DTexture9* texture_ = nullptr;
};

// vs_1_1 places the quad on the top-left quarter with a def and two
// registers the program sets; ps_1_1 tints the colour with a co-issued
// alpha. Pixel 31 is inside and 32 outside only with the half-pixel
// correction and Direct3D's rows.
TEST_F(GlAsmTest, Version1PairDrawsTheTopLeftQuarter) {
  UseShaders(Assemble("vs_1_1\n"
                      "dcl_position v0\n"
                      "dcl_color v1\n"
                      "def c2, 0, 0, 0.5, 1\n"
                      "mad oPos.xy, v0, c1, c0  ; scale and offset\n"
                      "mov oPos.zw, c2\n"
                      "mov oD0, v1\n"),
             Assemble("ps_1_1\n"
                      "mul r0.rgb, v0, c0\n"
                      "+mov r0.a, c0.a\n"));
  const float offset[4] = {-0.5f, 0.5f, 0, 0}, scale[4] = {0.5f, 0.5f, 1, 1};
  device_->SetVertexShaderConstantF(0, offset, 1);
  device_->SetVertexShaderConstantF(1, scale, 1);
  const float tint[4] = {1.0f, 0.5f, 0.0f, 1.0f};
  device_->SetPixelShaderConstantF(0, tint, 1);
  const std::vector<std::uint32_t> pixels = Draw();
  EXPECT_TRUE(Near(At(pixels, 0, 0), 0x406000)) << std::hex << At(pixels, 0, 0);
  EXPECT_TRUE(Near(At(pixels, 31, 31), 0x406000)) << std::hex << At(pixels, 31, 31);
  EXPECT_EQ(At(pixels, 32, 16), 0u);
  EXPECT_EQ(At(pixels, 16, 32), 0u);
}

// ps_2_0 samples the texture with texld at the interpolated coordinates
// and scales it by a register; the four texels land in the four quarters,
// top row first.
TEST_F(GlAsmTest, Version2PairSamplesWithTexld) {
  MakeTexture();
  UseShaders(Assemble("vs_2_0\n"
                      "dcl_position v0\n"
                      "dcl_texcoord v1\n"
                      "mov oPos, v0\n"
                      "mov oT0.xy, v1\n"),
             Assemble("ps_2_0\n"
                      "dcl t0.xy\n"
                      "dcl_2d s0\n"
                      "texld r0, t0, s0\n"
                      "mul r0, r0, c3\n"
                      "mov oC0, r0\n"));
  const float scale[4] = {1.0f, 1.0f, 0.5f, 1.0f};
  device_->SetPixelShaderConstantF(3, scale, 1);
  const std::vector<std::uint32_t> pixels = Draw();
  EXPECT_TRUE(Near(At(pixels, 16, 16), 0xFF0000)) << std::hex << At(pixels, 16, 16);
  EXPECT_TRUE(Near(At(pixels, 48, 16), 0x00FF00)) << std::hex << At(pixels, 48, 16);
  EXPECT_TRUE(Near(At(pixels, 16, 48), 0x000080)) << std::hex << At(pixels, 16, 48);
  EXPECT_TRUE(Near(At(pixels, 48, 48), 0xFFFF80)) << std::hex << At(pixels, 48, 48);
}

// vs_3_0 sums c4..c7 in a loop (relative addressing by aL) and calls a
// subroutine; ps_3_0 picks that sum on the left half and its own def on
// the right with if_lt.
TEST_F(GlAsmTest, Version3PairWithLoopSubroutineAndConditional) {
  UseShaders(Assemble("vs_3_0\n"
                      "dcl_position v0\n"
                      "dcl_position o0\n"
                      "dcl_color o1\n"
                      "dcl_texcoord3 o2\n"
                      "defi i0, 4, 4, 1, 0\n"
                      "def c0, 0, 0, 0, 0\n"
                      "mov r0, c0\n"
                      "loop aL, i0\n"
                      "  add r0, r0, c[aL]\n"
                      "endloop\n"
                      "call l0\n"
                      "mov o1, r0\n"
                      "mov o2, v0\n"
                      "ret\n"
                      "label l0\n"
                      "mov o0, v0\n"
                      "ret\n"),
             Assemble("ps_3_0\n"
                      "dcl_color v0\n"
                      "dcl_texcoord3 v1.xy\n"
                      "def c0, 0, 0, 0, 0\n"
                      "def c1, 0, 0, 1, 1\n"
                      "if_lt v1.x, c0.x\n"
                      "  mov oC0, v0\n"
                      "else\n"
                      "  mov oC0, c1\n"
                      "endif\n"));
  const float parts[4][4] = {{0.25f, 0, 0, 0.25f}, {0.25f, 0.25f, 0, 0.25f}, {0, 0.25f, 0, 0.25f}, {0, 0, 0, 0.25f}};
  device_->SetVertexShaderConstantF(4, &parts[0][0], 4);
  const std::vector<std::uint32_t> pixels = Draw();
  EXPECT_TRUE(Near(At(pixels, 8, 40), 0x808000)) << std::hex << At(pixels, 8, 40);
  EXPECT_TRUE(Near(At(pixels, 56, 8), 0x0000FF)) << std::hex << At(pixels, 56, 8);
}

// Relative addressing beyond c#: vs_3_0 writes o1..o3 through o[aL] in a
// loop (o1 = c1, o2 = c2, o3 = c3, o2 then masked to .y), and ps_3_0 sums
// v[aL + 1] over aL = 0, 1 and adds v0: (0.5, 0.25, 0.75).
TEST_F(GlAsmTest, Version3ReachesOutputsAndInputsThroughTheLoopRegister) {
  UseShaders(Assemble("vs_3_0\n"
                      "dcl_position v0\n"
                      "dcl_position o0\n"
                      "dcl_color o1\n"
                      "dcl_texcoord0 o2\n"
                      "dcl_texcoord1 o3\n"
                      "defi i0, 3, 1, 1, 0\n"
                      "defi i1, 1, 0, 0, 0\n"
                      "def c0, 0, 0, 0, 0\n"
                      "mov o0, v0\n"
                      "loop aL, i0\n"
                      "  mov o[aL], c[aL]\n"
                      "endloop\n"
                      "loop aL, i1\n"
                      "  mov o[aL + 2].y, c0\n"  // o2 = (0.1, 0, 0.2): only its .y cleared
                      "endloop\n"),
             Assemble("ps_3_0\n"
                      "dcl_color v0\n"
                      "dcl_texcoord0 v1\n"
                      "dcl_texcoord1 v2\n"
                      "defi i0, 2, 0, 1, 0\n"
                      "def c0, 0, 0, 0, 0\n"
                      "mov r0, c0\n"
                      "loop aL, i0\n"
                      "  add r0, r0, v[aL + 1]\n"
                      "endloop\n"
                      "add oC0, r0, v0\n"));
  const float registers[3][4] = {{0.4f, 0, 0, 0}, {0.1f, 0.5f, 0.2f, 0}, {0, 0.25f, 0.55f, 0}};
  device_->SetVertexShaderConstantF(1, &registers[0][0], 3);
  const std::vector<std::uint32_t> pixels = Draw();
  EXPECT_TRUE(Near(At(pixels, 20, 20), 0x8040BF)) << std::hex << At(pixels, 20, 20);
}

// Integer and boolean registers the program sets steer rep and if; a
// change reaches the next draw.
TEST_F(GlAsmTest, ProgramSetIntegerAndBooleanRegistersSteerFlowControl) {
  UseShaders(Assemble("vs_2_0\n"
                      "dcl_position v0\n"
                      "def c0, 0, 0, 0, 1\n"
                      "def c1, 0.25, 0, 0, 0\n"
                      "def c2, 0, 0, 1, 0\n"
                      "mov oPos, v0\n"
                      "mov r0, c0\n"
                      "rep i1\n"
                      "  add r0, r0, c1\n"
                      "endrep\n"
                      "if b5\n"
                      "  add r0, r0, c2\n"
                      "endif\n"
                      "mov oD0, r0\n"),
             Assemble("ps_2_0\ndcl v0\nmov oC0, v0\n"));
  const int twice[4] = {2, 0, 0, 0};
  const BOOL on = TRUE;
  device_->SetVertexShaderConstantI(1, twice, 1);
  device_->SetVertexShaderConstantB(5, &on, 1);
  EXPECT_TRUE(Near(At(Draw(), 32, 32), 0x8000FF)) << std::hex << At(Draw(), 32, 32);
  const int four[4] = {4, 0, 0, 0};
  const BOOL off = FALSE;
  device_->SetVertexShaderConstantI(1, four, 1);
  device_->SetVertexShaderConstantB(5, &off, 1);
  EXPECT_TRUE(Near(At(Draw(), 32, 32), 0xFF0000)) << std::hex << At(Draw(), 32, 32);
}

// What each instruction computes, drawn through a pixel shader of its model
// on the constants below and read back (colours saturate at the target).
struct Arithmetic {
  const char* model;
  const char* statements;  // leave the result in r0
  float r, g, b;
};
constexpr const char* kDefs =
    "def c0, 0.2, 0.4, 0.6, 0.8\n"
    "def c1, 0.5, 0.25, 0.125, 1\n"
    "def c2, 2, 4, 0.5, -1\n"
    "def c3, 0.25, 0.5, 0.75, 0\n";
const Arithmetic kArithmetic[] = {
    {"ps_3_0", "add r0, c0, c1", 0.7f, 0.65f, 0.725f},
    {"ps_3_0", "sub r0, c1, c3", 0.25f, 0, 0},
    {"ps_3_0", "mad r0, c0, c2.z, c3", 0.35f, 0.7f, 1},
    {"ps_3_0", "dp3 r0, c0, c1", 0.275f, 0.275f, 0.275f},
    {"ps_3_0", "dp4 r0, c0, c3", 0.7f, 0.7f, 0.7f},
    {"ps_3_0", "rcp r0, c2.y", 0.25f, 0.25f, 0.25f},
    {"ps_3_0", "rsq r0, c2.y", 0.5f, 0.5f, 0.5f},
    {"ps_3_0", "min r0, c0, c1", 0.2f, 0.25f, 0.125f},
    {"ps_3_0", "max r0, c0, c1", 0.5f, 0.4f, 0.6f},
    {"ps_3_0", "exp r0, -c2.x", 0.25f, 0.25f, 0.25f},
    {"ps_3_0", "log r1, c2.y\nmul r0, r1, c3.x", 0.5f, 0.5f, 0.5f},
    {"ps_3_0", "lrp r0, c3, c0, c1", 0.425f, 0.325f, 0.48125f},
    {"ps_3_0", "mul r1, c0, c2.y\nfrc r0, r1", 0.8f, 0.6f, 0.4f},
    {"ps_3_0", "pow r0, c3.y, c2.x", 0.25f, 0.25f, 0.25f},
    {"ps_3_0", "mov r0, c3\ncrs r0.xyz, c1, c0", 0.1f, 0, 0.15f},
    {"ps_3_0", "nrm r0, c3", 0.267f, 0.5345f, 0.8018f},
    {"ps_3_0", "abs r0, -c0", 0.2f, 0.4f, 0.6f},
    {"ps_3_0", "mov r0, c3.w\nsincos r0.xy, c3.w", 1, 0, 0},
    {"ps_3_0", "cmp r0, -c3, c0, c1", 0.5f, 0.25f, 0.125f},
    {"ps_3_0", "dp2add r0, c0, c1, c3.x", 0.45f, 0.45f, 0.45f},
    {"ps_3_0", "mov r0, c3.w\nm3x3 r0.xyz, c3, c0", 0.7f, 0.34375f, 1},
    {"ps_3_0", "mul_sat r0, c2, c3", 0.5f, 1, 0.375f},
    {"ps_3_0", "mul r0, c2_abs.w, c3", 0.25f, 0.5f, 0.75f},
    {"ps_3_0", "setp_gt p0, c0, c1\nmov r0, c3\n(p0) mov r0, c2", 0.25f, 1, 0.5f},
    {"ps_3_0", "defi i0, 10, 0, 0, 0\nmov r0, c3.w\nrep i0\n  add r0, r0, c1.z\n  break_ge r0.x, c3.x\nendrep", 0.25f,
     0.25f, 0.25f},
    {"ps_2_0", "mov r0, c1\nmov r0.yz, c0.yxw", 0.5f, 0.2f, 0.8f},
    {"ps_1_4", "mul_x2 r0, c0, 1-c3", 0.3f, 0.4f, 0.3f},
    {"ps_1_4", "cnd r0, c3, c0, c1", 0.5f, 0.25f, 0.6f},
    {"ps_1_1", "add_d2 r0, c0, c1", 0.35f, 0.325f, 0.3625f},
    {"ps_1_1", "mov r0, c0_bx2\n+mov r0.a, c1", 0, 0, 0.2f},
    {"ps_1_1", "mov r0, c1\nmov r0.a, c3.b\n+mov r0.rgb, r0.a", 1, 1, 1},  // a pair reads what was before it
    // ps_1_x keeps results within [-1, 1] (2 * (0.7, 0.65, 0.725) stops at 1)
    // and reads its constants so (c2 = (2, 4, 0.5) as (1, 1, 0.5)).
    {"ps_1_1", "add r0, c0, c1\nadd r0, r0, r0\nsub r0, r0, c1", 0.5f, 0.75f, 0.875f},
    {"ps_1_1", "mul_x4 r1, -c0, c1.w\nadd r1, r1, c1.w\nadd r0, r1, c1.w", 1, 1, 1},  // -4 c0 stops at -1
    {"ps_1_4", "sub r0, c2, c3", 0.75f, 0.5f, 0},
    {"ps_2_0", "add r0, c0, c1\nadd r0, r0, r0\nsub r0, r0, c1", 0.9f, 1, 1},  // later models do not
};

TEST_F(GlAsmTest, EachInstructionComputesWhatItsModelSays) {
  D3DCAPS9 caps{};
  ASSERT_EQ(device_->GetDeviceCaps(&caps), D3D_OK);
  EXPECT_EQ(caps.PixelShader1xMaxValue, 1.0f);  // the range the ps_1_x rows below are clamped to
  UseShaders(Assemble("vs_2_0\ndcl_position v0\nmov oPos, v0\n"), Assemble("ps_2_0\nmov oC0, c0\n"));
  for (const Arithmetic& c : kArithmetic) {
    SCOPED_TRACE(std::string(c.model) + ": " + c.statements);
    const bool version1 = c.model[3] == '1';
    const std::string source = std::string(c.model) + "\n" + kDefs + c.statements + "\n" + (version1 ? "" : "mov oC0, r0\n");
    const std::vector<DWORD> pixel = Assemble(source.c_str());
    ASSERT_FALSE(pixel.empty());
    pixelShader_->Release();
    pixelShader_ = nullptr;
    ASSERT_EQ(device_->CreatePixelShader(pixel.data(), &pixelShader_), D3D_OK);
    device_->SetPixelShader(pixelShader_);
    const std::uint32_t shown = At(Draw(), 20, 20);
    auto channel = [](float value) { return static_cast<int>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f)); };
    EXPECT_NEAR(int(shown >> 16), channel(c.r), 2) << std::hex << shown;
    EXPECT_NEAR(int((shown >> 8) & 0xFF), channel(c.g), 2) << std::hex << shown;
    EXPECT_NEAR(int(shown & 0xFF), channel(c.b), 2) << std::hex << shown;
  }
}

// The vertex shader's own instructions, the same way: the result leaves as
// the colour, which an assembled pixel shader passes on.
const Arithmetic kVertexArithmetic[] = {
    {"vs_1_1", "slt r0, c0, c1", 1, 0, 0},
    {"vs_1_1", "sge r0, c0, c1", 0, 1, 1},
    {"vs_1_1", "lit r0, c1", 1, 0.5f, 0.25f},
    {"vs_1_1", "dst r0, c2, c3", 1, 1, 0.5f},
    {"vs_1_1", "expp r0, -c2.x", 0.25f, 0, 0.25f},  // 1.1 fills four components
    {"vs_2_0", "expp r0, -c2.x", 0.25f, 0.25f, 0.25f},  // later models replicate
    {"vs_1_1", "logp r0, c3.y", 0, 1, 0},
    {"vs_1_1", "mov a0.x, c3.z\nmov r0, c[a0.x + 1]", 0.5f, 0.25f, 0.125f},  // mov rounds down to a0 = 0
    {"vs_2_0", "mova a0.x, c3.z\nmov r0, c[a0.x + 1]", 1, 1, 0.5f},       // mova rounds to a0 = 1
    {"vs_2_0", "exp r0, -c3.y", 0.7071f, 0.7071f, 0.7071f},
    {"vs_2_0", "log r1, c2.y\nmul r0, r1, c3.x", 0.5f, 0.5f, 0.5f},
    {"vs_2_0", "mul r1, c0, c2.y\nfrc r0, r1", 0.8f, 0.6f, 0.4f},
    {"vs_2_0", "sgn r1, c2.wxyz, r2, r3\nmad r0, r1, c3.x, c3.y", 0.25f, 0.75f, 0.75f},
    {"vs_3_0", "sgn r1, c2.wxyz\nmad r0, r1, c3.x, c3.y", 0.25f, 0.75f, 0.75f},
    {"vs_2_0", "mov r0, c3.w\nm4x3 r0.xyz, c3, c0", 0.7f, 0.34375f, 1},
    {"vs_2_0", "mov r0, c3.w\nsincos r0.xy, c3.w, c4, c5", 1, 0, 0},
    // The inner loop's aL is its own; the outer one's comes back after it.
    {"vs_3_0",
     "defi i0, 1, 1, 1, 0\ndefi i1, 1, 3, 0, 0\nmov r0, c3.w\n"
     "loop aL, i0\n  loop aL, i1\n    add r0, r0, c[aL]\n  endloop\n  add r0, r0, c[aL]\nendloop",
     0.75f, 0.75f, 0.875f},
};

TEST_F(GlAsmTest, EachVertexInstructionComputesWhatItsModelSays) {
  UseShaders(Assemble("vs_2_0\ndcl_position v0\nmov oPos, v0\n"), Assemble("ps_2_0\ndcl v0\nmov oC0, v0\n"));
  for (const Arithmetic& c : kVertexArithmetic) {
    SCOPED_TRACE(std::string(c.model) + ": " + c.statements);
    const bool version3 = c.model[3] == '3';
    const std::string source = std::string(c.model) + "\ndcl_position v0\n" +
                               (version3 ? "dcl_position o0\ndcl_color o1\n" : "") + kDefs + c.statements + "\n" +
                               (version3 ? "mov o0, v0\nmov o1, r0\n" : "mov oPos, v0\nmov oD0, r0\n");
    const std::vector<DWORD> vertex = Assemble(source.c_str());
    ASSERT_FALSE(vertex.empty());
    vertexShader_->Release();
    vertexShader_ = nullptr;
    ASSERT_EQ(device_->CreateVertexShader(vertex.data(), &vertexShader_), D3D_OK);
    device_->SetVertexShader(vertexShader_);
    const std::uint32_t shown = At(Draw(), 20, 20);
    auto channel = [](float value) { return static_cast<int>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f)); };
    EXPECT_NEAR(int(shown >> 16), channel(c.r), 2) << std::hex << shown;
    EXPECT_NEAR(int((shown >> 8) & 0xFF), channel(c.g), 2) << std::hex << shown;
    EXPECT_NEAR(int(shown & 0xFF), channel(c.b), 2) << std::hex << shown;
  }
}

// ps_1_1 samples the stage of the t# it names with tex, ps_1_4 with texld
// at a t# of its choice.
TEST_F(GlAsmTest, Version1TexturesSampleTheirStage) {
  MakeTexture();
  const std::vector<DWORD> vertex = Assemble("vs_1_1\ndcl_position v0\ndcl_texcoord v1\nmov oPos, v0\nmov oT0, v1\nmov oT1, v1\n");
  for (const char* pixel : {"ps_1_1\ntex t0\nmov r0, t0\n", "ps_1_4\ntexld r0, t1\n"}) {
    SCOPED_TRACE(pixel);
    if (vertexShader_) vertexShader_->Release();
    if (pixelShader_) pixelShader_->Release();
    vertexShader_ = nullptr;
    pixelShader_ = nullptr;
    UseShaders(vertex, Assemble(pixel));
    const std::vector<std::uint32_t> pixels = Draw();
    EXPECT_TRUE(Near(At(pixels, 16, 16), 0xFF0000)) << std::hex << At(pixels, 16, 16);
    EXPECT_TRUE(Near(At(pixels, 48, 16), 0x00FF00)) << std::hex << At(pixels, 48, 16);
    EXPECT_TRUE(Near(At(pixels, 16, 48), 0x0000FF)) << std::hex << At(pixels, 16, 48);
  }
}

// An assembled stage links with a compiled one: varyings meet by usage,
// each stage keeps its own registers.
TEST_F(GlAsmTest, AssembledAndCompiledStagesLinkEitherWay) {
  const std::vector<DWORD> assembledVertex = Assemble(
      "vs_2_0\ndcl_position v0\ndcl_color v1\ndcl_texcoord v2\nmov oPos, v0\nmul oD0, v1, c0\nmov oT2, v2\n");
  const std::vector<DWORD> assembledPixel = Assemble("ps_2_0\ndcl v0\ndcl t2.xy\nadd r0, v0, c1\nmov r0.b, t2.x\nmov oC0, r0\n");
  std::string log;
  const std::vector<DWORD> compiledVertex = CompileHlsl(R"(
float4 tint : register(c0);
struct VOut { float4 pos : POSITION; float4 colour : COLOR0; float2 uv : TEXCOORD2; };
VOut main(float3 pos : POSITION, float4 colour : COLOR0, float2 uv : TEXCOORD0) {
  VOut o; o.pos = float4(pos, 1.0); o.colour = colour * tint; o.uv = uv; return o;
})", true, &log);
  ASSERT_FALSE(compiledVertex.empty()) << log;
  const std::vector<DWORD> compiledPixel = CompileHlsl(R"(
float4 bias : register(c1);
float4 main(float4 colour : COLOR0, float2 uv : TEXCOORD2) : COLOR {
  return float4(colour.rg + bias.rg, uv.x, 1.0);
})", false, &log);
  ASSERT_FALSE(compiledPixel.empty()) << log;

  const float tint[4] = {1.0f, 0.5f, 0.0f, 1.0f};
  const float add[4] = {0.0f, 0.25f, 0.0f, 0.0f};
  device_->SetVertexShaderConstantF(0, tint, 1);
  device_->SetPixelShaderConstantF(1, add, 1);
  // Red 0x40, green 0xC0 * 0.5 + 0x40, blue the u coordinate.
  const std::pair<const std::vector<DWORD>*, const std::vector<DWORD>*> pairs[] = {
      {&assembledVertex, &compiledPixel}, {&compiledVertex, &assembledPixel}};
  for (const auto& [vertex, pixel] : pairs) {
    SCOPED_TRACE(vertex == &assembledVertex ? "assembled vertex shader" : "assembled pixel shader");
    if (vertexShader_) vertexShader_->Release();
    if (pixelShader_) pixelShader_->Release();
    vertexShader_ = nullptr;
    pixelShader_ = nullptr;
    UseShaders(*vertex, *pixel);
    const std::vector<std::uint32_t> pixels = Draw();
    EXPECT_TRUE(Near(At(pixels, 1, 32), 0x40A006)) << std::hex << At(pixels, 1, 32);
    EXPECT_TRUE(Near(At(pixels, 62, 32), 0x40A0F9)) << std::hex << At(pixels, 62, 32);
  }
}

// ps_3_0's vPos counts pixels from the top-left, on their integer
// coordinates; vFace is positive for the clockwise (front) quad and
// negative once the winding turns.
TEST_F(GlAsmTest, PixelPositionAndFaceAreDirect3Ds) {
  UseShaders(Assemble("vs_3_0\ndcl_position v0\ndcl_position o0\nmov o0, v0\n"),
             Assemble("ps_3_0\n"
                      "dcl vPos.xy\n"
                      "dcl vFace\n"
                      "def c0, 0.015625, 0.015625, 0, 0\n"
                      "def c1, 0, 0, 1, 1\n"
                      "def c2, 0, 0, 0, 1\n"
                      "mul r0.xy, vPos, c0\n"
                      "cmp r0.zw, vFace.x, c1, c2\n"
                      "mov oC0, r0\n"));
  const std::vector<std::uint32_t> pixels = Draw();
  EXPECT_TRUE(Near(At(pixels, 16, 48), 0x40C0FF)) << std::hex << At(pixels, 16, 48);
  EXPECT_TRUE(Near(At(pixels, 60, 4), 0xF010FF)) << std::hex << At(pixels, 60, 4);
  const Vertex turned[4] = {kQuad[0], kQuad[3], kQuad[2], kQuad[1]};
  EXPECT_EQ(device_->BeginScene(), D3D_OK);
  EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, turned, sizeof(Vertex)), D3D_OK);
  EXPECT_EQ(device_->EndScene(), D3D_OK);
  EXPECT_TRUE(Near(At(ReadBackBuffer(), 16, 48), 0x40C000)) << std::hex << At(ReadBackBuffer(), 16, 48);
}

// An assembled stage with the fixed pipeline for the other: the vertex
// colour reaches the fixed pixel stage, pre-transformed vertices an
// assembled pixel shader, whose alpha the alpha test reads.
TEST_F(GlAsmTest, AssembledStagesWorkWithTheFixedPipeline) {
  UseShaders(Assemble("vs_1_1\ndcl_position v0\ndcl_color v1\nmov oPos, v0\nmov oD0, v1\n"),
             Assemble("ps_2_0\ndcl v0\nmul r0, v0, c0\nmov oC0, r0\n"));
  device_->SetPixelShader(nullptr);
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  EXPECT_TRUE(Near(At(Draw(), 32, 32), 0x40C0FF)) << std::hex << At(Draw(), 32, 32);

  device_->SetVertexShader(nullptr);
  device_->SetPixelShader(pixelShader_);
  const float tint[4] = {1.0f, 0.5f, 0.0f, 1.0f};
  device_->SetPixelShaderConstantF(0, tint, 1);
  struct Transformed {
    float x, y, z, rhw;
    D3DCOLOR colour;
  } quad[4] = {{-0.5f, -0.5f, 0.5f, 1, 0xFF40C0FF}, {63.5f, -0.5f, 0.5f, 1, 0xFF40C0FF},
               {63.5f, 63.5f, 0.5f, 1, 0xFF40C0FF}, {-0.5f, 63.5f, 0.5f, 1, 0xFF40C0FF}};
  device_->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
  auto drawTransformed = [&] {
    EXPECT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3D_OK);
    EXPECT_EQ(device_->BeginScene(), D3D_OK);
    EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(Transformed)), D3D_OK);
    EXPECT_EQ(device_->EndScene(), D3D_OK);
    return At(ReadBackBuffer(), 32, 32);
  };
  EXPECT_TRUE(Near(drawTransformed(), 0x406000));
  device_->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
  device_->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_LESS);
  device_->SetRenderState(D3DRS_ALPHAREF, 0x80);
  EXPECT_EQ(drawTransformed(), 0u);  // alpha 1 fails LESS 0x80
  device_->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
}

// asm blocks in an effect, as a shader variable and as a pass state, are
// what the pass sets.
TEST_F(GlAsmTest, EffectPassesSetTheirAsmBlocks) {
  const char* text = R"(
VertexShader quad = asm {
  vs_2_0
  dcl_position v0
  mov oPos, v0  // through
};
technique T {
  pass P {
    VertexShader = (quad);
    PixelShader = asm {
      ps_2_0
      def c0, 1, 0.5, 0, 1
      mov oC0, c0
    };
  }
}
)";
  ID3DXEffect* effect = nullptr;
  LPD3DXBUFFER errors = nullptr;
  ASSERT_EQ(D3DXCreateEffect(device_, text, static_cast<UINT>(std::strlen(text)), nullptr, nullptr, 0, nullptr, &effect,
                             &errors),
            D3D_OK)
      << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "");
  if (errors) errors->Release();
  UINT passes = 0;
  ASSERT_EQ(effect->Begin(&passes, 0), D3D_OK);
  ASSERT_EQ(passes, 1u);
  ASSERT_EQ(effect->BeginPass(0), D3D_OK);
  const std::vector<std::uint32_t> pixels = Draw();
  effect->EndPass();
  effect->End();
  EXPECT_TRUE(Near(At(pixels, 32, 32), 0xFF8000)) << std::hex << At(pixels, 32, 32);
  effect->Release();
}

// ps_1_x texture addressing, each instruction on coordinate sets tc0..tc3
// the vertex shader sends from c0..c3 (the same over the quad), read back
// at one pixel. Stages 1 to 3 hold the 2x2 texture (red, green / blue,
// white), point sampled and clamped; stage 0 a texel of alpha 0x20 and red
// 0xC0 (texreg2ar); stage 1's bump environment is the matrix
// (00 01 10 11) = (0, 0.5, 0.5, 0) with luminance 0.5 * b + 0.25.
struct Addressing {
  const char* pixel;  // the shader; its result in r0
  float coordinates[4][4];
  std::uint32_t expected;
};
const Addressing kAddressing[] = {
    // u = 0.3 + 0.5 * g, v = 0.3 + 0.5 * r: (0.425, 0.55), blue; the matrix
    // turned would give green, no bump red.
    {"ps_1_1\ntexcoord t0\ntexbem t1, t0\nmov r0, t1", {{0.5f, 0.25f, 0.5f, 0}, {0.3f, 0.3f, 0, 0}}, 0x0000FF},
    {"ps_1_1\ntexcoord t0\ntexbeml t1, t0\nmov r0, t1", {{0.5f, 0.25f, 0.5f, 0}, {0.3f, 0.3f, 0, 0}}, 0x000080},
    {"ps_1_1\ntex t0\ntexreg2ar t1, t0\nmov r0, t1", {{0.5f, 0.5f, 0, 0}}, 0x0000FF},   // (a, r) = (0.125, 0.75)
    {"ps_1_1\ntexcoord t0\ntexreg2gb t1, t0\nmov r0, t1", {{0, 0.8f, 0.2f, 0}}, 0x00FF00},  // (g, b)
    {"ps_1_2\ntexcoord t0\ntexreg2rgb t1, t0\nmov r0, t1", {{0.8f, 0.7f, 0, 0}}, 0xFFFFFF},  // (r, g)
    // tc1 . t0 = 0.6: (0.6, 0) green; texdp3 keeps the 0.4 of its own.
    {"ps_1_2\ntexcoord t0\ntexdp3tex t1, t0\nmov r0, t1", {{0.5f, 0.5f, 0, 0}, {0.2f, 1.0f, 0, 0}}, 0x00FF00},
    {"ps_1_2\ntexcoord t0\ntexdp3 t1, t0\nmov r0, t1", {{0.5f, 0.5f, 0, 0}, {0.2f, 0.6f, 0.9f, 0}}, 0x666666},
    // The rows' dot products with t0 = (0.5, 0.25, 1): 0.3, 0.75, 0.75.
    {"ps_1_1\ntexcoord t0\ntexm3x2pad t1, t0\ntexm3x2tex t2, t0\nmov r0, t2",
     {{0.5f, 0.25f, 1, 0}, {0.2f, 0.4f, 0.1f, 0}, {1, 0, 0.25f, 0}}, 0x0000FF},
    {"ps_1_2\ntexcoord t0\ntexm3x3pad t1, t0\ntexm3x3pad t2, t0\ntexm3x3 t3, t0\nmov r0, t3",
     {{0.5f, 0.25f, 1, 0}, {0.2f, 0.4f, 0.1f, 0}, {1, 0, 0.25f, 0}, {0, 1, 0.5f, 0}}, 0x4CBFBF},
    {"ps_1_1\ntexcoord t0\ntexm3x3pad t1, t0\ntexm3x3pad t2, t0\ntexm3x3tex t3, t0\nmov r0, t3",
     {{0.5f, 0.25f, 1, 0}, {0.2f, 0.4f, 0.1f, 0}, {1, 0, 0.25f, 0}, {0, 1, 0.5f, 0}}, 0x0000FF},
    // N = (0.4, 0.8, 0) reflects the eye (0, 1, 0) of c0 to (0.8, 0.6, 0):
    // white; the eye (1, 0, 0) from the coordinates' w to (-0.6, 0.8, 0): blue.
    {"ps_1_1\ndef c0, 0, 1, 0, 0\ntexcoord t0\ntexm3x3pad t1, t0\ntexm3x3pad t2, t0\ntexm3x3spec t3, t0, c0\nmov r0, t3",
     {{1, 1, 1, 0}, {0.4f, 0, 0, 0}, {0.8f, 0, 0, 0}, {0, 0, 0, 0}}, 0xFFFFFF},
    {"ps_1_1\ntexcoord t0\ntexm3x3pad t1, t0\ntexm3x3pad t2, t0\ntexm3x3vspec t3, t0\nmov r0, t3",
     {{1, 1, 1, 0}, {0.4f, 0, 0, 1}, {0.8f, 0, 0, 0}, {0, 0, 0, 0}}, 0x0000FF},
    // bem: r1.rg = (0.3, 0.3) + the matrix of stage 1 times t0.rg, as texbem.
    {"ps_1_4\ndef c0, 0.3, 0.3, 0, 0\ntexcrd r2.rgb, t0\nbem r1.rg, c0, r2\nphase\ntexld r1, r1\nmov r0, r1",
     {{0.5f, 0.25f, 0, 0}}, 0x0000FF},
};

class GlAsmAddressingTest : public GlAsmTest {
 protected:
  void SetUp() override {
    GlAsmTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    MakeTexture();
    ASSERT_EQ(device_->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texel_, nullptr), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texel_->LockRect(0, &locked, nullptr, 0), D3D_OK);
    *static_cast<DWORD*>(locked.pBits) = 0x20C00000;
    texel_->UnlockRect(0);
    device_->SetTexture(0, texel_);
    for (DWORD stage = 1; stage < 4; ++stage) {
      device_->SetTexture(stage, texture_);
      device_->SetSamplerState(stage, D3DSAMP_MINFILTER, D3DTEXF_POINT);
      device_->SetSamplerState(stage, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
      device_->SetSamplerState(stage, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
      device_->SetSamplerState(stage, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    }
    const std::pair<D3DTEXTURESTAGESTATETYPE, float> bump[] = {
        {D3DTSS_BUMPENVMAT00, 0}, {D3DTSS_BUMPENVMAT01, 0.5f}, {D3DTSS_BUMPENVMAT10, 0.5f},
        {D3DTSS_BUMPENVMAT11, 0}, {D3DTSS_BUMPENVLSCALE, 0.5f}, {D3DTSS_BUMPENVLOFFSET, 0.25f}};
    for (const auto& [state, value] : bump) {
      DWORD bits = 0;
      std::memcpy(&bits, &value, sizeof bits);
      device_->SetTextureStageState(1, state, bits);
    }
    vertex_ = Assemble("vs_1_1\ndcl_position v0\nmov oPos, v0\nmov oT0, c0\nmov oT1, c1\nmov oT2, c2\nmov oT3, c3\n");
  }
  void TearDown() override {
    if (texel_ != nullptr) texel_->Release();
    GlAsmTest::TearDown();
  }
  void UsePixel(const char* pixel) {
    if (vertexShader_) vertexShader_->Release();
    if (pixelShader_) pixelShader_->Release();
    vertexShader_ = nullptr;
    pixelShader_ = nullptr;
    UseShaders(vertex_, Assemble(pixel));
  }

  IDirect3DTexture9* texel_ = nullptr;
  std::vector<DWORD> vertex_;
};

TEST_F(GlAsmAddressingTest, EachTextureAddressingInstructionReadsWhereItsModelSays) {
  for (const Addressing& c : kAddressing) {
    SCOPED_TRACE(c.pixel);
    UsePixel((std::string(c.pixel) + "\n").c_str());
    if (HasFatalFailure()) return;
    device_->SetVertexShaderConstantF(0, &c.coordinates[0][0], 4);
    const std::uint32_t shown = At(Draw(), 20, 20);
    EXPECT_TRUE(Near(shown, c.expected)) << std::hex << shown << " for " << c.expected;
  }
}

// The bump environment reaches the next draw after a stage state changes:
// with stage 1's matrix cleared texbem reads at tc1 itself (red), and a
// matrix on stage 2 does not move stage 1's read.
TEST_F(GlAsmAddressingTest, TexbemFollowsTheStageStatesFromDrawToDraw) {
  UsePixel("ps_1_1\ntexcoord t0\ntexbem t1, t0\nmov r0, t1\n");
  const float coordinates[4][4] = {{0.5f, 0.25f, 0.5f, 0}, {0.3f, 0.3f, 0, 0}};
  device_->SetVertexShaderConstantF(0, &coordinates[0][0], 4);
  EXPECT_TRUE(Near(At(Draw(), 20, 20), 0x0000FF)) << std::hex << At(Draw(), 20, 20);
  const float half = 0.5f;
  DWORD halfBits = 0;
  std::memcpy(&halfBits, &half, sizeof halfBits);
  device_->SetTextureStageState(1, D3DTSS_BUMPENVMAT01, 0);
  device_->SetTextureStageState(1, D3DTSS_BUMPENVMAT10, 0);
  device_->SetTextureStageState(2, D3DTSS_BUMPENVMAT00, halfBits);
  EXPECT_TRUE(Near(At(Draw(), 20, 20), 0xFF0000)) << std::hex << At(Draw(), 20, 20);
  device_->SetTextureStageState(1, D3DTSS_BUMPENVMAT00, halfBits);  // u = 0.3 + 0.5 * 0.5: green
  EXPECT_TRUE(Near(At(Draw(), 20, 20), 0x00FF00)) << std::hex << At(Draw(), 20, 20);
}

// texm3x2depth (z / w of its two rows) and ps_1_4's texdepth (r5.r / r5.g)
// write the depth a second quad at z = 0.5 is tested against (LESS): 0.25
// keeps the first quad's colour, 0.75 lets the second draw.
TEST_F(GlAsmAddressingTest, DepthFromTexm3x2depthAndTexdepth) {
  struct DepthCase {
    const char* pixel;
    float z;  // tc1.x; tc2.x is 1, t0 is (1, 1, 1)
  };
  const DepthCase cases[] = {
      {"ps_1_3\ndef c0, 1, 0, 0, 1\ntexcoord t0\ntexm3x2pad t1, t0\ntexm3x2depth t2, t0\nmov r0, c0\n", 0.25f},
      {"ps_1_3\ndef c0, 1, 0, 0, 1\ntexcoord t0\ntexm3x2pad t1, t0\ntexm3x2depth t2, t0\nmov r0, c0\n", 0.75f},
      {"ps_1_4\ndef c0, 1, 0, 0, 1\ndef c1, 0.25, 1, 0, 0\nmov r5, c1\nphase\ntexdepth r5\nmov r0, c0\n", 0.25f},
      {"ps_1_4\ndef c0, 1, 0, 0, 1\ndef c1, 0.75, 1, 0, 0\nmov r5, c1\nphase\ntexdepth r5\nmov r0, c0\n", 0.75f},
  };
  const std::vector<DWORD> flat = Assemble("ps_1_1\ndef c0, 0, 1, 0, 1\nmov r0, c0\n");
  for (const DepthCase& c : cases) {
    SCOPED_TRACE(std::string(c.pixel) + " at " + std::to_string(c.z));
    UsePixel(c.pixel);
    if (HasFatalFailure()) return;
    const float coordinates[4][4] = {{1, 1, 1, 0}, {c.z, 0, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 0}};
    device_->SetVertexShaderConstantF(0, &coordinates[0][0], 4);
    Draw();  // red, at the written depth
    IDirect3DPixelShader9* green = nullptr;
    ASSERT_EQ(device_->CreatePixelShader(flat.data(), &green), D3D_OK);
    device_->SetPixelShader(green);
    device_->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
    EXPECT_EQ(device_->BeginScene(), D3D_OK);
    EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, kQuad, sizeof(Vertex)), D3D_OK);  // z = 0.5
    EXPECT_EQ(device_->EndScene(), D3D_OK);
    device_->SetPixelShader(pixelShader_);
    green->Release();
    const std::uint32_t shown = At(ReadBackBuffer(), 20, 20);
    EXPECT_EQ(shown, c.z < 0.5f ? 0xFF0000u : 0x00FF00u) << std::hex << shown;
  }
}

// Tokens the driver cannot read are refused at creation, with no shader.
TEST_F(GlAsmTest, MalformedTokensAreRefusedAtCreation) {
  std::vector<DWORD> good = Assemble("ps_2_0\nmov oC0, c0\n");
  ASSERT_FALSE(good.empty());
  std::vector<DWORD> lengthWrong = good;
  lengthWrong[4] = 0x03000001;  // the mov says three operand tokens; two follow
  std::vector<DWORD> noEnd = good;
  noEnd.back() = 0;  // a nop where the end token was
  for (const std::vector<DWORD>* words : {&lengthWrong, &noEnd}) {
    IDirect3DPixelShader9* shader = nullptr;
    EXPECT_EQ(device_->CreatePixelShader(words->data(), &shader), D3DERR_INVALIDCALL);
    EXPECT_EQ(shader, nullptr);
  }
}

}  // namespace
}  // namespace gl_test
