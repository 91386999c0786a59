// Direct3D 9: the creation function, the COM interfaces and the result codes.
//
// Interfaces are plain C++ abstract classes deriving from IUnknown. They keep
// the published method names and argument lists; methods the program and
// D3DX never call are left out.
//
// Sections
//   1. Version, result codes
//   2. Interface ids and pointer names
//   3. IDirect3D9
//   4. IDirect3DDevice9
//   5. Resources: resource, base texture, texture, surface, buffers
//   6. Declarations, shaders, state blocks, swap chains
#pragma once

#include "d3d9types.h"
#include "d3d9caps.h"

// ---------------------------------------------------------------------------
// 1. Version, result codes
// ---------------------------------------------------------------------------
#define D3D_SDK_VERSION 31

// MAKE_HRESULT puts the severity in bit 31, the facility from bit 16 up and the code in the low 16
// bits. With this facility every failure reads 0x8876xxxx and every status 0x0876xxxx.
#define _FACD3D 0x876
// Severity 1 makes FAILED() true. D3DERR_DEVICELOST, code 2152 or 0x868, becomes 0x88760868, the
// form seen in a debugger or a log.
#define MAKE_D3DHRESULT(code) MAKE_HRESULT(1, _FACD3D, code)
// Severity 0 makes SUCCEEDED() true although the value is not D3D_OK, so a test for equality with
// D3D_OK treats such a status as an error.
#define MAKE_D3DSTATUS(code) MAKE_HRESULT(0, _FACD3D, code)

#define D3D_OK S_OK
#define D3DERR_WRONGTEXTUREFORMAT MAKE_D3DHRESULT(2072)
#define D3DERR_UNSUPPORTEDCOLOROPERATION MAKE_D3DHRESULT(2073)
#define D3DERR_UNSUPPORTEDCOLORARG MAKE_D3DHRESULT(2074)
#define D3DERR_UNSUPPORTEDALPHAOPERATION MAKE_D3DHRESULT(2075)
#define D3DERR_UNSUPPORTEDALPHAARG MAKE_D3DHRESULT(2076)
#define D3DERR_TOOMANYOPERATIONS MAKE_D3DHRESULT(2077)
#define D3DERR_CONFLICTINGTEXTUREFILTER MAKE_D3DHRESULT(2078)
#define D3DERR_UNSUPPORTEDFACTORVALUE MAKE_D3DHRESULT(2079)
#define D3DERR_CONFLICTINGRENDERSTATE MAKE_D3DHRESULT(2081)
#define D3DERR_UNSUPPORTEDTEXTUREFILTER MAKE_D3DHRESULT(2082)
#define D3DERR_CONFLICTINGTEXTUREPALETTE MAKE_D3DHRESULT(2086)
#define D3DERR_DRIVERINTERNALERROR MAKE_D3DHRESULT(2087)
#define D3DERR_NOTFOUND MAKE_D3DHRESULT(2150)
#define D3DERR_MOREDATA MAKE_D3DHRESULT(2151)
// Reset is refused while this is the state; the program has to keep asking TestCooperativeLevel
// until the answer changes to D3DERR_DEVICENOTRESET.
#define D3DERR_DEVICELOST MAKE_D3DHRESULT(2152)
// The device can be used again once Reset succeeds. The device also reports this after a failed
// Reset, even when the driver itself answers D3D_OK. Present folds it into D3DERR_DEVICELOST, so
// only TestCooperativeLevel tells the two apart.
#define D3DERR_DEVICENOTRESET MAKE_D3DHRESULT(2153)
#define D3DERR_NOTAVAILABLE MAKE_D3DHRESULT(2154)
#define D3DERR_OUTOFVIDEOMEMORY MAKE_D3DHRESULT(380)
#define D3DERR_INVALIDDEVICE MAKE_D3DHRESULT(2155)
// The device's general refusal: a null output pointer, a swap chain or back buffer index other
// than 0, Present inside a scene, or Reset while default-pool objects are still held.
#define D3DERR_INVALIDCALL MAKE_D3DHRESULT(2156)
#define D3DERR_DRIVERINVALIDCALL MAKE_D3DHRESULT(2157)
#define D3DERR_WASSTILLDRAWING MAKE_D3DHRESULT(540)
// A success code: the texture was made, but without generated mip levels. As 0x0876086F it passes
// SUCCEEDED(), so only an explicit comparison notices it.
#define D3DOK_NOAUTOGEN MAKE_D3DSTATUS(2159)

