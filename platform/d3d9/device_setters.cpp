// Set* and Get* of every device state, state-block recording, capture and
// apply.
//
// A Set* call validates, then either writes into the block being recorded
// or compares with the shadow and sends the driver the change.
//
// Sections
//   1. Render, texture-stage and sampler states
//   2. Textures, streams, indices, vertex input, shaders
//   3. Shader constants
//   4. Viewport, scissor, material, transforms
//   5. State blocks
#include <algorithm>
#include <cstring>

#include "platform/d3d9/device.h"
#include "platform/d3d9/misuse.h"
#include "platform/d3d9/vertex_format.h"

namespace platform::d3d9 {
namespace {

// Turns an interface pointer from the program into this front's own class. The cast yields null
// for an object of another class, and the owner test refuses one that belongs to a different
// device. A null input also gives null, so callers for which null means unbind test for it first
// and can treat a null result as an error.
template <typename T>
T* OwnObject(Device* device, IUnknown* object) {
  T* own = dynamic_cast<T*>(object);
  return own != nullptr && own->OwnerDevice() == device ? own : nullptr;
}

// Hands out a pointer in the COM manner: the reference added here is the caller's to release. An
// empty binding stores null and adds nothing.
template <typename T, typename Interface>
void HandOut(const Binding<T>& binding, Interface** out) {
  *out = binding.get();
  if (*out != nullptr) (*out)->AddRef();
}

// Accepts view, projection, the eight texture matrices and the world matrices, which Direct3D 9
// numbers from 256. The number is later used directly as an index into the transform array and the
// mask, so this is also the bounds check: 255 falls in the gap and fails, and so does
// kTransformLimit itself.
bool IsTransformState(DWORD state) {
  return state == D3DTS_VIEW || state == D3DTS_PROJECTION || (state >= D3DTS_TEXTURE0 && state <= D3DTS_TEXTURE7) ||
         (state >= 256 && state < kTransformLimit);
}


}  // namespace

// ---------------------------------------------------------------------------
// 1. Render, texture-stage and sampler states
// ---------------------------------------------------------------------------
HRESULT WINAPI Device::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
  REQUIRE_LIVE_DEVICE();
  // The state number indexes both the value array and the mask, so an unknown one is refused
  // before either is touched, whether recording or not.
  if (!IsRenderState(state)) return D3DERR_INVALIDCALL;
  if (Recording()) {
    // Recorded without comparing with the device: a value equal to today's still belongs in the
    // block, because the device may hold another one by the time the block is applied.
    recording_->values.renderStates[state] = value;
    recording_->mask.renderStates.set(state);
    return D3D_OK;
  }
  // A repeated value stops here and costs no driver call. The test is right as long as the shadow
  // matches the driver, hence the store and the driver call that follow as a pair.
  if (state_.renderStates[state] == value) return D3D_OK;
  state_.renderStates[state] = value;
  driver_->SetRenderState(state, value);
  return D3D_OK;
}

// Answers from the shadow, so there is no round trip to the driver. During a recording it still
// gives the device's value, not the one just recorded; the other getters here do the same.
HRESULT WINAPI Device::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
  REQUIRE_LIVE_DEVICE();
  if (value == nullptr || !IsRenderState(state)) return D3DERR_INVALIDCALL;
  *value = state_.renderStates[state];
  return D3D_OK;
}

// Follows SetRenderState, with the stage and the type as a two-part index. Both parts are checked
// first because both go straight into arrays.
HRESULT WINAPI Device::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
  REQUIRE_LIVE_DEVICE();
  if (stage >= kTextureStageCount || !IsTextureStageState(type)) return D3DERR_INVALIDCALL;
  if (Recording()) {
    recording_->values.stageStates[stage][type] = value;
    recording_->mask.stageStates[stage].set(type);
    return D3D_OK;
  }
  if (state_.stageStates[stage][type] == value) return D3D_OK;
  state_.stageStates[stage][type] = value;
  driver_->SetTextureStageState(stage, type, value);
  return D3D_OK;
}

HRESULT WINAPI Device::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) {
  REQUIRE_LIVE_DEVICE();
  if (value == nullptr || stage >= kTextureStageCount || !IsTextureStageState(type)) return D3DERR_INVALIDCALL;
  *value = state_.stageStates[stage][type];
  return D3D_OK;
}

// Direct3D 9 sampler numbers have a gap: pixel samplers start at 0, vertex samplers at 257.
// SamplerSlot turns the number into a dense slot, and the shadow and the mask are indexed by that
// slot.
HRESULT WINAPI Device::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
  REQUIRE_LIVE_DEVICE();
  DWORD slot = 0;
  if (!SamplerSlot(sampler, &slot) || !IsSamplerState(type)) return D3DERR_INVALIDCALL;
  if (Recording()) {
    recording_->values.samplerStates[slot][type] = value;
    recording_->mask.samplerStates[slot].set(type);
    return D3D_OK;
  }
  if (state_.samplerStates[slot][type] == value) return D3D_OK;
  state_.samplerStates[slot][type] = value;
  // The driver gets the API's sampler number, not the slot used for the shadow.
  driver_->SetSamplerState(sampler, type, value);
  return D3D_OK;
}

HRESULT WINAPI Device::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) {
  REQUIRE_LIVE_DEVICE();
  DWORD slot = 0;
  if (value == nullptr || !SamplerSlot(sampler, &slot) || !IsSamplerState(type)) return D3DERR_INVALIDCALL;
  *value = state_.samplerStates[slot][type];
  return D3D_OK;
}

// Reports one pass without looking at the bound state or asking the driver, so D3D_OK here does
// not mean that a draw with this state will be accepted.
HRESULT WINAPI Device::ValidateDevice(DWORD* passes) {
  REQUIRE_LIVE_DEVICE();
  if (passes == nullptr) return D3DERR_INVALIDCALL;
  *passes = 1;
  return D3D_OK;
}

