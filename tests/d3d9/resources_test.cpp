// Resources and draws: creation checks, locks reaching the driver, the
// device cursor's own copy, shader containers, declarations, draw checks.
#include <cstring>

#include "d3d9_fixture.h"

namespace d3d9_test {
namespace {

// Gives each test a fresh device and checks afterwards that releasing it reaches 0. A test
// therefore has to release each child it creates, or TearDown fails even when the test's own
// checks passed.
class ResourceTest : public D3D9Test {
 protected:
  void SetUp() override {
    D3D9Test::SetUp();
    device = Create();
    ASSERT_NE(device, nullptr);
  }
  void TearDown() override {
    EXPECT_EQ(device->Release(), 0u);
    D3D9Test::TearDown();
  }
  IDirect3DDevice9* device = nullptr;
};

TEST_F(ResourceTest, TextureCreationChecksItsArguments) {
  // A non-null start value, so the null check below proves that failed creations clear the result
  // pointer.
  IDirect3DTexture9* texture = reinterpret_cast<IDirect3DTexture9*>(1);
  // The calls run while the array is filled, in the order listed, and the loop afterwards looks at
  // stored results. A 16x16 chain has the levels 16, 8, 4, 2 and 1, five in all, so asking for 6
  // is one too many.
  struct Case {
    const char* what;
    HRESULT result;
  } cases[] = {
      {"zero width", device->CreateTexture(0, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr)},
      {"unknown format",
       device->CreateTexture(16, 16, 1, 0, static_cast<D3DFORMAT>(37), D3DPOOL_MANAGED, &texture, nullptr)},
      {"managed render target",
       device->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_R16F, D3DPOOL_MANAGED, &texture, nullptr)},
      {"wider than the caps",
       device->CreateTexture(8192, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr)},
      {"more levels than the chain",
       device->CreateTexture(16, 16, 6, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr)},
      {"depth format without depth usage",
       device->CreateTexture(16, 16, 1, 0, D3DFMT_D16, D3DPOOL_DEFAULT, &texture, nullptr)},
      {"unknown pool",
       device->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, static_cast<D3DPOOL>(9), &texture, nullptr)},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result, D3DERR_INVALIDCALL) << c.what;
  EXPECT_EQ(texture, nullptr);
  EXPECT_EQ(device->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, nullptr, nullptr),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(script->Count("CreateTexture"), 0);

