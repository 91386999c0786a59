// Resource creation: textures, surfaces, buffers, declarations, shaders.
#include <new>

#include "platform/d3d9/device.h"
#include "platform/d3d9/misuse.h"
#include "platform/d3d9/shader_container.h"

namespace platform::d3d9 {
namespace {

// Creates every kind of resource the device offers by one sequence: clear the caller's output
// pointer, check the arguments, make the driver object, then make the front's object that carries
// its id. The driver comes before the front, so a driver refusal leaves nothing to undo.
// MakeFrontObject covers the opposite case for textures, buffers and surfaces by destroying the
// driver object again. Only default and managed pools reach the driver for textures and buffers;
// system and scratch ones exist as front objects alone, as do plain surfaces of any pool.
bool KnownPool(D3DPOOL pool) { return pool >= D3DPOOL_DEFAULT && pool <= D3DPOOL_SCRATCH; }

// Pools that have a driver object.
bool DriverPool(D3DPOOL pool) { return pool == D3DPOOL_DEFAULT || pool == D3DPOOL_MANAGED; }

// Halves both sides, holding each at 1, until both are 1. For 256x64 the levels run 256x64,
// 128x32, 64x16, 32x8, 16x4, 8x2, 4x1, 2x1, 1x1, so the result is 9. Odd sizes round down: 5x3
// goes to 2x1 and 1x1, which makes 3.
UINT FullMipChain(UINT width, UINT height) {
  UINT levels = 1;
  while (width > 1 || height > 1) {
    width = width > 1 ? width / 2 : 1;
    height = height > 1 ? height / 2 : 1;
    ++levels;
  }
  return levels;
}

// Makes the front's object for a driver object already made; when memory
// runs out the driver object goes again and E_OUTOFMEMORY comes back.
template <typename Make>
HRESULT MakeFrontObject(DeviceDriver* driver, ResourceId driverId, Make make) {
  // The exception has to stop here, because COM callers expect an HRESULT. The lambdas assign the
  // output pointer only after `new` has finished, so on failure it keeps the null set at the
  // start.
  try {
    make();
    return D3D_OK;
  } catch (const std::bad_alloc&) {
    // Without a front object nobody would hold this id any more, so the driver object would never
    // be released. Resources living in memory only have kNoResource and skip this.
    if (driverId != kNoResource) driver->DestroyResource(driverId);
    return E_OUTOFMEMORY;
  }
}

// Sizes are checked in 64 bits before anything is allocated: a width near
// 2^32 must be refused, not wrap into a small allocation.
HRESULT CheckSize(const FormatInfo& info, UINT width, UINT height, UINT levels) {
  // Only the verdict matters here; the byte count is needed just because ResourceBytes writes one.
  unsigned long long bytes = 0;
  return ResourceBytes(info, width, height, levels, &bytes) ? D3D_OK : E_OUTOFMEMORY;
}

}  // namespace

HRESULT WINAPI Device::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                     D3DPOOL pool, IDirect3DTexture9** texture, HANDLE* shared) {
  REQUIRE_LIVE_DEVICE();
  // The output pointer is the one argument tested before it is written. It is then set to null
  // ahead of the other checks, so any later refusal leaves null behind rather than a stale
  // pointer.
  if (texture == nullptr) return D3DERR_INVALIDCALL;
  *texture = nullptr;
  const FormatInfo* info = FindFormat(format);
  // Shared handles are not supported, so a non-null `shared` is refused. Refusing zero sizes here
  // also means FullMipChain sees sides of at least 1.
  if (shared != nullptr || info == nullptr || width == 0 || height == 0 || !KnownPool(pool)) return D3DERR_INVALIDCALL;
  const bool renderTarget = (usage & D3DUSAGE_RENDERTARGET) != 0;
  const bool depth = (usage & D3DUSAGE_DEPTHSTENCIL) != 0;
  if (renderTarget && depth) return D3DERR_INVALIDCALL;
  // Render targets, depth textures and dynamic textures exist in the default pool only.
  if ((renderTarget || depth || (usage & D3DUSAGE_DYNAMIC)) && pool != D3DPOOL_DEFAULT) return D3DERR_INVALIDCALL;
  // Works in both directions: a depth format needs the depth usage, and the depth usage needs a
  // depth format. Index formats are for index buffers and never for textures.
  if ((info->kind == FormatKind::Depth) != depth || info->kind == FormatKind::Index) return D3DERR_INVALIDCALL;
  // Scratch textures get no driver object, so the hardware limits do not apply to them. The memory
  // limit in CheckSize still does.
  if (pool != D3DPOOL_SCRATCH && caps_.MaxTextureWidth > 0 &&
      (width > caps_.MaxTextureWidth || height > caps_.MaxTextureHeight))
    return D3DERR_INVALIDCALL;
  const UINT chain = FullMipChain(width, height);
  // With generated mipmaps the program sees a single level, whatever it asked for. This must
  // precede the test for 0, which would otherwise expand the request to a full chain.
  if (usage & D3DUSAGE_AUTOGENMIPMAP) levels = 1;
  if (levels == 0) levels = chain;
  // A 256x256 texture has a chain of 9 levels, so asking for 10 is refused while 0 has already
  // become 9.
  if (levels > chain) return D3DERR_INVALIDCALL;
  // Comes after the level count is settled, since the total size depends on it, and before the
  // driver is asked for anything.
  if (HRESULT size = CheckSize(*info, width, height, levels); FAILED(size)) return size;

  ResourceInfo resource;
  resource.type = D3DRTYPE_TEXTURE;
  resource.pool = pool;
  resource.usage = usage;
  resource.format = format;
  // For the system and scratch pools driverId keeps its initial value, and the texture lives in
  // the front's memory only.
  if (DriverPool(pool)) {
    const TextureDesc desc{width, height, levels, usage, format, pool};
    const HRESULT result = driver_->CreateTexture(desc, &resource.driverId);
    if (FAILED(result)) return result;
  }
  return MakeFrontObject(driver_.get(), resource.driverId,
                         [&] { *texture = new Texture(this, resource, *info, width, height, levels); });
}

