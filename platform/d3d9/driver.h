// The Direct3D 9 driver contract: what the front (platform/d3d9/) asks of
// the graphics backend.
//
// The front owns every piece of Direct3D semantics: validation, reference
// counts, the state shadow, state blocks, pools and locks, loss sequencing.
// A driver answers adapter questions and turns a stream of state *changes*,
// resource uploads and draws into pixels. It never sees a COM object.
//
//   Driver        one per IDirect3D9 object: adapters, modes, caps, the
//                 Check* answers, device creation.
//   DeviceDriver  one per device: swap chain, resources (opaque ids),
//                 state changes, draws, clears, present, loss.
//
// State: right after CreateDevice and after every successful Reset the
// driver holds Direct3D 9's defaults (state_defaults.h) with no texture,
// stream, declaration or shader bound, constant registers zero and the
// viewport covering the back buffer. From then on the front sends only
// values that differ from what the driver already has.
//
// Pixels in resource uploads use Direct3D's layout: row 0 is the top row,
// rows `pitch` bytes apart, texel bytes as the D3DFORMAT defines them.
//
// Drivers are picked by name (PLATFORM_D3D_DRIVER: "gl" default,
// "scripted", "none"); see driver_table.cpp.
#pragma once

#include <d3d9.h>

#include <cstdint>

#include "platform/backends/host.h"
#include <memory>
#include <string>
#include <vector>

namespace platform::d3d9 {

// A driver-side object. 0 = none.
using ResourceId = std::uint64_t;
constexpr ResourceId kNoResource = 0;

struct SwapChainDesc {
  HWND window = nullptr;  // device window: hDeviceWindow, else the focus window
  UINT width = 0;         // never 0: the front fills windowed sizes from the client area
  UINT height = 0;
  D3DFORMAT format = D3DFMT_UNKNOWN;  // never UNKNOWN: windowed UNKNOWN becomes the desktop format
  D3DMULTISAMPLE_TYPE multiSampleType = D3DMULTISAMPLE_NONE;
  DWORD multiSampleQuality = 0;
  bool windowed = true;
  bool autoDepthStencil = false;
  D3DFORMAT depthStencilFormat = D3DFMT_UNKNOWN;
  UINT refreshRate = 0;  // full screen only; 0 = the adapter's default
  UINT presentationInterval = D3DPRESENT_INTERVAL_DEFAULT;
};

// What a driver may ask of the windows its device uses. The front answers
// (it owns the window objects): a driver never reaches the window system
// itself.
class DeviceWindows {
 public:
  virtual ~DeviceWindows() = default;
  // The host window behind a top-level window (or a child's root);
  // kNoWindow for a stale handle.
  virtual host::WindowId HostWindow(HWND window) const = 0;
  // A full-screen device cannot keep its display while this holds: its
  // window is minimised or the application has lost the focus.
  virtual bool CannotHoldDisplay(HWND window) const = 0;
  // The window (or a child's root) is minimised in the front's eyes.
  virtual bool Minimized(HWND window) const = 0;
  // The host has moved the window (full screen on or off): the front adopts
  // the new bounds and sends its messages. `topmost` as HWND_TOPMOST does.
  virtual void AdoptHostBounds(HWND window, bool topmost) const = 0;
};

struct DeviceDesc {
  const DeviceWindows* windows = nullptr;  // never null; outlives the device
  UINT adapter = 0;
  D3DDEVTYPE deviceType = D3DDEVTYPE_HAL;
  HWND focusWindow = nullptr;
  DWORD behaviorFlags = 0;
  SwapChainDesc swapChain;
};

// What a swap chain is made of, as the driver names it.
struct SwapChainSurfaces {
  ResourceId backBuffer = kNoResource;
  ResourceId depthStencil = kNoResource;  // kNoResource without an auto depth-stencil
};

struct TextureDesc {
  UINT width = 0;
  UINT height = 0;
  UINT levels = 1;  // already resolved: never 0
  DWORD usage = 0;
  D3DFORMAT format = D3DFMT_UNKNOWN;
  D3DPOOL pool = D3DPOOL_MANAGED;
};

// Render targets and depth-stencil surfaces that are not part of a texture.
struct SurfaceDesc {
  UINT width = 0;
  UINT height = 0;
  DWORD usage = 0;  // D3DUSAGE_RENDERTARGET or D3DUSAGE_DEPTHSTENCIL
  D3DFORMAT format = D3DFMT_UNKNOWN;
  D3DMULTISAMPLE_TYPE multiSampleType = D3DMULTISAMPLE_NONE;
};

struct BufferDesc {
  D3DRESOURCETYPE type = D3DRTYPE_VERTEXBUFFER;  // or D3DRTYPE_INDEXBUFFER
  UINT size = 0;
  DWORD usage = 0;
  D3DFORMAT indexFormat = D3DFMT_UNKNOWN;  // index buffers: INDEX16 / INDEX32
  D3DPOOL pool = D3DPOOL_DEFAULT;
};

enum class ShaderStage { Vertex, Pixel };

// One draw. Buffer draws read the bound streams / index buffer; user-pointer
// draws carry their data, valid only during the call.
struct DrawCall {
  D3DPRIMITIVETYPE primitiveType = D3DPT_TRIANGLELIST;
  UINT primitiveCount = 0;
  UINT vertexCount = 0;  // vertices (indexed: indices) the primitives consume: VerticesForPrimitives
  UINT startVertex = 0;
  bool indexed = false;
  INT baseVertexIndex = 0;
  UINT minVertexIndex = 0;
  UINT numVertices = 0;
  UINT startIndex = 0;
  const void* userVertices = nullptr;  // DrawPrimitiveUP / DrawIndexedPrimitiveUP
  UINT userStride = 0;
  unsigned long long userVertexBytes = 0;  // bytes readable at userVertices
  const void* userIndices = nullptr;
  D3DFORMAT userIndexFormat = D3DFMT_UNKNOWN;
};

// The device cursor image, 0xAARRGGBB, rows top-down.
struct CursorImage {
  UINT width = 0;
  UINT height = 0;
  UINT hotX = 0;
  UINT hotY = 0;
  std::vector<std::uint32_t> pixels;
};

// One surface as the driver names it: a surface, or a level of a texture.
struct SurfaceRef {
  ResourceId id = kNoResource;
  UINT level = 0;
};

class DeviceDriver {
 public:
  virtual ~DeviceDriver() = default;

