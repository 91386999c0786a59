// A device that passes every call on to a real one, except that its
// CreateOffscreenPlainSurface can be made to fail: the platform creates
// scratch surfaces in its own memory, so no driver script can refuse them.
#pragma once

#include <d3d9.h>

// Wraps an IDirect3DDevice9 so that a test can refuse offscreen plain surfaces on demand while the
// rest of the work still reaches the wrapped device. Calls arrive through the device interface and
// go on to inner with the same arguments, and its answer comes back untouched.
// CreateOffscreenPlainSurface alone looks at the object's own state: surfaceResult decides whether
// the call is answered here, and surfacesCreated counts the calls let through. The object takes no
// reference on inner and stores no device state, so inner has to stay valid for as long as calls
// are made.
class SurfaceRefusingDevice final : public IDirect3DDevice9 {
 public:
  // Copies the pointer without AddRef, so building the wrapper leaves the device's reference count
  // as it was. There is no null check here or in the forwarding methods, so inner must point to a
  // live device before the first call.
  explicit SurfaceRefusingDevice(IDirect3DDevice9* inner) : inner(inner) {}

  // Borrowed, not owned: the class has no destructor that releases it. It is public, so a test can
  // still reach the wrapped device directly; calls made that way skip the refusal and the count.
  IDirect3DDevice9* inner;
  // Read anew at each call, so a test can let some surfaces through and then refuse the next. Only
  // failure codes refuse: FAILED looks at the sign, so E_OUTOFMEMORY blocks the call, while
  // S_FALSE, a success code, still goes to inner.
  HRESULT surfaceResult = D3D_OK;  // a failure here is returned instead of creating the surface
  // Counts requests handed to inner, not surfaces that exist: a refused request leaves it alone,
  // and one that inner itself fails is still counted. Nothing here lowers it when a surface is
  // released.
  int surfacesCreated = 0;

  // Has two outcomes. With surfaceResult at D3D_OK the request is counted and inner answers; with
  // D3DERR_OUTOFVIDEOMEMORY, say, the caller gets that code, inner hears nothing and
  // surfacesCreated keeps its value. Size, format and pool play no part in the choice.
  HRESULT WINAPI CreateOffscreenPlainSurface(UINT Width, UINT Height, D3DFORMAT Format, D3DPOOL Pool,
                                             IDirect3DSurface9** ppSurface, HANDLE* pSharedHandle) override {
    if (FAILED(surfaceResult)) {
      // Clears the caller's pointer so that an old value in it can't be mistaken for a new surface
      // or released a second time. The null test lets a caller that passed no output pointer still
      // get the failure code.
      if (ppSurface != nullptr) *ppSurface = nullptr;
      return surfaceResult;
    }
    // Raised before inner is asked, so the count doesn't depend on its answer: three calls let
    // through, one of which inner fails, give 3.
    ++surfacesCreated;
    // The surface comes from the wrapped device itself, so it can later go back to inner through
    // SetCursorProperties or UpdateSurface without any unwrapping.
    return inner->CreateOffscreenPlainSurface(Width, Height, Format, Pool, ppSurface, pSharedHandle);
  }

  // The references belong to the inner device.
  HRESULT WINAPI QueryInterface(REFIID riid, void** ppvObject) override {
    // A successful query hands out an interface chosen by inner, not this wrapper. A caller that
    // goes on with that pointer no longer meets surfaceResult.
    return inner->QueryInterface(riid, ppvObject);
  }
  // Adds to the count of the wrapped device, so references taken through the wrapper and through
  // inner add up in one place.
  ULONG WINAPI AddRef() override { return inner->AddRef(); }
  // Returns the count that inner reports and never deletes the wrapper, whose lifetime is up to
  // whoever made it. If this drops the last reference, inner is left dangling and no further call
  // may be made through the wrapper.
  ULONG WINAPI Release() override { return inner->Release(); }

