// Textures from image files: size, levels and format chosen as D3DX does
// (the file's by default, sizes rounded up to powers of two where the device
// needs it, the whole chain), the top level resampled with the filter and
// the chain below it box-filtered.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "platform/d3dx9/files/file_bytes.h"
#include "platform/d3dx9/tex/image_source.h"
#include "platform/d3dx9/tex/pixel_format.h"
#include "platform/d3dx9/tex/texture_access.h"

namespace platform::d3dx9 {
namespace {

// An image held row by row as floats, the common form for scaling and filtering. At widens to
// size_t before multiplying, so large images do not overflow 32 bits; with width 4, texel (1, 2)
// starts at float 36.
struct Plane {
  UINT width = 0, height = 0;
  std::vector<float> rgba;  // 4 floats per texel
  float* At(UINT x, UINT y) { return &rgba[(static_cast<std::size_t>(y) * width + x) * 4]; }
  const float* At(UINT x, UINT y) const { return &rgba[(static_cast<std::size_t>(y) * width + x) * 4]; }
};

// Rounds up: 300 gives 512, 256 stays 256 and 0 gives 1. The loop stops at 0x80000000 because one
// more shift would make p zero and it would never end.
UINT NextPowerOfTwo(UINT v) {
  UINT p = 1;
  while (p < v && p < 0x80000000u) p <<= 1;
  return p;
}

// Only a defaulted size is rounded. For a file 300 wide on a device that needs powers of two,
// D3DX_DEFAULT gives 512 and D3DX_FROM_FILE gives 300; an explicit 300 also stays 300.
UINT PickSize(UINT asked, UINT fromFile, bool powerOfTwo) {
  if (asked == D3DX_DEFAULT_NONPOW2 || asked == D3DX_FROM_FILE) return fromFile;
  if (asked == 0 || asked == D3DX_DEFAULT) return powerOfTwo ? NextPowerOfTwo(fromFile) : fromFile;
  return asked;
}

// Source texels [start, end) along one axis cover output texel i; each
// contributes by how much of it lies inside (a box over the footprint).
struct Tap {
  UINT source;
  // Share of the output texel; the weights of one output texel add up to 1, apart from rounding,
  // so brightness is kept.
  float weight;
};

// Builds the list of source texels for each output texel along one axis. Going from 3 to 2, the
// scale is 1.5: output 0 takes texel 0 with weight 2/3 and texel 1 with 1/3, output 1 takes texel
// 1 with 1/3 and texel 2 with 2/3. Filters other than point all use this box.
std::vector<std::vector<Tap>> Taps(UINT from, UINT to, DWORD filter) {
  std::vector<std::vector<Tap>> taps(to);
  const double scale = static_cast<double>(from) / to;
  for (UINT i = 0; i < to; ++i) {
    if (filter == D3DX_FILTER_POINT) {
      // Picks the source texel under the centre of the output texel: going from 4 to 2 takes
      // texels 1 and 3. The min keeps the index inside the source.
      taps[i].push_back({std::min(from - 1, static_cast<UINT>((i + 0.5) * scale)), 1.0f});
      continue;
    }
    const double start = i * scale, end = (i + 1) * scale;
    for (UINT j = static_cast<UINT>(start); j < from && j < end; ++j) {
      const double covered = std::min(end, j + 1.0) - std::max(start, static_cast<double>(j));
      if (covered > 0) taps[i].push_back({j, static_cast<float>(covered / (end - start))});
    }
  }
  return taps;
}

// Scales in two passes, first across and then down, so each texel costs the sum of the two tap
// counts instead of their product. Every filter value but NONE and POINT gives the same box
// result.
Plane Resample(const Plane& source, UINT width, UINT height, DWORD filter) {
  Plane out{width, height, std::vector<float>(static_cast<std::size_t>(width) * height * 4, 0.0f)};
  if (filter == D3DX_FILTER_NONE) {  // no scaling: the top-left corner, the rest black
    // Only the overlap of the two sizes is copied, 16 bytes being one texel of four floats; the
    // rest keeps its zeros, alpha included.
    for (UINT y = 0; y < std::min(height, source.height); ++y)
      for (UINT x = 0; x < std::min(width, source.width); ++x) std::memcpy(out.At(x, y), source.At(x, y), 16);
    return out;
  }
  const auto across = Taps(source.width, width, filter), down = Taps(source.height, height, filter);
  // Holds the result of the first pass: already the new width, still the source height.
  Plane rows{width, source.height, std::vector<float>(static_cast<std::size_t>(width) * source.height * 4, 0.0f)};
  for (UINT y = 0; y < source.height; ++y)
    for (UINT x = 0; x < width; ++x)
      for (const Tap& t : across[x])
        for (int k = 0; k < 4; ++k) rows.At(x, y)[k] += source.At(t.source, y)[k] * t.weight;
  for (UINT y = 0; y < height; ++y)
    for (const Tap& t : down[y])
      for (UINT x = 0; x < width; ++x)
        for (int k = 0; k < 4; ++k) out.At(x, y)[k] += rows.At(x, t.source)[k] * t.weight;
  return out;
}

// Makes the next mip level from the one above it, halving each side but never going below 1, so 5
// by 1 becomes 2 by 1. Point takes the top-left texel of each 2 by 2 group, other filters the
// average.
Plane HalfSize(const Plane& level, DWORD mipFilter) {
  const UINT width = std::max(1u, level.width / 2), height = std::max(1u, level.height / 2);
  Plane out{width, height, std::vector<float>(static_cast<std::size_t>(width) * height * 4)};
  for (UINT y = 0; y < height; ++y)
    for (UINT x = 0; x < width; ++x) {
      // The clamp matters once a side has shrunk to 1: both indices become 0 and the single row or
      // column is counted twice, which keeps the average right.
      const UINT x0 = std::min(2 * x, level.width - 1), x1 = std::min(2 * x + 1, level.width - 1);
      const UINT y0 = std::min(2 * y, level.height - 1), y1 = std::min(2 * y + 1, level.height - 1);
      for (int k = 0; k < 4; ++k)
        out.At(x, y)[k] = mipFilter == D3DX_FILTER_POINT
                              ? level.At(x0, y0)[k]
                              : (level.At(x0, y0)[k] + level.At(x1, y0)[k] + level.At(x0, y1)[k] + level.At(x1, y1)[k]) / 4;
    }
  return out;
}

// Replaces an unset filter with the fallback and otherwise keeps the low byte, dropping the flag
// bits above it, so that callers can compare with plain filter values.
DWORD BaseFilter(DWORD filter, DWORD fallback) {
  if (filter == D3DX_DEFAULT || filter == 0) return fallback;
  return filter & 0xFF;
}

// Whether the device can sample a texture of `format` with `usage`.
bool Supported(IDirect3DDevice9* device, D3DFORMAT format, DWORD usage) {
  // GetDirect3D hands out a reference, released below. If the device cannot be queried the answer
  // is true, which leaves the decision to CreateTexture.
  IDirect3D9* d3d = nullptr;
  if (FAILED(device->GetDirect3D(&d3d))) return true;
  D3DDEVICE_CREATION_PARAMETERS creation{};
  D3DDISPLAYMODE mode{};
  bool supported = true;
  if (SUCCEEDED(device->GetCreationParameters(&creation)) && SUCCEEDED(device->GetDisplayMode(0, &mode)))
    supported = SUCCEEDED(d3d->CheckDeviceFormat(creation.AdapterOrdinal, creation.DeviceType, mode.Format, usage,
                                                 D3DRTYPE_TEXTURE, format));
  d3d->Release();
  return supported;
}

// Settles format, size and level count, creates the texture, then fills it either with the file's
// own bytes or with converted planes. Once the texture exists, every failure path has to release
// it; textureOut and info are written only on success.
HRESULT CreateFromImage(IDirect3DDevice9* device, const SourceImage& image, UINT width, UINT height,
                        UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD filter, DWORD mipFilter,
                        D3DCOLOR colorKey, D3DXIMAGE_INFO* info, IDirect3DTexture9** textureOut) {
  const bool formatFromFile = format == D3DFMT_UNKNOWN || format == D3DFMT_FROM_FILE;
  D3DFORMAT chosen = formatFromFile ? image.format : format;
  // Only a format taken from the file is replaced when the device lacks it. A format the caller
  // asked for is kept, so CreateTexture reports the failure.
  if (formatFromFile && !Supported(device, chosen, usage)) chosen = D3DFMT_A8R8G8B8;
  const PixelLayout* layout = FindPixelLayout(chosen);
  if (layout == nullptr) return D3DERR_INVALIDCALL;

  // Zeroed first, so if the query fails there is neither a power-of-two rule nor a size limit.
  D3DCAPS9 caps{};
  device->GetDeviceCaps(&caps);
  const bool powerOfTwo = (caps.TextureCaps & D3DPTEXTURECAPS_POW2) != 0;
  UINT w = PickSize(width, image.info.Width, powerOfTwo), h = PickSize(height, image.info.Height, powerOfTwo);
  // Both sides are halved together to keep the proportions: with a limit of 2048, 4096 by 1024
  // becomes 2048 by 512.
  while (caps.MaxTextureWidth > 0 && (w > caps.MaxTextureWidth || h > caps.MaxTextureHeight)) {
    w = std::max(1u, w / 2);
    h = std::max(1u, h / 2);
  }
  const UINT chain = FullChain(w, h);
  UINT levels = mipLevels == 0 || mipLevels == D3DX_DEFAULT ? chain
                : mipLevels == D3DX_FROM_FILE                ? std::min(image.info.MipLevels, chain)
                                                             : std::min(mipLevels, chain);
  // The device generates the lower levels itself, so only the top one is created and filled.
  if (usage & D3DUSAGE_AUTOGENMIPMAP) levels = 1;

  IDirect3DTexture9* texture = nullptr;
  HRESULT result = device->CreateTexture(w, h, levels, usage, chosen, pool, &texture, nullptr);
  if (FAILED(result)) return result;

  // The file's texels as they are when nothing needs converting.
  const bool raw = chosen == image.format && w == image.info.Width && h == image.info.Height && colorKey == 0 &&
                   levels <= image.levels.size();
  std::vector<Plane> planes;
  if (!raw) {
    // Block formats can only be passed through unchanged, so a new size, a colour key or more
    // levels than the file holds ends here.
    if (layout->storage == Storage::Block) {
      texture->Release();
      return D3DERR_INVALIDCALL;  // no block encoder
    }
    try {
      // Conversion starts from the file's top level alone; its smaller levels are not used and the
      // chain is computed anew.
      Plane top{image.info.Width, image.info.Height, LevelAsFloats(image, 0)};
      if (colorKey != 0) {
        const D3DXCOLOR key(colorKey);
        // Both colours are compared packed to 8 bits per channel, alpha included, so 0xFF000000
        // matches opaque black only. Matches become transparent black. This has to precede the
        // resampling, which blends neighbours into colours that no longer equal the key.
        for (std::size_t i = 0; i < top.rgba.size(); i += 4) {
          const D3DXCOLOR texel(top.rgba[i], top.rgba[i + 1], top.rgba[i + 2], top.rgba[i + 3]);
          if (static_cast<DWORD>(texel) == static_cast<DWORD>(key)) std::fill_n(&top.rgba[i], 4, 0.0f);
        }
      }
      planes.push_back(Resample(top, w, h, BaseFilter(filter, D3DX_FILTER_TRIANGLE)));
      const DWORD chainFilter = BaseFilter(mipFilter, D3DX_FILTER_BOX);
      // Each level is made from the one before it. With D3DX_FILTER_NONE only the top plane
      // exists, and the writer below clears the remaining levels.
      for (UINT level = 1; level < levels && chainFilter != D3DX_FILTER_NONE; ++level)
        planes.push_back(HalfSize(planes.back(), chainFilter));
    } catch (const std::bad_alloc&) {
      texture->Release();
      return E_OUTOFMEMORY;
    }
  }

  result = WriteLevels(texture, [&](UINT level, const D3DSURFACE_DESC& desc, const D3DLOCKED_RECT& bits) {
    const UINT rowBytes = RowBytes(*layout, desc.Width), rows = RowsInMemory(*layout, desc.Height);
    BYTE* to = static_cast<BYTE*>(bits.pBits);
    // The destination advances by the locked pitch, which may be larger than the bytes of a row.
    for (UINT row = 0; row < rows; ++row, to += bits.Pitch) {
      if (raw) {
        // The file's rows are packed without padding, so the source offset uses rowBytes rather
        // than the pitch.
        std::memcpy(to, image.levels[level].data() + static_cast<std::size_t>(row) * rowBytes, rowBytes);
      } else if (level < planes.size()) {
        // Block formats never get here, so row is a texel row, and the plane has the level's size
        // because HalfSize halves as the mip chain does.
        for (UINT x = 0; x < desc.Width; ++x) EncodeTexel(*layout, planes[level].At(x, row), to + x * layout->bytes);
      } else {
        std::memset(to, 0, rowBytes);
      }
    }
    return S_OK;
  });
  if (FAILED(result)) {
    texture->Release();
    return result;
  }
  // Describes the image in the file, which may differ from the created texture in size, format and
  // levels.
  if (info) *info = image.info;
  *textureOut = texture;
  return D3D_OK;
}

}  // namespace
}  // namespace platform::d3dx9