// ---------------------------------------------------------------------------
// 2. Interface ids and pointer names
// ---------------------------------------------------------------------------
DEFINE_GUID(IID_IDirect3D9, 0x81bdcbca, 0x64d4, 0x426d, 0xae, 0x8d, 0xad, 0x01, 0x47, 0xf4, 0x27, 0x5c);
// The device's QueryInterface answers to this id and to IID_IUnknown; other ids get E_NOINTERFACE
// and a null pointer.
DEFINE_GUID(IID_IDirect3DDevice9, 0xd0223b96, 0xbf7a, 0x43fd, 0x92, 0xbd, 0xa4, 0x3b, 0x0d, 0x82, 0xb9, 0xeb);
DEFINE_GUID(IID_IDirect3DResource9, 0x05eec05d, 0x8f7d, 0x4362, 0xb9, 0x99, 0xd1, 0xba, 0xf3, 0x57, 0xc7, 0x04);
DEFINE_GUID(IID_IDirect3DBaseTexture9, 0x580ca87e, 0x1d3c, 0x4d54, 0x99, 0x1d, 0xb7, 0xd3, 0xe3, 0xc2, 0x98, 0xce);
DEFINE_GUID(IID_IDirect3DTexture9, 0x85c31227, 0x3de5, 0x4f00, 0x9b, 0x3a, 0xf1, 0x1a, 0xc3, 0x8c, 0x18, 0xb5);
DEFINE_GUID(IID_IDirect3DSurface9, 0x0cfbaf3a, 0x9ff6, 0x429a, 0x99, 0xb3, 0xa2, 0x79, 0x6a, 0xf8, 0xb8, 0x9b);
DEFINE_GUID(IID_IDirect3DVertexBuffer9, 0xb64bb1b5, 0xfd70, 0x4df6, 0xbf, 0x91, 0x19, 0xd0, 0xa1, 0x24, 0x55, 0xe3);
DEFINE_GUID(IID_IDirect3DIndexBuffer9, 0x7c9dd65e, 0xd3f7, 0x4529, 0xac, 0xee, 0x78, 0x58, 0x30, 0xac, 0xde, 0x35);
DEFINE_GUID(IID_IDirect3DVertexDeclaration9, 0xdd13c59c, 0x36fa, 0x4098, 0xa8, 0xfb, 0xc7, 0xed, 0x39, 0xdc, 0x85, 0x46);
DEFINE_GUID(IID_IDirect3DVertexShader9, 0xefc5557e, 0x6265, 0x4613, 0x8a, 0x94, 0x43, 0x85, 0x78, 0x89, 0xeb, 0x36);
DEFINE_GUID(IID_IDirect3DPixelShader9, 0x6d3bdbdc, 0x5b02, 0x4415, 0xb8, 0x52, 0xce, 0x5e, 0x8b, 0xcc, 0xb2, 0x89);
DEFINE_GUID(IID_IDirect3DStateBlock9, 0xb07c4fe5, 0x310d, 0x4ba8, 0xa2, 0x3c, 0x4f, 0x0f, 0x20, 0x6f, 0x21, 0x8b);
DEFINE_GUID(IID_IDirect3DSwapChain9, 0x794950f2, 0xadfc, 0x458a, 0x90, 0x5e, 0x10, 0xa1, 0x0b, 0x0b, 0x50, 0x3b);

// The interfaces name each other in both directions (CreateDevice hands out a device, GetDirect3D
// hands back the creator), so the names must exist before the first definition.
struct IDirect3D9;
struct IDirect3DDevice9;
struct IDirect3DResource9;
struct IDirect3DBaseTexture9;
struct IDirect3DTexture9;
struct IDirect3DSurface9;
struct IDirect3DVertexBuffer9;
struct IDirect3DIndexBuffer9;
struct IDirect3DVertexDeclaration9;
struct IDirect3DVertexShader9;
struct IDirect3DPixelShader9;
struct IDirect3DStateBlock9;
struct IDirect3DSwapChain9;

