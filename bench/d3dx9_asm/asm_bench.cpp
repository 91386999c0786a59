// Assembling and translating vs_3_0 shaders of 16 to 4096 instructions: a
// mix of arithmetic, matrix, relative and flow control statements with
// comments, as a hand-written shader has them. items_per_second counts
// instructions.
#include <d3dx9.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/backends/sdl_gl/d3d/gl_asm_translate.h"
#include "platform/d3dx9/shader/asm_assembler.h"
#include "platform/d3dx9/shader/asm_lexer.h"

namespace {

// Shader() repeats these twelve lines in order, so their positions matter: the if block spans
// indices 6 to 8 and the rep block 9 to 11. Shader() closes a block cut short by these indices, so
// moving or adding a line means changing its bounds too.
constexpr const char* kBody[] = {
    "mad r0, v0, c0, c1      ; scale and offset\n",
    "dp4 r1.x, r0, c4\n",
    "m4x4 r2, r0, c8\n",
    "add r3.xyz, r2, -c[a0.x + 12]\n",
    "nrm r4.xyz, r3\n",
    "mul_sat r5, r4.xyzz, c2.w  // saturated\n",
    "if_lt r5.x, c3.y\n",
    "  max r6, r5, c3\n",
    "endif\n",
    "rep i0\n",
    "  add r7, r7, c[aL + 1]\n",
    "endrep\n",
};

std::string Shader(int instructions) {
  // The body relies on this prologue: rep i0 takes its count from the defi, and c[a0.x + 12] needs
  // a0.x loaded first.
  std::string text = "vs_3_0\ndcl_position v0\ndcl_position o0\ndefi i0, 2, 0, 1, 0\nmova a0.x, c0.x\n";
  for (int i = 0; i < instructions; ++i) text += kBody[i % std::size(kBody)];
  // Close whatever block the cut left open.
  const int cut = instructions % static_cast<int>(std::size(kBody));
  // cut is how many lines of the last, partial round were emitted. With 20 instructions cut is 8,
  // so the text stops after the max at index 7 and needs an endif; at 9 the body's own endif is
  // already in.
  if (cut >= 7 && cut < 9) text += "endif\n";
  if (cut >= 10) text += "endrep\n";
  return text + "mov o0, r0\n";
}

// Returns an empty vector when assembly fails. The words are copied out because the buffer is
// released before returning.
std::vector<DWORD> Assemble(const std::string& text) {
  LPD3DXBUFFER shader = nullptr;
  if (FAILED(D3DXAssembleShader(text.data(), static_cast<UINT>(text.size()), nullptr, nullptr, 0, &shader, nullptr)))
    return {};
  const DWORD* words = static_cast<const DWORD*>(shader->GetBufferPointer());
  std::vector<DWORD> out(words, words + shader->GetBufferSize() / 4);
  shader->Release();
  return out;
}

void BM_Assemble(benchmark::State& state) {
  const std::string text = Shader(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    LPD3DXBUFFER shader = nullptr;
    const HRESULT hr =
        D3DXAssembleShader(text.data(), static_cast<UINT>(text.size()), nullptr, nullptr, 0, &shader, nullptr);
    if (FAILED(hr)) {
      // SkipWithError does not leave the loop by itself, hence the break.
      state.SkipWithError("the shader does not assemble");
      break;
    }
    benchmark::DoNotOptimize(shader->GetBufferPointer());
    shader->Release();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_Assemble)->RangeMultiplier(4)->Range(16, 4096)->Unit(benchmark::kMicrosecond);

// The assembler alone, on text the preprocessor would have passed through:
// what D3DXAssembleShader spends beyond it is the preprocessor's.
void BM_AssembleWithoutPreprocessor(benchmark::State& state) {
  // Blanked once, outside the timed loop: this path skips the preprocessor, and the first body
  // line carries a semicolon comment.
  const std::string text = platform::d3dx9::assembly::BlankSemicolonComments(Shader(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    platform::d3dx9::Messages messages;
    const std::vector<DWORD> tokens = platform::d3dx9::assembly::Assemble(text, "bench", messages);
    if (tokens.empty()) {
      state.SkipWithError("the shader does not assemble");
      break;
    }
    benchmark::DoNotOptimize(tokens.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AssembleWithoutPreprocessor)->RangeMultiplier(4)->Range(16, 4096)->Unit(benchmark::kMicrosecond);

void BM_TranslateToGlsl(benchmark::State& state) {
  const std::vector<DWORD> container = Assemble(Shader(static_cast<int>(state.range(0))));
  // Also catches the empty vector of a failed Assemble. Translation starts at the fourth word, so
  // fewer than four would leave no tokens or wrap the unsigned size() - 3.
  if (container.size() < 4) {
    state.SkipWithError("the shader does not assemble");
    return;
  }
  size_t glslBytes = 0;
  for (auto _ : state) {
    platform::d3d9::gl::ConvertedShader converted;
    std::string error;
    if (!platform::d3d9::gl::TranslateShaderTokens(platform::d3d9::ShaderStage::Vertex, container.data() + 3,
                                                   container.size() - 3, &converted, &error)) {
      state.SkipWithError(error.c_str());
      break;
    }
    // Every pass translates the same tokens, so the last length stands for the run.
    glslBytes = converted.glsl.size();
    benchmark::DoNotOptimize(converted.glsl.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["glsl_bytes"] = static_cast<double>(glslBytes);
}
BENCHMARK(BM_TranslateToGlsl)->RangeMultiplier(4)->Range(16, 4096)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
