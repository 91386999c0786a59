// The GL driver's picture of the machine, shared by the driver and its
// devices: what GL can do, and the host's displays as Direct3D adapters.
#pragma once

#include <d3d9.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/backends/host.h"
#include "platform/backends/sdl_gl/d3d/gl_abilities.h"
#include "platform/d3d9/driver.h"

namespace platform::host::sdl {
class SdlHost;
}

namespace platform::d3d9::gl {

struct Adapter {
  int display = 0;     // host display index (= adapter ordinal)
  std::string name;    // host display name
  std::vector<D3DDISPLAYMODE> modes;  // every host mode that maps to a Direct3D format
};

class RefContext;

// One per device type offered: HAL renders in the host's context, REF in
// the reference rasterizer's (gl_ref_context.h), opened with the first REF
// device. Both see the same displays.
struct MachineInfo {
  host::sdl::SdlHost* host = nullptr;
  D3DDEVTYPE deviceType = D3DDEVTYPE_HAL;
  std::shared_ptr<RefContext> refContext;  // REF only, once a REF device is created
  GlAbilities gl;  // probed in the device type's own kind of context, or read from the file
  std::vector<Adapter> adapters;

  const Adapter* FindAdapter(UINT ordinal) const {
    return ordinal < adapters.size() ? &adapters[ordinal] : nullptr;
  }
  // The display's current mode, asked of the host each time: a full-screen
  // device may have switched it.
  bool DesktopMode(UINT ordinal, D3DDISPLAYMODE& mode) const;
};

// D3DFMT_X8R8G8B8 for 24- and 32-bit host modes, D3DFMT_R5G6B5 for 16-bit
// ones, D3DFMT_UNKNOWN otherwise.
D3DFORMAT FormatForDepth(int bitsPerPixel);
int DepthForFormat(D3DFORMAT format);

// The display format a full-screen back buffer of `format` runs on.
D3DFORMAT DisplayFormatOf(D3DFORMAT backBufferFormat);
bool IsDisplayFormat(D3DFORMAT format);
bool IsBackBufferFormat(D3DFORMAT format);

// Sample count behind a multisample type and quality; 0 when that
// combination cannot be made for `format`, 1 for none.
int SampleCountFor(const GlAbilities& gl, D3DFORMAT format, D3DMULTISAMPLE_TYPE type, DWORD quality);

// Everything CreateDevice and Reset refuse before touching GL.
HRESULT ValidateSwapChain(const MachineInfo& machine, UINT adapter, const SwapChainDesc& desc);

struct DriverAbilities;
// Both device types' answers: from this GL's abilities file, else probed
// (and the file written). False when the host has no GL context.
bool KnownAbilities(host::sdl::SdlHost& host, DriverAbilities& out);
// The REF device type's machine beside `hal`, without its context yet;
// null where no software device can be had.
std::shared_ptr<const MachineInfo> RefMachine(const MachineInfo& hal, const DriverAbilities& abilities);

// The device behind CreateDevice (gl_device.cpp).
HRESULT CreateGlDevice(std::shared_ptr<const MachineInfo> machine, const DeviceDesc& desc,
                       std::unique_ptr<DeviceDriver>* device);

// The probe changed the host's swap interval behind the devices' backs: the
// next Present asks for its own again (gl_device.cpp).
void ForgetRequestedSwapInterval();

// Fills the caps of `machine`'s device type on `adapter` (gl_caps.cpp).
void FillCaps(const MachineInfo& machine, UINT adapter, D3DCAPS9& caps);

}  // namespace platform::d3d9::gl
