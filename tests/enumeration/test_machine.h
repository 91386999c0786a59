// A described machine for catalogue tests: adapters with their modes and
// device types, and the answers to every Check* question. Each answer
// defaults to "yes" (multisampling: only D3DMULTISAMPLE_NONE, one quality
// level), so a test states only what it is about.
#pragma once

#include <d3d9.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace catalog_test {

struct DeviceTypeDescription {
  D3DDEVTYPE type = D3DDEVTYPE_HAL;
  DWORD devCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
  DWORD presentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE;
};

struct AdapterDescription {
  std::string description = "Test Adapter";
  D3DDISPLAYMODE desktop{1024, 768, 60, D3DFMT_X8R8G8B8};
  std::vector<D3DDISPLAYMODE> modes{{1024, 768, 60, D3DFMT_X8R8G8B8}};
  std::vector<DeviceTypeDescription> deviceTypes{DeviceTypeDescription{}};  // a type not listed has no caps
};

struct Machine {
  std::vector<AdapterDescription> adapters{AdapterDescription{}};
  std::function<bool(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT backBuffer,
                     bool windowed)>
      deviceType;
  std::function<bool(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT depth)>
      depthFormat;
  std::function<bool(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT backBuffer,
                     D3DFORMAT depth)>
      depthMatch;
  // Returns the quality-level count, 0 meaning "not supported".
  std::function<DWORD(UINT adapter, D3DDEVTYPE type, D3DFORMAT surface, bool windowed,
                      D3DMULTISAMPLE_TYPE multisample)>
      multisample;
};

// The Direct3D object of a described machine: the platform's Direct3D on the
// scripted driver, behind a wrapper that counts the questions asked.
class MachineDirect3D {
 public:
  explicit MachineDirect3D(Machine machine);
  ~MachineDirect3D();
  MachineDirect3D(const MachineDirect3D&) = delete;
  MachineDirect3D& operator=(const MachineDirect3D&) = delete;

  IDirect3D9* direct3d() const;
  // Calls made so far, by method name ("CheckDeviceType", ...).
  const std::map<std::string, int>& calls() const;
  int TotalCalls() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl;
};

}  // namespace catalog_test
