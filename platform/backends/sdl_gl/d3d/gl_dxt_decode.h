// DXT1 / DXT3 / DXT5 blocks decoded into RGBA8 texels, for a GL without
// S3TC: the texture is then stored uncompressed while locks keep Direct3D's
// block layout.
#pragma once

#include <d3d9.h>

#include <cstdint>

namespace platform::d3d9::gl {

// Decodes `blocksWide` x `blocksHigh` blocks (rows of blocks `pitch` bytes
// apart) into RGBA8 texels (bytes R, G, B, A), `texelsPerRow` texels per
// output row. False for a format that is not DXT1, DXT3 or DXT5.
bool DecodeDxtBlocks(D3DFORMAT format, const BYTE* blocks, UINT blocksWide, UINT blocksHigh, UINT pitch,
                     std::uint8_t* rgba, UINT texelsPerRow);

}  // namespace platform::d3d9::gl
