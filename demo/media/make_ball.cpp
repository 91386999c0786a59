// Writes ball.x, the demo's model: a beach ball in the text .x format.
//
//   make-ball [--times N] [output]      (standard output without a file)
//
// --times N makes a finer ball of about N times the triangles (stacks and
// slices each scaled by the square root of N, the slices kept a multiple of
// the six segments), for benchmarks that measure how the frame grows with
// the mesh; without it the output is the demo's ball.x.
//
// A sphere of radius 0.5 about the origin, 24 stacks from the top pole
// (+y) to the bottom one and 48 slices around the y axis, with positions,
// unit normals and six materials in longitude segments of 8 slices each.
// A uniform sphere shaded in a tangent frame built from normal x up looks
// the same at every yaw; the coloured segments make turning it visible and
// give the demo several subsets to draw.
//
// The poles carry one vertex per slice (their normals are (0, +-1, 0), the
// case in which the tangent frame degenerates); the seam at longitude 0
// repeats its column. Faces are clockwise seen from outside, the front
// faces of Direct3D's default culling. The output is deterministic: the
// checked-in ball.x is this program's output, and a test compares them.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr double kRadius = 0.5;
constexpr int kSegments = 6;
// The demo's ball: 24 stacks, 48 slices; --times scales both.
struct Grid {
  int stacks = 24;
  int slices = 48;
};
Grid grid;
constexpr double kPi = 3.14159265358979323846;

struct Vec3 {
  double x, y, z;
};

struct Material {
  const char* name;
  double r, g, b;
};

// Around the ball from longitude 0, the way a beach ball's panels run.
constexpr Material kMaterials[kSegments] = {
    {"Red", 0.90, 0.10, 0.10},   {"White", 0.95, 0.95, 0.95}, {"Blue", 0.10, 0.30, 0.90},
    {"Yellow", 0.95, 0.85, 0.10}, {"Green", 0.10, 0.75, 0.25}, {"Orange", 0.95, 0.50, 0.05},
};

struct Face {
  int a, b, c;
  int material;
};

int VertexIndex(int stack, int slice) { return stack * (grid.slices + 1) + slice; }

Vec3 Direction(int stack, int slice) {
  const double theta = kPi * stack / grid.stacks;        // from the +y pole
  const double phi = 2.0 * kPi * slice / grid.slices;    // about the y axis
  // Exact poles and seam, so that the file does not depend on the last bit of sin and cos.
  const double s = (stack == 0 || stack == grid.stacks) ? 0.0 : std::sin(theta);
  const double c = stack == 0 ? 1.0 : stack == grid.stacks ? -1.0 : std::cos(theta);
  const double cp = (slice == 0 || slice == grid.slices) ? 1.0 : std::cos(phi);
  const double sp = (slice == 0 || slice == grid.slices) ? 0.0 : std::sin(phi);
  return {s * cp, c, s * sp};
}

// Puts the corners in the order whose face normal points outwards.
Face Outward(const std::vector<Vec3>& n, int a, int b, int c, int material) {
  const Vec3 &pa = n[a], &pb = n[b], &pc = n[c];
  const Vec3 e1{pb.x - pa.x, pb.y - pa.y, pb.z - pa.z}, e2{pc.x - pa.x, pc.y - pa.y, pc.z - pa.z};
  const Vec3 cross{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
  const Vec3 centre{pa.x + pb.x + pc.x, pa.y + pb.y + pc.y, pa.z + pb.z + pc.z};
  const double outward = cross.x * centre.x + cross.y * centre.y + cross.z * centre.z;
  return outward > 0 ? Face{a, b, c, material} : Face{a, c, b, material};
}

void WriteVectors(FILE* out, const std::vector<Vec3>& v, double scale) {
  for (std::size_t i = 0; i < v.size(); ++i)
    std::fprintf(out, "  %.6f;%.6f;%.6f;%s\n", v[i].x * scale + 0.0, v[i].y * scale + 0.0, v[i].z * scale + 0.0,
                 i + 1 == v.size() ? ";" : ",");
}

void WriteFaces(FILE* out, const std::vector<Face>& faces) {
  for (std::size_t i = 0; i < faces.size(); ++i)
    std::fprintf(out, "  3;%d,%d,%d;%s\n", faces[i].a, faces[i].b, faces[i].c, i + 1 == faces.size() ? ";" : ",");
}

}  // namespace

