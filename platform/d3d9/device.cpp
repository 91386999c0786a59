// The device's lifetime, caps, swap chain, Reset, Present, loss and cursor.
#include "platform/d3d9/device.h"

#include <cstring>
#include <vector>

#include "platform/d3d9/direct3d.h"
#include "platform/d3d9/focus_watch.h"
#include "platform/d3d9/misuse.h"
#include "platform/d3d9/present_params.h"
#include "platform/d3d9/window_link.h"

namespace platform::d3d9 {
namespace {

// Devices are never freed: a destroyed one stays so that a late Release or
// call on it is answered instead of crashing (the program may over-release),
// and one the program leaked stays reachable for leak checkers.
std::vector<Device*>& AllDevices() {
  // The vector is allocated once and never deleted, so no static destructor can take it away while
  // late calls at program exit still reach a device.
  static auto* devices = new std::vector<Device*>();
  return *devices;
}


}  // namespace

// The order matters: the surfaces need the driver's ids, and the default state then binds those
// surfaces as render and depth targets. Watching the focus comes last, when the device can answer
// FocusLost.
Device::Device(Direct3D* direct3d, const D3DDEVICE_CREATION_PARAMETERS& creation, const D3DCAPS9& caps,
               const SwapChainDesc& swapChain, std::unique_ptr<DeviceDriver> driver)
    : direct3d_(direct3d), creation_(creation), caps_(caps), swapChain_(swapChain), driver_(std::move(driver)) {
  direct3d_->AddRef();
  AllDevices().push_back(this);
  // References held by the driver are part of the device's count from the start, so AddRef and
  // Release return values that include them.
  refs_ += driver_->HeldDeviceReferences();
  RebuildSwapChainSurfaces();
  ResetStateToDefaults();
  WatchFocusForSwapChain();
}

Device::~Device() = default;

void Device::WatchFocusForSwapChain() {
  // Only a full-screen device watches the focus. Stopping here also covers a Reset from full
  // screen to windowed, where an earlier watch may still be active.
  if (swapChain_.windowed) {
    StopWatchingFocus(this);
    return;
  }
  WatchFocusWindow(this, creation_.hFocusWindow != nullptr ? creation_.hFocusWindow : swapChain_.window);
}

void Device::FocusLost() {
  if (driver_) driver_->FocusLost();
  // As Direct3D 9 does, a full-screen device whose application loses the
  // focus minimises its window, which would otherwise stay over the
  // desktop, paused and unpainted; the program's restore resets the device.
  // Where nothing could bring it back (no window manager), the window stays.
  if (swapChain_.windowed) return;
  HWND window = swapChain_.window != nullptr ? swapChain_.window : creation_.hFocusWindow;
  if (!IsLiveWindow(window) || !IsWindowVisible(window) || IsIconic(window)) return;
  const host::WindowId hostWindow = HostWindowOf(window);
  if (hostWindow != host::kNoWindow && !host::CurrentHost().CanMinimizeWindow(hostWindow)) return;
  ShowWindow(window, SW_MINIMIZE);
}

HRESULT WINAPI Device::QueryInterface(REFIID riid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (riid != IID_IUnknown && riid != IID_IDirect3DDevice9) return E_NOINTERFACE;
  AddRef();
  *object = static_cast<IDirect3DDevice9*>(this);
  return S_OK;
}

ULONG WINAPI Device::AddRef() {
  // A destroyed device cannot be revived: the count stays as it is and the caller gets 0.
  if (destroyed_) {
    ReportMisuse("AddRef on a destroyed device");
    return 0;
  }
  return ++refs_;
}

ULONG WINAPI Device::Release() {
  // Stops the count from going below 0 and keeps Destroy from running a second time.
  if (destroyed_ || refs_ == 0) {
    ReportMisuse("over-release of a device");
    return 0;
  }
  if (--refs_ > 0) return refs_;
  Destroy();
  return 0;
}

void Device::Destroy() {
  // Set before anything is torn down, so an AddRef or Release arriving during the teardown is
  // refused instead of starting it again.
  destroyed_ = true;
  StopWatchingFocus(this);
  // Unbinding first deletes objects that only bindings kept alive; they
  // still need the driver to destroy their driver objects.
  recording_.reset();
  renderTarget_ = {};
  depthTarget_ = {};
  state_ = DeviceState{};
  fvfDeclarations_.clear();
  driver_.reset();
  // Gives back the reference taken in the constructor.
  direct3d_->Release();
}

// Existing Surface objects are rebuilt in place, so the back buffer keeps the same address across
// a Reset. Both formats must be known to FindFormat, whose results are dereferenced directly.
void Device::RebuildSwapChainSurfaces() {
  const SwapChainSurfaces surfaces = driver_->Surfaces();
  const FormatInfo* colour = FindFormat(swapChain_.format);
  ResourceInfo info;
  info.type = D3DRTYPE_SURFACE;
  info.pool = D3DPOOL_DEFAULT;
  info.usage = D3DUSAGE_RENDERTARGET;
  info.format = swapChain_.format;
  info.driverId = surfaces.backBuffer;
  if (!backBuffer_)
    backBuffer_ = std::make_unique<Surface>(this, Surface::Owner::SwapChain, info, *colour, swapChain_.width,
                                            swapChain_.height, swapChain_.multiSampleType);
  else
    backBuffer_->Rebuild(surfaces.backBuffer, *colour, swapChain_.width, swapChain_.height,
                         swapChain_.multiSampleType);
  if (swapChain_.autoDepthStencil) {
    const FormatInfo* depth = FindFormat(swapChain_.depthStencilFormat);
    info.usage = D3DUSAGE_DEPTHSTENCIL;
    info.format = swapChain_.depthStencilFormat;
    info.driverId = surfaces.depthStencil;
    if (!depthStencil_)
      depthStencil_ = std::make_unique<Surface>(this, Surface::Owner::SwapChain, info, *depth, swapChain_.width,
                                                swapChain_.height, swapChain_.multiSampleType);
    else
      depthStencil_->Rebuild(surfaces.depthStencil, *depth, swapChain_.width, swapChain_.height,
                             swapChain_.multiSampleType);
  }
  // A depth surface of an earlier swap chain stays allocated (the program
  // may still hold its pointer) but is no longer bound.
}

// Needs the swap chain surfaces to exist. Assigning a binding takes the new reference before
// dropping the old one, so binding the same surface again never lets its count touch 0.
void Device::ResetStateToDefaults() {
  recording_.reset();
  state_.SetDefaults(swapChain_.width, swapChain_.height, swapChain_.autoDepthStencil);
  renderTarget_ = Binding<Surface>(backBuffer_.get());
  depthTarget_ = Binding<Surface>(swapChain_.autoDepthStencil ? depthStencil_.get() : nullptr);
  inScene_ = false;
}

// ---------------------------------------------------------------------------
// Device, caps, presentation
// ---------------------------------------------------------------------------
HRESULT WINAPI Device::TestCooperativeLevel() {
  REQUIRE_LIVE_DEVICE();
  const HRESULT level = driver_->CooperativeLevel();
  // The driver's answer goes first, so a lost device reports the loss even if an earlier Reset
  // failed. needsReset_ matters only once the driver is content again.
  if (level != D3D_OK) return level;
  return needsReset_ ? D3DERR_DEVICENOTRESET : D3D_OK;
}

UINT WINAPI Device::GetAvailableTextureMem() { return driver_ ? driver_->AvailableTextureMemory() : 0; }

HRESULT WINAPI Device::EvictManagedResources() {
  REQUIRE_LIVE_DEVICE();
  return D3D_OK;
}

HRESULT WINAPI Device::GetDirect3D(IDirect3D9** direct3d) {
  REQUIRE_LIVE_DEVICE();
  if (direct3d == nullptr) return D3DERR_INVALIDCALL;
  direct3d_->AddRef();
  *direct3d = direct3d_;
  return D3D_OK;
}

HRESULT WINAPI Device::GetDeviceCaps(D3DCAPS9* caps) {
  REQUIRE_LIVE_DEVICE();
  if (caps == nullptr) return D3DERR_INVALIDCALL;
  *caps = caps_;
  return D3D_OK;
}

HRESULT WINAPI Device::GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode) {
  REQUIRE_LIVE_DEVICE();
  if (swapChain != 0 || mode == nullptr) return D3DERR_INVALIDCALL;
  return driver_->DisplayMode(mode);
}

