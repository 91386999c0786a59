// Textures on the GL driver, read back with GetRenderTargetData from a
// render-target texture: each format's lock layout sampled with
// Direct3D's defaults for missing channels, rows the right way up, the
// system-memory-to-render-target path that fills lookup tables, pool
// copies and fills, and managed textures across Reset.
#include <cstring>

#include "gl_device_fixture.h"

namespace gl_test {
namespace {

// Side of the square render target in pixels. ReadArgb returns rows packed without padding, so
// pixel (x, y) of the target is at index y * kTarget + x, and a texture of the same side maps one
// texel to one pixel.
constexpr UINT kTarget = 16;

// The field order and the 24-byte size have to match the FVF passed to SetFVF: a position already
// in screen space with its rhw, then one pair of texture coordinates. DrawPrimitiveUP takes
// sizeof(TexturedVertex) as its stride.
struct TexturedVertex {  // D3DFVF_XYZRHW | D3DFVF_TEX1
  float x, y, z, rhw;
  float u, v;
};

// Owns two references, the target texture and its level 0 surface, and each needs its own Release.
// A test that gives them up early must null the fields, because TearDown releases whatever is
// still set.
class GlTextureTest : public GlDeviceTest {
 protected:
  void SetUp() override {
    GlDeviceTest::SetUp();
    // A skip or fatal failure in the base SetUp only returns from that function, so it has to be
    // tested here before the device is used.
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_EQ(CreateDevice(WindowedParams(64, 64)), D3D_OK);
    // Draws go into an A8R8G8B8 render-target texture, so alpha reads back.
    ASSERT_EQ(device_->CreateTexture(kTarget, kTarget, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                     &target_, nullptr),
              D3D_OK);
    ASSERT_EQ(target_->GetSurfaceLevel(0, &targetSurface_), D3D_OK);
    ASSERT_EQ(device_->SetRenderTarget(0, targetSurface_), D3D_OK);
    // SELECTARG1 with the texture as argument passes the sampled colour and alpha through
    // unchanged, so a pixel read back is exactly what the sampler returned.
    for (DWORD op : {D3DTSS_COLOROP, D3DTSS_ALPHAOP}) device_->SetTextureStageState(0, static_cast<D3DTEXTURESTAGESTATETYPE>(op), D3DTOP_SELECTARG1);
    device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    // With depth testing off, no depth buffer contents can hide the quad drawn at z 0.5.
    device_->SetRenderState(D3DRS_ZENABLE, FALSE);
  }

  void TearDown() override {
    // The fields are null when SetUp stopped early or when a test released them itself.
    if (targetSurface_ != nullptr) targetSurface_->Release();
    if (target_ != nullptr) target_->Release();
    GlDeviceTest::TearDown();
  }

  // Covers the whole target with `texture` and reads the target back.
  std::vector<std::uint32_t> DrawTexture(IDirect3DBaseTexture9* texture) {
    // Direct3D 9 puts pixel centres on whole coordinates, so a quad from -0.5 to 15.5 covers
    // exactly 16 pixels. Pixel x then samples u = (x + 0.5) / 16, the centre of texel x in a
    // 16-wide texture; without the half-pixel shift, samples would fall on texel edges.
    const float s = float(kTarget) - 0.5f;
    const TexturedVertex quad[4] = {{-0.5f, -0.5f, 0.5f, 1, 0, 0}, {s, -0.5f, 0.5f, 1, 1, 0},
                                    {s, s, 0.5f, 1, 1, 1},        {-0.5f, s, 0.5f, 1, 0, 1}};
    // Clearing to transparent black keeps pixels of an earlier draw from passing for the result of
    // this one.
    EXPECT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3D_OK);
    EXPECT_EQ(device_->BeginScene(), D3D_OK);
    device_->SetTexture(0, texture);
    device_->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1);
    EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(TexturedVertex)), D3D_OK);
    EXPECT_EQ(device_->EndScene(), D3D_OK);
    // A bound texture is referenced by the device, so it is unbound before the caller releases it.
    device_->SetTexture(0, nullptr);
    return ReadArgb(targetSurface_);
  }

  // Like ReadTarget, alpha included.
  std::vector<std::uint32_t> ReadArgb(IDirect3DSurface9* surface) {
    IDirect3DSurface9* copy = nullptr;
    D3DSURFACE_DESC desc{};
    surface->GetDesc(&desc);
    // GetRenderTargetData needs a system-memory surface of the same size and format as its source,
    // so both come from the source's description. The pixels are read below as 32-bit words, so
    // the format must have four bytes per pixel.
    EXPECT_EQ(device_->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &copy,
                                                   nullptr),
              D3D_OK);
    std::vector<std::uint32_t> pixels;
    // An empty result means the copy could not be created; callers check the size before indexing.
    if (copy == nullptr) return pixels;
    EXPECT_EQ(device_->GetRenderTargetData(surface, copy), D3D_OK);
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    // Rows are stepped by Pitch, which may be larger than the width in bytes, while the result is
    // packed with the top row first.
    for (UINT y = 0; y < desc.Height; ++y)
      for (UINT x = 0; x < desc.Width; ++x)
        pixels.push_back(reinterpret_cast<const std::uint32_t*>(static_cast<const BYTE*>(locked.pBits) +
                                                               static_cast<size_t>(y) * locked.Pitch)[x]);
    copy->UnlockRect();
    copy->Release();
    return pixels;
  }

  IDirect3DTexture9* target_ = nullptr;
  IDirect3DSurface9* targetSurface_ = nullptr;
};

