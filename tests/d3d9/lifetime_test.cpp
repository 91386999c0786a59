// Reference counts: children hold their device, the swap chain's surfaces
// do not, over-releases are survived and reported, leaks on demand.
#include "d3d9_fixture.h"

namespace d3d9_test {
namespace {

// AddRef + Release: the count without changing it.
ULONG CountOf(IUnknown* object) {
  // Taking a reference first means the Release below gives up that new one, so its result is the
  // count the caller started with. The object must still be alive.
  object->AddRef();
  return object->Release();
}

// A version token, a tag, the number of words that follow, then those words: the 2 here covers
// 0x07230203 and the closing 0, and the 1 in the pixel version covers a single word.
const DWORD kFunction[] = {D3DVS_VERSION(2, 0), MAKEFOURCC('S', 'P', 'V', '9'), 2, 0x07230203, 0};
const DWORD kPixelFunction[] = {D3DPS_VERSION(2, 0), MAKEFOURCC('S', 'P', 'V', '9'), 1, 0x07230203};

// Makes one object of each kind, checks the device count with all of them alive and then releases
// them one by one, so a child that takes no reference, or gives back too many, shows up at its own
// step.
TEST_F(D3D9Test, EveryChildHoldsOneDeviceReference) {
  IDirect3DDevice9* device = Create();
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(CountOf(device), 1u) << "the implicit swap chain and depth buffer do not count";

  IDirect3DTexture9* texture = nullptr;
  IDirect3DSurface9* scratch = nullptr;
  IDirect3DVertexBuffer9* vertices = nullptr;
  IDirect3DIndexBuffer9* indices = nullptr;
  IDirect3DVertexDeclaration9* declaration = nullptr;
  IDirect3DVertexShader9* vertexShader = nullptr;
  IDirect3DPixelShader9* pixelShader = nullptr;
  IDirect3DStateBlock9* recorded = nullptr;
  IDirect3DStateBlock9* all = nullptr;
  const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
  ASSERT_EQ(device->CreateTexture(64, 64, 1, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
  ASSERT_EQ(device->CreateOffscreenPlainSurface(32, 32, D3DFMT_A8R8G8B8, D3DPOOL_SCRATCH, &scratch, nullptr), D3D_OK);
  ASSERT_EQ(device->CreateVertexBuffer(9600, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, 0, D3DPOOL_DEFAULT, &vertices,
                                       nullptr),
            D3D_OK);
  ASSERT_EQ(device->CreateIndexBuffer(600, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices, nullptr), D3D_OK);
  ASSERT_EQ(device->CreateVertexDeclaration(elements, &declaration), D3D_OK);
  ASSERT_EQ(device->CreateVertexShader(kFunction, &vertexShader), D3D_OK);
  ASSERT_EQ(device->CreatePixelShader(kPixelFunction, &pixelShader), D3D_OK);
  ASSERT_EQ(device->BeginStateBlock(), D3D_OK);
  ASSERT_EQ(device->EndStateBlock(&recorded), D3D_OK);
  ASSERT_EQ(device->CreateStateBlock(D3DSBT_ALL, &all), D3D_OK);
  // The caller's own reference plus nine children.
  EXPECT_EQ(CountOf(device), 10u);

  // A texture's level surface counts on the texture, not on its own.
  IDirect3DSurface9* level = nullptr;
  ASSERT_EQ(texture->GetSurfaceLevel(0, &level), D3D_OK);
  EXPECT_EQ(CountOf(texture), 2u);
  // The surface passes its counting on to the texture, so this returns the texture's remaining 1
  // and not a 0 for the surface.
  EXPECT_EQ(level->Release(), 1u);

  IUnknown* children[] = {texture, scratch, vertices, indices, declaration, vertexShader, pixelShader, recorded, all};
  // The count falls from 10 to 9 at the first release and to 1 at the ninth. The post-decrement
  // compares first and lowers the expectation afterwards.
  ULONG expected = 9;
  for (IUnknown* child : children) {
    EXPECT_EQ(child->Release(), 0u);
    EXPECT_EQ(CountOf(device), expected--);
  }
  EXPECT_EQ(device->Release(), 0u);
  EXPECT_EQ(script->LiveResources(), 0u) << "every driver object is gone with the device";
  EXPECT_EQ(script->LiveDevices(), 0);
}

TEST_F(D3D9Test, GetBackBufferAddsAReference) {
  IDirect3DDevice9* device = Create();
  IDirect3DSurface9* first = nullptr;
  IDirect3DSurface9* second = nullptr;
  ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &first), D3D_OK);
  ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &second), D3D_OK);
  EXPECT_EQ(first, second);
  EXPECT_EQ(CountOf(first), 2u);
  // As every child: one device reference however often the surface is held.
  EXPECT_EQ(CountOf(device), 2u);
  EXPECT_EQ(first->Release(), 1u);
  EXPECT_EQ(second->Release(), 0u);
  EXPECT_EQ(CountOf(device), 1u);
  EXPECT_EQ(device->Release(), 0u);

