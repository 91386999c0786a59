// Effects: creating the demo's effect cold (empty shader cache) and warm
// (every shader from the cache), the stages of a cold creation on their
// own, and a frame's Begin + Pass + four parameter sets + draw + End next
// to the same device calls made by hand. "allocs" counts the heap
// allocations of one iteration (the scripted driver's call log makes some
// in both variants of the frame; the difference is the effect's).
#include <d3dx9.h>
#include <windows.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <set>

#include "platform/backends/headless/d3d/scripted_driver.h"
#include "platform/backends/headless/headless_host.h"
#include "bench/scripted_device.h"
#include "platform/d3dx9/effect/fx_compile.h"
#include "platform/d3dx9/effect/fx_shader_build.h"
#include "platform/d3dx9/shader/hlsl_compiler.h"

namespace {
// Replaces the global allocator with a counting one, then times how the demo's effect is created
// and how it is used for a frame. The creation benchmarks share a fixture that owns a device and a
// private shader cache folder, and differ in whether that folder is emptied or filled beforehand.
// The stage benchmarks run preprocessing, parsing and shader building without a device. The two
// frame benchmarks start from the same effect, shaders and data, so that their times and their
// "allocs" counters can be compared directly.
std::atomic<long> allocations{0};
}  // namespace

// GCC sees malloc/free pairs behind the replaced operators and warns.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  // Atomic because any thread may allocate. The default operator new[] forwards here, so array
  // allocations are counted as well.
  ++allocations;
  // malloc(0) may return null, which would be taken for exhausted memory, so an empty request asks
  // for one byte.
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// Memory from the replaced operator new comes from malloc, so both forms of delete have to hand it
// to free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

namespace scripted = platform::d3d9::scripted;
namespace fx = platform::d3dx9::fx;

std::string DemoEffectText() {
  std::string text;
  fx::ReadTextFile(DEMO_EFFECT, text);
  return text;
}

struct Fixture : bench::ScriptedDevice {
  Fixture() : ScriptedDevice("Effect Bench", 256) {
    // The process id keeps two concurrent runs out of each other's folder. Fixtures within one
    // process reuse the same path, one after the other, and the destructor empties it between
    // them.
    cache = std::filesystem::temp_directory_path() / ("effect-bench-cache-" + std::to_string(::getpid()));
    // The last argument overwrites a value inherited from the environment, so a user's own cache
    // is neither read nor filled. It has to be set before the first Create.
    setenv("PLATFORM_SHADER_CACHE", cache.c_str(), 1);
  }
  ~Fixture() {
    std::filesystem::remove_all(cache);
    unsetenv("PLATFORM_SHADER_CACHE");
  }
  // The caller owns the returned reference and must release it. The HRESULT is dropped: callers
  // detect failure by the null pointer.
  ID3DXEffect* Create(const std::string& text) {
    ID3DXEffect* effect = nullptr;
    D3DXCreateEffect(device, text.data(), static_cast<UINT>(text.size()), nullptr, nullptr, D3DXSHADER_DEBUG, nullptr,
                     &effect, nullptr);
    return effect;
  }
  std::filesystem::path cache;
};

void BM_CreateDemoEffectCold(benchmark::State& state) {
  Fixture f;
  const std::string text = DemoEffectText();
  for (auto _ : state) {
    // Emptying the folder in every iteration is what keeps the creation cold. It happens inside
    // the timed loop, so the deletion is part of the reported time, as is the Release below.
    std::filesystem::remove_all(f.cache);
    ID3DXEffect* effect = f.Create(text);
    if (!effect) state.SkipWithError("the effect does not compile");
    else effect->Release();
  }
}
BENCHMARK(BM_CreateDemoEffectCold)->Unit(benchmark::kMillisecond);

void BM_CreateDemoEffectWarm(benchmark::State& state) {
  Fixture f;
  const std::string text = DemoEffectText();
  // An untimed creation fills the cache, so that the first timed iteration is already warm.
  if (ID3DXEffect* first = f.Create(text)) first->Release();
  for (auto _ : state) {
    ID3DXEffect* effect = f.Create(text);
    if (!effect) state.SkipWithError("the effect does not compile");
    else effect->Release();
  }
}
BENCHMARK(BM_CreateDemoEffectWarm)->Unit(benchmark::kMillisecond);

// The stages of a cold creation.
void BM_StagePreprocess(benchmark::State& state) {
  const std::string text = DemoEffectText();
  const platform::d3dx9::PreprocessOptions options = fx::MakePreprocessOptions(nullptr, nullptr);
  for (auto _ : state) {
    // A new Messages object per iteration keeps the diagnostics of one run from piling up in the
    // next.
    platform::d3dx9::Messages messages;
    benchmark::DoNotOptimize(platform::d3dx9::Preprocess(text, "hlsl.fx", options, messages));
  }
}
BENCHMARK(BM_StagePreprocess)->Unit(benchmark::kMicrosecond);