// Compares the four bytes separately, so rounding is allowed in each channel but cannot carry into
// the next: 0x80 and 0x7F match, while 0x0100 and 0x00FF do not, although they differ by one as
// numbers.
bool Near(std::uint32_t a, std::uint32_t b, int tolerance = 3) {
  for (int shift = 0; shift < 32; shift += 8)
    if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) return false;
  return true;
}

// One texel (or one 4x4 block) in Direct3D's bytes, and what sampling it
// gives as 0xAARRGGBB.
struct FormatCase {
  D3DFORMAT format;
  const char* name;
  std::vector<BYTE> texel;
  std::uint32_t sampled;
};

// Copies the floats' in-memory bytes, four per value, in the order red, green, blue, alpha for the
// formats below.
std::vector<BYTE> Floats(std::initializer_list<float> values) {
  std::vector<BYTE> bytes(values.size() * 4);
  std::memcpy(bytes.data(), values.begin(), bytes.size());
  return bytes;
}

// Bytes are in memory order, low byte first. R5G6B5 {00, F8} is the word 0xF800, full red, and its
// missing alpha reads as 1. A4R4G4B4 {00, 8F} is 0x8F00, whose alpha 8 widens to 0x88. R16F 0x3800
// is 0.5, giving 0x80 in red, with the missing green and blue read as 1. A8 alone gives black
// colour, L8 repeats its value in all three colours, and the zero top byte of X8R8G8B8 must still
// sample as alpha 0xFF.
const FormatCase kFormats[] = {
    {D3DFMT_A8R8G8B8, "A8R8G8B8", {0x33, 0x66, 0x99, 0xCC}, 0xCC996633},
    {D3DFMT_X8R8G8B8, "X8R8G8B8", {0x33, 0x66, 0x99, 0x00}, 0xFF996633},
    {D3DFMT_A8B8G8R8, "A8B8G8R8", {0x99, 0x66, 0x33, 0xCC}, 0xCC996633},
    {D3DFMT_R5G6B5, "R5G6B5", {0x00, 0xF8}, 0xFFFF0000},
    {D3DFMT_X1R5G5B5, "X1R5G5B5", {0x00, 0x7C}, 0xFFFF0000},
    {D3DFMT_A1R5G5B5, "A1R5G5B5", {0xE0, 0x03}, 0x0000FF00},
    {D3DFMT_A4R4G4B4, "A4R4G4B4", {0x00, 0x8F}, 0x88FF0000},
    {D3DFMT_A8, "A8", {0x80}, 0x80000000},
    {D3DFMT_L8, "L8", {0x40}, 0xFF404040},
    {D3DFMT_A8L8, "A8L8", {0x40, 0x80}, 0x80404040},
    {D3DFMT_R16F, "R16F", {0x00, 0x38}, 0xFF80FFFF},                      // 0.5
    {D3DFMT_G16R16F, "G16R16F", {0x00, 0x38, 0x00, 0x34}, 0xFF8040FF},    // r 0.5, g 0.25
    {D3DFMT_A16B16G16R16F, "A16B16G16R16F", {0x00, 0x38, 0x00, 0x34, 0x00, 0x3C, 0x00, 0x3A}, 0xBF8040FF},
    {D3DFMT_R32F, "R32F", Floats({0.25f}), 0xFF40FFFF},
    {D3DFMT_G32R32F, "G32R32F", Floats({0.25f, 0.5f}), 0xFF4080FF},
    {D3DFMT_A32B32G32R32F, "A32B32G32R32F", Floats({1.0f, 0.5f, 0.25f, 0.5f}), 0x80FF8040},
    // Blocks: colour 0 with every index 0 (and alpha 8/15 or alpha 0 = 0x80).
    {D3DFMT_DXT1, "DXT1", {0x00, 0xF8, 0x1F, 0x00, 0, 0, 0, 0}, 0xFFFF0000},
    {D3DFMT_DXT3, "DXT3", {0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0xE0, 0x07, 0, 0, 0, 0, 0, 0}, 0x8800FF00},
    {D3DFMT_DXT5, "DXT5", {0x80, 0x00, 0, 0, 0, 0, 0, 0, 0x1F, 0x00, 0, 0, 0, 0, 0, 0}, 0x800000FF},
};

