// The raw GL baseline of the demo's frame: the same picture as
// demo_frame_bench draws, written straight on SDL2 and OpenGL 3.3 core,
// with nothing of the platform layer in between, and with no more GL work
// than the picture needs. Each frame:
//   - clears colour (0x404080) and depth of the whole window, as the demo's
//     Clear does (no scissor);
//   - the ball: ball.x from the current folder (the file the demo draws),
//     positions and normals as loaded, tangent = normalize(normal x up),
//     binormal = normalize(normal x tangent) (zero at the poles), one
//     vertex and one index buffer (16-bit indices up to 65535 vertices),
//     faces in material order, one draw per material with its diffuse
//     colour as vCol; back faces culled as Direct3D's default (its
//     clockwise front faces), depth test LESSEQUAL; the vertex and pixel
//     shaders are the GLSL the GL driver makes of hlsl.fx (raw_gl/
//     driver_glsl.h) with its four uniform blocks; the matrices and the
//     light and camera in model space are computed every frame as the demo
//     computes them and uploaded when they change, the colour before each
//     draw;
//   - the three lookup tables (256 x 256 R16F, red read as (r, 1, 1, 1),
//     linear, clamped, filled with the demo's closed forms) bound to units
//     0-2 for the whole run;
//   - the three 128 x 128 previews along the bottom edge, from the right,
//     as pre-transformed triangle fans through the driver's fixed-function
//     GLSL, depth-tested and culled as in the demo, from one static buffer;
//   - the overlay: the demo's three lines ("Press 'F2' to configure
//     display", the device line, the frame statistics, empty in the
//     benchmark as in demo_frame_bench) as the texture font's quads, 18 px
//     cells with 6 px margins, from a 256 x 256 A4R4G4B4 atlas (point
//     sampled, alpha test GREATEREQUAL 8/255, blended), uploaded and drawn
//     in one call each frame;
//   - windowed: the 20-row menu strip composed above the client area as
//     the SDL host composes it (its shaders, a nearest-sampled RGBA8 copy
//     of the strip's pixels uploaded once), into a window of the client
//     size plus 20 rows; full screen: no strip.
// Then SDL_GL_SwapWindow. The demo's own extra work (its state resets, the
// strip's clip-control switch, the fence it waits on before each frame)
// is what the comparison measures, so none of it is here.
//
// Printed: the frame time, the frame's processor time on this thread
// (thread_cpu_ms), the start-up to the first frame showing the ball and
// the resident memory; built a second time with bench/gl_calls
// (demo_raw_gl_baseline_counted), also its GL calls per frame by function.
// Settings (window size, full screen, picture): bench/demo/frame_figures.h.
// Run beside demo_frame_bench by bench/demo/against_raw_gl.sh.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "frame_figures.h"
#include "frame_png.h"
#include "raw_gl/ball_file.h"
#include "raw_gl/driver_glsl.h"
#include "raw_gl/glyph_atlas.h"
#include "raw_gl/raw_math.h"
#ifdef RAW_GL_COUNT_CALLS
#include "gl_calls.h"
#endif

namespace {

using bench_demo::kMenuStripRows;
using namespace raw_gl;

// --- Programs --------------------------------------------------------------------
GLuint Compile(GLenum stage, const char* text) {
  const GLuint shader = glCreateShader(stage);
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    std::fprintf(stderr, "raw baseline: a shader does not compile: %s\n", log);
  }
  return shader;
}

// Attributes at the locations of `inputs`' order.
GLuint Link(const char* vertex, const char* pixel, std::initializer_list<const char*> inputs) {
  const GLuint program = glCreateProgram();
  const GLuint vs = Compile(GL_VERTEX_SHADER, vertex), ps = Compile(GL_FRAGMENT_SHADER, pixel);
  glAttachShader(program, vs);
  glAttachShader(program, ps);
  GLuint location = 0;
  for (const char* input : inputs) glBindAttribLocation(program, location++, input);
  glLinkProgram(program);
  glDeleteShader(vs);
  glDeleteShader(ps);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetProgramInfoLog(program, sizeof log, nullptr, log);
    std::fprintf(stderr, "raw baseline: a program does not link: %s\n", log);
    return 0;
  }
  return program;
}

