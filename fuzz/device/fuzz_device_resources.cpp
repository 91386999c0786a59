// Drives a scripted device with a short sequence of resource calls from
// the input (device_ops.h): create textures and buffers in the default and
// managed pools, take and drop references (directly, through a texture's
// level, or fetched back from a binding), bind and unbind them, reset.
//
// The harness keeps its own count of the references it holds and checks
// the platform's promises against it:
// - AddRef and Release return the program's count of the object;
// - Reset succeeds exactly when the program holds no default-pool object;
// - after a Reset nothing is bound;
// - once everything is released and unbound, the device is held by this
//   harness alone (children hold it only while they live).
#include <d3d9.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "fuzz/common/scripted_device.h"
#include "fuzz/device/device_ops.h"

namespace {

using namespace fuzz::device;

[[noreturn]] void Broken(const char* promise) {
  std::fprintf(stderr, "==device== broken promise: %s\n", promise);
  std::abort();
}

enum class Kind { Texture, VertexBuffer, IndexBuffer };

// An object the harness holds references to. Each reference is held
// through a handle: the object itself, or for a texture its level surface.
struct Held {
  IUnknown* object = nullptr;
  Kind kind = Kind::Texture;
  bool defaultPool = false;
  std::vector<IUnknown*> handles;
};

class Sequence {
 public:
  explicit Sequence(IDirect3DDevice9* device) : device_(device) {}

  void Run(std::uint8_t op, std::uint8_t arg) {
    switch (op % kOpCount) {
      case kCreateTexture: return Create(Kind::Texture, (arg & 1) == 0);
      case kCreateVertexBuffer: return Create(Kind::VertexBuffer, (arg & 1) == 0);
      case kCreateIndexBuffer: return Create(Kind::IndexBuffer, (arg & 1) == 0);
      case kAddRef: return AddRef(Slot(arg));
      case kRelease: return Release(Slot(arg));
      case kGetSurfaceLevel: return SurfaceLevel(Slot(arg));
      case kSetTexture: return SetTexture(arg);
      case kGetTexture: return GetTexture(arg);
      case kSetStreamSource: return SetStream(arg);
      case kGetStreamSource: return GetStream();
      case kSetIndices: return SetIndices(arg);
      case kGetIndices: return GetIndices();
      case kReset: return Reset();
      default: return;
    }
  }

  // Releases and unbinds everything, then checks that nothing is left.
  void Finish() {
    for (Held& held : held_)
      while (!held.handles.empty()) Drop(held);
    for (DWORD stage : kStages) device_->SetTexture(stage, nullptr);
    device_->SetStreamSource(0, nullptr, 0, 0);
    device_->SetIndices(nullptr);
    D3DPRESENT_PARAMETERS pp = fuzz::SharedDevice().Parameters();
    if (device_->Reset(&pp) != D3D_OK) Broken("Reset succeeds when the program holds nothing");
    if (device_->AddRef() != 2 || device_->Release() != 1)
      Broken("with every child released, only the program holds the device");
  }

 private:
  static constexpr DWORD kStages[] = {0, 3, D3DVERTEXTEXTURESAMPLER0, 1};

  static unsigned Slot(std::uint8_t arg) { return arg % kSlots; }
  static unsigned BoundSlot(std::uint8_t arg) { return (arg >> 2) & 0x0F; }

  Held* At(unsigned slot) {
    return slot < held_.size() && !held_[slot].handles.empty() ? &held_[slot] : nullptr;
  }

  std::size_t HeldCount(const Held& held) const { return held.handles.size(); }

  void Create(Kind kind, bool defaultPool) {
    if (Live() >= kSlots) return;
    IUnknown* object = nullptr;
    HRESULT result = E_FAIL;
    const D3DPOOL pool = defaultPool ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED;
    if (kind == Kind::Texture) {
      IDirect3DTexture9* texture = nullptr;
      result = device_->CreateTexture(16, 16, 1, defaultPool ? D3DUSAGE_RENDERTARGET : 0,
                                      defaultPool ? D3DFMT_R16F : D3DFMT_A8R8G8B8, pool, &texture, nullptr);
      object = texture;
    } else if (kind == Kind::VertexBuffer) {
      IDirect3DVertexBuffer9* buffer = nullptr;
      result = device_->CreateVertexBuffer(256, D3DUSAGE_WRITEONLY, 0, pool, &buffer, nullptr);
      object = buffer;
    } else {
      IDirect3DIndexBuffer9* buffer = nullptr;
      result = device_->CreateIndexBuffer(96, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, pool, &buffer, nullptr);
      object = buffer;
    }
    if (FAILED(result)) {
      if (object) Broken("a failed creation returns no object");
      return;
    }
    Adopt(object, kind, defaultPool, object);
  }

  // A reference the program now holds: to an object it already holds, or
  // to one it had let go of (fetched back from a binding).
  void Adopt(IUnknown* object, Kind kind, bool defaultPool, IUnknown* handle) {
    for (Held& held : held_)
      if (held.object == object && !held.handles.empty()) {
        held.handles.push_back(handle);
        return;
      }
    for (Held& held : held_)
      if (held.handles.empty()) {
        held = Held{object, kind, defaultPool, {handle}};
        return;
      }
    held_.push_back(Held{object, kind, defaultPool, {handle}});
  }