HRESULT WINAPI Device::GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* parameters) {
  REQUIRE_LIVE_DEVICE();
  if (parameters == nullptr) return D3DERR_INVALIDCALL;
  *parameters = creation_;
  return D3D_OK;
}

HRESULT WINAPI Device::GetSwapChain(UINT index, IDirect3DSwapChain9** swapChain) {
  REQUIRE_LIVE_DEVICE();
  if (swapChain == nullptr || index != 0) return D3DERR_INVALIDCALL;
  // The implicit swap chain is reached through the device's own calls
  // (Present, GetBackBuffer, GetDisplayMode) on this platform.
  *swapChain = nullptr;
  return D3DERR_NOTAVAILABLE;
}

HRESULT WINAPI Device::GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type,
                                     IDirect3DSurface9** backBuffer) {
  REQUIRE_LIVE_DEVICE();
  if (backBuffer == nullptr) return D3DERR_INVALIDCALL;
  *backBuffer = nullptr;
  if (swapChain != 0 || index != 0 || type != D3DBACKBUFFER_TYPE_MONO) return D3DERR_INVALIDCALL;
  // Raising the public count from 0 also takes a device reference; until the caller releases the
  // surface, Reset is refused.
  backBuffer_->AddRef();
  *backBuffer = backBuffer_.get();
  return D3D_OK;
}