// ---------------------------------------------------------------------------
// 2. Textures, streams, indices, vertex input, shaders
// ---------------------------------------------------------------------------
HRESULT WINAPI Device::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) {
  REQUIRE_LIVE_DEVICE();
  DWORD slot = 0;
  if (!SamplerSlot(stage, &slot)) return D3DERR_INVALIDCALL;
  Texture* own = nullptr;
  if (texture != nullptr) {
    own = OwnObject<Texture>(this, texture);
    if (own == nullptr) return D3DERR_INVALIDCALL;
    // The pool is tested ahead of the recording branch, so a block cannot pick up a texture that
    // the device itself would refuse.
    const D3DPOOL pool = own->Info().pool;
    if (pool == D3DPOOL_SCRATCH || pool == D3DPOOL_SYSTEMMEM) return D3DERR_INVALIDCALL;
  }
  if (Recording()) {
    recording_->values.textures[slot] = Binding<Texture>(own);
    recording_->mask.textures.set(slot);
    return D3D_OK;
  }
  // Compared by identity: another texture with equal contents is a change, while binding the same
  // one again is not, even if its contents have changed since.
  if (state_.textures[slot].get() == own) return D3D_OK;
  state_.textures[slot] = Binding<Texture>(own);
  driver_->SetTexture(stage, own != nullptr ? own->Info().driverId : kNoResource);
  return D3D_OK;
}

HRESULT WINAPI Device::GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) {
  REQUIRE_LIVE_DEVICE();
  DWORD slot = 0;
  if (texture == nullptr || !SamplerSlot(stage, &slot)) return D3DERR_INVALIDCALL;
  HandOut(state_.textures[slot], texture);
  return D3D_OK;
}

HRESULT WINAPI Device::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) {
  REQUIRE_LIVE_DEVICE();
  if (stream >= kStreamCount) return D3DERR_INVALIDCALL;
  VertexBuffer* own = nullptr;
  if (buffer != nullptr && (own = OwnObject<VertexBuffer>(this, buffer)) == nullptr) return D3DERR_INVALIDCALL;
  // An offset equal to the size passes although no bytes remain behind it: for a buffer of 1024
  // bytes, 1024 is accepted and 1025 refused. With a null buffer neither test runs, and the offset
  // and stride are stored as given.
  if (own != nullptr && (offset > own->Size() || (caps_.MaxStreamStride > 0 && stride > caps_.MaxStreamStride)))
    return D3DERR_INVALIDCALL;
  StreamBinding binding{Binding<VertexBuffer>(own), offset, stride};
  if (Recording()) {
    recording_->values.streams[stream] = binding;
    recording_->mask.streams.set(stream);
    return D3D_OK;
  }
  StreamBinding& current = state_.streams[stream];
  // Buffer, offset and stride form one entry. A change in one of them sends all three, so moving
  // the offset within the same buffer still reaches the driver.
  if (current.buffer.get() == own && current.offset == offset && current.stride == stride) return D3D_OK;
  current = binding;
  driver_->SetStreamSource(stream, own != nullptr ? own->Info().driverId : kNoResource, offset, stride);
  return D3D_OK;
}

// All three outputs are required, and they are checked before the first one is written, so a
// failed call leaves the caller's variables untouched.
HRESULT WINAPI Device::GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offset, UINT* stride) {
  REQUIRE_LIVE_DEVICE();
  if (stream >= kStreamCount || buffer == nullptr || offset == nullptr || stride == nullptr)
    return D3DERR_INVALIDCALL;
  const StreamBinding& current = state_.streams[stream];
  HandOut(current.buffer, buffer);
  *offset = current.offset;
  *stride = current.stride;
  return D3D_OK;
}

// Null unbinds the index buffer and reaches the driver as kNoResource. A buffer of another device
// is refused, not treated as null.
HRESULT WINAPI Device::SetIndices(IDirect3DIndexBuffer9* buffer) {
  REQUIRE_LIVE_DEVICE();
  IndexBuffer* own = nullptr;
  if (buffer != nullptr && (own = OwnObject<IndexBuffer>(this, buffer)) == nullptr) return D3DERR_INVALIDCALL;
  if (Recording()) {
    recording_->values.indices = Binding<IndexBuffer>(own);
    recording_->mask.indices = true;
    return D3D_OK;
  }
  if (state_.indices.get() == own) return D3D_OK;
  state_.indices = Binding<IndexBuffer>(own);
  driver_->SetIndices(own != nullptr ? own->Info().driverId : kNoResource);
  return D3D_OK;
}

HRESULT WINAPI Device::GetIndices(IDirect3DIndexBuffer9** buffer) {
  REQUIRE_LIVE_DEVICE();
  if (buffer == nullptr) return D3DERR_INVALIDCALL;
  HandOut(state_.indices, buffer);
  return D3D_OK;
}

// An FVF and a declaration replace each other: one entry of the state. An
// FVF is bound as the device's own declaration for it, so the driver sees
// declarations only; GetVertexDeclaration then hands out that declaration,
// and GetFVF of a declaration that an FVF spells gives the FVF, as on
// Direct3D 9.
VertexDeclaration* Device::DeclarationForFvf(DWORD fvf) {
  auto found = fvfDeclarations_.find(fvf);
  if (found != fvfDeclarations_.end()) return found->second.get();
  std::vector<D3DVERTEXELEMENT9> elements;
  if (!DeclarationFromFvf(fvf, &elements)) return nullptr;
  ResourceId id = kNoResource;
  // The driver has to read the elements before they are moved into the declaration below. A
  // refusal adds nothing to the map, so the next call with the same FVF tries again.
  if (FAILED(driver_->CreateVertexDeclaration(elements, &id))) return nullptr;
  auto made = std::make_unique<VertexDeclaration>(this, std::move(elements), id, VertexDeclaration::Owner::Device);
  // Taken before the move into the map. The pointer stays good afterwards, because the unique_ptr
  // changes hands while the object keeps its address.
  VertexDeclaration* result = made.get();
  fvfDeclarations_.emplace(fvf, std::move(made));
  return result;
}