// Both names of each pair are the same raw pointer type. They hold no reference, so AddRef and
// Release remain the job of whoever stores one.
typedef IDirect3D9 *LPDIRECT3D9, *PDIRECT3D9;
typedef IDirect3DDevice9 *LPDIRECT3DDEVICE9, *PDIRECT3DDEVICE9;
typedef IDirect3DResource9 *LPDIRECT3DRESOURCE9, *PDIRECT3DRESOURCE9;
typedef IDirect3DBaseTexture9 *LPDIRECT3DBASETEXTURE9, *PDIRECT3DBASETEXTURE9;
typedef IDirect3DTexture9 *LPDIRECT3DTEXTURE9, *PDIRECT3DTEXTURE9;
typedef IDirect3DSurface9 *LPDIRECT3DSURFACE9, *PDIRECT3DSURFACE9;
typedef IDirect3DVertexBuffer9 *LPDIRECT3DVERTEXBUFFER9, *PDIRECT3DVERTEXBUFFER9;
typedef IDirect3DIndexBuffer9 *LPDIRECT3DINDEXBUFFER9, *PDIRECT3DINDEXBUFFER9;
typedef IDirect3DVertexDeclaration9 *LPDIRECT3DVERTEXDECLARATION9, *PDIRECT3DVERTEXDECLARATION9;
typedef IDirect3DVertexShader9 *LPDIRECT3DVERTEXSHADER9, *PDIRECT3DVERTEXSHADER9;
typedef IDirect3DPixelShader9 *LPDIRECT3DPIXELSHADER9, *PDIRECT3DPIXELSHADER9;
typedef IDirect3DStateBlock9 *LPDIRECT3DSTATEBLOCK9, *PDIRECT3DSTATEBLOCK9;
typedef IDirect3DSwapChain9 *LPDIRECT3DSWAPCHAIN9, *PDIRECT3DSWAPCHAIN9;

struct _RGNDATA;  // dirty regions are never passed; only the null pointer

// ---------------------------------------------------------------------------
// 3. IDirect3D9
// ---------------------------------------------------------------------------
struct IDirect3D9 : public IUnknown {
  // Adapter arguments below are ordinals from 0 to this count minus 1.
  virtual UINT WINAPI GetAdapterCount() = 0;
  virtual HRESULT WINAPI GetAdapterIdentifier(UINT Adapter, DWORD Flags, D3DADAPTER_IDENTIFIER9* pIdentifier) = 0;
  // Modes are counted per format. The result bounds the Mode argument of EnumAdapterModes only
  // when both calls pass the same adapter and format: a count of 12 allows Mode 0 to 11.
  virtual UINT WINAPI GetAdapterModeCount(UINT Adapter, D3DFORMAT Format) = 0;
  virtual HRESULT WINAPI EnumAdapterModes(UINT Adapter, D3DFORMAT Format, UINT Mode, D3DDISPLAYMODE* pMode) = 0;
  virtual HRESULT WINAPI GetAdapterDisplayMode(UINT Adapter, D3DDISPLAYMODE* pMode) = 0;
  // Asks about a pairing of display and back buffer format. The answer can differ between windowed
  // and full screen, so bWindowed must match the presentation parameters used later.
  virtual HRESULT WINAPI CheckDeviceType(UINT Adapter, D3DDEVTYPE DevType, D3DFORMAT AdapterFormat,
                                         D3DFORMAT BackBufferFormat, BOOL bWindowed) = 0;
  // One question is the whole combination: whether CheckFormat works as this resource type with
  // this usage while the display runs in AdapterFormat. A yes for a plain texture says nothing
  // about the same format as a render target.
  virtual HRESULT WINAPI CheckDeviceFormat(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT AdapterFormat, DWORD Usage,
                                           D3DRESOURCETYPE RType, D3DFORMAT CheckFormat) = 0;
  // On success *pQualityLevels receives a count, so usable quality values run from 0 to one less:
  // with 4 levels the highest is 3. The pointer may be null when only support matters.
  virtual HRESULT WINAPI CheckDeviceMultiSampleType(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT SurfaceFormat,
                                                    BOOL Windowed, D3DMULTISAMPLE_TYPE MultiSampleType,
                                                    DWORD* pQualityLevels) = 0;
  // Both formats may pass CheckDeviceFormat alone and still not work together, so the pair needs
  // this test before they are bound at the same time.
  virtual HRESULT WINAPI CheckDepthStencilMatch(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT AdapterFormat,
                                                D3DFORMAT RenderTargetFormat, D3DFORMAT DepthStencilFormat) = 0;
  virtual HRESULT WINAPI CheckDeviceFormatConversion(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT SourceFormat,
                                                     D3DFORMAT TargetFormat) = 0;
  virtual HRESULT WINAPI GetDeviceCaps(UINT Adapter, D3DDEVTYPE DeviceType, D3DCAPS9* pCaps) = 0;
  // The parameters are read and written: fields left for the runtime to choose, such as a zero
  // back buffer size in windowed mode, come back filled in. The returned device carries one
  // reference that the caller must release, and the device itself holds a reference to this
  // object.
  virtual HRESULT WINAPI CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow, DWORD BehaviorFlags,
                                      D3DPRESENT_PARAMETERS* pPresentationParameters,
                                      IDirect3DDevice9** ppReturnedDeviceInterface) = 0;
};

// Creates the Direct3D object; null when `SDKVersion` is not D3D_SDK_VERSION
// or when no Direct3D driver is available.
IDirect3D9* WINAPI Direct3DCreate9(UINT SDKVersion);

