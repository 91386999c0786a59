// Creating the demo's effect on the GL driver, cold (empty shader and GL
// caches, nothing kept in memory) and warm (everything from the caches),
// in one process (Mesa's own cache stays warm: effect_start_bench.cpp runs
// each creation in a new process). "create_ms" is D3DXCreateEffect
// (preprocessing, parsing, glslang or the cache, the device's shader
// objects with their SPIRV-Cross conversion); "first_draw_ms" is the first
// draw with the pass, where the driver links the GL program.
#include <d3dx9.h>
#include <windows.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "bench/gl_bench_window.h"
#include "platform/backends/sdl_gl/d3d/gl_conversion_cache.h"
#include "platform/backends/sdl_gl/gl_program_cache.h"
#include "platform/d3d9/driver.h"

namespace {

// Measures creating the demo's effect and drawing with it for the first time on a GL device, in
// two separately summed times. A scene object owns the window, the device, the effect's text and a
// cache folder for the process. The run function either fills the caches once beforehand or clears
// them before each iteration, then lets the scene create, draw and release one effect. The sums
// are divided by the iteration count at the end.
double Milliseconds(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count();
}

// Construction can stop early without a Direct3D object or a device. The device pointer is then
// null, and Run checks it before using the scene.
struct GlScene : gl_bench::BenchWindow {
  GlScene() : BenchWindow("EffectGlBench", "effect", 300, 300) {
    if (!direct3d) return;
    D3DPRESENT_PARAMETERS pp = WindowedParams(256, 256, D3DFMT_D24S8, D3DPRESENT_INTERVAL_DEFAULT);
    direct3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device);
    // Four vectors of three floats, 12 bytes each, start at 0, 12, 24 and 36, which makes a vertex
    // of 48 bytes.
    const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                          {0, 12, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_NORMAL, 0},
                                          {0, 24, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_BINORMAL, 0},
                                          {0, 36, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_TANGENT, 0}, D3DDECL_END()};
    if (device) device->CreateVertexDeclaration(elements, &declaration);
    std::ifstream file(DEMO_EFFECT, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    cache = std::filesystem::temp_directory_path() / ("effect-gl-bench-" + std::to_string(::getpid()));
    setenv("PLATFORM_SHADER_CACHE", cache.c_str(), 1);
    // The GL cache lies inside the shader cache folder, so one remove_all of cache empties both.
    setenv("PLATFORM_GL_CACHE", (cache / "gl").c_str(), 1);
  }
  ~GlScene() {
    std::filesystem::remove_all(cache);
    if (declaration) declaration->Release();
    if (device) device->Release();
    if (direct3d) direct3d->Release();
    DestroyWindow(window);
    platform::d3d9::SelectDriver("");
  }

  // One creation and its first draw; false when either fails.
  bool CreateAndDraw(double& createMs, double& drawMs) {
    auto start = std::chrono::steady_clock::now();
    ID3DXEffect* effect = nullptr;
    if (FAILED(D3DXCreateEffect(device, text.data(), static_cast<UINT>(text.size()), nullptr, nullptr, D3DXSHADER_DEBUG,
                                nullptr, &effect, nullptr)))
      return false;
    // Adds to the caller's sum instead of replacing it, because Run divides by the number of
    // iterations.
    createMs += Milliseconds(start);
    start = std::chrono::steady_clock::now();
    // Each row holds position, normal, binormal and tangent in the order of the declaration. Its
    // twelve floats give the stride of 48 bytes passed to the draw.
    const float vertices[3][12] = {{0, 0, 0.5f, 0, 0, -1, 0, 1, 0, 1, 0, 0},
                                   {1, 0, 0.5f, 0, 0, -1, 0, 1, 0, 1, 0, 0},
                                   {0, 1, 0.5f, 0, 0, -1, 0, 1, 0, 1, 0, 0}};
    device->BeginScene();
    effect->Begin(nullptr, 0);
    effect->Pass(0);
    device->SetVertexDeclaration(declaration);
    const HRESULT drawn = device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, vertices, sizeof vertices[0]);
    effect->End();
    device->EndScene();
    // Covers Begin and Pass as well as the draw call. No read-back precedes it, so GL work that is
    // still queued may not be included.
    drawMs += Milliseconds(start);
    // Released after both timers have stopped and also when the draw failed, so no effect outlives
    // its iteration.
    effect->Release();
    return SUCCEEDED(drawn);
  }

  IDirect3DDevice9* device = nullptr;
  IDirect3DVertexDeclaration9* declaration = nullptr;
  std::string text;
  std::filesystem::path cache;
};

void Run(benchmark::State& state, bool warm) {
  GlScene scene;
  if (!scene.device) {
    state.SkipWithError("no GL device here (try SDL_VIDEODRIVER=offscreen)");
    return;
  }
  double create = 0, draw = 0;
  if (warm && !scene.CreateAndDraw(create, draw)) state.SkipWithError("the effect does not draw");
  // Drops the times of the filling run, which was a cold one and would otherwise raise the warm
  // averages.
  create = draw = 0;
  for (auto _ : state) {
    if (!warm) {
      // Disk and memory must both be cleared: programs or conversions kept in memory would make
      // later iterations warm despite the empty folder. The benchmark's own time includes this
      // clearing, but create_ms and first_draw_ms do not.
      std::filesystem::remove_all(scene.cache);
      platform::host::sdl::ForgetProgramsInMemory();
      platform::d3d9::gl::ForgetConversionsInMemory();
    }
    if (!scene.CreateAndDraw(create, draw)) {
      state.SkipWithError("the effect does not draw");
      break;
    }
  }
  state.counters["create_ms"] = create / static_cast<double>(state.iterations());
  state.counters["first_draw_ms"] = draw / static_cast<double>(state.iterations());
}

void BM_GlCreateDemoEffectCold(benchmark::State& state) { Run(state, false); }
void BM_GlCreateDemoEffectWarm(benchmark::State& state) { Run(state, true); }
// A fixed count keeps the library from choosing one itself: 20 creations are run, and both sums
// are divided by 20.
BENCHMARK(BM_GlCreateDemoEffectCold)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_GlCreateDemoEffectWarm)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
