// What a window update and a device present cost the host: the upload of
// the front's pixels, the copy of the back buffer and the composition, with
// glFinish so that the GL work is counted, not only its submission.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "platform/backends/sdl_gl/sdl_host.h"

namespace {

using namespace platform::host;

constexpr int kWidth = 512;
constexpr int kHeight = 532;  // 512 client rows below a 20-row menu strip
constexpr int kStrip = 20;

struct Fixture {
  std::unique_ptr<Host> hostObject;
  sdl::SdlHost* host = nullptr;
  WindowId window = kNoWindow;
  std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(std::size_t(kWidth) * kHeight, 0xFF3366CCu);
  GLuint frame = 0;

  Fixture() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    hostObject = CreateSdlHost();
    host = static_cast<sdl::SdlHost*>(hostObject.get());
    if (host == nullptr) return;
    WindowDesc desc;
    desc.title = "composition bench";
    desc.bounds = {0, 0, kWidth, kHeight};
    desc.visible = true;
    window = host->CreateHostWindow(desc);
    host->MakeContextCurrent(window);
    glGenTextures(1, &frame);
    glBindTexture(GL_TEXTURE_2D, frame);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kWidth, kHeight - kStrip, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
  }
};

Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

void BM_UpdateWindowContent(benchmark::State& state) {
  Fixture& f = Shared();
  if (f.window == kNoWindow) {
    state.SkipWithError("no SDL host window");
    return;
  }
  for (auto _ : state) {
    f.pixels[0] += 1;  // different pixels each time, as a GDI redraw gives
    f.host->UpdateWindowContent(f.window, {f.pixels.data(), kWidth, kHeight, kWidth}, kStrip, true);
    glFinish();
  }
}
BENCHMARK(BM_UpdateWindowContent)->Unit(benchmark::kMicrosecond);

void BM_PresentDeviceFrame(benchmark::State& state) {
  Fixture& f = Shared();
  if (f.window == kNoWindow) {
    state.SkipWithError("no SDL host window");
    return;
  }
  f.host->SetSwapInterval(0);
  for (auto _ : state) {
    f.host->PresentDeviceFrame(f.window, f.frame, kWidth, kHeight - kStrip);
    glFinish();
  }
}
BENCHMARK(BM_PresentDeviceFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