  // --- Swap chain and loss ------------------------------------------------
  virtual SwapChainSurfaces Surfaces() = 0;
  // Rebuilds the swap chain; on success every state is back at its default
  // and Surfaces() names the new back buffer and depth-stencil.
  virtual HRESULT Reset(const SwapChainDesc& desc) = 0;
  // D3D_OK, D3DERR_DEVICELOST (cannot be reset yet) or D3DERR_DEVICENOTRESET.
  virtual HRESULT CooperativeLevel() = 0;
  // Whole back buffer to the whole client area (null rectangles) unless
  // rectangles are given; honours the presentation interval.
  virtual HRESULT Present(const RECT* source, const RECT* dest, HWND destOverride) = 0;
  virtual HRESULT DisplayMode(D3DDISPLAYMODE* mode) = 0;
  virtual UINT AvailableTextureMemory() = 0;

  // --- Resources ----------------------------------------------------------
  virtual HRESULT CreateTexture(const TextureDesc& desc, ResourceId* id) = 0;
  virtual HRESULT CreateSurface(const SurfaceDesc& desc, ResourceId* id) = 0;
  virtual HRESULT CreateBuffer(const BufferDesc& desc, ResourceId* id) = 0;
  // `elements` ends with its D3DDECL_END record.
  virtual HRESULT CreateVertexDeclaration(const std::vector<D3DVERTEXELEMENT9>& elements, ResourceId* id) = 0;
  // `words`: the shader container D3DX produced (header + SPIR-V).
  virtual HRESULT CreateShader(ShaderStage stage, const std::vector<DWORD>& words, ResourceId* id) = 0;
  virtual void DestroyResource(ResourceId id) = 0;

  // Uploads one texture level (or render-target surface, level 0), or a
  // sub-rectangle of it.
  virtual void UpdateTextureLevel(ResourceId texture, UINT level, const RECT& area, const void* data,
                                  UINT pitch) = 0;
  // `lockFlags`: the lock's D3DLOCK_DISCARD (nothing drawn before may see
  // the new bytes, the rest of the buffer is undefined) and
  // D3DLOCK_NOOVERWRITE (the range is not in use by earlier draws).
  virtual void UpdateBuffer(ResourceId buffer, UINT offset, UINT size, const void* data, DWORD lockFlags) = 0;
  // A D3DUSAGE_AUTOGENMIPMAP texture (created with one level) makes its
  // lower levels from the top one; drivers also do it on their own after
  // an upload of the top level.
  virtual void GenerateMipSubLevels(ResourceId texture) = 0;
  // A managed texture's most detailed level used from now on (SetLOD).
  virtual void SetTextureLod(ResourceId texture, DWORD lod) = 0;
  // Reads back a render target (back buffer, target surface or target
  // texture level) into `data`, `pitch` bytes per row. False if it cannot.
  virtual bool ReadRenderTarget(ResourceId target, UINT level, void* data, UINT pitch) = 0;
  // Copies between two colour surfaces with scaling (rectangles checked by
  // the front; `filter` POINT or LINEAR), and fills a rectangle.
  virtual HRESULT StretchRect(SurfaceRef source, const RECT& sourceRect, SurfaceRef dest, const RECT& destRect,
                              D3DTEXTUREFILTERTYPE filter) = 0;
  virtual HRESULT ColorFill(SurfaceRef target, const RECT& rect, D3DCOLOR color) = 0;

