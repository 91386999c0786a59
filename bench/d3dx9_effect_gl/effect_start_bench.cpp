// The demo's effect made on the GL driver as a program's start makes it,
// each measurement in a process of its own, cold and warm in alternating
// rounds:
//
//   cold        an empty shader cache, an empty GL cache and an empty Mesa
//               shader cache (MESA_SHADER_CACHE_DIR at a new folder), as on
//               the first run after installing
//   warm        the same three folders as the cold run of the round left them
//   warm, no GL cache   the same, with PLATFORM_GL_CACHE=none: shaders and
//               Mesa's cache warm, every shader converted with SPIRV-Cross and
//               every GL program linked from GLSL (as before the GL cache)
//   warm, Mesa cache empty   the shader and GL caches warm, Mesa's emptied:
//               what the GL cache alone buys (llvmpipe still compiles the
//               draw's code, which only Mesa's own cache keeps)
//
// Each process makes the window, the Direct3D object and the device first
// (not timed), then times D3DXCreateEffect ("create"), the first draw with
// the effect's pass ("draw": where the GL program is linked or loaded) and
// reading the frame back ("finish": llvmpipe compiles the draw's code when
// it runs), and prints them. The parent prints the medians of each, the
// ratio of warm to cold, and the load average before and after.
//
//   d3dx9_effect_gl_start_bench [rounds]      (default 9; SDL_VIDEODRIVER=offscreen
//                                              is set when no video driver is named)
#include <d3dx9.h>
#include <windows.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/gl_bench_window.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

double Milliseconds(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count();
}

struct Times {
  double create = 0, draw = 0, finish = 0;
  double Total() const { return create + draw + finish; }
};

// The child: one creation of the effect, its times on standard output.
int Child() {
  gl_bench::BenchWindow scene("EffectStartBench", "effect start", 256, 256);
  if (scene.direct3d == nullptr) return 2;
  D3DPRESENT_PARAMETERS pp = scene.WindowedParams(256, 256, D3DFMT_D24S8, D3DPRESENT_INTERVAL_IMMEDIATE);
  IDirect3DDevice9* device = nullptr;
  if (FAILED(scene.direct3d->CreateDevice(0, D3DDEVTYPE_HAL, scene.window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp,
                                          &device)))
    return 2;
  const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                        {0, 12, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_NORMAL, 0},
                                        {0, 24, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_BINORMAL, 0},
                                        {0, 36, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_TANGENT, 0}, D3DDECL_END()};
  IDirect3DVertexDeclaration9* declaration = nullptr;
  device->CreateVertexDeclaration(elements, &declaration);
  IDirect3DSurface9* backBuffer = nullptr;
  IDirect3DSurface9* copy = nullptr;
  device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer);
  device->CreateOffscreenPlainSurface(256, 256, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr);
  std::ifstream file(DEMO_EFFECT, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());

  Times times;
  auto start = std::chrono::steady_clock::now();
  ID3DXEffect* effect = nullptr;
  if (FAILED(D3DXCreateEffect(device, text.data(), static_cast<UINT>(text.size()), nullptr, nullptr, 0, nullptr,
                              &effect, nullptr)))
    return 3;
  times.create = Milliseconds(start);
  start = std::chrono::steady_clock::now();
  const float vertices[3][12] = {{0, 0, 0.5f, 0, 0, -1, 0, 1, 0, 1, 0, 0},
                                 {1, 0, 0.5f, 0, 0, -1, 0, 1, 0, 1, 0, 0},
                                 {0, 1, 0.5f, 0, 0, -1, 0, 1, 0, 1, 0, 0}};
  device->BeginScene();
  UINT passes = 0;
  effect->Begin(&passes, 0);
  effect->BeginPass(0);
  device->SetVertexDeclaration(declaration);
  const HRESULT drawn = device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, vertices, sizeof vertices[0]);
  effect->EndPass();
  effect->End();
  device->EndScene();
  times.draw = Milliseconds(start);
  start = std::chrono::steady_clock::now();
  const HRESULT read = device->GetRenderTargetData(backBuffer, copy);
  times.finish = Milliseconds(start);
  if (FAILED(drawn) || FAILED(read)) return 3;
  std::printf("%.3f %.3f %.3f\n", times.create, times.draw, times.finish);

  effect->Release();
  copy->Release();
  backBuffer->Release();
  declaration->Release();
  device->Release();
  scene.direct3d->Release();
  DestroyWindow(scene.window);
  return 0;
}

