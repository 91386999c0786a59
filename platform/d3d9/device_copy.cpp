// Copies between pools and fills: UpdateSurface, UpdateTexture,
// StretchRect, ColorFill. The front keeps every surface's bytes, so a copy
// into the default pool writes the destination's bytes and then uploads
// the rectangle to its driver object; copies between driver objects are
// the driver's.
#include <cstring>

#include "platform/d3d9/device.h"
#include "platform/d3d9/misuse.h"

namespace platform::d3d9 {
namespace {

// Moves pixels between surfaces and textures of one device, and fills rectangles with a colour.
// The surface calls resolve their arguments through OwnSurface, which turns a null pointer, a
// foreign object or another device's surface into null, so one null test refuses them all. A null
// rectangle then becomes the whole surface, and Inside must accept the result before any byte
// offset is formed from it. After that the work goes one of two ways, chosen by whether the
// surface has a driver object: CopyRect or a texel loop on the front's bytes, or a call to the
// driver.
Surface* OwnSurface(Device* device, IDirect3DSurface9* surface) {
  Surface* own = dynamic_cast<Surface*>(surface);
  return own != nullptr && own->OwnerDevice() == device ? own : nullptr;
}

// Rectangles are half open, so {0, 0, 64, 64} fits a 64x64 surface while {0, 0, 65, 64} does not.
// Empty and inverted ones fail too: {10, 10, 10, 20} has no width. The casts are sound because
// left >= 0 and left < right already prove right positive, and likewise bottom.
bool Inside(const RECT& r, UINT width, UINT height) {
  return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && static_cast<UINT>(r.right) <= width &&
         static_cast<UINT>(r.bottom) <= height;
}

// Compressed formats store blocks of 4x4 texels, so a copy can only start on a block corner. The
// right and bottom edges are not tested, which lets a mip level smaller than a block, such as 2x2
// at (0, 0), through.
bool BlockAligned(const FormatInfo& format, const RECT& r) {
  if (format.kind != FormatKind::Compressed) return true;
  return r.left % 4 == 0 && r.top % 4 == 0;
}

// Byte offset of the rectangle's first texel in a store.
size_t Offset(const PixelStore& pixels, LONG x, LONG y) {
  // A row of a compressed store holds four texel lines, so y = 8 is row 2. The bytes left of x are
  // taken as the row pitch of an image x texels wide. For compressed formats both coordinates must
  // be multiples of 4.
  const bool compressed = pixels.format->kind == FormatKind::Compressed;
  const size_t row = static_cast<size_t>(compressed ? y / 4 : y);
  return row * pixels.pitch + static_cast<size_t>(RowPitch(*pixels.format, static_cast<UINT>(x)));
}

// Copies `area` of `from` to `to` at (x, y); both of one format.
void CopyRect(const PixelStore& from, const RECT& area, PixelStore& to, LONG x, LONG y) {
  const bool compressed = from.format->kind == FormatKind::Compressed;
  const UINT width = static_cast<UINT>(area.right - area.left);
  const size_t rowBytes = static_cast<size_t>(RowPitch(*from.format, width));
  // Rounded up so that a partial block at the bottom is copied whole: 6 texel lines give (6 + 3) /
  // 4 = 2 block rows, and 2 lines give 1.
  const UINT rows = compressed ? (static_cast<UINT>(area.bottom - area.top) + 3) / 4
                               : static_cast<UINT>(area.bottom - area.top);
  const BYTE* source = from.bytes.data() + Offset(from, area.left, area.top);
  BYTE* dest = to.bytes.data() + Offset(to, x, y);
  // Goes row by row because the two stores may differ in pitch. memcpy needs separate memory,
  // which holds as UpdateSurface works across two pools and StretchRect refuses a surface copied
  // onto itself.
  for (UINT row = 0; row < rows; ++row)
    std::memcpy(dest + static_cast<size_t>(row) * to.pitch, source + static_cast<size_t>(row) * from.pitch, rowBytes);
}

RECT Whole(const Surface& surface) {
  return RECT{0, 0, static_cast<LONG>(surface.Width()), static_cast<LONG>(surface.Height())};
}

}  // namespace

HRESULT WINAPI Device::UpdateSurface(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                                     const POINT* destPoint) {
  // Has to come first: driver_ is null once the device has been destroyed, and the code below
  // dereferences it.
  REQUIRE_LIVE_DEVICE();
  Surface* from = OwnSurface(this, source);
  Surface* to = OwnSurface(this, dest);
  // The null tests stand first so that the later ones may dereference. A locked surface is refused
  // because the program may be using its bytes at that moment.
  if (from == nullptr || to == nullptr || from->Info().pool != D3DPOOL_SYSTEMMEM ||
      to->Info().pool != D3DPOOL_DEFAULT || from->Info().format != to->Info().format || to->IsDepthStencil() ||
      from->Pixels().locked || to->Pixels().locked)
    return D3DERR_INVALIDCALL;
  const RECT area = sourceRect != nullptr ? *sourceRect : Whole(*from);
  const POINT at = destPoint != nullptr ? *destPoint : POINT{0, 0};
  // The target takes the source's size, as this call never scales: area {8, 8, 24, 16} placed at
  // (4, 0) gives {4, 0, 20, 8}.
  const RECT target{at.x, at.y, at.x + (area.right - area.left), at.y + (area.bottom - area.top)};
  const FormatInfo& format = *from->Pixels().format;
  if (!Inside(area, from->Width(), from->Height()) || !Inside(target, to->Width(), to->Height()) ||
      !BlockAligned(format, area) || !BlockAligned(format, target))
    return D3DERR_INVALIDCALL;
  PixelStore& pixels = to->Pixels();
  CopyRect(from->Pixels(), area, pixels, target.left, target.top);
  // A default-pool plain surface has no driver object, so its bytes are all there is to update.
  // Otherwise the driver gets a pointer to the rectangle's first texel together with the pitch of
  // the whole level.
  if (to->DriverId() != kNoResource)
    driver_->UpdateTextureLevel(to->DriverId(), to->Level(), target, pixels.bytes.data() +
                                Offset(pixels, target.left, target.top), pixels.pitch);
  return D3D_OK;
}

HRESULT WINAPI Device::UpdateTexture(IDirect3DBaseTexture9* source, IDirect3DBaseTexture9* dest) {
  REQUIRE_LIVE_DEVICE();
  Texture* from = AsTexture(source);
  Texture* to = AsTexture(dest);
  // With one format and equal top levels, each lower level matches as well. The source may have
  // more levels than the destination; the extra ones are ignored.
  if (from == nullptr || to == nullptr || from->OwnerDevice() != this || to->OwnerDevice() != this ||
      from->Info().pool != D3DPOOL_SYSTEMMEM || to->Info().pool != D3DPOOL_DEFAULT ||
      from->Info().format != to->Info().format || from->LevelCount() < to->LevelCount() ||
      from->LevelPixels(0).width != to->LevelPixels(0).width || from->LevelPixels(0).height != to->LevelPixels(0).height)
    return D3DERR_INVALIDCALL;
  // All levels are checked before the first is copied, so a refusal cannot leave the texture half
  // updated.
  for (UINT level = 0; level < to->LevelCount(); ++level)
    if (from->LevelPixels(level).locked || to->LevelPixels(level).locked) return D3DERR_INVALIDCALL;
  for (UINT level = 0; level < to->LevelCount(); ++level) {
    const PixelStore& pixels = from->LevelPixels(level);
    PixelStore& target = to->LevelPixels(level);
    target.bytes = pixels.bytes;  // one format and size: one pitch
    if (to->Info().driverId != kNoResource)
      driver_->UpdateTextureLevel(to->Info().driverId, level, RECT{0, 0, static_cast<LONG>(target.width),
                                                                   static_cast<LONG>(target.height)},
                                  target.bytes.data(), target.pitch);
  }
  return D3D_OK;
}

HRESULT WINAPI Device::StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                                   const RECT* destRect, D3DTEXTUREFILTERTYPE filter) {
  REQUIRE_LIVE_DEVICE();
  Surface* from = OwnSurface(this, source);
  Surface* to = OwnSurface(this, dest);
  // D3DTEXF_NONE, POINT and LINEAR are the accepted filters. The target must be a render target,
  // and so has a driver object; the source may be a plain surface without one.
  if (from == nullptr || to == nullptr || from == to || from->Info().pool != D3DPOOL_DEFAULT ||
      to->Info().pool != D3DPOOL_DEFAULT || !to->IsRenderTarget() || from->IsDepthStencil() ||
      (filter != D3DTEXF_NONE && filter != D3DTEXF_POINT && filter != D3DTEXF_LINEAR))
    return D3DERR_INVALIDCALL;
  const RECT area = sourceRect != nullptr ? *sourceRect : Whole(*from);
  const RECT target = destRect != nullptr ? *destRect : Whole(*to);
  if (!Inside(area, from->Width(), from->Height()) || !Inside(target, to->Width(), to->Height()))
    return D3DERR_INVALIDCALL;
  if (from->DriverId() == kNoResource) {
    // A plain surface lives in memory: copied unscaled into the target.
    if (from->Info().format != to->Info().format || area.right - area.left != target.right - target.left ||
        area.bottom - area.top != target.bottom - target.top)
      return D3DERR_INVALIDCALL;
    PixelStore& pixels = to->Pixels();
    CopyRect(from->Pixels(), area, pixels, target.left, target.top);
    driver_->UpdateTextureLevel(to->DriverId(), to->Level(), target,
                                pixels.bytes.data() + Offset(pixels, target.left, target.top), pixels.pitch);
    return D3D_OK;
  }
  // The driver sees only POINT or LINEAR: NONE is passed on as POINT.
  return driver_->StretchRect(SurfaceRef{from->DriverId(), from->Level()}, area, SurfaceRef{to->DriverId(), to->Level()},
                              target, filter == D3DTEXF_LINEAR ? D3DTEXF_LINEAR : D3DTEXF_POINT);
}