// ---------------------------------------------------------------------------
// 4. IDirect3DDevice9
// ---------------------------------------------------------------------------
struct IDirect3DDevice9 : public IUnknown {
  // Device, caps, presentation
  virtual HRESULT WINAPI TestCooperativeLevel() = 0;
  // A rough figure in bytes, useful for choosing a texture budget but not for exact accounting.
  // The device answers 0 once it has been destroyed.
  virtual UINT WINAPI GetAvailableTextureMem() = 0;
  virtual HRESULT WINAPI EvictManagedResources() = 0;
  // The pointer comes back with a reference added, as with the other Get calls that return an
  // interface; a caller that forgets to release it keeps the object alive.
  virtual HRESULT WINAPI GetDirect3D(IDirect3D9** ppD3D9) = 0;
  virtual HRESULT WINAPI GetDeviceCaps(D3DCAPS9* pCaps) = 0;
  virtual HRESULT WINAPI GetDisplayMode(UINT iSwapChain, D3DDISPLAYMODE* pMode) = 0;
  virtual HRESULT WINAPI GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* pParameters) = 0;
  // The hot spot is in pixels of the bitmap and must lie inside it. The device accepts only its
  // own D3DFMT_A8R8G8B8 surfaces and copies the pixels, so the surface can be released afterwards.
  virtual HRESULT WINAPI SetCursorProperties(UINT XHotSpot, UINT YHotSpot, IDirect3DSurface9* pCursorBitmap) = 0;
  virtual void WINAPI SetCursorPosition(int X, int Y, DWORD Flags) = 0;
  // Returns the previous visibility, not a success code, so FALSE on the first ShowCursor(TRUE) is
  // normal.
  virtual BOOL WINAPI ShowCursor(BOOL bShow) = 0;
  // The device refuses this even for index 0, with D3DERR_NOTAVAILABLE and a null pointer. Callers
  // go through the device's own Present, GetBackBuffer and GetDisplayMode.
  virtual HRESULT WINAPI GetSwapChain(UINT iSwapChain, IDirect3DSwapChain9** pSwapChain) = 0;
  virtual UINT WINAPI GetNumberOfSwapChains() = 0;
  // Default-pool resources and fetched swap chain surfaces must be released first. Success puts
  // the state back to its defaults, so render states, textures and shaders have to be set again
  // before drawing.
  virtual HRESULT WINAPI Reset(D3DPRESENT_PARAMETERS* pPresentationParameters) = 0;
  // Must come after EndScene. Null rectangles mean the whole source and the whole client area, and
  // a null override means the swap chain's own window.
  virtual HRESULT WINAPI Present(const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindowOverride,
                                 const _RGNDATA* pDirtyRegion) = 0;
  // Adds a public reference to the surface. Holding it makes a later Reset fail, so it should be
  // released as soon as the work with it is done.
  virtual HRESULT WINAPI GetBackBuffer(UINT iSwapChain, UINT iBackBuffer, D3DBACKBUFFER_TYPE Type,
                                       IDirect3DSurface9** ppBackBuffer) = 0;

  // Resource creation
  virtual HRESULT WINAPI CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format,
                                       D3DPOOL Pool, IDirect3DTexture9** ppTexture, HANDLE* pSharedHandle) = 0;
  // Length is in bytes, not vertices: 100 vertices of 32 bytes need 3200. FVF is 0 for a buffer
  // whose layout is described by a vertex declaration instead.
  virtual HRESULT WINAPI CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool,
                                            IDirect3DVertexBuffer9** ppVertexBuffer, HANDLE* pSharedHandle) = 0;
  // Length is in bytes and Format fixes the index width: 600 indices take 1200 bytes as
  // D3DFMT_INDEX16 and 2400 as D3DFMT_INDEX32.
  virtual HRESULT WINAPI CreateIndexBuffer(UINT Length, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                           IDirect3DIndexBuffer9** ppIndexBuffer, HANDLE* pSharedHandle) = 0;
  // The new surface is not bound; SetRenderTarget does that. Its multisample type and quality must
  // match those of the depth surface used with it.
  virtual HRESULT WINAPI CreateRenderTarget(UINT Width, UINT Height, D3DFORMAT Format,
                                            D3DMULTISAMPLE_TYPE MultiSample, DWORD MultisampleQuality,
                                            BOOL Lockable, IDirect3DSurface9** ppSurface, HANDLE* pSharedHandle) = 0;
  virtual HRESULT WINAPI CreateDepthStencilSurface(UINT Width, UINT Height, D3DFORMAT Format,
                                                   D3DMULTISAMPLE_TYPE MultiSample, DWORD MultisampleQuality,
                                                   BOOL Discard, IDirect3DSurface9** ppSurface,
                                                   HANDLE* pSharedHandle) = 0;
  virtual HRESULT WINAPI CreateOffscreenPlainSurface(UINT Width, UINT Height, D3DFORMAT Format, D3DPOOL Pool,
                                                     IDirect3DSurface9** ppSurface, HANDLE* pSharedHandle) = 0;
  // Copies a render target (the back buffer included) into a system-memory
  // surface of the same size and format.
  virtual HRESULT WINAPI GetRenderTargetData(IDirect3DSurface9* pRenderTarget, IDirect3DSurface9* pDestSurface) = 0;
  // System memory to the default pool: a rectangle of a surface, or every
  // level of a texture.
  virtual HRESULT WINAPI UpdateSurface(IDirect3DSurface9* pSourceSurface, const RECT* pSourceRect,
                                       IDirect3DSurface9* pDestinationSurface, const POINT* pDestPoint) = 0;
  // Source in system memory, destination in the default pool, with matching formats. The copy is
  // driven by the source's dirty regions, which locking and AddDirtyRect mark.
  virtual HRESULT WINAPI UpdateTexture(IDirect3DBaseTexture9* pSourceTexture,
                                       IDirect3DBaseTexture9* pDestinationTexture) = 0;
  // Default-pool copies with scaling, and fills of a rectangle.
  virtual HRESULT WINAPI StretchRect(IDirect3DSurface9* pSourceSurface, const RECT* pSourceRect,
                                     IDirect3DSurface9* pDestSurface, const RECT* pDestRect,
                                     D3DTEXTUREFILTERTYPE Filter) = 0;
  virtual HRESULT WINAPI ColorFill(IDirect3DSurface9* pSurface, const RECT* pRect, D3DCOLOR color) = 0;
  // Index 0 must always have a target, while null at a higher index switches that target off.
  // Setting index 0 also resets the viewport to the full size of the new target, so SetViewport
  // belongs after this call.
  virtual HRESULT WINAPI SetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9* pRenderTarget) = 0;
  virtual HRESULT WINAPI GetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9** ppRenderTarget) = 0;
  // Null unbinds the depth buffer. The surface must be at least as large as the render target used
  // with it.
  virtual HRESULT WINAPI SetDepthStencilSurface(IDirect3DSurface9* pNewZStencil) = 0;
  // With nothing bound the result is D3DERR_NOTFOUND, an ordinary answer for a device made without
  // an automatic depth buffer.
  virtual HRESULT WINAPI GetDepthStencilSurface(IDirect3DSurface9** ppZStencilSurface) = 0;

  // Scenes and clears
  virtual HRESULT WINAPI BeginScene() = 0;
  // Pairs with BeginScene; the device rejects Present while a scene is open.
  virtual HRESULT WINAPI EndScene() = 0;
  // Count 0 goes with a null pRects and clears the whole viewport rather than the whole target.
  // Flags choose among colour, depth and stencil; Z and Stencil matter only when their flag is
  // set.
  virtual HRESULT WINAPI Clear(DWORD Count, const D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z,
                               DWORD Stencil) = 0;

  // Fixed-function state
  virtual HRESULT WINAPI SetTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix) = 0;
  virtual HRESULT WINAPI GetTransform(D3DTRANSFORMSTATETYPE State, D3DMATRIX* pMatrix) = 0;
  virtual HRESULT WINAPI SetViewport(const D3DVIEWPORT9* pViewport) = 0;
  virtual HRESULT WINAPI GetViewport(D3DVIEWPORT9* pViewport) = 0;
  virtual HRESULT WINAPI SetMaterial(const D3DMATERIAL9* pMaterial) = 0;
  virtual HRESULT WINAPI GetMaterial(D3DMATERIAL9* pMaterial) = 0;
  // Stores the light's description without switching it on; LightEnable does that separately for
  // the same index.
  virtual HRESULT WINAPI SetLight(DWORD Index, const D3DLIGHT9* pLight) = 0;
  virtual HRESULT WINAPI GetLight(DWORD Index, D3DLIGHT9* pLight) = 0;
  virtual HRESULT WINAPI LightEnable(DWORD Index, BOOL Enable) = 0;
  virtual HRESULT WINAPI GetLightEnable(DWORD Index, BOOL* pEnable) = 0;
  // Every value travels as a DWORD. States that are floats, such as fog start, expect the bit
  // pattern and not a converted integer: 1.0f is passed as 0x3F800000.
  virtual HRESULT WINAPI SetRenderState(D3DRENDERSTATETYPE State, DWORD Value) = 0;
  virtual HRESULT WINAPI GetRenderState(D3DRENDERSTATETYPE State, DWORD* pValue) = 0;
  // Null unbinds the stage. A bound texture outlives the program's last Release, because the
  // binding holds an internal reference to it.
  virtual HRESULT WINAPI SetTexture(DWORD Stage, IDirect3DBaseTexture9* pTexture) = 0;
  // Adds a public reference. For a texture kept alive only by its binding, this raises the public
  // count from 0 to 1 and takes a device reference again.
  virtual HRESULT WINAPI GetTexture(DWORD Stage, IDirect3DBaseTexture9** ppTexture) = 0;
  virtual HRESULT WINAPI SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value) = 0;
  virtual HRESULT WINAPI GetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD* pValue) = 0;
  // Filtering and addressing belong to the sampler, not to the texture, so they stay in force when
  // another texture is bound to the same number.
  virtual HRESULT WINAPI SetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD Value) = 0;
  virtual HRESULT WINAPI GetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD* pValue) = 0;
  virtual HRESULT WINAPI ValidateDevice(DWORD* pNumPasses) = 0;
  // Has no effect on drawing until D3DRS_SCISSORTESTENABLE is on.
  virtual HRESULT WINAPI SetScissorRect(const RECT* pRect) = 0;
  virtual HRESULT WINAPI GetScissorRect(RECT* pRect) = 0;

  // State blocks
  virtual HRESULT WINAPI CreateStateBlock(D3DSTATEBLOCKTYPE Type, IDirect3DStateBlock9** ppSB) = 0;
  // From here to EndStateBlock the state-setting calls are recorded into the block instead of
  // changing the device. Recordings cannot be nested.
  virtual HRESULT WINAPI BeginStateBlock() = 0;
  virtual HRESULT WINAPI EndStateBlock(IDirect3DStateBlock9** ppSB) = 0;

  // Drawing
  virtual HRESULT WINAPI DrawPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex, UINT PrimitiveCount) = 0;
  // BaseVertexIndex is added to each index read: with a base of 100, index 3 fetches vertex 103.
  // MinVertexIndex and NumVertices describe the range before that addition. primCount counts
  // primitives, so 2 triangles of a list read 6 indices from startIndex on.
  virtual HRESULT WINAPI DrawIndexedPrimitive(D3DPRIMITIVETYPE PrimitiveType, INT BaseVertexIndex, UINT MinVertexIndex,
                                              UINT NumVertices, UINT startIndex, UINT primCount) = 0;
  // Vertices come straight from program memory, which may be reused on return. The call leaves
  // stream 0 unset, so SetStreamSource is needed before the next buffered draw.
  virtual HRESULT WINAPI DrawPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT PrimitiveCount,
                                         const void* pVertexStreamZeroData, UINT VertexStreamZeroStride) = 0;
  // Clears the index buffer binding as well as stream 0, so both must be set again before
  // DrawIndexedPrimitive.
  virtual HRESULT WINAPI DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT MinVertexIndex,
                                                UINT NumVertices, UINT PrimitiveCount, const void* pIndexData,
                                                D3DFORMAT IndexDataFormat, const void* pVertexStreamZeroData,
                                                UINT VertexStreamZeroStride) = 0;

  // Vertex input
  virtual HRESULT WINAPI CreateVertexDeclaration(const D3DVERTEXELEMENT9* pVertexElements,
                                                 IDirect3DVertexDeclaration9** ppDecl) = 0;
  // Shares one slot with SetFVF: whichever is called last decides how the vertex streams are read.
  virtual HRESULT WINAPI SetVertexDeclaration(IDirect3DVertexDeclaration9* pDecl) = 0;
  virtual HRESULT WINAPI GetVertexDeclaration(IDirect3DVertexDeclaration9** ppDecl) = 0;
  virtual HRESULT WINAPI SetFVF(DWORD FVF) = 0;
  virtual HRESULT WINAPI GetFVF(DWORD* pFVF) = 0;
  // Vertex n starts at OffsetInBytes + n * Stride: with offset 64 and stride 32, vertex 3 is at
  // byte 160.
  virtual HRESULT WINAPI SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9* pStreamData, UINT OffsetInBytes,
                                         UINT Stride) = 0;
  virtual HRESULT WINAPI GetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9** ppStreamData,
                                         UINT* pOffsetInBytes, UINT* pStride) = 0;
  virtual HRESULT WINAPI SetIndices(IDirect3DIndexBuffer9* pIndexData) = 0;
  virtual HRESULT WINAPI GetIndices(IDirect3DIndexBuffer9** ppIndexData) = 0;

  // Shaders and their constant registers
  virtual HRESULT WINAPI CreateVertexShader(const DWORD* pFunction, IDirect3DVertexShader9** ppShader) = 0;
  // Null returns vertex processing to the fixed-function pipeline, where SetTransform and the
  // lights count again.
  virtual HRESULT WINAPI SetVertexShader(IDirect3DVertexShader9* pShader) = 0;
  virtual HRESULT WINAPI GetVertexShader(IDirect3DVertexShader9** ppShader) = 0;
  // Counts are in registers of four floats. StartRegister 4 with a count of 4 reads 16 floats and
  // fills c4 to c7, room for one 4x4 matrix.
  virtual HRESULT WINAPI SetVertexShaderConstantF(UINT StartRegister, const float* pConstantData,
                                                  UINT Vector4fCount) = 0;
  virtual HRESULT WINAPI GetVertexShaderConstantF(UINT StartRegister, float* pConstantData, UINT Vector4fCount) = 0;
  // Integer registers also hold four values each, so the array needs 4 * Vector4iCount ints.
  virtual HRESULT WINAPI SetVertexShaderConstantI(UINT StartRegister, const int* pConstantData, UINT Vector4iCount) = 0;
  virtual HRESULT WINAPI GetVertexShaderConstantI(UINT StartRegister, int* pConstantData, UINT Vector4iCount) = 0;
  // Unlike the float and integer forms, a boolean register holds a single BOOL, so BoolCount
  // equals the array length.
  virtual HRESULT WINAPI SetVertexShaderConstantB(UINT StartRegister, const BOOL* pConstantData, UINT BoolCount) = 0;
  virtual HRESULT WINAPI GetVertexShaderConstantB(UINT StartRegister, BOOL* pConstantData, UINT BoolCount) = 0;
  virtual HRESULT WINAPI CreatePixelShader(const DWORD* pFunction, IDirect3DPixelShader9** ppShader) = 0;
  virtual HRESULT WINAPI SetPixelShader(IDirect3DPixelShader9* pShader) = 0;
  virtual HRESULT WINAPI GetPixelShader(IDirect3DPixelShader9** ppShader) = 0;
  // Pixel shader constants are a separate register set: writing c0 here leaves the vertex shader's
  // c0 alone.
  virtual HRESULT WINAPI SetPixelShaderConstantF(UINT StartRegister, const float* pConstantData,
                                                 UINT Vector4fCount) = 0;
  virtual HRESULT WINAPI GetPixelShaderConstantF(UINT StartRegister, float* pConstantData, UINT Vector4fCount) = 0;
  virtual HRESULT WINAPI SetPixelShaderConstantI(UINT StartRegister, const int* pConstantData, UINT Vector4iCount) = 0;
  virtual HRESULT WINAPI GetPixelShaderConstantI(UINT StartRegister, int* pConstantData, UINT Vector4iCount) = 0;
  virtual HRESULT WINAPI SetPixelShaderConstantB(UINT StartRegister, const BOOL* pConstantData, UINT BoolCount) = 0;
  virtual HRESULT WINAPI GetPixelShaderConstantB(UINT StartRegister, BOOL* pConstantData, UINT BoolCount) = 0;
};