// The driver's register blocks, at fixed binding points.
enum Binding : GLuint { kVsConstants, kPsConstants, kTarget, kClip };

void BindBlock(GLuint program, const char* name, Binding binding) {
  const GLuint index = glGetUniformBlockIndex(program, name);
  if (index != GL_INVALID_INDEX) glUniformBlockBinding(program, index, binding);
}

void SetSampler(GLuint program, const char* name, GLint unit) {
  glUseProgram(program);
  glUniform1i(glGetUniformLocation(program, name), unit);
}

// Texture units for the whole run: the tables, the font, the strip.
enum Unit : GLint { kDiffuseUnit, kGpUnit, kGsUnit, kFontUnit, kStripUnit };

// --- The lookup tables, as the demo fills them ---------------------------------------
float DiffuseTable(float u, float v) {
  const float a = 1.0f - float(std::pow(double(1.0f - u / 2.0f), 5.0));
  const float b = 1.0f - float(std::pow(double(1.0f - v / 2.0f), 5.0));
  return a * b;
}
float GpTable(float u, float v) {
  const float fresnel = 0.5f + 0.5f * (1.0f - float(std::pow(double(u), 5.0)));
  return fresnel / (u * v + 0.00390625f);
}
float GsTable(float u, float v) {
  const float c = v - 0.5f;
  if (u > 0.99609375f) return float(std::exp(double(-25.0f * c * c / 2.0f)));
  return float(std::pow(double(u), double(25.0f * c * c / (1.0f - u * u))));
}

// --- The scene -----------------------------------------------------------------------------
struct Scene {
  int width = 512, height = 512, strip = kMenuStripRows;
  GLuint ball = 0, preview = 0, text = 0, stripProgram = 0;
  GLuint blocks[4] = {};
  GLuint ballArray = 0, previewArray = 0, textArray = 0, stripArray = 0;
  GLuint textVertices = 0;
  GLint previewStage = -1;
  GLenum indexType = GL_UNSIGNED_SHORT;
  std::vector<GLsizei> materialCounts;
  std::vector<std::size_t> materialStarts;  // bytes into the index buffer
  std::vector<float> diffuse;
  GlyphAtlas atlas;
  std::string lines[3];
  std::vector<float> textQuads;
  float vsConstants[16] = {}, psConstants[12] = {};
  bool uploaded = false;
  // The demo's start position and camera.
  float pitch = -0.41271535f, yaw = 1.5707964f, distance = 2.5f;
};

bool BuildBall(Scene& s, const std::string& path) {
  BallFile file;
  std::string error;
  if (!ReadBallFile(path, &file, &error)) {
    std::fprintf(stderr, "raw baseline: %s\n", error.c_str());
    return false;
  }
  const std::size_t count = file.positions.size() / 3;
  std::vector<float> vertices;
  vertices.reserve(count * 12);
  for (std::size_t i = 0; i < count; ++i) {
    const Vec3 p{file.positions[i * 3], file.positions[i * 3 + 1], file.positions[i * 3 + 2]};
    const Vec3 n{file.normals[i * 3], file.normals[i * 3 + 1], file.normals[i * 3 + 2]};
    const Vec3 tangent = Normalize(Cross(n, Vec3{0, 1, 0}));
    const Vec3 binormal = Normalize(Cross(n, tangent));
    for (const Vec3& v : {p, n, binormal, tangent}) vertices.insert(vertices.end(), {v.x, v.y, v.z});
  }
  // Faces by material, in file order within each (the demo's attribute sort).
  const std::size_t materials = file.diffuse.size() / 4;
  std::vector<unsigned> indices;
  for (std::size_t m = 0; m < materials; ++m) {
    const std::size_t first = indices.size();
    for (std::size_t f = 0; f < file.faceMaterials.size(); ++f)
      if (file.faceMaterials[f] == m) indices.insert(indices.end(), &file.faces[f * 3], &file.faces[f * 3 + 3]);
    s.materialStarts.push_back(first);
    s.materialCounts.push_back(GLsizei(indices.size() - first));
  }
  s.diffuse = file.diffuse;
  s.indexType = count > 0xFFFF ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
  const std::size_t indexSize = s.indexType == GL_UNSIGNED_INT ? 4 : 2;
  for (std::size_t& start : s.materialStarts) start *= indexSize;
  std::vector<unsigned short> shortIndices(indices.begin(), indices.end());

  glGenVertexArrays(1, &s.ballArray);
  glBindVertexArray(s.ballArray);
  GLuint buffers[2] = {};
  glGenBuffers(2, buffers);
  glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(float)), vertices.data(), GL_STATIC_DRAW);
  for (GLuint k = 0; k < 4; ++k) {
    glEnableVertexAttribArray(k);
    glVertexAttribPointer(k, 3, GL_FLOAT, GL_FALSE, 48, reinterpret_cast<void*>(std::size_t(12 * k)));
  }
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
  if (indexSize == 4)
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * 4), indices.data(), GL_STATIC_DRAW);
  else
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(shortIndices.size() * 2), shortIndices.data(), GL_STATIC_DRAW);
  return true;
}