HRESULT WINAPI Device::SetFVF(DWORD fvf) {
  REQUIRE_LIVE_DEVICE();
  VertexDeclaration* declaration = nullptr;
  // This runs while recording too, so a recorded FVF may create its declaration on the driver at
  // once; it is the binding that waits until the block is applied.
  if (fvf != 0 && (declaration = DeclarationForFvf(fvf)) == nullptr) return D3DERR_INVALIDCALL;
  if (Recording()) {
    recording_->values.fvf = fvf;
    recording_->values.declaration = Binding<VertexDeclaration>(declaration);
    recording_->mask.vertexInput = true;
    return D3D_OK;
  }
  // Both halves must match. A program that binds the declaration and one that sets the FVF end up
  // with the same pair, so switching between the two ways need not cost a driver call.
  if (state_.fvf == fvf && state_.declaration.get() == declaration) return D3D_OK;
  state_.fvf = fvf;
  state_.declaration = Binding<VertexDeclaration>(declaration);
  driver_->SetVertexDeclaration(declaration != nullptr ? declaration->DriverId() : kNoResource);
  return D3D_OK;
}

HRESULT WINAPI Device::GetFVF(DWORD* fvf) {
  REQUIRE_LIVE_DEVICE();
  if (fvf == nullptr) return D3DERR_INVALIDCALL;
  *fvf = state_.fvf;
  return D3D_OK;
}

HRESULT WINAPI Device::SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) {
  REQUIRE_LIVE_DEVICE();
  VertexDeclaration* own = nullptr;
  if (declaration != nullptr && (own = OwnObject<VertexDeclaration>(this, declaration)) == nullptr)
    return D3DERR_INVALIDCALL;
  // The FVF follows the declaration, and null gives 0. Without this, GetFVF would go on reporting
  // the FVF of an earlier SetFVF.
  const DWORD fvf = own != nullptr ? own->Fvf() : 0;
  if (Recording()) {
    recording_->values.declaration = Binding<VertexDeclaration>(own);
    recording_->values.fvf = fvf;
    recording_->mask.vertexInput = true;
    return D3D_OK;
  }
  // Comparing the declaration is enough, since the FVF stored with it is derived from it.
  if (state_.declaration.get() == own) return D3D_OK;
  state_.declaration = Binding<VertexDeclaration>(own);
  state_.fvf = fvf;
  driver_->SetVertexDeclaration(own != nullptr ? own->DriverId() : kNoResource);
  return D3D_OK;
}

HRESULT WINAPI Device::GetVertexDeclaration(IDirect3DVertexDeclaration9** declaration) {
  REQUIRE_LIVE_DEVICE();
  if (declaration == nullptr) return D3DERR_INVALIDCALL;
  HandOut(state_.declaration, declaration);
  return D3D_OK;
}

// Null returns to fixed-function vertex processing, as in Direct3D 9, and is sent as kNoResource.
// A non-null shader must be a vertex shader of this device.
HRESULT WINAPI Device::SetVertexShader(IDirect3DVertexShader9* shader) {
  REQUIRE_LIVE_DEVICE();
  VertexShader* own = nullptr;
  if (shader != nullptr && (own = OwnObject<VertexShader>(this, shader)) == nullptr) return D3DERR_INVALIDCALL;
  if (Recording()) {
    recording_->values.vertexShader = Binding<VertexShader>(own);
    recording_->mask.vertexShader = true;
    return D3D_OK;
  }
  if (state_.vertexShader.get() == own) return D3D_OK;
  state_.vertexShader = Binding<VertexShader>(own);
  driver_->SetShader(ShaderStage::Vertex, own != nullptr ? own->DriverId() : kNoResource);
  return D3D_OK;
}

HRESULT WINAPI Device::GetVertexShader(IDirect3DVertexShader9** shader) {
  REQUIRE_LIVE_DEVICE();
  if (shader == nullptr) return D3DERR_INVALIDCALL;
  HandOut(state_.vertexShader, shader);
  return D3D_OK;
}

// The pixel counterpart of SetVertexShader. The two shaders have separate state entries and mask
// flags, so a block can set one and leave the other alone.
HRESULT WINAPI Device::SetPixelShader(IDirect3DPixelShader9* shader) {
  REQUIRE_LIVE_DEVICE();
  PixelShader* own = nullptr;
  if (shader != nullptr && (own = OwnObject<PixelShader>(this, shader)) == nullptr) return D3DERR_INVALIDCALL;
  if (Recording()) {
    recording_->values.pixelShader = Binding<PixelShader>(own);
    recording_->mask.pixelShader = true;
    return D3D_OK;
  }
  if (state_.pixelShader.get() == own) return D3D_OK;
  state_.pixelShader = Binding<PixelShader>(own);
  driver_->SetShader(ShaderStage::Pixel, own != nullptr ? own->DriverId() : kNoResource);
  return D3D_OK;
}

HRESULT WINAPI Device::GetPixelShader(IDirect3DPixelShader9** shader) {
  REQUIRE_LIVE_DEVICE();
  if (shader == nullptr) return D3DERR_INVALIDCALL;
  HandOut(state_.pixelShader, shader);
  return D3D_OK;
}

