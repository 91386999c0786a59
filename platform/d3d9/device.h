// IDirect3DDevice9: the front's device.
//
// The device owns the state shadow and the swap chain's surfaces, validates
// every call, tracks default-pool resources for Reset, sequences device loss
// and sends its driver only changes. Its implementation is split by concern:
//   device.cpp           lifetime, caps, swap chain, Reset, Present, loss, cursor
//   device_setters.cpp   Set*/Get* of every state, recording into state blocks
//   device_create.cpp    resource creation
//   device_draw.cpp      scenes, Clear, draws, render targets
//   device_copy.cpp      UpdateSurface, UpdateTexture, StretchRect, ColorFill
#pragma once

#include <d3d9.h>

#include <map>
#include <memory>

#include "platform/d3d9/device_state.h"
#include "platform/d3d9/driver.h"
#include "platform/d3d9/resources.h"
#include "platform/d3d9/shaders.h"
#include "platform/d3d9/state_block.h"

namespace platform::d3d9 {

class Direct3D;

// The state setters have two targets: while recording_ is set they write a value and its mask
// entry into that block, otherwise they compare with state_, update it and tell driver_. The state
// getters in device_setters.cpp answer from state_, so they do not show a value that has merely
// been recorded. State blocks use the same path: ApplyBlock replays a block through the setters,
// and CaptureBlock reads state_ back into one.
class Device final : public IDirect3DDevice9 {
 public:
  // Takes over `driver`: the argument is a unique_ptr by value, so the caller has to move it in
  // and no longer owns it.
  Device(Direct3D* direct3d, const D3DDEVICE_CREATION_PARAMETERS& creation, const D3DCAPS9& caps,
         const SwapChainDesc& swapChain, std::unique_ptr<DeviceDriver> driver);

  // --- IUnknown
  HRESULT WINAPI QueryInterface(REFIID riid, void** object) override;
  ULONG WINAPI AddRef() override;
  ULONG WINAPI Release() override;

