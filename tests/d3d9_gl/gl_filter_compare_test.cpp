// Sampler filters and comparison functions on the GL driver, one pixel
// each, read back with GetRenderTargetData: every MIN / MAG / MIP filter
// value with a texture and a footprint where it shows, and all eight
// D3DCMP values for the depth test and for the alpha test (after the fixed
// pixel stage and after a pixel shader).
#include <cstdint>
#include <string>
#include <vector>

#include "gl_device_fixture.h"
#include "hlsl_container.h"

namespace gl_test {
namespace {

constexpr UINT kSize = 64;

struct Vertex {  // D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1
  float x, y, z, rhw;
  D3DCOLOR colour;
  float u, v;
};
constexpr DWORD kFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

std::uint32_t Blue(std::uint32_t pixel) { return pixel & 0xFF; }

class GlFilterCompareTest : public GlDeviceTest {
 protected:
  void SetUp() override {
    GlDeviceTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_EQ(CreateDevice(WindowedParams(kSize, kSize)), D3D_OK);
  }

  // A rectangle over pixels [left, left + width) x [top, top + height) at
  // depth `z`, u running from 0 to `uSpan` across it and v from 0 to `vSpan`.
  void DrawRect(int left, int top, int width, int height, float z, D3DCOLOR colour, float uSpan = 1.0f,
                float vSpan = 1.0f) {
    const float l = float(left) - 0.5f, t = float(top) - 0.5f, r = l + float(width), b = t + float(height);
    const Vertex quad[4] = {{l, t, z, 1.0f, colour, 0.0f, 0.0f},
                            {r, t, z, 1.0f, colour, uSpan, 0.0f},
                            {r, b, z, 1.0f, colour, uSpan, vSpan},
                            {l, b, z, 1.0f, colour, 0.0f, vSpan}};
    device_->SetFVF(kFvf);
    EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(Vertex)), D3D_OK);
  }

  // A managed X8R8G8B8 texture whose level `level` holds grey `value(level, x)`.
  template <typename Value>
  IDirect3DTexture9* GreyTexture(UINT width, UINT height, UINT levels, Value value) {
    IDirect3DTexture9* texture = nullptr;
    EXPECT_EQ(device_->CreateTexture(width, height, levels, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
              D3D_OK);
    if (texture == nullptr) return nullptr;
    for (UINT level = 0; level < texture->GetLevelCount(); ++level) {
      D3DSURFACE_DESC desc{};
      texture->GetLevelDesc(level, &desc);
      D3DLOCKED_RECT locked{};
      EXPECT_EQ(texture->LockRect(level, &locked, nullptr, 0), D3D_OK);
      for (UINT y = 0; y < desc.Height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch);
        for (UINT x = 0; x < desc.Width; ++x) row[x] = 0xFF000000u | 0x010101u * value(level, x);
      }
      texture->UnlockRect(level);
    }
    return texture;
  }

  // One frame: clear to black with depth 1, `draw`, read the back buffer.
  template <typename Draw>
  std::vector<std::uint32_t> Frame(Draw draw) {
    EXPECT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0), D3D_OK);
    EXPECT_EQ(device_->BeginScene(), D3D_OK);
    draw();
    EXPECT_EQ(device_->EndScene(), D3D_OK);
    return ReadBackBuffer();
  }

  void SelectTexture() {
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  }

  void SelectDiffuse() {
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
  }
};

// Each texture is drawn where one filter state alone decides pixel (0, 0):
//  - magnified: texels black, white over 32 pixels; the pixel centre at
//    x = 15 lies 0.47 of the way from the black texel's centre to the white's;
//  - minified: alternating black and white texels, 2.5 to a pixel; pixel
//    0's centre lies a quarter of a texel into the first white one;
//  - mipmapped: level 0 black, the levels below white, drawn at a level of
//    detail of 0.75 (64 texels over 16 pixels times 0.42).
TEST_F(GlFilterCompareTest, EachFilterValueSamplesAsDirect3DFilters) {
  IDirect3DTexture9* ramp = GreyTexture(2, 1, 1, [](UINT, UINT x) { return x == 0 ? 0u : 255u; });
  IDirect3DTexture9* stripes = GreyTexture(8, 1, 1, [](UINT, UINT x) { return x % 2 == 0 ? 0u : 255u; });
  IDirect3DTexture9* levels = GreyTexture(64, 64, 0, [](UINT level, UINT) { return level == 0 ? 0u : 255u; });
  ASSERT_TRUE(ramp != nullptr && stripes != nullptr && levels != nullptr);
  ASSERT_EQ(levels->GetLevelCount(), 7u);
  enum class Footprint { Magnified, Minified, Mipmapped };
  const struct Case {
    D3DSAMPLERSTATETYPE state;
    D3DTEXTUREFILTERTYPE filter;
    Footprint footprint;
    int expected;
    int tolerance;  // GL may approximate the level of detail a little
  } cases[] = {
      {D3DSAMP_MAGFILTER, D3DTEXF_POINT, Footprint::Magnified, 0, 8},
      {D3DSAMP_MAGFILTER, D3DTEXF_LINEAR, Footprint::Magnified, 120, 8},  // 0.47 of white
      {D3DSAMP_MINFILTER, D3DTEXF_POINT, Footprint::Minified, 255, 8},
      {D3DSAMP_MINFILTER, D3DTEXF_LINEAR, Footprint::Minified, 191, 8},   // 0.75 of white
      {D3DSAMP_MIPFILTER, D3DTEXF_NONE, Footprint::Mipmapped, 0, 8},      // the top level only
      {D3DSAMP_MIPFILTER, D3DTEXF_POINT, Footprint::Mipmapped, 255, 8},   // the nearer level, 1
      {D3DSAMP_MIPFILTER, D3DTEXF_LINEAR, Footprint::Mipmapped, 191, 24}, // 0.75 of level 1
  };
  SelectTexture();
  for (const Case& c : cases) {
    SCOPED_TRACE("state " + std::to_string(c.state) + ", filter " + std::to_string(c.filter));
    device_->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    device_->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    device_->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
    device_->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    device_->SetSamplerState(0, c.state, c.filter);
    int probe = 0;
    const std::vector<std::uint32_t> pixels = Frame([&] {
      switch (c.footprint) {
        case Footprint::Magnified:
          device_->SetTexture(0, ramp);
          DrawRect(0, 0, 32, 4, 0.5f, 0xFFFFFFFF);
          probe = 15;
          break;
        case Footprint::Minified:
          device_->SetTexture(0, stripes);
          device_->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
          DrawRect(0, 0, 4, 4, 0.5f, 0xFFFFFFFF, 1.25f, 1.0f);
          break;
        case Footprint::Mipmapped:
          device_->SetTexture(0, levels);
          DrawRect(0, 0, 16, 16, 0.5f, 0xFFFFFFFF, 0.42045f, 0.42045f);
          probe = 6 * kSize + 6;
          break;
      }
    });
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(kSize * kSize));
    EXPECT_NEAR(int(Blue(pixels[static_cast<std::size_t>(probe)])), c.expected, c.tolerance);
  }
  device_->SetTexture(0, nullptr);
  for (IDirect3DTexture9* texture : {ramp, stripes, levels}) texture->Release();
}

