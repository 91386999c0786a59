// The demo's frame on the real GL driver: UpdateFrame + DrawFrame + Present
// of the ShadingDemo object in its 512x512 window, presenting immediately.
// Also printed: the frame's processor time on the rendering thread
// (thread_cpu_ms), the start-up time to the first presented frame (once,
// first thing in the process, so a fresh PLATFORM_SHADER_CACHE folder gives
// the cold figure and a second run the warm one; also printed as a line
// "startup_ms" before the benchmark runs), the resident memory at steady
// state, and the GL calls per frame by function (bench/gl_calls;
// GL_CALLS_TRACE=<file> logs every call of the start-up and of one steady
// frame). The window size, full screen and a picture of the last frame are
// set as bench/demo/frame_figures.h says. Run under X
// (scripts/xvfb-session) with SDL_VIDEODRIVER=x11, from
// bench/demo/against_raw_gl.sh beside the raw GL baseline. Printed, never
// asserted.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "demo/main.cpp"
#include "frame_figures.h"
#include "frame_png.h"
#include "gl_calls.h"

namespace {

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
  GlTraceMark("one steady frame");
  Frame();
  GlTraceStop();
  int n = 0;
  const GlCallCounts before = GlCallSnapshot();
  const double cpuBefore = bench_demo::ThreadCpuSeconds();
  for (auto _ : state) {
    if (!Frame()) state.SkipWithError("Present failed");
    if (++n % 64 == 0) Pump();
  }
  countedFrames = static_cast<double>(state.iterations());
  state.counters["thread_cpu_ms"] = (bench_demo::ThreadCpuSeconds() - cpuBefore) * 1e3 / countedFrames;
  frameGlCalls = GlCallSnapshot().Since(before);
  state.counters["gl_calls_per_frame"] = static_cast<double>(frameGlCalls.Total()) / countedFrames;
  state.counters["startup_ms"] = startupMs;
  state.counters["rss_MB"] = bench_demo::ResidentMegabytes();
}
BENCHMARK(BM_DemoFrame)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  bench_demo::StartupOriginNs();
  pauseCount = 0;
  static ShadingDemo app;
  const bench_demo::FrameSetup setup = bench_demo::ReadFrameSetup();
  app.initialWidth = static_cast<DWORD>(setup.width);
  app.initialHeight = static_cast<DWORD>(setup.height);
  app.startFullScreen = setup.fullScreen;
  if (SUCCEEDED(app.Create(GetModuleHandleA(nullptr)))) {
    demo = &app;
    Frame();  // the first presented frame
    GlTraceMark("the first frame is presented");
    startupMs = bench_demo::MillisecondsSinceStartupOrigin();
    // The benchmark measures drawing, not the display's pace.
    app.settings.SetCurrentPresentInterval(D3DPRESENT_INTERVAL_IMMEDIATE);
    app.ResetDevice();
  }
  std::printf("startup_ms %.1f\n", startupMs);
  std::fflush(stdout);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  if (countedFrames > 0) PrintGlCallBreakdown(stdout, "BM_DemoFrame, per frame", frameGlCalls, countedFrames, 40);
  if (const char* png = std::getenv("BENCH_FRAME_PNG"); png != nullptr && demo != nullptr) {
    Frame();
    const int strip = setup.fullScreen ? 0 : bench_demo::kMenuStripRows;
    if (!bench_demo::WriteFrontBufferPng(png, setup.width, setup.height + strip))
      std::fprintf(stderr, "demo frame bench: the picture was not written to %s\n", png);
  }
  benchmark::Shutdown();
  if (demo != nullptr) SendMessageA(app.mainWindow, WM_CLOSE, 0, 0);
  return 0;
}