void BuildTables() {
  float (*fills[3])(float, float) = {DiffuseTable, GpTable, GsTable};
  const GLint units[3] = {kDiffuseUnit, kGpUnit, kGsUnit};
  std::vector<float> texels(256 * 256);
  GLuint sampler = 0;
  glGenSamplers(1, &sampler);
  glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  for (int k = 0; k < 3; ++k) {
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < 256; ++x) texels[y * 256 + x] = fills[k]((float(x) + 0.5f) / 256, (float(y) + 0.5f) / 256);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glActiveTexture(GL_TEXTURE0 + GLenum(units[k]));
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    const GLint swizzle[4] = {GL_RED, GL_ONE, GL_ONE, GL_ONE};
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R16F, 256, 256, 0, GL_RED, GL_FLOAT, texels.data());
    glBindSampler(GLuint(units[k]), sampler);
  }
}

bool BuildOverlay(Scene& s) {
  std::string error;
  if (!BuildGlyphAtlas(&s.atlas, &error)) {
    std::fprintf(stderr, "raw baseline: %s\n", error.c_str());
    return false;
  }
  GLuint texture = 0, sampler = 0;
  glGenTextures(1, &texture);
  glActiveTexture(GL_TEXTURE0 + kFontUnit);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA4, GlyphAtlas::kSize, GlyphAtlas::kSize, 0, GL_BGRA,
               GL_UNSIGNED_SHORT_4_4_4_4_REV, s.atlas.texels.data());
  glGenSamplers(1, &sampler);
  glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindSampler(kFontUnit, sampler);
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  s.lines[0] = "Press 'F2' to configure display";
  s.lines[1] = std::string("HAL (pure hw vp): ") + (renderer != nullptr ? renderer : "") + " on Display 0";
  s.lines[2] = "";
  s.textQuads.reserve(4096);

  glGenVertexArrays(1, &s.textArray);
  glBindVertexArray(s.textArray);
  glGenBuffers(1, &s.textVertices);
  glBindBuffer(GL_ARRAY_BUFFER, s.textVertices);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 28, nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 28, reinterpret_cast<void*>(std::size_t(16)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 28, reinterpret_cast<void*>(std::size_t(20)));
  glUseProgram(s.text);
  glUniform1f(glGetUniformLocation(s.text, "alphaReference"), 8.0f / 255.0f);
  return true;
}

void BuildPreviews(Scene& s) {
  // Three fans of (x, y, z, rhw, u, v), the tDiffuse square in the corner.
  std::vector<float> corners;
  const float W = float(s.width), H = float(s.height), size = 128.0f;
  for (int j = 0; j < 3; ++j) {
    const float l = W - float(j + 1) * size, r = W - float(j) * size;
    corners.insert(corners.end(), {l, H - size, 0, 1, 0, 0, r, H - size, 0, 1, 1, 0, r, H, 0, 1, 1, 1, l, H, 0, 1, 0, 1});
  }
  glGenVertexArrays(1, &s.previewArray);
  glBindVertexArray(s.previewArray);
  GLuint buffer = 0;
  glGenBuffers(1, &buffer);
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(corners.size() * sizeof(float)), corners.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 24, nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<void*>(std::size_t(16)));
  s.previewStage = glGetUniformLocation(s.preview, "stage0");
}

