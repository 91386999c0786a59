// Fixed-function draws on the GL driver, read back through the window:
// pixel coverage of pre-transformed vertices (centres on integers, rows top
// first), winding and culling, texture stages with alpha test and blending.
#include <cstring>

#include "gl_device_fixture.h"

namespace gl_test {
namespace {

struct ColouredVertex {  // D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1
  float x, y, z, rhw;
  D3DCOLOR color;
  float u, v;
};
constexpr DWORD kColouredFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

struct TexturedVertex {  // D3DFVF_XYZRHW | D3DFVF_TEX1
  float x, y, z, rhw;
  float u, v;
};
constexpr DWORD kTexturedFvf = D3DFVF_XYZRHW | D3DFVF_TEX1;

class GlDrawTest : public GlDeviceTest {
 protected:
  void SetUp() override {
    GlDeviceTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_EQ(CreateDevice(WindowedParams()), D3D_OK);
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device_->BeginScene(), D3D_OK);
  }

  void EndSceneOnly() { EXPECT_EQ(device_->EndScene(), D3D_OK); }

  Shown Finish() {
    EXPECT_EQ(device_->EndScene(), D3D_OK);
    EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    return ReadWindow();
  }

  // A square over pixels [left, left + size) x [top, top + size), clockwise
  // on screen unless `counterClockwise`; Direct3D puts pixel centres on
  // integers, so the edges lie on the half pixels.
  HRESULT DrawSquare(int left, int top, int size, D3DCOLOR color, bool counterClockwise = false) {
    const float l = float(left) - 0.5f, t = float(top) - 0.5f, r = l + float(size), b = t + float(size);
    ColouredVertex square[4] = {{l, t, 0.5f, 1.0f, color, 0.0f, 0.0f},
                                {r, t, 0.5f, 1.0f, color, 1.0f, 0.0f},
                                {r, b, 0.5f, 1.0f, color, 1.0f, 1.0f},
                                {l, b, 0.5f, 1.0f, color, 0.0f, 1.0f}};
    if (counterClockwise) std::swap(square[1], square[3]);
    device_->SetFVF(kColouredFvf);
    return device_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, square, sizeof(ColouredVertex));
  }
};

TEST_F(GlDrawTest, PretransformedSquareCoversExactlyItsPixels) {
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  ASSERT_EQ(DrawSquare(10, 5, 10, 0xFFFF0000), D3D_OK);
  const Shown shown = Finish();
  struct Probe {
    int x, y;
    std::uint32_t expected;
  };
  const Probe probes[] = {{10, 5, 0xFF0000}, {19, 14, 0xFF0000}, {9, 5, 0}, {10, 4, 0}, {20, 14, 0}, {19, 15, 0}};
  for (const Probe& p : probes) EXPECT_EQ(shown.Client(p.x, p.y), p.expected) << p.x << "," << p.y;
}

TEST_F(GlDrawTest, DefaultCullingDropsCounterClockwiseTriangles) {
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  ASSERT_EQ(DrawSquare(0, 0, 8, 0xFF00FF00, true), D3D_OK);  // culled by D3DCULL_CCW
  device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  ASSERT_EQ(DrawSquare(20, 0, 8, 0xFF00FF00, true), D3D_OK);
  device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
  ASSERT_EQ(DrawSquare(40, 0, 8, 0xFF00FF00), D3D_OK);  // clockwise, culled
  const Shown shown = Finish();
  EXPECT_EQ(shown.Client(4, 4), 0u);
  EXPECT_EQ(shown.Client(24, 4), 0x00FF00u);
  EXPECT_EQ(shown.Client(44, 4), 0u);
}

TEST_F(GlDrawTest, GlyphStageModulatesAlphaTestsAndBlends) {
  // The font's set-up: a two-texel A4R4G4B4 texture, opaque white then
  // fully transparent, modulated by the vertex colour.
  IDirect3DTexture9* glyphs = nullptr;
  ASSERT_EQ(device_->CreateTexture(2, 1, 1, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED, &glyphs, nullptr), D3D_OK);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(glyphs->LockRect(0, &locked, nullptr, 0), D3D_OK);
  auto* texels = static_cast<std::uint16_t*>(locked.pBits);
  texels[0] = 0xFFFF;
  texels[1] = 0x0FFF;
  glyphs->UnlockRect(0);
  device_->SetTexture(0, glyphs);
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  device_->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
  device_->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
  device_->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
  device_->SetRenderState(D3DRS_ALPHAREF, 0x08);
  device_->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
  device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  // Half-transparent yellow over the black target.
  ASSERT_EQ(DrawSquare(0, 0, 16, 0x80FFFF00), D3D_OK);
  const Shown shown = Finish();
  glyphs->Release();
  const std::uint32_t left = shown.Client(3, 8);
  EXPECT_NEAR(double((left >> 16) & 0xFF), 128.0, 2.0);  // 0xFF * 0x80 / 0xFF over black
  EXPECT_NEAR(double((left >> 8) & 0xFF), 128.0, 2.0);
  EXPECT_EQ(left & 0xFF, 0u);
  EXPECT_EQ(shown.Client(12, 8), 0u) << "transparent texels fail the alpha test";
}

