/*
 * Builds an IDirect3D9 that answers from a Machine description. ScriptFor copies the description
 * into a driver script, CreateScriptedDirect3D installs that script just long enough to create the
 * Direct3D object, and MachineDirect3D owns a counting wrapper around the result. Tests call
 * through the wrapper's pointer and then read the counts it has gathered.
 */
#include "test_machine.h"

#include <cstring>

#include "counting_direct3d.h"
#include "platform/backends/headless/d3d/scripted_driver.h"

namespace catalog_test {

namespace {

using platform::d3d9::scripted::AdapterScript;
using platform::d3d9::scripted::CheckArgs;
using platform::d3d9::scripted::Script;

// The scripted driver's world for a described machine.
std::shared_ptr<Script> ScriptFor(const Machine& machine) {
  auto script = std::make_shared<Script>();
  script->adapters.clear();
  for (UINT ordinal = 0; ordinal < machine.adapters.size(); ++ordinal) {
    const AdapterDescription& description = machine.adapters[ordinal];
    AdapterScript adapter;
    // The copy stops one byte short of the array, so a long description is cut and the last byte
    // keeps the value it had.
    std::strncpy(adapter.identifier.Description, description.description.c_str(),
                 sizeof(adapter.identifier.Description) - 1);
    adapter.desktop = description.desktop;
    // Modes are filed by their format; within one format they keep the order of the description.
    for (const D3DDISPLAYMODE& mode : description.modes) adapter.modes[mode.Format].push_back(mode);
    for (const DeviceTypeDescription& type : description.deviceTypes) {
      D3DCAPS9 caps = platform::d3d9::scripted::StandardCaps(type.type, ordinal);
      caps.DevCaps = type.devCaps;
      caps.PresentationIntervals = type.presentationIntervals;
      adapter.caps[type.type] = caps;
    }
    script->adapters.push_back(adapter);
  }
  auto answer = [](bool yes) { return yes ? D3D_OK : D3DERR_NOTAVAILABLE; };
  // Each callback is captured by value, so the script doesn't depend on the Machine's lifetime. An
  // empty callback means yes.
  script->checkDeviceType = [deviceType = machine.deviceType, answer](const CheckArgs& a) {
    return answer(!deviceType ||
                  deviceType(a.adapter, a.deviceType, a.adapterFormat, a.format, a.windowed != FALSE));
  };
  script->checkDeviceFormat = [depthFormat = machine.depthFormat, answer](const CheckArgs& a) {
    // Only depth-stencil surfaces are described here. Any other usage or resource type gets the
    // invalid-call code, not a plain "not available".
    if (a.usage != D3DUSAGE_DEPTHSTENCIL || a.resourceType != D3DRTYPE_SURFACE) return D3DERR_INVALIDCALL;
    return answer(!depthFormat || depthFormat(a.adapter, a.deviceType, a.adapterFormat, a.format));
  };
  script->checkDepthStencilMatch = [depthMatch = machine.depthMatch, answer](const CheckArgs& a) {
    return answer(!depthMatch ||
                  depthMatch(a.adapter, a.deviceType, a.adapterFormat, a.format, a.depthFormat));
  };
  // With no callback, D3DMULTISAMPLE_NONE yields 1 level and succeeds, while
  // D3DMULTISAMPLE_4_SAMPLES yields 0 and is refused with quality left unwritten.
  script->checkMultiSample = [multisample = machine.multisample](const CheckArgs& a, DWORD* quality) {
    const DWORD levels =
        multisample ? multisample(a.adapter, a.deviceType, a.format, a.windowed != FALSE, a.multiSample)
                    : (a.multiSample == D3DMULTISAMPLE_NONE ? 1 : 0);
    if (levels == 0) return D3DERR_NOTAVAILABLE;
    if (quality != nullptr) *quality = levels;
    return D3D_OK;
  };
  return script;
}

IDirect3D9* CreateScriptedDirect3D(const Machine& machine) {
  // The creation call must stand between Install and Uninstall, since that is when this machine's
  // script is in place.
  platform::d3d9::scripted::Install(ScriptFor(machine));
  IDirect3D9* direct3d = Direct3DCreate9(D3D_SDK_VERSION);
  platform::d3d9::scripted::Uninstall();
  return direct3d;
}

}  // namespace

struct MachineDirect3D::Impl {
  explicit Impl(const Machine& machine) : direct3d(CreateScriptedDirect3D(machine)) {}
  ~Impl() {
    if (direct3d.inner != nullptr) direct3d.inner->Release();
  }
  CountingDirect3D direct3d;
};

MachineDirect3D::MachineDirect3D(Machine machine) : impl(std::make_unique<Impl>(machine)) {}
// Defaulted here because destroying the unique_ptr needs the complete Impl, which the header only
// declares.
MachineDirect3D::~MachineDirect3D() = default;

IDirect3D9* MachineDirect3D::direct3d() const { return &impl->direct3d; }
const std::map<std::string, int>& MachineDirect3D::calls() const { return impl->direct3d.calls; }
int MachineDirect3D::TotalCalls() const { return impl->direct3d.Total(); }

}  // namespace catalog_test
