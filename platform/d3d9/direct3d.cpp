/*
 * Puts argument checks in front of a driver that answers the adapter questions and makes devices.
 * A call is refused here if a pointer it needs is null, or if the adapter or device type is out of
 * range; otherwise the driver's own result is returned, except that CreateDevice adds steps of its
 * own. The last Release destroys the driver but not the object, so later calls still reach valid
 * memory and fail through ValidAdapter or the reference count.
 */
#include "platform/d3d9/direct3d.h"

#include <vector>

#include "platform/d3d9/device.h"
#include "platform/d3d9/misuse.h"
#include "platform/d3d9/present_params.h"
#include "platform/d3d9/window_link.h"

namespace platform::d3d9 {
namespace {

// Exactly one vertex-processing kind; a pure device only with hardware.
bool ValidBehaviorFlags(DWORD flags) {
  // Comparing the masked bits with each single flag rejects both none and several: 0 fails, and
  // software | hardware equals no single flag, so it fails too.
  const DWORD processing = flags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                                    D3DCREATE_MIXED_VERTEXPROCESSING);
  if (processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING && processing != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
      processing != D3DCREATE_MIXED_VERTEXPROCESSING)
    return false;
  // Reached with exactly one kind set, so a pure device with software or mixed processing is
  // turned down here.
  return !(flags & D3DCREATE_PUREDEVICE) || processing == D3DCREATE_HARDWARE_VERTEXPROCESSING;
}

}  // namespace

// A program can cast any number to the enum, so the known values are listed one by one and
// everything else is refused before the driver sees it.
bool IsDeviceType(D3DDEVTYPE type) {
  return type == D3DDEVTYPE_HAL || type == D3DDEVTYPE_REF || type == D3DDEVTYPE_SW || type == D3DDEVTYPE_NULLREF;
}

Direct3D::Direct3D(std::unique_ptr<Driver> driver) : driver_(std::move(driver)) {}

HRESULT WINAPI Direct3D::QueryInterface(REFIID riid, void** object) {
  // Checked before the write below, which clears the result so that an unsupported interface
  // leaves the caller with null rather than a stale pointer.
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (riid != IID_IUnknown && riid != IID_IDirect3D9) return E_NOINTERFACE;
  AddRef();
  *object = static_cast<IDirect3D9*>(this);
  return S_OK;
}

ULONG WINAPI Direct3D::AddRef() {
  // Zero is final: the driver is already gone, so the count must not climb again.
  if (refs_ == 0) {
    ReportMisuse("AddRef on a released Direct3D object");
    return 0;
  }
  return ++refs_;
}

// Like devices, released Direct3D objects keep their (small) memory so that
// an over-release is answered; their driver goes at once.
ULONG WINAPI Direct3D::Release() {
  // Without this test the unsigned count would wrap from 0 to its maximum and the object would
  // look alive again.
  if (refs_ == 0) {
    ReportMisuse("over-release of the Direct3D object");
    return 0;
  }
  if (--refs_ > 0) return refs_;
  // From here on ValidAdapter is false, which is what keeps the other methods from dereferencing a
  // null driver.
  driver_.reset();
  // The list is itself never deleted, so it outlives static destruction and the kept objects stay
  // reachable.
  static auto* released = new std::vector<Direct3D*>();
  released->push_back(this);
  return 0;
}

// No adapter index is passed in, so the released case needs its own test; 0 adapters also tells
// callers that no index is valid.
UINT WINAPI Direct3D::GetAdapterCount() { return driver_ ? driver_->AdapterCount() : 0; }

HRESULT WINAPI Direct3D::GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER9* identifier) {
  if (identifier == nullptr || !ValidAdapter(adapter)) return D3DERR_INVALIDCALL;
  return driver_->AdapterIdentifier(adapter, flags, identifier);
}

// 0 means either a bad adapter or no modes in this format; the caller cannot tell them apart.
UINT WINAPI Direct3D::GetAdapterModeCount(UINT adapter, D3DFORMAT format) {
  return ValidAdapter(adapter) ? driver_->AdapterModeCount(adapter, format) : 0;
}

HRESULT WINAPI Direct3D::EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* out) {
  // The order matters: ValidAdapter must pass before driver_ is used for the count. Modes count
  // from 0, so with 3 modes 0 to 2 pass and 3 fails, and with none every index fails.
  if (out == nullptr || !ValidAdapter(adapter) || mode >= driver_->AdapterModeCount(adapter, format))
    return D3DERR_INVALIDCALL;
  return driver_->EnumAdapterMode(adapter, format, mode, out);
}