HRESULT WINAPI Device::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                          IDirect3DVertexBuffer9** buffer, HANDLE* shared) {
  REQUIRE_LIVE_DEVICE();
  if (buffer == nullptr) return D3DERR_INVALIDCALL;
  *buffer = nullptr;
  // Scratch is a valid pool for textures and plain surfaces but not for buffers.
  if (shared != nullptr || length == 0 || !KnownPool(pool) || pool == D3DPOOL_SCRATCH) return D3DERR_INVALIDCALL;
  // Dynamic buffers may live in the default or system pool, but not in the managed one.
  if ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED) return D3DERR_INVALIDCALL;
  // `length` is already a byte count, so a plain comparison does here what CheckSize does for
  // images.
  if (length > kMaxResourceBytes) return E_OUTOFMEMORY;
  ResourceInfo resource;
  resource.type = D3DRTYPE_VERTEXBUFFER;
  resource.pool = pool;
  resource.usage = usage;
  resource.format = D3DFMT_VERTEXDATA;
  if (DriverPool(pool)) {
    // The front's record says D3DFMT_VERTEXDATA while the driver is given D3DFMT_UNKNOWN: vertex
    // data has no element format of its own, unlike indices.
    const BufferDesc desc{D3DRTYPE_VERTEXBUFFER, length, usage, D3DFMT_UNKNOWN, pool};
    const HRESULT result = driver_->CreateBuffer(desc, &resource.driverId);
    if (FAILED(result)) return result;
  }
  // `fvf` is stored with the front's object only; it is neither checked here nor passed to the
  // driver.
  return MakeFrontObject(driver_.get(), resource.driverId,
                         [&] { *buffer = new VertexBuffer(this, resource, length, fvf); });
}