struct Condition {
  const char* name;
  bool emptyFirst;      // the three cache folders emptied before the run
  bool emptyMesaFirst;  // Mesa's alone
  bool glCache;
};
constexpr std::array<Condition, 4> kConditions = {{
    {"cold", true, false, true},
    {"warm", false, false, true},
    {"warm, no GL cache", false, false, false},
    {"warm, Mesa cache empty", false, true, true},
}};

// Runs this program as a child in the given cache folders; false if it fails.
bool RunChild(const char* self, const fs::path& caches, const Condition& condition, Times* times) {
  if (condition.emptyFirst) fs::remove_all(caches);
  if (condition.emptyMesaFirst) fs::remove_all(caches / "mesa");
  fs::create_directories(caches / "mesa");
  std::vector<std::string> settings = {
      "PLATFORM_SHADER_CACHE=" + (caches / "shaders").string(),
      "PLATFORM_GL_CACHE=" + (condition.glCache ? (caches / "gl").string() : std::string("none")),
      "MESA_SHADER_CACHE_DIR=" + (caches / "mesa").string(),
      "PLATFORM_D3D_DRIVER=gl",
  };
  std::vector<char*> environment;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const bool replaced = std::any_of(settings.begin(), settings.end(), [&](const std::string& setting) {
      return std::strncmp(*variable, setting.c_str(), setting.find('=') + 1) == 0;
    });
    if (!replaced) environment.push_back(*variable);
  }
  for (std::string& setting : settings) environment.push_back(setting.data());
  environment.push_back(nullptr);

  int out[2];
  if (::pipe(out) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  char child[] = "--child";
  char* arguments[] = {const_cast<char*>(self), child, nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, self, &actions, nullptr, arguments, environment.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  std::string printed;
  char buffer[256];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) printed.append(buffer, static_cast<std::size_t>(n));
  ::close(out[0]);
  if (spawned != 0) return false;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
         std::sscanf(printed.c_str(), "%lf %lf %lf", &times->create, &times->draw, &times->finish) == 3;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string Load() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

int Parent(const char* self, int rounds) {
  const fs::path caches = fs::temp_directory_path() / ("effect-start-bench-" + std::to_string(::getpid()));
  std::printf("the demo's effect on GL, %d alternating rounds, one process per run; load %s\n", rounds, Load().c_str());
  std::array<std::vector<Times>, kConditions.size()> runs;
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t c = 0; c < kConditions.size(); ++c) {
      Times times;
      if (!RunChild(self, caches, kConditions[c], &times)) {
        std::fprintf(stderr, "the %s run failed (no GL here? try SDL_VIDEODRIVER=offscreen)\n", kConditions[c].name);
        fs::remove_all(caches);
        return 1;
      }
      runs[c].push_back(times);
    }
  }
  fs::remove_all(caches);
  auto median = [&](std::size_t c, double (*part)(const Times&)) {
    std::vector<double> values;
    for (const Times& t : runs[c]) values.push_back(part(t));
    return Median(values);
  };
  const auto create = [](const Times& t) { return t.create; };
  const auto draw = [](const Times& t) { return t.draw; };
  const auto finish = [](const Times& t) { return t.finish; };
  const auto total = [](const Times& t) { return t.Total(); };
  std::printf("%-24s %10s %10s %10s %10s %14s\n", "medians (ms)", "create", "draw", "finish", "total", "total / cold");
  const double cold = median(0, total);
  for (std::size_t c = 0; c < kConditions.size(); ++c)
    std::printf("%-24s %10.2f %10.2f %10.2f %10.2f %13.3fx\n", kConditions[c].name, median(c, create), median(c, draw),
                median(c, finish), median(c, total), median(c, total) / cold);
  std::printf("load after: %s\n", Load().c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--child") == 0) return Child();
  if (std::getenv("SDL_VIDEODRIVER") == nullptr) ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
  return Parent(fs::read_symlink("/proc/self/exe").c_str(), rounds);
}