// Dynamic buffers filled the way a batching program fills them: a DISCARD
// lock for the first rectangle, then NOOVERWRITE locks that append the
// second after it. Drawing both ranges after the append must show both:
// what was written before the append is still in the buffer.
TEST_F(GlDrawTest, NoOverwriteAppendKeepsTheBuffersEarlierRanges) {
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  IDirect3DVertexBuffer9* vertices = nullptr;
  IDirect3DIndexBuffer9* indices = nullptr;
  ASSERT_EQ(device_->CreateVertexBuffer(12 * sizeof(ColouredVertex), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, kColouredFvf,
                                        D3DPOOL_DEFAULT, &vertices, nullptr),
            D3D_OK);
  ASSERT_EQ(device_->CreateIndexBuffer(18 * sizeof(WORD), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, D3DFMT_INDEX16,
                                       D3DPOOL_DEFAULT, &indices, nullptr),
            D3D_OK);
  // Rectangle `n` over pixels [16n, 16n + 8) x [0, 8), its vertices at 4n
  // and its indices at 6n, each written through its own lock.
  auto append = [&](UINT n, D3DCOLOR colour, DWORD flags) {
    const float l = 16.0f * float(n) - 0.5f, t = -0.5f, r = l + 8.0f, b = t + 8.0f;
    const ColouredVertex quad[4] = {{l, t, 0.5f, 1.0f, colour, 0, 0},
                                    {r, t, 0.5f, 1.0f, colour, 0, 0},
                                    {r, b, 0.5f, 1.0f, colour, 0, 0},
                                    {l, b, 0.5f, 1.0f, colour, 0, 0}};
    const WORD first = static_cast<WORD>(4 * n);
    const WORD list[6] = {first, WORD(first + 1), WORD(first + 2), first, WORD(first + 2), WORD(first + 3)};
    void* data = nullptr;
    ASSERT_EQ(vertices->Lock(4 * n * sizeof(ColouredVertex), sizeof quad, &data, flags), D3D_OK);
    std::memcpy(data, quad, sizeof quad);
    ASSERT_EQ(vertices->Unlock(), D3D_OK);
    ASSERT_EQ(indices->Lock(6 * n * sizeof(WORD), sizeof list, &data, flags), D3D_OK);
    std::memcpy(data, list, sizeof list);
    ASSERT_EQ(indices->Unlock(), D3D_OK);
  };
  device_->SetFVF(kColouredFvf);
  device_->SetStreamSource(0, vertices, 0, sizeof(ColouredVertex));
  device_->SetIndices(indices);
  append(0, 0xFFFF0000, D3DLOCK_DISCARD);
  ASSERT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3D_OK);
  append(1, 0xFF00FF00, D3DLOCK_NOOVERWRITE);
  append(2, 0xFF0000FF, D3DLOCK_NOOVERWRITE);
  // Then every range again, in one draw and one at a time, after the last append.
  device_->SetRenderState(D3DRS_SCISSORTESTENABLE, FALSE);
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), D3D_OK);
  ASSERT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 12, 0, 6), D3D_OK);
  const Shown together = Finish();
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), D3D_OK);
  ASSERT_EQ(device_->BeginScene(), D3D_OK);
  for (UINT n = 0; n < 3; ++n)
    ASSERT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4 * n, 4, 6 * n, 2), D3D_OK);
  const Shown apart = Finish();
  device_->SetStreamSource(0, nullptr, 0, 0);
  device_->SetIndices(nullptr);
  vertices->Release();
  indices->Release();
  for (const Shown* shown : {&together, &apart}) {
    EXPECT_EQ(shown->Client(4, 4), 0xFF0000u) << "the range written before the appends";
    EXPECT_EQ(shown->Client(20, 4), 0x00FF00u);
    EXPECT_EQ(shown->Client(36, 4), 0x0000FFu);
    EXPECT_EQ(shown->Client(12, 4), 0u);
  }
}

TEST_F(GlDrawTest, SingleChannelTableReadsRedWithOtherChannelsAtOne) {
  IDirect3DTexture9* table = nullptr;
  ASSERT_EQ(device_->CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_R16F, D3DPOOL_DEFAULT, &table, nullptr),
            D3D_OK);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(table->LockRect(0, &locked, nullptr, 0), D3D_OK);
  for (int y = 0; y < 4; ++y) {
    auto* row = reinterpret_cast<std::uint16_t*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch);
    for (int x = 0; x < 4; ++x) row[x] = 0x3800;  // 0.5
  }
  table->UnlockRect(0);
  device_->SetTexture(0, table);
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  const TexturedVertex fan[4] = {{-0.5f, -0.5f, 0.5f, 1.0f, 0.0f, 0.0f},
                                 {31.5f, -0.5f, 0.5f, 1.0f, 1.0f, 0.0f},
                                 {31.5f, 31.5f, 0.5f, 1.0f, 1.0f, 1.0f},
                                 {-0.5f, 31.5f, 0.5f, 1.0f, 0.0f, 1.0f}};
  device_->SetFVF(kTexturedFvf);
  ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, fan, sizeof(TexturedVertex)), D3D_OK);
  device_->SetTexture(0, nullptr);
  const Shown shown = Finish();
  table->Release();
  const std::uint32_t texel = shown.Client(16, 16);
  EXPECT_NEAR(double((texel >> 16) & 0xFF), 128.0, 1.0);
  EXPECT_EQ(texel & 0xFFFF, 0xFFFFu);
}