HRESULT WINAPI Device::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                         IDirect3DIndexBuffer9** buffer, HANDLE* shared) {
  REQUIRE_LIVE_DEVICE();
  if (buffer == nullptr) return D3DERR_INVALIDCALL;
  *buffer = nullptr;
  // Index size is the one extra rule compared with vertex buffers: 16 or 32 bits, nothing else.
  if (shared != nullptr || length == 0 || !KnownPool(pool) || pool == D3DPOOL_SCRATCH ||
      (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32))
    return D3DERR_INVALIDCALL;
  if ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED) return D3DERR_INVALIDCALL;
  if (length > kMaxResourceBytes) return E_OUTOFMEMORY;
  ResourceInfo resource;
  resource.type = D3DRTYPE_INDEXBUFFER;
  resource.pool = pool;
  resource.usage = usage;
  resource.format = format;
  if (DriverPool(pool)) {
    const BufferDesc desc{D3DRTYPE_INDEXBUFFER, length, usage, format, pool};
    const HRESULT result = driver_->CreateBuffer(desc, &resource.driverId);
    if (FAILED(result)) return result;
  }
  // The last argument takes the place where a vertex buffer has its FVF; index buffers have none,
  // hence 0.
  return MakeFrontObject(driver_.get(), resource.driverId,
                         [&] { *buffer = new IndexBuffer(this, resource, length, 0); });
}

// The quality and lockable arguments are left unnamed, as nothing below depends on them.
HRESULT WINAPI Device::CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                          DWORD, BOOL, IDirect3DSurface9** surface, HANDLE* shared) {
  REQUIRE_LIVE_DEVICE();
  if (surface == nullptr) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  const FormatInfo* info = FindFormat(format);
  // Only colour formats can be rendered to, so compressed, depth and index formats are turned away
  // here.
  if (shared != nullptr || info == nullptr || info->kind != FormatKind::Color || width == 0 || height == 0 ||
      multiSample > D3DMULTISAMPLE_16_SAMPLES)
    return D3DERR_INVALIDCALL;
  if (caps_.MaxTextureWidth > 0 && (width > caps_.MaxTextureWidth || height > caps_.MaxTextureHeight))
    return D3DERR_INVALIDCALL;
  if (HRESULT size = CheckSize(*info, width, height, 1); FAILED(size)) return size;
  ResourceInfo resource;
  resource.pool = D3DPOOL_DEFAULT;
  resource.usage = D3DUSAGE_RENDERTARGET;
  resource.format = format;
  const SurfaceDesc desc{width, height, D3DUSAGE_RENDERTARGET, format, multiSample};
  // Always goes to the driver, with no DriverPool test, because render targets are in the default
  // pool by definition.
  const HRESULT result = driver_->CreateSurface(desc, &resource.driverId);
  if (FAILED(result)) return result;
  return MakeFrontObject(driver_.get(), resource.driverId, [&] {
    *surface = new Surface(this, Surface::Owner::Program, resource, *info, width, height, multiSample);
  });
}

// Follows CreateRenderTarget step by step; what differs is the required format kind and the usage
// flag. Quality and discard have no effect on the result.
HRESULT WINAPI Device::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                                 D3DMULTISAMPLE_TYPE multiSample, DWORD, BOOL,
                                                 IDirect3DSurface9** surface, HANDLE* shared) {
  REQUIRE_LIVE_DEVICE();
  if (surface == nullptr) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  const FormatInfo* info = FindFormat(format);
  if (shared != nullptr || info == nullptr || info->kind != FormatKind::Depth || width == 0 || height == 0 ||
      multiSample > D3DMULTISAMPLE_16_SAMPLES)
    return D3DERR_INVALIDCALL;
  if (caps_.MaxTextureWidth > 0 && (width > caps_.MaxTextureWidth || height > caps_.MaxTextureHeight))
    return D3DERR_INVALIDCALL;
  if (HRESULT size = CheckSize(*info, width, height, 1); FAILED(size)) return size;
  ResourceInfo resource;
  resource.pool = D3DPOOL_DEFAULT;
  resource.usage = D3DUSAGE_DEPTHSTENCIL;
  resource.format = format;
  const SurfaceDesc desc{width, height, D3DUSAGE_DEPTHSTENCIL, format, multiSample};
  const HRESULT result = driver_->CreateSurface(desc, &resource.driverId);
  if (FAILED(result)) return result;
  return MakeFrontObject(driver_.get(), resource.driverId, [&] {
    *surface = new Surface(this, Surface::Owner::Program, resource, *info, width, height, multiSample);
  });
}