// ---------------------------------------------------------------------------
// 3. Shader constants
// ---------------------------------------------------------------------------
HRESULT Device::SetShaderConstants(ShaderStage stage, UINT start, const float* values, UINT count) {
  REQUIRE_LIVE_DEVICE();
  const bool vertex = stage == ShaderStage::Vertex;
  const UINT limit = vertex ? kVertexShaderConstantCount : kPixelShaderConstantCount;
  // Written as a subtraction because start + count could wrap round; `start` is tested first so
  // that limit - start cannot. With a limit of 256 and start 250, count 6 passes and 7 fails. A
  // count of zero may come with null values.
  if (start >= limit || count > limit - start || (values == nullptr && count > 0)) return D3DERR_INVALIDCALL;
  if (Recording()) {
    std::array<float, 4>* registers =
        vertex ? recording_->values.vertexConstants.data() : recording_->values.pixelConstants.data();
    std::memcpy(registers[start].data(), values, count * 4 * sizeof(float));
    // One mask bit for each register, so a block applies just the registers that were recorded,
    // even when they came from several separate calls.
    for (UINT i = start; i < start + count; ++i) {
      if (vertex)
        recording_->mask.vertexConstants.set(i);
      else
        recording_->mask.pixelConstants.set(i);
    }
    return D3D_OK;
  }
  std::array<float, 4>* registers = vertex ? state_.vertexConstants.data() : state_.pixelConstants.data();
  // Only the span between the first and last register that change.
  UINT first = start;
  // The range is half-open. If start is 10, count is 4 and registers 11 and 12 differ, `first`
  // stops at 11 and `last` drops from 14 to 13, so two registers are sent from 11 on. An unchanged
  // register between two changed ones is sent along. The comparison is bytewise over the 16 bytes
  // of four floats, so 0.0 and -0.0 count as different.
  UINT last = start + count;
  while (first < last && std::memcmp(registers[first].data(), values + 4 * (first - start), 16) == 0) ++first;
  while (last > first && std::memcmp(registers[last - 1].data(), values + 4 * (last - 1 - start), 16) == 0) --last;
  // Reached when the whole run is already in place, and also when count is zero.
  if (first == last) return D3D_OK;
  std::memcpy(registers[first].data(), values + 4 * (first - start), (last - first) * 16);
  // Sent from the shadow, which the copy above has just brought up to date for this span.
  driver_->SetShaderConstants(stage, first, registers[first].data(), last - first);
  return D3D_OK;
}

HRESULT Device::GetShaderConstants(ShaderStage stage, UINT start, float* values, UINT count) {
  REQUIRE_LIVE_DEVICE();
  const bool vertex = stage == ShaderStage::Vertex;
  const UINT limit = vertex ? kVertexShaderConstantCount : kPixelShaderConstantCount;
  if (start >= limit || count > limit - start || (values == nullptr && count > 0)) return D3DERR_INVALIDCALL;
  const std::array<float, 4>* registers = vertex ? state_.vertexConstants.data() : state_.pixelConstants.data();
  // A zero count may come with a null pointer, so the copy is skipped then.
  if (count > 0) std::memcpy(values, registers[start].data(), count * 16);
  return D3D_OK;
}

// The float entry points do no more than fix the stage; the checks, the recording and the
// comparison are in the shared functions.
HRESULT WINAPI Device::SetVertexShaderConstantF(UINT start, const float* values, UINT count) {
  return SetShaderConstants(ShaderStage::Vertex, start, values, count);
}
HRESULT WINAPI Device::GetVertexShaderConstantF(UINT start, float* values, UINT count) {
  return GetShaderConstants(ShaderStage::Vertex, start, values, count);
}
HRESULT WINAPI Device::SetPixelShaderConstantF(UINT start, const float* values, UINT count) {
  return SetShaderConstants(ShaderStage::Pixel, start, values, count);
}
HRESULT WINAPI Device::GetPixelShaderConstantF(UINT start, float* values, UINT count) {
  return GetShaderConstants(ShaderStage::Pixel, start, values, count);
}

// Integer and boolean registers: whole runs, sent when any of them changes.
HRESULT Device::SetIntConstants(ShaderStage stage, UINT start, const int* values, UINT count) {
  REQUIRE_LIVE_DEVICE();
  // File 0 is the vertex stage and file 1 the pixel stage. The getters, CaptureBlock and
  // ApplyBlock use the same numbering.
  const size_t file = stage == ShaderStage::Vertex ? 0 : 1;
  if (start >= kIntConstantCount || count > kIntConstantCount - start || (values == nullptr && count > 0))
    return D3DERR_INVALIDCALL;
  if (count == 0) return D3D_OK;
  // One destination for the compare and the copy, so both modes share the code below. While
  // recording, `same` has no effect: the mask is set in either case.
  DeviceState& target = Recording() ? recording_->values : state_;
  // Has to be worked out before the copy, after which the two would be equal in every case.
  const bool same = std::memcmp(target.intConstants[file][start].data(), values, count * 16) == 0;
  std::memcpy(target.intConstants[file][start].data(), values, count * 16);
  if (Recording()) {
    for (UINT i = start; i < start + count; ++i) recording_->mask.intConstants[file].set(i);
    return D3D_OK;
  }
  if (!same) driver_->SetShaderIntConstants(stage, start, values, count);
  return D3D_OK;
}

// As SetIntConstants, but with one BOOL to a register, and with the values brought to TRUE or
// FALSE before anything is compared or stored.
HRESULT Device::SetBoolConstants(ShaderStage stage, UINT start, const BOOL* values, UINT count) {
  REQUIRE_LIVE_DEVICE();
  const size_t file = stage == ShaderStage::Vertex ? 0 : 1;
  if (start >= kBoolConstantCount || count > kBoolConstantCount - start || (values == nullptr && count > 0))
    return D3DERR_INVALIDCALL;
  if (count == 0) return D3D_OK;
  DeviceState& target = Recording() ? recording_->values : state_;
  // Any non-zero value is TRUE.
  BOOL normalised[kBoolConstantCount];
  // The range check above keeps `count` within the local array. Without this step, 2 written over
  // a stored TRUE would look like a change to memcmp and cause a needless driver call.
  for (UINT i = 0; i < count; ++i) normalised[i] = values[i] != FALSE ? TRUE : FALSE;
  const bool same = std::memcmp(&target.boolConstants[file][start], normalised, count * sizeof(BOOL)) == 0;
  std::memcpy(&target.boolConstants[file][start], normalised, count * sizeof(BOOL));
  if (Recording()) {
    for (UINT i = start; i < start + count; ++i) recording_->mask.boolConstants[file].set(i);
    return D3D_OK;
  }
  if (!same) driver_->SetShaderBoolConstants(stage, start, normalised, count);
  return D3D_OK;
}