// The strip's pixels: the menu bar's flat grey (without its "File").
void BuildStrip(Scene& s) {
  if (s.strip == 0) return;
  const std::vector<std::uint32_t> pixels(std::size_t(s.width) * std::size_t(s.strip), 0xFFF0F0F0u);
  GLuint texture = 0, sampler = 0;
  glGenTextures(1, &texture);
  glActiveTexture(GL_TEXTURE0 + kStripUnit);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, s.width, s.strip, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels.data());
  glGenSamplers(1, &sampler);
  glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindSampler(kStripUnit, sampler);
  glGenVertexArrays(1, &s.stripArray);
  glUseProgram(s.stripProgram);
  // The host's quad, in the upper-left origin kept for the whole frame: its
  // top edge is y = -1.
  const float bottom = -1.0f + 2.0f * float(s.strip) / float(s.height + s.strip);
  const float screen[4] = {-1.0f, -1.0f, 1.0f, bottom}, tex[4] = {0, 0, 1, 1};
  glUniform4fv(glGetUniformLocation(s.stripProgram, "screenRect"), 1, screen);
  glUniform4fv(glGetUniformLocation(s.stripProgram, "texRect"), 1, tex);
}

bool BuildScene(Scene& s) {
  s.ball = Link(kBallVertex, kBallPixel, {"dx_in_POSITION0", "dx_in_NORMAL0", "dx_in_BINORMAL0", "dx_in_TANGENT0"});
  s.preview = Link(kPreviewVertex, kPreviewPixel, {"dx_in_POSITIONT0", "dx_in_TEXCOORD0"});
  s.text = Link(kTextVertex, kTextPixel, {"dx_in_POSITIONT0", "dx_in_COLOR0", "dx_in_TEXCOORD0"});
  s.stripProgram = Link(kStripVertex, kStripPixel, {});
  if (s.ball == 0 || s.preview == 0 || s.text == 0 || s.stripProgram == 0) return false;
  BindBlock(s.ball, "dx_VsConstants", kVsConstants);
  BindBlock(s.ball, "dx_PsConstants", kPsConstants);
  for (GLuint program : {s.ball, s.preview, s.text}) {
    BindBlock(program, "dx_Target", kTarget);
    BindBlock(program, "dx_Clip", kClip);
  }
  SetSampler(s.ball, "dx_sampler0", kDiffuseUnit);
  SetSampler(s.ball, "dx_sampler1", kGpUnit);
  SetSampler(s.ball, "dx_sampler2", kGsUnit);
  SetSampler(s.text, "stage0", kFontUnit);
  SetSampler(s.stripProgram, "image", kStripUnit);

  // The blocks: the registers the shaders read, and the target's fix-up:
  // Direct3D's pixel centres (half a pixel) and the y flip that undoes the
  // upper-left origin below.
  const GLsizeiptr sizes[4] = {64, 48, 32, 96};
  glGenBuffers(4, s.blocks);
  for (GLuint b = 0; b < 4; ++b) {
    glBindBuffer(GL_UNIFORM_BUFFER, s.blocks[b]);
    glBufferData(GL_UNIFORM_BUFFER, sizes[b], nullptr, GL_DYNAMIC_DRAW);
    glBindBufferBase(GL_UNIFORM_BUFFER, b, s.blocks[b]);
  }
  const float target[8] = {1.0f / float(s.width), 1.0f / float(s.height), -1.0f, 0.0f,
                           0.0f, 0.0f, float(s.width), float(s.height)};
  const float clip[24] = {};
  glBindBuffer(GL_UNIFORM_BUFFER, s.blocks[kTarget]);
  glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof target, target);
  glBindBuffer(GL_UNIFORM_BUFFER, s.blocks[kClip]);
  glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof clip, clip);

  if (!BuildBall(s, "ball.x")) return false;
  BuildTables();
  if (!BuildOverlay(s)) return false;
  BuildPreviews(s);
  BuildStrip(s);

  // State for the whole run: Direct3D's depth range and comparison, its
  // blend of the font, and its culling of counter-clockwise faces. The
  // origin is the upper left, as the driver draws: the fill rule then
  // decides edges on pixel centres (the previews', the glyphs') as
  // Direct3D's top-left rule does; the target block's y flip puts the
  // picture the right way up again, and the two flips leave GL's
  // counter-clockwise front faces as Direct3D's clockwise ones.
  glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
  glDepthFunc(GL_LEQUAL);
  glCullFace(GL_BACK);
  glFrontFace(GL_CCW);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glClearColor(0x40 / 255.0f, 0x40 / 255.0f, 0x80 / 255.0f, 1.0f);
  glClearDepth(1.0);
  glViewport(0, 0, s.width, s.height);
  return true;
}

