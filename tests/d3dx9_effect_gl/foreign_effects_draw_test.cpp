// Effects written the way other projects write them, drawn on the GL
// driver: the constructs that change what a pass sends show in the pixels.
#include <d3dx9.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/d3d9_gl/gl_device_fixture.h"

namespace gl_test {
namespace {

// Draws a window-filling quad with one pass of an effect loaded from disk and judges the effect by
// the colour read back. The fixture makes the device and vertex layout first; a test then loads an
// effect, sets its parameters and calls DrawPass, in that order. The fixture owns the effect, the
// layout and the textures and releases them before the base class tears down. This size sets both
// the window and the indexing of the pixels read back, so the two must stay equal.
constexpr UINT kSize = 32;

// The layout must match the declaration built in SetUp: three floats of position at offset 0, then
// two of texture coordinates at offset 12.
struct Vertex {
  float x, y, z, u, v;
};

// Compares the three low bytes with a tolerance of 2 each, so half intensity passes as 0x7F or
// 0x80. The loop stops before shift 24, which leaves alpha out.
bool Near(std::uint32_t a, std::uint32_t b) {
  for (int shift = 0; shift < 24; shift += 8)
    if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 2) return false;
  return true;
}

class ForeignEffectDrawTest : public GlDeviceTest {
 protected:
  void SetUp() override {
    GlDeviceTest::SetUp();
    // A skip or fatal failure in the base SetUp returns only from that function, so it has to be
    // asked about before a device is created.
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_EQ(CreateDevice(WindowedParams(kSize, kSize)), D3D_OK);
    const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                          {0, 12, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0}, D3DDECL_END()};
    ASSERT_EQ(device_->CreateVertexDeclaration(elements, &declaration_), D3D_OK);
  }

  // This also runs when SetUp stopped early, hence the null checks.
  void TearDown() override {
    if (effect_) effect_->Release();
    for (IDirect3DTexture9* t : textures_) t->Release();
    if (declaration_) declaration_->Release();
    GlDeviceTest::TearDown();
  }

  // Overwrites the effect pointer without releasing it, so a test that loads a second file must
  // release the first one itself.
  void Load(const char* fixture) {
    ID3DXBuffer* errors = nullptr;
    const std::string path = std::string(EFFECT_FIXTURES) + "/" + fixture;
    ASSERT_EQ(D3DXCreateEffectFromFileA(device_, path.c_str(), nullptr, nullptr, 0, nullptr, &effect_, &errors), D3D_OK)
        << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "");
    // A buffer may come back on success too, for instance with warnings.
    if (errors) errors->Release();
  }

  // With a single texel, every texture coordinate reads the same colour. The fixture keeps the
  // reference, so callers must not release the result.
  IDirect3DTexture9* Solid(DWORD argb) {
    IDirect3DTexture9* texture = nullptr;
    EXPECT_EQ(device_->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    std::memcpy(locked.pBits, &argb, 4);
    texture->UnlockRect(0);
    textures_.push_back(texture);
    return texture;
  }

  // The centre pixel of a full-window quad drawn with `pass`.
  std::uint32_t DrawPass(UINT pass) {
    // Clears to black, so a pixel the pass does not cover reads as zero.
    EXPECT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
    EXPECT_EQ(device_->BeginScene(), D3D_OK);
    EXPECT_EQ(effect_->Begin(nullptr, 0), D3D_OK);
    EXPECT_EQ(effect_->BeginPass(pass), D3D_OK);
    device_->SetVertexDeclaration(declaration_);
    // Corners are given in clip space, clockwise from the top left; the fan makes two triangles
    // that share the first and third corners.
    const Vertex quad[4] = {{-1, 1, 0, 0, 0}, {1, 1, 0, 1, 0}, {1, -1, 0, 1, 1}, {-1, -1, 0, 0, 1}};
    EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(Vertex)), D3D_OK);
    EXPECT_EQ(effect_->EndPass(), D3D_OK);
    EXPECT_EQ(effect_->End(), D3D_OK);
    EXPECT_EQ(device_->EndScene(), D3D_OK);
    const std::vector<std::uint32_t> pixels = ReadBackBuffer();
    EXPECT_EQ(pixels.size(), static_cast<size_t>(kSize * kSize));
    // With a size of 32 this is index 16 * 32 + 16 = 528; an empty read-back gives zero instead of
    // an access out of range.
    return pixels.empty() ? 0 : pixels[(kSize / 2) * kSize + kSize / 2];
  }

  ID3DXEffect* effect_ = nullptr;
  IDirect3DVertexDeclaration9* declaration_ = nullptr;
  std::vector<IDirect3DTexture9*> textures_;
};