  // --- Device, caps, presentation (device.cpp)
  HRESULT WINAPI TestCooperativeLevel() override;
  UINT WINAPI GetAvailableTextureMem() override;
  HRESULT WINAPI EvictManagedResources() override;
  HRESULT WINAPI GetDirect3D(IDirect3D9** direct3d) override;
  HRESULT WINAPI GetDeviceCaps(D3DCAPS9* caps) override;
  HRESULT WINAPI GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode) override;
  HRESULT WINAPI GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* parameters) override;
  HRESULT WINAPI SetCursorProperties(UINT hotX, UINT hotY, IDirect3DSurface9* image) override;
  void WINAPI SetCursorPosition(int x, int y, DWORD flags) override;
  BOOL WINAPI ShowCursor(BOOL show) override;
  HRESULT WINAPI GetSwapChain(UINT index, IDirect3DSwapChain9** swapChain) override;
  // The implicit swap chain is the only one; no method of this class adds another, so the count is
  // a constant.
  UINT WINAPI GetNumberOfSwapChains() override { return 1; }
  HRESULT WINAPI Reset(D3DPRESENT_PARAMETERS* parameters) override;
  HRESULT WINAPI Present(const RECT* source, const RECT* dest, HWND destOverride, const _RGNDATA* dirty) override;
  HRESULT WINAPI GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type,
                               IDirect3DSurface9** backBuffer) override;

  // --- Resource creation (device_create.cpp)
  HRESULT WINAPI CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                               IDirect3DTexture9** texture, HANDLE* shared) override;
  HRESULT WINAPI CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                    IDirect3DVertexBuffer9** buffer, HANDLE* shared) override;
  HRESULT WINAPI CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                   IDirect3DIndexBuffer9** buffer, HANDLE* shared) override;
  HRESULT WINAPI CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                    DWORD quality, BOOL lockable, IDirect3DSurface9** surface,
                                    HANDLE* shared) override;
  HRESULT WINAPI CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                           D3DMULTISAMPLE_TYPE multiSample, DWORD quality, BOOL discard,
                                           IDirect3DSurface9** surface, HANDLE* shared) override;
  HRESULT WINAPI CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                             IDirect3DSurface9** surface, HANDLE* shared) override;
  HRESULT WINAPI CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                         IDirect3DVertexDeclaration9** declaration) override;
  HRESULT WINAPI CreateVertexShader(const DWORD* function, IDirect3DVertexShader9** shader) override;
  HRESULT WINAPI CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** shader) override;
  // Defined in device_setters.cpp beside CaptureBlock, which it uses to fill the new block. It
  // yields a block for D3DSBT_ALL and refuses to run while another block is being recorded.
  HRESULT WINAPI CreateStateBlock(D3DSTATEBLOCKTYPE type, IDirect3DStateBlock9** block) override;

  // --- Scenes, clears, draws, render targets (device_draw.cpp)
  HRESULT WINAPI BeginScene() override;
  HRESULT WINAPI EndScene() override;
  HRESULT WINAPI Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                       DWORD stencil) override;
  HRESULT WINAPI DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override;
  HRESULT WINAPI DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertex, UINT minIndex, UINT numVertices,
                                      UINT startIndex, UINT primitiveCount) override;
  HRESULT WINAPI DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices,
                                 UINT stride) override;
  HRESULT WINAPI DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices,
                                        UINT primitiveCount, const void* indices, D3DFORMAT indexFormat,
                                        const void* vertices, UINT stride) override;
  HRESULT WINAPI GetRenderTargetData(IDirect3DSurface9* target, IDirect3DSurface9* dest) override;

  // --- Copies between pools and fills (device_copy.cpp)
  HRESULT WINAPI UpdateSurface(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                               const POINT* destPoint) override;
  HRESULT WINAPI UpdateTexture(IDirect3DBaseTexture9* source, IDirect3DBaseTexture9* dest) override;
  HRESULT WINAPI StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                             const RECT* destRect, D3DTEXTUREFILTERTYPE filter) override;
  HRESULT WINAPI ColorFill(IDirect3DSurface9* surface, const RECT* rect, D3DCOLOR color) override;
  HRESULT WINAPI SetRenderTarget(DWORD index, IDirect3DSurface9* target) override;
  HRESULT WINAPI GetRenderTarget(DWORD index, IDirect3DSurface9** target) override;
  HRESULT WINAPI SetDepthStencilSurface(IDirect3DSurface9* surface) override;
  HRESULT WINAPI GetDepthStencilSurface(IDirect3DSurface9** surface) override;

  // --- States (device_setters.cpp)
  HRESULT WINAPI SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
  HRESULT WINAPI GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
  HRESULT WINAPI SetClipPlane(DWORD index, const float* plane) override;
  HRESULT WINAPI GetClipPlane(DWORD index, float* plane) override;
  HRESULT WINAPI SetViewport(const D3DVIEWPORT9* viewport) override;
  HRESULT WINAPI GetViewport(D3DVIEWPORT9* viewport) override;
  HRESULT WINAPI SetMaterial(const D3DMATERIAL9* material) override;
  HRESULT WINAPI GetMaterial(D3DMATERIAL9* material) override;
  // Lights are kept in a map, so `index` may be sparse and has no upper bound here. The limit on
  // lights applies to enabled ones and is checked in LightEnable.
  HRESULT WINAPI SetLight(DWORD index, const D3DLIGHT9* light) override;
  HRESULT WINAPI GetLight(DWORD index, D3DLIGHT9* light) override;
  HRESULT WINAPI LightEnable(DWORD index, BOOL enable) override;
  HRESULT WINAPI GetLightEnable(DWORD index, BOOL* enable) override;
  HRESULT WINAPI SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
  HRESULT WINAPI GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
  // `stage` is an API sampler number, as in SetSamplerState. Null unbinds; scratch and
  // system-memory textures are refused.
  HRESULT WINAPI SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override;
  HRESULT WINAPI GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) override;
  HRESULT WINAPI SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
  HRESULT WINAPI GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override;
  HRESULT WINAPI SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override;
  HRESULT WINAPI GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) override;
  HRESULT WINAPI ValidateDevice(DWORD* passes) override;
  // The rectangle may be empty and is not checked against the render target, unlike the viewport.
  HRESULT WINAPI SetScissorRect(const RECT* rect) override;
  HRESULT WINAPI GetScissorRect(RECT* rect) override;
  // From a successful call until EndStateBlock, the state setters fill the block and leave the
  // device and the driver as they are. Recordings do not nest: a second call fails and the first
  // recording goes on.
  HRESULT WINAPI BeginStateBlock() override;
  // Passes the recorded block to the caller and switches the setters back to the device. A null
  // `block` fails without ending the recording.
  HRESULT WINAPI EndStateBlock(IDirect3DStateBlock9** block) override;
  HRESULT WINAPI SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) override;
  HRESULT WINAPI GetVertexDeclaration(IDirect3DVertexDeclaration9** declaration) override;
  // Zero unbinds the vertex input. Any other value binds the declaration that DeclarationForFvf
  // gives, and the call fails when there is none.
  HRESULT WINAPI SetFVF(DWORD fvf) override;
  HRESULT WINAPI GetFVF(DWORD* fvf) override;
  HRESULT WINAPI SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) override;
  HRESULT WINAPI GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offset,
                                 UINT* stride) override;
  HRESULT WINAPI SetIndices(IDirect3DIndexBuffer9* buffer) override;
  HRESULT WINAPI GetIndices(IDirect3DIndexBuffer9** buffer) override;
  HRESULT WINAPI SetVertexShader(IDirect3DVertexShader9* shader) override;
  HRESULT WINAPI GetVertexShader(IDirect3DVertexShader9** shader) override;
  // `start` and `count` are in registers of four floats, so `values` holds 4 * count floats. A run
  // that passes the end of the register file is refused whole, not cut short.
  HRESULT WINAPI SetVertexShaderConstantF(UINT start, const float* values, UINT count) override;
  HRESULT WINAPI GetVertexShaderConstantF(UINT start, float* values, UINT count) override;
  HRESULT WINAPI SetVertexShaderConstantI(UINT start, const int* values, UINT count) override;
  HRESULT WINAPI GetVertexShaderConstantI(UINT start, int* values, UINT count) override;
  HRESULT WINAPI SetVertexShaderConstantB(UINT start, const BOOL* values, UINT count) override;
  HRESULT WINAPI GetVertexShaderConstantB(UINT start, BOOL* values, UINT count) override;
  HRESULT WINAPI SetPixelShader(IDirect3DPixelShader9* shader) override;
  HRESULT WINAPI GetPixelShader(IDirect3DPixelShader9** shader) override;
  HRESULT WINAPI SetPixelShaderConstantF(UINT start, const float* values, UINT count) override;
  HRESULT WINAPI GetPixelShaderConstantF(UINT start, float* values, UINT count) override;
  HRESULT WINAPI SetPixelShaderConstantI(UINT start, const int* values, UINT count) override;
  HRESULT WINAPI GetPixelShaderConstantI(UINT start, int* values, UINT count) override;
  HRESULT WINAPI SetPixelShaderConstantB(UINT start, const BOOL* values, UINT count) override;
  HRESULT WINAPI GetPixelShaderConstantB(UINT start, BOOL* values, UINT count) override;

  // --- For the device's own objects
  // Null once the device has been destroyed.
  DeviceDriver* Driver() { return driver_.get(); }
  // Default-pool resources the program holds a reference to.
  void DefaultPoolHeld() { ++defaultPoolHeld_; }
  // Must match an earlier DefaultPoolHeld(): the counter is unsigned, so one call too many wraps
  // it round to a huge count instead of going below zero.
  void DefaultPoolLetGo() { --defaultPoolHeld_; }
  // Applies `block`'s entries through the Set* calls.
  void ApplyBlock(const StateBlock& block);
  // Overwrites the values that the block's mask selects with the device's current ones. The mask
  // itself and the values outside it stay as they are, and the driver is not involved.
  void CaptureBlock(StateBlock& block);
  // The focus window was minimised or the application deactivated.
  void FocusLost();

 private:
  // Private, so code outside the class can neither delete a device nor put one on the stack; its
  // life has to end through a member function.
  ~Device();
  void Destroy();
  void RebuildSwapChainSurfaces();
  void ResetStateToDefaults();
  // Full-screen devices watch their focus window (focus_watch.h).
  void WatchFocusForSwapChain();
  // Where a Set* call writes: the recording block or the device.
  bool Recording() const { return recording_ != nullptr; }
  HRESULT ValidateDraw(UINT primitiveCount) const;
  // Serves the float setters of both stages. It trims registers that already hold the wanted value
  // from both ends of the run before calling the driver.
  HRESULT SetShaderConstants(ShaderStage stage, UINT start, const float* values, UINT count);
  // The device's declaration for `fvf` (made on first use); null for an
  // FVF that spells no layout or when the driver refuses it.
  VertexDeclaration* DeclarationForFvf(DWORD fvf);
  // The streams the bound declaration reads hold buffers large enough for
  // vertices [first, first + count).
  bool StreamsCover(UINT first, UINT count) const;
  // Reads the shadow, even while a block is being recorded.
  HRESULT GetShaderConstants(ShaderStage stage, UINT start, float* values, UINT count);
  // A register is four ints, so `values` holds 4 * count of them.
  HRESULT SetIntConstants(ShaderStage stage, UINT start, const int* values, UINT count);
  // A register is a single BOOL here, so `values` holds `count` of them, not four times as many.
  HRESULT SetBoolConstants(ShaderStage stage, UINT start, const BOOL* values, UINT count);

  // A plain pointer: the member itself neither adds nor drops a reference.
  Direct3D* direct3d_;
  D3DDEVICE_CREATION_PARAMETERS creation_;
  // Holds the limits the setters enforce: MaxStreamStride in SetStreamSource and MaxActiveLights
  // in LightEnable. A zero in either one switches that check off.
  D3DCAPS9 caps_;
  SwapChainDesc swapChain_;
  // Declared ahead of the surfaces, bindings, declarations and state. Members are destroyed in
  // reverse order, so whatever those still hold then goes before the driver does.
  std::unique_ptr<DeviceDriver> driver_;
  // Starts at one, the reference that belongs to whoever created the device.
  ULONG refs_ = 1;
  bool destroyed_ = false;
  UINT defaultPoolHeld_ = 0;

  std::unique_ptr<Surface> backBuffer_;
  std::unique_ptr<Surface> depthStencil_;  // auto depth-stencil; null without one
  // SetViewport measures against this surface without a null test, so a surface must be bound
  // whenever a viewport can be set.
  Binding<Surface> renderTarget_;
  Binding<Surface> depthTarget_;

  // Owns the declarations made for FVFs, one for each FVF value. SetFVF detects a repeated FVF by
  // comparing pointers, which works because the same value finds the same object again. It stands
  // before state_ and recording_, so their bindings are destroyed before the declarations they may
  // point to.
  std::map<DWORD, std::unique_ptr<VertexDeclaration>> fvfDeclarations_;
  // The shadow of what the driver was last told. The setters drop a call whose value is already
  // here, so shadow and driver must change together: if one moved alone, a later Set* call that is
  // needed could be swallowed as redundant.
  DeviceState state_;
  // Filled by BeginStateBlock and given up by EndStateBlock. Being non-null is the recording flag
  // itself, so there is no second variable to keep in step.
  std::unique_ptr<StateBlock> recording_;
  bool inScene_ = false;
  bool needsReset_ = false;  // a Reset failed: only Reset may bring the device back
  bool cursorVisible_ = false;
};

}  // namespace platform::d3d9