int main(int argc, char** argv) {
  const char* path = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--times") == 0 && i + 1 < argc) {
      char* end = nullptr;
      const double times = std::strtod(argv[++i], &end);
      if (*end != '\0' || !(times >= 1.0 && times <= 10000.0)) {
        std::fprintf(stderr, "make-ball: --times takes a number from 1 to 10000, not '%s'\n", argv[i]);
        return 2;
      }
      const double scale = std::sqrt(times);
      grid.stacks = static_cast<int>(std::lround(24 * scale));
      grid.slices = static_cast<int>(std::lround(48 * scale / kSegments)) * kSegments;
    } else if (path == nullptr && argv[i][0] != '-') {
      path = argv[i];
    } else {
      std::fprintf(stderr, "usage: make-ball [--times N] [output]\n");
      return 2;
    }
  }
  std::vector<Vec3> normals;
  for (int stack = 0; stack <= grid.stacks; ++stack)
    for (int slice = 0; slice <= grid.slices; ++slice) normals.push_back(Direction(stack, slice));

  std::vector<Face> faces;
  for (int stack = 0; stack < grid.stacks; ++stack)
    for (int slice = 0; slice < grid.slices; ++slice) {
      const int material = slice * kSegments / grid.slices;
      const int a = VertexIndex(stack, slice), b = VertexIndex(stack, slice + 1);
      const int c = VertexIndex(stack + 1, slice), d = VertexIndex(stack + 1, slice + 1);
      // The pole rows would give triangles of zero area: one triangle there.
      if (stack != 0) faces.push_back(Outward(normals, a, b, c, material));
      if (stack != grid.stacks - 1) faces.push_back(Outward(normals, b, d, c, material));
    }

  FILE* out = path != nullptr ? std::fopen(path, "w") : stdout;
  if (out == nullptr) {
    std::perror(path);
    return 1;
  }
  std::fprintf(out, "xof 0303txt 0032\n");
  std::fprintf(out, "// A beach ball: radius %.1f, %d stacks, %d slices, %d materials in longitude segments.\n",
               kRadius, grid.stacks, grid.slices, kSegments);
  std::fprintf(out, "// Written by make_ball.cpp beside this file; do not edit by hand.\n\n");
  std::fprintf(out, "Mesh Ball {\n  %zu;\n", normals.size());
  WriteVectors(out, normals, kRadius);
  std::fprintf(out, "  %zu;\n", faces.size());
  WriteFaces(out, faces);
  std::fprintf(out, "\n  MeshNormals {\n  %zu;\n", normals.size());
  WriteVectors(out, normals, 1.0);
  std::fprintf(out, "  %zu;\n", faces.size());
  WriteFaces(out, faces);
  std::fprintf(out, "  }\n\n  MeshMaterialList {\n  %d;\n  %zu;\n", kSegments, faces.size());
  for (std::size_t i = 0; i < faces.size(); ++i)
    std::fprintf(out, "  %d%s\n", faces[i].material, i + 1 == faces.size() ? ";" : ",");
  // Diffuse colour (opaque), power, specular and emissive colours.
  for (const Material& m : kMaterials)
    std::fprintf(out,
                 "  Material %s {\n   %.6f;%.6f;%.6f;1.000000;;\n   0.000000;\n   0.000000;0.000000;0.000000;;\n"
                 "   0.000000;0.000000;0.000000;;\n  }\n",
                 m.name, m.r, m.g, m.b);
  std::fprintf(out, "  }\n}\n");
  const bool written = std::ferror(out) == 0;
  if (out != stdout) std::fclose(out);
  return written ? 0 : 1;
}
