// TextureFont::DrawScreenText on the real GL driver: the three overlay lines
// the demo draws every frame (the help line, the device statistics and the
// frame statistics, built by the framework's own text builders), in bold
// 12-point Arial, yellow, in a 512x512 window like the demo's.
//
// BM_OverlayFrame is Clear + BeginScene + the three lines + EndScene +
// Present. Its counters:
//   call_us_help, call_us_device, call_us_stats   time of each DrawScreenText call
//   text_us_per_frame                               the three calls together
//   text_cpu_us_per_frame                           this thread's processor time in
//                                                   them (the rest is waiting for
//                                                   llvmpipe's threads)
//   gl_calls_per_frame, text_gl_calls_per_frame     GL functions called by the
//                                                   frame / by the three calls
//   allocations_per_frame                           operator new calls (0)
//   constant_bytes_per_frame                        constant registers sent to GL
// BM_BareFrame is the same frame without the text, so that the difference is
// what the overlay costs. After the run the most called GL functions of
// each benchmark, and of the three calls alone, are printed per frame.
//
// Run with SDL_VIDEODRIVER=offscreen PLATFORM_HOST=sdl PLATFORM_D3D_DRIVER=gl
// (there a Present swaps nothing, so the frame time is the device's work and
// llvmpipe's drawing), or under X with scripts/xvfb-session. Printed, never
// asserted.
#include <windows.h>
#include <d3d9.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <initializer_list>

#include "../d3d9_gl/allocation_count.h"
#include "bench/gl_bench_window.h"
#include "framework/device_stats_text.h"
#include "framework/frame_stats.h"
#include "gl_calls.h"
#include "helpers/texture_font.h"
#include "platform/backends/sdl_gl/d3d/gl_stats.h"
#include "platform/backends/sdl_gl/sdl_host.h"
#include "platform/d3d9/driver.h"

namespace {

constexpr int kClientSize = 512;
constexpr D3DCOLOR kOverlayColour = 0xFFFFFF00;
constexpr D3DCOLOR kClearColour = 0xFF000040;
constexpr int kLines = 3;

double Microseconds(std::chrono::steady_clock::duration duration) {
  return std::chrono::duration<double, std::micro>(duration).count();
}

double ThreadCpuMicroseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

struct OverlayScene : gl_bench::BenchWindow {
  IDirect3DDevice9* device = nullptr;
  TextureFont font{"Arial", 12, FontBold};  // the demo's font
  bool fontReady = false;
  char deviceStats[90] = "";
  char frameStats[90] = "";
  // Bottom up, as the demo draws them.
  const char* lines[kLines] = {"Press 'F2' to configure display", deviceStats, frameStats};

  OverlayScene() : BenchWindow("OverlayTextBench", "overlay", kClientSize, kClientSize) {
    if (direct3d == nullptr) return;
    D3DPRESENT_PARAMETERS params = WindowedParams(kClientSize, kClientSize, D3DFMT_D16, D3DPRESENT_INTERVAL_IMMEDIATE);
    // What the demo opens on this machine's GL driver.
    const DWORD behaviour = D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE;
    if (direct3d->CreateDevice(0, D3DDEVTYPE_HAL, window, behaviour, &params, &device) != D3D_OK) return;
    fontReady = SUCCEEDED(font.CreateDeviceResources(device)) && SUCCEEDED(font.RestoreDeviceResources());

    AdapterRecord adapter;
    direct3d->GetAdapterIdentifier(0, 0, &adapter.identifier);
    BuildDeviceStatsText(deviceStats, D3DDEVTYPE_HAL, behaviour, &adapter);
    // The demo presents immediately: four digits before the point.
    const FrameStatsInput stats{2000.0f, kClientSize,  kClientSize,        D3DFMT_X8R8G8B8,
                                D3DFMT_X8R8G8B8, true, D3DFMT_D16, D3DMULTISAMPLE_NONE};
    BuildFrameStatsText(stats, frameStats, sizeof frameStats);
  }

