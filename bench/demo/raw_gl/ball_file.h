// The text form of a .x mesh as make-ball writes it (demo/media/make_ball.cpp):
// one Mesh with positions and faces, MeshNormals with one normal per
// position (the same faces), and a MeshMaterialList whose materials carry
// a diffuse colour. Enough for the raw GL baseline to draw the file the
// demo draws; anything else in the file is an error, not a guess.
#pragma once

#include <string>
#include <vector>

namespace raw_gl {

struct BallFile {
  std::vector<float> positions;          // x, y, z per vertex
  std::vector<float> normals;            // x, y, z per vertex
  std::vector<unsigned> faces;           // three vertex indices per face
  std::vector<unsigned> faceMaterials;   // one material index per face
  std::vector<float> diffuse;            // r, g, b, a per material
};

// Reads `path` into `ball`; false with a message in `error` when the file
// cannot be opened or is not in the form above.
bool ReadBallFile(const std::string& path, BallFile* ball, std::string* error);

}  // namespace raw_gl
