/*
 * Hands the locked bytes of texture levels to a callback, for writing or for reading. Both entry
 * points ask Lockable first: a lockable texture is locked in place, any other takes a detour
 * through a system-memory object made on the texture's own device. A level is unlocked before the
 * callback's result is examined, and a failure from the callback outranks one from the unlock.
 */
#include "platform/d3dx9/tex/texture_access.h"


namespace platform::d3dx9 {
namespace {

// The CPU may lock a texture unless it lives in the default pool (there only
// dynamic textures are lockable).
bool Lockable(const D3DSURFACE_DESC& desc) {
  return desc.Pool != D3DPOOL_DEFAULT || (desc.Usage & D3DUSAGE_DYNAMIC) != 0;
}

// Serves the caller's texture and the staging copy alike. Levels written before a failure keep
// their new content.
HRESULT WriteLockable(IDirect3DTexture9* texture, const LevelWriter& write) {
  const DWORD levels = texture->GetLevelCount();
  for (UINT level = 0; level < levels; ++level) {
    D3DSURFACE_DESC desc{};
    HRESULT result = texture->GetLevelDesc(level, &desc);
    if (FAILED(result)) return result;
    D3DLOCKED_RECT bits{};
    result = texture->LockRect(level, &bits, nullptr, 0);
    if (FAILED(result)) return result;
    const HRESULT written = write(level, desc, bits);
    result = texture->UnlockRect(level);
    if (FAILED(written)) return written;
    if (FAILED(result)) return result;
  }
  return S_OK;
}

// Holds the reference GetDevice adds and drops it on every way out of the scope. A copy would
// release it twice, so copying is deleted. Check result before using device.
class DeviceOf {
 public:
  explicit DeviceOf(IDirect3DResource9* resource) { result = resource->GetDevice(&device); }
  ~DeviceOf() {
    if (device) device->Release();
  }
  DeviceOf(const DeviceOf&) = delete;
  DeviceOf& operator=(const DeviceOf&) = delete;

  IDirect3DDevice9* device = nullptr;
  HRESULT result;
};

}  // namespace

HRESULT WriteLevels(IDirect3DTexture9* texture, const LevelWriter& write) {
  D3DSURFACE_DESC top{};
  HRESULT result = texture->GetLevelDesc(0, &top);
  if (FAILED(result)) return result;
  if (Lockable(top)) return WriteLockable(texture, write);

  DeviceOf owner(texture);
  if (FAILED(owner.result)) return owner.result;
  IDirect3DTexture9* staging = nullptr;
  // UpdateTexture needs a system-memory source and a default-pool target of the same format; the
  // same size and level count make the levels match one to one.
  result = owner.device->CreateTexture(top.Width, top.Height, texture->GetLevelCount(), 0, top.Format,
                                       D3DPOOL_SYSTEMMEM, &staging, nullptr);
  if (FAILED(result)) return result;
  result = WriteLockable(staging, write);
  // Runs only once every level is written, so a failing callback leaves the real texture
  // untouched.
  if (SUCCEEDED(result)) result = owner.device->UpdateTexture(staging, texture);
  staging->Release();
  return result;
}

HRESULT ReadLevel(IDirect3DTexture9* texture, UINT level, const LevelReader& read) {
  D3DSURFACE_DESC desc{};
  HRESULT result = texture->GetLevelDesc(level, &desc);
  if (FAILED(result)) return result;
  if (Lockable(desc)) {
    D3DLOCKED_RECT bits{};
    result = texture->LockRect(level, &bits, nullptr, D3DLOCK_READONLY);
    if (FAILED(result)) return result;
    const HRESULT done = read(level, desc, bits);
    result = texture->UnlockRect(level);
    return FAILED(done) ? done : result;
  }
  if (!(desc.Usage & D3DUSAGE_RENDERTARGET)) return D3DERR_INVALIDCALL;  // nothing can read it back

  DeviceOf owner(texture);
  if (FAILED(owner.result)) return owner.result;
  IDirect3DSurface9* source = nullptr;
  IDirect3DSurface9* copy = nullptr;
  result = texture->GetSurfaceLevel(level, &source);
  // GetRenderTargetData requires a system-memory surface with the size and format of the render
  // target. Each step runs only if the one before succeeded, and all paths meet at the releases
  // below.
  if (SUCCEEDED(result))
    result = owner.device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM,
                                                       &copy, nullptr);
  if (SUCCEEDED(result)) result = owner.device->GetRenderTargetData(source, copy);
  if (SUCCEEDED(result)) {
    D3DLOCKED_RECT bits{};
    result = copy->LockRect(&bits, nullptr, D3DLOCK_READONLY);
    if (SUCCEEDED(result)) {
      const HRESULT done = read(level, desc, bits);
      result = copy->UnlockRect();
      if (FAILED(done)) result = done;
    }
  }
  // Either pointer is still null if its step failed or was never reached.
  if (copy) copy->Release();
  if (source) source->Release();
  return result;
}

}  // namespace platform::d3dx9
