// Draws that each ask for a sampler state never seen before (a new border
// colour every draw), 120,000 of them on one device: the driver's sampler
// cache must cost the same per draw at the end as at the start. Each block
// of kBlock draws is timed up to a read-back of the target (so GL has
// finished it); the counters are the microseconds per draw of the first and
// the last block, and their ratio (about 1 when the cache neither grows
// without bound nor searches what it holds); "allocations_per_draw" counts
// operator new calls over the last block (0 once the cache is full).
//
// Run with SDL_VIDEODRIVER=offscreen, or under X (scripts/xvfb-session).
#include <windows.h>
#include <d3d9.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <initializer_list>

#include "platform/backends/sdl_gl/d3d/gl_stats.h"
#include "platform/backends/sdl_gl/sdl_host.h"
#include "bench/gl_bench_window.h"

#include "allocation_count.h"

namespace {

constexpr UINT kTarget = 64;
constexpr int kDraws = 120000;
constexpr int kBlock = 2000;

struct Scene : gl_bench::BenchWindow {
  Scene() : BenchWindow("D3d9SamplerChurnBench", "sampler churn", kTarget, kTarget) {}
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

struct Vertex {  // D3DFVF_XYZRHW | D3DFVF_TEX1
  float x, y, z, rhw;
  float u, v;
};

// Outside [0, 1]: every pixel reads the border colour.
const Vertex kQuad[4] = {{-0.5f, -0.5f, 0.5f, 1, 2.5f, 2.5f},
                         {15.5f, -0.5f, 0.5f, 1, 2.5f, 2.5f},
                         {15.5f, 15.5f, 0.5f, 1, 2.5f, 2.5f},
                         {-0.5f, 15.5f, 0.5f, 1, 2.5f, 2.5f}};

void BM_NewBorderColourEveryDraw(benchmark::State& state) {
  Scene& scene = TheScene();
  if (platform::host::sdl::CurrentSdlHost() == nullptr || scene.direct3d == nullptr) {
    state.SkipWithError("no SDL host with the GL driver here");
    return;
  }
  D3DPRESENT_PARAMETERS params = scene.WindowedParams(kTarget, kTarget, D3DFMT_D24S8, D3DPRESENT_INTERVAL_IMMEDIATE);
  IDirect3DDevice9* device = nullptr;
  if (scene.direct3d->CreateDevice(0, D3DDEVTYPE_HAL, scene.window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &params,
                                   &device) != D3D_OK) {
    state.SkipWithError("no device");
    return;
  }
  IDirect3DTexture9* texture = nullptr;
  IDirect3DSurface9* backBuffer = nullptr;
  IDirect3DSurface9* copy = nullptr;
  device->CreateTexture(1, 1, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr);
  device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer);
  device->CreateOffscreenPlainSurface(kTarget, kTarget, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr);
  device->SetTexture(0, texture);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_BORDER);
  device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_BORDER);
  device->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1);

  DWORD colour = 0;
  // Microseconds per draw of one block of new states, the target read back.
  auto block = [&] {
    const auto start = std::chrono::steady_clock::now();
    device->BeginScene();
    for (int i = 0; i < kBlock; ++i) {
      device->SetSamplerState(0, D3DSAMP_BORDERCOLOR, 0xFF000000u | (++colour & 0xFFFFFFu));
      device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, kQuad, sizeof(Vertex));
    }
    device->EndScene();
    device->GetRenderTargetData(backBuffer, copy);
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / kBlock;
  };
  block();  // makes the fixed-function program
  double early = 0.0, late = 0.0;
  std::uint64_t lateAllocations = 0;
  for (auto _ : state) {
    early = block();
    for (int drawn = 2 * kBlock; drawn < kDraws; drawn += kBlock) block();
    const std::uint64_t before = AllocationCount();
    late = block();
    lateAllocations = AllocationCount() - before;
  }
  state.counters["early_us_per_draw"] = early;
  state.counters["late_us_per_draw"] = late;
  state.counters["late_over_early"] = late / early;
  state.counters["allocations_per_draw"] = double(lateAllocations) / kBlock;
  state.counters["sampler_objects"] = double(platform::d3d9::gl::SamplerObjectsLive());
  std::printf("new border colour every draw: %.2f us per draw over the first %d draws, %.2f us over the last %d\n",
              early, kBlock, late, kBlock);
  for (IUnknown* object : std::initializer_list<IUnknown*>{copy, backBuffer, texture})
    if (object != nullptr) object->Release();
  device->Release();
}
BENCHMARK(BM_NewBorderColourEveryDraw)->UseRealTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