TEST_F(GlTextureTest, EachFormatSamplesAsDirect3DReadsIt) {
  for (const FormatCase& c : kFormats) {
    SCOPED_TRACE(c.name);
    IDirect3DTexture9* texture = nullptr;
    // A 4x4 level is exactly one compressed block. The same bytes go into each texel, so filtering
    // while magnifying to 16x16 cannot change the colour.
    ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, c.format, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    // For the block formats a row in locked memory is a row of 4x4 blocks, so the whole level is
    // one row holding one unit.
    const bool block = c.format == D3DFMT_DXT1 || c.format == D3DFMT_DXT3 || c.format == D3DFMT_DXT5;
    const UINT rows = block ? 1 : 4;
    const UINT perRow = block ? 1 : 4;
    // Rows are expected without padding: 4 * 4 = 16 bytes for A8R8G8B8, 4 * 1 = 4 for A8, and 1 *
    // 8 = 8 for the single DXT1 block.
    EXPECT_EQ(static_cast<UINT>(locked.Pitch), perRow * c.texel.size());
    for (UINT y = 0; y < rows; ++y)
      for (UINT x = 0; x < perRow; ++x)
        std::memcpy(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch + x * c.texel.size(), c.texel.data(),
                    c.texel.size());
    texture->UnlockRect(0);
    const std::vector<std::uint32_t> pixels = DrawTexture(texture);
    // Guards the indexing below, since DrawTexture can return an empty vector.
    ASSERT_EQ(pixels.size(), static_cast<size_t>(kTarget * kTarget));
    // The first and last pixels are opposite corners, so a level filled only in part is noticed.
    EXPECT_TRUE(Near(pixels[0], c.sampled)) << std::hex << pixels[0] << " for " << c.sampled;
    EXPECT_TRUE(Near(pixels[kTarget * kTarget - 1], c.sampled)) << std::hex << pixels[kTarget * kTarget - 1];
    texture->Release();
  }
}

