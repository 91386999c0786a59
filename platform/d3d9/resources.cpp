// Textures, surfaces and buffers.
//
// Sections
//   1. ChildObject: IUnknown, GetDevice
//   2. PixelStore: bytes and locks of one surface
//   3. Surface
//   4. Texture
//   5. Buffers
#include "platform/d3d9/resources.h"

#include <cstring>

#include "platform/d3d9/device.h"
#include "platform/d3d9/shaders.h"
#include "platform/d3d9/state_block.h"

namespace platform::d3d9 {

// ---------------------------------------------------------------------------
// 1. ChildObject: IUnknown, GetDevice
// ---------------------------------------------------------------------------
template <typename Interface>
HRESULT WINAPI ChildObject<Interface>::QueryInterface(REFIID riid, void** object) {
  // A null out pointer fails before anything is written; past this check the pointer is cleared
  // first, so a refused interface leaves the caller with null.
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  // Implements lists only the Direct3D interfaces of the concrete class, so IUnknown is accepted
  // here on behalf of all of them.
  if (riid != IID_IUnknown && !Implements(riid)) return E_NOINTERFACE;
  // AddRef is virtual: for a surface that is a texture level, this raises the texture's count.
  this->AddRef();
  *object = static_cast<Interface*>(this);
  return S_OK;
}

// The caller receives a counted reference to the device and has to release it.
template <typename Interface>
HRESULT WINAPI ChildObject<Interface>::GetDevice(IDirect3DDevice9** device) {
  if (device == nullptr) return D3DERR_INVALIDCALL;
  *device = OwnerDevice();
  (*device)->AddRef();
  return D3D_OK;
}

// The member bodies above are visible only in this source file, so each interface used with
// ChildObject needs a line here; a new child type without one fails at link time.
template class ChildObject<IDirect3DSurface9>;
template class ChildObject<IDirect3DTexture9>;
template class ChildObject<IDirect3DVertexBuffer9>;
template class ChildObject<IDirect3DIndexBuffer9>;
template class ChildObject<IDirect3DVertexDeclaration9>;
template class ChildObject<IDirect3DVertexShader9>;
template class ChildObject<IDirect3DPixelShader9>;
template class ChildObject<IDirect3DStateBlock9>;

namespace {

// Destroys the driver object, if there is one, and forgets its id. When the device no longer has a
// driver, only the id is dropped. Resetting it to kNoResource makes a second call do nothing.
void Unregister(Device* device, ResourceInfo& info) {
  if (info.driverId != kNoResource) {
    if (DeviceDriver* driver = device->Driver()) driver->DestroyResource(info.driverId);
    info.driverId = kNoResource;
  }
}

RECT WholeRect(UINT width, UINT height) {
  return RECT{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
}

}  // namespace

// ---------------------------------------------------------------------------
// 2. PixelStore: bytes and locks of one surface
// ---------------------------------------------------------------------------
void PixelStore::Allocate(const FormatInfo& info, UINT w, UINT h) {
  // Only the address is kept, so the FormatInfo must outlive this store.
  format = &info;
  width = w;
  height = h;
  // The device checked the size with ResourceBytes before making the object.
  pitch = static_cast<UINT>(RowPitch(info, w));
  // Old contents are replaced with zeros and the memory may move, so a pointer handed out by an
  // earlier Lock is invalid after this.
  bytes.assign(static_cast<size_t>(pitch) * RowCount(info, h), 0);
}

// Hands out a pointer into the stored bytes for one rectangle, or for the whole level when `area`
// is null. One lock may be open at a time, and a failing call writes nothing to `out`.
HRESULT PixelStore::Lock(D3DLOCKED_RECT* out, const RECT* area, DWORD flags) {
  if (out == nullptr || locked) return D3DERR_INVALIDCALL;
  RECT rect = area != nullptr ? *area : WholeRect(width, height);
  // The sign tests come first, so the casts to unsigned below cannot turn a negative edge into a
  // huge one. Empty and inverted rectangles are refused too.
  if (rect.left < 0 || rect.top < 0 || rect.left >= rect.right || rect.top >= rect.bottom ||
      static_cast<UINT>(rect.right) > width || static_cast<UINT>(rect.bottom) > height)
    return D3DERR_INVALIDCALL;
  const bool compressed = format->kind == FormatKind::Compressed;
  // Compressed data is addressed in whole 4x4 blocks, so the top left corner must sit on a block
  // boundary.
  if (compressed && ((rect.left % 4) != 0 || (rect.top % 4) != 0)) return D3DERR_INVALIDCALL;
  const UINT row = compressed ? static_cast<UINT>(rect.top) / 4 : static_cast<UINT>(rect.top);
  // The pitch of a row `left` texels wide is also the byte offset of column `left`. With 32 bits
  // per texel, left = 10 gives 40 bytes; with 16-byte blocks, left = 8 gives two blocks, 32 bytes.
  const size_t columnBytes = static_cast<size_t>(RowPitch(*format, static_cast<UINT>(rect.left)));
  out->Pitch = static_cast<INT>(pitch);
  out->pBits = bytes.data() + static_cast<size_t>(row) * pitch + columnBytes;
  locked = true;
  // Area and flags are remembered because Texture::UnlockRect works out from them what to send to
  // the driver.
  lockArea = rect;
  lockFlags = flags;
  return D3D_OK;
}

// Clears only the flag; lockArea and lockFlags keep their values until the next Lock.
HRESULT PixelStore::Unlock() {
  if (!locked) return D3DERR_INVALIDCALL;
  locked = false;
  return D3D_OK;
}

// ---------------------------------------------------------------------------
// 3. Surface
// ---------------------------------------------------------------------------
Surface::Surface(Device* device, Owner owner, const ResourceInfo& info, const FormatInfo& format, UINT width,
                 UINT height, D3DMULTISAMPLE_TYPE multiSample)
    : ChildObject(device, owner == Owner::SwapChain ? 0 : 1, owner != Owner::SwapChain),
      owner_(owner),
      info_(info),
      multiSample_(multiSample) {
  pixels_.Allocate(format, width, height);
  // Swap chain surfaces are left out here: Rebuild gives them new contents in place.
  if (owner_ == Owner::Program && info_.pool == D3DPOOL_DEFAULT) CountForReset();
}

// Texture levels never use their own counts; the texture's count them.
Surface::Surface(Texture* texture, UINT level)
    : ChildObject(texture->OwnerDevice(), 0, false), owner_(Owner::TextureLevel), texture_(texture), level_(level) {}

// Only a stand-alone surface destroys its driver object. A level's object belongs to the texture,
// and a swap chain surface leaves its own untouched.
Surface::~Surface() {
  if (owner_ == Owner::Program) Unregister(OwnerDevice(), info_);
}

ULONG WINAPI Surface::AddRef() { return owner_ == Owner::TextureLevel ? texture_->AddRef() : AddPublic(); }

// For a level this can drop the texture's last reference, and the texture owns this surface, so
// nothing here may use the object after the call.
ULONG WINAPI Surface::Release() { return owner_ == Owner::TextureLevel ? texture_->Release() : ReleasePublic(); }

// A bound level keeps its whole texture alive.
void Surface::AddInternal() {
  if (owner_ == Owner::TextureLevel)
    texture_->AddInternal();
  else
    ChildCounts::AddInternal();
}

// As with Release, the texture and this surface with it may be gone when the forwarded call
// returns.
void Surface::ReleaseInternal() {
  if (owner_ == Owner::TextureLevel)
    texture_->ReleaseInternal();
  else
    ChildCounts::ReleaseInternal();
}

bool Surface::Implements(REFIID riid) const {
  return riid == IID_IDirect3DSurface9 || riid == IID_IDirect3DResource9;
}

// On a texture level the call changes nothing and returns the texture's priority.
DWORD WINAPI Surface::SetPriority(DWORD priority) {
  DWORD previous = Info().priority;
  if (owner_ != Owner::TextureLevel) info_.priority = priority;
  return previous;
}

DWORD WINAPI Surface::GetPriority() { return Info().priority; }

// The container is the texture for a level and the device for other surfaces. QueryInterface adds
// the reference the caller must release, and leaves null when the container lacks the interface.
HRESULT WINAPI Surface::GetContainer(REFIID riid, void** container) {
  if (container == nullptr) return D3DERR_INVALIDCALL;
  *container = nullptr;
  if (owner_ == Owner::TextureLevel) return texture_->QueryInterface(riid, container);
  return OwnerDevice()->QueryInterface(riid, container);
}

// A level's own info_ stays at its defaults, so code that may meet a level has to read through
// Info().
const ResourceInfo& Surface::Info() const { return owner_ == Owner::TextureLevel ? texture_->Info() : info_; }

// Level 2 of a 256x64 texture reports 64 here and 16 from Height, since both come from the
// texture's store for that level.
UINT Surface::Width() const {
  return owner_ == Owner::TextureLevel ? texture_->LevelPixels(level_).width : pixels_.width;
}

UINT Surface::Height() const {
  return owner_ == Owner::TextureLevel ? texture_->LevelPixels(level_).height : pixels_.height;
}

PixelStore& Surface::Pixels() { return owner_ == Owner::TextureLevel ? texture_->LevelPixels(level_) : pixels_; }

// For a level this is the id of the whole texture; Level() is needed as well to address the right
// part of it.
ResourceId Surface::DriverId() const { return Info().driverId; }

HRESULT WINAPI Surface::GetDesc(D3DSURFACE_DESC* desc) {
  if (desc == nullptr) return D3DERR_INVALIDCALL;
  const ResourceInfo& info = Info();
  desc->Format = info.format;
  // Set as a constant because a level's Info() describes the texture, whose type is not a surface.
  desc->Type = D3DRTYPE_SURFACE;
  desc->Usage = info.usage;
  desc->Pool = info.pool;
  desc->MultiSampleType = multiSample_;
  desc->MultiSampleQuality = 0;
  desc->Width = Width();
  desc->Height = Height();
  return D3D_OK;
}

HRESULT WINAPI Surface::LockRect(D3DLOCKED_RECT* locked, const RECT* area, DWORD flags) {
  // Locking a level through its surface or through the texture uses the same PixelStore, so the
  // two routes exclude each other.
  if (owner_ == Owner::TextureLevel) return texture_->LockRect(level_, locked, area, flags);
  // The driver holds the rendered image, so it is copied into memory before the program gets a
  // pointer. D3DLOCK_DISCARD says the old contents are not wanted and saves the copy.
  if (IsRenderTarget() && DriverId() != kNoResource && !(flags & D3DLOCK_DISCARD) && OwnerDevice()->Driver())
    OwnerDevice()->Driver()->ReadRenderTarget(DriverId(), 0, pixels_.bytes.data(), pixels_.pitch);
  return pixels_.Lock(locked, area, flags);
}

// Plain surfaces live in memory only; render targets and depth surfaces
// belong to the driver, so an unlock has nothing to send.
HRESULT WINAPI Surface::UnlockRect() {
  if (owner_ == Owner::TextureLevel) return texture_->UnlockRect(level_);
  return pixels_.Unlock();
}

// The object keeps its address and counts, so pointers to it stay valid while size, format and
// driver id change. The previous driver object is not destroyed here, only its id overwritten.
// Pool and usage stay as they were.
void Surface::Rebuild(ResourceId driverId, const FormatInfo& format, UINT width, UINT height,
                      D3DMULTISAMPLE_TYPE multiSample) {
  info_.driverId = driverId;
  info_.format = format.format;
  multiSample_ = multiSample;
  pixels_.Allocate(format, width, height);
}

// ---------------------------------------------------------------------------
// 4. Texture
// ---------------------------------------------------------------------------
Texture::Texture(Device* device, const ResourceInfo& info, const FormatInfo& format, UINT width, UINT height,
                 UINT levels)
    : ChildObject(device), info_(info), levels_(levels) {
  // Each level halves both sides, rounding down and stopping at 1: 256x64 goes 128x32, 64x16,
  // 32x8, 16x4, 8x2, 4x1, 2x1, 1x1. The vector is never resized afterwards, so references to a
  // level stay good for the texture's life.
  for (UINT i = 0; i < levels; ++i) {
    levels_[i].pixels.Allocate(format, width, height);
    width = width > 1 ? width / 2 : 1;
    height = height > 1 ? height / 2 : 1;
  }
  if (info_.pool == D3DPOOL_DEFAULT) CountForReset();
}

// Level surfaces go afterwards, with levels_; their destructors leave the driver alone, so the
// object is destroyed once.
Texture::~Texture() { Unregister(OwnerDevice(), info_); }

bool Texture::Implements(REFIID riid) const {
  return riid == IID_IDirect3DTexture9 || riid == IID_IDirect3DBaseTexture9 || riid == IID_IDirect3DResource9;
}

// The priority is stored for managed textures only; in other pools the call just returns the
// current value.
DWORD WINAPI Texture::SetPriority(DWORD priority) {
  DWORD previous = info_.priority;
  if (info_.pool == D3DPOOL_MANAGED) info_.priority = priority;
  return previous;
}

// Works on managed textures only and returns the previous value. A level past the end is clamped
// to the last one: with 4 levels, 10 becomes 3. The driver hears of it only when the clamped value
// differs from the old one.
DWORD WINAPI Texture::SetLOD(DWORD lod) {
  DWORD previous = lod_;
  if (info_.pool != D3DPOOL_MANAGED) return previous;
  lod_ = lod < levels_.size() ? lod : static_cast<DWORD>(levels_.size() - 1);
  DeviceDriver* driver = OwnerDevice()->Driver();
  if (lod_ != previous && info_.driverId != kNoResource && driver) driver->SetTextureLod(info_.driverId, lod_);
  return previous;
}

HRESULT WINAPI Texture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
  if (desc == nullptr || level >= levels_.size()) return D3DERR_INVALIDCALL;
  desc->Format = info_.format;
  desc->Type = D3DRTYPE_SURFACE;
  desc->Usage = info_.usage;
  desc->Pool = info_.pool;
  desc->MultiSampleType = D3DMULTISAMPLE_NONE;
  desc->MultiSampleQuality = 0;
  desc->Width = levels_[level].pixels.width;
  desc->Height = levels_[level].pixels.height;
  return D3D_OK;
}

// The surface is made on the first request and kept, so later calls for the same level return the
// same pointer. AddRef here counts on the texture, and releasing the surface gives that reference
// back.
HRESULT WINAPI Texture::GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) {
  if (surface == nullptr || level >= levels_.size()) return D3DERR_INVALIDCALL;
  std::unique_ptr<Surface>& slot = levels_[level].surface;
  if (!slot) slot = std::make_unique<Surface>(this, level);
  AddRef();
  *surface = slot.get();
  return D3D_OK;
}

