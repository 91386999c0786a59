// Linked GL programs of the device: converted shader pairs and the
// generated fixed-function programs, both described the same way so that
// one vertex binder (gl_vertex_input.h) feeds either.
#pragma once

#include <d3d9.h>

#include <string>
#include <vector>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include "platform/backends/sdl_gl/gl_program_cache.h"
#include "platform/backends/sdl_gl/d3d/gl_shader_convert.h"

namespace platform::d3d9::gl {

using host::sdl::ProgramStage;

struct ProgramInput {
  BYTE usage = 0;
  BYTE usageIndex = 0;
  GLint location = -1;
};

struct GlProgram {
  GLuint program = 0;
  std::vector<ProgramInput> inputs;  // the active vertex inputs
  std::vector<ShaderSampler> samplers;
  unsigned serial = 0;  // distinguishes programs in the vertex-array cache
  GLint alphaTest = -1;  // converted pixel shaders: vec2 (function, reference)
  // What the program's uniforms last received (program uniforms stay with
  // the program, whatever else changes in the context).
  mutable float alphaTestSent[2] = {-1.0f, -1.0f};
};

// Links two stages (gl_program_cache.h: from a cached binary where one can
// be had, compiling a stage only when it must), binds the uniform blocks and
// sampler units and finds where each of `inputs` landed. False with the
// reason in `error`.
bool LinkProgram(ProgramStage vertex, ProgramStage fragment, const std::vector<ShaderInput>& inputs,
                 const std::vector<ShaderSampler>& samplers, GlProgram* out, std::string* error);

}  // namespace platform::d3d9::gl