namespace {

// Backs the two boolean getters. N comes from the array's own type, so the limit cannot drift from
// the storage. As in the setters, the check avoids start + count, and a zero count may have null
// values.
template <typename T, std::size_t N>
HRESULT ReadRegisters(const std::array<T, N>& file, UINT start, T* values, UINT count) {
  if (start >= N || count > N - start || (values == nullptr && count > 0)) return D3DERR_INVALIDCALL;
  for (UINT i = 0; i < count; ++i) values[i] = file[start + i];
  return D3D_OK;
}

}  // namespace

HRESULT WINAPI Device::SetVertexShaderConstantI(UINT start, const int* values, UINT count) {
  return SetIntConstants(ShaderStage::Vertex, start, values, count);
}
HRESULT WINAPI Device::SetPixelShaderConstantI(UINT start, const int* values, UINT count) {
  return SetIntConstants(ShaderStage::Pixel, start, values, count);
}
HRESULT WINAPI Device::SetVertexShaderConstantB(UINT start, const BOOL* values, UINT count) {
  return SetBoolConstants(ShaderStage::Vertex, start, values, count);
}
HRESULT WINAPI Device::SetPixelShaderConstantB(UINT start, const BOOL* values, UINT count) {
  return SetBoolConstants(ShaderStage::Pixel, start, values, count);
}
HRESULT WINAPI Device::GetVertexShaderConstantI(UINT start, int* values, UINT count) {
  REQUIRE_LIVE_DEVICE();
  if (start >= kIntConstantCount || count > kIntConstantCount - start || (values == nullptr && count > 0))
    return D3DERR_INVALIDCALL;
  // File 0 holds the vertex stage's registers, 16 bytes each; the pixel getter below differs only
  // in reading file 1.
  if (count > 0) std::memcpy(values, state_.intConstants[0][start].data(), count * 16);
  return D3D_OK;
}
HRESULT WINAPI Device::GetPixelShaderConstantI(UINT start, int* values, UINT count) {
  REQUIRE_LIVE_DEVICE();
  if (start >= kIntConstantCount || count > kIntConstantCount - start || (values == nullptr && count > 0))
    return D3DERR_INVALIDCALL;
  if (count > 0) std::memcpy(values, state_.intConstants[1][start].data(), count * 16);
  return D3D_OK;
}
HRESULT WINAPI Device::GetVertexShaderConstantB(UINT start, BOOL* values, UINT count) {
  REQUIRE_LIVE_DEVICE();
  return ReadRegisters(state_.boolConstants[0], start, values, count);
}
HRESULT WINAPI Device::GetPixelShaderConstantB(UINT start, BOOL* values, UINT count) {
  REQUIRE_LIVE_DEVICE();
  return ReadRegisters(state_.boolConstants[1], start, values, count);
}

// ---------------------------------------------------------------------------
// 4. Viewport, scissor, material, transforms
// ---------------------------------------------------------------------------
HRESULT WINAPI Device::SetViewport(const D3DVIEWPORT9* viewport) {
  REQUIRE_LIVE_DEVICE();
  if (viewport == nullptr) return D3DERR_INVALIDCALL;
  const Surface* target = renderTarget_.get();
  const UINT width = target->Width();
  const UINT height = target->Height();
  // X and Y are tested before they are subtracted, so the unsigned differences cannot wrap. On a
  // target 640 wide with X at 600, a width of 40 passes and 41 fails; X at 640 leaves nothing, so
  // no width fits. The depth tests are negated as a whole, which makes a NaN fail as well. MinZ
  // may be greater than MaxZ.
  if (viewport->Width == 0 || viewport->Height == 0 || viewport->X > width || viewport->Y > height ||
      viewport->Width > width - viewport->X || viewport->Height > height - viewport->Y ||
      !(viewport->MinZ >= 0.0f && viewport->MinZ <= 1.0f) || !(viewport->MaxZ >= 0.0f && viewport->MaxZ <= 1.0f))
    return D3DERR_INVALIDCALL;
  // A recorded viewport has been checked against the target bound now. ApplyBlock goes through
  // this function again, so it is then checked against the target bound at that time.
  if (Recording()) {
    recording_->values.viewport = *viewport;
    recording_->mask.viewport = true;
    return D3D_OK;
  }
  if (std::memcmp(&state_.viewport, viewport, sizeof *viewport) == 0) return D3D_OK;
  state_.viewport = *viewport;
  driver_->SetViewport(*viewport);
  return D3D_OK;
}

HRESULT WINAPI Device::GetViewport(D3DVIEWPORT9* viewport) {
  REQUIRE_LIVE_DEVICE();
  if (viewport == nullptr) return D3DERR_INVALIDCALL;
  *viewport = state_.viewport;
  return D3D_OK;
}

// Refuses an inverted rectangle but accepts an empty one, such as left equal to right. The size of
// the render target plays no part.
HRESULT WINAPI Device::SetScissorRect(const RECT* rect) {
  REQUIRE_LIVE_DEVICE();
  if (rect == nullptr || rect->left > rect->right || rect->top > rect->bottom) return D3DERR_INVALIDCALL;
  if (Recording()) {
    recording_->values.scissor = *rect;
    recording_->mask.scissor = true;
    return D3D_OK;
  }
  if (std::memcmp(&state_.scissor, rect, sizeof *rect) == 0) return D3D_OK;
  state_.scissor = *rect;
  driver_->SetScissorRect(*rect);
  return D3D_OK;
}

HRESULT WINAPI Device::GetScissorRect(RECT* rect) {
  REQUIRE_LIVE_DEVICE();
  if (rect == nullptr) return D3DERR_INVALIDCALL;
  *rect = state_.scissor;
  return D3D_OK;
}