TEST_F(GlDrawTest, TransformedVerticesUseRowVectorMatricesWithYUp) {
  struct Vertex {  // D3DFVF_XYZ | D3DFVF_DIFFUSE
    float x, y, z;
    D3DCOLOR color;
  };
  // A square in object space, moved by the translation row of the world
  // matrix to x in [-1, -0.5], y in [0, 0.5]: the left quarter of the
  // second row of 128-pixel bands from the top.
  const Vertex square[4] = {{-0.25f, -0.25f, 0.5f, 0xFFFF0000},
                            {-0.25f, 0.25f, 0.5f, 0xFFFF0000},
                            {0.25f, 0.25f, 0.5f, 0xFFFF0000},
                            {0.25f, -0.25f, 0.5f, 0xFFFF0000}};
  D3DMATRIX world{};
  world._11 = world._22 = world._33 = world._44 = 1.0f;
  world._41 = -0.75f;
  world._42 = 0.25f;
  device_->SetTransform(D3DTS_WORLD, &world);
  device_->SetRenderState(D3DRS_LIGHTING, FALSE);
  device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  device_->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
  ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, square, sizeof(Vertex)), D3D_OK);
  const Shown shown = Finish();
  EXPECT_EQ(shown.Client(64, 192), 0xFF0000u);
  EXPECT_EQ(shown.Client(0, 128), 0xFF0000u);
  EXPECT_EQ(shown.Client(127, 255), 0xFF0000u);
  EXPECT_EQ(shown.Client(64, 127), 0u);
  EXPECT_EQ(shown.Client(64, 256), 0u);
  EXPECT_EQ(shown.Client(128, 192), 0u);
}

// A user clip plane cuts untransformed vertices in world space: the world
// matrix moves the square by +0.5 and the view by another +0.25 in x, so a
// plane kept in object or clip space would cut at a different column. The
// plane is set in slot 3 as well but only enabled bits cut.
TEST_F(GlDrawTest, ClipPlaneCutsInWorldSpace) {
  struct Vertex {  // D3DFVF_XYZ | D3DFVF_DIFFUSE
    float x, y, z;
    D3DCOLOR color;
  };
  const Vertex square[4] = {{-1.0f, -1.0f, 0.5f, 0xFFFF0000},
                            {-1.0f, 1.0f, 0.5f, 0xFFFF0000},
                            {1.0f, 1.0f, 0.5f, 0xFFFF0000},
                            {1.0f, -1.0f, 0.5f, 0xFFFF0000}};
  D3DMATRIX world{}, view{};
  world._11 = world._22 = world._33 = world._44 = 1.0f;
  view = world;
  world._41 = 0.5f;
  view._41 = 0.25f;
  device_->SetTransform(D3DTS_WORLD, &world);
  device_->SetTransform(D3DTS_VIEW, &view);
  const float keepLeftOfWorldOrigin[4] = {-1.0f, 0.0f, 0.0f, 0.0f};  // -x >= 0
  const float cutsEverything[4] = {0.0f, 0.0f, 0.0f, -1.0f};
  ASSERT_EQ(device_->SetClipPlane(0, keepLeftOfWorldOrigin), D3D_OK);
  ASSERT_EQ(device_->SetClipPlane(3, cutsEverything), D3D_OK);
  device_->SetRenderState(D3DRS_CLIPPLANEENABLE, D3DCLIPPLANE0);
  device_->SetRenderState(D3DRS_LIGHTING, FALSE);
  device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  device_->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
  ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, square, sizeof(Vertex)), D3D_OK);
  // A pre-transformed square afterwards is not cut: the planes apply to
  // transformed vertices only, and the GL clip distances are off again.
  device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  ASSERT_EQ(DrawSquare(20, 20, 10, 0xFF00FF00), D3D_OK);
  const Shown shown = Finish();
  // The square covers screen x in [-0.25, 1]: columns 192..511; the plane
  // keeps world x <= 0, screen x <= 0.25: columns up to 319.
  struct Probe {
    int x;
    std::uint32_t expected;
  };
  const Probe probes[] = {{190, 0}, {193, 0xFF0000}, {318, 0xFF0000}, {321, 0}, {450, 0}};
  for (const Probe& p : probes) EXPECT_EQ(shown.Client(p.x, 256), p.expected) << "column " << p.x;
  EXPECT_EQ(shown.Client(25, 25), 0x00FF00u);
}

// Texture coordinate transforms and generation, one frame per case: a
// screen-filling square (identity matrices, u, v from 0 at the top left to
// 1) samples a 2 x 2 texture of red, green / blue, white with point
// filtering; each case moves the coordinate at one probe into a texel the
// untransformed coordinate does not reach.
TEST_F(GlDrawTest, TextureTransformsAndGenerationMoveTheLookup) {
  struct Vertex {  // D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1
    float x, y, z;
    float nx, ny, nz;
    float u, v;
  };
  const Vertex square[4] = {{-1.0f, 1.0f, 0.5f, 0.75f, 0.25f, 0.0f, 0.0f, 0.0f},
                            {1.0f, 1.0f, 0.5f, 0.75f, 0.25f, 0.0f, 1.0f, 0.0f},
                            {1.0f, -1.0f, 0.5f, 0.75f, 0.25f, 0.0f, 1.0f, 1.0f},
                            {-1.0f, -1.0f, 0.5f, 0.75f, 0.25f, 0.0f, 0.0f, 1.0f}};
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(device_->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
  const std::uint32_t texels[2][2] = {{0xFFFF0000, 0xFF00FF00}, {0xFF0000FF, 0xFFFFFFFF}};
  for (int y = 0; y < 2; ++y) std::memcpy(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch, texels[y], 8);
  texture->UnlockRect(0);

  D3DMATRIX identity{};
  identity._11 = identity._22 = identity._33 = identity._44 = 1.0f;
  D3DMATRIX shiftU = identity;  // a 2D set is (u, v, 1, 0): the third row translates
  shiftU._31 = 0.5f;
  D3DMATRIX depthTwo = identity;
  depthTwo._33 = 2.0f;
  struct Case {
    const char* what;
    DWORD texCoordIndex;
    DWORD flags;
    D3DMATRIX matrix;
    int x, y;
    std::uint32_t expected;
  } cases[] = {
      {"as given", 0, D3DTTFF_DISABLE, identity, 128, 128, 0xFF0000},
      {"COUNT2 moves u by a half", 0, D3DTTFF_COUNT2, shiftU, 128, 128, 0x00FF00},
      {"COUNT3 PROJECTED divides by z", 0, D3DTTFF_COUNT3 | D3DTTFF_PROJECTED, depthTwo, 384, 384, 0xFF0000},
      {"COUNT3 without PROJECTED", 0, D3DTTFF_COUNT3, depthTwo, 384, 384, 0xFFFFFF},
      {"camera-space position", D3DTSS_TCI_CAMERASPACEPOSITION, D3DTTFF_DISABLE, identity, 320, 192, 0xFF0000},
      {"camera-space position moved", D3DTSS_TCI_CAMERASPACEPOSITION, D3DTTFF_COUNT2, shiftU, 320, 192, 0x00FF00},
      {"camera-space normal", D3DTSS_TCI_CAMERASPACENORMAL, D3DTTFF_DISABLE, identity, 128, 128, 0x00FF00},
  };
  EndSceneOnly();
  for (const Case& c : cases) {
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device_->BeginScene(), D3D_OK);
    device_->SetRenderState(D3DRS_LIGHTING, FALSE);
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device_->SetTexture(0, texture);
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device_->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, c.texCoordIndex);
    device_->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, c.flags);
    device_->SetTransform(D3DTS_TEXTURE0, &c.matrix);
    device_->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1);
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, square, sizeof(Vertex)), D3D_OK) << c.what;
    const Shown shown = Finish();
    EXPECT_EQ(shown.Client(c.x, c.y), c.expected) << c.what;
  }
  device_->SetTexture(0, nullptr);
  texture->Release();
}

