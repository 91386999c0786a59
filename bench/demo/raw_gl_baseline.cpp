// The raw GL baseline of the demo's frame: the same work written straight on
// SDL2 and OpenGL 3.3, with nothing of the platform layer in between.
//   - the same sphere as ball.x (radius 0.5, 24 x 48, six panels, tangent
//     frames normal x up), in one vertex and one index buffer, six draws
//     with a colour uniform changed before each;
//   - a GLSL version of hlsl.fx's pixel shader (same terms, same constants)
//     reading three 256 x 256 R16F tables filled on the CPU;
//   - the three previews as textured quads;
//   - three lines of text as textured quads from a 4-bit alpha texture,
//     written each frame into a dynamic buffer, alpha-tested and blended.
// Printed: the frame time, the start-up time to the first swap and the
// resident memory. Run beside frame_bench under the same X server
// (bench/demo/frame_vs_baseline.sh).
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Draws one fixed frame repeatedly with direct OpenGL calls and reports its time. main creates the
// window and context, BuildScene fills the global Scene with programs, buffers and textures, and
// DrawFrame draws from it: the sphere with depth testing, then previews and text over it without.
// GL calls need a current context, so that order is fixed; if no context can be made, window is
// null and the benchmark skips. Scene's globalsData carries the matrix, colour, light and camera
// to the ball shaders, and its layout must match their uniform block.
constexpr int kSize = 512;
constexpr double kPi = 3.14159265358979323846;

// Finds the line with the resident size in kilobytes. stod skips the blanks after the label and
// stops at the unit, so 51200 kB gives 50. Without such a line the result is 0.
double ResidentMegabytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

// --- Shaders --------------------------------------------------------------------
const char* kBallVertex = R"(#version 330
layout(std140) uniform Globals { mat4 mWVP; vec4 vCol; vec4 vLightPos; vec4 vCamPos; };
in vec3 position; in vec3 normal; in vec3 binormal; in vec3 tangent;
out vec3 N; out vec3 T; out vec3 B; out vec3 P;
void main() { gl_Position = vec4(position, 1.0) * mWVP; N = normal; T = tangent; B = binormal; P = position; }
)";

// The Globals block must stay identical to the vertex shader's. LOBE_POWER is 100 / (25 * 0.25) =
// 16 and S_B is sqrt(10 / 400), about 0.158; with the 25 inside GsTable, raising the lookups to
// the 16th power brings back the exponents NU = 100 and NV = 10. Table clamps to the centres of
// the edge texels. Where the tangent frame is zero, as at the poles, ht and hb share the length of
// h's tangential part equally.
const char* kBallFragment = R"(#version 330
layout(std140) uniform Globals { mat4 mWVP; vec4 vCol; vec4 vLightPos; vec4 vCamPos; };
uniform sampler2D tDiffuse; uniform sampler2D tGp; uniform sampler2D tGs;
in vec3 N; in vec3 T; in vec3 B; in vec3 P;
out vec4 colour;
const float NU = 100.0, NV = 10.0, RD = 1.0, RS = 0.2, PI = 3.14159265;
const vec3 LIGHT = vec3(3.0), AMBIENT = vec3(0.15);
const float S_T = 0.5, LOBE_POWER = NU / (25.0 * S_T * S_T);
vec3 SafeNormalize(vec3 v) { float l = dot(v, v); return l > 1e-12 ? v * inversesqrt(l) : vec3(0.0); }
float Table(sampler2D t, float u, float v) { return texture(t, clamp(vec2(u, v), 0.5 / 256.0, 255.5 / 256.0)).r; }
void main() {
  float S_B = sqrt(NV / (25.0 * LOBE_POWER));
  vec3 n = SafeNormalize(N), t = SafeNormalize(T), b = SafeNormalize(B);
  vec3 l = SafeNormalize(vLightPos.xyz - P * vLightPos.w), v = SafeNormalize(vCamPos.xyz - P * vCamPos.w);
  vec3 h = SafeNormalize(l + v);
  float nl = dot(n, l), nv = dot(n, v), nh = dot(n, h), hk = dot(h, l);
  vec3 c = AMBIENT * vCol.rgb;
  if (nl > 0.0) {
    float rhoD = (28.0 * RD / (23.0 * PI)) * (1.0 - RS) * Table(tDiffuse, nl, nv);
    float ht = dot(h, t), hb = dot(h, b);
    if (!(dot(t, t) > 0.0 && dot(b, b) > 0.0)) { ht = sqrt(max(0.0, 1.0 - nh * nh) * 0.5); hb = ht; }
    float lobe = pow(Table(tGs, nh, 0.5 + S_T * ht) * Table(tGs, nh, 0.5 + S_B * hb), LOBE_POWER);
    float rhoS = RS * sqrt((NU + 1.0) * (NV + 1.0)) / (8.0 * PI) * lobe * Table(tGp, hk, max(nl, nv));
    c += LIGHT * nl * (vCol.rgb * rhoD + rhoS);
  }
  colour = vec4(c, vCol.a);
}
)";

