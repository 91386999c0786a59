// Compiling and linking the small GLSL programs of the host's compositor
// and the Direct3D driver's fixed-function emulation.
#pragma once

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/glcorearb.h>

namespace platform::host::sdl {

// A linked program from two stages' sources (from the program cache where
// it has the pair: gl_program_cache.h), or 0 with one line on standard
// error that names `owner` and the compiler's log. The shaders themselves
// are not kept.
GLuint BuildGlProgram(const char* vertexSource, const char* fragmentSource, const char* owner);

}  // namespace platform::host::sdl