// The texture stage cascade, one square per case, against values worked
// out by hand from diffuse D = (r .25, g .5, b .75, a .5), texture
// T = (.5, .25, 0, 1) and texture factor F = (1, 0, .5, a .25).
TEST_F(GlDrawTest, StageOperationsComputeWhatDirect3DDefines) {
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(device_->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
  *static_cast<std::uint32_t*>(locked.pBits) = 0xFF804000;
  texture->UnlockRect(0);
  device_->SetTexture(0, texture);
  device_->SetTexture(1, texture);
  device_->SetRenderState(D3DRS_TEXTUREFACTOR, 0x40FF0080);
  struct Stage {
    DWORD op, arg1, arg2, arg0 = D3DTA_CURRENT, result = D3DTA_CURRENT;
  };
  struct Case {
    const char* name;
    Stage first;
    Stage second;  // op 0: the cascade ends after the first
    std::uint32_t expected;
  } cases[] = {
      {"MODULATE", {D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE}, {}, 0x202000},
      {"MODULATE2X", {D3DTOP_MODULATE2X, D3DTA_TEXTURE, D3DTA_DIFFUSE}, {}, 0x404000},
      {"ADD", {D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_DIFFUSE}, {}, 0xBFBFBF},
      {"SUBTRACT", {D3DTOP_SUBTRACT, D3DTA_TEXTURE, D3DTA_DIFFUSE}, {}, 0x400000},
      {"ADDSIGNED", {D3DTOP_ADDSIGNED, D3DTA_TEXTURE, D3DTA_DIFFUSE}, {}, 0x404040},
      {"ADDSMOOTH", {D3DTOP_ADDSMOOTH, D3DTA_TEXTURE, D3DTA_DIFFUSE}, {}, 0x9F9FBF},
      {"BLENDDIFFUSEALPHA", {D3DTOP_BLENDDIFFUSEALPHA, D3DTA_TEXTURE, D3DTA_DIFFUSE}, {}, 0x606060},
      {"BLENDFACTORALPHA", {D3DTOP_BLENDFACTORALPHA, D3DTA_TEXTURE, D3DTA_DIFFUSE}, {}, 0x506F8F},
      {"MODULATEALPHA_ADDCOLOR", {D3DTOP_MODULATEALPHA_ADDCOLOR, D3DTA_TEXTURE, D3DTA_DIFFUSE}, {}, 0xBFBFBF},
      {"DOTPRODUCT3", {D3DTOP_DOTPRODUCT3, D3DTA_TFACTOR, D3DTA_TFACTOR}, {}, 0xFFFFFF},
      {"MULTIPLYADD", {D3DTOP_MULTIPLYADD, D3DTA_TEXTURE, D3DTA_TFACTOR, D3DTA_DIFFUSE}, {}, 0xBF80BF},
      {"LERP", {D3DTOP_LERP, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTA_TFACTOR}, {}, 0x808060},
      {"COMPLEMENT", {D3DTOP_SELECTARG1, D3DTA_TEXTURE | D3DTA_COMPLEMENT, D3DTA_DIFFUSE}, {}, 0x80BFFF},
      {"ALPHAREPLICATE", {D3DTOP_SELECTARG1, D3DTA_DIFFUSE | D3DTA_ALPHAREPLICATE, D3DTA_DIFFUSE}, {}, 0x808080},
      {"TEMP across stages",
       {D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTA_CURRENT, D3DTA_TEMP},
       {D3DTOP_MODULATE, D3DTA_TEMP, D3DTA_CURRENT},
       0x202000},
      {"second stage on the first's result",
       {D3DTOP_SELECTARG1, D3DTA_TFACTOR, D3DTA_DIFFUSE},
       {D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT},
       0x800000},
  };
  int index = 0;
  for (const Case& c : cases) {
    for (DWORD stage = 0; stage < 2; ++stage) {
      const Stage& st = stage == 0 ? c.first : c.second;
      if (st.op == 0) {
        device_->SetTextureStageState(stage, D3DTSS_COLOROP, D3DTOP_DISABLE);
        continue;
      }
      device_->SetTextureStageState(stage, D3DTSS_COLOROP, st.op);
      device_->SetTextureStageState(stage, D3DTSS_COLORARG1, st.arg1);
      device_->SetTextureStageState(stage, D3DTSS_COLORARG2, st.arg2);
      device_->SetTextureStageState(stage, D3DTSS_COLORARG0, st.arg0);
      device_->SetTextureStageState(stage, D3DTSS_RESULTARG, st.result);
      device_->SetTextureStageState(stage, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
      device_->SetTextureStageState(stage, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    }
    ASSERT_EQ(DrawSquare((index % 8) * 8, (index / 8) * 8, 6, 0x804080BF), D3D_OK) << c.name;
    ++index;
  }
  const Shown shown = Finish();
  index = 0;
  for (const Case& c : cases) {
    const std::uint32_t pixel = shown.Client((index % 8) * 8 + 3, (index / 8) * 8 + 3);
    for (int shift = 0; shift < 24; shift += 8)
      EXPECT_NEAR(int((pixel >> shift) & 0xFF), int((c.expected >> shift) & 0xFF), 3)
          << c.name << ": " << std::hex << pixel;
    ++index;
  }
  device_->SetTexture(0, nullptr);
  device_->SetTexture(1, nullptr);
  texture->Release();
}

// Stencil: a square writes 1 without touching colour, a larger one then
// draws only where the stencil holds 1.
TEST_F(GlDrawTest, StencilLimitsALaterDrawToWhatAnEarlierOneMarked) {
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0), D3D_OK);
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  device_->SetRenderState(D3DRS_STENCILENABLE, TRUE);
  device_->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
  device_->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
  device_->SetRenderState(D3DRS_STENCILREF, 1);
  device_->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
  ASSERT_EQ(DrawSquare(4, 4, 8, 0xFFFF0000), D3D_OK);
  device_->SetRenderState(D3DRS_COLORWRITEENABLE, 0x0F);
  device_->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
  device_->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
  ASSERT_EQ(DrawSquare(0, 0, 32, 0xFF00FF00), D3D_OK);
  const Shown shown = Finish();
  EXPECT_EQ(shown.Client(8, 8), 0x00FF00u);
  EXPECT_EQ(shown.Client(2, 2), 0u);
  EXPECT_EQ(shown.Client(20, 20), 0u);
}

// The device sends a draw's states only when they change, and the host's
// composition at Present leaves its own (blending off, its program bound):
// the next frame's draw with unchanged states must blend again.
TEST_F(GlDrawTest, StatesSurviveTheHostsCompositionBetweenFrames) {
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  device_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
  device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  for (int frame = 0; frame < 2; ++frame) {
    if (frame > 0) {
      ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), D3D_OK);
      ASSERT_EQ(device_->BeginScene(), D3D_OK);
    }
    ASSERT_EQ(DrawSquare(8, 8, 8, 0x80FF0000), D3D_OK);
    const Shown shown = Finish();
    EXPECT_NEAR(int(shown.Client(12, 12) >> 16), 0x80, 2) << "frame " << frame;
  }
}