HRESULT WINAPI Texture::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* area, DWORD flags) {
  if (level >= levels_.size()) return D3DERR_INVALIDCALL;
  PixelStore& pixels = levels_[level].pixels;
  // Checked before the readback below, which would otherwise overwrite bytes the program is still
  // editing under an open lock.
  if (pixels.locked || locked == nullptr) return D3DERR_INVALIDCALL;
  DeviceDriver* driver = OwnerDevice()->Driver();
  // The whole level is read back whatever `area` says, and before pixels.Lock has checked that
  // rectangle.
  if ((info_.usage & D3DUSAGE_RENDERTARGET) && info_.driverId != kNoResource && driver &&
      !(flags & D3DLOCK_DISCARD))
    driver->ReadRenderTarget(info_.driverId, level, pixels.bytes.data(), pixels.pitch);
  return pixels.Lock(locked, area, flags);
}

// Ends the lock and sends the locked rectangle to the driver, unless the lock was read-only or the
// texture has no driver object.
HRESULT WINAPI Texture::UnlockRect(UINT level) {
  if (level >= levels_.size()) return D3DERR_INVALIDCALL;
  PixelStore& pixels = levels_[level].pixels;
  if (!pixels.locked) return D3DERR_INVALIDCALL;
  const RECT area = pixels.lockArea;
  const bool readOnly = (pixels.lockFlags & D3DLOCK_READONLY) != 0;
  pixels.Unlock();
  DeviceDriver* driver = OwnerDevice()->Driver();
  if (!readOnly && info_.driverId != kNoResource && driver) {
    const bool compressed = pixels.format->kind == FormatKind::Compressed;
    // The upload starts at the first byte of the area, found as in PixelStore::Lock. With 8-byte
    // blocks and a pitch of 128, an area at left 4, top 8 starts at 2 * 128 + 8 = 264.
    const UINT row = compressed ? static_cast<UINT>(area.top) / 4 : static_cast<UINT>(area.top);
    const BYTE* first = pixels.bytes.data() + static_cast<size_t>(row) * pixels.pitch +
                        static_cast<size_t>(RowPitch(*pixels.format, static_cast<UINT>(area.left)));
    driver->UpdateTextureLevel(info_.driverId, level, area, first, pixels.pitch);
  }
  return D3D_OK;
}