// Pre-transformed quads in pixels (x, y, u, v, colour), like the previews and the font.
const char* kQuadVertex = R"(#version 330
in vec4 corner; in vec4 tint;
out vec2 uv; out vec4 c;
void main() { gl_Position = vec4(corner.x / 256.0 - 1.0, 1.0 - corner.y / 256.0, 0.0, 1.0); uv = corner.zw; c = tint; }
)";
// Core GL has no fixed alpha test, so the shader discards. Steps of 4-bit alpha are 17/255, so
// with an opaque tint the limit of 8/255 drops only alpha 0.
const char* kQuadFragment = R"(#version 330
uniform sampler2D image; uniform bool alphaTest;
in vec2 uv; in vec4 c; out vec4 colour;
void main() { vec4 t = texture(image, uv) * c; if (alphaTest && t.a < 8.0 / 255.0) discard; colour = t; }
)";

GLuint Compile(GLenum type, const char* text) {
  GLuint shader = glCreateShader(type);
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    // The size passed includes the terminator, so a longer log is cut to 2047 characters.
    char log[2048];
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    std::fprintf(stderr, "baseline shader: %s\n", log);
  }
  return shader;
}

GLuint Program(const char* vertex, const char* fragment, std::vector<const char*> inputs) {
  GLuint program = glCreateProgram();
  glAttachShader(program, Compile(GL_VERTEX_SHADER, vertex));
  glAttachShader(program, Compile(GL_FRAGMENT_SHADER, fragment));
  // Input i gets location i, the number BuildScene uses for its attribute pointers. A binding
  // takes effect at the next link, so this must come before glLinkProgram.
  for (size_t i = 0; i < inputs.size(); ++i) glBindAttribLocation(program, GLuint(i), inputs[i]);
  glLinkProgram(program);
  return program;
}

// --- The scene ----------------------------------------------------------------------
struct Scene {
  GLuint ballProgram = 0, quadProgram = 0, globals = 0;
  GLuint ballArray = 0, ballVertices = 0, ballIndices = 0;
  GLuint quadArray = 0, quadVertices = 0;
  // Diffuse, Gp and Gs, in this order; the index is also the texture unit of the matching sampler.
  GLuint tables[3] = {}, glyphs = 0;
  std::vector<GLsizei> panelCounts;
  // Byte offsets into the index buffer, while panelCounts holds numbers of indices.
  std::vector<size_t> panelStarts;
  float colours[6][4] = {{0.9f, 0.1f, 0.1f, 1}, {0.95f, 0.95f, 0.95f, 1}, {0.1f, 0.3f, 0.9f, 1},
                         {0.95f, 0.85f, 0.1f, 1}, {0.1f, 0.75f, 0.25f, 1}, {0.95f, 0.5f, 0.05f, 1}};
  // Floats 0-15 are the matrix, 16-19 the colour, 20-23 the light and 24-27 the camera. All
  // members are made of four-float vectors, so std140 adds no padding and the block is 112 bytes.
  float globalsData[28] = {};
};

