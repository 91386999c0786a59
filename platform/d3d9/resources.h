// The device's resource objects: textures, surfaces, vertex and index
// buffers. Their bytes live in system memory here (every pool); objects in
// D3DPOOL_DEFAULT and D3DPOOL_MANAGED also have a driver object that the
// front updates when a lock ends.
//
// Platform choice: every texture level is lockable, render targets
// included (D3DX fills default-pool render-target tables through locks);
// a render target is read back from the driver when a lock begins.
#pragma once

#include <d3d9.h>

#include <memory>
#include <vector>

#include "platform/d3d9/child.h"
#include "platform/d3d9/driver.h"
#include "platform/d3d9/format_info.h"

namespace platform::d3d9 {

class Device;

// IUnknown and GetDevice for every object a device makes.
template <typename Interface>
class ChildObject : public Interface, public ChildCounts {
 public:
  using ChildCounts::ChildCounts;
  HRESULT WINAPI QueryInterface(REFIID riid, void** object) override;
  ULONG WINAPI AddRef() override { return AddPublic(); }
  ULONG WINAPI Release() override { return ReleasePublic(); }
  HRESULT WINAPI GetDevice(IDirect3DDevice9** device) override;

 protected:
  virtual bool Implements(REFIID riid) const = 0;
};

// The bytes of one surface or texture level, with its lock.
struct PixelStore {
  const FormatInfo* format = nullptr;
  UINT width = 0;
  UINT height = 0;
  UINT pitch = 0;
  std::vector<BYTE> bytes;
  bool locked = false;
  RECT lockArea{};
  DWORD lockFlags = 0;

  void Allocate(const FormatInfo& info, UINT w, UINT h);
  HRESULT Lock(D3DLOCKED_RECT* out, const RECT* area, DWORD flags);
  HRESULT Unlock();
};

// Resource plumbing shared by textures, surfaces and buffers.
struct ResourceInfo {
  D3DRESOURCETYPE type = D3DRTYPE_SURFACE;
  D3DPOOL pool = D3DPOOL_DEFAULT;
  DWORD usage = 0;
  D3DFORMAT format = D3DFMT_UNKNOWN;
  ResourceId driverId = kNoResource;
  DWORD priority = 0;
};

class Texture;

class Surface final : public ChildObject<IDirect3DSurface9> {
 public:
  enum class Owner { Program, SwapChain, TextureLevel };

  // A stand-alone surface (Program) or one of the swap chain's (SwapChain).
  Surface(Device* device, Owner owner, const ResourceInfo& info, const FormatInfo& format, UINT width,
          UINT height, D3DMULTISAMPLE_TYPE multiSample);
  // Level `level` of `texture`: its counts are the texture's.
  Surface(Texture* texture, UINT level);
  ~Surface() override;

  ULONG WINAPI AddRef() override;
  ULONG WINAPI Release() override;
  void AddInternal() override;
  void ReleaseInternal() override;
  DWORD WINAPI SetPriority(DWORD priority) override;
  DWORD WINAPI GetPriority() override;
  void WINAPI PreLoad() override {}
  D3DRESOURCETYPE WINAPI GetType() override { return D3DRTYPE_SURFACE; }
  HRESULT WINAPI GetContainer(REFIID riid, void** container) override;
  HRESULT WINAPI GetDesc(D3DSURFACE_DESC* desc) override;
  HRESULT WINAPI LockRect(D3DLOCKED_RECT* locked, const RECT* area, DWORD flags) override;
  HRESULT WINAPI UnlockRect() override;

  // Swap chain surfaces change at Reset.
  void Rebuild(ResourceId driverId, const FormatInfo& format, UINT width, UINT height,
               D3DMULTISAMPLE_TYPE multiSample);

  ResourceId DriverId() const;
  UINT Level() const { return level_; }
  Texture* Container() const { return texture_; }
  const ResourceInfo& Info() const;
  UINT Width() const;
  UINT Height() const;
  PixelStore& Pixels();
  bool IsRenderTarget() const { return (Info().usage & D3DUSAGE_RENDERTARGET) != 0; }
  bool IsDepthStencil() const { return (Info().usage & D3DUSAGE_DEPTHSTENCIL) != 0; }
  Owner OwnerKind() const { return owner_; }

 protected:
  bool Implements(REFIID riid) const override;