HRESULT WINAPI Device::SetMaterial(const D3DMATERIAL9* material) {
  REQUIRE_LIVE_DEVICE();
  if (material == nullptr) return D3DERR_INVALIDCALL;
  if (Recording()) {
    recording_->values.material = *material;
    recording_->mask.material = true;
    return D3D_OK;
  }
  // A bytewise comparison of floats can at worst take 0.0 and -0.0 for a change, which costs one
  // extra driver call and leaves the state right.
  if (std::memcmp(&state_.material, material, sizeof *material) == 0) return D3D_OK;
  state_.material = *material;
  driver_->SetMaterial(*material);
  return D3D_OK;
}

HRESULT WINAPI Device::GetMaterial(D3DMATERIAL9* material) {
  REQUIRE_LIVE_DEVICE();
  if (material == nullptr) return D3DERR_INVALIDCALL;
  *material = state_.material;
  return D3D_OK;
}

namespace {

// A directional light has no range or cone, so its other fields are not looked at. Point and spot
// lights need a range of at least zero, and a spot also needs 0 <= Theta <= Phi; Theta 0.5 with
// Phi 0.4 fails. The comparisons are arranged so that a NaN in a tested field fails too. Type 0
// lies below D3DLIGHT_POINT and is refused, which lets the code below use it to mark a slot
// without a light.
bool ValidLight(const D3DLIGHT9& light) {
  if (light.Type < D3DLIGHT_POINT || light.Type > D3DLIGHT_DIRECTIONAL) return false;
  if (light.Type == D3DLIGHT_DIRECTIONAL) return true;
  if (!(light.Range >= 0.0f)) return false;
  return light.Type != D3DLIGHT_SPOT || (light.Theta >= 0.0f && light.Phi >= light.Theta);
}

}  // namespace

HRESULT WINAPI Device::SetLight(DWORD index, const D3DLIGHT9* light) {
  REQUIRE_LIVE_DEVICE();
  if (light == nullptr || !ValidLight(*light)) return D3DERR_INVALIDCALL;
  if (Recording()) {
    recording_->values.lights[index].light = *light;
    recording_->mask.lights.insert(index);
    return D3D_OK;
  }
  LightSlot& slot = state_.lights[index];
  // operator[] above makes the slot if the index is new. Type 0 marks such a slot, so the first
  // light for an index goes to the driver.
  if (slot.light.Type != 0 && std::memcmp(&slot.light, light, sizeof *light) == 0) return D3D_OK;
  slot.light = *light;
  driver_->SetLight(index, *light);
  return D3D_OK;
}

HRESULT WINAPI Device::GetLight(DWORD index, D3DLIGHT9* light) {
  REQUIRE_LIVE_DEVICE();
  // Uses find rather than operator[], so asking about an unknown index fails without creating a
  // slot for it.
  auto found = state_.lights.find(index);
  if (light == nullptr || found == state_.lights.end()) return D3DERR_INVALIDCALL;
  *light = found->second.light;
  return D3D_OK;
}

HRESULT WINAPI Device::LightEnable(DWORD index, BOOL enable) {
  REQUIRE_LIVE_DEVICE();
  if (Recording()) {
    LightSlot& slot = recording_->values.lights[index];
    if (slot.light.Type == 0) slot.light = DefaultLight();
    slot.enabled = enable != FALSE;
    recording_->mask.lights.insert(index);
    return D3D_OK;
  }
  auto found = state_.lights.find(index);
  if (found == state_.lights.end()) {
    // As Direct3D 9: a light enabled before it was set is the default one.
    const D3DLIGHT9 light = DefaultLight();
    // Inserted as disabled, so the comparison below still sees a change when the light is being
    // enabled. Disabling an unknown index therefore also creates the default light, then returns
    // early.
    found = state_.lights.emplace(index, LightSlot{light, false}).first;
    driver_->SetLight(index, light);
  }
  const bool wanted = enable != FALSE;
  if (found->second.enabled == wanted) return D3D_OK;
  if (wanted && caps_.MaxActiveLights > 0) {
    // The cap counts enabled lights, not defined ones, and turning a light off skips it. This
    // light is still off here, so it is not in the count: with a cap of 8 and 8 lights on, a ninth
    // is refused. Its definition remains in the map, and GetLight finds it afterwards.
    UINT active = 0;
    for (const auto& [number, slot] : state_.lights) active += slot.enabled ? 1 : 0;
    if (active >= caps_.MaxActiveLights) return D3DERR_INVALIDCALL;
  }
  found->second.enabled = wanted;
  driver_->LightEnable(index, wanted);
  return D3D_OK;
}

// Fails for an index that has been neither set nor enabled, instead of reporting it as off.
HRESULT WINAPI Device::GetLightEnable(DWORD index, BOOL* enable) {
  REQUIRE_LIVE_DEVICE();
  auto found = state_.lights.find(index);
  if (enable == nullptr || found == state_.lights.end()) return D3DERR_INVALIDCALL;
  *enable = found->second.enabled ? TRUE : FALSE;
  return D3D_OK;
}

// The checked state number is the array index, so view, projection, texture and world matrices
// share one array and one mask. Matrices are compared bytewise, and an identical one is not sent
// again.
HRESULT WINAPI Device::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
  REQUIRE_LIVE_DEVICE();
  if (matrix == nullptr || !IsTransformState(state)) return D3DERR_INVALIDCALL;
  if (Recording()) {
    recording_->values.transforms[state] = *matrix;
    recording_->mask.transforms.set(state);
    return D3D_OK;
  }
  if (std::memcmp(&state_.transforms[state], matrix, sizeof *matrix) == 0) return D3D_OK;
  state_.transforms[state] = *matrix;
  driver_->SetTransform(state, *matrix);
  return D3D_OK;
}

HRESULT WINAPI Device::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
  REQUIRE_LIVE_DEVICE();
  if (matrix == nullptr || !IsTransformState(state)) return D3DERR_INVALIDCALL;
  *matrix = state_.transforms[state];
  return D3D_OK;
}