// Looked up with the cosines to the light and to the camera. It is 0 when either is 0 and about
// 0.94 when both are 1.
float DiffuseTable(float u, float v) {
  return (1 - float(std::pow(1 - u / 2, 5.0))) * (1 - float(std::pow(1 - v / 2, 5.0)));
}
// The added 1/256 keeps the quotient finite as u * v nears 0; the limit there is 256.
float GpTable(float u, float v) { return (1 - float(std::pow(u, 5.0)) / 2) / (u * v + 1.0f / 256); }
float GsTable(float u, float v) {
  const float c = v - 0.5f;
  // The exponent divides by 1 - u * u, which goes to 0 at u = 1. The power tends to exp(-12.5 * c
  // * c) there, so that limit is used instead. Of the 256 sampled columns only the last, at
  // 255.5/256, takes this branch.
  return u > 255.0f / 256 ? float(std::exp(-12.5 * c * c)) : float(std::pow(u, 25.0f * c * c / (1 - u * u)));
}

void BuildScene(Scene& s) {
  s.ballProgram = Program(kBallVertex, kBallFragment, {"position", "normal", "binormal", "tangent"});
  s.quadProgram = Program(kQuadVertex, kQuadFragment, {"corner", "tint"});
  // Binding point 0 is where glBindBufferBase attaches the globals buffer below; both numbers must
  // agree.
  glUniformBlockBinding(s.ballProgram, glGetUniformBlockIndex(s.ballProgram, "Globals"), 0);
  // glUniform1i writes to the program in use, so each program is made current before its samplers
  // are set.
  glUseProgram(s.ballProgram);
  glUniform1i(glGetUniformLocation(s.ballProgram, "tDiffuse"), 0);
  glUniform1i(glGetUniformLocation(s.ballProgram, "tGp"), 1);
  glUniform1i(glGetUniformLocation(s.ballProgram, "tGs"), 2);
  glUseProgram(s.quadProgram);
  glUniform1i(glGetUniformLocation(s.quadProgram, "image"), 0);
  glGenBuffers(1, &s.globals);
  glBindBuffer(GL_UNIFORM_BUFFER, s.globals);
  glBufferData(GL_UNIFORM_BUFFER, sizeof s.globalsData, nullptr, GL_DYNAMIC_DRAW);
  glBindBufferBase(GL_UNIFORM_BUFFER, 0, s.globals);

  // The sphere, vertices of 12 floats, faces sorted by panel.
  constexpr int stacks = 24, slices = 48;
  std::vector<float> vertices;
  // Both loops include their end, giving 25 rows of 49 vertices. Column 48 repeats the position of
  // column 0 to close the sphere. The 1225 vertices fit 16-bit indices.
  for (int i = 0; i <= stacks; ++i)
    for (int j = 0; j <= slices; ++j) {
      const double th = kPi * i / stacks, ph = 2 * kPi * j / slices;
      const float n[3] = {float(std::sin(th) * std::cos(ph)), float(std::cos(th)), float(std::sin(th) * std::sin(ph))};
      float t[3] = {-n[2], 0, n[0]};
      const float tl = std::sqrt(t[0] * t[0] + t[2] * t[2]);
      // At the poles the normal is parallel to up and the cross product vanishes. A zero tangent
      // is stored there instead of dividing by almost nothing, and the fragment shader has a
      // branch for it.
      if (tl > 1e-6f) t[0] /= tl, t[2] /= tl; else t[0] = t[2] = 0;
      float b[3] = {n[1] * t[2] - n[2] * t[1], n[2] * t[0] - n[0] * t[2], n[0] * t[1] - n[1] * t[0]};
      // Position, normal, binormal, tangent: the order of the input names given to Program.
      const float v[12] = {n[0] * 0.5f, n[1] * 0.5f, n[2] * 0.5f, n[0], n[1], n[2], b[0], b[1], b[2], t[0], t[1], t[2]};
      vertices.insert(vertices.end(), v, v + 12);
    }
  std::vector<unsigned short> indices;
  // The 48 slices divide into six panels of 8, each a consecutive run of indices that one draw
  // call can cover.
  for (int panel = 0; panel < 6; ++panel) {
    s.panelStarts.push_back(indices.size() * sizeof(unsigned short));
    for (int i = 0; i < stacks; ++i)
      for (int j = panel * 8; j < panel * 8 + 8; ++j) {
        // A row is 49 vertices long, so c lies directly below a. For i = 1 and j = 2 the corners
        // are 51, 52, 100 and 101.
        const unsigned short a = i * 49 + j, b = a + 1, c = a + 49, d = c + 1;
        // In the first row a and b both lie on the pole, and in the last row c and d do. The
        // triangle that would have no area is left out, so a panel has 8 * 46 = 368 triangles.
        if (i != 0) indices.insert(indices.end(), {a, c, b});
        if (i != stacks - 1) indices.insert(indices.end(), {b, c, d});
      }
    // The start is turned from bytes back into indices. Panel 1 starts at byte 2208, so 2208
    // indices less 1104 leaves 1104.
    s.panelCounts.push_back(GLsizei(indices.size() - s.panelStarts.back() / sizeof(unsigned short)));
  }
  glGenVertexArrays(1, &s.ballArray);
  // The vertex array records the attribute pointers and the index buffer binding made while it is
  // bound, so DrawFrame needs to bind nothing else for the sphere's geometry.
  glBindVertexArray(s.ballArray);
  glGenBuffers(1, &s.ballVertices);
  glBindBuffer(GL_ARRAY_BUFFER, s.ballVertices);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(float)), vertices.data(), GL_STATIC_DRAW);
  for (int k = 0; k < 4; ++k) {
    glEnableVertexAttribArray(GLuint(k));
    // The last argument is a byte offset into the bound vertex buffer: 0, 12, 24 and 36 within a
    // vertex of 48 bytes.
    glVertexAttribPointer(GLuint(k), 3, GL_FLOAT, GL_FALSE, 48, reinterpret_cast<void*>(size_t(12 * k)));
  }
  glGenBuffers(1, &s.ballIndices);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.ballIndices);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * 2), indices.data(), GL_STATIC_DRAW);

  // The three tables, as R16F reading (r, 1, 1, 1).
  float (*fills[3])(float, float) = {DiffuseTable, GpTable, GsTable};
  glGenTextures(3, s.tables);
  std::vector<float> texels(256 * 256);
  for (int k = 0; k < 3; ++k) {
    // x runs along u and y along v, sampled at texel centres, so texel 0 holds the value at
    // 0.5/256.
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < 256; ++x) texels[y * 256 + x] = fills[k]((x + 0.5f) / 256, (y + 0.5f) / 256);
    glBindTexture(GL_TEXTURE_2D, s.tables[k]);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R16F, 256, 256, 0, GL_RED, GL_FLOAT, texels.data());
    // The default minification filter expects mipmaps. Only level 0 is uploaded, so without this
    // the texture would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Matters to the previews only, since the ball shader reads just the red channel.
    const GLint swizzle[4] = {GL_RED, GL_ONE, GL_ONE, GL_ONE};
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
  }
  // A glyph texture's stand-in: white with 4-bit coverage stripes.
  std::vector<unsigned short> glyphTexels(256 * 256);
  for (int i = 0; i < 256 * 256; ++i) glyphTexels[i] = (i % 7 < 3) ? 0xFFFF : 0x0000;
  glGenTextures(1, &s.glyphs);
  glBindTexture(GL_TEXTURE_2D, s.glyphs);
  // With this format and type the top four bits of a texel are alpha, followed by red, green and
  // blue.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA4, 256, 256, 0, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, glyphTexels.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

  glGenVertexArrays(1, &s.quadArray);
  glBindVertexArray(s.quadArray);
  glGenBuffers(1, &s.quadVertices);
  glBindBuffer(GL_ARRAY_BUFFER, s.quadVertices);
  // Room for 300 vertices of 32 bytes. The longest text line needs 40 * 6 = 240, so a line of more
  // than 50 characters would need a larger buffer here and in DrawFrame.
  glBufferData(GL_ARRAY_BUFFER, 300 * 32, nullptr, GL_DYNAMIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 32, nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(size_t(16)));
}

