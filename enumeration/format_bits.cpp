/*
 * Answers how many colour, alpha, depth or stencil bits a D3DFORMAT has by searching one of four
 * constant tables. The public functions differ only in the table they hand to Lookup, so
 * supporting another format means adding a row to each table that applies to it.
 */
#include "enumeration/format_bits.h"

#include <span>

namespace {

struct FormatBits {
  D3DFORMAT format;
  UINT bits;
};

// The narrowest channel counts, so R5G6B5 is listed with 5, not 6. Alpha is left out: A2B10G10R10
// gives 10 here and 2 in the alpha table.
constexpr FormatBits kColorBits[] = {
    {D3DFMT_R8G8B8, 8},      {D3DFMT_A8R8G8B8, 8},    {D3DFMT_X8R8G8B8, 8},
    {D3DFMT_R5G6B5, 5},      {D3DFMT_X1R5G5B5, 5},    {D3DFMT_A1R5G5B5, 5},
    {D3DFMT_A4R4G4B4, 4},    {D3DFMT_X4R4G4B4, 4},    {D3DFMT_R3G3B2, 2},
    {D3DFMT_A8R3G3B2, 2},    {D3DFMT_A2B10G10R10, 10}, {D3DFMT_A2R10G10B10, 10},
};

constexpr FormatBits kAlphaBits[] = {
    {D3DFMT_A8R8G8B8, 8},     {D3DFMT_A8R3G3B2, 8},    {D3DFMT_A4R4G4B4, 4},
    {D3DFMT_A2B10G10R10, 2},  {D3DFMT_A2R10G10B10, 2}, {D3DFMT_A1R5G5B5, 1},
};

constexpr FormatBits kDepthBits[] = {
    {D3DFMT_D16, 16},   {D3DFMT_D15S1, 15},   {D3DFMT_D24X8, 24},
    {D3DFMT_D24S8, 24}, {D3DFMT_D24X4S4, 24}, {D3DFMT_D32, 32},
};

constexpr FormatBits kStencilBits[] = {
    {D3DFMT_D15S1, 1}, {D3DFMT_D24S8, 8}, {D3DFMT_D24X4S4, 4},
};

UINT Lookup(std::span<const FormatBits> table, D3DFORMAT format) {
  for (const FormatBits& entry : table)
    if (entry.format == format) return entry.bits;
  return 0;
}

}  // namespace

UINT FormatColorBits(D3DFORMAT format) { return Lookup(kColorBits, format); }
UINT FormatAlphaBits(D3DFORMAT format) { return Lookup(kAlphaBits, format); }
UINT FormatDepthBits(D3DFORMAT format) { return Lookup(kDepthBits, format); }
UINT FormatStencilBits(D3DFORMAT format) { return Lookup(kStencilBits, format); }
