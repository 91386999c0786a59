// Scenes, Clear, draws and render targets.
#include <cstring>

#include "platform/d3d9/device.h"
#include "platform/d3d9/misuse.h"
#include "platform/d3d9/vertex_format.h"

namespace platform::d3d9 {
HRESULT WINAPI Device::BeginScene() {
  REQUIRE_LIVE_DEVICE();
  // Scenes do not nest: a second BeginScene before EndScene fails without reaching the driver.
  if (inScene_) return D3DERR_INVALIDCALL;
  if (TestCooperativeLevel() != D3D_OK) return D3DERR_DEVICELOST;
  const HRESULT result = driver_->BeginScene();
  // The flag is raised after the driver agrees, so a failed BeginScene leaves the device outside a
  // scene and the caller may try again.
  if (SUCCEEDED(result)) inScene_ = true;
  return result;
}

HRESULT WINAPI Device::EndScene() {
  REQUIRE_LIVE_DEVICE();
  if (!inScene_) return D3DERR_INVALIDCALL;
  // The flag drops before the driver is called, so the scene counts as closed even if the driver
  // reports an error. There is no lost-device check here, which lets a scene that was open when
  // the device was lost still be ended.
  inScene_ = false;
  return driver_->EndScene();
}

HRESULT WINAPI Device::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                             DWORD stencil) {
  REQUIRE_LIVE_DEVICE();
  if ((count > 0 && rects == nullptr) || flags == 0 ||
      (flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) != 0)
    return D3DERR_INVALIDCALL;
  // Clearing depth or stencil needs a bound depth surface; a target-only clear works without one.
  if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !depthTarget_) return D3DERR_INVALIDCALL;
  // The negated range test also refuses NaN, which fails both comparisons. It applies even when
  // the flags do not ask for a depth clear.
  if (!(z >= 0.0f && z <= 1.0f)) return D3DERR_INVALIDCALL;
  // While lost, drawing calls succeed and do nothing, as on Direct3D 9.
  if (TestCooperativeLevel() != D3D_OK) return D3D_OK;
  return driver_->Clear(count, rects, flags, color, z, stencil);
}

// Checks shared by the four draw calls. It reads shadow state and caps without touching the
// driver, and a draw outside BeginScene/EndScene fails here.
HRESULT Device::ValidateDraw(UINT primitiveCount) const {
  if (!inScene_ || primitiveCount == 0) return D3DERR_INVALIDCALL;
  // A cap of zero means no limit is enforced.
  if (caps_.MaxPrimitiveCount > 0 && primitiveCount > caps_.MaxPrimitiveCount) return D3DERR_INVALIDCALL;
  if (!state_.declaration) return D3DERR_INVALIDCALL;  // no vertex layout
  return D3D_OK;
}

// Each stream the declaration reads must be bound, and hold the vertices
// the draw reads from it (the last one up to its last element's end).
bool Device::StreamsCover(UINT first, UINT count) const {
  // Reads the declaration without a null check, so ValidateDraw must have passed first. The count
  // must be at least 1, because the formula subtracts one from it.
  const std::vector<D3DVERTEXELEMENT9>& elements = state_.declaration.get()->Elements();
  for (const D3DVERTEXELEMENT9& element : elements) {
    // Stream 0xFF is the D3DDECL_END marker that closes a declaration, and must not be used as a
    // stream index.
    if (element.Stream == 0xFF) break;
    const StreamBinding& stream = state_.streams[element.Stream];
    if (!stream.buffer) return false;
    // The sum is done in 64 bits so large offsets cannot wrap past the size check. With offset 0,
    // first 2, count 3, stride 20 and an 8-byte element at offset 12, the end is 4 * 20 + 12 + 8 =
    // 100, so the buffer needs at least 100 bytes.
    const unsigned long long end = static_cast<unsigned long long>(stream.offset) +
                                   (static_cast<unsigned long long>(first) + count - 1) * stream.stride +
                                   element.Offset + DeclTypeSize(element.Type);
    if (end > stream.buffer.get()->Size()) return false;
  }
  return true;
}

HRESULT WINAPI Device::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
  REQUIRE_LIVE_DEVICE();
  const UINT vertices = VerticesForPrimitives(type, primitiveCount);
  // The order matters: the zero test and ValidateDraw protect StreamsCover, which needs a non-zero
  // count and a bound declaration.
  if (vertices == 0 || FAILED(ValidateDraw(primitiveCount)) || !StreamsCover(startVertex, vertices))
    return D3DERR_INVALIDCALL;
  // Tested after validation, so bad arguments still fail while the device is lost.
  if (TestCooperativeLevel() != D3D_OK) return D3D_OK;
  DrawCall call;
  call.primitiveType = type;
  call.primitiveCount = primitiveCount;
  call.vertexCount = vertices;
  call.startVertex = startVertex;
  return driver_->Draw(call);
}

