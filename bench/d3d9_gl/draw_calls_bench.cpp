// Small indexed draws with a changing constant register through the
// device. Each iteration draws kDraws quads into a 64x64 target, one vertex
// register changing before each draw, and reads the target back so that
// the loop waits for GL to finish. raw_draw_calls_bench.cpp does the same
// draws in raw GL in a process of its own; bench/demo/against_raw_gl.sh
// prints the two rates side by side.
//
// Built twice: d3d9_gl_draw_bench counts the GL calls (bench/gl_calls:
// "gl_calls_per_draw", the most called functions printed after the run),
// d3d9_gl_draw_bench_timed is the same loop without the counter in the GL
// path, for the rate beside raw GL's. Counters of both:
// "constant_bytes_per_draw" (bytes of registers sent to GL; one changed
// register should send 16) and "allocations_per_draw" (operator new calls
// in the steady state; 0).
#include <windows.h>
#include <d3d9.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "../../tests/d3d9_gl/hlsl_container.h"
#include "platform/backends/sdl_gl/d3d/gl_stats.h"
#include "platform/backends/sdl_gl/sdl_host.h"
#include "platform/d3d9/driver.h"
#include "platform/d3d9/window_link.h"
#include "bench/gl_bench_window.h"

#include "allocation_count.h"
#include "draw_calls_scene.h"
#ifdef DRAW_BENCH_COUNTS_GL_CALLS
#include "gl_calls.h"
#endif

namespace {

using draw_calls::kDraws;
using draw_calls::kTarget;
using draw_calls::OffsetFor;

// Does the same arithmetic as the GLSL vertex shader of the raw loop; change both together or the
// ratio compares different work.
constexpr const char* kVertexHlsl = R"(
float4 offset : register(c0);
float4 main(float3 pos : POSITION) : POSITION { return float4(pos.xy * 0.1 + offset.xy, 0.5, 1.0); }
)";
constexpr const char* kPixelHlsl = R"(
float4 colour : register(c0);
float4 main() : COLOR { return colour; }
)";

struct Scene : gl_bench::BenchWindow {
#ifdef DRAW_BENCH_COUNTS_GL_CALLS
  // The GL calls of the last device loop, for the breakdown after the run.
  GlCallCounts deviceGlCalls;
  double deviceDraws = 0.0;
#endif

