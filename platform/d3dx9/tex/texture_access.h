// Writing and reading the levels of a texture through the public Direct3D
// interface, whatever its pool: textures the CPU may not lock (the default
// pool) are written through a system-memory copy and read back through
// GetRenderTargetData.
#pragma once

#include <d3dx9.h>

#include <functional>

namespace platform::d3dx9 {

// Writes one level: the texture's description of that level and its locked
// bytes. Returns S_OK or a failure code that stops the writing.
using LevelWriter = std::function<HRESULT(UINT level, const D3DSURFACE_DESC& desc, const D3DLOCKED_RECT& bits)>;
using LevelReader = LevelWriter;

// Calls `write` for every level, then makes the result the texture's
// content. The device's code on failure.
HRESULT WriteLevels(IDirect3DTexture9* texture, const LevelWriter& write);

// Calls `read` with the bytes of one level (locked read-only).
HRESULT ReadLevel(IDirect3DTexture9* texture, UINT level, const LevelReader& read);

}  // namespace platform::d3dx9
