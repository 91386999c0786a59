// Bit widths of the formats the catalogue filters by. A format a table does
// not list has 0 bits of that kind.
#pragma once

#include <d3d9.h>

UINT FormatColorBits(D3DFORMAT format);    // narrowest colour channel
UINT FormatAlphaBits(D3DFORMAT format);
UINT FormatDepthBits(D3DFORMAT format);    // depth/stencil formats only
UINT FormatStencilBits(D3DFORMAT format);  // depth/stencil formats only
