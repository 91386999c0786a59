// DDS files: "DDS ", a 124-byte header with a 32-byte pixel format, then
// each level's texels. Uncompressed formats are described by bit masks,
// DXT and float formats by a four-character code (or the D3DFORMAT number).
#include <cstring>
#include <new>

#include "platform/d3dx9/tex/image_source.h"
#include "platform/d3dx9/tex/pixel_format.h"

namespace platform::d3dx9 {
namespace {

constexpr std::uint32_t kMagic = 0x20534444;  // "DDS "
constexpr std::uint32_t kHeaderSize = 124, kPixelFormatSize = 32;
constexpr std::uint32_t kCaps = 0x1, kHeight = 0x2, kWidth = 0x4, kPitch = 0x8, kPixelFormat = 0x1000,
                        kMipMapCount = 0x20000, kLinearSize = 0x80000, kDepth = 0x800000;
constexpr std::uint32_t kAlphaPixels = 0x1, kAlphaOnly = 0x2, kFourCC = 0x4, kRgb = 0x40, kLuminance = 0x20000;
constexpr std::uint32_t kCapsTexture = 0x1000, kCapsMipMap = 0x400000, kCapsComplex = 0x8;
constexpr std::uint32_t kCubeMap = 0x200, kVolume = 0x200000;
constexpr UINT kLargestSide = 16384;

constexpr std::uint32_t FourCC(char a, char b, char c, char d) {
  return static_cast<std::uint32_t>(a) | (static_cast<std::uint32_t>(b) << 8) | (static_cast<std::uint32_t>(c) << 16) |
         (static_cast<std::uint32_t>(d) << 24);
}

struct DxtCode {
  std::uint32_t code;
  D3DFORMAT format;
};
constexpr DxtCode kDxtCodes[] = {{FourCC('D', 'X', 'T', '1'), D3DFMT_DXT1}, {FourCC('D', 'X', 'T', '2'), D3DFMT_DXT2},
                                 {FourCC('D', 'X', 'T', '3'), D3DFMT_DXT3}, {FourCC('D', 'X', 'T', '4'), D3DFMT_DXT4},
                                 {FourCC('D', 'X', 'T', '5'), D3DFMT_DXT5}};

// The fourCC member comes last here, although the file stores it right after the flags, so ReadDds
// must fill the struct by offset and not in file order.
struct Masks {
  std::uint32_t flags, bits, r, g, b, a, fourCC;
};

// Builds the run of ones in 64 bits and then narrows it. For a 5-bit channel at shift 11 this
// gives 31 << 11 = 0xF800; an absent channel gives 0.
std::uint32_t Mask(ChannelBits c) {
  return c.bits ? static_cast<std::uint32_t>(((std::uint64_t{1} << c.bits) - 1) << c.shift) : 0;
}

// How a format is written in the pixel format block.
Masks MasksOf(const PixelLayout& layout) {
  Masks m{};
  for (const DxtCode& d : kDxtCodes)
    if (d.format == layout.format) {
      m.flags = kFourCC;
      m.fourCC = d.code;
      return m;
    }
  // Float texels and texels over 4 bytes can't be described by 32-bit masks, so the D3DFORMAT
  // number goes in the code field. FormatOf relies on the same convention to read it back.
  if (layout.storage == Storage::Float16 || layout.storage == Storage::Float32 || layout.bytes > 4) {
    m.flags = kFourCC;
    m.fourCC = static_cast<std::uint32_t>(layout.format);
    return m;
  }
  m.bits = layout.bytes * 8u;
  // For luminance formats the red slot holds the luminance mask, and green and blue stay 0.
  // FormatOf compares against exactly that shape.
  m.r = Mask(layout.r);
  m.a = Mask(layout.a);
  if (layout.storage == Storage::Luminance) {
    m.flags = kLuminance;
  } else if (layout.format == D3DFMT_A8) {
    m.flags = kAlphaOnly;
  } else {
    m.flags = kRgb;
    m.g = Mask(layout.g);
    m.b = Mask(layout.b);
  }
  // A8 is left out because kAlphaOnly already announces its mask.
  if (m.a && layout.format != D3DFMT_A8) m.flags |= kAlphaPixels;
  return m;
}

// FormatOf dereferences the layout of each entry without a null check, so a format added here must
// also be in the table behind FindPixelLayout.
const D3DFORMAT kMaskedFormats[] = {
    D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_A8B8G8R8, D3DFMT_X8B8G8R8, D3DFMT_R8G8B8,   D3DFMT_R5G6B5,
    D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4, D3DFMT_X4R4G4B4, D3DFMT_R3G3B2,   D3DFMT_A8R3G3B2,
    D3DFMT_A8,       D3DFMT_A2R10G10B10, D3DFMT_A2B10G10R10, D3DFMT_G16R16, D3DFMT_L8, D3DFMT_A8L8,
    D3DFMT_A4L4,     D3DFMT_L16,
};

// The inverse of MasksOf. Masked formats are found by building the masks of each candidate and
// comparing, so both directions share one description. D3DFMT_UNKNOWN means nothing matched.
D3DFORMAT FormatOf(const Masks& file) {
  if (file.flags & kFourCC) {
    for (const DxtCode& d : kDxtCodes)
      if (d.code == file.fourCC) return d.format;
    // Formats numbered in the code are all below 256 (a larger number would
    // not even be a D3DFORMAT value).
    if (file.fourCC >= 256) return D3DFMT_UNKNOWN;
    const PixelLayout* numbered = FindPixelLayout(static_cast<D3DFORMAT>(file.fourCC));
    return numbered ? numbered->format : D3DFMT_UNKNOWN;
  }
  // The alpha mask counts only when a flag announces it. A 32-bit RGB file with 0xFF000000 in that
  // field but no alpha flag is therefore X8R8G8B8, not A8R8G8B8.
  const std::uint32_t alpha = (file.flags & (kAlphaPixels | kAlphaOnly)) ? file.a : 0;
  for (D3DFORMAT format : kMaskedFormats) {
    const Masks m = MasksOf(*FindPixelLayout(format));
    const bool sameKind = (m.flags & (kRgb | kLuminance | kAlphaOnly)) == (file.flags & (kRgb | kLuminance | kAlphaOnly));
    // Green and blue masks count only for RGB files; otherwise 0 is compared, so a luminance file
    // that repeats its mask in all three fields still matches. The bit count separates R8G8B8 from
    // X8R8G8B8, whose colour masks are equal.
    if (sameKind && m.bits == file.bits && m.r == file.r && m.g == (file.flags & kRgb ? file.g : 0) &&
        m.b == (file.flags & kRgb ? file.b : 0) && m.a == alpha)
      return format;
  }
  return D3DFMT_UNKNOWN;
}

// Copies the bytes because the address may be unaligned for a 32-bit read. The caller must have
// checked that offset + 4 bytes are there.
std::uint32_t Get(const std::uint8_t* p, std::size_t offset) {
  std::uint32_t v;
  std::memcpy(&v, p + offset, 4);
  return v;
}

void Put(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

}  // namespace

// Levels are appended to the image, so it must arrive with none, as ReadImage ensures. The header
// is checked in full before the image is touched.
HRESULT ReadDds(const std::uint8_t* data, std::size_t size, bool infoOnly, SourceImage& image) {
  // The size test has to come first: it keeps this Get and the header reads below inside the
  // buffer.
  if (size < 4 + kHeaderSize || Get(data, 0) != kMagic) return D3DXERR_INVALIDDATA;
  const std::uint8_t* h = data + 4;
  if (Get(h, 0) != kHeaderSize || Get(h, 72) != kPixelFormatSize) return D3DXERR_INVALIDDATA;
  const std::uint32_t flags = Get(h, 4), height = Get(h, 8), width = Get(h, 12), mipCount = Get(h, 24);
  const Masks masks{Get(h, 76), Get(h, 84), Get(h, 88), Get(h, 92), Get(h, 96), Get(h, 100), Get(h, 80)};
  const std::uint32_t caps2 = Get(h, 108);
  // Cube maps and volumes are not 2D textures: refused, not misread.
  if ((caps2 & (kCubeMap | kVolume)) || ((flags & kDepth) && Get(h, 20) > 1)) return E_NOTIMPL;
  // The limit also keeps the UINT row size small: at most 16384 * 16 = 262144 bytes for the widest
  // format.
  if (width == 0 || height == 0 || width > kLargestSide || height > kLargestSide) return D3DXERR_INVALIDDATA;
  const D3DFORMAT format = FormatOf(masks);
  const PixelLayout* layout = FindPixelLayout(format);
  if (layout == nullptr) return D3DXERR_INVALIDDATA;
  UINT levels = (flags & kMipMapCount) && mipCount > 0 ? mipCount : 1;
  // An 8 x 2 image has 8 x 2, 4 x 1, 2 x 1 and 1 x 1, so a count of 5 is refused.
  if (levels > FullChain(width, height)) return D3DXERR_INVALIDDATA;

  // Every level must be in the file before anything is allocated.
  std::size_t needed = 0;
  for (UINT level = 0, w = width, hgt = height; level < levels; ++level) {
    // Small block-compressed levels still take a whole block. An 8 x 8 DXT1 file with four levels
    // needs 32 + 8 + 8 + 8 = 56 bytes.
    needed += static_cast<std::size_t>(RowBytes(*layout, w)) * RowsInMemory(*layout, hgt);
    w = w > 1 ? w / 2 : 1;
    hgt = hgt > 1 ? hgt / 2 : 1;
  }
  // The subtraction can't wrap because the first check guaranteed the header. Extra bytes after
  // the last level are accepted and ignored.
  if (needed > size - 4 - kHeaderSize) return D3DXERR_INVALIDDATA;

  image.format = format;
  image.info = D3DXIMAGE_INFO{width, height, 1, levels, format, D3DRTYPE_TEXTURE, D3DXIFF_DDS};
  if (infoOnly) return D3D_OK;
  try {
    const std::uint8_t* at = data + 4 + kHeaderSize;
    // Must step through the sizes exactly as the measuring loop did, since that total is what
    // keeps these copies within the file.
    for (UINT level = 0, w = width, hgt = height; level < levels; ++level) {
      const std::size_t bytes = static_cast<std::size_t>(RowBytes(*layout, w)) * RowsInMemory(*layout, hgt);
      image.levels.emplace_back(at, at + bytes);
      at += bytes;
      w = w > 1 ? w / 2 : 1;
      hgt = hgt > 1 ? hgt / 2 : 1;
    }
  } catch (const std::bad_alloc&) {
    // Drops the levels copied so far; the format and info set above stay filled in.
    image.levels.clear();
    return E_OUTOFMEMORY;
  }
  return D3D_OK;
}

// The sequence of Put calls is the file layout: 4 bytes of magic and 31 header words, 128 bytes
// before the first texel. Inserting or reordering one shifts every field after it.
HRESULT WriteDds(const SourceImage& image, std::vector<std::uint8_t>& file) {
  const PixelLayout* layout = FindPixelLayout(image.format);
  if (layout == nullptr || image.levels.empty()) return D3DERR_INVALIDCALL;
  const Masks m = MasksOf(*layout);
  const bool compressed = layout->storage == Storage::Block;
  const UINT levels = static_cast<UINT>(image.levels.size());
  file.clear();
  Put(file, kMagic);
  Put(file, kHeaderSize);
  Put(file, kCaps | kHeight | kWidth | kPixelFormat | (compressed ? kLinearSize : kPitch) |
                (levels > 1 ? kMipMapCount : 0));
  Put(file, image.info.Height);
  Put(file, image.info.Width);
  // This field depends on the flag chosen above: the byte size of the whole top level for blocks,
  // the bytes of one row otherwise.
  Put(file, compressed ? static_cast<std::uint32_t>(image.levels[0].size()) : RowBytes(*layout, image.info.Width));
  Put(file, 0);  // depth
  Put(file, levels);
  // Eleven reserved words bring the pixel format block to header offset 72, where ReadDds looks
  // for it.
  for (int i = 0; i < 11; ++i) Put(file, 0);
  Put(file, kPixelFormatSize);
  Put(file, m.flags);
  Put(file, m.fourCC);
  Put(file, m.bits);
  Put(file, m.r);
  Put(file, m.g);
  Put(file, m.b);
  Put(file, m.a);
  Put(file, kCapsTexture | (levels > 1 ? kCapsMipMap | kCapsComplex : 0));
  for (int i = 0; i < 4; ++i) Put(file, 0);  // caps2-4, reserved
  // Levels go out largest first and without padding, the order in which ReadDds slices them.
  for (const std::vector<BYTE>& level : image.levels) file.insert(file.end(), level.begin(), level.end());
  return D3D_OK;
}

}  // namespace platform::d3dx9