// A texture filled blue whole, then a locked sub-rectangle written red:
// the red lands inside that rectangle and nowhere else, in texels and in
// 4x4 blocks, in a managed texture and in a dynamic default-pool one.
TEST_F(GlTextureTest, ALockedSubRectangleLandsWhereItWasLocked) {
  // X8R8G8B8 lies in memory as blue, green, red, unused, so a leading 0xFF is blue and a third
  // 0xFF is red.
  const std::vector<BYTE> blueTexel = {0xFF, 0x00, 0x00, 0xFF}, redTexel = {0x00, 0x00, 0xFF, 0xFF};
  // Each DXT1 block starts with colour 0 as a little-endian 5:6:5 word, 0x001F for blue and 0xF800
  // for red. The zero indices at the end pick that colour for all sixteen texels.
  const std::vector<BYTE> blueBlock = {0x1F, 0x00, 0x00, 0x00, 0, 0, 0, 0}, redBlock = {0x00, 0xF8, 0x00, 0x00, 0, 0, 0, 0};
  const struct Case {
    const char* name;
    D3DFORMAT format;
    D3DPOOL pool;
    DWORD usage;
    // In texels, with right and bottom excluded. For a block format the edges must lie on
    // multiples of 4.
    RECT area;
    UINT cellSide;  // texels a written unit covers across (1, or 4 for a block)
    // References to the vectors above, which must outlive the table.
    const std::vector<BYTE>& blue;
    const std::vector<BYTE>& red;
  } cases[] = {
      {"X8R8G8B8, managed", D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, 0, {5, 3, 11, 9}, 1, blueTexel, redTexel},
      {"X8R8G8B8, dynamic", D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, D3DUSAGE_DYNAMIC, {9, 10, 16, 16}, 1, blueTexel, redTexel},
      {"DXT1, managed", D3DFMT_DXT1, D3DPOOL_MANAGED, 0, {8, 4, 12, 12}, 4, blueBlock, redBlock},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device_->CreateTexture(kTarget, kTarget, 1, c.usage, c.format, c.pool, &texture, nullptr), D3D_OK);
    // Fills the given area, or the whole level when area is null, with copies of one unit. An
    // ASSERT inside the lambda leaves only the lambda; the test goes on to the draw.
    auto write = [&](const RECT* area, const std::vector<BYTE>& unit) {
      const RECT whole{0, 0, LONG(kTarget), LONG(kTarget)};
      const RECT& r = area != nullptr ? *area : whole;
      D3DLOCKED_RECT locked{};
      // For a sub-rectangle, pBits points at the rectangle's own top-left corner, so the offsets
      // below start from zero, while Pitch is still that of the whole level.
      ASSERT_EQ(texture->LockRect(0, &locked, area, 0), D3D_OK);
      // Counts units rather than texels: the DXT1 area {8, 4, 12, 12} is 2 rows of 1 block.
      for (LONG y = 0; y < (r.bottom - r.top) / LONG(c.cellSide); ++y)
        for (LONG x = 0; x < (r.right - r.left) / LONG(c.cellSide); ++x)
          std::memcpy(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch + x * LONG(unit.size()), unit.data(),
                      unit.size());
      ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
    };
    write(nullptr, c.blue);
    write(&c.area, c.red);
    // Texture and target are both 16x16, so each pixel shows one texel and the comparison below
    // can be exact.
    const std::vector<std::uint32_t> pixels = DrawTexture(texture);
    texture->Release();
    ASSERT_EQ(pixels.size(), static_cast<size_t>(kTarget * kTarget));
    int wrong = 0;
    for (LONG y = 0; y < LONG(kTarget); ++y)
      for (LONG x = 0; x < LONG(kTarget); ++x) {
        const bool inside = x >= c.area.left && x < c.area.right && y >= c.area.top && y < c.area.bottom;
        const std::uint32_t expected = inside ? 0xFFFF0000u : 0xFF0000FFu;
        // The counter goes up only on a mismatch, and the first three are described: five wrong
        // texels give three messages and a count of 5.
        if (pixels[static_cast<size_t>(y) * kTarget + x] != expected && wrong++ < 3)
          ADD_FAILURE() << "texel " << x << "," << y << ": " << std::hex << pixels[static_cast<size_t>(y) * kTarget + x]
                        << " for " << expected;
      }
    EXPECT_EQ(wrong, 0);
  }
}