// The demo's UpdateFrame and the matrices of its DrawFrame.
void ComputeConstants(Scene& s, float vs[16], float ps[12]) {
  const Mat4 world = Multiply(RotationY(s.yaw), RotationX(s.pitch));
  const Mat4 view = LookAtLH(Vec3{0, 0, -s.distance}, Vec3{0, 0, 0}, Vec3{0, 1, 0});
  const Mat4 projection = PerspectiveFovLH(3.14159265f / 4, float(s.width) / float(s.height), 1.0f, 100.0f);
  const Mat4 wvp = Multiply(Multiply(world, view), projection);
  // mul(v, M) reads the columns of M (the constant registers c0-c3).
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) vs[i * 4 + j] = wvp.m[j][i];
  const Mat4 toModel = Inverse(world);
  const Vec4 light = Transform(Vec4{3, 3, -3, 0}, toModel), camera = Transform(Vec4{0, 0, -s.distance, 1}, toModel);
  const float rest[8] = {light.x, light.y, light.z, light.w, camera.x, camera.y, camera.z, camera.w};
  std::memcpy(ps + 4, rest, sizeof rest);
}

void DrawFrame(Scene& s, SDL_Window* window) {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
  glDisable(GL_BLEND);

  // The ball.
  float vs[16], ps[12] = {};
  ComputeConstants(s, vs, ps);
  glUseProgram(s.ball);
  glBindVertexArray(s.ballArray);
  if (!s.uploaded || std::memcmp(vs, s.vsConstants, sizeof vs) != 0) {
    std::memcpy(s.vsConstants, vs, sizeof vs);
    glBindBuffer(GL_UNIFORM_BUFFER, s.blocks[kVsConstants]);
    glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof vs, vs);
  }
  glBindBuffer(GL_UNIFORM_BUFFER, s.blocks[kPsConstants]);
  if (!s.uploaded || std::memcmp(ps + 4, s.psConstants + 4, 8 * sizeof(float)) != 0) {
    std::memcpy(s.psConstants + 4, ps + 4, 8 * sizeof(float));
    glBufferSubData(GL_UNIFORM_BUFFER, 16, 8 * sizeof(float), ps + 4);
  }
  s.uploaded = true;
  for (std::size_t m = 0; m < s.materialCounts.size(); ++m) {
    glBufferSubData(GL_UNIFORM_BUFFER, 0, 4 * sizeof(float), &s.diffuse[m * 4]);
    glDrawElements(GL_TRIANGLES, s.materialCounts[m], s.indexType, reinterpret_cast<void*>(s.materialStarts[m]));
  }

  // The previews.
  glUseProgram(s.preview);
  glBindVertexArray(s.previewArray);
  for (GLint j = 0; j < 3; ++j) {
    glUniform1i(s.previewStage, kDiffuseUnit + j);
    glDrawArrays(GL_TRIANGLE_FAN, 4 * j, 4);
  }

  // The overlay, from the bottom up, 20 pixels a line.
  s.textQuads.clear();
  float y = float(s.height);
  for (const std::string& line : s.lines) {
    y -= 20.0f;
    AppendTextQuads(s.atlas, 2.0f, y, 0xFFFFFF00u, line, &s.textQuads);
  }
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glUseProgram(s.text);
  glBindVertexArray(s.textArray);
  glBindBuffer(GL_ARRAY_BUFFER, s.textVertices);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(s.textQuads.size() * sizeof(float)), s.textQuads.data(), GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, GLsizei(s.textQuads.size() / 7));

  // The menu strip above the client area.
  if (s.strip > 0) {
    glDisable(GL_CULL_FACE);
    glViewport(0, 0, s.width, s.height + s.strip);
    glUseProgram(s.stripProgram);
    glBindVertexArray(s.stripArray);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glViewport(0, 0, s.width, s.height);
  }
  SDL_GL_SwapWindow(window);
}