// ---------------------------------------------------------------------------
// 5. Resources: resource, base texture, texture, surface, buffers
// ---------------------------------------------------------------------------
struct IDirect3DResource9 : public IUnknown {
  // The device comes back with a reference added, which the caller must release.
  virtual HRESULT WINAPI GetDevice(IDirect3DDevice9** ppDevice) = 0;
  virtual DWORD WINAPI SetPriority(DWORD PriorityNew) = 0;
  virtual DWORD WINAPI GetPriority() = 0;
  virtual void WINAPI PreLoad() = 0;
  // Tells which derived interface a resource pointer may be cast to, for instance D3DRTYPE_TEXTURE
  // for IDirect3DTexture9.
  virtual D3DRESOURCETYPE WINAPI GetType() = 0;
};

struct IDirect3DBaseTexture9 : public IDirect3DResource9 {
  // Returns the previous value. Level 0 is the largest, so a higher number drops detail; only
  // managed textures honour it.
  virtual DWORD WINAPI SetLOD(DWORD LODNew) = 0;
  virtual DWORD WINAPI GetLOD() = 0;
  virtual DWORD WINAPI GetLevelCount() = 0;
  // Textures made with D3DUSAGE_AUTOGENMIPMAP: the filter of the generated
  // levels, and generating them now.
  virtual HRESULT WINAPI SetAutoGenFilterType(D3DTEXTUREFILTERTYPE FilterType) = 0;
  virtual D3DTEXTUREFILTERTYPE WINAPI GetAutoGenFilterType() = 0;
  virtual void WINAPI GenerateMipSubLevels() = 0;
};