  // Everything else is passed on unchanged.
  HRESULT WINAPI TestCooperativeLevel() override { return inner->TestCooperativeLevel(); }
  // Returns an amount rather than an HRESULT, so there is no failure code to look for, and a
  // refusal set in surfaceResult does not lower the figure.
  UINT WINAPI GetAvailableTextureMem() override { return inner->GetAvailableTextureMem(); }
  HRESULT WINAPI EvictManagedResources() override { return inner->EvictManagedResources(); }
  // Gives the Direct3D object that inner reports as its parent, with a reference that the caller
  // has to release. The refusal doesn't follow that object: a device created from it is not
  // wrapped.
  HRESULT WINAPI GetDirect3D(IDirect3D9** ppD3D9) override { return inner->GetDirect3D(ppD3D9); }
  HRESULT WINAPI GetDeviceCaps(D3DCAPS9* pCaps) override { return inner->GetDeviceCaps(pCaps); }
  HRESULT WINAPI GetDisplayMode(UINT iSwapChain, D3DDISPLAYMODE* pMode) override {
    return inner->GetDisplayMode(iSwapChain, pMode);
  }
  HRESULT WINAPI GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* pParameters) override {
    return inner->GetCreationParameters(pParameters);
  }
  // The bitmap goes to inner as it is. The wrapper keeps no note of it or of the hot spot, so a
  // test that wants to check them must look at inner.
  HRESULT WINAPI SetCursorProperties(UINT XHotSpot, UINT YHotSpot,
                                     IDirect3DSurface9* pCursorBitmap) override {
    return inner->SetCursorProperties(XHotSpot, YHotSpot, pCursorBitmap);
  }
  void WINAPI SetCursorPosition(int X, int Y, DWORD Flags) override { inner->SetCursorPosition(X, Y, Flags); }
  // The BOOL is the earlier visibility of the cursor, not success or failure, so FALSE must not be
  // read as an error.
  BOOL WINAPI ShowCursor(BOOL bShow) override { return inner->ShowCursor(bShow); }
  HRESULT WINAPI GetSwapChain(UINT iSwapChain, IDirect3DSwapChain9** pSwapChain) override {
    return inner->GetSwapChain(iSwapChain, pSwapChain);
  }
  UINT WINAPI GetNumberOfSwapChains() override { return inner->GetNumberOfSwapChains(); }
  // Resets only the wrapped device. surfaceResult and surfacesCreated carry over, so a refusal set
  // before a reset still holds after it, and a test that wants a fresh count has to set it to 0
  // itself.
  HRESULT WINAPI Reset(D3DPRESENT_PARAMETERS* pPresentationParameters) override {
    return inner->Reset(pPresentationParameters);
  }
  HRESULT WINAPI Present(const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindowOverride,
                         const _RGNDATA* pDirtyRegion) override {
    return inner->Present(pSourceRect, pDestRect, hDestWindowOverride, pDirtyRegion);
  }
  // On success the caller holds a reference to the back buffer and must release it before a Reset
  // can succeed; the wrapper adds none of its own.
  HRESULT WINAPI GetBackBuffer(UINT iSwapChain, UINT iBackBuffer, D3DBACKBUFFER_TYPE Type,
                               IDirect3DSurface9** ppBackBuffer) override {
    return inner->GetBackBuffer(iSwapChain, iBackBuffer, Type, ppBackBuffer);
  }
  // Not touched by surfaceResult, so a texture can still be created while offscreen surfaces are
  // being refused.
  HRESULT WINAPI CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format,
                               D3DPOOL Pool, IDirect3DTexture9** ppTexture, HANDLE* pSharedHandle) override {
    return inner->CreateTexture(Width, Height, Levels, Usage, Format, Pool, ppTexture, pSharedHandle);
  }
  HRESULT WINAPI CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool,
                                    IDirect3DVertexBuffer9** ppVertexBuffer, HANDLE* pSharedHandle) override {
    return inner->CreateVertexBuffer(Length, Usage, FVF, Pool, ppVertexBuffer, pSharedHandle);
  }
  HRESULT WINAPI CreateIndexBuffer(UINT Length, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                   IDirect3DIndexBuffer9** ppIndexBuffer, HANDLE* pSharedHandle) override {
    return inner->CreateIndexBuffer(Length, Usage, Format, Pool, ppIndexBuffer, pSharedHandle);
  }
  // Also produces a surface, but neither the refusal nor surfacesCreated applies, and the same
  // goes for CreateDepthStencilSurface. A caller that falls back to a render target is therefore
  // still answered by inner.
  HRESULT WINAPI CreateRenderTarget(UINT Width, UINT Height, D3DFORMAT Format,
                                    D3DMULTISAMPLE_TYPE MultiSample, DWORD MultisampleQuality, BOOL Lockable,
                                    IDirect3DSurface9** ppSurface, HANDLE* pSharedHandle) override {
    return inner->CreateRenderTarget(Width, Height, Format, MultiSample, MultisampleQuality, Lockable,
                                     ppSurface, pSharedHandle);
  }
  HRESULT WINAPI CreateDepthStencilSurface(UINT Width, UINT Height, D3DFORMAT Format,
                                           D3DMULTISAMPLE_TYPE MultiSample, DWORD MultisampleQuality,
                                           BOOL Discard, IDirect3DSurface9** ppSurface,
                                           HANDLE* pSharedHandle) override {
    return inner->CreateDepthStencilSurface(Width, Height, Format, MultiSample, MultisampleQuality, Discard,
                                            ppSurface, pSharedHandle);
  }
  // The destination is normally an offscreen plain surface in system memory, the kind
  // surfaceResult can withhold, so a refusal tends to stop a caller before it gets this far.
  HRESULT WINAPI GetRenderTargetData(IDirect3DSurface9* pRenderTarget,
                                     IDirect3DSurface9* pDestSurface) override {
    return inner->GetRenderTargetData(pRenderTarget, pDestSurface);
  }
  HRESULT WINAPI UpdateSurface(IDirect3DSurface9* pSourceSurface, const RECT* pSourceRect,
                               IDirect3DSurface9* pDestinationSurface, const POINT* pDestPoint) override {
    return inner->UpdateSurface(pSourceSurface, pSourceRect, pDestinationSurface, pDestPoint);
  }
  HRESULT WINAPI UpdateTexture(IDirect3DBaseTexture9* pSourceTexture, IDirect3DBaseTexture9* pDestinationTexture) override {
    return inner->UpdateTexture(pSourceTexture, pDestinationTexture);
  }
  HRESULT WINAPI StretchRect(IDirect3DSurface9* pSourceSurface, const RECT* pSourceRect, IDirect3DSurface9* pDestSurface,
                             const RECT* pDestRect, D3DTEXTUREFILTERTYPE Filter) override {
    return inner->StretchRect(pSourceSurface, pSourceRect, pDestSurface, pDestRect, Filter);
  }
  HRESULT WINAPI SetLight(DWORD Index, const D3DLIGHT9* pLight) override { return inner->SetLight(Index, pLight); }
  HRESULT WINAPI GetLight(DWORD Index, D3DLIGHT9* pLight) override { return inner->GetLight(Index, pLight); }
  HRESULT WINAPI LightEnable(DWORD Index, BOOL Enable) override { return inner->LightEnable(Index, Enable); }
  HRESULT WINAPI GetLightEnable(DWORD Index, BOOL* pEnable) override { return inner->GetLightEnable(Index, pEnable); }
  HRESULT WINAPI ColorFill(IDirect3DSurface9* pSurface, const RECT* pRect, D3DCOLOR color) override {
    return inner->ColorFill(pSurface, pRect, color);
  }
  HRESULT WINAPI SetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9* pRenderTarget) override {
    return inner->SetRenderTarget(RenderTargetIndex, pRenderTarget);
  }
  // A failure such as D3DERR_NOTFOUND, for an index with no target, comes from inner and reaches
  // the caller unchanged; the pointer is then whatever inner left in it.
  HRESULT WINAPI GetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9** ppRenderTarget) override {
    return inner->GetRenderTarget(RenderTargetIndex, ppRenderTarget);
  }
  HRESULT WINAPI SetDepthStencilSurface(IDirect3DSurface9* pNewZStencil) override {
    return inner->SetDepthStencilSurface(pNewZStencil);
  }
  HRESULT WINAPI GetDepthStencilSurface(IDirect3DSurface9** ppZStencilSurface) override {
    return inner->GetDepthStencilSurface(ppZStencilSurface);
  }
  // Scene pairing is left to inner alone, so a BeginScene made here may be closed by an EndScene
  // made on inner directly.
  HRESULT WINAPI BeginScene() override { return inner->BeginScene(); }
  HRESULT WINAPI EndScene() override { return inner->EndScene(); }
  HRESULT WINAPI Clear(DWORD Count, const D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z,
                       DWORD Stencil) override {
    return inner->Clear(Count, pRects, Flags, Color, Z, Stencil);
  }
  HRESULT WINAPI SetTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix) override {
    return inner->SetTransform(State, pMatrix);
  }
  HRESULT WINAPI GetTransform(D3DTRANSFORMSTATETYPE State, D3DMATRIX* pMatrix) override {
    return inner->GetTransform(State, pMatrix);
  }
  HRESULT WINAPI SetViewport(const D3DVIEWPORT9* pViewport) override { return inner->SetViewport(pViewport); }
  HRESULT WINAPI GetViewport(D3DVIEWPORT9* pViewport) override { return inner->GetViewport(pViewport); }
  HRESULT WINAPI SetMaterial(const D3DMATERIAL9* pMaterial) override { return inner->SetMaterial(pMaterial); }
  HRESULT WINAPI GetMaterial(D3DMATERIAL9* pMaterial) override { return inner->GetMaterial(pMaterial); }
  // Nothing is cached here, so a state set directly on inner is seen by GetRenderState through the
  // wrapper, and the other way round.
  HRESULT WINAPI SetRenderState(D3DRENDERSTATETYPE State, DWORD Value) override {
    return inner->SetRenderState(State, Value);
  }
  HRESULT WINAPI GetRenderState(D3DRENDERSTATETYPE State, DWORD* pValue) override {
    return inner->GetRenderState(State, pValue);
  }
  HRESULT WINAPI SetTexture(DWORD Stage, IDirect3DBaseTexture9* pTexture) override {
    return inner->SetTexture(Stage, pTexture);
  }
  HRESULT WINAPI GetTexture(DWORD Stage, IDirect3DBaseTexture9** ppTexture) override {
    return inner->GetTexture(Stage, ppTexture);
  }
  HRESULT WINAPI SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value) override {
    return inner->SetTextureStageState(Stage, Type, Value);
  }
  HRESULT WINAPI GetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD* pValue) override {
    return inner->GetTextureStageState(Stage, Type, pValue);
  }
  HRESULT WINAPI SetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD Value) override {
    return inner->SetSamplerState(Sampler, Type, Value);
  }
  HRESULT WINAPI GetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD* pValue) override {
    return inner->GetSamplerState(Sampler, Type, pValue);
  }
  HRESULT WINAPI ValidateDevice(DWORD* pNumPasses) override { return inner->ValidateDevice(pNumPasses); }
  HRESULT WINAPI SetScissorRect(const RECT* pRect) override { return inner->SetScissorRect(pRect); }
  HRESULT WINAPI GetScissorRect(RECT* pRect) override { return inner->GetScissorRect(pRect); }
  HRESULT WINAPI CreateStateBlock(D3DSTATEBLOCKTYPE Type, IDirect3DStateBlock9** ppSB) override {
    return inner->CreateStateBlock(Type, ppSB);
  }
  // Starts recording in the wrapped device. State calls made through the wrapper or directly on
  // inner then go into the block until EndStateBlock; the wrapper has no flag for this and behaves
  // the same throughout.
  HRESULT WINAPI BeginStateBlock() override { return inner->BeginStateBlock(); }
  HRESULT WINAPI EndStateBlock(IDirect3DStateBlock9** ppSB) override { return inner->EndStateBlock(ppSB); }
  HRESULT WINAPI DrawPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex,
                               UINT PrimitiveCount) override {
    return inner->DrawPrimitive(PrimitiveType, StartVertex, PrimitiveCount);
  }
  HRESULT WINAPI DrawIndexedPrimitive(D3DPRIMITIVETYPE PrimitiveType, INT BaseVertexIndex,
                                      UINT MinVertexIndex, UINT NumVertices, UINT startIndex,
                                      UINT primCount) override {
    return inner->DrawIndexedPrimitive(PrimitiveType, BaseVertexIndex, MinVertexIndex, NumVertices,
                                       startIndex, primCount);
  }
  // The vertex pointer goes to inner uncopied, so the caller's memory has to stay valid until the
  // call returns.
  HRESULT WINAPI DrawPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT PrimitiveCount,
                                 const void* pVertexStreamZeroData, UINT VertexStreamZeroStride) override {
    return inner->DrawPrimitiveUP(PrimitiveType, PrimitiveCount, pVertexStreamZeroData,
                                  VertexStreamZeroStride);
  }
  // Index and vertex memory both stay the caller's. IndexDataFormat must agree with the size of
  // the indices at pIndexData, as nothing here checks it.
  HRESULT WINAPI DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT MinVertexIndex, UINT NumVertices,
                                        UINT PrimitiveCount, const void* pIndexData,
                                        D3DFORMAT IndexDataFormat, const void* pVertexStreamZeroData,
                                        UINT VertexStreamZeroStride) override {
    return inner->DrawIndexedPrimitiveUP(PrimitiveType, MinVertexIndex, NumVertices, PrimitiveCount,
                                         pIndexData, IndexDataFormat, pVertexStreamZeroData,
                                         VertexStreamZeroStride);
  }
  HRESULT WINAPI CreateVertexDeclaration(const D3DVERTEXELEMENT9* pVertexElements,
                                         IDirect3DVertexDeclaration9** ppDecl) override {
    return inner->CreateVertexDeclaration(pVertexElements, ppDecl);
  }
  HRESULT WINAPI SetVertexDeclaration(IDirect3DVertexDeclaration9* pDecl) override {
    return inner->SetVertexDeclaration(pDecl);
  }
  HRESULT WINAPI GetVertexDeclaration(IDirect3DVertexDeclaration9** ppDecl) override {
    return inner->GetVertexDeclaration(ppDecl);
  }
  HRESULT WINAPI SetFVF(DWORD FVF) override { return inner->SetFVF(FVF); }
  HRESULT WINAPI GetFVF(DWORD* pFVF) override { return inner->GetFVF(pFVF); }
  HRESULT WINAPI SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9* pStreamData, UINT OffsetInBytes,
                                 UINT Stride) override {
    return inner->SetStreamSource(StreamNumber, pStreamData, OffsetInBytes, Stride);
  }
  // Fills three outputs, of which only the buffer pointer carries a reference for the caller to
  // release; offset and stride are plain values.
  HRESULT WINAPI GetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9** ppStreamData,
                                 UINT* pOffsetInBytes, UINT* pStride) override {
    return inner->GetStreamSource(StreamNumber, ppStreamData, pOffsetInBytes, pStride);
  }
  HRESULT WINAPI SetIndices(IDirect3DIndexBuffer9* pIndexData) override {
    return inner->SetIndices(pIndexData);
  }
  HRESULT WINAPI GetIndices(IDirect3DIndexBuffer9** ppIndexData) override {
    return inner->GetIndices(ppIndexData);
  }
  HRESULT WINAPI CreateVertexShader(const DWORD* pFunction, IDirect3DVertexShader9** ppShader) override {
    return inner->CreateVertexShader(pFunction, ppShader);
  }
  HRESULT WINAPI SetVertexShader(IDirect3DVertexShader9* pShader) override {
    return inner->SetVertexShader(pShader);
  }
  HRESULT WINAPI GetVertexShader(IDirect3DVertexShader9** ppShader) override {
    return inner->GetVertexShader(ppShader);
  }
  // The integer and Boolean constant calls stand apart from the float ones, which changes nothing:
  // the interface fixes the slots of the virtual table, not the order of the overrides here. The
  // last argument counts registers of four ints, so 2 covers eight values.
  HRESULT WINAPI SetVertexShaderConstantI(UINT r, const int* v, UINT n) override { return inner->SetVertexShaderConstantI(r, v, n); }
  HRESULT WINAPI GetVertexShaderConstantI(UINT r, int* v, UINT n) override { return inner->GetVertexShaderConstantI(r, v, n); }
  // A Boolean register holds one BOOL, so here a last argument of 2 covers two values, not eight.
  HRESULT WINAPI SetVertexShaderConstantB(UINT r, const BOOL* v, UINT n) override { return inner->SetVertexShaderConstantB(r, v, n); }
  HRESULT WINAPI GetVertexShaderConstantB(UINT r, BOOL* v, UINT n) override { return inner->GetVertexShaderConstantB(r, v, n); }
  HRESULT WINAPI SetPixelShaderConstantI(UINT r, const int* v, UINT n) override { return inner->SetPixelShaderConstantI(r, v, n); }
  HRESULT WINAPI GetPixelShaderConstantI(UINT r, int* v, UINT n) override { return inner->GetPixelShaderConstantI(r, v, n); }
  HRESULT WINAPI SetPixelShaderConstantB(UINT r, const BOOL* v, UINT n) override { return inner->SetPixelShaderConstantB(r, v, n); }
  HRESULT WINAPI GetPixelShaderConstantB(UINT r, BOOL* v, UINT n) override { return inner->GetPixelShaderConstantB(r, v, n); }
  // Vector4fCount counts registers of four floats: 3 reads 12 floats from pConstantData. A count
  // given in floats would make inner read past the caller's array.
  HRESULT WINAPI SetVertexShaderConstantF(UINT StartRegister, const float* pConstantData,
                                          UINT Vector4fCount) override {
    return inner->SetVertexShaderConstantF(StartRegister, pConstantData, Vector4fCount);
  }
  // The buffer must have room for 4 * Vector4fCount floats, which inner fills; a count of 2 needs
  // space for eight.
  HRESULT WINAPI GetVertexShaderConstantF(UINT StartRegister, float* pConstantData,
                                          UINT Vector4fCount) override {
    return inner->GetVertexShaderConstantF(StartRegister, pConstantData, Vector4fCount);
  }
  HRESULT WINAPI CreatePixelShader(const DWORD* pFunction, IDirect3DPixelShader9** ppShader) override {
    return inner->CreatePixelShader(pFunction, ppShader);
  }
  HRESULT WINAPI SetPixelShader(IDirect3DPixelShader9* pShader) override {
    return inner->SetPixelShader(pShader);
  }
  HRESULT WINAPI GetPixelShader(IDirect3DPixelShader9** ppShader) override {
    return inner->GetPixelShader(ppShader);
  }
  HRESULT WINAPI SetPixelShaderConstantF(UINT StartRegister, const float* pConstantData,
                                         UINT Vector4fCount) override {
    return inner->SetPixelShaderConstantF(StartRegister, pConstantData, Vector4fCount);
  }
  // Reads back what inner holds, including constants set directly on it, since the wrapper keeps
  // no copy.
  HRESULT WINAPI GetPixelShaderConstantF(UINT StartRegister, float* pConstantData,
                                         UINT Vector4fCount) override {
    return inner->GetPixelShaderConstantF(StartRegister, pConstantData, Vector4fCount);
  }
};