// Which of a value below, equal to and above the reference pass a
// comparison: one table for the depth and the alpha tests.
struct Comparison {
  D3DCMPFUNC function;
  bool below, equal, above;
};
constexpr Comparison kComparisons[] = {
    {D3DCMP_NEVER, false, false, false},       {D3DCMP_LESS, true, false, false},
    {D3DCMP_EQUAL, false, true, false},        {D3DCMP_LESSEQUAL, true, true, false},
    {D3DCMP_GREATER, false, false, true},      {D3DCMP_NOTEQUAL, true, false, true},
    {D3DCMP_GREATEREQUAL, false, true, true},  {D3DCMP_ALWAYS, true, true, true},
};

// Three white rectangles at depths 0.25, 0.5 and 0.75 over a depth of 0.5
// that a first draw wrote along the same path (so "equal" is exact).
TEST_F(GlFilterCompareTest, EveryDepthFunctionPassesAsDirect3DCompares) {
  SelectDiffuse();
  for (const Comparison& c : kComparisons) {
    SCOPED_TRACE("D3DCMP " + std::to_string(c.function));
    const std::vector<std::uint32_t> pixels = Frame([&] {
      device_->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
      device_->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
      for (int i = 0; i < 3; ++i) DrawRect(8 * i, 0, 8, 8, 0.5f, 0xFF000000);
      device_->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
      device_->SetRenderState(D3DRS_ZFUNC, c.function);
      const float depths[3] = {0.25f, 0.5f, 0.75f};
      for (int i = 0; i < 3; ++i) DrawRect(8 * i, 0, 8, 8, depths[i], 0xFFFFFFFF);
    });
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(kSize * kSize));
    EXPECT_EQ(Blue(pixels[4 * kSize + 4]) == 0xFF, c.below) << "nearer";
    EXPECT_EQ(Blue(pixels[4 * kSize + 12]) == 0xFF, c.equal) << "as near";
    EXPECT_EQ(Blue(pixels[4 * kSize + 20]) == 0xFF, c.above) << "farther";
  }
  device_->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  device_->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
}

// Alphas 0x40, 0x80 and 0xC0 against the reference 0x80: after the fixed
// pixel stage, and after a pixel shader (the driver adds the test there).
TEST_F(GlFilterCompareTest, EveryAlphaFunctionPassesAsDirect3DCompares) {
  std::string log;
  const std::vector<DWORD> passThrough = CompileHlsl("float4 main(float4 c : COLOR0) : COLOR { return c; }", false, &log);
  ASSERT_FALSE(passThrough.empty()) << log;
  IDirect3DPixelShader9* shader = nullptr;
  ASSERT_EQ(device_->CreatePixelShader(passThrough.data(), &shader), D3D_OK);
  SelectDiffuse();
  device_->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
  device_->SetRenderState(D3DRS_ALPHAREF, 0x80);
  for (IDirect3DPixelShader9* pixelShader : {static_cast<IDirect3DPixelShader9*>(nullptr), shader}) {
    device_->SetPixelShader(pixelShader);
    for (const Comparison& c : kComparisons) {
      SCOPED_TRACE(std::string(pixelShader ? "pixel shader" : "fixed stage") + ", D3DCMP " +
                   std::to_string(c.function));
      device_->SetRenderState(D3DRS_ALPHAFUNC, c.function);
      const std::vector<std::uint32_t> pixels = Frame([&] {
        const D3DCOLOR colours[3] = {0x40FFFFFF, 0x80FFFFFF, 0xC0FFFFFF};
        for (int i = 0; i < 3; ++i) DrawRect(8 * i, 0, 8, 8, 0.5f, colours[i]);
      });
      ASSERT_EQ(pixels.size(), static_cast<std::size_t>(kSize * kSize));
      EXPECT_EQ(Blue(pixels[4 * kSize + 4]) == 0xFF, c.below) << "alpha below";
      EXPECT_EQ(Blue(pixels[4 * kSize + 12]) == 0xFF, c.equal) << "alpha equal";
      EXPECT_EQ(Blue(pixels[4 * kSize + 20]) == 0xFF, c.above) << "alpha above";
    }
  }
  device_->SetPixelShader(nullptr);
  device_->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
  shader->Release();
}

}  // namespace
}  // namespace gl_test