// Fog over a red square at depth 0.5 towards blue: table fog from the
// depth (linear from 0 to 1, exp with density 2), and vertex fog of
// pre-transformed vertices from the specular alpha (0x40: a quarter red).
TEST_F(GlDrawTest, FogMixesTowardsTheFogColour) {
  struct Vertex {  // D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR
    float x, y, z, rhw;
    D3DCOLOR diffuse, specular;
  };
  auto asDword = [](float value) {
    DWORD bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
  };
  struct Case {
    const char* name;
    DWORD tableMode, vertexMode;
    float density;
    std::uint32_t expected;
  } cases[] = {
      {"table linear", D3DFOG_LINEAR, D3DFOG_NONE, 0.0f, 0x800080},
      {"table exp", D3DFOG_EXP, D3DFOG_NONE, 2.0f, 0x5E00A1},  // e^-1 = 0.368
      {"vertex, from specular alpha", D3DFOG_NONE, D3DFOG_LINEAR, 0.0f, 0x4000BF},
  };
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  device_->SetRenderState(D3DRS_FOGENABLE, TRUE);
  device_->SetRenderState(D3DRS_FOGCOLOR, 0x000000FF);
  device_->SetRenderState(D3DRS_FOGSTART, asDword(0.0f));
  device_->SetRenderState(D3DRS_FOGEND, asDword(1.0f));
  device_->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR);
  int index = 0;
  for (const Case& c : cases) {
    device_->SetRenderState(D3DRS_FOGTABLEMODE, c.tableMode);
    device_->SetRenderState(D3DRS_FOGVERTEXMODE, c.vertexMode);
    device_->SetRenderState(D3DRS_FOGDENSITY, asDword(c.density));
    const float l = float(index * 10) - 0.5f, t = -0.5f, r = l + 8.0f, b = t + 8.0f;
    const Vertex square[4] = {{l, t, 0.5f, 1, 0xFFFF0000, 0x40000000}, {r, t, 0.5f, 1, 0xFFFF0000, 0x40000000},
                              {r, b, 0.5f, 1, 0xFFFF0000, 0x40000000}, {l, b, 0.5f, 1, 0xFFFF0000, 0x40000000}};
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, square, sizeof(Vertex)), D3D_OK) << c.name;
    ++index;
  }
  const Shown shown = Finish();
  index = 0;
  for (const Case& c : cases) {
    const std::uint32_t pixel = shown.Client(index * 10 + 4, 4);
    for (int shift = 0; shift < 24; shift += 8)
      EXPECT_NEAR(int((pixel >> shift) & 0xFF), int((c.expected >> shift) & 0xFF), 3) << c.name << std::hex << " " << pixel;
    ++index;
  }
}