HRESULT WINAPI Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertex, UINT minIndex, UINT numVertices,
                                            UINT startIndex, UINT primitiveCount) {
  REQUIRE_LIVE_DEVICE();
  const UINT indices = VerticesForPrimitives(type, primitiveCount);
  if (indices == 0 || numVertices == 0 || FAILED(ValidateDraw(primitiveCount))) return D3DERR_INVALIDCALL;
  const IndexBuffer* indexBuffer = state_.indices.get();
  if (indexBuffer == nullptr) return D3DERR_INVALIDCALL;
  // Indices take 4 bytes in the 32-bit format and 2 otherwise. Starting at index 6 and reading 3
  // of them needs (6 + 3) * 2 = 18 bytes in the 16-bit case.
  const UINT indexSize = indexBuffer->Info().format == D3DFMT_INDEX32 ? 4 : 2;
  if ((static_cast<unsigned long long>(startIndex) + indices) * indexSize > indexBuffer->Size())
    return D3DERR_INVALIDCALL;
  // The vertices the indices may name: [base + min, base + min + count).
  const long long firstVertex = static_cast<long long>(baseVertex) + minIndex;
  // A negative base is allowed as long as the sum is not: base -4 with minimum 10 starts at vertex
  // 6. The range test makes the narrowing cast exact. The index values themselves are not read;
  // the caller's minIndex and numVertices are taken as their range.
  if (firstVertex < 0 || firstVertex > 0xFFFFFFFFll || !StreamsCover(static_cast<UINT>(firstVertex), numVertices))
    return D3DERR_INVALIDCALL;
  if (TestCooperativeLevel() != D3D_OK) return D3D_OK;
  DrawCall call;
  call.primitiveType = type;
  call.primitiveCount = primitiveCount;
  call.indexed = true;
  call.baseVertexIndex = baseVertex;
  call.minVertexIndex = minIndex;
  call.numVertices = numVertices;
  call.startIndex = startIndex;
  // For an indexed draw, vertexCount carries the number of indices consumed, while numVertices
  // carries the size of the vertex range.
  call.vertexCount = indices;
  return driver_->Draw(call);
}

// User-pointer draws read one stream from the program's memory.
HRESULT WINAPI Device::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices,
                                       UINT stride) {
  REQUIRE_LIVE_DEVICE();
  const UINT count = VerticesForPrimitives(type, primitiveCount);
  // StreamsCover is not called, since the vertices do not come from bound buffers; a declaration
  // is still required. A call refused here leaves stream 0 as it was.
  if (count == 0 || vertices == nullptr || stride == 0 || FAILED(ValidateDraw(primitiveCount)))
    return D3DERR_INVALIDCALL;
  HRESULT result = D3D_OK;
  // A lost device skips the draw but not the unbinding below, so the visible state afterwards is
  // the same either way.
  if (TestCooperativeLevel() == D3D_OK) {
    DrawCall call;
    call.primitiveType = type;
    call.primitiveCount = primitiveCount;
    call.vertexCount = count;
    call.userVertices = vertices;
    call.userStride = stride;
    call.userVertexBytes = count * static_cast<unsigned long long>(stride);
    result = driver_->Draw(call);
  }
  // Direct3D 9 leaves stream 0 unbound after a user-pointer draw.
  SetStreamSource(0, nullptr, 0, 0);
  return result;
}

HRESULT WINAPI Device::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices,
                                              UINT primitiveCount, const void* indices, D3DFORMAT indexFormat,
                                              const void* vertices, UINT stride) {
  REQUIRE_LIVE_DEVICE();
  const UINT count = VerticesForPrimitives(type, primitiveCount);
  if (count == 0 || numVertices == 0 || indices == nullptr || vertices == nullptr || stride == 0 ||
      (indexFormat != D3DFMT_INDEX16 && indexFormat != D3DFMT_INDEX32) || FAILED(ValidateDraw(primitiveCount)))
    return D3DERR_INVALIDCALL;
  HRESULT result = D3D_OK;
  if (TestCooperativeLevel() == D3D_OK) {
    DrawCall call;
    call.primitiveType = type;
    call.primitiveCount = primitiveCount;
    call.indexed = true;
    call.minVertexIndex = minIndex;
    call.numVertices = numVertices;
    call.vertexCount = count;
    call.userVertices = vertices;
    call.userStride = stride;
    // Indices count from the start of the user's array, so the size includes the vertices before
    // minIndex: minimum 2, count 4 and stride 16 give 96 bytes.
    call.userVertexBytes = (static_cast<unsigned long long>(minIndex) + numVertices) * stride;
    call.userIndices = indices;
    call.userIndexFormat = indexFormat;
    result = driver_->Draw(call);
  }
  // An indexed user-pointer draw unbinds the index buffer as well as stream 0, so callers must set
  // both again before a buffer draw.
  SetStreamSource(0, nullptr, 0, 0);
  SetIndices(nullptr);
  return result;
}

