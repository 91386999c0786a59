// An effect draws a textured quad on the GL driver: the colour comes from a
// parameter, the texels from a sampler, the placement from a matrix given
// once as a column_major and once as a row_major parameter; both give the
// same picture.
#include <d3dx9.h>

#include <cstdlib>
#include <cstring>

#include "tests/d3d9_gl/gl_device_fixture.h"

namespace gl_test {
namespace {

// Width and height of the back buffer. With 64, each half of the picture is 32 pixels and each
// texel of the drawn quad covers 16 by 16.
constexpr UINT kSize = 64;

// Both techniques compile the same vertex shader and differ only in the uniform argument, which
// selects the matrix it reads. row_major changes how the matrix is laid out in registers, not what
// mul means, so the same input must place the quad identically. Point filtering keeps each texel
// one flat colour, and CullMode = None makes the winding of the quad irrelevant.
constexpr char kEffect[] = R"(
float4x4 mColumns;
row_major float4x4 mRows;
float4 vCol;
texture tImage;
sampler sImage = sampler_state {
  Texture = <tImage>;
  MinFilter = Point; MagFilter = Point; MipFilter = None;
  AddressU = Clamp; AddressV = Clamp;
};
struct VOut { float4 pos : POSITION; float2 uv : TEXCOORD0; };
VOut VS(float3 p : POSITION, float2 uv : TEXCOORD0, uniform bool rows) {
  VOut o;
  o.pos = rows ? mul(float4(p, 1), mRows) : mul(float4(p, 1), mColumns);
  o.uv = uv;
  return o;
}
float4 PS(float2 uv : TEXCOORD0) : COLOR { return vCol * tex2D(sImage, uv); }
technique Columns {
  pass { VertexShader = compile vs_2_0 VS(false); PixelShader = compile ps_2_0 PS(); CullMode = None; }
}
technique Rows {
  pass { VertexShader = compile vs_2_0 VS(true); PixelShader = compile ps_2_0 PS(); CullMode = None; }
}
)";

// 20 bytes without padding: the position at offset 0 and uv at 12, as the vertex declaration
// states. Its size is also the stride given to the draw call.
struct Vertex {
  float x, y, z, u, v;
};

// Holds an effect, a 2x2 texture and a vertex declaration on a real GL device. Draw() turns these
// into a picture that the tests probe pixel by pixel.
class EffectDrawTest : public GlDeviceTest {
 protected:
  void SetUp() override {
    GlDeviceTest::SetUp();
    // A skip or fatal failure inside the base SetUp returns only from that function, so it has to
    // be checked here before a device is created.
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_EQ(CreateDevice(WindowedParams(kSize, kSize)), D3D_OK);
    ID3DXBuffer* errors = nullptr;
    // The length leaves out the string's terminating zero.
    ASSERT_EQ(D3DXCreateEffect(device_, kEffect, sizeof kEffect - 1, nullptr, nullptr, 0, nullptr, &effect_, &errors),
              D3D_OK)
        << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "");
    // 2x2 texels: white, red / green, blue.
    ASSERT_EQ(device_->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture_, nullptr), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture_->LockRect(0, &locked, nullptr, 0), D3D_OK);
    const DWORD texels[2][2] = {{0xFFFFFFFF, 0xFFFF0000}, {0xFF00FF00, 0xFF0000FF}};
    // Rows are copied one at a time because Pitch may be larger than the 8 bytes that two texels
    // take.
    for (int y = 0; y < 2; ++y) std::memcpy(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch, texels[y], 8);
    texture_->UnlockRect(0);
    const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                          {0, 12, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0}, D3DDECL_END()};
    ASSERT_EQ(device_->CreateVertexDeclaration(elements, &declaration_), D3D_OK);
  }

  // GoogleTest calls this even when SetUp stopped early, hence the null checks. The objects are
  // released before the base class tears down its part.
  void TearDown() override {
    for (IUnknown* object : std::initializer_list<IUnknown*>{effect_, texture_, declaration_})
      if (object) object->Release();
    GlDeviceTest::TearDown();
  }

  // Renders one frame with the named technique and returns the back buffer's pixels. Both matrix
  // parameters are set on every call, so the technique is the only thing that differs between two
  // calls.
  std::vector<std::uint32_t> Draw(const char* technique) {
    // Row-vector convention: scale by a half, move to the top-left quarter.
    const float placement[16] = {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1, 0, -0.5f, 0.5f, 0, 1};
    const float colour[4] = {1, 0.5f, 1, 1};
    EXPECT_EQ(effect_->SetTechnique(technique), D3D_OK);
    // With this matrix x' = 0.5x - 0.5 and y' = 0.5y + 0.5: the quad's -1..1 becomes -1..0 across
    // and 0..1 up, which is pixels 0 to 31 from the left and from the top.
    EXPECT_EQ(effect_->SetMatrix("mColumns", reinterpret_cast<const D3DXMATRIX*>(placement)), D3D_OK);
    EXPECT_EQ(effect_->SetMatrix("mRows", reinterpret_cast<const D3DXMATRIX*>(placement)), D3D_OK);
    EXPECT_EQ(effect_->SetTexture("tImage", texture_), D3D_OK);
    EXPECT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
    EXPECT_EQ(device_->BeginScene(), D3D_OK);
    EXPECT_EQ(effect_->Begin(nullptr, 0), D3D_OK);
    EXPECT_EQ(effect_->Pass(0), D3D_OK);
    // Set inside the pass: it reaches the draw without CommitChanges.
    EXPECT_EQ(effect_->SetVector("vCol", reinterpret_cast<const D3DXVECTOR4*>(colour)), D3D_OK);
    device_->SetVertexDeclaration(declaration_);
    // The fan runs from the top left round to the bottom left. v grows downwards, so the texture's
    // first row is drawn at the top.
    const Vertex quad[4] = {{-1, 1, 0, 0, 0}, {1, 1, 0, 1, 0}, {1, -1, 0, 1, 1}, {-1, -1, 0, 0, 1}};
    EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(Vertex)), D3D_OK);
    EXPECT_EQ(effect_->End(), D3D_OK);
    EXPECT_EQ(device_->EndScene(), D3D_OK);
    return ReadBackBuffer();
  }

  // References owned by the fixture; they stay null until SetUp has created each object.
  ID3DXEffect* effect_ = nullptr;
  IDirect3DTexture9* texture_ = nullptr;
  IDirect3DVertexDeclaration9* declaration_ = nullptr;
};