void BM_StageParse(benchmark::State& state) {
  platform::d3dx9::Messages messages;
  // Preprocessed once outside the loop, so that only ParseEffect is timed.
  const platform::d3dx9::Preprocessed text = platform::d3dx9::Preprocess(DemoEffectText(), "hlsl.fx",
                                                       fx::MakePreprocessOptions(nullptr, nullptr), messages);
  for (auto _ : state) benchmark::DoNotOptimize(fx::ParseEffect(text, messages));
}
BENCHMARK(BM_StageParse)->Unit(benchmark::kMicrosecond);

// glslang for both shaders of the pass: the probe for used parameters and
// the compile to SPIR-V (with the register layout pass).
void BM_StageGlslang(benchmark::State& state) {
  platform::d3dx9::Messages messages;
  const platform::d3dx9::Preprocessed text = platform::d3dx9::Preprocess(DemoEffectText(), "hlsl.fx",
                                                       fx::MakePreprocessOptions(nullptr, nullptr), messages);
  const fx::Syntax syntax = fx::ParseEffect(text, messages);
  // These pointers refer into syntax, which therefore must stay alive and unchanged while the loop
  // below uses them.
  std::vector<const fx::CompileExpression*> compiles;
  // Only the first pass of the first technique is looked at. at() throws if the effect has no
  // technique or pass, instead of reading past the end.
  for (const fx::StateAssignment& s : syntax.techniques.at(0).passes.at(0).states)
    if (s.value.kind == fx::StateValue::Kind::Compile) compiles.push_back(&s.value.compile);
  fx::ShaderBuildOptions options;
  options.fileName = "hlsl.fx";
  for (auto _ : state) {
    // One iteration builds every collected shader, so the reported time is their sum and not the
    // time of one shader.
    for (const fx::CompileExpression* c : compiles) {
      fx::CompiledShader shader;
      if (!fx::BuildShader(syntax, *c, options, shader, messages)) state.SkipWithError("compile failed");
    }
  }
}
BENCHMARK(BM_StageGlslang)->Unit(benchmark::kMillisecond);

// --- One frame ------------------------------------------------------------
struct FrameFixture : Fixture {
  FrameFixture() {
    effect = Create(DemoEffectText());
    technique = effect->GetTechniqueByName("TShader");
    wvp = effect->GetParameterByName(nullptr, "mWVP");
    col = effect->GetParameterByName(nullptr, "vCol");
    light = effect->GetParameterByName(nullptr, "vLightPos");
    cam = effect->GetParameterByName(nullptr, "vCamPos");
    D3DXPASS_DESC pass{};
    // The pass description gives the compiled functions of the effect's own shaders. Separate
    // shader objects are made from them, so the frame made by hand runs the same shader code as
    // the effect.
    effect->GetPassDesc(effect->GetPass(technique, 0), &pass);
    device->CreateVertexShader(pass.pVertexShaderFunction, &vs);
    device->CreatePixelShader(pass.pPixelShaderFunction, &ps);
    device->SetFVF(D3DFVF_XYZ);
  }
  // Runs before the base destructors, so the effect and shaders are released while the fixture's
  // device still exists.
  ~FrameFixture() {
    vs->Release();
    ps->Release();
    effect->Release();
  }
  // A stride of 12 bytes is three floats, the position alone, which matches D3DFVF_XYZ. The nine
  // floats of triangle are thus three vertices.
  void Draw() { device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, 12); }
  ID3DXEffect* effect = nullptr;
  // Looked up once in the constructor, so name searches are not part of a timed frame. The handles
  // belong to the effect and are not released.
  D3DXHANDLE technique = nullptr, wvp = nullptr, col = nullptr, light = nullptr, cam = nullptr;
  IDirect3DVertexShader9* vs = nullptr;
  IDirect3DPixelShader9* ps = nullptr;
  float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  // In the order vCol, vLightPos, vCamPos. The frame made by hand uploads all three rows with one
  // call and relies on this order.
  float vectors[3][4] = {{1, 0, 0, 1}, {3, 3, -3, 0}, {0, 0, -2.5f, 1}};
  float triangle[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
};