using platform::d3dx9::SourceImage;

HRESULT WINAPI D3DXGetImageInfoFromFileInMemory(LPCVOID data, UINT size, D3DXIMAGE_INFO* info) {
  if (data == nullptr || info == nullptr) return D3DERR_INVALIDCALL;
  SourceImage image;
  const HRESULT result = platform::d3dx9::ReadImage(static_cast<const std::uint8_t*>(data), size, true, image);
  // On failure the caller's info is left as it was.
  if (SUCCEEDED(result)) *info = image.info;
  return result;
}

HRESULT WINAPI D3DXGetImageInfoFromFileA(LPCSTR file, D3DXIMAGE_INFO* info) {
  if (file == nullptr || info == nullptr) return D3DERR_INVALIDCALL;
  std::vector<std::uint8_t> bytes;
  // Any read failure becomes D3DXERR_INVALIDDATA, whatever the cause.
  if (FAILED(platform::d3dx9::ReadWholeFile(file, bytes))) return D3DXERR_INVALIDDATA;
  return D3DXGetImageInfoFromFileInMemory(bytes.data(), static_cast<UINT>(bytes.size()), info);
}

// Decodes the file image and hands it to CreateFromImage. The palette parameter is unnamed because
// it is ignored.
HRESULT WINAPI D3DXCreateTextureFromFileInMemoryEx(LPDIRECT3DDEVICE9 device, LPCVOID data, UINT size, UINT width,
                                                   UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format,
                                                   D3DPOOL pool, DWORD filter, DWORD mipFilter, D3DCOLOR colorKey,
                                                   D3DXIMAGE_INFO* info, PALETTEENTRY*, LPDIRECT3DTEXTURE9* texture) {
  // Cleared before the other checks, so the caller sees null after any failure, even one caused by
  // another argument.
  if (texture) *texture = nullptr;
  if (device == nullptr || data == nullptr || texture == nullptr) return D3DERR_INVALIDCALL;
  SourceImage image;
  try {
    const HRESULT result = platform::d3dx9::ReadImage(static_cast<const std::uint8_t*>(data), size, false, image);
    if (FAILED(result)) return result;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return platform::d3dx9::CreateFromImage(device, image, width, height, mipLevels, usage, format, pool, filter,
                                          mipFilter, colorKey, info, texture);
}

HRESULT WINAPI D3DXCreateTextureFromFileExA(LPDIRECT3DDEVICE9 device, LPCSTR file, UINT width, UINT height,
                                            UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                            DWORD filter, DWORD mipFilter, D3DCOLOR colorKey, D3DXIMAGE_INFO* info,
                                            PALETTEENTRY* palette, LPDIRECT3DTEXTURE9* texture) {
  // The in-memory version clears this too, but the early returns here never reach it.
  if (texture) *texture = nullptr;
  if (device == nullptr || file == nullptr || texture == nullptr) return D3DERR_INVALIDCALL;
  // The buffer lives until the call below has returned. An empty file is caught here because its
  // data pointer may be null, which would be reported as D3DERR_INVALIDCALL instead.
  std::vector<std::uint8_t> bytes;
  // As D3DX does, a file that cannot be read is reported as invalid data.
  if (FAILED(platform::d3dx9::ReadWholeFile(file, bytes)) || bytes.empty()) return D3DXERR_INVALIDDATA;
  return D3DXCreateTextureFromFileInMemoryEx(device, bytes.data(), static_cast<UINT>(bytes.size()), width, height,
                                             mipLevels, usage, format, pool, filter, mipFilter, colorKey, info,
                                             palette, texture);
}

// The defaults mean the file's size, rounded up to powers of two if the device needs it, a full
// mip chain, the file's format, the managed pool and no colour key.
HRESULT WINAPI D3DXCreateTextureFromFileA(LPDIRECT3DDEVICE9 device, LPCSTR file, LPDIRECT3DTEXTURE9* texture) {
  return D3DXCreateTextureFromFileExA(device, file, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN,
                                      D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, texture);
}

// Uses the same defaults as D3DXCreateTextureFromFileA; keep the two lists in step.
HRESULT WINAPI D3DXCreateTextureFromFileInMemory(LPDIRECT3DDEVICE9 device, LPCVOID data, UINT size,
                                                 LPDIRECT3DTEXTURE9* texture) {
  return D3DXCreateTextureFromFileInMemoryEx(device, data, size, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                             D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr,
                                             nullptr, texture);
}