// Compares the low three bytes, one channel each, and allows a difference of 2. Alpha is ignored,
// which is why the expected colours are written without it. A half of 255 is 127.5, so either
// rounding passes.
bool Near(std::uint32_t a, std::uint32_t b) {
  for (int shift = 0; shift < 24; shift += 8)
    if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 2) return false;
  return true;
}

TEST_F(EffectDrawTest, ColourTextureAndMatrixOfBothPackingsGiveTheSamePicture) {
  const std::vector<std::uint32_t> columns = Draw("Columns");
  // Fatal, because the probes below index the pixels without checking.
  ASSERT_EQ(columns.size(), static_cast<size_t>(kSize * kSize));
  auto at = [&](const std::vector<std::uint32_t>& p, int x, int y) { return p[static_cast<size_t>(y) * kSize + x]; };
  struct Probe {
    int x, y;
    std::uint32_t colour;
  };
  // Each point is the middle of a 16 by 16 block, well away from edges where rasterisation could
  // decide the colour.
  const Probe probes[] = {
      {8, 8, 0xFF80FF},   // white texel x (1, 0.5, 1)
      {24, 8, 0xFF0000},  // red
      {8, 24, 0x008000},  // green, halved
      {24, 24, 0x0000FF}, // blue
      {40, 8, 0},         // outside the quad
      {8, 40, 0},
  };
  for (const Probe& p : probes)
    EXPECT_TRUE(Near(at(columns, p.x, p.y), p.colour)) << p.x << "," << p.y << ": " << std::hex << at(columns, p.x, p.y);
  // Exact equality, with no tolerance: the packing must not change even one pixel.
  EXPECT_EQ(Draw("Rows"), columns);
}

// Struct members and array elements each start a register: the shader
// reads them where the effect wrote them.
TEST_F(EffectDrawTest, StructMembersAndArrayElementsReadWhereTheEffectWroteThem) {
  // Each colour channel reports one place: red is parts.b, green parts.c.y and blue list[1].z.
  // parts.a is multiplied by zero, so it appears in the expression without changing the colour.
  constexpr char kLayout[] = R"(
struct Parts { float3 a; float b; float2 c; };
Parts parts;
float3 list[2];
float4 VS(float3 p : POSITION) : POSITION { return float4(p, 1); }
float4 PS() : COLOR { return float4(parts.b, parts.c.y, list[1].z, 1) + float4(parts.a, 0) * 0; }
technique T { pass { VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(); CullMode = None; } }
)";
  ID3DXEffect* layout = nullptr;
  ASSERT_EQ(D3DXCreateEffect(device_, kLayout, sizeof kLayout - 1, nullptr, nullptr, 0, nullptr, &layout, nullptr),
            D3D_OK);
  // Packed in declaration order: a is the first three floats, b is 0.5 and c is 0.7, 0.25. The
  // values differ, so reading a neighbour gives another colour.
  const float parts[6] = {0.1f, 0.2f, 0.3f, 0.5f, 0.7f, 0.25f};
  ASSERT_EQ(layout->SetValue("parts", parts, sizeof parts), D3D_OK);
  // Only the last float, list[1].z, is non-zero; a shader reading the second element from the
  // wrong register would see black in blue.
  const float list[6] = {0, 0, 0, 0, 0, 0.75f};
  ASSERT_EQ(layout->SetFloatArray("list", list, 6), D3D_OK);
  EXPECT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
  EXPECT_EQ(device_->BeginScene(), D3D_OK);
  EXPECT_EQ(layout->Begin(nullptr, 0), D3D_OK);
  EXPECT_EQ(layout->BeginPass(0), D3D_OK);
  device_->SetVertexDeclaration(declaration_);
  const Vertex quad[4] = {{-1, 1, 0, 0, 0}, {1, 1, 0, 1, 0}, {1, -1, 0, 1, 1}, {-1, -1, 0, 0, 1}};
  EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(Vertex)), D3D_OK);
  EXPECT_EQ(layout->EndPass(), D3D_OK);
  EXPECT_EQ(layout->End(), D3D_OK);
  EXPECT_EQ(device_->EndScene(), D3D_OK);
  const std::vector<std::uint32_t> pixels = ReadBackBuffer();
  ASSERT_EQ(pixels.size(), static_cast<size_t>(kSize * kSize));
  // 0.5, 0.25 and 0.75 of 255 are 127.5, 63.75 and 191.25, that is 80, 40 and BF in hex. The quad
  // fills the whole target, so the middle pixel stands for it.
  EXPECT_TRUE(Near(pixels[32 * kSize + 32], 0x8040BF)) << std::hex << pixels[32 * kSize + 32];
  // This effect is local to the test, so the fixture's TearDown does not release it.
  layout->Release();
}

}  // namespace
}  // namespace gl_test
