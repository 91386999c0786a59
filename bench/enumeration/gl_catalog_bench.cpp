// Building the device catalogue on this machine with the real GL driver:
// time per build and the Direct3D questions one build asks, by method.
// Runs without X (SDL_VIDEODRIVER=offscreen is the default here).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "enumeration/device_catalog.h"

namespace {

// Passes every question on to the real Direct3D object, counting it.
class CountingDirect3D final : public IDirect3D9 {
 public:
  explicit CountingDirect3D(IDirect3D9* inner) : inner(inner) {}

  IDirect3D9* inner;
  std::map<std::string, long> calls;

  long Total() const {
    long total = 0;
    for (const auto& [name, count] : calls) total += count;
    return total;
  }

  HRESULT WINAPI QueryInterface(REFIID riid, void** object) override { return inner->QueryInterface(riid, object); }
  ULONG WINAPI AddRef() override { return inner->AddRef(); }
  ULONG WINAPI Release() override { return inner->Release(); }

  UINT WINAPI GetAdapterCount() override {
    ++calls["GetAdapterCount"];
    return inner->GetAdapterCount();
  }
  HRESULT WINAPI GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER9* id) override {
    ++calls["GetAdapterIdentifier"];
    return inner->GetAdapterIdentifier(adapter, flags, id);
  }
  UINT WINAPI GetAdapterModeCount(UINT adapter, D3DFORMAT format) override {
    ++calls["GetAdapterModeCount"];
    return inner->GetAdapterModeCount(adapter, format);
  }
  HRESULT WINAPI EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT index, D3DDISPLAYMODE* mode) override {
    ++calls["EnumAdapterModes"];
    return inner->EnumAdapterModes(adapter, format, index, mode);
  }
  HRESULT WINAPI GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override {
    ++calls["GetAdapterDisplayMode"];
    return inner->GetAdapterDisplayMode(adapter, mode);
  }
  HRESULT WINAPI CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT backBuffer,
                                 BOOL windowed) override {
    ++calls["CheckDeviceType"];
    return inner->CheckDeviceType(adapter, type, adapterFormat, backBuffer, windowed);
  }
  HRESULT WINAPI CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                                   D3DRESOURCETYPE resourceType, D3DFORMAT format) override {
    ++calls["CheckDeviceFormat"];
    return inner->CheckDeviceFormat(adapter, type, adapterFormat, usage, resourceType, format);
  }
  HRESULT WINAPI CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT surface, BOOL windowed,
                                            D3DMULTISAMPLE_TYPE multisample, DWORD* qualityLevels) override {
    ++calls["CheckDeviceMultiSampleType"];
    return inner->CheckDeviceMultiSampleType(adapter, type, surface, windowed, multisample, qualityLevels);
  }
  HRESULT WINAPI CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                        D3DFORMAT renderTarget, D3DFORMAT depth) override {
    ++calls["CheckDepthStencilMatch"];
    return inner->CheckDepthStencilMatch(adapter, type, adapterFormat, renderTarget, depth);
  }
  HRESULT WINAPI CheckDeviceFormatConversion(UINT adapter, D3DDEVTYPE type, D3DFORMAT source,
                                             D3DFORMAT target) override {
    ++calls["CheckDeviceFormatConversion"];
    return inner->CheckDeviceFormatConversion(adapter, type, source, target);
  }
  HRESULT WINAPI GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) override {
    ++calls["GetDeviceCaps"];
    return inner->GetDeviceCaps(adapter, type, caps);
  }
  HRESULT WINAPI CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focus, DWORD flags,
                              D3DPRESENT_PARAMETERS* params, IDirect3DDevice9** device) override {
    ++calls["CreateDevice"];
    return inner->CreateDevice(adapter, type, focus, flags, params, device);
  }
};

// The framework's settings: a depth buffer, no other constraint.
void BuildCatalogOnThisMachine(benchmark::State& state) {
  IDirect3D9* direct3d = Direct3DCreate9(D3D_SDK_VERSION);
  if (direct3d == nullptr) {
    state.SkipWithError("no Direct3D object (is the GL driver available?)");
    return;
  }
  CountingDirect3D counting(direct3d);
  UINT adapters = 0;
  UINT combos = 0;
  for (auto _ : state) {
    DeviceCatalog catalog;
    catalog.direct3d = &counting;
    catalog.needsDepthBuffer = true;
    if (FAILED(catalog.BuildCatalog())) {
      state.SkipWithError("BuildCatalog failed");
      break;
    }
    adapters = catalog.adapters->Size();
    combos = 0;
    for (UINT a = 0; a < adapters; ++a) {
      const AdapterRecord* adapter = RecordAt<AdapterRecord>(catalog.adapters, a);
      for (UINT d = 0; d < adapter->devices->Size(); ++d)
        combos += RecordAt<DeviceRecord>(adapter->devices, d)->combos->Size();
    }
  }
  const double builds = static_cast<double>(state.iterations());
  state.counters["direct3d_calls_per_build"] = static_cast<double>(counting.Total()) / builds;
  for (const auto& [name, count] : counting.calls) state.counters[name] = static_cast<double>(count) / builds;
  state.counters["adapters"] = adapters;
  state.counters["combos"] = combos;
  direct3d->Release();
}
BENCHMARK(BuildCatalogOnThisMachine)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("PLATFORM_D3D_DRIVER", "gl", 0);
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
