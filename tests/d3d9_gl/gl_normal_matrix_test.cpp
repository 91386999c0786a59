// The normal matrix of generated programs, worked out on the CPU: the
// translation of world-view leaves normals alone, and a matrix that
// flattens a direction still gives finite normals (no NaN that would
// blacken the lighting), keeping the one normal the flattened plane has.
#include <gtest/gtest.h>

#include <array>

#include "platform/backends/sdl_gl/d3d/gl_fixed_function.h"

namespace gl_test {
namespace {

using platform::d3d9::gl::DerivedTransforms;

D3DMATRIX Diagonal(float x, float y, float z) {
  D3DMATRIX m{};
  m._11 = x;
  m._22 = y;
  m._33 = z;
  m._44 = 1.0f;
  return m;
}

TEST(GlNormalMatrixTest, InverseTransposeOfWorldViewWithoutTranslation) {
  D3DMATRIX stretchedAndMoved = Diagonal(2.0f, 1.0f, 1.0f);
  stretchedAndMoved._41 = 5.0f;
  stretchedAndMoved._42 = 6.0f;
  stretchedAndMoved._43 = 7.0f;
  const struct {
    const char* name;
    D3DMATRIX world;
    std::array<float, 3> normal;
    std::array<float, 3> expected;
  } cases[] = {
      {"stretched twice in x and moved", stretchedAndMoved, {1.0f, 0.0f, -1.0f}, {0.5f, 0.0f, -1.0f}},
      {"flattened in x", Diagonal(0.0f, 1.0f, 1.0f), {1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DerivedTransforms transforms;
    transforms.Update(c.world, Diagonal(1.0f, 1.0f, 1.0f), Diagonal(1.0f, 1.0f, 1.0f));
    // The row vector times the Direct3D matrix whose rows are the stored triples.
    for (int column = 0; column < 3; ++column) {
      float value = 0.0f;
      for (int row = 0; row < 3; ++row)
        value += c.normal[static_cast<size_t>(row)] * transforms.normalMatrix[static_cast<size_t>(row * 3 + column)];
      EXPECT_NEAR(value, c.expected[static_cast<size_t>(column)], 1e-6f) << "component " << column;
    }
  }
}

}  // namespace
}  // namespace gl_test