  void TearDown() {
    font.ReleaseDeviceResources();
    font.DestroyDeviceResources();
    if (device != nullptr) device->Release();
    if (direct3d != nullptr) direct3d->Release();
    device = nullptr;
    direct3d = nullptr;
    if (window != nullptr) DestroyWindow(window);
    window = nullptr;
  }
};

OverlayScene& TheScene() {
  static OverlayScene scene;
  return scene;
}

bool Ready(benchmark::State& state) {
  OverlayScene& scene = TheScene();
  if (platform::host::sdl::CurrentSdlHost() == nullptr || scene.device == nullptr) {
    state.SkipWithError("no SDL host with the GL driver here");
    return false;
  }
  if (!scene.fontReady) {
    state.SkipWithError("the font's device resources could not be made");
    return false;
  }
  return true;
}

// The GL calls of the last run of each benchmark, per frame, for the
// breakdown printed after the run.
struct Breakdown {
  GlCallCounts counts;
  double frames = 0;
};
Breakdown gOverlayText, gOverlayFrame, gBareFrame;

// Time spent in each line's DrawScreenText call and the GL calls those
// calls made, summed over frames.
struct TextCost {
  std::chrono::steady_clock::duration perLine[kLines]{};
  double cpuMicroseconds = 0;
  GlCallCounts glCalls;
};

// The demo's overlay: three lines from the bottom up, 20 pixels apart.
void DrawLines(OverlayScene& scene, TextCost& cost) {
  const GlCallCounts before = GlCallSnapshot();
  const double cpuBefore = ThreadCpuMicroseconds();
  float y = static_cast<float>(kClientSize);
  for (int i = 0; i < kLines; ++i) {
    y -= 20.0f;
    const auto start = std::chrono::steady_clock::now();
    scene.font.DrawScreenText(2.0f, y, kOverlayColour, scene.lines[i], 0);
    cost.perLine[i] += std::chrono::steady_clock::now() - start;
  }
  cost.cpuMicroseconds += ThreadCpuMicroseconds() - cpuBefore;
  cost.glCalls.Add(GlCallSnapshot().Since(before));
}

bool Frame(OverlayScene& scene, bool withText, TextCost& cost) {
  IDirect3DDevice9* device = scene.device;
  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClearColour, 1.0f, 0);
  device->BeginScene();
  if (withText) DrawLines(scene, cost);
  device->EndScene();
  return device->Present(nullptr, nullptr, nullptr, nullptr) == D3D_OK;
}

void RunFrames(benchmark::State& state, bool withText, Breakdown& frameBreakdown) {
  if (!Ready(state)) return;
  OverlayScene& scene = TheScene();
  TextCost warmUp;
  const std::uint64_t callsBeforeWarmUp = GlCalls();
  for (int i = 0; i < 10; ++i) Frame(scene, withText, warmUp);  // programs linked, buffers settled
  GlCallsSeen(GlCalls() - callsBeforeWarmUp, "ten device frames");

  TextCost cost;
  const GlCallCounts before = GlCallSnapshot();
  const std::uint64_t bytesBefore = platform::d3d9::gl::ConstantBytesUploaded();
  const std::uint64_t allocationsBefore = AllocationCount();
  for (auto _ : state) {
    if (!Frame(scene, withText, cost)) {
      state.SkipWithError("Present failed");
      return;
    }
  }
  const double frames = static_cast<double>(state.iterations());
  const GlCallCounts frameCounts = GlCallSnapshot().Since(before);
  state.counters["gl_calls_per_frame"] = static_cast<double>(frameCounts.Total()) / frames;
  state.counters["allocations_per_frame"] = static_cast<double>(AllocationCount() - allocationsBefore) / frames;
  state.counters["constant_bytes_per_frame"] =
      static_cast<double>(platform::d3d9::gl::ConstantBytesUploaded() - bytesBefore) / frames;
  frameBreakdown = {frameCounts, frames};
  if (!withText) return;

  static const char* const kLineCounters[kLines] = {"call_us_help", "call_us_device", "call_us_stats"};
  double textMicroseconds = 0;
  for (int i = 0; i < kLines; ++i) {
    const double us = Microseconds(cost.perLine[i]);
    state.counters[kLineCounters[i]] = us / frames;
    textMicroseconds += us;
  }
  state.counters["text_us_per_frame"] = textMicroseconds / frames;
  state.counters["text_cpu_us_per_frame"] = cost.cpuMicroseconds / frames;
  state.counters["text_gl_calls_per_frame"] = static_cast<double>(cost.glCalls.Total()) / frames;
  gOverlayText = {cost.glCalls, frames};
}

void BM_OverlayFrame(benchmark::State& state) { RunFrames(state, true, gOverlayFrame); }
BENCHMARK(BM_OverlayFrame)->UseRealTime()->MinTime(2.0);

void BM_BareFrame(benchmark::State& state) { RunFrames(state, false, gBareFrame); }
BENCHMARK(BM_BareFrame)->UseRealTime()->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  OverlayScene& scene = TheScene();
  for (const char* line : scene.lines) std::printf("overlay line: \"%s\"\n", line);
  benchmark::RunSpecifiedBenchmarks();
  if (gOverlayText.frames > 0)
    PrintGlCallBreakdown(stdout, "the three DrawScreenText calls, per frame", gOverlayText.counts,
                         gOverlayText.frames, 12);
  if (gOverlayFrame.frames > 0)
    PrintGlCallBreakdown(stdout, "BM_OverlayFrame, per frame", gOverlayFrame.counts, gOverlayFrame.frames, 12);
  if (gBareFrame.frames > 0)
    PrintGlCallBreakdown(stdout, "BM_BareFrame, per frame", gBareFrame.counts, gBareFrame.frames, 12);
  benchmark::Shutdown();
  scene.TearDown();
  return 0;
}