// Six vertices of a quad (x, y, u, v, r, g, b, a).
void Quad(std::vector<float>& out, float l, float t, float r, float b, float u0, float v0, float u1, float v1,
          const float c[4]) {
  // Two triangles that repeat two corners, because the quads are drawn without indices. Face
  // culling is never enabled, so their winding does not matter.
  const float corners[6][4] = {{l, b, u0, v1}, {l, t, u0, v0}, {r, b, u1, v1}, {r, t, u1, v0}, {r, b, u1, v1}, {l, t, u0, v0}};
  for (const auto& k : corners) out.insert(out.end(), {k[0], k[1], k[2], k[3], c[0], c[1], c[2], c[3]});
}

void DrawFrame(Scene& s, SDL_Window* window) {
  // kSize is tied to the division by 256 in the quad vertex shader and to the literal 512s below;
  // a different size means changing them all.
  glViewport(0, 0, kSize, kSize);
  glClearColor(0x40 / 255.0f, 0x40 / 255.0f, 0x80 / 255.0f, 0);
  glClearDepth(1.0);
  // The previous frame ended with depth testing off and blending on, so both are set again here.
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  // The start position: world x view x projection as the demo builds it.
  const double pitch = -0.41271535, yaw = 1.5707964, d = 2.5, h = 1 / std::tan(kPi / 8);
  const double cy = std::cos(yaw), sy = std::sin(yaw), cp = std::cos(pitch), sp = std::sin(pitch);
  // World = RotationY(yaw) x RotationX(pitch), rows.
  const double world[3][3] = {{cy, sy * sp, -sy * cp}, {0, cp, sp}, {sy, -cy * sp, cy * cp}};
  float* g = s.globalsData;
  for (int i = 0; i < 3; ++i) {  // rows of W x V x P, stored as columns (mul(v, M))
    // A perspective with near plane 1 and far plane 100, scaled by h for a 45 degree field of
    // view. The fourth element is the view depth, by which the hardware divides.
    const double row[4] = {world[i][0] * h, world[i][1] * h, world[i][2] * 100 / 99, world[i][2]};
    // GLSL stores matrices by column, so row i, column j goes to j * 4 + i, and position * mWVP
    // takes the dot product with each column.
    for (int j = 0; j < 4; ++j) g[j * 4 + i] = float(row[j]);
  }
  // The camera distance passes through the same projection. Depth 1 maps to 0 and depth 100 to 1;
  // the sphere's centre at 2.5 gets about 1.515 / 2.5 = 0.61.
  const double last[4] = {0, 0, d * 100 / 99 - 100.0 / 99, d};
  for (int j = 0; j < 4; ++j) g[j * 4 + 3] = float(last[j]);
  // The light and the camera in model space: times the transposed rotation.
  const double light[3] = {3, 3, -3}, camera[3] = {0, 0, -d};
  for (int j = 0; j < 3; ++j) {
    g[20 + j] = float(light[0] * world[j][0] + light[1] * world[j][1] + light[2] * world[j][2]);
    g[24 + j] = float(camera[0] * world[j][0] + camera[1] * world[j][1] + camera[2] * world[j][2]);
  }
  // The shader subtracts P * w from the vector: 0 makes the light a direction that is the same
  // everywhere, while the 1 below makes the camera a point.
  g[23] = 0;
  g[27] = 1;

  glUseProgram(s.ballProgram);
  glBindVertexArray(s.ballArray);
  for (int k = 0; k < 3; ++k) {
    glActiveTexture(GL_TEXTURE0 + k);
    glBindTexture(GL_TEXTURE_2D, s.tables[k]);
  }
  // The quad program samples unit 0, and the later texture binds act on the active unit, so unit 0
  // must be selected again.
  glActiveTexture(GL_TEXTURE0);
  for (int panel = 0; panel < 6; ++panel) {
    for (int k = 0; k < 4; ++k) g[16 + k] = s.colours[panel][k];
    glBindBuffer(GL_UNIFORM_BUFFER, s.globals);
    // GL keeps commands in order, so draws already issued still see the earlier colour although
    // the same buffer is rewritten.
    glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof s.globalsData, s.globalsData);
    glDrawElements(GL_TRIANGLES, s.panelCounts[panel], GL_UNSIGNED_SHORT,
                   reinterpret_cast<void*>(s.panelStarts[panel]));
  }

  // The quads lie at one fixed depth and must cover the sphere; from here on, drawing order alone
  // decides what is on top.
  glDisable(GL_DEPTH_TEST);
  glUseProgram(s.quadProgram);
  glBindVertexArray(s.quadArray);
  glBindBuffer(GL_ARRAY_BUFFER, s.quadVertices);
  const float white[4] = {1, 1, 1, 1}, yellow[4] = {1, 1, 0, 1};
  glUniform1i(glGetUniformLocation(s.quadProgram, "alphaTest"), 0);
  // Kept between calls: clear() leaves the capacity, so later frames fill it without allocating.
  static std::vector<float> quads;
  for (int j = 0; j < 3; ++j) {
    quads.clear();
    // Placed from the right edge leftwards along the bottom: x runs from 384 to 512 for j = 0, 256
    // to 384 for j = 1 and 128 to 256 for j = 2.
    Quad(quads, float(512 - 128 * (j + 1)), 384, float(512 - 128 * j), 512, 0, 0, 1, 1, white);
    // Asking for new storage lets the driver leave the old contents to draws still reading them,
    // instead of waiting before the write.
    glBufferData(GL_ARRAY_BUFFER, 300 * 32, nullptr, GL_DYNAMIC_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(quads.size() * 4), quads.data());
    glBindTexture(GL_TEXTURE_2D, s.tables[j]);
    glDrawArrays(GL_TRIANGLES, 0, 6);
  }
  // Three lines of 31, 40 and 40 characters.
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glUniform1i(glGetUniformLocation(s.quadProgram, "alphaTest"), 1);
  glBindTexture(GL_TEXTURE_2D, s.glyphs);
  const int lengths[3] = {31, 40, 40};
  for (int line = 0; line < 3; ++line) {
    quads.clear();
    // Lines start at y = 492, 472 and 452, counted from the top of the window, so the first is the
    // lowest.
    const float y = float(512 - 20 * (line + 1));
    // Each character is 8 pixels wide. From c = 33 its u range passes 1, which works because the
    // glyph texture keeps the default repeat wrapping.
    for (int c = 0; c < lengths[line]; ++c)
      Quad(quads, 2.0f + 8 * c, y, 10.0f + 8 * c, y + 18, c * 0.03f, 0, c * 0.03f + 0.04f, 0.07f, yellow);
    glBufferData(GL_ARRAY_BUFFER, 300 * 32, nullptr, GL_DYNAMIC_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(quads.size() * 4), quads.data());
    // A vertex is eight floats, so a line of 31 characters gives 1488 / 8 = 186 vertices.
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(quads.size() / 8));
  }
  SDL_GL_SwapWindow(window);
}

