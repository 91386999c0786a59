#include "platform/backends/sdl_gl/d3d/gl_programs.h"

#include "platform/backends/sdl_gl/d3d/gl_conventions.h"

namespace platform::d3d9::gl {
namespace {

unsigned gNextSerial = 1;

void BindBlock(GLuint program, const char* name, GLuint binding) {
  const GLuint index = glGetUniformBlockIndex(program, name);
  if (index != GL_INVALID_INDEX) glUniformBlockBinding(program, index, binding);
}

}  // namespace

GLuint CompileStage(GLenum stage, const std::string& source, std::string* error) {
  GLuint shader = glCreateShader(stage);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok == GL_TRUE) return shader;
  char log[2048] = {};
  glGetShaderInfoLog(shader, sizeof log, nullptr, log);
  *error = std::string("GL does not compile the stage: ") + log;
  glDeleteShader(shader);
  return 0;
}

bool LinkProgram(GLuint vertex, GLuint fragment, const std::vector<ShaderInput>& inputs,
                 const std::vector<ShaderSampler>& samplers, GlProgram* out, std::string* error) {
  GLuint program = glCreateProgram();
  glAttachShader(program, vertex);
  glAttachShader(program, fragment);
  glLinkProgram(program);
  glDetachShader(program, vertex);
  glDetachShader(program, fragment);
  GLint ok = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok != GL_TRUE) {
    char log[2048] = {};
    glGetProgramInfoLog(program, sizeof log, nullptr, log);
    *error = std::string("GL does not link the pair: ") + log;
    glDeleteProgram(program);
    return false;
  }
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
    if (location >= 0) made.inputs.push_back(ProgramInput{input.usage, input.usageIndex, location});
  }
  for (const ShaderSampler& sampler : samplers) {
    const GLint location = glGetUniformLocation(program, sampler.name.c_str());
    if (location < 0) continue;
    glProgramUniform1i(program, location, static_cast<GLint>(sampler.unit));
    made.samplers.push_back(sampler);
  }
  *out = std::move(made);
  return true;
}

}  // namespace platform::d3d9::gl