SDL_Window* window = nullptr;
Scene scene;
double startupMs = 0;
#ifdef RAW_GL_COUNT_CALLS
GlCallCounts frameGlCalls;
double countedFrames = 0;
#endif

void PumpEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
  }
}

void BM_RawGlFrame(benchmark::State& state) {
  if (window == nullptr) {
    state.SkipWithError("no GL window");
    return;
  }
  for (int i = 0; i < 30; ++i) DrawFrame(scene, window);
#ifdef RAW_GL_COUNT_CALLS
  GlTraceMark("one steady frame");
  DrawFrame(scene, window);
  GlTraceStop();
  const GlCallCounts before = GlCallSnapshot();
#endif
  int n = 0;
  const double cpuBefore = bench_demo::ThreadCpuSeconds();
  for (auto _ : state) {
    DrawFrame(scene, window);
    if (++n % 64 == 0) PumpEvents();
  }
  const double frames = double(state.iterations());
  state.counters["thread_cpu_ms"] = (bench_demo::ThreadCpuSeconds() - cpuBefore) * 1e3 / frames;
#ifdef RAW_GL_COUNT_CALLS
  frameGlCalls = GlCallSnapshot().Since(before);
  countedFrames = frames;
  state.counters["gl_calls_per_frame"] = double(frameGlCalls.Total()) / frames;
#endif
  state.counters["startup_ms"] = startupMs;
  state.counters["rss_MB"] = bench_demo::ResidentMegabytes();
}
BENCHMARK(BM_RawGlFrame)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  bench_demo::StartupOriginNs();
  const bench_demo::FrameSetup setup = bench_demo::ReadFrameSetup();
  scene.width = setup.width;
  scene.height = setup.height;
  scene.strip = setup.fullScreen ? 0 : kMenuStripRows;
  if (SDL_Init(SDL_INIT_VIDEO) == 0) {
    // The SDL host's context and pixel format.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN | (setup.fullScreen ? SDL_WINDOW_FULLSCREEN : 0);
    window = SDL_CreateWindow("raw GL baseline", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, scene.width,
                              scene.height + scene.strip, flags);
    if (window != nullptr && SDL_GL_CreateContext(window) != nullptr) {
      SDL_GL_SetSwapInterval(0);
      if (BuildScene(scene)) {
        DrawFrame(scene, window);
        glFinish();
        if (const GLenum error = glGetError(); error != GL_NO_ERROR)
          std::fprintf(stderr, "raw baseline: GL error 0x%X in the first frame\n", error);
      } else {
        window = nullptr;
      }
    } else {
      std::fprintf(stderr, "raw baseline: no GL window: %s\n", SDL_GetError());
      window = nullptr;
    }
  }
  startupMs = bench_demo::MillisecondsSinceStartupOrigin();
  std::printf("startup_ms %.1f\n", startupMs);
  std::fflush(stdout);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
#ifdef RAW_GL_COUNT_CALLS
  if (countedFrames > 0) PrintGlCallBreakdown(stdout, "BM_RawGlFrame, per frame", frameGlCalls, countedFrames, 40);
#endif
  if (const char* png = std::getenv("BENCH_FRAME_PNG"); png != nullptr && window != nullptr) {
    DrawFrame(scene, window);
    if (!bench_demo::WriteFrontBufferPng(png, scene.width, scene.height + scene.strip))
      std::fprintf(stderr, "raw baseline: the picture was not written to %s\n", png);
  }
  benchmark::Shutdown();
  return 0;
}
