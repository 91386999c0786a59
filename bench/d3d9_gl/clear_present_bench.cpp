// The device's Clear + Present loop next to the same clear and swap done in
// raw GL on the same window and context, both at the IMMEDIATE interval
// (which every host offers), in one run. The device loop should keep at
// least 0.95x the raw loop's frame rate: BM_DeviceClearPresent runs right
// after BM_RawGlClearSwap and its "ratio" counter is its frame rate over
// the raw loop's.
//
// Compare under X (scripts/xvfb-session): on SDL's offscreen driver a swap
// does nothing and back-to-back clears fold into one, so the raw loop
// measures no work there. BM_HostPresentOnly is the host's share of a
// device frame (composition with the menu strip, swap);
// BM_DeviceClearPresentOne shows interval ONE holding presents to the
// display's refresh rate.
//
// BM_RawGlTwoPassClearSwap is the floor of any present that composes: raw
// GL clearing a texture, drawing it onto the window and swapping. On
// llvmpipe every pass over a new framebuffer costs about as much as the
// whole one-pass raw frame (its threads meet twice per pass, whatever the
// pass draws; a blit is a quad drawn by the blitter, no cheaper), so the
// device's frame rate is compared with that loop too ("device_ratio").
#include <windows.h>
#include <d3d9.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <utility>

#include "platform/d3d9/window_link.h"
#include "platform/backends/sdl_gl/sdl_host.h"
#include "platform/d3d9/driver.h"
#include "bench/gl_bench_window.h"

namespace {

constexpr int kClientSize = 512;

struct Scene : gl_bench::BenchWindow {
  double rawFps = 0.0;  // of the last raw loop, for the device loop's ratio
  double deviceFps = 0.0;  // of the last IMMEDIATE device loop

  Scene() : BenchWindow("D3d9GlBench", "bench", kClientSize, kClientSize) {}

  D3DPRESENT_PARAMETERS Params(UINT width = 0, UINT height = 0,
                               UINT interval = D3DPRESENT_INTERVAL_IMMEDIATE) const {
    return WindowedParams(width, height, D3DFMT_D24S8, interval);
  }

  IDirect3DDevice9* CreateDevice(UINT interval = D3DPRESENT_INTERVAL_IMMEDIATE) const {
    D3DPRESENT_PARAMETERS params = Params(0, 0, interval);
    IDirect3DDevice9* device = nullptr;
    direct3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &params, &device);
    return device;
  }
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

bool Ready(benchmark::State& state) {
  if (platform::host::sdl::CurrentSdlHost() == nullptr || TheScene().direct3d == nullptr) {
    state.SkipWithError("no SDL host with the GL driver here");
    return false;
  }
  return true;
}

// The same frame with nothing between the program and GL: clear the
// window's framebuffer and swap.
void BM_RawGlClearSwap(benchmark::State& state) {
  if (!Ready(state)) return;
  auto* host = platform::host::sdl::CurrentSdlHost();
  const platform::host::WindowId window = platform::d3d9::HostWindowOf(TheScene().window);
  SDL_Window* native = host->NativeWindow(window);
  host->SetSwapInterval(0);
  host->MakeContextCurrent(window);
  int width = 0;
  int height = 0;
  host->DrawableSize(window, width, height);
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    glClearColor(0.25f, 0.25f, 0.5f, 1.0f);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SDL_GL_SwapWindow(native);
  }
  TheScene().rawFps = static_cast<double>(state.iterations()) /
                      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RawGlClearSwap)->UseRealTime()->MinTime(2.0);

// Clear + Present through the device; the frame rate, and its ratio to
// the raw loop's that ran just before.
double DeviceLoop(benchmark::State& state, UINT interval) {
  IDirect3DDevice9* device = TheScene().CreateDevice(interval);
  if (device == nullptr) {
    state.SkipWithError("CreateDevice failed");
    return 0.0;
  }
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00404080, 1.0f, 0);
    device->Present(nullptr, nullptr, nullptr, nullptr);
  }
  const double fps = static_cast<double>(state.iterations()) /
                     std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  device->Release();
  return fps;
}

void BM_DeviceClearPresent(benchmark::State& state) {
  if (!Ready(state)) return;
  const double fps = DeviceLoop(state, D3DPRESENT_INTERVAL_IMMEDIATE);
  TheScene().deviceFps = fps;
  if (TheScene().rawFps > 0.0) state.counters["ratio"] = fps / TheScene().rawFps;
}
BENCHMARK(BM_DeviceClearPresent)->UseRealTime()->MinTime(2.0);