SDL_Window* window = nullptr;
Scene scene;
double startupMs = 0;

void BM_RawGlFrame(benchmark::State& state) {
  if (window == nullptr) {
    state.SkipWithError("no GL window");
    return;
  }
  for (int i = 0; i < 30; ++i) DrawFrame(scene, window);
  int n = 0;
  for (auto _ : state) {
    DrawFrame(scene, window);
    // Discards waiting window events on every 64th frame so the queue does not fill up. This
    // happens inside the timed loop.
    if (++n % 64 == 0) {
      SDL_Event event;
      while (SDL_PollEvent(&event)) {
      }
    }
  }
  state.counters["startup_ms"] = startupMs;
  state.counters["rss_MB"] = ResidentMegabytes();
}
BENCHMARK(BM_RawGlFrame)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

int main(int argc, char** argv) {
  const auto start = std::chrono::steady_clock::now();
  if (SDL_Init(SDL_INIT_VIDEO) == 0) {
    // SDL applies these attributes when the window and context are created, so they must be set
    // first.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    window = SDL_CreateWindow("baseline", 0, 0, kSize, kSize, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    if (window != nullptr && SDL_GL_CreateContext(window) != nullptr) {
      // Turns off waiting for the display's refresh, which would otherwise set the frame time. It
      // acts on the current context, which SDL_GL_CreateContext has just made current.
      SDL_GL_SetSwapInterval(0);
      BuildScene(scene);
      DrawFrame(scene, window);
      // Waits until the first frame is really finished, so the start-up time includes its GPU
      // work.
      glFinish();
    } else {
      // A window without a context is no use here; null is what the benchmark tests before it
      // draws.
      window = nullptr;
    }
  }
  startupMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