HRESULT WINAPI Device::Reset(D3DPRESENT_PARAMETERS* parameters) {
  REQUIRE_LIVE_DEVICE();
  if (parameters == nullptr) return D3DERR_INVALIDCALL;
  if (driver_->CooperativeLevel() == D3DERR_DEVICELOST) return D3DERR_DEVICELOST;
  // Everything in the default pool must be gone, the swap chain's own
  // surfaces included.
  if (defaultPoolHeld_ > 0 || backBuffer_->PublicCount() > 0 ||
      (depthStencil_ && depthStencil_->PublicCount() > 0))
    return D3DERR_INVALIDCALL;
  SwapChainDesc desc;
  D3DPRESENT_PARAMETERS resolved = *parameters;
  HRESULT result = ResolvePresentParameters(direct3d_->DriverRef(), creation_.AdapterOrdinal, creation_.DeviceType,
                                            creation_.hFocusWindow, resolved, &desc);
  if (FAILED(result)) return result;
  *parameters = resolved;
  // The old bindings go before the driver rebuilds its state.
  ResetStateToDefaults();
  result = driver_->Reset(desc);
  if (FAILED(result)) {
    needsReset_ = true;
    return result;
  }
  needsReset_ = false;
  swapChain_ = desc;
  RebuildSwapChainSurfaces();
  ResetStateToDefaults();
  WatchFocusForSwapChain();
  return D3D_OK;
}

HRESULT WINAPI Device::Present(const RECT* source, const RECT* dest, HWND destOverride, const _RGNDATA*) {
  REQUIRE_LIVE_DEVICE();
  // Any state other than D3D_OK is reported as a loss, which sends the program to
  // TestCooperativeLevel for the exact reason.
  if (TestCooperativeLevel() != D3D_OK) return D3DERR_DEVICELOST;
  if (inScene_) return D3DERR_INVALIDCALL;
  if (destOverride != nullptr && !IsLiveWindow(destOverride)) return D3DERR_INVALIDCALL;
  return driver_->Present(source, dest, destOverride);
}

// ---------------------------------------------------------------------------
// Cursor
// ---------------------------------------------------------------------------
HRESULT WINAPI Device::SetCursorProperties(UINT hotX, UINT hotY, IDirect3DSurface9* image) {
  REQUIRE_LIVE_DEVICE();
  // The cast gives null for a null argument as well as for a foreign object, so one test covers
  // both. The format check guarantees the 4 bytes per pixel that the copy below relies on.
  Surface* surface = dynamic_cast<Surface*>(image);
  if (surface == nullptr || surface->OwnerDevice() != this || surface->Info().format != D3DFMT_A8R8G8B8)
    return D3DERR_INVALIDCALL;
  const UINT width = surface->Width();
  const UINT height = surface->Height();
  // The hot spot counts from 0, so a 32 pixel wide image allows hotX up to 31.
  if (hotX >= width || hotY >= height) return D3DERR_INVALIDCALL;
  // The device keeps its own copy: the program releases the surface next.
  CursorImage cursor;
  cursor.width = width;
  cursor.height = height;
  cursor.hotX = hotX;
  cursor.hotY = hotY;
  cursor.pixels.resize(static_cast<size_t>(width) * height);
  const PixelStore& pixels = surface->Pixels();
  // Rows are copied one at a time because the source pitch may be larger than width * 4, while the
  // cursor is packed. With width 32 and pitch 256, row 2 goes from byte 512 to pixel 64.
  for (UINT y = 0; y < height; ++y)
    std::memcpy(&cursor.pixels[static_cast<size_t>(y) * width], pixels.bytes.data() + static_cast<size_t>(y) * pixels.pitch,
                width * 4);
  return driver_->SetCursorImage(cursor);
}

void WINAPI Device::SetCursorPosition(int x, int y, DWORD flags) {
  if (!driver_) {
    CallOnDestroyedDevice();
    return;
  }
  driver_->SetCursorPosition(x, y, flags);
}

BOOL WINAPI Device::ShowCursor(BOOL show) {
  if (!driver_) {
    CallOnDestroyedDevice();
    return FALSE;
  }
  // Read before the update, since the caller is given the old visibility.
  const BOOL previous = cursorVisible_ ? TRUE : FALSE;
  cursorVisible_ = show != FALSE;
  driver_->ShowCursor(cursorVisible_);
  return previous;
}

}  // namespace platform::d3d9