  // The longer side decides: 16x4, 8x2, 4x1, 2x1, 1x1, with the shorter side held at 1 once it
  // gets there. Level 4 is the last of the five.
  ASSERT_EQ(device->CreateTexture(16, 4, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
  EXPECT_EQ(texture->GetLevelCount(), 5u) << "0 levels: the whole chain down to 1x1";
  D3DSURFACE_DESC desc{};
  texture->GetLevelDesc(4, &desc);
  EXPECT_EQ(desc.Width, 1u);
  EXPECT_EQ(desc.Height, 1u);
  texture->Release();
}

// Sizes are computed in 64 bits: a 0x40000001-texel row of four bytes once
// wrapped to a 4-byte allocation with a pitch of 4.
TEST_F(ResourceTest, SizesAndPitchesDoNotWrap) {
  IDirect3DSurface9* surface = reinterpret_cast<IDirect3DSurface9*>(1);
  EXPECT_EQ(device->CreateOffscreenPlainSurface(0x40000001, 1, D3DFMT_A8R8G8B8, D3DPOOL_SCRATCH, &surface, nullptr),
            E_OUTOFMEMORY);
  EXPECT_EQ(surface, nullptr);
  // 65536 x 65536 x 4 bytes is 2 to the 34th, whose low 32 bits are 0; in 32-bit arithmetic this
  // would look like an empty surface.
  EXPECT_EQ(device->CreateOffscreenPlainSurface(65536, 65536, D3DFMT_A8R8G8B8, D3DPOOL_SCRATCH, &surface, nullptr),
            E_OUTOFMEMORY);
  IDirect3DVertexBuffer9* buffer = nullptr;
  // Just 16 bytes short of 4 GB, so the size itself still fits its argument. The answer is a lack
  // of memory, not an invalid call.
  EXPECT_EQ(device->CreateVertexBuffer(0xFFFFFFF0u, 0, 0, D3DPOOL_SYSTEMMEM, &buffer, nullptr), E_OUTOFMEMORY);

  // The expected pitch is the bytes of one row without padding. R5G6B5 takes 3 x 2 = 6 and
  // A32B32G32R32F 3 x 16 = 48. The DXT formats store 4x4 blocks, so a width of 5 rounds up to 2
  // blocks: 2 x 8 = 16 for DXT1 and 2 x 16 = 32 for DXT5.
  struct Pitch {
    D3DFORMAT format;
    UINT width;
    INT pitch;
  } pitches[] = {{D3DFMT_R5G6B5, 3, 6}, {D3DFMT_A8, 3, 3}, {D3DFMT_A32B32G32R32F, 3, 48}, {D3DFMT_DXT1, 5, 16},
                 {D3DFMT_DXT5, 5, 32}, {D3DFMT_R16F, 7, 14}};
  for (const Pitch& p : pitches) {
    ASSERT_EQ(device->CreateOffscreenPlainSurface(p.width, 8, p.format, D3DPOOL_SCRATCH, &surface, nullptr), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(surface->LockRect(&locked, nullptr, 0), D3D_OK);
    EXPECT_EQ(locked.Pitch, p.pitch) << p.format;
    surface->UnlockRect();
    surface->Release();
  }
}

// Copies between pools follow Direct3D's rules: system memory into the
// default pool, rectangles inside both surfaces, one format.
TEST_F(ResourceTest, PoolCopiesCheckTheirPoolsAndRectangles) {
  IDirect3DTexture9* staging = nullptr;
  IDirect3DTexture9* table = nullptr;
  IDirect3DTexture9* managed = nullptr;
  // All three textures share size and format, so a refusal between them comes from the pool or the
  // rectangle and not from a mismatch.
  ASSERT_EQ(device->CreateTexture(8, 8, 1, 0, D3DFMT_R16F, D3DPOOL_SYSTEMMEM, &staging, nullptr), D3D_OK);
  ASSERT_EQ(device->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_R16F, D3DPOOL_DEFAULT, &table, nullptr),
            D3D_OK);
  ASSERT_EQ(device->CreateTexture(8, 8, 1, 0, D3DFMT_R16F, D3DPOOL_MANAGED, &managed, nullptr), D3D_OK);
  IDirect3DSurface9* from = nullptr;
  IDirect3DSurface9* to = nullptr;
  staging->GetSurfaceLevel(0, &from);
  table->GetSurfaceLevel(0, &to);
  script->ClearCalls();
  // The part is 4 wide and 2 high. Placed at (4, 6) it ends at (8, 8), exactly the corner of the
  // 8x8 destination, which is still allowed; at (6, 6) it would end at x = 10.
  const RECT part{2, 2, 6, 4};
  const POINT at{4, 6};
  EXPECT_EQ(device->UpdateSurface(from, &part, to, &at), D3D_OK);
  EXPECT_EQ(script->CallTexts("UpdateTextureLevel").size(), 1u);
  EXPECT_EQ(device->UpdateTexture(staging, table), D3D_OK);
  const POINT tooFar{6, 6};
  struct Case {
    const char* what;
    HRESULT result;
  } cases[] = {
      {"update into the managed pool", device->UpdateTexture(staging, managed)},
      {"update from the default pool", device->UpdateTexture(table, staging)},
      {"null texture", device->UpdateTexture(nullptr, table)},
      {"rectangle past the destination", device->UpdateSurface(from, &part, to, &tooFar)},
      {"surface update the wrong way", device->UpdateSurface(to, nullptr, from, nullptr)},
      {"stretch from system memory", device->StretchRect(from, nullptr, to, nullptr, D3DTEXF_NONE)},
      {"fill a system-memory surface", device->ColorFill(from, nullptr, 0)},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result, D3DERR_INVALIDCALL) << c.what;
  // A level surface counts on its texture, so from and to have to go as well before the textures
  // let go of the device.
  from->Release();
  to->Release();
  staging->Release();
  table->Release();
  managed->Release();
}

TEST_F(ResourceTest, CreationFailuresOnDemandAreReturned) {
  // Failures are set by the driver's call names, which can differ from the interface's:
  // CreateVertexBuffer arrives there as CreateBuffer. Both are set before either call, and each
  // waits for its own name.
  script->FailNext("CreateTexture", D3DERR_NOTAVAILABLE);
  script->FailNext("CreateBuffer", D3DERR_OUTOFVIDEOMEMORY);
  IDirect3DTexture9* texture = nullptr;
  IDirect3DVertexBuffer9* buffer = nullptr;
  EXPECT_EQ(device->CreateTexture(256, 256, 1, D3DUSAGE_RENDERTARGET, D3DFMT_R16F, D3DPOOL_DEFAULT, &texture, nullptr),
            D3DERR_NOTAVAILABLE);
  EXPECT_EQ(device->CreateVertexBuffer(9600, D3DUSAGE_DYNAMIC, 0, D3DPOOL_DEFAULT, &buffer, nullptr),
            D3DERR_OUTOFVIDEOMEMORY);
  EXPECT_EQ(texture, nullptr);
  EXPECT_EQ(buffer, nullptr);
  D3DPRESENT_PARAMETERS pp = Windowed();
  EXPECT_EQ(device->Reset(&pp), D3D_OK) << "failed creations leave nothing in the default pool";
}

TEST_F(ResourceTest, TextureLockWritesReachTheDriverAtUnlock) {
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(device->CreateTexture(64, 32, 1, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
  EXPECT_EQ(locked.Pitch, 128);
  EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL) << "already locked";
  // Index 2047, the last of 64 x 32 texels: with a pitch of 128 bytes a row is 64 WORDs, so rows
  // can be stepped over in WORDs. The write goes through the first lock's pointer, which the
  // refused second lock must have left in place.
  static_cast<WORD*>(locked.pBits)[31 * 64 + 63] = 0xF0FF;  // last texel
  script->ClearCalls();
  ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
  ASSERT_EQ(script->Count("UpdateTextureLevel"), 1);
  // The first argument is compared with itself, so its value is left open. The rest must be three
  // zeros, the full 64x32 size and the pitch of 128.
  EXPECT_EQ(script->Calls().back().args, (std::vector<std::int64_t>{script->Calls().back().args[0], 0, 0, 0, 64, 32, 128}));
  EXPECT_EQ(texture->UnlockRect(0), D3DERR_INVALIDCALL);

  // The bytes stay: a second lock sees them.
  ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  EXPECT_EQ(static_cast<WORD*>(locked.pBits)[31 * 64 + 63], 0xF0FF);
  script->ClearCalls();
  texture->UnlockRect(0);
  EXPECT_EQ(script->Count("UpdateTextureLevel"), 0) << "a read-only lock uploads nothing";

  // The right edge of 70 lies past the width of 64, and the lock is refused rather than clamped.
  // Level 1 fails because the texture was made with one level.
  const RECT outside{60, 0, 70, 4};
  EXPECT_EQ(texture->LockRect(0, &locked, &outside, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(texture->LockRect(1, &locked, nullptr, 0), D3DERR_INVALIDCALL);
  texture->Release();
}

TEST_F(ResourceTest, DefaultPoolRenderTargetsAreLockableThroughAReadBack) {
  IDirect3DTexture9* table = nullptr;
  ASSERT_EQ(device->CreateTexture(256, 256, 1, D3DUSAGE_RENDERTARGET, D3DFMT_R16F, D3DPOOL_DEFAULT, &table, nullptr),
            D3D_OK);
  D3DLOCKED_RECT locked{};
  script->ClearCalls();
  // The contents live with the driver, so the lock and unlock pair costs one ReadRenderTarget and
  // one UpdateTextureLevel. A row is 256 texels of two bytes, hence the pitch of 512.
  ASSERT_EQ(table->LockRect(0, &locked, nullptr, 0), D3D_OK);
  EXPECT_EQ(locked.Pitch, 512);
  table->UnlockRect(0);
  EXPECT_EQ(script->Count("ReadRenderTarget"), 1);
  EXPECT_EQ(script->Count("UpdateTextureLevel"), 1);
  table->Release();
}

TEST_F(ResourceTest, VertexBufferLocksUploadTheLockedRange) {
  IDirect3DVertexBuffer9* buffer = nullptr;
  ASSERT_EQ(device->CreateVertexBuffer(9600, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, 0, D3DPOOL_DEFAULT, &buffer,
                                       nullptr),
            D3D_OK);
  void* data = nullptr;
  script->ClearCalls();
  ASSERT_EQ(buffer->Lock(0, 0, &data, D3DLOCK_DISCARD), D3D_OK);
  ASSERT_EQ(buffer->Unlock(), D3D_OK);
  ASSERT_EQ(buffer->Lock(280, 56, &data, 0), D3D_OK);
  ASSERT_EQ(buffer->Unlock(), D3D_OK);
  EXPECT_EQ(Logged("UpdateBuffer").size(), 2u);
  // Indexing the calls directly relies on ClearCalls having emptied the log and on Lock recording
  // nothing: entry 0 is the first unlock, entry 1 the second.
  EXPECT_EQ(script->Calls()[0].args[1], 0);
  EXPECT_EQ(script->Calls()[0].args[2], 9600) << "size 0 locks the whole buffer";
  EXPECT_EQ(script->Calls()[1].args[1], 280);
  EXPECT_EQ(script->Calls()[1].args[2], 56);
  // 9000 + 700 is 9700, 100 bytes past the end. The refused lock leaves the buffer unlocked, so
  // the Unlock after it has nothing to end and fails as well.
  EXPECT_EQ(buffer->Lock(9000, 700, &data, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(buffer->Unlock(), D3DERR_INVALIDCALL);
  D3DVERTEXBUFFER_DESC desc{};
  buffer->GetDesc(&desc);
  EXPECT_EQ(desc.Size, 9600u);
  EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);
  buffer->Release();
}

TEST_F(ResourceTest, CursorPropertiesKeepTheirOwnCopy) {
  IDirect3DSurface9* image = nullptr;
  ASSERT_EQ(device->CreateOffscreenPlainSurface(32, 32, D3DFMT_A8R8G8B8, D3DPOOL_SCRATCH, &image, nullptr), D3D_OK);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(image->LockRect(&locked, nullptr, 0), D3D_OK);
  EXPECT_EQ(locked.Pitch, 128);
  static_cast<DWORD*>(locked.pBits)[0] = 0xFF808080;
  // The last pixel: 31 x 32 + 31 = 1023. Marking both ends shows that the copy reaches from the
  // first row to the last.
  static_cast<DWORD*>(locked.pBits)[31 * 32 + 31] = 0xFFFFFFFF;
  image->UnlockRect();
  ASSERT_EQ(device->SetCursorProperties(3, 4, image), D3D_OK);
  // Released before the cursor is read, so the pixels checked below cannot depend on the program
  // still holding the surface.
  image->Release();

  const platform::d3d9::CursorImage& cursor = script->Cursor();
  EXPECT_EQ(cursor.width, 32u);
  EXPECT_EQ(cursor.hotX, 3u);
  EXPECT_EQ(cursor.hotY, 4u);
  ASSERT_EQ(cursor.pixels.size(), 1024u);
  EXPECT_EQ(cursor.pixels[0], 0xFF808080u);
  EXPECT_EQ(cursor.pixels[1023], 0xFFFFFFFFu);

  // ShowCursor returns the visibility before the call, so the first TRUE gets FALSE back and the
  // second gets TRUE.
  EXPECT_EQ(device->ShowCursor(TRUE), FALSE);
  EXPECT_EQ(device->ShowCursor(TRUE), TRUE);
  device->SetCursorPosition(100, 200, 0);
  EXPECT_EQ(Logged("SetCursorPosition"), std::vector<std::string>{"SetCursorPosition(100, 200, 0x0)"});
}

TEST_F(ResourceTest, CursorPropertiesRejectBadImages) {
  IDirect3DSurface9* wrongFormat = nullptr;
  IDirect3DSurface9* image = nullptr;
  device->CreateOffscreenPlainSurface(32, 32, D3DFMT_X8R8G8B8, D3DPOOL_SCRATCH, &wrongFormat, nullptr);
  device->CreateOffscreenPlainSurface(32, 32, D3DFMT_A8R8G8B8, D3DPOOL_SCRATCH, &image, nullptr);
  EXPECT_EQ(device->SetCursorProperties(0, 0, nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->SetCursorProperties(0, 0, wrongFormat), D3DERR_INVALIDCALL);
  // Columns run from 0 to 31, so 32 is the first hot spot outside.
  EXPECT_EQ(device->SetCursorProperties(32, 0, image), D3DERR_INVALIDCALL) << "hot spot outside";
  // The arguments are good from here on and the refusal comes from the driver; the device has to
  // pass its result on.
  script->FailNext("SetCursorImage", E_FAIL);
  EXPECT_EQ(device->SetCursorProperties(0, 0, image), E_FAIL);
  EXPECT_TRUE(script->Cursor().pixels.empty()) << "the cursor stays unchanged";
  IDirect3DSurface9* managed = nullptr;
  EXPECT_EQ(device->CreateOffscreenPlainSurface(32, 32, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed, nullptr),
            D3DERR_INVALIDCALL);
  wrongFormat->Release();
  image->Release();
}

TEST_F(ResourceTest, ShadersNeedAContainerOfTheirStage) {
  // Version token, tag, word count, words. The bad inputs each break one part: pixel carries the
  // other stage's version when given to CreateVertexShader, untagged has a different tag and empty
  // counts no words.
  const DWORD vertex[] = {D3DVS_VERSION(3, 0), MAKEFOURCC('S', 'P', 'V', '9'), 2, 0x07230203, 0x00010000};
  const DWORD pixel[] = {D3DPS_VERSION(3, 0), MAKEFOURCC('S', 'P', 'V', '9'), 1, 0x07230203};
  const DWORD untagged[] = {D3DVS_VERSION(3, 0), 0x12345678, 1, 0};
  const DWORD empty[] = {D3DPS_VERSION(3, 0), MAKEFOURCC('S', 'P', 'V', '9'), 0};
  IDirect3DVertexShader9* vs = nullptr;
  IDirect3DPixelShader9* ps = nullptr;
  EXPECT_EQ(device->CreateVertexShader(pixel, &vs), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->CreateVertexShader(untagged, &vs), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->CreatePixelShader(empty, &ps), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->CreatePixelShader(nullptr, &ps), D3DERR_INVALIDCALL);
  ASSERT_EQ(device->CreateVertexShader(vertex, &vs), D3D_OK);
  ASSERT_EQ(device->CreatePixelShader(pixel, &ps), D3D_OK);
  ASSERT_EQ(Logged("CreateShader").size(), 2u);
  // rfind with position 0 tests for a prefix, so the log text may go on after the bracket. The
  // word numbers include the three header words: 3 + 2 = 5 and 3 + 1 = 4.
  EXPECT_EQ(Logged("CreateShader")[0].rfind("CreateShader(Vertex, 5 words)", 0), 0u);
  EXPECT_EQ(Logged("CreateShader")[1].rfind("CreateShader(Pixel, 4 words)", 0), 0u);
  UINT size = 0;
  // A null buffer asks for the size alone, here 5 x 4 = 20 bytes; the second call passes that size
  // back in along with a buffer to fill.
  ASSERT_EQ(vs->GetFunction(nullptr, &size), D3D_OK);
  EXPECT_EQ(size, sizeof vertex);
  DWORD copy[5] = {};
  ASSERT_EQ(vs->GetFunction(copy, &size), D3D_OK);
  EXPECT_EQ(std::memcmp(copy, vertex, sizeof vertex), 0);
  vs->Release();
  ps->Release();
}

TEST_F(ResourceTest, DeclarationsAreChecked) {
  const D3DVERTEXELEMENT9 tangentFrame[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                            {0, 12, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_NORMAL, 0},
                                            {0, 24, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_BINORMAL, 0},
                                            {0, 36, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_TANGENT, 0},
                                            D3DDECL_END()};
  // The offsets do not overlap; what repeats is usage POSITION with index 0, which would give one
  // shader input two sources.
  const D3DVERTEXELEMENT9 duplicate[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                         {0, 12, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
  // 40 lies beyond the last D3DDECLTYPE value.
  const D3DVERTEXELEMENT9 badType[] = {{0, 0, 40, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
  IDirect3DVertexDeclaration9* declaration = nullptr;
  EXPECT_EQ(device->CreateVertexDeclaration(duplicate, &declaration), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->CreateVertexDeclaration(badType, &declaration), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->CreateVertexDeclaration(nullptr, &declaration), D3DERR_INVALIDCALL);
  ASSERT_EQ(device->CreateVertexDeclaration(tangentFrame, &declaration), D3D_OK);
  UINT count = 0;
  declaration->GetDeclaration(nullptr, &count);
  EXPECT_EQ(count, 5u) << "the end record counts";
  EXPECT_EQ(Logged("CreateVertexDeclaration").size(), 1u);
  // Declarations are not in the default pool: they survive a reset.
  D3DPRESENT_PARAMETERS pp = Windowed();
  EXPECT_EQ(device->Reset(&pp), D3D_OK);
  declaration->Release();
}

// System tests assert what a frame drew: each draw is recorded with the
// layout, streams, textures and states in force, defaults included.
TEST_F(ResourceTest, DrawsAreRecordedWithTheirBoundState) {
  IDirect3DVertexBuffer9* buffer = nullptr;
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(device->CreateVertexBuffer(9600, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, 0, D3DPOOL_DEFAULT, &buffer,
                                       nullptr),
            D3D_OK);
  ASSERT_EQ(device->CreateTexture(64, 64, 1, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
  // The layout is 16 bytes of XYZRHW, 4 of colour and 8 of texture coordinates, 28 together, the
  // stride given to SetStreamSource below.
  device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
  device->SetStreamSource(0, buffer, 0, 28);
  device->SetTexture(0, texture);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  script->ClearCalls();
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 100), D3D_OK);
  // The change comes between the draws to show that a record is a snapshot: draws[0] still holds 1
  // after the state has gone to 0.
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 3, 2), D3D_OK);
  ASSERT_EQ(device->EndScene(), D3D_OK);
  const auto& draws = script->Draws();
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0].fvf, static_cast<DWORD>(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1));
  EXPECT_EQ(draws[0].call.primitiveCount, 100u);
  EXPECT_EQ(draws[0].streams[0].stride, 28u);
  EXPECT_NE(draws[0].streams[0].buffer, 0u);
  EXPECT_NE(draws[0].textures[0], 0u);
  EXPECT_EQ(draws[0].RenderState(D3DRS_ALPHABLENDENABLE), 1u);
  EXPECT_EQ(draws[1].RenderState(D3DRS_ALPHABLENDENABLE), 0u);
  EXPECT_EQ(draws[1].call.startVertex, 3u);
  EXPECT_EQ(draws[0].StageState(0, D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_MODULATE));
  EXPECT_EQ(draws[0].StageState(1, D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_DISABLE));  // a default
  // The test sets no cull mode, so the record has to include the device's default.
  EXPECT_EQ(draws[0].RenderState(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CCW));
  // A binding can keep a released object alive, so both are unbound first and the releases then
  // end them.
  device->SetTexture(0, nullptr);
  device->SetStreamSource(0, nullptr, 0, 0);
  texture->Release();
  buffer->Release();
}

TEST_F(ResourceTest, DrawsAreCheckedAndPassedOn) {
  IDirect3DVertexBuffer9* buffer = nullptr;
  ASSERT_EQ(device->CreateVertexBuffer(9600, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, 0, D3DPOOL_DEFAULT, &buffer,
                                       nullptr),
            D3D_OK);
  // Four vertices of six floats, 24 bytes each: a fan of two triangles needs 2 + 2 vertices.
  const float quad[4 * 6] = {};
  // The obstacles are removed one by one: first no scene, then no layout, then no stream. The
  // order matters, since each check is meant to fail for its own reason with the earlier ones
  // already out of the way.
  EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, 24), D3DERR_INVALIDCALL) << "outside a scene";
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, 24), D3DERR_INVALIDCALL) << "no vertex layout";
  device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
  EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), D3DERR_INVALIDCALL) << "no stream 0";
  device->SetStreamSource(0, buffer, 0, 28);
  EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 0), D3DERR_INVALIDCALL);
  // 115 triangles are 345 vertices, 345 x 28 = 9660 bytes, past the 9600 of the buffer; 114 would
  // end at 9576 and fit.
  EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 115), D3DERR_INVALIDCALL) << "past the buffer's end";
  EXPECT_EQ(device->DrawPrimitive(static_cast<D3DPRIMITIVETYPE>(9), 0, 2), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, nullptr, 24), D3DERR_INVALIDCALL);

  script->ClearCalls();
  EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 100), D3D_OK);
  EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, 24), D3D_OK);
  EXPECT_EQ(Logged("Draw"), (std::vector<std::string>{"Draw(type=4, primitives=100, start=0)",
                                                       "DrawUP(type=6, primitives=2, start=0, stride=24)"}));
  // All three start at non-zero values, so the null pointer found afterwards was written by
  // GetStreamSource.
  IDirect3DVertexBuffer9* stream = reinterpret_cast<IDirect3DVertexBuffer9*>(1);
  UINT offset = 1, stride = 1;
  device->GetStreamSource(0, &stream, &offset, &stride);
  EXPECT_EQ(stream, nullptr) << "a user-pointer draw unbinds stream 0";
  EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00404080, 1.0f, 0), D3D_OK);
  EXPECT_EQ(Logged("Clear"), std::vector<std::string>{"Clear(0, flags=0x3, color=0x00404080, z=1, stencil=0)"});
  // A count of 1 with no rectangles contradicts itself; with a count of 0, null means the whole
  // target.
  EXPECT_EQ(device->Clear(1, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3DERR_INVALIDCALL);
  device->EndScene();
  buffer->Release();
}

