/*
 * Answers size and layout questions about D3DFORMAT values from one constant table. FindFormat
 * gives a table entry, from which RowPitch and RowCount work out the memory layout of one level,
 * and ResourceBytes adds up a chain of levels within the limits. Two further helpers work on the
 * format value alone: one packs a colour into bytes, the other picks the display format for a back
 * buffer.
 */
#include "platform/d3d9/format_info.h"

namespace platform::d3d9 {
namespace {

// A format without an entry here is unknown to FindFormat. Compressed entries hold the average per
// texel: DXT1 has 4, which is 64 bits for a block of 16 texels.
constexpr FormatInfo kFormats[] = {
    {D3DFMT_R8G8B8, FormatKind::Color, 24},
    {D3DFMT_A8R8G8B8, FormatKind::Color, 32},
    {D3DFMT_X8R8G8B8, FormatKind::Color, 32},
    {D3DFMT_R5G6B5, FormatKind::Color, 16},
    {D3DFMT_X1R5G5B5, FormatKind::Color, 16},
    {D3DFMT_A1R5G5B5, FormatKind::Color, 16},
    {D3DFMT_A4R4G4B4, FormatKind::Color, 16},
    {D3DFMT_R3G3B2, FormatKind::Color, 8},
    {D3DFMT_A8, FormatKind::Color, 8},
    {D3DFMT_A8R3G3B2, FormatKind::Color, 16},
    {D3DFMT_X4R4G4B4, FormatKind::Color, 16},
    {D3DFMT_A2B10G10R10, FormatKind::Color, 32},
    {D3DFMT_A8B8G8R8, FormatKind::Color, 32},
    {D3DFMT_X8B8G8R8, FormatKind::Color, 32},
    {D3DFMT_G16R16, FormatKind::Color, 32},
    {D3DFMT_A2R10G10B10, FormatKind::Color, 32},
    {D3DFMT_A16B16G16R16, FormatKind::Color, 64},
    {D3DFMT_A8P8, FormatKind::Color, 16},
    {D3DFMT_P8, FormatKind::Color, 8},
    {D3DFMT_L8, FormatKind::Color, 8},
    {D3DFMT_A8L8, FormatKind::Color, 16},
    {D3DFMT_A4L4, FormatKind::Color, 8},
    {D3DFMT_V8U8, FormatKind::Color, 16},
    {D3DFMT_L6V5U5, FormatKind::Color, 16},
    {D3DFMT_X8L8V8U8, FormatKind::Color, 32},
    {D3DFMT_Q8W8V8U8, FormatKind::Color, 32},
    {D3DFMT_V16U16, FormatKind::Color, 32},
    {D3DFMT_A2W10V10U10, FormatKind::Color, 32},
    {D3DFMT_L16, FormatKind::Color, 16},
    {D3DFMT_Q16W16V16U16, FormatKind::Color, 64},
    {D3DFMT_R16F, FormatKind::Color, 16},
    {D3DFMT_G16R16F, FormatKind::Color, 32},
    {D3DFMT_A16B16G16R16F, FormatKind::Color, 64},
    {D3DFMT_R32F, FormatKind::Color, 32},
    {D3DFMT_G32R32F, FormatKind::Color, 64},
    {D3DFMT_A32B32G32R32F, FormatKind::Color, 128},
    {D3DFMT_CxV8U8, FormatKind::Color, 16},
    {D3DFMT_D16_LOCKABLE, FormatKind::Depth, 16},
    {D3DFMT_D32, FormatKind::Depth, 32},
    {D3DFMT_D15S1, FormatKind::Depth, 16},
    {D3DFMT_D24S8, FormatKind::Depth, 32},
    {D3DFMT_D24X8, FormatKind::Depth, 32},
    {D3DFMT_D24X4S4, FormatKind::Depth, 32},
    {D3DFMT_D16, FormatKind::Depth, 16},
    {D3DFMT_D32F_LOCKABLE, FormatKind::Depth, 32},
    {D3DFMT_D24FS8, FormatKind::Depth, 32},
    {D3DFMT_DXT1, FormatKind::Compressed, 4},
    {D3DFMT_DXT2, FormatKind::Compressed, 8},
    {D3DFMT_DXT3, FormatKind::Compressed, 8},
    {D3DFMT_DXT4, FormatKind::Compressed, 8},
    {D3DFMT_DXT5, FormatKind::Compressed, 8},
    {D3DFMT_INDEX16, FormatKind::Index, 16},
    {D3DFMT_INDEX32, FormatKind::Index, 32},
};

}  // namespace

// The result points into the constant table, so it stays valid for the whole run and callers may
// keep it.
const FormatInfo* FindFormat(D3DFORMAT format) {
  for (const FormatInfo& info : kFormats)
    if (info.format == format) return &info;
  return nullptr;
}

// Rounds up to whole bytes, or to whole blocks when compressed. A DXT1 row 5 texels wide takes (5
// + 3) / 4 = 2 blocks of 4 * 16 / 8 = 8 bytes, so 16 bytes.
unsigned long long RowPitch(const FormatInfo& info, UINT width) {
  const unsigned long long w = width;
  if (info.kind == FormatKind::Compressed) return ((w + 3) / 4) * info.bitsPerTexel * 16 / 8;
  return (w * info.bitsPerTexel + 7) / 8;
}

bool ResourceBytes(const FormatInfo& info, UINT width, UINT height, UINT levels, unsigned long long* bytes) {
  unsigned long long total = 0;
  for (UINT level = 0; level < levels; ++level) {
    const unsigned long long pitch = RowPitch(info, width);
    // Testing the pitch first also keeps the product below in range: a 31-bit pitch times a 32-bit
    // row count fits in 64 bits.
    if (pitch > kMaxPitch) return false;
    total += pitch * RowCount(info, height);
    if (total > kMaxResourceBytes) return false;
    // Sizes halve rounding down but stop at 1, so 5x2 is followed by 2x1 and then 1x1.
    width = width > 1 ? width / 2 : 1;
    height = height > 1 ? height / 2 : 1;
  }
  *bytes = total;
  return true;
}

// Widened before adding 3, so a height near 2^32 does not wrap to a tiny count.
UINT RowCount(const FormatInfo& info, UINT height) {
  return info.kind == FormatKind::Compressed ? static_cast<UINT>((static_cast<unsigned long long>(height) + 3) / 4)
                                             : height;
}

// On false neither `bytes` nor `size` has been written.
bool EncodeColor(D3DFORMAT format, D3DCOLOR color, BYTE* bytes, UINT* size) {
  const DWORD a = color >> 24, r = (color >> 16) & 0xFF, g = (color >> 8) & 0xFF, b = color & 0xFF;
  DWORD value = 0;
  switch (format) {
    case D3DFMT_A8R8G8B8: case D3DFMT_X8R8G8B8: value = color; *size = 4; break;
    case D3DFMT_A8B8G8R8: case D3DFMT_X8B8G8R8: value = (a << 24) | (b << 16) | (g << 8) | r; *size = 4; break;
    // Keeps the top bits of each channel. 0xFFFF8000 gives 31 << 11 | 32 << 5 | 0 = 0xFC00.
    case D3DFMT_R5G6B5: value = ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3); *size = 2; break;
    // Alpha of 128 or more sets the top bit, in the X format too.
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5: value = ((a >> 7) << 15) | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3); *size = 2; break;
    case D3DFMT_A4R4G4B4: value = ((a >> 4) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4); *size = 2; break;
    case D3DFMT_A8: value = a; *size = 1; break;
    default: return false;
  }
  // Lowest byte first, so 0xFC00 is stored as 00 FC.
  for (UINT i = 0; i < *size; ++i) bytes[i] = static_cast<BYTE>(value >> (8 * i));
  return true;
}

D3DFORMAT DisplayFormatFor(D3DFORMAT backBufferFormat) {
  switch (backBufferFormat) {
    case D3DFMT_A8R8G8B8: return D3DFMT_X8R8G8B8;
    case D3DFMT_A1R5G5B5: return D3DFMT_X1R5G5B5;
    default: return backBufferFormat;
  }
}

}  // namespace platform::d3d9