void BM_FrameThroughEffect(benchmark::State& state) {
  FrameFixture f;
  long before = 0, frames = 0;
  for (auto _ : state) {
    // Empties the driver's call log on frames 0, 256, 512 and so on, to stop it growing without
    // bound. It comes before the counter is read, so the clearing is not counted.
    if ((frames & 255) == 0) f.script->ClearCalls();
    // Overwritten each frame, so "allocs" reports the last frame alone, not an average.
    before = allocations.load();
    f.matrix[12] = static_cast<float>(frames & 7);  // values change every frame, as the demo's do
    f.effect->SetTechnique(f.technique);
    // With flags 0, Begin saves the device state and End restores it. This is the work the other
    // variant copies with explicit calls.
    f.effect->Begin(nullptr, 0);
    f.effect->Pass(0);
    f.effect->SetMatrix(f.wvp, reinterpret_cast<const D3DXMATRIX*>(f.matrix));
    f.effect->SetVector(f.light, reinterpret_cast<const D3DXVECTOR4*>(f.vectors[1]));
    f.effect->SetVector(f.cam, reinterpret_cast<const D3DXVECTOR4*>(f.vectors[2]));
    f.effect->SetVector(f.col, reinterpret_cast<const D3DXVECTOR4*>(f.vectors[0]));
    f.Draw();
    f.effect->End();
    ++frames;
  }
  state.counters["allocs"] = static_cast<double>(allocations.load() - before);
}
BENCHMARK(BM_FrameThroughEffect)->Unit(benchmark::kMicrosecond);

void BM_FrameByHand(benchmark::State& state) {
  FrameFixture f;
  IDirect3DDevice9* d = f.device;
  long before = 0, frames = 0;
  const D3DRENDERSTATETYPE states[] = {D3DRS_CULLMODE};
  // The order fixes the second index of savedSamplers, and the loops that save and restore count
  // to 5 to match.
  const D3DSAMPLERSTATETYPE samplerStates[] = {D3DSAMP_MINFILTER, D3DSAMP_MAGFILTER, D3DSAMP_MIPFILTER,
                                               D3DSAMP_ADDRESSU, D3DSAMP_ADDRESSV};
  for (auto _ : state) {
    if ((frames & 255) == 0) f.script->ClearCalls();
    before = allocations.load();
    f.matrix[12] = static_cast<float>(frames & 7);
    // What Begin saves and End restores, as a careful program would.
    DWORD saved[1] = {};
    for (size_t i = 0; i < std::size(states); ++i) d->GetRenderState(states[i], &saved[i]);
    DWORD savedSamplers[3][5] = {};
    IDirect3DBaseTexture9* savedTextures[3] = {};
    IDirect3DVertexShader9* savedVs = nullptr;
    IDirect3DPixelShader9* savedPs = nullptr;
    for (DWORD s = 0; s < 3; ++s) {
      // GetTexture adds a reference to a texture it returns, as do the shader getters below, so
      // each non-null pointer needs one Release after it has been set back.
      d->GetTexture(s, &savedTextures[s]);
      for (size_t i = 0; i < 5; ++i) d->GetSamplerState(s, samplerStates[i], &savedSamplers[s][i]);
    }
    d->GetVertexShader(&savedVs);
    d->GetPixelShader(&savedPs);
    d->SetVertexShader(f.vs);
    d->SetPixelShader(f.ps);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    for (DWORD s = 0; s < 3; ++s) {
      d->SetTexture(s, nullptr);
      d->SetSamplerState(s, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
      d->SetSamplerState(s, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
      d->SetSamplerState(s, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
      d->SetSamplerState(s, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
      d->SetSamplerState(s, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    }
    float transposed[16];
    // Each shader register takes one column of the matrix. The changing element matrix[12], row 3
    // and column 0, lands in transposed[3], the last component of register 0.
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) transposed[c * 4 + r] = f.matrix[r * 4 + c];
    d->SetVertexShaderConstantF(0, transposed, 4);
    // Three registers of four floats read all twelve values of vectors, which lie contiguously.
    d->SetPixelShaderConstantF(0, f.vectors[0], 3);
    f.Draw();
    for (DWORD s = 0; s < 3; ++s) {
      // Puts back the values read before the draw, so each frame starts from the same device state
      // as the one before.
      for (size_t i = 0; i < 5; ++i) d->SetSamplerState(s, samplerStates[i], savedSamplers[s][i]);
      d->SetTexture(s, savedTextures[s]);
      if (savedTextures[s]) savedTextures[s]->Release();
    }
    for (size_t i = 0; i < std::size(states); ++i) d->SetRenderState(states[i], saved[i]);
    d->SetVertexShader(savedVs);
    d->SetPixelShader(savedPs);
    if (savedVs) savedVs->Release();
    if (savedPs) savedPs->Release();
    ++frames;
  }
  state.counters["allocs"] = static_cast<double>(allocations.load() - before);
}
BENCHMARK(BM_FrameByHand)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
