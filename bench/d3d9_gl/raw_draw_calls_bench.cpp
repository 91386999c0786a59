// The raw GL counterpart of draw_calls_bench.cpp's device loop: the same
// small indexed draws written straight on SDL2 and OpenGL, in a process of
// its own (no platform layer, no GL call counter), so that
// bench/demo/against_raw_gl.sh can time both in alternating rounds. Each
// iteration clears a 64x64 RGBA8 target, draws kDraws two-triangle quads
// with 16-bit indices, one vec4 of a uniform block changed before each
// draw (the device's one vertex register), and reads the target back, so
// that the loop waits for GL to finish as the device loop's
// GetRenderTargetData does. The window is the device bench's 300x300.
// Printed: draws_per_s.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "draw_calls_scene.h"

namespace {

GLuint Compile(GLenum stage, const char* source) {
  const GLuint shader = glCreateShader(stage);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  return shader;
}

SDL_Window* window = nullptr;

void BM_RawGlIndexedDraws(benchmark::State& state) {
  if (window == nullptr) {
    state.SkipWithError("no GL window here");
    return;
  }
  GLuint texture = 0, framebuffer = 0, vertices = 0, indices = 0, array = 0, block = 0;
  glCreateTextures(GL_TEXTURE_2D, 1, &texture);
  glTextureStorage2D(texture, 1, GL_RGBA8, draw_calls::kTarget, draw_calls::kTarget);
  glCreateFramebuffers(1, &framebuffer);
  glNamedFramebufferTexture(framebuffer, GL_COLOR_ATTACHMENT0, texture, 0);
  glCreateBuffers(1, &vertices);
  glNamedBufferData(vertices, sizeof draw_calls::kQuad, draw_calls::kQuad, GL_STATIC_DRAW);
  glCreateBuffers(1, &indices);
  glNamedBufferData(indices, sizeof draw_calls::kIndices, draw_calls::kIndices, GL_STATIC_DRAW);
  glCreateBuffers(1, &block);
  glNamedBufferData(block, 16, nullptr, GL_DYNAMIC_DRAW);
  glCreateVertexArrays(1, &array);
  glEnableVertexArrayAttrib(array, 0);
  glVertexArrayAttribFormat(array, 0, 3, GL_FLOAT, GL_FALSE, 0);
  glVertexArrayAttribBinding(array, 0, 0);
  glVertexArrayVertexBuffer(array, 0, vertices, 0, 12);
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
  glBindAttribLocation(program, 0, "pos");
  glLinkProgram(program);
  glUniformBlockBinding(program, glGetUniformBlockIndex(program, "Constants"), 0);
  glUseProgram(program);
  glUniform4f(glGetUniformLocation(program, "colour"), 1, 0.5f, 0, 1);
  glBindVertexArray(array);
  glBindBufferBase(GL_UNIFORM_BUFFER, 0, block);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glViewport(0, 0, draw_calls::kTarget, draw_calls::kTarget);
  std::vector<std::uint32_t> pixels(draw_calls::kTarget * draw_calls::kTarget);
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT);
    for (int i = 0; i < draw_calls::kDraws; ++i) {
      const float offset[4] = {draw_calls::OffsetFor(i), draw_calls::OffsetFor(i + 5), 0, 0};
      glNamedBufferSubData(block, 0, sizeof offset, offset);
      glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
    }
    glReadPixels(0, 0, draw_calls::kTarget, draw_calls::kTarget, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
  }
  state.counters["draws_per_s"] =
      benchmark::Counter(double(state.iterations()) * draw_calls::kDraws, benchmark::Counter::kIsRate);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteProgram(program);
  glDeleteShader(vs);
  glDeleteShader(fs);
  glDeleteVertexArrays(1, &array);
  const GLuint buffers[] = {vertices, indices, block};
  glDeleteBuffers(3, buffers);
  glDeleteFramebuffers(1, &framebuffer);
  glDeleteTextures(1, &texture);
}
BENCHMARK(BM_RawGlIndexedDraws)->UseRealTime()->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
  if (SDL_Init(SDL_INIT_VIDEO) == 0) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
    window = SDL_CreateWindow("raw draws", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 300, 300,
                              SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    if (window == nullptr || SDL_GL_CreateContext(window) == nullptr) {
      std::fprintf(stderr, "raw draws: no GL 4.5 window: %s\n", SDL_GetError());
      window = nullptr;
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
