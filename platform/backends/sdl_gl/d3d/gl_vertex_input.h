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
#include "platform/d3d9/state_defaults.h"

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

// A vertex array and the buffers its streams and indices were last
// pointed at. Only the device that made it changes it, so what was sent
// holds until then: a frame that alternates between arrays (a mesh, its
// overlay) points each one at its buffers once.
struct VertexArray {
  struct Stream {
    GLuint buffer = 0;
    GLintptr offset = 0;
    GLsizei stride = 0;
    bool operator==(const Stream&) const = default;
  };
  GLuint array = 0;
  std::array<Stream, kStreamCount> streams{};
  GLuint elementBuffer = 0;
  // The device's stream bindings (their serial) the streams were last
  // pointed for: a draw with the same ones has nothing to look up.
  unsigned pointedFor = 0;
};

class VertexArrayCache {
 public:
  // The vertex array that feeds `program` from `declaration`; the entry
  // stays where it is until its declaration or program goes away.
  VertexArray& Find(const GlDeclaration& declaration, const GlProgram& program);
  // Drops the arrays of a declaration or program that goes away.
  void ForgetDeclaration(unsigned serial);
  void ForgetProgram(unsigned serial);
  // A buffer was deleted: GL may hand its name to a new buffer, which no
  // array points at yet whatever the entries remember.
  void ForgetBufferBindings();
  void Release();

 private:
  std::map<std::pair<unsigned, unsigned>, VertexArray> arrays_;
};

}  // namespace platform::d3d9::gl
