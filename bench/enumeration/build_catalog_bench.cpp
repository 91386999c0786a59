// Building the device catalogue on a described machine: time per build and
// the number of Direct3D questions one build asks.
#include <benchmark/benchmark.h>

#include "enumeration/device_catalog.h"
#include "test_machine.h"

namespace {

using catalog_test::AdapterDescription;
using catalog_test::Machine;
using catalog_test::MachineDirect3D;

// A desktop-class machine: `adapters` adapters with 30 modes in each of
// two formats, HAL + REF, 4x and 8x multisampling, every depth format.
Machine TypicalMachine(int adapters) {
  // The adapter count is the only input; each adapter gets an identical description, so going from
  // one to two doubles the described hardware without changing its kind. Depth formats are not set
  // here, so they stay as Machine's own defaults have them.
  Machine machine;
  machine.adapters.resize(static_cast<std::size_t>(adapters));
  // Ten sizes, crossed with three refresh rates and two formats below, give 10 * 3 * 2 = 60 modes
  // per adapter, 30 in each format. Adding a size adds six modes to every adapter and so changes
  // what the timings measure.
  const UINT sizes[][2] = {{640, 480}, {800, 600}, {1024, 768}, {1152, 864}, {1280, 720},
                           {1280, 1024}, {1600, 900}, {1600, 1200}, {1920, 1080}, {2560, 1440}};
  // Taken by reference, so the description is written into the machine itself and not into a copy.
  for (AdapterDescription& adapter : machine.adapters) {
    // Whatever modes a default-constructed description carries are dropped first, which keeps the
    // total at exactly 60.
    adapter.modes.clear();
    for (const auto& size : sizes)
      for (UINT rate : {60u, 75u, 85u})
        for (D3DFORMAT format : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5})
          adapter.modes.push_back({size[0], size[1], rate, format});
    // Each entry holds the device type, its capability bits and its presentation intervals, in
    // that order. HAL offers hardware vertex processing, a pure device and three intervals; REF
    // has no pure device and a single interval, so the two types lead to different sets of
    // choices.
    adapter.deviceTypes = {
        {D3DDEVTYPE_HAL, D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE,
         D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_TWO},
        {D3DDEVTYPE_REF, D3DDEVCAPS_HWTRANSFORMANDLIGHT, D3DPRESENT_INTERVAL_ONE}};
  }
  // Answers whether a back buffer format works with an adapter format. The adapter index, the
  // device type and the final flag are unnamed because the answer does not depend on them. An
  // X8R8G8B8 adapter format accepts A8R8G8B8 and X8R8G8B8 and refuses R5G6B5; any other adapter
  // format accepts R5G6B5 alone. Over the two formats in the mode list that makes 2 + 1 = 3
  // accepted pairs for each device type.
  machine.deviceType = [](UINT, D3DDEVTYPE, D3DFORMAT adapterFormat, D3DFORMAT backBuffer, bool) {
    return adapterFormat == D3DFMT_X8R8G8B8
               ? (backBuffer == D3DFMT_A8R8G8B8 || backBuffer == D3DFMT_X8R8G8B8)
               : backBuffer == D3DFMT_R5G6B5;
  };
  // Gives a count for each multisample type, the same for every adapter, device type and surface
  // format. Zero marks a type as unavailable, and the nonzero values differ so that the types
  // offer different numbers of quality levels.
  machine.multisample = [](UINT, D3DDEVTYPE, D3DFORMAT, bool, D3DMULTISAMPLE_TYPE type) -> DWORD {
    switch (type) {
      // Drawing without multisampling has one level, so it must stay nonzero to remain a valid
      // choice.
      case D3DMULTISAMPLE_NONE: return 1;
      case D3DMULTISAMPLE_4_SAMPLES: return 4;
      case D3DMULTISAMPLE_8_SAMPLES: return 2;
      // Covers every type not listed, such as 2 samples or the nonmaskable type; a catalogue that
      // probes them still spends a call on each, which the call counter includes.
      default: return 0;
    }
  };
  return machine;
}

// Times one full build per iteration. The described machine is made once, before the loop, so its
// setup is outside the measured time, while constructing and destroying the catalogue are inside
// it.
void BM_BuildCatalog(benchmark::State& state) {
  // Local to this run, so its call count starts afresh whenever the library calls the function
  // again with another iteration count, and the division after the loop matches calls to the
  // iterations that made them.
  MachineDirect3D d3d(TypicalMachine(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    // A new catalogue for each iteration, so no build can reuse the results of the one before.
    DeviceCatalog catalog;
    // The Direct3D object and the depth requirement are inputs to the build and have to be set
    // before BuildCatalog is called.
    catalog.direct3d = d3d.direct3d();
    catalog.needsDepthBuffer = true;
    // Passing the result to DoNotOptimize keeps the compiler from discarding it as unused.
    benchmark::DoNotOptimize(catalog.BuildCatalog());
  }
  // TotalCalls covers the whole loop, so it is divided by the iterations to get the figure for one
  // build: 6000 calls over 20 iterations would show as 300. Both sides are converted to double
  // first, since an integer division would drop any fraction. The value depends on the description
  // and the build algorithm, not on the speed of the host, so a change in it points to a change in
  // the questions asked.
  state.counters["direct3d_calls_per_build"] =
      static_cast<double>(d3d.TotalCalls()) / static_cast<double>(state.iterations());
}
// Runs once with one adapter and once with two, 60 and 120 modes in total, so the pair of results
// shows how time and calls grow with the number of adapters.
BENCHMARK(BM_BuildCatalog)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace

// The library's stock main is enough here because the machine is described in memory, with no
// environment variables to set before the benchmarks start.
BENCHMARK_MAIN();