  // --- State changes --------------------------------------------------------
  virtual void SetRenderState(D3DRENDERSTATETYPE state, DWORD value) = 0;
  virtual void SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) = 0;
  // `sampler` 0..15, or D3DDMAPSAMPLER / D3DVERTEXTEXTURESAMPLER0..3.
  virtual void SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) = 0;
  virtual void SetTexture(DWORD sampler, ResourceId texture) = 0;
  virtual void SetStreamSource(UINT stream, ResourceId buffer, UINT offset, UINT stride) = 0;
  virtual void SetIndices(ResourceId buffer) = 0;
  // The vertex layout. The front turns an FVF into a declaration of its
  // own, so a driver only ever binds declarations.
  virtual void SetVertexDeclaration(ResourceId declaration) = 0;
  virtual void SetShader(ShaderStage stage, ResourceId shader) = 0;
  // Writes `count` float4 registers from `start`.
  virtual void SetShaderConstants(ShaderStage stage, UINT start, const float* values, UINT count) = 0;
  // Writes `count` int4 / bool registers from `start`.
  virtual void SetShaderIntConstants(ShaderStage stage, UINT start, const int* values, UINT count) = 0;
  virtual void SetShaderBoolConstants(ShaderStage stage, UINT start, const BOOL* values, UINT count) = 0;
  virtual void SetViewport(const D3DVIEWPORT9& viewport) = 0;
  virtual void SetScissorRect(const RECT& rect) = 0;
  virtual void SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX& matrix) = 0;
  // User clip plane `index` (below the caps' MaxUserClipPlanes) as
  // a, b, c, d: world space for fixed function, clip space under a shader.
  virtual void SetClipPlane(DWORD index, const float* plane) = 0;
  virtual void SetMaterial(const D3DMATERIAL9& material) = 0;
  // Lights by index; a light is enabled only after SetLight gave it a value.
  virtual void SetLight(DWORD index, const D3DLIGHT9& light) = 0;
  virtual void LightEnable(DWORD index, bool enable) = 0;
  virtual void SetRenderTarget(DWORD index, ResourceId surface, UINT level) = 0;
  virtual void SetDepthStencil(ResourceId surface) = 0;

  // --- Frames -------------------------------------------------------------
  virtual HRESULT BeginScene() = 0;
  virtual HRESULT EndScene() = 0;
  virtual HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                        DWORD stencil) = 0;
  virtual HRESULT Draw(const DrawCall& call) = 0;

  // The device's focus window was minimised or the application lost the
  // focus (the front watches the window as Direct3D 9 does): a full-screen
  // device is lost now and gives the desktop its display mode back until a
  // Reset takes the display again. Windowed devices ignore it.
  virtual void FocusLost() {}

  // --- Cursor -------------------------------------------------------------
  virtual HRESULT SetCursorImage(const CursorImage& image) = 0;
  virtual void SetCursorPosition(int x, int y, DWORD flags) = 0;
  virtual void ShowCursor(bool show) = 0;

  // --- Diagnostics --------------------------------------------------------
  // References the driver keeps to its own device; real drivers keep none.
  // The scripted driver uses it to leak a device on demand.
  virtual ULONG HeldDeviceReferences() { return 0; }
};

class Driver {
 public:
  virtual ~Driver() = default;
  virtual const char* Name() const = 0;

  virtual UINT AdapterCount() = 0;
  virtual HRESULT AdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER9* identifier) = 0;
  virtual UINT AdapterModeCount(UINT adapter, D3DFORMAT format) = 0;
  virtual HRESULT EnumAdapterMode(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* out) = 0;
  virtual HRESULT AdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* out) = 0;
  // The front checks creation and draws against MaxTextureWidth/Height,
  // MaxStreamStride and MaxPrimitiveCount (a 0 there means no limit).
  virtual HRESULT DeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) = 0;

  virtual HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                  D3DFORMAT backBufferFormat, BOOL windowed) = 0;
  virtual HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                                    D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) = 0;
  virtual HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT surfaceFormat,
                                             BOOL windowed, D3DMULTISAMPLE_TYPE multiSample,
                                             DWORD* qualityLevels) = 0;
  virtual HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                         D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat) = 0;
  virtual HRESULT CheckDeviceFormatConversion(UINT adapter, D3DDEVTYPE type, D3DFORMAT source,
                                              D3DFORMAT target) = 0;

  // The front has validated `desc` (adapter in range, known device type,
  // window alive, sizes filled in). Full screen switches the display.
  virtual HRESULT CreateDevice(const DeviceDesc& desc, std::unique_ptr<DeviceDriver>* device) = 0;
};

// --- Driver table -------------------------------------------------------
using DriverFactory = std::unique_ptr<Driver> (*)();

// The driver for a new IDirect3D9: the programmatic choice if one is set,
// else PLATFORM_D3D_DRIVER, else "gl". Null for "none", for an unknown name
// and for a driver that cannot start here.
std::unique_ptr<Driver> CreateNamedDriver();

// Programmatic choice (tests): a name from the table, or empty to go back
// to the environment. Kept apart from the table (driver_choice.cpp) so that
// a driver can choose itself without depending on the table that names it.
void SelectDriver(const std::string& name);
std::string SelectedDriver();

std::vector<std::string> DriverNames();

}  // namespace platform::d3d9
