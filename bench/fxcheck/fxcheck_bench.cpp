// What fxcheck costs a user.
//
// Compile: an effect file compiled as fxcheck compiles it (preprocess,
// parse, every shader through glslang), for effects of 1, 4 and 16
// techniques with a shader pair each, and the demo's own effect. "Cold"
// starts every compile with an empty shader cache folder, "Warm" finds
// every shader in a filled one. "per_technique" is the time over the
// number of techniques.
//
// Run: the fxcheck program itself, `fxcheck --run` on the same files as a
// user starts it (process, window, GL device, effect creation, one draw per
// pass), with a warm cache so that glslang stays out of it. "per_pass" is
// the whole run over its passes; the slope between 1 and 16 passes is the
// cost of one more pass (its SPIRV-Cross conversion, GL compile and link,
// and the draw).
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/d3dx9/effect/fx_compile.h"

namespace {

namespace fx = platform::d3dx9::fx;

// `techniques` techniques of one pass each; every pass has its own shader
// pair (a constant differs), so nothing is compiled once for two passes.
std::string EffectOfTechniques(int techniques) {
  std::string text =
      "float4x4 mWVP;\n"
      "float4 vCol = {1, 1, 1, 1};\n"
      "texture tImage;\n"
      "sampler sImage = sampler_state { Texture = <tImage>; MinFilter = Linear; MagFilter = Linear; };\n"
      "struct VOut { float4 pos : POSITION; float2 uv : TEXCOORD0; float3 n : TEXCOORD1; };\n";
  for (int i = 0; i < techniques; ++i) {
    const std::string n = std::to_string(i);
    text += "VOut VS" + n + "(float4 p : POSITION, float3 n : NORMAL, float2 uv : TEXCOORD0) {\n"
            "  VOut o; o.pos = mul(p, mWVP); o.uv = uv * (1 + " + n + " * 0.01); o.n = n; return o;\n}\n"
            "float4 PS" + n + "(VOut v) : COLOR {\n"
            "  float light = 0.5 + 0.5 * dot(normalize(v.n), float3(0, 0, -1));\n"
            "  return vCol * tex2D(sImage, v.uv) * light + " + n + " * 0.001;\n}\n"
            "technique T" + n + " { pass P { VertexShader = compile vs_2_0 VS" + n + "(); "
            "PixelShader = compile ps_2_0 PS" + n + "(); CullMode = None; } }\n";
  }
  return text;
}

struct Scratch {
  Scratch() {
    root = std::filesystem::temp_directory_path() / ("fxcheck-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(root);
    cache = root / "cache";
    for (int n : {1, 4, 16}) std::ofstream(File(n)) << EffectOfTechniques(n);
    std::filesystem::copy_file(DEMO_EFFECT, File(0), std::filesystem::copy_options::overwrite_existing);
  }
  ~Scratch() { std::filesystem::remove_all(root); }
  // 0: the demo's effect.
  std::filesystem::path File(int techniques) const {
    return root / (techniques == 0 ? std::string("hlsl.fx") : "techniques" + std::to_string(techniques) + ".fx");
  }
  std::filesystem::path root, cache;
};

const Scratch& Files() {
  static const Scratch scratch;
  return scratch;
}

bool Compile(const std::filesystem::path& file) {
  std::string text;
  if (!fx::ReadTextFile(file.string(), text)) return false;
  const D3DXMACRO none[] = {{nullptr, nullptr}};
  platform::d3dx9::Messages messages;
  fx::CompiledEffect effect;
  return fx::CompileEffect(text, file.string(), none, nullptr, 0, effect, messages);
}

// The demo's effect has one technique.
int TechniquesOf(int argument) { return argument == 0 ? 1 : argument; }

void BM_CompileCold(benchmark::State& state) {
  const Scratch& files = Files();
  setenv("PLATFORM_SHADER_CACHE", files.cache.c_str(), 1);
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove_all(files.cache);
    state.ResumeTiming();
    if (!Compile(files.File(static_cast<int>(state.range(0))))) state.SkipWithError("the effect does not compile");
  }
  state.counters["per_technique"] = benchmark::Counter(static_cast<double>(TechniquesOf(static_cast<int>(state.range(0)))),
                                                       benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CompileCold)->ArgName("techniques")->Arg(1)->Arg(4)->Arg(16)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_CompileWarm(benchmark::State& state) {
  const Scratch& files = Files();
  setenv("PLATFORM_SHADER_CACHE", files.cache.c_str(), 1);
  const std::filesystem::path file = files.File(static_cast<int>(state.range(0)));
  if (!Compile(file)) state.SkipWithError("the effect does not compile");  // fills the cache
  for (auto _ : state)
    if (!Compile(file)) state.SkipWithError("the effect does not compile");
  state.counters["per_technique"] = benchmark::Counter(static_cast<double>(TechniquesOf(static_cast<int>(state.range(0)))),
                                                       benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CompileWarm)->ArgName("techniques")->Arg(1)->Arg(4)->Arg(16)->Arg(0)->Unit(benchmark::kMillisecond);

int RunTool(const std::string& arguments) {
  const std::string command = std::string(FXCHECK) + " " + arguments + " >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_FxcheckRun(benchmark::State& state) {
  const Scratch& files = Files();
  setenv("PLATFORM_SHADER_CACHE", files.cache.c_str(), 1);
  const std::string file = files.File(static_cast<int>(state.range(0))).string();
  if (RunTool("--run " + file) != 0) state.SkipWithError("fxcheck --run fails here (no GL device?)");
  for (auto _ : state)
    if (RunTool("--run " + file) != 0) state.SkipWithError("fxcheck --run failed");
  state.counters["per_pass"] = benchmark::Counter(static_cast<double>(TechniquesOf(static_cast<int>(state.range(0)))),
                                                  benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FxcheckRun)->ArgName("passes")->Arg(1)->Arg(4)->Arg(16)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The compile alone, as the tool's process does it without --run: the
// difference to BM_FxcheckRun is the GL side.
void BM_FxcheckCompileOnly(benchmark::State& state) {
  const Scratch& files = Files();
  setenv("PLATFORM_SHADER_CACHE", files.cache.c_str(), 1);
  const std::string file = files.File(static_cast<int>(state.range(0))).string();
  RunTool(file);
  for (auto _ : state)
    if (RunTool(file) != 0) state.SkipWithError("fxcheck failed");
}
BENCHMARK(BM_FxcheckCompileOnly)->ArgName("passes")->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