// A lookup table as D3DX fills one: a system-memory texture written through
// locks, then UpdateTexture into the default-pool R16F render target; the
// rows stay the right way up, and a lock of every level reads them back.
TEST_F(GlTextureTest, SystemMemoryTextureReachesADefaultPoolRenderTarget) {
  IDirect3DTexture9* staging = nullptr;
  IDirect3DTexture9* table = nullptr;
  ASSERT_EQ(device_->CreateTexture(4, 4, 2, 0, D3DFMT_R16F, D3DPOOL_SYSTEMMEM, &staging, nullptr), D3D_OK);
  // Size, level count and format equal those of the staging texture, so UpdateTexture can copy
  // level for level.
  ASSERT_EQ(device_->CreateTexture(4, 4, 2, D3DUSAGE_RENDERTARGET, D3DFMT_R16F, D3DPOOL_DEFAULT, &table, nullptr),
            D3D_OK);
  // Level 0: the top two rows 1.0, the bottom two 0.25; level 1: 0.5.
  for (UINT level = 0; level < 2; ++level) {
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(staging->LockRect(level, &locked, nullptr, 0), D3D_OK);
    const UINT size = 4 >> level;
    for (UINT y = 0; y < size; ++y)
      for (UINT x = 0; x < size; ++x) {
        // Half floats: 0x3C00 is 1.0, 0x3800 is 0.5 and 0x3400 is 0.25. Different halves in level
        // 0 reveal a vertical flip, and a separate value in level 1 shows that it was copied too.
        const WORD half = level == 1 ? 0x3800 : (y < 2 ? 0x3C00 : 0x3400);
        std::memcpy(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch + x * 2, &half, 2);
      }
    staging->UnlockRect(level);
  }
  ASSERT_EQ(device_->UpdateTexture(staging, table), D3D_OK);
  const std::vector<std::uint32_t> pixels = DrawTexture(table);
  ASSERT_EQ(pixels.size(), static_cast<size_t>(kTarget * kTarget));
  EXPECT_TRUE(Near(pixels[0], 0xFFFFFFFF)) << std::hex << pixels[0];                           // top
  // The bottom-left pixel: 0.25 in red is 0x40, and the missing green and blue read as 1. Flipped
  // rows would swap this result with the one above.
  EXPECT_TRUE(Near(pixels[(kTarget - 1) * kTarget], 0xFF40FFFF)) << std::hex << pixels[(kTarget - 1) * kTarget];
  D3DLOCKED_RECT locked{};
  // The magnified draw shows level 0, so level 1 is checked by reading its first texel directly.
  ASSERT_EQ(table->LockRect(1, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  WORD read = 0;
  std::memcpy(&read, locked.pBits, 2);
  EXPECT_EQ(read, 0x3800);
  table->UnlockRect(1);
  // Only system memory goes to the default pool.
  EXPECT_EQ(device_->UpdateTexture(table, staging), D3DERR_INVALIDCALL);
  staging->Release();
  table->Release();
}

TEST_F(GlTextureTest, ColorFillAndStretchRectBetweenDefaultPoolSurfaces) {
  IDirect3DSurface9* source = nullptr;
  ASSERT_EQ(device_->CreateRenderTarget(8, 8, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &source, nullptr),
            D3D_OK);
  const RECT top{0, 0, 8, 4};
  // The whole surface is filled before its top half; the other way round, blue would cover the
  // red.
  ASSERT_EQ(device_->ColorFill(source, nullptr, 0xFF0000FF), D3D_OK);
  ASSERT_EQ(device_->ColorFill(source, &top, 0xFFFF0000), D3D_OK);
  // Stretched over the whole 16x16 target: red above, blue below.
  ASSERT_EQ(device_->StretchRect(source, nullptr, targetSurface_, nullptr, D3DTEXF_POINT), D3D_OK);
  const std::vector<std::uint32_t> pixels = ReadArgb(targetSurface_);
  ASSERT_EQ(pixels.size(), static_cast<size_t>(kTarget * kTarget));
  // Stretching 8 rows to 16 doubles each one, so the colours meet between rows 7 and 8. Row 3
  // comes from source row 1, red, and row 12 from source row 6, blue.
  EXPECT_EQ(pixels[3 * kTarget + 5], 0xFFFF0000u);
  EXPECT_EQ(pixels[12 * kTarget + 5], 0xFF0000FFu);
  // One pixel wider than the 8x8 source, so both calls must refuse it rather than clip it.
  const RECT outside{0, 0, 9, 4};
  EXPECT_EQ(device_->ColorFill(source, &outside, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->StretchRect(source, &outside, targetSurface_, nullptr, D3DTEXF_POINT), D3DERR_INVALIDCALL);
  source->Release();
}

TEST_F(GlTextureTest, ManagedTexturesKeepTheirTexelsAcrossReset) {
  IDirect3DTexture9* managed = nullptr;
  ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed, nullptr), D3D_OK);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(managed->LockRect(0, &locked, nullptr, 0), D3D_OK);
  for (UINT y = 0; y < 4; ++y)
    for (UINT x = 0; x < 4; ++x) reinterpret_cast<std::uint32_t*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch)[x] = 0xFF00FF00;
  managed->UnlockRect(0);
  // The default-pool target blocks Reset until it is released.
  D3DPRESENT_PARAMETERS params = WindowedParams(64, 64);
  EXPECT_EQ(device_->Reset(&params), D3DERR_INVALIDCALL);
  targetSurface_->Release();
  // Nulled at once, so that TearDown does not release it again if a later ASSERT ends the test.
  targetSurface_ = nullptr;
  target_->Release();
  target_ = nullptr;
  ASSERT_EQ(device_->Reset(&params), D3D_OK);
  // A default-pool resource does not survive Reset, so the target is made anew and bound again
  // before drawing.
  ASSERT_EQ(device_->CreateTexture(kTarget, kTarget, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                   &target_, nullptr),
            D3D_OK);
  ASSERT_EQ(target_->GetSurfaceLevel(0, &targetSurface_), D3D_OK);
  ASSERT_EQ(device_->SetRenderTarget(0, targetSurface_), D3D_OK);
  // Reset returns device state to its defaults, so the texture stage setup from SetUp has to be
  // repeated.
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  device_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  // The managed texture has not been locked or written since Reset, so the green can only come
  // from the copy kept for it.
  const std::vector<std::uint32_t> pixels = DrawTexture(managed);
  ASSERT_FALSE(pixels.empty());
  EXPECT_EQ(pixels[0], 0xFF00FF00u);
  managed->Release();
}

