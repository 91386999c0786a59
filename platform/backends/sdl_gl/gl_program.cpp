/*
 * Builds a GL program from one vertex and one fragment source; a failure at any step deletes the
 * objects made so far, prints a message tagged with the owner and returns 0.
 */
#include "platform/backends/sdl_gl/gl_program.h"

#include <cstdio>

namespace platform::host::sdl {
namespace {

GLuint CompileStage(GLenum stage, const char* source, const char* owner) {
  GLuint shader = glCreateShader(stage);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok == GL_TRUE) return shader;
  char log[1024] = {};
  glGetShaderInfoLog(shader, sizeof log, nullptr, log);
  std::fprintf(stderr, "%s: shader does not compile: %s\n", owner, log);
  glDeleteShader(shader);
  return 0;
}

}  // namespace

GLuint BuildGlProgram(const char* vertexSource, const char* fragmentSource, const char* owner) {
  GLuint vertex = CompileStage(GL_VERTEX_SHADER, vertexSource, owner);
  // After a failed vertex stage the fragment stage is not tried, so only the first error is
  // printed.
  GLuint fragment = vertex != 0 ? CompileStage(GL_FRAGMENT_SHADER, fragmentSource, owner) : 0;
  if (fragment == 0) {
    // `vertex` may be 0 here, which GL ignores.
    glDeleteShader(vertex);
    return 0;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vertex);
  glAttachShader(program, fragment);
  glLinkProgram(program);
  // Attached shaders are only marked for deletion; GL frees them together with the program.
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  GLint ok = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok == GL_TRUE) return program;
  std::fprintf(stderr, "%s: program does not link\n", owner);
  glDeleteProgram(program);
  return 0;
}

}  // namespace platform::host::sdl