// Per-vertex lighting of a quad over the whole target at depth 0.5 facing
// the viewer (normal -z), with identity transforms, against values worked
// out by hand at its corners (lighting is per vertex, then interpolated):
// a directional light plus global ambient, a point light half a unit in
// front with linear attenuation, a spot light whose cone holds the corners
// and one whose cone misses them.
TEST_F(GlDrawTest, LightsLightAsDirect3DComputesThem) {
  struct Vertex {  // D3DFVF_XYZ | D3DFVF_NORMAL
    float x, y, z, nx, ny, nz;
  };
  const Vertex quad[4] = {{-1, 1, 0.5f, 0, 0, -1}, {1, 1, 0.5f, 0, 0, -1}, {1, -1, 0.5f, 0, 0, -1}, {-1, -1, 0.5f, 0, 0, -1}};
  D3DMATERIAL9 material{};
  material.Diffuse = D3DCOLORVALUE{1, 1, 1, 1};
  material.Ambient = D3DCOLORVALUE{0.5f, 0.5f, 0.5f, 1};
  device_->SetMaterial(&material);
  device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device_->SetRenderState(D3DRS_ZENABLE, FALSE);
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  device_->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
  D3DLIGHT9 directional{};
  directional.Type = D3DLIGHT_DIRECTIONAL;
  directional.Diffuse = D3DCOLORVALUE{1, 0.5f, 0.25f, 1};
  directional.Direction = D3DVECTOR{0, 0, 1};
  D3DLIGHT9 point{};
  point.Type = D3DLIGHT_POINT;
  point.Diffuse = D3DCOLORVALUE{0.5f, 0.5f, 0.5f, 1};
  point.Position = D3DVECTOR{0, 0, -0.5f};
  point.Range = 10;
  point.Attenuation1 = 1;
  D3DLIGHT9 wide = point;
  wide.Type = D3DLIGHT_SPOT;
  wide.Diffuse = D3DCOLORVALUE{0, 1, 0, 1};
  wide.Direction = D3DVECTOR{0, 0, 1};
  wide.Attenuation0 = 1;
  wide.Attenuation1 = 0;
  wide.Theta = 2.1f;  // corners lie 54.7 degrees off the axis: inside 60
  wide.Phi = 2.5f;
  wide.Falloff = 1;
  D3DLIGHT9 narrow = wide;
  narrow.Theta = 0.2f;
  narrow.Phi = 0.4f;
  struct Case {
    const char* name;
    D3DLIGHT9 light;
    D3DCOLOR ambient;
    std::uint32_t centre;  // pixel (256, 256)
    std::uint32_t right;   // pixel (384, 256): x = 0.5
  } cases[] = {
      // 1 + 0.5 * 0.125 (clamped), 0.5 + 0.0625, 0.25 + 0.0625, the same everywhere.
      {"directional and ambient", directional, 0x00202020, 0xFF8F50, 0xFF8F50},
      // Corners: d = sqrt(3), n.l = 1 / sqrt(3): 0.5 * (1 / sqrt(3)) / sqrt(3) = 1/6.
      {"point", point, 0, 0x2A2A2A, 0x2A2A2A},
      {"spot holding the corners", wide, 0, 0x009300, 0x009300},  // n.l = 0.577
      {"spot missing the corners", narrow, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    device_->SetRenderState(D3DRS_AMBIENT, c.ambient);
    ASSERT_EQ(device_->SetLight(0, &c.light), D3D_OK);
    ASSERT_EQ(device_->LightEnable(0, TRUE), D3D_OK);
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(Vertex)), D3D_OK);
    const std::vector<std::uint32_t> pixels = ReadBackBuffer();
    const SIZE size = ClientSize();
    ASSERT_EQ(pixels.size(), static_cast<size_t>(size.cx * size.cy));
    const std::uint32_t centre = pixels[static_cast<size_t>(size.cy / 2) * size.cx + size.cx / 2];
    const std::uint32_t right = pixels[static_cast<size_t>(size.cy / 2) * size.cx + size.cx * 3 / 4];
    for (int shift = 0; shift < 24; shift += 8) {
      EXPECT_NEAR(int((centre >> shift) & 0xFF), int((c.centre >> shift) & 0xFF), 3) << std::hex << centre;
      EXPECT_NEAR(int((right >> shift) & 0xFF), int((c.right >> shift) & 0xFF), 3) << std::hex << right;
    }
  }
  // A ninth light is more than the caps promise.
  for (DWORD index = 1; index < 8; ++index) ASSERT_EQ(device_->LightEnable(index, TRUE), D3D_OK);
  EXPECT_EQ(device_->LightEnable(8, TRUE), D3DERR_INVALIDCALL);
  D3DLIGHT9 read{};
  EXPECT_EQ(device_->GetLight(5, &read), D3D_OK);
  EXPECT_EQ(read.Type, D3DLIGHT_DIRECTIONAL);  // enabled before set: the default light
  EXPECT_EQ(device_->GetLight(9, &read), D3DERR_INVALIDCALL);
  EndSceneOnly();
}