  // The first device is gone, so the refusals need a new one. The final Release of 0 shows that
  // none of them left a reference behind.
  IDirect3DDevice9* other = Create();
  IDirect3DSurface9* surface = nullptr;
  EXPECT_EQ(other->GetBackBuffer(1, 0, D3DBACKBUFFER_TYPE_MONO, &surface), D3DERR_INVALIDCALL);
  EXPECT_EQ(other->GetBackBuffer(0, 1, D3DBACKBUFFER_TYPE_MONO, &surface), D3DERR_INVALIDCALL);
  EXPECT_EQ(other->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(other->Release(), 0u);
}

TEST_F(D3D9Test, OverReleaseOfADeviceIsSurvivedAndLogged) {
  IDirect3DDevice9* device = Create();
  IDirect3DSurface9* backBuffer = nullptr;
  device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer);
  backBuffer->Release();
  EXPECT_EQ(device->Release(), 0u);
  script->ClearCalls();

  EXPECT_EQ(device->Release(), 0u);
  EXPECT_EQ(backBuffer->Release(), 0u);
  EXPECT_EQ(device->SetRenderState(D3DRS_LIGHTING, FALSE), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
  // One entry for each of the four calls since ClearCalls: two releases, SetRenderState and
  // Present. The refused Present does not reach the driver.
  EXPECT_EQ(script->Count("Misuse"), 4);
  EXPECT_EQ(script->Count("Present"), 0);
}

TEST_F(D3D9Test, OverReleaseOfTheDirect3DObjectIsSurvived) {
  // A second pointer to the fixture's object, kept so that calls can still be made after d3d has
  // been given up and set to null.
  IDirect3D9* extra = d3d;
  extra->AddRef();
  EXPECT_EQ(extra->Release(), 1u);
  EXPECT_EQ(d3d->Release(), 0u);
  d3d = nullptr;
  EXPECT_EQ(extra->Release(), 0u);
  EXPECT_EQ(extra->GetAdapterCount(), 0u);
  D3DPRESENT_PARAMETERS pp = Windowed();
  IDirect3DDevice9* device = nullptr;
  EXPECT_EQ(extra->CreateDevice(0, D3DDEVTYPE_HAL, window, 0x40, &pp, &device), D3DERR_INVALIDCALL);
  // Three calls follow the last valid Release, but the log holds a single Misuse entry, unlike the
  // test above, where four late calls gave four.
  EXPECT_EQ(script->Count("Misuse"), 1);
}

TEST_F(D3D9Test, LeakedDeviceKeepsACountAfterItsRelease) {
  script->LeakDeviceReferences(1);
  // The leak is requested before Create, so the new device carries one reference beyond the
  // caller's and Release gives 1 instead of 0.
  IDirect3DDevice9* device = Create();
  EXPECT_EQ(device->Release(), 1u);
  EXPECT_EQ(script->LiveDevices(), 1);
}

TEST_F(D3D9Test, ReleasedTextureStaysUsableWhileBound) {
  IDirect3DDevice9* device = Create();
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(device->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
  ASSERT_EQ(device->SetTexture(0, texture), D3D_OK);
  // Two kinds of hold are kept apart: the public count drops to 0 here, while the binding to stage
  // 0 keeps the object itself alive.
  EXPECT_EQ(texture->Release(), 0u);
  EXPECT_EQ(CountOf(device), 1u) << "a bound texture holds no public device reference";

  // Fetching it back revives the public count.
  IDirect3DBaseTexture9* bound = nullptr;
  ASSERT_EQ(device->GetTexture(0, &bound), D3D_OK);
  EXPECT_EQ(bound, texture);
  // The public count went from 0 to 1, so the texture takes its device reference again and gives
  // it back at the Release below.
  EXPECT_EQ(CountOf(device), 2u);
  EXPECT_EQ(bound->Release(), 0u);

  // Read just before unbinding and compared as a difference, so whatever else the device keeps
  // alive does not matter.
  const size_t live = script->LiveResources();
  ASSERT_EQ(device->SetTexture(0, nullptr), D3D_OK);
  EXPECT_EQ(script->LiveResources(), live - 1) << "unbinding the last use destroys it";
  EXPECT_EQ(device->Release(), 0u);
}

TEST_F(D3D9Test, ObjectsOfAnotherDeviceAreRejected) {
  IDirect3DDevice9* first = Create();
  IDirect3DDevice9* second = Create();
  IDirect3DTexture9* texture = nullptr;
  IDirect3DSurface9* cursor = nullptr;
  ASSERT_EQ(first->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
  ASSERT_EQ(first->CreateOffscreenPlainSurface(8, 8, D3DFMT_A8R8G8B8, D3DPOOL_SCRATCH, &cursor, nullptr), D3D_OK);
  // Both objects are alive and belong to first, so the refusal rests on their owner.
  EXPECT_EQ(second->SetTexture(0, texture), D3DERR_INVALIDCALL);
  EXPECT_EQ(second->SetCursorProperties(0, 0, cursor), D3DERR_INVALIDCALL);
  texture->Release();
  cursor->Release();
  EXPECT_EQ(first->Release(), 0u);
  EXPECT_EQ(second->Release(), 0u);
}

}  // namespace
}  // namespace d3d9_test