struct IDirect3DTexture9 : public IDirect3DBaseTexture9 {
  // Each level halves both sides and stops at 1: level 7 of a 256x64 texture is 2x1.
  virtual HRESULT WINAPI GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc) = 0;
  // The level surface comes with its own public reference and must be released separately from the
  // texture.
  virtual HRESULT WINAPI GetSurfaceLevel(UINT Level, IDirect3DSurface9** ppSurfaceLevel) = 0;
  // Row y starts at pBits + y * Pitch. Pitch can exceed the width in bytes, so rows must not be
  // treated as contiguous. A null pRect locks the whole level.
  virtual HRESULT WINAPI LockRect(UINT Level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) = 0;
  virtual HRESULT WINAPI UnlockRect(UINT Level) = 0;
  virtual HRESULT WINAPI AddDirtyRect(const RECT* pDirtyRect) = 0;
};

struct IDirect3DSurface9 : public IDirect3DResource9 {
  // Behaves like QueryInterface on the owner, which is a texture for a level surface; success adds
  // a reference to what is returned.
  virtual HRESULT WINAPI GetContainer(REFIID riid, void** ppContainer) = 0;
  virtual HRESULT WINAPI GetDesc(D3DSURFACE_DESC* pDesc) = 0;
  virtual HRESULT WINAPI LockRect(D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) = 0;
  virtual HRESULT WINAPI UnlockRect() = 0;
};

