// Cost of the framework's own work per frame (timer reads, the hooks'
// dispatch, statistics, Present) on the scripted driver, which draws
// nothing; and of a windowed reset as a resize causes it.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "framework/render_app.h"
#include "platform/backends/headless/d3d/scripted_driver.h"

namespace {

class BenchApp : public RenderApp {};

void RunFrameOnScriptedDevice(benchmark::State& state) {
  auto script = platform::d3d9::scripted::Install();
  pauseCount = 0;
  BenchApp app;
  if (FAILED(app.Create(GetModuleHandleA(nullptr)))) {
    state.SkipWithError("Create failed");
    return;
  }
  // Still frames: every pass draws, none is skipped for a zero elapsed time.
  app.animating = false;
  for (auto _ : state) {
    script->ClearCalls();
    benchmark::DoNotOptimize(app.RunFrame());
  }
  SendMessageA(app.mainWindow, WM_CLOSE, 0, 0);
}
BENCHMARK(RunFrameOnScriptedDevice);

void WindowedReset(benchmark::State& state) {
  auto script = platform::d3d9::scripted::Install();
  pauseCount = 0;
  BenchApp app;
  if (FAILED(app.Create(GetModuleHandleA(nullptr)))) {
    state.SkipWithError("Create failed");
    return;
  }
  for (auto _ : state) {
    script->ClearCalls();
    benchmark::DoNotOptimize(app.ResetDevice());
  }
  SendMessageA(app.mainWindow, WM_CLOSE, 0, 0);
}
BENCHMARK(WindowedReset);

}  // namespace

int main(int argc, char** argv) {
  setenv("PLATFORM_HOST", "headless", 0);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