// A program keeps the uniforms it last received while other programs draw,
// so each must be sent what changed since its own last draw. A lit quad
// (top left) and an unlit blue one (top right) draw; then a mirroring VIEW
// (x and z turned, z moved back to 0.5) and a green material come, and the
// unlit quad draws first: both quads change sides, the lit one green with
// its light turned along with the view (kept in world space it would face
// away and give black). After Reset the unlit program draws where the
// default VIEW puts it.
TEST_F(GlDrawTest, EachProgramSeesWhatChangedWhileAnotherDrew) {
  struct LitVertex {  // D3DFVF_XYZ | D3DFVF_NORMAL
    float x, y, z, nx, ny, nz;
  };
  struct PlainVertex {  // D3DFVF_XYZ | D3DFVF_DIFFUSE
    float x, y, z;
    D3DCOLOR color;
  };
  const LitVertex lit[4] = {{-1, 1, 0.5f, 0, 0, -1}, {0, 1, 0.5f, 0, 0, -1}, {0, 0, 0.5f, 0, 0, -1}, {-1, 0, 0.5f, 0, 0, -1}};
  const PlainVertex plain[4] = {{0, 1, 0.5f, 0xFF0000FF}, {1, 1, 0.5f, 0xFF0000FF}, {1, 0, 0.5f, 0xFF0000FF},
                                {0, 0, 0.5f, 0xFF0000FF}};
  auto drawStates = [&] {
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device_->SetRenderState(D3DRS_ZENABLE, FALSE);
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  };
  auto drawLit = [&] {
    device_->SetRenderState(D3DRS_LIGHTING, TRUE);
    device_->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
    return device_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, lit, sizeof(LitVertex));
  };
  auto drawPlain = [&] {
    device_->SetRenderState(D3DRS_LIGHTING, FALSE);
    device_->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    return device_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, plain, sizeof(PlainVertex));
  };
  // The top left and top right quadrants' centres.
  auto expectTop = [&](std::uint32_t left, std::uint32_t right) {
    const std::vector<std::uint32_t> pixels = ReadBackBuffer();
    const SIZE size = ClientSize();
    ASSERT_EQ(pixels.size(), static_cast<size_t>(size.cx * size.cy));
    const size_t row = static_cast<size_t>(size.cy / 4) * size.cx;
    EXPECT_EQ(pixels[row + size.cx / 4], left);
    EXPECT_EQ(pixels[row + size.cx * 3 / 4], right);
  };
  drawStates();
  D3DMATERIAL9 material{};
  material.Diffuse = D3DCOLORVALUE{1, 0, 0, 1};
  device_->SetMaterial(&material);
  D3DLIGHT9 light{};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = D3DCOLORVALUE{1, 1, 1, 1};
  light.Direction = D3DVECTOR{0, 0, 1};
  ASSERT_EQ(device_->SetLight(0, &light), D3D_OK);
  ASSERT_EQ(device_->LightEnable(0, TRUE), D3D_OK);
  ASSERT_EQ(drawLit(), D3D_OK);
  ASSERT_EQ(drawPlain(), D3D_OK);
  {
    SCOPED_TRACE("first draws");
    expectTop(0xFF0000, 0x0000FF);
  }

  D3DMATRIX mirror{};
  mirror._11 = -1;
  mirror._22 = 1;
  mirror._33 = -1;
  mirror._43 = 1;
  mirror._44 = 1;
  device_->SetTransform(D3DTS_VIEW, &mirror);
  material.Diffuse = D3DCOLORVALUE{0, 1, 0, 1};
  device_->SetMaterial(&material);
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3D_OK);
  ASSERT_EQ(drawPlain(), D3D_OK);
  ASSERT_EQ(drawLit(), D3D_OK);
  {
    SCOPED_TRACE("after the view and material changed");
    expectTop(0x0000FF, 0x00FF00);
  }

  EndSceneOnly();
  D3DPRESENT_PARAMETERS params = WindowedParams();
  ASSERT_EQ(device_->Reset(&params), D3D_OK);
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
  ASSERT_EQ(device_->BeginScene(), D3D_OK);
  drawStates();
  ASSERT_EQ(drawPlain(), D3D_OK);
  {
    SCOPED_TRACE("after Reset");
    expectTop(0, 0x0000FF);
  }
  EndSceneOnly();
}

// Normals follow the inverse transpose of world-view: a quad on the
// object-space plane z = x + 0.5 (normal (1, 0, -1) / sqrt 2) stretched
// twice in x by WORLD lies on a plane whose normal is (0.5, 0, -1) / sqrt 2
// (length 0.79), not the stretched (2, 0, -1) / sqrt 2. VIEW turns it a
// quarter about z, taking the light along: x to y. The light shines along
// -x (L = +x), so n.l is 0.447 normalised (114) and 0.354 without
// NORMALIZENORMALS, where Direct3D lights with the normal as transformed
// (90); the stretched normal would give 0.894 or 1.
TEST_F(GlDrawTest, NonUniformScaleKeepsNormalsPerpendicular) {
  struct Vertex {  // D3DFVF_XYZ | D3DFVF_NORMAL
    float x, y, z, nx, ny, nz;
  };
  constexpr float n = 0.70710678f;
  const Vertex quad[4] = {{-0.4f, 0.4f, 0.1f, n, 0, -n},
                          {0.4f, 0.4f, 0.9f, n, 0, -n},
                          {0.4f, -0.4f, 0.9f, n, 0, -n},
                          {-0.4f, -0.4f, 0.1f, n, 0, -n}};
  D3DMATRIX world{}, view{};
  world._11 = 2.0f;
  world._22 = world._33 = world._44 = 1.0f;
  view._12 = 1.0f;   // x to y
  view._21 = -1.0f;  // y to -x
  view._33 = view._44 = 1.0f;
  device_->SetTransform(D3DTS_WORLD, &world);
  device_->SetTransform(D3DTS_VIEW, &view);
  D3DMATERIAL9 material{};
  material.Diffuse = D3DCOLORVALUE{1, 1, 1, 1};
  device_->SetMaterial(&material);
  D3DLIGHT9 light{};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = D3DCOLORVALUE{1, 1, 1, 1};
  light.Direction = D3DVECTOR{-1, 0, 0};
  ASSERT_EQ(device_->SetLight(0, &light), D3D_OK);
  ASSERT_EQ(device_->LightEnable(0, TRUE), D3D_OK);
  device_->SetRenderState(D3DRS_AMBIENT, 0);
  device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  device_->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
  const struct {
    BOOL normalize;
    int expected;
  } cases[] = {{TRUE, 114}, {FALSE, 90}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.normalize ? "NORMALIZENORMALS" : "as transformed");
    device_->SetRenderState(D3DRS_NORMALIZENORMALS, c.normalize);
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(Vertex)), D3D_OK);
    const std::vector<std::uint32_t> pixels = ReadBackBuffer();
    const SIZE size = ClientSize();
    ASSERT_EQ(pixels.size(), static_cast<size_t>(size.cx * size.cy));
    const std::uint32_t centre = pixels[static_cast<size_t>(size.cy / 2) * size.cx + size.cx / 2];
    for (int shift = 0; shift < 24; shift += 8) EXPECT_NEAR(int((centre >> shift) & 0xFF), c.expected, 3) << std::hex << centre;
  }
  EndSceneOnly();
}