struct IDirect3DVertexBuffer9 : public IDirect3DResource9 {
  // Offset and size are in bytes; 0 for both locks the whole buffer. The pointer is valid only
  // until Unlock.
  virtual HRESULT WINAPI Lock(UINT OffsetToLock, UINT SizeToLock, void** ppbData, DWORD Flags) = 0;
  virtual HRESULT WINAPI Unlock() = 0;
  virtual HRESULT WINAPI GetDesc(D3DVERTEXBUFFER_DESC* pDesc) = 0;
};

struct IDirect3DIndexBuffer9 : public IDirect3DResource9 {
  virtual HRESULT WINAPI Lock(UINT OffsetToLock, UINT SizeToLock, void** ppbData, DWORD Flags) = 0;
  virtual HRESULT WINAPI Unlock() = 0;
  virtual HRESULT WINAPI GetDesc(D3DINDEXBUFFER_DESC* pDesc) = 0;
};

// ---------------------------------------------------------------------------
// 6. Declarations, shaders, state blocks, swap chains
// ---------------------------------------------------------------------------
struct IDirect3DVertexDeclaration9 : public IUnknown {
  virtual HRESULT WINAPI GetDevice(IDirect3DDevice9** ppDevice) = 0;
  // Copies the elements, end record included, and sets *pNumElements to their
  // count; with a null pElement only the count is returned.
  virtual HRESULT WINAPI GetDeclaration(D3DVERTEXELEMENT9* pElement, UINT* pNumElements) = 0;
};

