// The demo's frame on the real GL driver: UpdateFrame + DrawFrame + Present
// of the ShadingDemo object in its 512x512 window, presenting immediately.
// Also printed: the start-up time to the first presented frame (measured
// once, first thing in the process, so a fresh PLATFORM_SHADER_CACHE folder
// gives the cold figure and a second run the warm one) and the resident
// memory at steady state, and the GL calls per frame with the functions
// called most (bench/gl_calls). Run under X (scripts/xvfb-session) with
// SDL_VIDEODRIVER=x11, from bench/demo/frame_vs_baseline.sh beside the raw
// GL baseline. Printed, never asserted.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "demo/main.cpp"
#include "gl_calls.h"

namespace {

double ResidentMegabytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

void Pump() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

ShadingDemo* demo = nullptr;
double startupMs = 0;
// The GL calls of the last run, for the breakdown printed after it.
GlCallCounts frameGlCalls;
double countedFrames = 0;

bool Frame() {
  demo->elapsedTime = 0.0f;
  demo->UpdateFrame();
  demo->DrawFrame();
  return demo->device->Present(nullptr, nullptr, nullptr, nullptr) == D3D_OK;
}

void BM_DemoFrame(benchmark::State& state) {
  if (demo == nullptr) {
    state.SkipWithError("the demo did not start");
    return;
  }
  const std::uint64_t callsBeforeWarmUp = GlCalls();
  for (int i = 0; i < 30; ++i) Frame();  // warm up: programs linked, buffers settled
  GlCallsSeen(GlCalls() - callsBeforeWarmUp, "thirty demo frames");
  int n = 0;
  const GlCallCounts before = GlCallSnapshot();
  for (auto _ : state) {
    if (!Frame()) state.SkipWithError("Present failed");
    if (++n % 64 == 0) Pump();
  }
  frameGlCalls = GlCallSnapshot().Since(before);
  countedFrames = static_cast<double>(state.iterations());
  state.counters["gl_calls_per_frame"] = static_cast<double>(frameGlCalls.Total()) / countedFrames;
  state.counters["startup_ms"] = startupMs;
  state.counters["rss_MB"] = ResidentMegabytes();
}
BENCHMARK(BM_DemoFrame)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

int main(int argc, char** argv) {
  const auto start = std::chrono::steady_clock::now();
  pauseCount = 0;
  static ShadingDemo app;
  if (SUCCEEDED(app.Create(GetModuleHandleA(nullptr)))) {
    demo = &app;
    Frame();  // the first presented frame
    startupMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // The benchmark measures drawing, not the display's pace.
    app.settings.SetCurrentPresentInterval(D3DPRESENT_INTERVAL_IMMEDIATE);
    app.ResetDevice();
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  if (countedFrames > 0) PrintGlCallBreakdown(stdout, "BM_DemoFrame, per frame", frameGlCalls, countedFrames, 12);
  benchmark::Shutdown();
  if (demo != nullptr) SendMessageA(app.mainWindow, WM_CLOSE, 0, 0);
  return 0;
}
