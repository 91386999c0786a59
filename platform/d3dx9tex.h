// D3DX 9 textures: filling a texture from a function, reading image files
// (BMP, PNG, JPEG, TGA, DDS) into textures and writing textures to files
// (BMP, PNG, DDS).
#pragma once

#include <cfloat>

#include "d3dx9core.h"
#include "d3dx9math.h"

// Palettes are never passed (only null); the entry type is named for the
// signatures. wingdi.h gives the same type its members.
struct tagPALETTEENTRY;
typedef struct tagPALETTEENTRY PALETTEENTRY;

// ---------------------------------------------------------------------------
// Defaults and filters
// ---------------------------------------------------------------------------
// Size and level arguments: the published D3DX choice (sizes from the file,
// rounded up to powers of two; the whole mip chain).
#define D3DX_DEFAULT ((UINT)-1)
// Sizes from the file, not rounded.
#define D3DX_DEFAULT_NONPOW2 ((UINT)-2)
#define D3DX_DEFAULT_FLOAT FLT_MAX
// Exactly what the file holds (size, levels).
#define D3DX_FROM_FILE ((UINT)-3)
#define D3DFMT_FROM_FILE ((D3DFORMAT)-3)

#define D3DX_FILTER_NONE (1 << 0)
#define D3DX_FILTER_POINT (2 << 0)
#define D3DX_FILTER_LINEAR (3 << 0)
#define D3DX_FILTER_TRIANGLE (4 << 0)
#define D3DX_FILTER_BOX (5 << 0)
#define D3DX_FILTER_MIRROR_U (1 << 16)
#define D3DX_FILTER_MIRROR_V (2 << 16)
#define D3DX_FILTER_MIRROR_W (4 << 16)
#define D3DX_FILTER_MIRROR (7 << 16)
#define D3DX_FILTER_DITHER (1 << 19)
#define D3DX_FILTER_DITHER_DIFFUSION (2 << 19)
#define D3DX_FILTER_SRGB_IN (1 << 21)
#define D3DX_FILTER_SRGB_OUT (2 << 21)
#define D3DX_FILTER_SRGB (3 << 21)

// ---------------------------------------------------------------------------
// Image files
// ---------------------------------------------------------------------------
typedef enum _D3DXIMAGE_FILEFORMAT {
  D3DXIFF_BMP = 0,
  D3DXIFF_JPG = 1,
  D3DXIFF_TGA = 2,
  D3DXIFF_PNG = 3,
  D3DXIFF_DDS = 4,
  D3DXIFF_PPM = 5,
  D3DXIFF_DIB = 6,
  D3DXIFF_HDR = 7,
  D3DXIFF_PFM = 8,
  D3DXIFF_FORCE_DWORD = 0x7fffffff
} D3DXIMAGE_FILEFORMAT;

typedef struct _D3DXIMAGE_INFO {
  UINT Width;
  UINT Height;
  UINT Depth;
  UINT MipLevels;
  D3DFORMAT Format;
  D3DRESOURCETYPE ResourceType;
  D3DXIMAGE_FILEFORMAT ImageFileFormat;
} D3DXIMAGE_INFO;

// ---------------------------------------------------------------------------
// Filling
// ---------------------------------------------------------------------------
// Called once per texel with the texel centre in texture coordinates and the
// size of one texel; writes the texel's colour (r, g, b, a) into *pOut.
typedef VOID(WINAPI* LPD3DXFILL2D)(D3DXVECTOR4* pOut, const D3DXVECTOR2* pTexCoord, const D3DXVECTOR2* pTexelSize,
                                   LPVOID pData);

// Fills every level of the texture. Channels the callback does not set keep
// the start value (0, 0, 0, 1). A default-pool texture is filled through a
// system-memory copy and UpdateTexture. D3DERR_INVALIDCALL for a null
// texture or function; the device's code when a lock or copy fails.
HRESULT WINAPI D3DXFillTexture(LPDIRECT3DTEXTURE9 pTexture, LPD3DXFILL2D pFunction, LPVOID pData);

// ---------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------
HRESULT WINAPI D3DXGetImageInfoFromFileA(LPCSTR pSrcFile, D3DXIMAGE_INFO* pSrcInfo);
HRESULT WINAPI D3DXGetImageInfoFromFileInMemory(LPCVOID pSrcData, UINT SrcDataSize, D3DXIMAGE_INFO* pSrcInfo);

// Width, Height, MipLevels: D3DX_DEFAULT, D3DX_DEFAULT_NONPOW2, D3DX_FROM_FILE
// or a number. Format: D3DFMT_UNKNOWN (or D3DFMT_FROM_FILE) takes the file's.
// Filter, MipFilter: D3DX_DEFAULT or a D3DX_FILTER value. ColorKey: 0 for
// none, else the A8R8G8B8 colour that becomes transparent black. pPalette
// must be null (palettes are not kept).
HRESULT WINAPI D3DXCreateTextureFromFileExA(LPDIRECT3DDEVICE9 pDevice, LPCSTR pSrcFile, UINT Width, UINT Height,
                                            UINT MipLevels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                            DWORD Filter, DWORD MipFilter, D3DCOLOR ColorKey,
                                            D3DXIMAGE_INFO* pSrcInfo, PALETTEENTRY* pPalette,
                                            LPDIRECT3DTEXTURE9* ppTexture);
HRESULT WINAPI D3DXCreateTextureFromFileInMemoryEx(LPDIRECT3DDEVICE9 pDevice, LPCVOID pSrcData, UINT SrcDataSize,
                                                   UINT Width, UINT Height, UINT MipLevels, DWORD Usage,
                                                   D3DFORMAT Format, D3DPOOL Pool, DWORD Filter, DWORD MipFilter,
                                                   D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo,
                                                   PALETTEENTRY* pPalette, LPDIRECT3DTEXTURE9* ppTexture);
// The defaults: power-of-two sizes, the full chain, the file's format,
// the managed pool, triangle and box filters.
HRESULT WINAPI D3DXCreateTextureFromFileA(LPDIRECT3DDEVICE9 pDevice, LPCSTR pSrcFile,
                                          LPDIRECT3DTEXTURE9* ppTexture);
HRESULT WINAPI D3DXCreateTextureFromFileInMemory(LPDIRECT3DDEVICE9 pDevice, LPCVOID pSrcData, UINT SrcDataSize,
                                                 LPDIRECT3DTEXTURE9* ppTexture);

// ---------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------
// BMP and PNG take the top level as 8-bit RGBA; DDS keeps the texture's
// format and every level.
HRESULT WINAPI D3DXSaveTextureToFileA(LPCSTR pDestFile, D3DXIMAGE_FILEFORMAT DestFormat,
                                      LPDIRECT3DBASETEXTURE9 pSrcTexture, const PALETTEENTRY* pSrcPalette);

#define D3DXGetImageInfoFromFile D3DXGetImageInfoFromFileA
#define D3DXCreateTextureFromFile D3DXCreateTextureFromFileA
#define D3DXCreateTextureFromFileEx D3DXCreateTextureFromFileExA
#define D3DXSaveTextureToFile D3DXSaveTextureToFileA