// Any filter other than point or linear is refused and the earlier setting stays.
HRESULT WINAPI Texture::SetAutoGenFilterType(D3DTEXTUREFILTERTYPE filter) {
  if (filter != D3DTEXF_POINT && filter != D3DTEXF_LINEAR) return D3DERR_INVALIDCALL;
  autoGenFilter_ = filter;
  return D3D_OK;
}

// The driver makes the levels below the top one; the program sees one level.
void WINAPI Texture::GenerateMipSubLevels() {
  DeviceDriver* driver = OwnerDevice()->Driver();
  if ((info_.usage & D3DUSAGE_AUTOGENMIPMAP) != 0 && info_.driverId != kNoResource && driver)
    driver->GenerateMipSubLevels(info_.driverId);
}

// Gives null for a null pointer as well.
Texture* AsTexture(IDirect3DBaseTexture9* texture) { return dynamic_cast<Texture*>(texture); }

// ---------------------------------------------------------------------------
// 5. Buffers
// ---------------------------------------------------------------------------
template <typename Interface, typename Desc>
Buffer<Interface, Desc>::Buffer(Device* device, const ResourceInfo& info, UINT size, DWORD fvf)
    : ChildObject<Interface>(device), info_(info), fvf_(fvf), bytes_(size, 0) {
  // The base class depends on the template parameter, so `this->` is needed for the compiler to
  // find the inherited member.
  if (info_.pool == D3DPOOL_DEFAULT) this->CountForReset();
}

