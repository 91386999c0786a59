#include "platform/d3d9/format_info.h"

namespace platform::d3d9 {
namespace {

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

const FormatInfo* FindFormat(D3DFORMAT format) {
  for (const FormatInfo& info : kFormats)
    if (info.format == format) return &info;
  return nullptr;
}

UINT RowPitch(const FormatInfo& info, UINT width) {
  if (info.kind == FormatKind::Compressed) return ((width + 3) / 4) * info.bitsPerTexel * 16 / 8;
  return (width * info.bitsPerTexel + 7) / 8;
}

UINT RowCount(const FormatInfo& info, UINT height) {
  return info.kind == FormatKind::Compressed ? (height + 3) / 4 : height;
}

D3DFORMAT DisplayFormatFor(D3DFORMAT backBufferFormat) {
  switch (backBufferFormat) {
    case D3DFMT_A8R8G8B8: return D3DFMT_X8R8G8B8;
    case D3DFMT_A1R5G5B5: return D3DFMT_X1R5G5B5;
    default: return backBufferFormat;
  }
}

}  // namespace platform::d3d9
