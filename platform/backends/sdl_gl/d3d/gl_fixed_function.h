// Programs for draws without shaders: the fixed-function vertex and pixel
// paths generated as GLSL from what decides their shape (the FVF's
// position kind and elements, the texture stage operations, alpha test),
// compiled once per shape and cached.
//
// Covered: pre-transformed (XYZRHW) and world-view-projection (XYZ)
// positions, diffuse colour, 2D texture coordinates, the colour and alpha
// operations of fixed-function stages listed in StageOperationSupported,
// alpha test. Not emulated: lighting, fog, specular, texture coordinate
// generation and transforms, vertex blending.
#pragma once

#include <d3d9.h>

#include <array>
#include <deque>
#include <vector>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

namespace platform::d3d9::gl {

constexpr int kFixedStageCount = 8;

struct FixedStage {
  DWORD colorOp = D3DTOP_DISABLE;
  DWORD colorArg1 = D3DTA_TEXTURE;
  DWORD colorArg2 = D3DTA_CURRENT;
  DWORD alphaOp = D3DTOP_DISABLE;
  DWORD alphaArg1 = D3DTA_TEXTURE;
  DWORD alphaArg2 = D3DTA_CURRENT;
  DWORD texCoordIndex = 0;
  bool textureBound = false;
  bool operator==(const FixedStage&) const = default;
};

struct FixedFunctionKey {
  DWORD fvf = 0;
  bool alphaTest = false;
  DWORD alphaFunc = D3DCMP_ALWAYS;
  std::array<FixedStage, kFixedStageCount> stages{};
  bool operator==(const FixedFunctionKey&) const = default;
};

struct FixedFunctionProgram {
  GLuint program = 0;
  GLint viewport = -1;            // vec4 x, y, width, height of the viewport
  GLint worldViewProjection = -1;  // mat4, Direct3D's row-vector matrix as stored
  GLint textureFactor = -1;       // vec4
  GLint alphaReference = -1;      // float
};

bool StageOperationSupported(DWORD op);

class FixedFunctionCache {
 public:
  // Null when the key asks for something the generator does not cover or
  // GL refuses the program.
  const FixedFunctionProgram* Find(const FixedFunctionKey& key);
  void Release();

 private:
  struct Entry {
    FixedFunctionKey key;
    FixedFunctionProgram program;
  };
  std::deque<Entry> entries_;  // stable addresses for Find's callers
  std::vector<FixedFunctionKey> failed_;
};

// Vertex attribute locations of the generated programs.
constexpr GLuint kPositionLocation = 0;
constexpr GLuint kDiffuseLocation = 1;
constexpr GLuint kTexCoordLocation = 2;  // + set index, eight sets

}  // namespace platform::d3d9::gl