TEST_F(ResourceTest, RenderTargetsBringTheirViewportAndCanBeRead) {
  IDirect3DSurface9* target = nullptr;
  IDirect3DSurface9* copy = nullptr;
  IDirect3DSurface9* small = nullptr;
  ASSERT_EQ(device->CreateRenderTarget(64, 32, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &target, nullptr), D3D_OK);
  ASSERT_EQ(device->CreateOffscreenPlainSurface(64, 32, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr), D3D_OK);
  ASSERT_EQ(device->CreateOffscreenPlainSurface(8, 8, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &small, nullptr), D3D_OK);
  // Setting target 0 also sets the viewport to the whole surface, which is where 64x32 comes from:
  // the test sets no viewport itself.
  ASSERT_EQ(device->SetRenderTarget(0, target), D3D_OK);
  D3DVIEWPORT9 viewport{};
  device->GetViewport(&viewport);
  EXPECT_EQ(viewport.Width, 64u);
  EXPECT_EQ(viewport.Height, 32u);
  EXPECT_EQ(device->SetRenderTarget(0, copy), D3DERR_INVALIDCALL) << "not a render target";
  EXPECT_EQ(device->SetRenderTarget(1, target), D3DERR_INVALIDCALL);

  // The source has to be a render target and the destination a system-memory surface of the same
  // size. The two calls after this one break first the size and then the direction, and neither
  // reaches the driver, so the count stays at 1.
  EXPECT_EQ(device->GetRenderTargetData(target, copy), D3D_OK);
  EXPECT_EQ(device->GetRenderTargetData(target, small), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->GetRenderTargetData(copy, target), D3DERR_INVALIDCALL);
  EXPECT_EQ(script->Count("ReadRenderTarget"), 1);

  D3DPRESENT_PARAMETERS pp = Windowed();
  EXPECT_EQ(device->Reset(&pp), D3DERR_INVALIDCALL) << "a render target is in the default pool";
  target->Release();
  // The target is still bound to slot 0 here; as with a bound vertex buffer, it is the program's
  // own reference that makes Reset refuse.
  EXPECT_EQ(device->Reset(&pp), D3D_OK);
  copy->Release();
  small->Release();
}

}  // namespace
}  // namespace d3d9_test
