// Building the device catalogue on this machine with the real GL driver:
// time per build and the Direct3D questions one build asks, by method.
// Runs without X (SDL_VIDEODRIVER=offscreen is the default here).
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "counting_direct3d.h"
#include "enumeration/device_catalog.h"

namespace {

// The framework's settings: a depth buffer, no other constraint.
void BuildCatalogOnThisMachine(benchmark::State& state) {
  IDirect3D9* direct3d = Direct3DCreate9(D3D_SDK_VERSION);
  if (direct3d == nullptr) {
    state.SkipWithError("no Direct3D object (is the GL driver available?)");
    return;
  }
  catalog_test::CountingDirect3D counting(direct3d);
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