// An AUTOGENMIPMAP texture shows one level to the program; drawn small, it
// samples the levels GL made from its top level: a red and blue
// checkerboard averages to purple.
TEST_F(GlTextureTest, AutomaticMipmapsFollowTheTopLevel) {
  IDirect3DTexture9* texture = nullptr;
  // A level count of 0 asks for the full chain, but with AUTOGENMIPMAP only the top level is
  // visible to the program.
  ASSERT_EQ(device_->CreateTexture(16, 16, 0, D3DUSAGE_AUTOGENMIPMAP, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture,
                                   nullptr),
            D3D_OK);
  EXPECT_EQ(texture->GetLevelCount(), 1u);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
  // Half the 256 texels are red and half blue, so red and blue each average 127.5, about 0x80,
  // giving 0xFF800080.
  for (UINT y = 0; y < 16; ++y)
    for (UINT x = 0; x < 16; ++x)
      reinterpret_cast<std::uint32_t*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch)[x] =
          (x + y) % 2 == 0 ? 0xFFFF0000 : 0xFF0000FF;
  texture->UnlockRect(0);
  texture->GenerateMipSubLevels();
  // The default mip filter is none, which would sample the top level alone and return something
  // close to a single texel's colour. With 16 texels per pixel the chosen level is log2(16) = 4,
  // the 1x1 one.
  device_->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_POINT);
  // One pixel showing all sixteen texels: the 1x1 level.
  const TexturedVertex quad[4] = {{-0.5f, -0.5f, 0.5f, 1, 0, 0}, {0.5f, -0.5f, 0.5f, 1, 1, 0},
                                  {0.5f, 0.5f, 0.5f, 1, 1, 1}, {-0.5f, 0.5f, 0.5f, 1, 0, 1}};
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3D_OK);
  ASSERT_EQ(device_->BeginScene(), D3D_OK);
  device_->SetTexture(0, texture);
  device_->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1);
  ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(TexturedVertex)), D3D_OK);
  ASSERT_EQ(device_->EndScene(), D3D_OK);
  device_->SetTexture(0, nullptr);
  const std::vector<std::uint32_t> pixels = ReadArgb(targetSurface_);
  ASSERT_FALSE(pixels.empty());
  // Pixel 0 is the only one the small quad covers. The tolerance is a little wider to allow for
  // rounding over repeated averaging.
  EXPECT_TRUE(Near(pixels[0], 0xFF800080, 4)) << std::hex << pixels[0];
  texture->Release();
}

// SetLOD of a managed texture makes a lower level the most detailed one.
TEST_F(GlTextureTest, SetLodSkipsTheMoreDetailedLevels) {
  IDirect3DTexture9* texture = nullptr;
  // A 2x2 red level above a 1x1 green one, so the colour drawn tells which level was sampled.
  ASSERT_EQ(device_->CreateTexture(2, 2, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
  for (UINT level = 0; level < 2; ++level) {
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(level, &locked, nullptr, 0), D3D_OK);
    const UINT size = 2 >> level;
    for (UINT y = 0; y < size; ++y)
      for (UINT x = 0; x < size; ++x)
        reinterpret_cast<std::uint32_t*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch)[x] =
            level == 0 ? 0xFFFF0000 : 0xFF00FF00;
    texture->UnlockRect(level);
  }
  EXPECT_TRUE(Near(DrawTexture(texture)[0], 0xFFFF0000)) << "level 0, magnified";
  // SetLOD returns the previous value, which is 0 for a new texture.
  EXPECT_EQ(texture->SetLOD(1), 0u);
  EXPECT_EQ(texture->GetLOD(), 1u);
  // The quad is still magnified and would take the most detailed level, so green shows that level
  // 0 is now out of reach.
  EXPECT_TRUE(Near(DrawTexture(texture)[0], 0xFF00FF00)) << "level 1 only";
  texture->Release();
}

}  // namespace
}  // namespace gl_test
