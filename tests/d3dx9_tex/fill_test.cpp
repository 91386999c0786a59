// D3DXFillTexture: texel centres on every level, the conversion into each
// format, the demo's three R16F tables (their functions written again here)
// and the default-pool render-target path.
#include <cmath>
#include <cstring>

#include "device_test.h"

namespace d3dx9_test {
namespace {

// ---------------------------------------------------------------------------
// The demo's three tables, from their published formulas.
// ---------------------------------------------------------------------------
void WINAPI Diffuse(D3DXVECTOR4* out, const D3DXVECTOR2* uv, const D3DXVECTOR2*, void*) {
  // Each factor is 1 - (1 - t/2)^5, so the product is symmetric in u and v, and the test relies on
  // that for its exact transpose check. At texel (0,0) of 256, u = v = 1/512, both factors are
  // about 0.0048733 and the product is 2.3749e-5. Only x, y and z are written; w keeps the
  // caller's value.
  const float a = 1.0f - static_cast<float>(std::pow(1.0f - uv->x / 2, 5.0f));
  const float b = 1.0f - static_cast<float>(std::pow(1.0f - uv->y / 2, 5.0f));
  out->x = out->y = out->z = a * b;
}

void WINAPI Gs(D3DXVECTOR4* out, const D3DXVECTOR2* uv, const D3DXVECTOR2*, void*) {
  const float c = uv->y - 0.5f;
  // The exponent divides by 1 - u*u, which goes to zero as u nears 1, so beyond 255/256 the limit
  // exp(-12.5 c*c) takes over. In a table 256 wide only column 255 (u = 0.998046875) takes that
  // branch; column 254 (u = 0.994140625) still uses the power. Since c enters only squared, rows
  // mirrored about v = 0.5 give equal values.
  const float value = uv->x > 0.99609375f ? static_cast<float>(std::exp(-12.5f * c * c))
                                           : static_cast<float>(std::pow(uv->x, 25.0f * c * c / (1.0f - uv->x * uv->x)));
  out->x = out->y = out->z = value;
}

void WINAPI Gp(D3DXVECTOR4* out, const D3DXVECTOR2* uv, const D3DXVECTOR2*, void*) {
  const float fresnel = 0.5f + 0.5f * (1.0f - static_cast<float>(std::pow(uv->x, 5.0f)));
  // The added 1/256 bounds the quotient where u*v is near zero: at texel (0,0) the denominator is
  // 1/262144 + 1/256, giving about 255.750.
  out->x = out->y = out->z = fresnel / (uv->x * uv->y + 0.00390625f);
}

WORD HalfBits(const std::vector<BYTE>& bytes, UINT x, UINT y, UINT width = 256) {
  WORD bits;
  // Texels are two bytes each in packed rows, as LevelBytes returns them: with width 256, (255,0)
  // starts at byte 510 and (0,1) at byte 512. A table of another width must pass its own.
  std::memcpy(&bits, &bytes[2 * (y * width + x)], 2);
  return bits;
}

class FillTest : public DeviceTest {};

TEST_F(FillTest, TheDemoTablesHoldTheirEdgeValues) {
  IDirect3DTexture9* diffuse = MakeTexture(256, 256, 1, D3DFMT_R16F);
  IDirect3DTexture9* gs = MakeTexture(256, 256, 1, D3DFMT_R16F);
  IDirect3DTexture9* gp = MakeTexture(256, 256, 1, D3DFMT_R16F);
  ASSERT_EQ(D3DXFillTexture(diffuse, Diffuse, nullptr), D3D_OK);
  ASSERT_EQ(D3DXFillTexture(gs, Gs, nullptr), D3D_OK);
  ASSERT_EQ(D3DXFillTexture(gp, Gp, nullptr), D3D_OK);
  const std::vector<BYTE> d = LevelBytes(diffuse, 0, 2), s = LevelBytes(gs, 0, 2), p = LevelBytes(gp, 0, 2);

  struct Case {
    const char* what;
    // A reference to d, s or p above, so those vectors must outlive the cases.
    const std::vector<BYTE>& table;
    LPD3DXFILL2D function;
    UINT x, y;
    float approximately;  // the published value, to about five digits
  } cases[] = {
      {"diffuse (0,0)", d, Diffuse, 0, 0, 2.3749e-5f},     {"gs (0,0) underflows", s, Gs, 0, 0, 0.0f},
      {"gp (0,0)", p, Gp, 0, 0, 255.750f},                 {"diffuse (255,255)", d, Diffuse, 255, 255, 0.93788f},
      {"gs (255,255)", s, Gs, 255, 255, 0.045021f},        {"gp (255,255)", p, Gp, 255, 255, 0.50486f},
      {"diffuse (64,64)", d, Diffuse, 64, 64, 0.24005f},   {"gs (64,64)", s, Gs, 64, 64, 0.10392f},
      {"gp (64,64)", p, Gp, 64, 64, 14.832f},              {"gs column 254 (power)", s, Gs, 254, 0, 0.044206f},
      {"gs column 255 (exp)", s, Gs, 255, 0, 0.045021f},
  };
  for (const Case& c : cases) {
    const D3DXVECTOR2 centre((c.x + 0.5f) / 256, (c.y + 0.5f) / 256), size(1.0f / 256, 1.0f / 256);
    D3DXVECTOR4 written(0, 0, 0, 1);
    c.function(&written, &centre, &size, nullptr);
    // The relative part allows for the five published digits; the absolute 1e-7 lets the zero
    // entry pass, whose relative tolerance is zero, and it also dominates for the 2.3749e-5 entry.
    EXPECT_NEAR(written.x, c.approximately, std::fabs(c.approximately) * 1e-4f + 1e-7f) << c.what;
    // The stored half is the one nearest the written value: its neighbours are no nearer.
    const WORD bits = HalfBits(c.table, c.x, c.y);
    // The error is measured against the freshly computed value, not the rounded published one, so
    // it tests the half rounding itself. For these non-negative values, adding or subtracting one
    // from the bits gives the adjacent half; a tie passes.
    const float error = std::fabs(D3DXFloat16BitsTo32(bits) - written.x);
    EXPECT_LE(error, std::fabs(D3DXFloat16BitsTo32(static_cast<WORD>(bits + 1)) - written.x)) << c.what;
    // Zero has no lower neighbour here: bits - 1 would wrap to 0xFFFF. The gs (0,0) case gets here
    // with zero bits.
    if (bits != 0) {
      EXPECT_LE(error, std::fabs(D3DXFloat16BitsTo32(static_cast<WORD>(bits - 1)) - written.x)) << c.what;
    }
  }
  EXPECT_EQ(HalfBits(s, 0, 0), 0) << "1.58e-17 is below the smallest half";
  // The comparisons are bit for bit. Rows 127 and 128 have c = -1/512 and +1/512, which square to
  // the same float, and y < x visits each mirrored pair of the diffuse table once.
  for (UINT x = 0; x < 256; ++x) {
    EXPECT_EQ(HalfBits(s, x, 127), HalfBits(s, x, 128)) << "gs rows 127/128 at " << x;
    EXPECT_EQ(HalfBits(s, x, 0), HalfBits(s, x, 255)) << "gs rows 0/255 at " << x;
    for (UINT y = 0; y < x; ++y) ASSERT_EQ(HalfBits(d, x, y), HalfBits(d, y, x)) << "diffuse transpose " << x << "," << y;
  }
  // A live texture keeps a reference on the device, and TearDown expects the device's final
  // Release to return 0.
  diffuse->Release();
  gs->Release();
  gp->Release();
}

// Both vectors grow by one entry per callback, so an index is the position of the call across all
// levels.
struct Seen {
  std::vector<D3DXVECTOR2> coords;
  std::vector<D3DXVECTOR2> sizes;
};

// The data pointer must be a Seen. Writing the coordinate out as the colour also lets the test
// read it back from the stored texels.
void WINAPI Record(D3DXVECTOR4* out, const D3DXVECTOR2* uv, const D3DXVECTOR2* size, void* data) {
  auto* seen = static_cast<Seen*>(data);
  seen->coords.push_back(*uv);
  seen->sizes.push_back(*size);
  *out = D3DXVECTOR4(uv->x, uv->y, 0, 0);
}

TEST_F(FillTest, EveryLevelGetsItsOwnTexelCentresAndSize) {
  // Zero levels requests the full chain: 4x2, 2x1 and 1x1. Two 32-bit floats per texel hold the
  // coordinates without rounding.
  IDirect3DTexture9* texture = MakeTexture(4, 2, 0, D3DFMT_G32R32F);
  ASSERT_EQ(texture->GetLevelCount(), 3u);
  Seen seen;
  ASSERT_EQ(D3DXFillTexture(texture, Record, &seen), D3D_OK);
  // Calls 0-7 belong to level 0, 8-9 to level 1 and 10 to level 2; the count is asserted because
  // the lines below index by it.
  ASSERT_EQ(seen.coords.size(), 8u + 2u + 1u);
  EXPECT_EQ(seen.coords[0], D3DXVECTOR2(0.125f, 0.25f));
  // Call 5 is column 1, row 1: (1.5/4, 1.5/2). Column-major order would give (0.625, 0.75) here.
  EXPECT_EQ(seen.coords[5], D3DXVECTOR2(0.375f, 0.75f)) << "row-major order";
  EXPECT_EQ(seen.sizes[0], D3DXVECTOR2(0.25f, 0.5f));
  EXPECT_EQ(seen.coords[8], D3DXVECTOR2(0.25f, 0.5f)) << "level 1 is 2x1";
  EXPECT_EQ(seen.sizes[9], D3DXVECTOR2(0.5f, 1.0f));
  EXPECT_EQ(seen.coords[10], D3DXVECTOR2(0.5f, 0.5f)) << "level 2 is 1x1";

  const std::vector<BYTE> level1 = LevelBytes(texture, 1, 8);
  float stored[4];
  std::memcpy(stored, level1.data(), sizeof stored);
  // Level 1 holds two (u, v) pairs, so elements 0 and 2 are the u values 0.5/2 and 1.5/2.
  EXPECT_EQ(stored[0], 0.25f);
  EXPECT_EQ(stored[2], 0.75f);
  texture->Release();
}

// The four channels all differ, so a swapped channel changes the expected bytes.
void WINAPI Constant(D3DXVECTOR4* out, const D3DXVECTOR2*, const D3DXVECTOR2*, void*) {
  *out = D3DXVECTOR4(0.25f, 0.5f, 1.0f / 3.0f, 0.6f);
}

// w is left alone, so alpha shows what the filler put there before the call.
void WINAPI ColourOnly(D3DXVECTOR4* out, const D3DXVECTOR2*, const D3DXVECTOR2*, void*) {
  out->x = out->y = out->z = 2.0f;  // above 1: clamped where the format is normalised
}

std::vector<BYTE> Bytes(std::initializer_list<int> values) {
  std::vector<BYTE> bytes;
  for (int v : values) bytes.push_back(static_cast<BYTE>(v));
  return bytes;
}

// Low byte first, as the texture stores it: 0.25 is 0x3400 and becomes 00 34.
std::vector<BYTE> Halves(std::initializer_list<float> values) {
  std::vector<BYTE> bytes;
  for (float v : values) {
    const WORD h = D3DXFloat32To16Bits(v);
    bytes.push_back(static_cast<BYTE>(h & 0xFF));
    bytes.push_back(static_cast<BYTE>(h >> 8));
  }
  return bytes;
}

std::vector<BYTE> Floats(std::initializer_list<float> values) {
  std::vector<BYTE> bytes(values.size() * 4);
  std::memcpy(bytes.data(), values.begin(), bytes.size());
  return bytes;
}

// Packed formats list the low byte first: A4R4G4B4 is the word 0x9485 (a 9, r 4, g 8, b 5), and
// R5G6B5 is 8<<11 | 32<<5 | 10 = 0x440A.
TEST_F(FillTest, OutputIsConvertedExactlyIntoEachFormat) {
  // (0.25, 0.5, 1/3, 0.6): 8 bits 64, 128, 85, 153; 4 bits 4, 8, 5, 9.
  struct Case {
    D3DFORMAT format;
    // Must equal the format's texel size, since LevelBytes uses it to cut each row and the loop
    // below to split texels.
    UINT bytes;
    LPD3DXFILL2D function;
    std::vector<BYTE> texel;  // little-endian bytes of one texel
  } cases[] = {
      {D3DFMT_A8R8G8B8, 4, Constant, Bytes({85, 128, 64, 153})},
      {D3DFMT_X8R8G8B8, 4, Constant, Bytes({85, 128, 64, 0xFF})},
      {D3DFMT_A8R8G8B8, 4, ColourOnly, Bytes({0xFF, 0xFF, 0xFF, 0xFF})},  // alpha keeps its start value 1
      {D3DFMT_A4R4G4B4, 2, Constant, Bytes({0x85, 0x94})},
      {D3DFMT_R5G6B5, 2, Constant, Bytes({0x0A, 0x44})},  // r 8, g 32, b 10
      {D3DFMT_L8, 1, Constant, Bytes({static_cast<int>((0.2125f * 0.25f + 0.7154f * 0.5f + 0.0721f / 3) * 255 + 0.5f)})},
      {D3DFMT_A8L8, 2, ColourOnly, Bytes({0xFF, 0xFF})},
      {D3DFMT_A8, 1, Constant, Bytes({153})},
      {D3DFMT_G16R16, 4, Constant, Bytes({0x00, 0x40, 0x00, 0x80})},  // 16384 (0.25*65535 rounds), 32768
      {D3DFMT_R16F, 2, Constant, Halves({0.25f})},
      {D3DFMT_G16R16F, 4, Constant, Halves({0.25f, 0.5f})},
      {D3DFMT_A16B16G16R16F, 8, Constant, Halves({0.25f, 0.5f, 1.0f / 3.0f, 0.6f})},
      {D3DFMT_A16B16G16R16F, 8, ColourOnly, Halves({2.0f, 2.0f, 2.0f, 1.0f})},
      {D3DFMT_R32F, 4, Constant, Floats({0.25f})},
      {D3DFMT_A32B32G32R32F, 16, Constant, Floats({0.25f, 0.5f, 1.0f / 3.0f, 0.6f})},
  };
  for (const Case& c : cases) {
    IDirect3DTexture9* texture = MakeTexture(2, 2, 1, c.format);
    ASSERT_NE(texture, nullptr) << c.format;
    ASSERT_EQ(D3DXFillTexture(texture, c.function, nullptr), D3D_OK) << c.format;
    const std::vector<BYTE> bytes = LevelBytes(texture, 0, c.bytes);
    for (UINT texel = 0; texel < 4; ++texel)
      EXPECT_EQ(std::vector<BYTE>(bytes.begin() + texel * c.bytes, bytes.begin() + (texel + 1) * c.bytes), c.texel)
          << "format " << c.format << " texel " << texel;
    texture->Release();
  }
}

TEST_F(FillTest, DefaultPoolRenderTargetIsFilledThroughSystemMemory) {
  IDirect3DTexture9* target = MakeTexture(256, 256, 1, D3DFMT_R16F, D3DPOOL_DEFAULT, D3DUSAGE_RENDERTARGET);
  ASSERT_NE(target, nullptr);
  // Drops the calls logged while the texture was created, so any upload found below comes from the
  // fill.
  script->ClearCalls();
  ASSERT_EQ(D3DXFillTexture(target, Gp, nullptr), D3D_OK);
  const std::vector<std::string> uploads = Logged("UpdateTextureLevel");
  ASSERT_FALSE(uploads.empty()) << "the content reached the driver";
  // The last upload must cover the whole 256x256 level. The log is checked because a default-pool
  // render target cannot be read through LockRect.
  EXPECT_NE(uploads.back().find("0,0-256,256"), std::string::npos) << uploads.back();
  target->Release();
}

TEST_F(FillTest, FailuresAreReported) {
  IDirect3DTexture9* texture = MakeTexture(4, 4, 1, D3DFMT_A8R8G8B8);
  EXPECT_EQ(D3DXFillTexture(nullptr, Constant, nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(D3DXFillTexture(texture, nullptr, nullptr), D3DERR_INVALIDCALL);
  // Holding level 0 locked makes the fill's own lock fail, and that error has to come back to the
  // caller.
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
  EXPECT_EQ(D3DXFillTexture(texture, Constant, nullptr), D3DERR_INVALIDCALL) << "the lock's own code";
  texture->UnlockRect(0);
  texture->Release();

  IDirect3DTexture9* compressed = MakeTexture(4, 4, 1, D3DFMT_DXT1);
  EXPECT_EQ(D3DXFillTexture(compressed, Constant, nullptr), D3DERR_INVALIDCALL) << "no encoder for blocks";
  compressed->Release();
}

}  // namespace
}  // namespace d3dx9_test