// Plain surfaces are memory only: the front keeps their bytes, and nothing
// draws into them.
HRESULT WINAPI Device::CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                                   IDirect3DSurface9** surface, HANDLE* shared) {
  REQUIRE_LIVE_DEVICE();
  if (surface == nullptr) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  const FormatInfo* info = FindFormat(format);
  // Managed is refused, since that pool stands for a memory copy paired with a driver object, and
  // plain surfaces have no driver object. Depth and compressed formats are allowed.
  if (shared != nullptr || info == nullptr || info->kind == FormatKind::Index || width == 0 || height == 0 ||
      !KnownPool(pool) || pool == D3DPOOL_MANAGED)
    return D3DERR_INVALIDCALL;
  // Scratch surfaces have no caps limit: only the memory limit holds.
  if (pool != D3DPOOL_SCRATCH && caps_.MaxTextureWidth > 0 &&
      (width > caps_.MaxTextureWidth || height > caps_.MaxTextureHeight))
    return D3DERR_INVALIDCALL;
  if (HRESULT size = CheckSize(*info, width, height, 1); FAILED(size)) return size;
  ResourceInfo resource;
  resource.pool = pool;
  resource.format = format;
  // With kNoResource as id there is nothing to destroy when memory runs out. The same value later
  // tells UpdateSurface, StretchRect and ColorFill to work on the surface's bytes.
  return MakeFrontObject(driver_.get(), kNoResource, [&] {
    *surface = new Surface(this, Surface::Owner::Program, resource, *info, width, height, D3DMULTISAMPLE_NONE);
  });
}

HRESULT WINAPI Device::CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                               IDirect3DVertexDeclaration9** declaration) {
  REQUIRE_LIVE_DEVICE();
  if (declaration == nullptr) return D3DERR_INVALIDCALL;
  *declaration = nullptr;
  std::vector<D3DVERTEXELEMENT9> table;
  // Checks the caller's element list and copies it into `table`, so the declaration does not
  // depend on the caller's memory afterwards.
  HRESULT result = ReadDeclaration(elements, &table);
  if (FAILED(result)) return result;
  ResourceId id = kNoResource;
  // The driver must read the table before it is moved into the front's object, because the move
  // leaves it without its contents.
  result = driver_->CreateVertexDeclaration(table, &id);
  if (FAILED(result)) return result;
  *declaration = new VertexDeclaration(this, std::move(table), id);
  return D3D_OK;
}

HRESULT WINAPI Device::CreateVertexShader(const DWORD* function, IDirect3DVertexShader9** shader) {
  REQUIRE_LIVE_DEVICE();
  if (shader == nullptr) return D3DERR_INVALIDCALL;
  *shader = nullptr;
  // The flag says which stage is expected: true for vertex, false for pixel. A count of 0 means
  // that the code was refused, so a count above 0 is what permits reading `function` below.
  const DWORD count = ShaderContainerWords(function, true);
  if (count == 0) return D3DERR_INVALIDCALL;
  // The words are copied, as the program may free its buffer as soon as the call returns. The
  // driver reads this copy first, and only then does the front's object take it over.
  std::vector<DWORD> words(function, function + count);
  ResourceId id = kNoResource;
  const HRESULT result = driver_->CreateShader(ShaderStage::Vertex, words, &id);
  if (FAILED(result)) return result;
  *shader = new VertexShader(this, std::move(words), id);
  return D3D_OK;
}

HRESULT WINAPI Device::CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** shader) {
  REQUIRE_LIVE_DEVICE();
  if (shader == nullptr) return D3DERR_INVALIDCALL;
  *shader = nullptr;
  // The pixel counterpart of the check in CreateVertexShader: false asks for pixel shader code.
  const DWORD count = ShaderContainerWords(function, false);
  if (count == 0) return D3DERR_INVALIDCALL;
  std::vector<DWORD> words(function, function + count);
  ResourceId id = kNoResource;
  const HRESULT result = driver_->CreateShader(ShaderStage::Pixel, words, &id);
  if (FAILED(result)) return result;
  *shader = new PixelShader(this, std::move(words), id);
  return D3D_OK;
}

}  // namespace platform::d3d9