// Planes are kept as given: world space for fixed-function draws, clip
// space under a vertex shader; the driver turns them into what it needs.
HRESULT WINAPI Device::SetClipPlane(DWORD index, const float* plane) {
  REQUIRE_LIVE_DEVICE();
  if (plane == nullptr || index >= kClipPlaneCount) return D3DERR_INVALIDCALL;
  // Four floats are read from `plane`, so the caller must supply that many. Setting a plane does
  // not turn it on; in Direct3D 9 that is the render state D3DRS_CLIPPLANEENABLE.
  ClipPlane value{plane[0], plane[1], plane[2], plane[3]};
  if (Recording()) {
    recording_->values.clipPlanes[index] = value;
    recording_->mask.clipPlanes.set(index);
    return D3D_OK;
  }
  if (state_.clipPlanes[index] == value) return D3D_OK;
  state_.clipPlanes[index] = value;
  driver_->SetClipPlane(index, value.data());
  return D3D_OK;
}

HRESULT WINAPI Device::GetClipPlane(DWORD index, float* plane) {
  REQUIRE_LIVE_DEVICE();
  if (plane == nullptr || index >= kClipPlaneCount) return D3DERR_INVALIDCALL;
  std::copy(state_.clipPlanes[index].begin(), state_.clipPlanes[index].end(), plane);
  return D3D_OK;
}

// ---------------------------------------------------------------------------
// 5. State blocks
// ---------------------------------------------------------------------------
HRESULT WINAPI Device::BeginStateBlock() {
  REQUIRE_LIVE_DEVICE();
  if (Recording()) return D3DERR_INVALIDCALL;
  // From this assignment on Recording() is true, and the setters above write into this block.
  recording_ = std::make_unique<StateBlock>(this);
  return D3D_OK;
}

HRESULT WINAPI Device::EndStateBlock(IDirect3DStateBlock9** block) {
  REQUIRE_LIVE_DEVICE();
  // On failure recording_ is left alone, so a caller that passed null can call again and still get
  // its block.
  if (block == nullptr || !Recording()) return D3DERR_INVALIDCALL;
  // Ownership leaves recording_ here, which also ends the recording: the next Set* call goes to
  // the device again.
  StateBlock* recorded = recording_.release();
  // The setters have filled mask bits only, while capture and apply walk lists such as
  // renderStateList. The lists therefore have to be built after the last bit is set and before the
  // block is used.
  recorded->mask.Index();
  recorded->AddPublic();
  *block = recorded;
  return D3D_OK;
}

HRESULT WINAPI Device::CreateStateBlock(D3DSTATEBLOCKTYPE type, IDirect3DStateBlock9** block) {
  REQUIRE_LIVE_DEVICE();
  if (block == nullptr) return D3DERR_INVALIDCALL;
  *block = nullptr;
  // Only the whole-state block is offered; the pixel and vertex subsets are
  // not used by anything on this platform.
  if (type != D3DSBT_ALL) return type == D3DSBT_PIXELSTATE || type == D3DSBT_VERTEXSTATE ? D3DERR_NOTAVAILABLE
                                                                                        : D3DERR_INVALIDCALL;
  if (Recording()) return D3DERR_INVALIDCALL;
  auto created = std::make_unique<StateBlock>(this);
  // The order matters: the mask selects everything, Index() then prepares the lists, and
  // CaptureBlock needs both to know what to copy. The unique_ptr keeps the block until it is
  // filled and handed over.
  created->mask.SetAll();
  created->mask.Index();
  CaptureBlock(*created);
  StateBlock* result = created.release();
  result->AddPublic();
  *block = result;
  return D3D_OK;
}

// Copies from the shadow whatever the mask selects, without a driver call. Render, stage and
// sampler states come from prepared lists, and the rest by testing mask bits. The driver's view
// needs no query because the setters keep the shadow level with it.
void Device::CaptureBlock(StateBlock& block) {
  const StateMask& mask = block.mask;
  DeviceState& values = block.values;
  for (DWORD state : mask.renderStateList) values.renderStates[state] = state_.renderStates[state];
  for (const auto& [stage, type] : mask.stageStateList) values.stageStates[stage][type] = state_.stageStates[stage][type];
  for (const auto& [slot, type] : mask.samplerStateList)
    values.samplerStates[slot][type] = state_.samplerStates[slot][type];
  for (DWORD slot = 0; slot < kSamplerSlotCount; ++slot)
    if (mask.textures.test(slot)) values.textures[slot] = state_.textures[slot];
  for (UINT stream = 0; stream < kStreamCount; ++stream)
    if (mask.streams.test(stream)) values.streams[stream] = state_.streams[stream];
  if (mask.indices) values.indices = state_.indices;
  // One flag covers both fields, so a block cannot end up with the FVF of one vertex input and the
  // declaration of another.
  if (mask.vertexInput) {
    values.fvf = state_.fvf;
    values.declaration = state_.declaration;
  }
  if (mask.vertexShader) values.vertexShader = state_.vertexShader;
  if (mask.pixelShader) values.pixelShader = state_.pixelShader;
  // Whole groups are skipped when nothing in them was recorded: the text
  // font captures and applies its block for every string.
  if (mask.vertexConstants.any())
    for (UINT i = 0; i < kVertexShaderConstantCount; ++i)
      if (mask.vertexConstants.test(i)) values.vertexConstants[i] = state_.vertexConstants[i];
  if (mask.pixelConstants.any())
    for (UINT i = 0; i < kPixelShaderConstantCount; ++i)
      if (mask.pixelConstants.test(i)) values.pixelConstants[i] = state_.pixelConstants[i];
  for (size_t file = 0; file < 2; ++file) {
    // any() stands in the loop condition, so a group without recorded registers ends before its
    // first pass.
    for (UINT i = 0; mask.intConstants[file].any() && i < kIntConstantCount; ++i)
      if (mask.intConstants[file].test(i)) values.intConstants[file][i] = state_.intConstants[file][i];
    for (UINT i = 0; mask.boolConstants[file].any() && i < kBoolConstantCount; ++i)
      if (mask.boolConstants[file].test(i)) values.boolConstants[file][i] = state_.boolConstants[file][i];
  }
  if (mask.viewport) values.viewport = state_.viewport;
  if (mask.scissor) values.scissor = state_.scissor;
  if (mask.material) values.material = state_.material;
  if (mask.transforms.any())
    for (UINT i = 0; i < kTransformLimit; ++i)
      if (mask.transforms.test(i)) values.transforms[i] = state_.transforms[i];
  for (DWORD i = 0; i < kClipPlaneCount; ++i)
    if (mask.clipPlanes.test(i)) values.clipPlanes[i] = state_.clipPlanes[i];
  // Light indices have no fixed range to walk, so a block that covers all lights takes the whole
  // map, replacing the one it had.
  if (mask.allLights) {
    values.lights = state_.lights;
  } else {
    for (DWORD index : mask.lights) {
      auto found = state_.lights.find(index);
      // A light the device does not know is passed over, and the block keeps whatever it held for
      // that index.
      if (found != state_.lights.end()) values.lights[index] = found->second;
    }
  }
}