template <typename Interface, typename Desc>
Buffer<Interface, Desc>::~Buffer() {
  Unregister(this->OwnerDevice(), info_);
}

// Both buffer kinds share this body, so info_.type must agree with Interface; otherwise
// QueryInterface would answer to the wrong IID.
template <typename Interface, typename Desc>
bool Buffer<Interface, Desc>::Implements(REFIID riid) const {
  const IID& own = info_.type == D3DRTYPE_VERTEXBUFFER ? IID_IDirect3DVertexBuffer9 : IID_IDirect3DIndexBuffer9;
  return riid == own || riid == IID_IDirect3DResource9;
}

template <typename Interface, typename Desc>
DWORD WINAPI Buffer<Interface, Desc>::SetPriority(DWORD priority) {
  DWORD previous = info_.priority;
  if (info_.pool == D3DPOOL_MANAGED) info_.priority = priority;
  return previous;
}

// Returns a pointer into the buffer's bytes and widens the range to upload. `*data` is null after
// a refused range, and the depth rises only on success, so a failed Lock needs no Unlock.
template <typename Interface, typename Desc>
HRESULT WINAPI Buffer<Interface, Desc>::Lock(UINT offset, UINT size, void** data, DWORD flags) {
  if (data == nullptr) return D3DERR_INVALIDCALL;
  *data = nullptr;
  const UINT total = Size();
  if (offset > total) return D3DERR_INVALIDCALL;
  // Size 0 locks everything from the offset on.
  if (size == 0) size = total - offset;
  // Subtracting is safe because offset <= total here, while offset + size could wrap: with total
  // 100, offset 50 and size 0xFFFFFFF0 the 32-bit sum is 34 and would pass.
  if (size > total - offset) return D3DERR_INVALIDCALL;
  // The first lock of a nest starts a new range and drops what the previous nest left behind.
  if (lockDepth_ == 0) {
    dirtyBegin_ = offset;
    dirtyEnd_ = offset + size;
    dirtyWritten_ = false;
    lockFlags_ = flags & (D3DLOCK_DISCARD | D3DLOCK_NOOVERWRITE);
  } else {
    // The range covers any gap too: locks of 0 to 16 and 64 to 80 upload 0 to 80.
    if (offset < dirtyBegin_) dirtyBegin_ = offset;
    if (offset + size > dirtyEnd_) dirtyEnd_ = offset + size;
  }
  // One writable lock is enough to have the whole range uploaded, including parts that were locked
  // read-only.
  if (!(flags & D3DLOCK_READONLY)) dirtyWritten_ = true;
  ++lockDepth_;
  *data = bytes_.data() + offset;
  return D3D_OK;
}

