/*
 * Builds a program from two source strings through the program cache, owning the shader objects
 * only for the length of the call.
 */
#include "platform/backends/sdl_gl/gl_program.h"

#include <cstdio>
#include <string>

#include "platform/backends/sdl_gl/gl_program_cache.h"

namespace platform::host::sdl {

GLuint BuildGlProgram(const char* vertexSource, const char* fragmentSource, const char* owner) {
  const std::string vertexGlsl = vertexSource, fragmentGlsl = fragmentSource;
  GLuint vertex = 0, fragment = 0;
  std::string error;
  const GLuint program =
      LinkCachedProgram({GL_VERTEX_SHADER, &vertexGlsl, &vertex}, {GL_FRAGMENT_SHADER, &fragmentGlsl, &fragment}, &error);
  // Both names are still 0 when a cached binary was loaded, and glDeleteShader ignores 0.
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  if (program == 0) std::fprintf(stderr, "%s: %s\n", owner, error.c_str());
  return program;
}

}  // namespace platform::host::sdl