 private:
  Owner owner_;
  Texture* texture_ = nullptr;
  UINT level_ = 0;
  ResourceInfo info_;
  D3DMULTISAMPLE_TYPE multiSample_ = D3DMULTISAMPLE_NONE;
  PixelStore pixels_;
};

class Texture final : public ChildObject<IDirect3DTexture9> {
 public:
  Texture(Device* device, const ResourceInfo& info, const FormatInfo& format, UINT width, UINT height,
          UINT levels);
  ~Texture() override;

  DWORD WINAPI SetPriority(DWORD priority) override;
  DWORD WINAPI GetPriority() override { return info_.priority; }
  void WINAPI PreLoad() override {}
  D3DRESOURCETYPE WINAPI GetType() override { return D3DRTYPE_TEXTURE; }
  DWORD WINAPI SetLOD(DWORD lod) override;
  DWORD WINAPI GetLOD() override { return lod_; }
  DWORD WINAPI GetLevelCount() override { return static_cast<DWORD>(levels_.size()); }
  HRESULT WINAPI GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
  HRESULT WINAPI GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) override;
  HRESULT WINAPI LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* area, DWORD flags) override;
  HRESULT WINAPI UnlockRect(UINT level) override;
  HRESULT WINAPI AddDirtyRect(const RECT*) override { return D3D_OK; }
  HRESULT WINAPI SetAutoGenFilterType(D3DTEXTUREFILTERTYPE filter) override;
  D3DTEXTUREFILTERTYPE WINAPI GetAutoGenFilterType() override { return autoGenFilter_; }
  void WINAPI GenerateMipSubLevels() override;

  const ResourceInfo& Info() const { return info_; }
  ResourceInfo& MutableInfo() { return info_; }
  PixelStore& LevelPixels(UINT level) { return levels_[level].pixels; }
  UINT LevelCount() const { return static_cast<UINT>(levels_.size()); }

 protected:
  bool Implements(REFIID riid) const override;

 private:
  struct Level {
    PixelStore pixels;
    std::unique_ptr<Surface> surface;  // made on first GetSurfaceLevel
  };
  ResourceInfo info_;
  std::vector<Level> levels_;
  DWORD lod_ = 0;
  D3DTEXTUREFILTERTYPE autoGenFilter_ = D3DTEXF_LINEAR;
};

// Vertex and index buffers share everything but their description.
template <typename Interface, typename Desc>
class Buffer final : public ChildObject<Interface> {
 public:
  Buffer(Device* device, const ResourceInfo& info, UINT size, DWORD fvf);
  ~Buffer() override;

  DWORD WINAPI SetPriority(DWORD priority) override;
  DWORD WINAPI GetPriority() override { return info_.priority; }
  void WINAPI PreLoad() override {}
  D3DRESOURCETYPE WINAPI GetType() override { return info_.type; }
  HRESULT WINAPI Lock(UINT offset, UINT size, void** data, DWORD flags) override;
  HRESULT WINAPI Unlock() override;
  HRESULT WINAPI GetDesc(Desc* desc) override;

  const ResourceInfo& Info() const { return info_; }
  ResourceInfo& MutableInfo() { return info_; }
  UINT Size() const { return static_cast<UINT>(bytes_.size()); }
  const BYTE* Bytes() const { return bytes_.data(); }

 protected:
  bool Implements(REFIID riid) const override;

 private:
  ResourceInfo info_;
  DWORD fvf_;
  std::vector<BYTE> bytes_;
  // Locks nest on buffers; the union of the locked ranges is uploaded when
  // the last one ends.
  UINT lockDepth_ = 0;
  UINT dirtyBegin_ = 0;
  UINT dirtyEnd_ = 0;
  bool dirtyWritten_ = false;
  // DISCARD / NOOVERWRITE of the first lock of a nest: they describe the
  // whole upload.
  DWORD lockFlags_ = 0;
};

using VertexBuffer = Buffer<IDirect3DVertexBuffer9, D3DVERTEXBUFFER_DESC>;
using IndexBuffer = Buffer<IDirect3DIndexBuffer9, D3DINDEXBUFFER_DESC>;

// The texture behind a base-texture pointer the program passes in; null for
// anything this front did not make.
Texture* AsTexture(IDirect3DBaseTexture9* texture);

}  // namespace platform::d3d9