  Scene() : BenchWindow("D3d9DrawBench", "draws", 300, 300) {}
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

// SkipWithError only marks the run as failed, it does not leave the benchmark, so a caller has to
// return when this gives false.
bool Ready(benchmark::State& state) {
  if (platform::host::sdl::CurrentSdlHost() == nullptr || TheScene().direct3d == nullptr) {
    state.SkipWithError("no SDL host with the GL driver here");
    return false;
  }
  return true;
}

const auto& kQuad = draw_calls::kQuad;
const auto& kIndices = draw_calls::kIndices;

void BM_DeviceIndexedDraws(benchmark::State& state) {
  if (!Ready(state)) return;
  D3DPRESENT_PARAMETERS params{};
  params.BackBufferWidth = kTarget;
  params.BackBufferHeight = kTarget;
  params.BackBufferFormat = D3DFMT_X8R8G8B8;
  params.BackBufferCount = 1;
  params.SwapEffect = D3DSWAPEFFECT_DISCARD;
  params.hDeviceWindow = TheScene().window;
  params.Windowed = TRUE;
  params.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
  IDirect3DDevice9* device = nullptr;
  if (TheScene().direct3d->CreateDevice(0, D3DDEVTYPE_HAL, TheScene().window, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                        &params, &device) != D3D_OK) {
    state.SkipWithError("CreateDevice failed");
    return;
  }
  const std::vector<DWORD> vertexCode = gl_test::CompileHlsl(kVertexHlsl, true);
  const std::vector<DWORD> pixelCode = gl_test::CompileHlsl(kPixelHlsl, false);
  IDirect3DVertexShader9* vertexShader = nullptr;
  IDirect3DPixelShader9* pixelShader = nullptr;
  IDirect3DVertexBuffer9* vertices = nullptr;
  IDirect3DIndexBuffer9* indices = nullptr;
  IDirect3DVertexDeclaration9* declaration = nullptr;
  IDirect3DSurface9* backBuffer = nullptr;
  IDirect3DSurface9* copy = nullptr;
  const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
  void* data = nullptr;
  device->CreateVertexShader(vertexCode.data(), &vertexShader);
  device->CreatePixelShader(pixelCode.data(), &pixelShader);
  device->CreateVertexDeclaration(elements, &declaration);
  device->CreateVertexBuffer(sizeof kQuad, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &vertices, nullptr);
  vertices->Lock(0, 0, &data, 0);
  std::memcpy(data, kQuad, sizeof kQuad);
  vertices->Unlock();
  device->CreateIndexBuffer(sizeof kIndices, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices, nullptr);
  indices->Lock(0, 0, &data, 0);
  std::memcpy(data, kIndices, sizeof kIndices);
  indices->Unlock();
  device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer);
  device->CreateOffscreenPlainSurface(kTarget, kTarget, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr);
  device->SetVertexShader(vertexShader);
  device->SetPixelShader(pixelShader);
  device->SetVertexDeclaration(declaration);
  device->SetStreamSource(0, vertices, 0, 12);
  device->SetIndices(indices);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  const float colour[4] = {1, 0.5f, 0, 1};
  device->SetPixelShaderConstantF(0, colour, 1);
  auto frame = [&] {
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    device->BeginScene();
    for (int i = 0; i < kDraws; ++i) {
      const float offset[4] = {OffsetFor(i), OffsetFor(i + 5), 0, 0};
      device->SetVertexShaderConstantF(0, offset, 1);
      device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2);
    }
    device->EndScene();
    device->GetRenderTargetData(backBuffer, copy);
  };
#ifdef DRAW_BENCH_COUNTS_GL_CALLS
  const std::uint64_t callsBeforeFirstFrame = GlCalls();
  frame();  // links the program and makes the vertex array
  GlCallsSeen(GlCalls() - callsBeforeFirstFrame, "a frame of device draws");
  const GlCallCounts callsBefore = GlCallSnapshot();
#else
  frame();  // links the program and makes the vertex array
#endif
  const std::uint64_t bytesBefore = platform::d3d9::gl::ConstantBytesUploaded();
  const std::uint64_t allocationsBefore = AllocationCount();
  for (auto _ : state) frame();
  const double draws = double(state.iterations()) * kDraws;
  state.counters["draws_per_s"] = benchmark::Counter(draws, benchmark::Counter::kIsRate);
  state.counters["constant_bytes_per_draw"] =
      double(platform::d3d9::gl::ConstantBytesUploaded() - bytesBefore) / draws;
  state.counters["allocations_per_draw"] = double(AllocationCount() - allocationsBefore) / draws;
#ifdef DRAW_BENCH_COUNTS_GL_CALLS
  TheScene().deviceGlCalls = GlCallSnapshot().Since(callsBefore);
  TheScene().deviceDraws = draws;
  state.counters["gl_calls_per_draw"] = double(TheScene().deviceGlCalls.Total()) / draws;
#endif
  for (IUnknown* object : std::initializer_list<IUnknown*>{copy, backBuffer, declaration, indices, vertices,
                                                           pixelShader, vertexShader})
    if (object != nullptr) object->Release();
  device->Release();
}
BENCHMARK(BM_DeviceIndexedDraws)->UseRealTime()->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
#ifdef DRAW_BENCH_COUNTS_GL_CALLS
  const Scene& scene = TheScene();
  if (scene.deviceDraws > 0)
    PrintGlCallBreakdown(stdout, "BM_DeviceIndexedDraws, per draw", scene.deviceGlCalls, scene.deviceDraws, 8);
#endif
  benchmark::Shutdown();
  return 0;
}