HRESULT WINAPI Device::ColorFill(IDirect3DSurface9* surface, const RECT* rect, D3DCOLOR color) {
  REQUIRE_LIVE_DEVICE();
  Surface* target = OwnSurface(this, surface);
  if (target == nullptr || target->Info().pool != D3DPOOL_DEFAULT || target->IsDepthStencil()) return D3DERR_INVALIDCALL;
  const RECT area = rect != nullptr ? *rect : Whole(*target);
  if (!Inside(area, target->Width(), target->Height())) return D3DERR_INVALIDCALL;
  // Surfaces with a driver object are filled there, and the steps below serve plain surfaces in
  // memory only.
  if (target->DriverId() != kNoResource)
    return driver_->ColorFill(SurfaceRef{target->DriverId(), target->Level()}, area, color);
  PixelStore& pixels = target->Pixels();
  BYTE texel[8] = {};
  UINT size = 0;
  // EncodeColor turns the colour into one texel of the surface's format and reports its size in
  // bytes; a format it cannot encode refuses the call before anything is written.
  if (pixels.locked || !EncodeColor(target->Info().format, color, texel, &size)) return D3DERR_INVALIDCALL;
  for (LONG y = area.top; y < area.bottom; ++y) {
    BYTE* row = pixels.bytes.data() + Offset(pixels, area.left, y);
    for (LONG x = area.left; x < area.right; ++x, row += size) std::memcpy(row, texel, size);
  }
  return D3D_OK;
}

}  // namespace platform::d3d9
