// Sizes and kinds of the D3DFORMAT values the front can hold in memory.
#pragma once

#include <d3d9.h>

namespace platform::d3d9 {

enum class FormatKind { Unknown, Color, Depth, Compressed, Index, Other };

struct FormatInfo {
  D3DFORMAT format;
  FormatKind kind;
  UINT bitsPerTexel;  // compressed: bits per 4x4 block / 16
};

// Null for a format the front does not know.
const FormatInfo* FindFormat(D3DFORMAT format);

// Bytes per row (compressed: per row of 4x4 blocks) and rows in memory.
UINT RowPitch(const FormatInfo& info, UINT width);
UINT RowCount(const FormatInfo& info, UINT height);

// The display format behind a full-screen back buffer (alpha dropped).
D3DFORMAT DisplayFormatFor(D3DFORMAT backBufferFormat);

}  // namespace platform::d3d9
