/*
 * Turns a pair of shader stages into a linked program ready to draw. Block bindings, sampler units
 * and input locations are settled once here, so drawing needs no lookup by name. The result is
 * built in a local and moved out at the end, so a failed link leaves the caller's program
 * untouched.
 */
#include "platform/backends/sdl_gl/d3d/gl_programs.h"

#include "platform/backends/sdl_gl/d3d/gl_conventions.h"

namespace platform::d3d9::gl {
namespace {

// Starts at 1, so the 0 of a default GlProgram matches no program linked first.
unsigned gNextSerial = 1;

void BindBlock(GLuint program, const char* name, GLuint binding) {
  const GLuint index = glGetUniformBlockIndex(program, name);
  // A block the linked program does not use has no index, and binding it would raise a GL error.
  if (index != GL_INVALID_INDEX) glUniformBlockBinding(program, index, binding);
}

}  // namespace

// The same after a link and after a binary load: GL resets a loaded
// program's block bindings and uniforms to their defaults either way.
bool LinkProgram(ProgramStage vertex, ProgramStage fragment, const std::vector<ShaderInput>& inputs,
                 const std::vector<ShaderSampler>& samplers, GlProgram* out, std::string* error) {
  const GLuint program = host::sdl::LinkCachedProgram(vertex, fragment, error);
  if (program == 0) return false;
  BindBlock(program, "dx_VsConstants", kVertexConstantsBinding);
  BindBlock(program, "dx_PsConstants", kPixelConstantsBinding);
  BindBlock(program, kTargetBlockName, kTargetBinding);
  BindBlock(program, kClipBlockName, kClipBinding);
  BindBlock(program, kVertexIntegersBlock, kVertexIntegersBinding);
  BindBlock(program, kPixelIntegersBlock, kPixelIntegersBinding);
  BindBlock(program, kBumpEnvBlockName, kBumpEnvBinding);
  GlProgram made;
  made.program = program;
  made.serial = gNextSerial++;
  made.alphaTest = glGetUniformLocation(program, "dx_alphaTest");
  for (const ShaderInput& input : inputs) {
    const GLint location = glGetAttribLocation(program, input.name.c_str());
    // The linker drops inputs that the shader never reads; their location is -1 and they are left
    // out.
    if (location >= 0) made.inputs.push_back(ProgramInput{input.usage, input.usageIndex, location});
  }
  for (const ShaderSampler& sampler : samplers) {
    const GLint location = glGetUniformLocation(program, sampler.name.c_str());
    if (location < 0) continue;
    // Set on the program itself, so whichever program is in use stays so.
    glProgramUniform1i(program, location, static_cast<GLint>(sampler.unit));
    made.samplers.push_back(sampler);
  }
  *out = std::move(made);
  return true;
}

}  // namespace platform::d3d9::gl