template <typename Interface, typename Desc>
HRESULT WINAPI Buffer<Interface, Desc>::Unlock() {
  // Without this test an unmatched Unlock would wrap the unsigned depth to its maximum.
  if (lockDepth_ == 0) return D3DERR_INVALIDCALL;
  if (--lockDepth_ > 0) return D3D_OK;
  DeviceDriver* driver = this->OwnerDevice()->Driver();
  // A zero-length lock, possible when offset equals the buffer size, sends nothing.
  if (dirtyWritten_ && info_.driverId != kNoResource && driver && dirtyEnd_ > dirtyBegin_)
    driver->UpdateBuffer(info_.driverId, dirtyBegin_, dirtyEnd_ - dirtyBegin_, bytes_.data() + dirtyBegin_,
                         lockFlags_);
  return D3D_OK;
}

// GetDesc has no general body, since the two descriptions differ: this one carries the FVF. The
// specialisations must stand before the explicit instantiations below.
template <>
HRESULT WINAPI Buffer<IDirect3DVertexBuffer9, D3DVERTEXBUFFER_DESC>::GetDesc(D3DVERTEXBUFFER_DESC* desc) {
  if (desc == nullptr) return D3DERR_INVALIDCALL;
  desc->Format = D3DFMT_VERTEXDATA;
  desc->Type = D3DRTYPE_VERTEXBUFFER;
  desc->Usage = info_.usage;
  desc->Pool = info_.pool;
  desc->Size = Size();
  desc->FVF = fvf_;
  return D3D_OK;
}

template <>
HRESULT WINAPI Buffer<IDirect3DIndexBuffer9, D3DINDEXBUFFER_DESC>::GetDesc(D3DINDEXBUFFER_DESC* desc) {
  if (desc == nullptr) return D3DERR_INVALIDCALL;
  // Unlike the fixed vertex format, this comes from the ResourceInfo the buffer was made with.
  desc->Format = info_.format;
  desc->Type = D3DRTYPE_INDEXBUFFER;
  desc->Usage = info_.usage;
  desc->Pool = info_.pool;
  desc->Size = Size();
  return D3D_OK;
}

// These emit the remaining Buffer members for both kinds, so other source files can link against
// them.
template class Buffer<IDirect3DVertexBuffer9, D3DVERTEXBUFFER_DESC>;
template class Buffer<IDirect3DIndexBuffer9, D3DINDEXBUFFER_DESC>;

}  // namespace platform::d3d9