// Replays the block through the public setters, so each entry is validated again and the driver
// hears only of differences. The results are not looked at: an entry that is refused is left out
// and the rest still goes in. While a recording is open, the same calls land in the recorded block
// instead of the device.
void Device::ApplyBlock(const StateBlock& block) {
  const StateMask& mask = block.mask;
  const DeviceState& values = block.values;
  for (DWORD state : mask.renderStateList)
    SetRenderState(static_cast<D3DRENDERSTATETYPE>(state), values.renderStates[state]);
  for (const auto& [stage, type] : mask.stageStateList)
    SetTextureStageState(stage, static_cast<D3DTEXTURESTAGESTATETYPE>(type), values.stageStates[stage][type]);
  // The block stores slots while the setter expects API sampler numbers, so the slot is translated
  // back first; textures below need the same step.
  for (const auto& [slot, type] : mask.samplerStateList)
    SetSamplerState(SamplerFromSlot(slot), static_cast<D3DSAMPLERSTATETYPE>(type), values.samplerStates[slot][type]);
  for (DWORD slot = 0; slot < kSamplerSlotCount; ++slot)
    if (mask.textures.test(slot)) SetTexture(SamplerFromSlot(slot), values.textures[slot].get());
  for (UINT stream = 0; stream < kStreamCount; ++stream)
    if (mask.streams.test(stream)) {
      const StreamBinding& binding = values.streams[stream];
      SetStreamSource(stream, binding.buffer.get(), binding.offset, binding.stride);
    }
  if (mask.indices) SetIndices(values.indices.get());
  // The declaration is enough: SetVertexDeclaration derives the FVF from it, so values.fvf is not
  // passed on.
  if (mask.vertexInput) SetVertexDeclaration(values.declaration.get());
  if (mask.vertexShader) SetVertexShader(values.vertexShader.get());
  if (mask.pixelShader) SetPixelShader(values.pixelShader.get());
  // Constant registers go in runs of consecutive recorded registers.
  for (UINT i = 0; mask.vertexConstants.any() && i < kVertexShaderConstantCount;) {
    if (!mask.vertexConstants.test(i)) { ++i; continue; }
    UINT end = i;
    while (end < kVertexShaderConstantCount && mask.vertexConstants.test(end)) ++end;
    // Reads a whole run through the first register's pointer, as the registers lie next to each
    // other. With registers 3, 4, 5 and 9 recorded, this makes two calls: three registers from 3,
    // then one from 9. SetShaderConstants then trims from either end what the device already has.
    SetVertexShaderConstantF(i, values.vertexConstants[i].data(), end - i);
    i = end;
  }
  for (UINT i = 0; mask.pixelConstants.any() && i < kPixelShaderConstantCount;) {
    if (!mask.pixelConstants.test(i)) { ++i; continue; }
    UINT end = i;
    while (end < kPixelShaderConstantCount && mask.pixelConstants.test(end)) ++end;
    SetPixelShaderConstantF(i, values.pixelConstants[i].data(), end - i);
    i = end;
  }
  for (size_t file = 0; file < 2; ++file) {
    const ShaderStage stage = file == 0 ? ShaderStage::Vertex : ShaderStage::Pixel;
    // Integer and boolean registers go one at a time, so unchanged ones are filtered out singly
    // instead of being sent with a changed neighbour.
    for (UINT i = 0; mask.intConstants[file].any() && i < kIntConstantCount; ++i)
      if (mask.intConstants[file].test(i)) SetIntConstants(stage, i, values.intConstants[file][i].data(), 1);
    for (UINT i = 0; mask.boolConstants[file].any() && i < kBoolConstantCount; ++i)
      if (mask.boolConstants[file].test(i)) SetBoolConstants(stage, i, &values.boolConstants[file][i], 1);
  }
  // The render target is not among the captured entries, so the viewport is measured against
  // whichever target is bound now and is refused if it does not fit.
  if (mask.viewport) SetViewport(&values.viewport);
  if (mask.scissor) SetScissorRect(&values.scissor);
  if (mask.material) SetMaterial(&values.material);
  if (mask.transforms.any())
    for (UINT i = 0; i < kTransformLimit; ++i)
      if (mask.transforms.test(i)) SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(i), &values.transforms[i]);
  for (DWORD i = 0; i < kClipPlaneCount; ++i)
    if (mask.clipPlanes.test(i)) SetClipPlane(i, values.clipPlanes[i].data());
  for (const auto& [index, slot] : values.lights) {
    // The block's map may hold more than the mask names, so a light outside the mask is skipped
    // unless the block covers them all.
    if (!mask.allLights && mask.lights.count(index) == 0) continue;
    // The light goes before its switch. The other way round, LightEnable would first create the
    // default light for an index the device does not know, and SetLight would then have to replace
    // it. A slot of Type 0 has no light to send, and SetLight would refuse it.
    if (slot.light.Type != 0) SetLight(index, &slot.light);
    LightEnable(index, slot.enabled ? TRUE : FALSE);
  }
}

}  // namespace platform::d3d9
