// IDirect3D9: adapters, modes, caps, the Check* answers and device
// creation, validated here and answered by the driver.
#pragma once

#include <d3d9.h>

#include <memory>

#include "platform/d3d9/driver.h"

namespace platform::d3d9 {

// Lives in two stages. While references remain it forwards checked calls to its driver; after the
// last Release only the memory is left, and the methods answer with 0 or an error.
class Direct3D final : public IDirect3D9 {
 public:
  // Takes over the driver. With a null one the object still counts references, but reports 0
  // adapters and refuses device creation.
  explicit Direct3D(std::unique_ptr<Driver> driver);

  HRESULT WINAPI QueryInterface(REFIID riid, void** object) override;
  ULONG WINAPI AddRef() override;
  ULONG WINAPI Release() override;

  UINT WINAPI GetAdapterCount() override;
  HRESULT WINAPI GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER9* identifier) override;
  UINT WINAPI GetAdapterModeCount(UINT adapter, D3DFORMAT format) override;
  HRESULT WINAPI EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* out) override;
  HRESULT WINAPI GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* out) override;
  HRESULT WINAPI CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT backBufferFormat,
                                 BOOL windowed) override;
  HRESULT WINAPI CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                                   D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) override;
  HRESULT WINAPI CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT surfaceFormat, BOOL windowed,
                                            D3DMULTISAMPLE_TYPE multiSample, DWORD* qualityLevels) override;
  HRESULT WINAPI CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                        D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat) override;
  HRESULT WINAPI CheckDeviceFormatConversion(UINT adapter, D3DDEVTYPE type, D3DFORMAT source,
                                             D3DFORMAT target) override;
  HRESULT WINAPI GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) override;
  HRESULT WINAPI CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                              D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device) override;

  // Does not check for null, so call it only while the driver is held, that is before the last
  // Release.
  Driver& DriverRef() { return *driver_; }

 private:
  // Private, so outside code can neither delete the object nor put it on the stack; references are
  // the only way to end its use.
  ~Direct3D() = default;
  // False as well once the object is released (its driver is gone).
  bool ValidAdapter(UINT adapter) { return driver_ && adapter < driver_->AdapterCount(); }

  // Null after the last Release; ValidAdapter and GetAdapterCount test this rather than refs_.
  std::unique_ptr<Driver> driver_;
  // Starts at 1 for whoever creates the object, so no AddRef is due then and a single Release
  // brings it to 0.
  ULONG refs_ = 1;
};

// Needs no Direct3D object, so a type can be screened where none is at hand.
bool IsDeviceType(D3DDEVTYPE type);

}  // namespace platform::d3d9
