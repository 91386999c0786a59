// Programs for draws without shaders: the fixed-function vertex and pixel
// paths generated as GLSL from what decides their shape (the declaration's
// position kind and elements, the texture stage operations, alpha test),
// compiled once per shape and cached. Their inputs and varyings carry the
// same semantic names as converted shaders (gl_shader_convert.h), so one
// stage of a program may be generated and the other converted.
//
// Covered: pre-transformed (POSITIONT) and world-view-projection (POSITION)
// positions, diffuse and specular colours, texture coordinates, the
// texture stage cascade of up to eight stages with every operation but
// bump mapping (arguments with COMPLEMENT / ALPHAREPLICATE, TFACTOR,
// CURRENT, TEMP, SPECULAR, CONSTANT, result into TEMP), alpha test, fog
// (table and vertex; linear, exp, exp2), per-vertex lighting (directional,
// point and spot lights, material colour sources, local viewer; normals
// through the inverse transpose of world-view, normalised only with
// NORMALIZENORMALS). Not emulated: vertex blending.
// Texture coordinates: D3DTS_TEXTUREn matrices (COUNT1..4, PROJECTED) and
// camera-space normal, position, reflection-vector and sphere-map
// generation. User clip planes (world space) apply to untransformed
// vertices; converted vertex shaders take them in clip space
// (gl_shader_convert.h).
#pragma once

#include <d3d9.h>

#include <array>
#include <deque>
#include <vector>

#include "platform/backends/sdl_gl/d3d/gl_fixed_uniforms.h"
#include "platform/backends/sdl_gl/d3d/gl_programs.h"
#include "platform/backends/sdl_gl/d3d/gl_vertex_input.h"

