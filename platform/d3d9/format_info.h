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

// Bytes per row (compressed: per row of 4x4 blocks) and rows in memory,
// in 64 bits: a width near 2^32 must not wrap.
unsigned long long RowPitch(const FormatInfo& info, UINT width);
UINT RowCount(const FormatInfo& info, UINT height);

// The most one surface or texture (all its levels) may hold in memory, and
// the largest pitch a lock can report (D3DLOCKED_RECT::Pitch is an INT).
constexpr unsigned long long kMaxResourceBytes = 1ull << 30;
constexpr unsigned long long kMaxPitch = 0x7FFFFFFF;

// The bytes of `levels` levels from `width` x `height` down; false (and
// nothing written) when a pitch or the total passes the limits above.
bool ResourceBytes(const FormatInfo& info, UINT width, UINT height, UINT levels, unsigned long long* bytes);

// `color` in the bytes of `format` (at most 8); false for formats the
// front cannot fill in memory.
bool EncodeColor(D3DFORMAT format, D3DCOLOR color, BYTE* bytes, UINT* size);

// The display format behind a full-screen back buffer (alpha dropped).
D3DFORMAT DisplayFormatFor(D3DFORMAT backBufferFormat);

}  // namespace platform::d3d9