  std::size_t Live() const {
    std::size_t live = 0;
    for (const Held& held : held_) live += held.handles.empty() ? 0 : 1;
    return live;
  }

  void Drop(Held& held) {
    IUnknown* handle = held.handles.back();
    held.handles.pop_back();
    if (handle->Release() != held.handles.size()) Broken("Release returns the program's count of the object");
  }

  void AddRef(unsigned slot) {
    Held* held = At(slot);
    if (!held) return;
    if (held->object->AddRef() != HeldCount(*held) + 1) Broken("AddRef returns the program's count of the object");
    held->handles.push_back(held->object);
  }

  void Release(unsigned slot) {
    if (Held* held = At(slot)) Drop(*held);
  }

  void SurfaceLevel(unsigned slot) {
    Held* held = At(slot);
    if (!held || held->kind != Kind::Texture) return;
    IDirect3DSurface9* level = nullptr;
    if (FAILED(static_cast<IDirect3DTexture9*>(held->object)->GetSurfaceLevel(0, &level))) return;
    held->handles.push_back(level);
  }

  template <typename T>
  T* Bindable(std::uint8_t arg, Kind kind) {
    Held* held = At(BoundSlot(arg));
    return held && held->kind == kind ? static_cast<T*>(held->object) : nullptr;
  }

  void SetTexture(std::uint8_t arg) {
    device_->SetTexture(kStages[arg & 3], Bindable<IDirect3DTexture9>(arg, Kind::Texture));
  }

  void GetTexture(std::uint8_t arg) {
    IDirect3DBaseTexture9* texture = nullptr;
    if (FAILED(device_->GetTexture(kStages[arg & 3], &texture)) || !texture) return;
    IDirect3DTexture9* as2d = static_cast<IDirect3DTexture9*>(texture);
    D3DSURFACE_DESC desc{};
    as2d->GetLevelDesc(0, &desc);
    Adopt(as2d, Kind::Texture, desc.Pool == D3DPOOL_DEFAULT, as2d);
  }

  void SetStream(std::uint8_t arg) {
    device_->SetStreamSource(0, Bindable<IDirect3DVertexBuffer9>(arg, Kind::VertexBuffer), 0, 16);
  }

  void GetStream() {
    IDirect3DVertexBuffer9* buffer = nullptr;
    UINT offset = 0, stride = 0;
    if (FAILED(device_->GetStreamSource(0, &buffer, &offset, &stride)) || !buffer) return;
    D3DVERTEXBUFFER_DESC desc{};
    buffer->GetDesc(&desc);
    Adopt(buffer, Kind::VertexBuffer, desc.Pool == D3DPOOL_DEFAULT, buffer);
  }

  void SetIndices(std::uint8_t arg) { device_->SetIndices(Bindable<IDirect3DIndexBuffer9>(arg, Kind::IndexBuffer)); }

  void GetIndices() {
    IDirect3DIndexBuffer9* buffer = nullptr;
    if (FAILED(device_->GetIndices(&buffer)) || !buffer) return;
    D3DINDEXBUFFER_DESC desc{};
    buffer->GetDesc(&desc);
    Adopt(buffer, Kind::IndexBuffer, desc.Pool == D3DPOOL_DEFAULT, buffer);
  }

  void Reset() {
    bool holdsDefault = false;
    for (const Held& held : held_) holdsDefault |= held.defaultPool && !held.handles.empty();
    D3DPRESENT_PARAMETERS pp = fuzz::SharedDevice().Parameters();
    const HRESULT result = device_->Reset(&pp);
    if (holdsDefault && SUCCEEDED(result)) Broken("Reset fails while the program holds a default-pool object");
    if (!holdsDefault && FAILED(result)) Broken("Reset succeeds when the program holds no default-pool object");
    if (FAILED(result)) return;
    for (DWORD stage : kStages) {
      IDirect3DBaseTexture9* texture = nullptr;
      device_->GetTexture(stage, &texture);
      if (texture) Broken("after a Reset no texture is bound");
    }
    IDirect3DVertexBuffer9* stream = nullptr;
    UINT offset = 0, stride = 0;
    device_->GetStreamSource(0, &stream, &offset, &stride);
    IDirect3DIndexBuffer9* indices = nullptr;
    device_->GetIndices(&indices);
    if (stream || indices) Broken("after a Reset no buffer is bound");
  }

  IDirect3DDevice9* device_;
  std::vector<Held> held_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::ScriptedDevice& shared = fuzz::SharedDevice();
  Sequence sequence(shared.device);
  // 256 calls at most: the faults live in short sequences, and the table
  // holds at most kSlots objects anyway.
  for (std::size_t i = 0; i + 1 < size && i < 512; i += 2) sequence.Run(data[i], data[i + 1]);
  sequence.Finish();
  shared.ClearLog();
  return 0;
}