// ---------------------------------------------------------------------------
// Render targets
// ---------------------------------------------------------------------------
HRESULT WINAPI Device::GetRenderTargetData(IDirect3DSurface9* target, IDirect3DSurface9* dest) {
  REQUIRE_LIVE_DEVICE();
  Surface* source = dynamic_cast<Surface*>(target);
  Surface* destination = dynamic_cast<Surface*>(dest);
  // Equal size and format mean the copy needs no scaling or conversion, and the system-memory pool
  // gives the driver a plain block of bytes to write into.
  if (source == nullptr || destination == nullptr || source->OwnerDevice() != this ||
      destination->OwnerDevice() != this || !source->IsRenderTarget() ||
      destination->Info().pool != D3DPOOL_SYSTEMMEM || source->Width() != destination->Width() ||
      source->Height() != destination->Height() || source->Info().format != destination->Info().format)
    return D3DERR_INVALIDCALL;
  PixelStore& pixels = destination->Pixels();
  if (!driver_->ReadRenderTarget(source->DriverId(), source->Level(), pixels.bytes.data(), pixels.pitch))
    return D3DERR_DRIVERINTERNALERROR;
  return D3D_OK;
}

HRESULT WINAPI Device::SetRenderTarget(DWORD index, IDirect3DSurface9* target) {
  REQUIRE_LIVE_DEVICE();
  // A null target also ends as a null surface and is refused, so this call cannot unbind the
  // render target. GetRenderTarget and SetViewport depend on that, as they use the target without
  // a null check.
  Surface* surface = dynamic_cast<Surface*>(target);
  // One simultaneous render target on this platform.
  if (index != 0 || surface == nullptr || surface->OwnerDevice() != this || !surface->IsRenderTarget())
    return D3DERR_INVALIDCALL;
  // Setting the same surface again skips the driver call, yet the viewport and scissor are still
  // reset below.
  if (renderTarget_.get() != surface) {
    renderTarget_ = Binding<Surface>(surface);
    driver_->SetRenderTarget(0, surface->DriverId(), surface->Level());
  }
  // As on Direct3D 9, a new render target brings a full viewport and scissor.
  const D3DVIEWPORT9 full{0, 0, surface->Width(), surface->Height(), 0.0f, 1.0f};
  // The shadow is written directly instead of through SetViewport, so the reset takes effect at
  // once and does not land in a state block being recorded.
  if (std::memcmp(&state_.viewport, &full, sizeof full) != 0) {
    state_.viewport = full;
    driver_->SetViewport(full);
  }
  const RECT scissor{0, 0, static_cast<LONG>(surface->Width()), static_cast<LONG>(surface->Height())};
  if (std::memcmp(&state_.scissor, &scissor, sizeof scissor) != 0) {
    state_.scissor = scissor;
    driver_->SetScissorRect(scissor);
  }
  return D3D_OK;
}

HRESULT WINAPI Device::GetRenderTarget(DWORD index, IDirect3DSurface9** target) {
  REQUIRE_LIVE_DEVICE();
  if (target == nullptr || index != 0) return D3DERR_INVALIDCALL;
  *target = renderTarget_.get();
  (*target)->AddRef();
  return D3D_OK;
}

HRESULT WINAPI Device::SetDepthStencilSurface(IDirect3DSurface9* surface) {
  REQUIRE_LIVE_DEVICE();
  Surface* own = nullptr;
  // Null is valid here and unbinds the depth surface; depth and stencil clears then fail until
  // another is set.
  if (surface != nullptr) {
    own = dynamic_cast<Surface*>(surface);
    if (own == nullptr || own->OwnerDevice() != this || !own->IsDepthStencil()) return D3DERR_INVALIDCALL;
  }
  if (depthTarget_.get() == own) return D3D_OK;
  depthTarget_ = Binding<Surface>(own);
  driver_->SetDepthStencil(own != nullptr ? own->DriverId() : kNoResource);
  return D3D_OK;
}

HRESULT WINAPI Device::GetDepthStencilSurface(IDirect3DSurface9** surface) {
  REQUIRE_LIVE_DEVICE();
  if (surface == nullptr) return D3DERR_INVALIDCALL;
  *surface = depthTarget_.get();
  // The caller's pointer has already been set to null when this error is returned.
  if (*surface == nullptr) return D3DERR_NOTFOUND;
  (*surface)->AddRef();
  return D3D_OK;
}

}  // namespace platform::d3d9