HRESULT WINAPI Direct3D::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* out) {
  if (out == nullptr || !ValidAdapter(adapter)) return D3DERR_INVALIDCALL;
  return driver_->AdapterDisplayMode(adapter, out);
}

HRESULT WINAPI Direct3D::CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                         D3DFORMAT backBufferFormat, BOOL windowed) {
  // Only the adapter and type are judged here; whether the formats suit each other is left to the
  // driver, as in the other Check* methods.
  if (!ValidAdapter(adapter) || !IsDeviceType(type)) return D3DERR_INVALIDCALL;
  return driver_->CheckDeviceType(adapter, type, adapterFormat, backBufferFormat, windowed);
}

HRESULT WINAPI Direct3D::CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                                           D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) {
  if (!ValidAdapter(adapter) || !IsDeviceType(type)) return D3DERR_INVALIDCALL;
  return driver_->CheckDeviceFormat(adapter, type, adapterFormat, usage, resourceType, checkFormat);
}

HRESULT WINAPI Direct3D::CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT surfaceFormat,
                                                    BOOL windowed, D3DMULTISAMPLE_TYPE multiSample,
                                                    DWORD* qualityLevels) {
  // qualityLevels is not tested because Direct3D 9 lets it be null, so a driver has to accept null
  // there.
  if (!ValidAdapter(adapter) || !IsDeviceType(type) || multiSample > D3DMULTISAMPLE_16_SAMPLES)
    return D3DERR_INVALIDCALL;
  return driver_->CheckDeviceMultiSampleType(adapter, type, surfaceFormat, windowed, multiSample, qualityLevels);
}

HRESULT WINAPI Direct3D::CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                                D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat) {
  if (!ValidAdapter(adapter) || !IsDeviceType(type)) return D3DERR_INVALIDCALL;
  return driver_->CheckDepthStencilMatch(adapter, type, adapterFormat, renderTargetFormat, depthStencilFormat);
}

HRESULT WINAPI Direct3D::CheckDeviceFormatConversion(UINT adapter, D3DDEVTYPE type, D3DFORMAT source,
                                                     D3DFORMAT target) {
  if (!ValidAdapter(adapter) || !IsDeviceType(type)) return D3DERR_INVALIDCALL;
  return driver_->CheckDeviceFormatConversion(adapter, type, source, target);
}

HRESULT WINAPI Direct3D::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) {
  if (caps == nullptr || !ValidAdapter(adapter) || !IsDeviceType(type)) return D3DERR_INVALIDCALL;
  return driver_->DeviceCaps(adapter, type, caps);
}

HRESULT WINAPI Direct3D::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                                      D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device) {
  // Tested apart from the other arguments so that the result can be cleared first; every later
  // failure then leaves *device null.
  if (device == nullptr) return D3DERR_INVALIDCALL;
  *device = nullptr;
  // Passing ValidAdapter also proves driver_ is not null, which the dereferences below rely on.
  if (parameters == nullptr || !ValidAdapter(adapter) || !IsDeviceType(type) || !ValidBehaviorFlags(behaviorFlags))
    return D3DERR_INVALIDCALL;
  D3DCAPS9 caps{};
  HRESULT result = driver_->DeviceCaps(adapter, type, &caps);
  // The driver's own error code is dropped: any caps failure reads as a device that is not
  // available.
  if (FAILED(result)) return D3DERR_NOTAVAILABLE;
  DeviceDesc desc;
  desc.windows = &FrontDeviceWindows();
  desc.adapter = adapter;
  desc.deviceType = type;
  desc.focusWindow = focusWindow;
  desc.behaviorFlags = behaviorFlags;
  // Must come before the driver's CreateDevice, whose contract expects sizes and formats already
  // resolved in desc.swapChain.
  result = ResolvePresentParameters(*driver_, adapter, type, focusWindow, *parameters, &desc.swapChain);
  if (FAILED(result)) return result;
  std::unique_ptr<DeviceDriver> deviceDriver;
  result = driver_->CreateDevice(desc, &deviceDriver);
  if (FAILED(result)) return result;
  // Catches a driver that reports success without handing over an object, so Device is not built
  // around null.
  if (!deviceDriver) return D3DERR_DRIVERINTERNALERROR;
  // Keeps the caller's arguments as given, while the Device gets the resolved swap chain rather
  // than the raw parameters.
  const D3DDEVICE_CREATION_PARAMETERS creation{adapter, type, focusWindow, behaviorFlags};
  *device = new Device(this, creation, caps, desc.swapChain, std::move(deviceDriver));
  return D3D_OK;
}

}  // namespace platform::d3d9