namespace platform::d3d9::gl {

constexpr int kFixedStageCount = 8;

struct FixedStage {
  DWORD colorOp = D3DTOP_DISABLE;
  DWORD colorArg1 = D3DTA_TEXTURE;
  DWORD colorArg2 = D3DTA_CURRENT;
  DWORD alphaOp = D3DTOP_DISABLE;
  DWORD alphaArg1 = D3DTA_TEXTURE;
  DWORD alphaArg2 = D3DTA_CURRENT;
  DWORD colorArg0 = D3DTA_CURRENT;
  DWORD alphaArg0 = D3DTA_CURRENT;
  DWORD resultArg = D3DTA_CURRENT;
  DWORD texCoordIndex = 0;     // the set in the low word, D3DTSS_TCI_* generation above
  DWORD textureTransform = 0;  // D3DTSS_TEXTURETRANSFORMFLAGS: D3DTTFF_COUNTn, PROJECTED
  bool textureBound = false;
  bool operator==(const FixedStage&) const = default;
};

struct FixedFunctionKey {
  bool pretransformed = false;
  bool diffuse = false;                      // COLOR0 in the declaration
  bool specular = false;                     // COLOR1 in the declaration
  bool specularEnable = false;               // D3DRS_SPECULARENABLE
  // Per-vertex lighting (untransformed vertices only): the types of the
  // enabled lights in index order (0 ends the list), where each material
  // colour comes from (D3DMCS_*, already resolved to MATERIAL when the
  // vertices lack that colour), and the viewer model.
  bool lighting = false;
  bool normals = false;  // NORMAL0 in the declaration
  std::array<BYTE, 8> lightTypes{};
  std::array<BYTE, 4> materialSources{};  // diffuse, ambient, specular, emissive
  bool localViewer = true;
  bool normalizeNormals = false;  // D3DRS_NORMALIZENORMALS, kept only where ReadsNormals
  DWORD fogMode = D3DFOG_NONE;               // fog on: the table mode, else the vertex mode
  bool fogTable = false;                     // per pixel from depth (FOGTABLEMODE), else per vertex
  std::array<BYTE, 8> texCoordSizes{};       // components of TEXCOORDn, 0 = absent
  bool alphaTest = false;
  DWORD alphaFunc = D3DCMP_ALWAYS;
  // D3DRS_CLIPPLANEENABLE for untransformed vertices: each set bit writes
  // gl_ClipDistance[i] from the world-space position.
  BYTE clipPlanes = 0;
  std::array<FixedStage, kFixedStageCount> stages{};
  bool operator==(const FixedFunctionKey&) const = default;
};

// The vertex-input part of the key.
void DescribeInputs(const GlDeclaration& declaration, FixedFunctionKey* key);

// Whether the generated vertex program reads the vertex normals (lighting,
// or a stage generating coordinates from them): only then does
// NORMALIZENORMALS shape it.
bool ReadsNormals(const FixedFunctionKey& key);

// What generated programs read that follows from WORLD, VIEW and
// PROJECTION, worked out once after they change rather than per draw.
struct DerivedTransforms {
  D3DMATRIX worldView{};
  D3DMATRIX worldViewProjection{};
  // Camera-space normals: the inverse transpose of world-view's upper 3x3
  // (a non-uniform scale must not tilt them), as a GLSL mat3 whose columns
  // are its Direct3D rows, so that M * n is Direct3D's n * M.
  std::array<float, 9> normalMatrix{};
  void Update(const D3DMATRIX& world, const D3DMATRIX& view, const D3DMATRIX& projection);
};

struct FixedFunctionProgram {
  GlProgram linked;
  GLint worldViewProjection = -1;  // mat4, Direct3D's row-vector matrix as stored
  GLint textureFactor = -1;        // vec4
  GLint alphaReference = -1;       // float
  GLint stageConstants = -1;       // vec4[8], D3DTSS_CONSTANT
  GLint worldView = -1;            // mat4, camera-space positions (fog, lighting, generation)
  GLint normalMatrix = -1;         // mat3, DerivedTransforms::normalMatrix
  GLint fogColor = -1;             // vec4
  GLint fogParams = -1;            // vec3 start, end, density
  // Lighting: material, global ambient, and per light (view space).
  GLint material = -1;             // vec4[5]: diffuse, ambient, specular, emissive, (power, 0, 0, 0)
  GLint globalAmbient = -1;        // vec4
  GLint textureMatrices = -1;     // mat4[8], D3DTS_TEXTURE0..7 as stored
  GLint world = -1;                // mat4, for user clip planes
  GLint clipPlanes = -1;           // vec4[6], world space
  BYTE clipPlaneMask = 0;          // the GL_CLIP_DISTANCEi a draw enables
  GLint lights = -1;               // vec4[8 * 7]: diffuse, specular, ambient, position+range,
                                   // direction+falloff, attenuation, spot cosines
  FixedUniformsSent sent;  // what the uniforms above hold (gl_fixed_uniforms.h)
};

bool StageOperationSupported(DWORD op);

class FixedFunctionCache {
 public:
  // Null when the key asks for something the generator does not cover or
  // GL refuses the program.
  FixedFunctionProgram* Find(const FixedFunctionKey& key);
  // A program of one converted shader (`stage`, its id, its compiled object
  // or 0 to compile it if the program must be linked from source) with the
  // fixed-function half of `key` for the other stage.
  FixedFunctionProgram* FindWithShader(const FixedFunctionKey& key, ShaderStage stage, GLuint* shader,
                                             ResourceId shaderId, const ConvertedShader& converted);
  // Drops the programs made with a shader that goes away; their serials
  // (for the vertex arrays made for them) go into `serials`.
  void ForgetShader(ResourceId shaderId, std::vector<unsigned>* serials);
  void Release();

 private:
  struct Entry {
    FixedFunctionKey key;
    FixedFunctionProgram program;
    ResourceId shader = kNoResource;  // the converted half, or none
    ShaderStage stage = ShaderStage::Vertex;
  };
  FixedFunctionProgram* Link(const FixedFunctionKey& key, ProgramStage vertex, ProgramStage fragment,
                                   const std::vector<ShaderInput>& inputs, std::vector<ShaderSampler> samplers,
                                   ResourceId shaderId, ShaderStage stage);
  std::deque<Entry> entries_;  // stable addresses for Find's callers
  std::vector<FixedFunctionKey> failed_;
};

}  // namespace platform::d3d9::gl