GLuint CompileProgram(const char* vertexSource, const char* fragmentSource) {
  const GLuint program = glCreateProgram();
  for (auto [stage, source] : {std::pair{GL_VERTEX_SHADER, vertexSource}, std::pair{GL_FRAGMENT_SHADER, fragmentSource}}) {
    const GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    glAttachShader(program, shader);
    glDeleteShader(shader);
  }
  glLinkProgram(program);
  GLint linked = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (linked != GL_TRUE) {
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

// The device frame's two passes in raw GL, right after the device loop:
// the clear into a back-buffer-like texture with its depth-stencil buffer,
// then that texture drawn over the window as one quad (rows flipped), then
// the swap.
void BM_RawGlTwoPassClearSwap(benchmark::State& state) {
  if (!Ready(state)) return;
  auto* host = platform::host::sdl::CurrentSdlHost();
  const platform::host::WindowId window = platform::d3d9::HostWindowOf(TheScene().window);
  SDL_Window* native = host->NativeWindow(window);
  host->SetSwapInterval(0);
  host->MakeContextCurrent(window);
  int width = 0;
  int height = 0;
  host->DrawableSize(window, width, height);
  const GLuint program = CompileProgram(R"(#version 330 core
out vec2 texCoord;
void main() {
  vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
  gl_Position = vec4(corner.x * 2.0 - 1.0, 1.0 - corner.y * 2.0, 0.0, 1.0);
  texCoord = corner;
})",
                                        R"(#version 330 core
uniform sampler2D image;
in vec2 texCoord;
out vec4 color;
void main() { color = vec4(texture(image, texCoord).rgb, 1.0); })");
  if (program == 0) {
    state.SkipWithError("quad program does not link");
    return;
  }
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
  GLuint depth = 0;
  glGenRenderbuffers(1, &depth);
  glBindRenderbuffer(GL_RENDERBUFFER, depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
  GLuint framebuffer = 0;
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
  glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
  GLuint vertexArray = 0;
  glGenVertexArrays(1, &vertexArray);
  glUseProgram(program);
  glUniform1i(glGetUniformLocation(program, "image"), 0);
  glBindSampler(0, 0);
  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_STENCIL_TEST);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_CULL_FACE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glViewport(0, 0, width, height);
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
    glClearColor(0.25f, 0.25f, 0.5f, 1.0f);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBindVertexArray(vertexArray);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    SDL_GL_SwapWindow(native);
  }
  const double fps = static_cast<double>(state.iterations()) /
                     std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  if (TheScene().deviceFps > 0.0) state.counters["device_ratio"] = TheScene().deviceFps / fps;
  glBindVertexArray(0);
  glDeleteVertexArrays(1, &vertexArray);
  glDeleteFramebuffers(1, &framebuffer);
  glDeleteRenderbuffers(1, &depth);
  glDeleteTextures(1, &texture);
  glDeleteProgram(program);
}
BENCHMARK(BM_RawGlTwoPassClearSwap)->UseRealTime()->MinTime(2.0);

// Interval ONE: about the display's refresh rate, through swap control or
// presents paced by the host.
void BM_DeviceClearPresentOne(benchmark::State& state) {
  if (Ready(state)) DeviceLoop(state, D3DPRESENT_INTERVAL_ONE);
}
BENCHMARK(BM_DeviceClearPresentOne)->UseRealTime()->MinTime(1.0);

// The host's part of Present alone, fed the same size of texture.
void BM_HostPresentOnly(benchmark::State& state) {
  if (!Ready(state)) return;
  auto* host = platform::host::sdl::CurrentSdlHost();
  const platform::host::WindowId window = platform::d3d9::HostWindowOf(TheScene().window);
  host->SetSwapInterval(0);
  host->MakeContextCurrent(window);
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kClientSize, kClientSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  for (auto _ : state) host->PresentDeviceFrame(window, texture, kClientSize, kClientSize);
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  host->ReleaseDeviceFrame(texture);
  glDeleteTextures(1, &texture);
}
BENCHMARK(BM_HostPresentOnly)->UseRealTime()->MinTime(2.0);

void BM_CreateDevice(benchmark::State& state) {
  if (!Ready(state)) return;
  for (auto _ : state) {
    IDirect3DDevice9* device = TheScene().CreateDevice();
    if (device == nullptr) {
      state.SkipWithError("CreateDevice failed");
      return;
    }
    device->Release();
  }
}
BENCHMARK(BM_CreateDevice)->Unit(benchmark::kMillisecond);

void BM_ResetDevice(benchmark::State& state) {
  if (!Ready(state)) return;
  IDirect3DDevice9* device = TheScene().CreateDevice();
  if (device == nullptr) {
    state.SkipWithError("CreateDevice failed");
    return;
  }
  bool small = false;
  for (auto _ : state) {
    small = !small;
    D3DPRESENT_PARAMETERS params = small ? TheScene().Params(256, 256) : TheScene().Params();
    if (device->Reset(&params) != D3D_OK) {
      state.SkipWithError("Reset failed");
      break;
    }
  }
  device->Release();
}
BENCHMARK(BM_ResetDevice)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