struct IDirect3DVertexShader9 : public IUnknown {
  virtual HRESULT WINAPI GetDevice(IDirect3DDevice9** ppDevice) = 0;
  // Call with a null pData to get the size in bytes, then again with a buffer of that size to get
  // the shader code.
  virtual HRESULT WINAPI GetFunction(void* pData, UINT* pSizeOfData) = 0;
};

struct IDirect3DPixelShader9 : public IUnknown {
  virtual HRESULT WINAPI GetDevice(IDirect3DDevice9** ppDevice) = 0;
  virtual HRESULT WINAPI GetFunction(void* pData, UINT* pSizeOfData) = 0;
};

struct IDirect3DStateBlock9 : public IUnknown {
  virtual HRESULT WINAPI GetDevice(IDirect3DDevice9** ppDevice) = 0;
  // Refreshes the values of the states the block already covers; it never widens the set chosen
  // when the block was made.
  virtual HRESULT WINAPI Capture() = 0;
  virtual HRESULT WINAPI Apply() = 0;
};

struct IDirect3DSwapChain9 : public IUnknown {
  virtual HRESULT WINAPI Present(const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindowOverride,
                                 const _RGNDATA* pDirtyRegion, DWORD dwFlags) = 0;
  virtual HRESULT WINAPI GetBackBuffer(UINT iBackBuffer, D3DBACKBUFFER_TYPE Type,
                                       IDirect3DSurface9** ppBackBuffer) = 0;
  virtual HRESULT WINAPI GetDisplayMode(D3DDISPLAYMODE* pMode) = 0;
  virtual HRESULT WINAPI GetDevice(IDirect3DDevice9** ppDevice) = 0;
  // Gives the parameters in force, so values the runtime chose appear here instead of the zeros
  // that were requested.
  virtual HRESULT WINAPI GetPresentParameters(D3DPRESENT_PARAMETERS* pPresentationParameters) = 0;
};
