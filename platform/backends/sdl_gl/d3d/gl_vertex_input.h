// The one vertex-input binder: declaration elements are bound to program
// inputs by usage and usage index, over as many streams as the declaration
// names. Vertex arrays are made once per (declaration, program) and kept;
// a draw only points the streams at its buffers.
#pragma once

#include <d3d9.h>

#include <array>
#include <map>
#include <utility>
#include <vector>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include "platform/backends/sdl_gl/d3d/gl_programs.h"
#include "platform/d3d9/driver.h"

namespace platform::d3d9::gl {

struct GlDeclaration {
  std::vector<D3DVERTEXELEMENT9> elements;  // without the end record
  UINT streamMask = 0;                       // bit n: stream n is read
  bool pretransformed = false;               // has POSITIONT
  unsigned serial = 0;

  const D3DVERTEXELEMENT9* Find(BYTE usage, BYTE usageIndex) const;
};

// False for an element type GL cannot read.
bool MakeGlDeclaration(const std::vector<D3DVERTEXELEMENT9>& elements, GlDeclaration* out);

class VertexArrayCache {
 public:
  // The vertex array that feeds `program` from `declaration`.
  GLuint Find(const GlDeclaration& declaration, const GlProgram& program);
  // Drops the arrays of a declaration or program that goes away.
  void ForgetDeclaration(unsigned serial);
  void ForgetProgram(unsigned serial);
  void Release();

 private:
  std::map<std::pair<unsigned, unsigned>, GLuint> arrays_;
};

}  // namespace platform::d3d9::gl