// The sum needs both textures: if both elements read the same one, either red or green would be
// missing.
TEST_F(ForeignEffectDrawTest, EachSamplerArrayElementReadsItsOwnTexture) {
  Load("foreign_sampler_array.fx");
  ASSERT_EQ(effect_->SetTexture("tFirst", Solid(0xFFFF0000)), D3D_OK);
  ASSERT_EQ(effect_->SetTexture("tSecond", Solid(0xFF00FF00)), D3D_OK);
  const std::uint32_t centre = DrawPass(0);
  EXPECT_TRUE(Near(centre, 0xFF8000)) << std::hex << centre;  // red + half green
}

TEST_F(ForeignEffectDrawTest, TheShaderArrayElementAnIndexChoosesDraws) {
  Load("foreign_shader_arrays.fx");
  ASSERT_EQ(effect_->SetTechnique("ByParameter"), D3D_OK);
  const std::uint32_t expected[3] = {0xFF0000, 0x00FF00, 0x0000FF};
  // The effect is not reloaded between rounds, so the chosen shader has to follow the parameter
  // each time.
  for (int index = 0; index < 3; ++index) {
    ASSERT_EQ(effect_->SetInt("iIndex", index), D3D_OK);
    const std::uint32_t centre = DrawPass(0);
    EXPECT_TRUE(Near(centre, expected[index])) << index << ": " << std::hex << centre;
  }
  // The literal technique's vertex shader halves the quad: the corner stays clear.
  ASSERT_EQ(effect_->SetTechnique("Literal"), D3D_OK);
  // Blue is also what index 2 gave above, so the centre alone would not show that the other
  // technique ran; the corner check does.
  EXPECT_TRUE(Near(DrawPass(0), 0x0000FF));
  const std::vector<std::uint32_t> pixels = ReadBackBuffer();
  ASSERT_FALSE(pixels.empty());
  // Row 1, column 1. A quad of half size covers about pixels 8 to 23 each way, so this one keeps
  // the clear colour.
  EXPECT_EQ(pixels[1 * kSize + 1] & 0xFFFFFF, 0u);
}

// Direct3D 9's technique of a file that serves later APIs too, and a pass
// whose pixel stage is fixed function (0): its texture stage shows the
// texture factor the pass sets.
TEST_F(ForeignEffectDrawTest, ALaterApiFileAndAFixedFunctionPixelStageDraw) {
  Load("foreign_several_apis.fx");
  D3DXMATRIX identity{};
  // The quad is already in clip space, so the identity leaves it filling the window.
  identity._11 = identity._22 = identity._33 = identity._44 = 1;
  ASSERT_EQ(effect_->SetMatrix("mWorldViewProj", &identity), D3D_OK);
  EXPECT_TRUE(Near(DrawPass(0), 0x4080BF));  // vColor
  effect_->Release();
  // Keeps TearDown from releasing the old effect again if the next load fails.
  effect_ = nullptr;
  Load("foreign_null_shaders.fx");
  EXPECT_TRUE(Near(DrawPass(0), 0xFF8040));  // vTint
  // Pass 1 of the same effect is the one with the fixed function pixel stage; pass 0 was drawn
  // just before.
  const std::uint32_t fixed = DrawPass(1);
  EXPECT_TRUE(Near(fixed, 0x336699)) << std::hex << fixed;
}

}  // namespace
}  // namespace gl_test