// Sphere-map coordinates of a small quad straight ahead (camera space
// x, y within +-0.01 at z = 1, magnified by PROJECTION), one normal for all
// its vertices, sampling a 256 x 256 gradient whose red is the column and
// green the row. For a unit normal N seen head-on Direct3D's sphere map
// gives u = (1 + Nx) / 2, v = (1 - Ny) / 2: worked out from
// R = 2 (E.N) N - E with E = (0, 0, -1), m = 2 sqrt(Rx^2 + Ry^2 + (1 - Rz)^2),
// u = Rx / m + 1/2, v = 1/2 - Ry / m. WORLD turns the last case's normal
// into the second's.
TEST_F(GlDrawTest, SphereMapLooksUpTheReflectedDirection) {
  IDirect3DTexture9* gradient = nullptr;
  ASSERT_EQ(device_->CreateTexture(256, 256, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &gradient, nullptr), D3D_OK);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(gradient->LockRect(0, &locked, nullptr, 0), D3D_OK);
  for (std::uint32_t y = 0; y < 256; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch);
    for (std::uint32_t x = 0; x < 256; ++x) row[x] = 0xFF000000u | x << 16 | y << 8;
  }
  gradient->UnlockRect(0);
  struct Vertex {  // D3DFVF_XYZ | D3DFVF_NORMAL
    float x, y, z, nx, ny, nz;
  };
  D3DMATRIX identity{};
  identity._11 = identity._22 = identity._33 = identity._44 = 1.0f;
  D3DMATRIX quarterTurn{};  // about z, x to y
  quarterTurn._12 = 1.0f;
  quarterTurn._21 = -1.0f;
  quarterTurn._33 = quarterTurn._44 = 1.0f;
  D3DMATRIX projection = identity;
  projection._11 = projection._22 = 50.0f;
  projection._33 = 0.5f;
  struct Case {
    const char* name;
    float nx, ny, nz;
    D3DMATRIX world;
    float u, v;
  } cases[] = {
      {"facing the eye", 0, 0, -1, identity, 0.5f, 0.5f},
      {"tilted up", 0, 0.6f, -0.8f, identity, 0.5f, 0.2f},
      {"tilted right", 0.6f, 0, -0.8f, identity, 0.8f, 0.5f},
      {"tilted left and down", -0.48f, -0.6f, -0.64f, identity, 0.26f, 0.8f},
      {"turned up by WORLD", 0.6f, 0, -0.8f, quarterTurn, 0.5f, 0.2f},
  };
  device_->SetTransform(D3DTS_PROJECTION, &projection);
  device_->SetRenderState(D3DRS_LIGHTING, FALSE);
  device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device_->SetTexture(0, gradient);
  device_->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
  device_->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device_->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_SPHEREMAP);
  device_->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const float e = 0.01f;
    const Vertex quad[4] = {{-e, e, 1, c.nx, c.ny, c.nz}, {e, e, 1, c.nx, c.ny, c.nz},
                            {e, -e, 1, c.nx, c.ny, c.nz}, {-e, -e, 1, c.nx, c.ny, c.nz}};
    device_->SetTransform(D3DTS_WORLD, &c.world);
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(Vertex)), D3D_OK);
    const std::vector<std::uint32_t> pixels = ReadBackBuffer();
    const SIZE size = ClientSize();
    ASSERT_EQ(pixels.size(), static_cast<size_t>(size.cx * size.cy));
    const std::uint32_t texel = pixels[static_cast<size_t>(size.cy / 2) * size.cx + size.cx / 2];
    EXPECT_NEAR(double((texel >> 16) & 0xFF), c.u * 256.0, 3.0) << std::hex << texel;
    EXPECT_NEAR(double((texel >> 8) & 0xFF), c.v * 256.0, 3.0) << std::hex << texel;
  }
  EndSceneOnly();
  device_->SetTexture(0, nullptr);
  gradient->Release();
}

// The host composes a window on its own too (a repaint, a read of what it
// shows), binding the window's framebuffer: the device's next Clear must
// still reach its own back buffer.
TEST_F(GlDrawTest, AClearAfterTheHostComposedReachesTheBackBuffer) {
  Finish();
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0), D3D_OK);
  ReadWindow();  // composes into the window's framebuffer
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0), D3D_OK);
  const std::vector<std::uint32_t> pixels = ReadBackBuffer();
  ASSERT_FALSE(pixels.empty());
  EXPECT_EQ(pixels[0], 0x00FF00u);
}

}  // namespace
}  // namespace gl_test
