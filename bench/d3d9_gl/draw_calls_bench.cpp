// Small indexed draws with a changing constant register through the
// device, next to the same work in raw GL on the same context in one run:
// BM_DeviceIndexedDraws runs right after BM_RawGlIndexedDraws and its
// "ratio" counter is its draw rate over the raw loop's (the target is at
// least 0.8). Each iteration draws kDraws quads into a 64x64 target, one
// vertex register changing before each draw, and reads the target back so
// that both loops wait for GL to finish.
//
// Counters of the device loop: "constant_bytes_per_draw" (bytes of
// registers sent to GL; one changed register should send 16),
// "allocations_per_draw" (operator new calls in the steady state; 0) and,
// in both loops, "gl_calls_per_draw" (GL functions called, bench/gl_calls;
// the device loop's most called ones are printed after the run).
#include <windows.h>
#include <d3d9.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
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
#include "gl_calls.h"

namespace {

// Large enough that the per-frame work (clear, binds, read-back) is spread thin over the draws;
// every per-draw counter divides by iterations * kDraws.
constexpr int kDraws = 1000;
constexpr UINT kTarget = 64;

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

// Carries results between benchmarks that share no other state: the raw loop leaves its rate for
// the device loop, and the device loop leaves its GL call counts for main to print.
struct Scene : gl_bench::BenchWindow {
  // Draws per second of the latest raw run. It stays 0 when that benchmark was filtered out or
  // skipped, and the device loop then reports no ratio.
  double rawRate = 0.0;
  // The GL calls of the last device loop, for the breakdown after the run.
  GlCallCounts deviceGlCalls;
  // Draws behind deviceGlCalls, the divisor of the breakdown; 0 means that no device loop got to
  // its end.
  double deviceDraws = 0.0;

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

// The shaders scale x and y by 0.1 and replace z with 0.5. A quad is therefore 0.2 clip units
// wide, 0.2 * 32 = 6.4 pixels on the 64-pixel target, which keeps the fill cost small.
const float kQuad[4][3] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
const WORD kIndices[6] = {0, 1, 2, 0, 2, 3};

// Cycles through 17 values from -0.5 (draw 0) to 16/17 - 0.5 = 0.44 (draw 16). Neighbouring draws
// always differ, and so do the last draw of a frame (999 % 17 = 13) and the first of the next (0),
// so no constant update repeats the value before it.
float OffsetFor(int draw) { return float(draw % 17) / 17.0f - 0.5f; }

GLuint Compile(GLenum stage, const char* source) {
  const GLuint shader = glCreateShader(stage);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  return shader;
}

void BM_RawGlIndexedDraws(benchmark::State& state) {
  if (!Ready(state)) return;
  auto* host = platform::host::sdl::CurrentSdlHost();
  // GL calls act on the thread's current context, so this has to come before the first object is
  // created.
  host->MakeContextCurrent(platform::d3d9::HostWindowOf(TheScene().window));
  GLuint texture = 0, framebuffer = 0, vertices = 0, indices = 0, array = 0, block = 0;
  glCreateTextures(GL_TEXTURE_2D, 1, &texture);
  glTextureStorage2D(texture, 1, GL_RGBA8, kTarget, kTarget);
  glCreateFramebuffers(1, &framebuffer);
  glNamedFramebufferTexture(framebuffer, GL_COLOR_ATTACHMENT0, texture, 0);
  glCreateBuffers(1, &vertices);
  glNamedBufferData(vertices, sizeof kQuad, kQuad, GL_STATIC_DRAW);
  glCreateBuffers(1, &indices);
  glNamedBufferData(indices, sizeof kIndices, kIndices, GL_STATIC_DRAW);
  glCreateBuffers(1, &block);
  // Room for 256 registers of 16 bytes, 4096 in all; the shader's block declares just the first.
  glNamedBufferData(block, 256 * 16, nullptr, GL_DYNAMIC_DRAW);
  glCreateVertexArrays(1, &array);
  glEnableVertexArrayAttrib(array, 0);
  glVertexArrayAttribFormat(array, 0, 3, GL_FLOAT, GL_FALSE, 0);
  glVertexArrayAttribBinding(array, 0, 0);
  glVertexArrayVertexBuffer(array, 0, vertices, 0, 12);
  // The index buffer becomes part of the vertex array's state, so binding the array is enough for
  // glDrawElements, whose null pointer then means offset 0 in this buffer.
  glVertexArrayElementBuffer(array, indices);
  const GLuint program = glCreateProgram();
  const GLuint vs = Compile(GL_VERTEX_SHADER, R"(#version 330 core
layout(std140) uniform Constants { vec4 offset; };
in vec3 pos;
void main() { gl_Position = vec4(pos.xy * 0.1 + offset.xy, 0.5, 1.0); })");
  const GLuint fs = Compile(GL_FRAGMENT_SHADER, R"(#version 330 core
uniform vec4 colour; out vec4 result; void main() { result = colour; })");
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  // Takes effect at the next link, so it must stay ahead of glLinkProgram. It ties pos to
  // attribute 0, the one set up in the vertex array.
  glBindAttribLocation(program, 0, "pos");
  glLinkProgram(program);
  // Binding point 0 is the one glBindBufferBase fills inside the loop.
  glUniformBlockBinding(program, glGetUniformBlockIndex(program, "Constants"), 0);
  // One 32-bit element for each BGRA pixel, 64 * 64 * 4 = 16,384 bytes, exactly what glReadPixels
  // writes below.
  std::vector<std::uint32_t> pixels(kTarget * kTarget);
  // Read after the set-up so that only the loop's calls are counted: two for each draw and ten
  // around them, about 2010 / 1000 = 2.01 per draw.
  const std::uint64_t callsBefore = GlCalls();
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, kTarget, kTarget);
    glClear(GL_COLOR_BUFFER_BIT);
    glUseProgram(program);
    glUniform4f(glGetUniformLocation(program, "colour"), 1, 0.5f, 0, 1);
    glBindVertexArray(array);
    glBindBufferBase(GL_UNIFORM_BUFFER, 0, block);
    for (int i = 0; i < kDraws; ++i) {
      const float offset[4] = {OffsetFor(i), OffsetFor(i + 5), 0, 0};
      // Overwrites the first 16 bytes, the one register in use. The buffer is addressed by name,
      // so no binding changes between draws.
      glNamedBufferSubData(block, 0, sizeof offset, offset);
      glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glReadPixels(0, 0, kTarget, kTarget, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
  }
  // Worked out by hand because a kIsRate counter is divided by time only when the library reports
  // it, while the device loop needs the finished number. The library may call this function
  // several times with growing iteration counts; each call overwrites rawRate, so the last one
  // stands.
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  TheScene().rawRate = static_cast<double>(state.iterations()) * kDraws / seconds;
  state.counters["draws_per_s"] = benchmark::Counter(double(state.iterations()) * kDraws, benchmark::Counter::kIsRate);
  state.counters["gl_calls_per_draw"] = double(GlCalls() - callsBefore) / (double(state.iterations()) * kDraws);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glBindVertexArray(0);
  glDeleteProgram(program);
  glDeleteShader(vs);
  glDeleteShader(fs);
  glDeleteVertexArrays(1, &array);
  GLuint buffers[] = {vertices, indices, block};
  glDeleteBuffers(3, buffers);
  glDeleteFramebuffers(1, &framebuffer);
  glDeleteTextures(1, &texture);
}
// Wall-clock time is used because waiting for GL takes little CPU time on this thread. Benchmarks
// run in the order they are registered, so this one has to stay above the device loop that divides
// by its rate.
BENCHMARK(BM_RawGlIndexedDraws)->UseRealTime()->MinTime(2.0);

void BM_DeviceIndexedDraws(benchmark::State& state) {
  if (!Ready(state)) return;
  // The zeroed fields matter: there is no automatic depth-stencil buffer and no multisampling, as
  // in the raw loop's framebuffer, and frame clears the colour target alone.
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
  // One FLOAT3 position at offset 0 of stream 0, matching the stride of 12 given to
  // SetStreamSource; D3DDECL_END closes the array, whose length is not passed.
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
  // GetRenderTargetData needs a system-memory destination with the size and format of the render
  // target, so these arguments must follow params.
  device->CreateOffscreenPlainSurface(kTarget, kTarget, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr);
  device->SetVertexShader(vertexShader);
  device->SetPixelShader(pixelShader);
  device->SetVertexDeclaration(declaration);
  device->SetStreamSource(0, vertices, 0, 12);
  device->SetIndices(indices);
  // The quads wind counter-clockwise with y up, which D3D9's default cull mode drops. Without this
  // line nothing would be rasterized, whereas raw GL starts with culling off.
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  const float colour[4] = {1, 0.5f, 0, 1};
  // Set once, outside frame: the value never changes and the device keeps it from frame to frame,
  // so only the vertex register is updated per draw.
  device->SetPixelShaderConstantF(0, colour, 1);
  // Mirrors one iteration of the raw loop: clear, kDraws pairs of constant update and draw, then
  // the read-back that makes the device wait for GL.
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
  const std::uint64_t callsBeforeFirstFrame = GlCalls();
  frame();  // links the program and makes the vertex array
  GlCallsSeen(GlCalls() - callsBeforeFirstFrame, "a frame of device draws");
  // The baselines are taken after the first frame, so its one-time work stays out of the per-draw
  // figures.
  const GlCallCounts callsBefore = GlCallSnapshot();
  const std::uint64_t bytesBefore = platform::d3d9::gl::ConstantBytesUploaded();
  const std::uint64_t allocationsBefore = AllocationCount();
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) frame();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double draws = double(state.iterations()) * kDraws;
  state.counters["draws_per_s"] = benchmark::Counter(draws, benchmark::Counter::kIsRate);
  state.counters["constant_bytes_per_draw"] =
      double(platform::d3d9::gl::ConstantBytesUploaded() - bytesBefore) / draws;
  state.counters["allocations_per_draw"] = double(AllocationCount() - allocationsBefore) / draws;
  // Stored in the scene because main prints the breakdown after the benchmarks have ended. The
  // snapshot is taken before the Release calls, so tear-down is not counted.
  TheScene().deviceGlCalls = GlCallSnapshot().Since(callsBefore);
  TheScene().deviceDraws = draws;
  state.counters["gl_calls_per_draw"] = double(TheScene().deviceGlCalls.Total()) / draws;
  // For example, 850,000 device draws per second against 1,000,000 raw ones give 0.85.
  if (TheScene().rawRate > 0.0) state.counters["ratio"] = draws / seconds / TheScene().rawRate;
  // The interfaces have different types, so they are listed through their common base IUnknown. A
  // creation that failed left its pointer null and is passed over; the device goes last, after the
  // objects made from it.
  for (IUnknown* object : std::initializer_list<IUnknown*>{copy, backBuffer, declaration, indices, vertices,
                                                           pixelShader, vertexShader})
    if (object != nullptr) object->Release();
  device->Release();
}
BENCHMARK(BM_DeviceIndexedDraws)->UseRealTime()->MinTime(2.0);

}  // namespace

// Written out in place of BENCHMARK_MAIN so that the GL call breakdown can be printed once the
// runs are over.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  const Scene& scene = TheScene();
  // False when the device loop was filtered out or skipped; it also keeps a zero divisor away from
  // the breakdown.
  if (scene.deviceDraws > 0)
    PrintGlCallBreakdown(stdout, "BM_DeviceIndexedDraws, per draw", scene.deviceGlCalls, scene.deviceDraws, 8);
  benchmark::Shutdown();
  return 0;
}
