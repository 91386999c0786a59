/*
 * Turns a description of Direct3D 9 fixed-function state into a linked GLSL program and caches the
 * result. The lookup functions compare the whole key with the stored entries, and on a miss they
 * generate source text for one or both shader stages, link it and record the uniform locations.
 * Vertex and fragment source are built separately from the same key, so both must decide alike
 * which varyings exist, and the input list must name the attributes that the vertex source
 * declares. Texture stages are walked in order up to the first disabled one. Matrix products and
 * the normal matrix are derived here on the CPU.
 */
#include "platform/backends/sdl_gl/d3d/gl_fixed_function.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>

#include "platform/backends/sdl_gl/d3d/gl_conventions.h"
#include "platform/d3d9/vertex_format.h"

namespace platform::d3d9::gl {
namespace {

// Row-vector order: a point goes through `a` first and then `b`, so Multiply(world, view) takes it
// from model space to camera space. Swapping the arguments changes the result.
D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
  // The zero initialisation is required, since the loop below only adds to the elements.
  D3DMATRIX r{};
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 4; ++column)
      for (int k = 0; k < 4; ++k) r.m[row][column] += a.m[row][k] * b.m[k][column];
  return r;
}

// Builds the GLSL expression for one stage argument. The names it uses are locals and uniforms
// that FragmentSource declares, so renaming one there means renaming it here.
std::string Argument(DWORD arg, int stage) {
  std::string value;
  switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE: value = "diffuse"; break;
    // No stage has written `current` before stage 0, and Direct3D defines it there as the diffuse
    // colour.
    case D3DTA_CURRENT: value = stage == 0 ? "diffuse" : "current"; break;
    case D3DTA_TEXTURE: value = "texel"; break;
    case D3DTA_TFACTOR: value = "textureFactor"; break;
    case D3DTA_SPECULAR: value = "specular"; break;
    case D3DTA_TEMP: value = "temp"; break;
    case D3DTA_CONSTANT: value = "stageConstant[" + std::to_string(stage) + "]"; break;
    default: value = "vec4(1.0)"; break;
  }
  // Replication comes before the complement, so both flags together give one minus alpha in every
  // component. With D3DTA_TEXTURE and a texel alpha of 0.25 the argument is 0.75 throughout.
  if ((arg & D3DTA_ALPHAREPLICATE) != 0) value = "vec4((" + value + ").a)";
  if ((arg & D3DTA_COMPLEMENT) != 0) value = "(vec4(1.0) - " + value + ")";
  // The outer parentheses let Operation append `.a` or `.rgb` and put the argument beside any
  // operator without changing precedence.
  return "(" + value + ")";
}

// One D3DTOP on vec4 arguments; `a0` is the third argument (COLORARG0 /
// ALPHAARG0) of MULTIPLYADD and LERP.
std::string Operation(DWORD op, const std::string& a1, const std::string& a2, const std::string& a0) {
  // Sums and products come back without outer parentheses, so the caller has to wrap the result
  // before it takes a component from it.
  switch (op) {
    case D3DTOP_SELECTARG1: return a1;
    case D3DTOP_SELECTARG2: return a2;
    case D3DTOP_MODULATE: return a1 + " * " + a2;
    case D3DTOP_MODULATE2X: return "2.0 * " + a1 + " * " + a2;
    case D3DTOP_MODULATE4X: return "4.0 * " + a1 + " * " + a2;
    case D3DTOP_ADD: return a1 + " + " + a2;
    case D3DTOP_ADDSIGNED: return a1 + " + " + a2 + " - vec4(0.5)";
    case D3DTOP_ADDSIGNED2X: return "2.0 * (" + a1 + " + " + a2 + " - vec4(0.5))";
    case D3DTOP_SUBTRACT: return a1 + " - " + a2;
    // This is a1 + a2 - a1 * a2 rearranged: two inputs of 0.5 give 0.5 + 0.5 * 0.5 = 0.75, and
    // inputs within 0..1 cannot exceed 1.
    case D3DTOP_ADDSMOOTH: return a1 + " + " + a2 + " * (vec4(1.0) - " + a1 + ")";
    // GLSL's mix returns its first operand at weight 0, so a2 comes first and an alpha of 1
    // selects a1. The other blend operations and LERP use the same order.
    case D3DTOP_BLENDDIFFUSEALPHA: return "mix(" + a2 + ", " + a1 + ", diffuse.a)";
    case D3DTOP_BLENDTEXTUREALPHA: return "mix(" + a2 + ", " + a1 + ", texel.a)";
    case D3DTOP_BLENDFACTORALPHA: return "mix(" + a2 + ", " + a1 + ", textureFactor.a)";
    // The premultiplied form: a1 already carries its alpha, so only a2 is weighted.
    case D3DTOP_BLENDTEXTUREALPHAPM: return a1 + " + " + a2 + " * (1.0 - texel.a)";
    case D3DTOP_BLENDCURRENTALPHA: return "mix(" + a2 + ", " + a1 + ", current.a)";
    // The next stage's texture is not sampled early: modulating by it is
    // left to that stage.
    case D3DTOP_PREMODULATE: return a1;
    // In this and the next three operations `.a` is a scalar that GLSL spreads over the vector.
    // Only the rgb of the result is meaningful when they serve as a colour operation, because the
    // caller takes alpha from the alpha expression.
    case D3DTOP_MODULATEALPHA_ADDCOLOR: return a1 + " + " + a1 + ".a * " + a2;
    case D3DTOP_MODULATECOLOR_ADDALPHA: return a1 + " * " + a2 + " + " + a1 + ".a";
    case D3DTOP_MODULATEINVALPHA_ADDCOLOR: return "(1.0 - " + a1 + ".a) * " + a2 + " + " + a1;
    case D3DTOP_MODULATEINVCOLOR_ADDALPHA: return "(vec4(1.0) - " + a1 + ") * " + a2 + " + " + a1 + ".a";
    case D3DTOP_DOTPRODUCT3:
      // Components are stored as 0..1 and stand for -1..1, so 0.5 means zero. The vector (0.5,
      // 0.5, 1.0) dotted with itself expands to (0, 0, 1) and gives 1, which is copied into all
      // four components.
      return "vec4(clamp(dot((" + a1 + ".rgb - 0.5) * 2.0, (" + a2 + ".rgb - 0.5) * 2.0), 0.0, 1.0))";
    case D3DTOP_MULTIPLYADD: return a0 + " + " + a1 + " * " + a2;
    case D3DTOP_LERP: return "mix(" + a2 + ", " + a1 + ", " + a0 + ")";
    // Keys that pass KeySupported do not get here: the bump operations are refused, and
    // FragmentSource handles D3DTOP_DISABLE before calling.
    default: return a1;
  }
}

// The alpha test as a statement that discards failing fragments.
std::string AlphaTest(DWORD func) {
  // Indexed by the D3DCMP value, each entry being the comparison that keeps a fragment. The empty
  // entries are 0 and D3DCMP_NEVER, which return before the table is read.
  static constexpr const char* kPassing[] = {"", "", "<", "==", "<=", ">", "!=", ">="};
  if (func == D3DCMP_NEVER) return "  discard;\n";
  // D3DCMP_ALWAYS is 8, one past the end of the table, so the size check covers it along with
  // larger values.
  if (func == 0 || func >= std::size(kPassing)) return "";  // ALWAYS
  return std::string("  if (!(current.a ") + kPassing[func] + " alphaReference)) discard;\n";
}

std::string Index(int i) { return std::to_string(i); }

// The fog factor of a distance for D3DFOG_EXP (1), EXP2 (2), LINEAR (3);
// fogParams = (start, end, density).
// Direct3D 9's per-vertex lighting in view space. `light` holds seven vec4
// per light (see FixedFunctionProgram::lights).
const char* kLightingGlsl =
    "uniform vec4 material[5];\n"
    "uniform vec4 globalAmbient;\n"
    "uniform vec4 lights[56];\n"
    "void dx_Light(int i, int type, vec3 P, vec3 N, vec3 V, inout vec3 ambient, inout vec3 diffuse,\n"
    "              inout vec3 specular) {\n"
    "  vec4 position = lights[i * 7 + 3];\n"
    "  vec4 direction = lights[i * 7 + 4];\n"
    "  vec3 L;\n"
    "  float scale = 1.0;\n"
    "  if (type == 3) {\n"
    "    L = -normalize(direction.xyz);\n"
    "  } else {\n"
    "    vec3 D = position.xyz - P;\n"
    "    float d = length(D);\n"
    "    L = d > 0.0 ? D / d : vec3(0.0, 0.0, 1.0);\n"
    "    vec3 k = lights[i * 7 + 5].xyz;\n"
    "    float a = k.x + k.y * d + k.z * d * d;\n"
    "    scale = d > position.w ? 0.0 : (a > 0.0 ? 1.0 / a : 1.0);\n"
    "    if (type == 2) {\n"
    "      vec2 cone = lights[i * 7 + 6].xy;\n"
    "      float rho = dot(normalize(direction.xyz), -L);\n"
    "      scale *= rho > cone.x ? 1.0 : rho <= cone.y ? 0.0 : pow((rho - cone.y) / max(cone.x - cone.y, 1e-6), direction.w);\n"
    "    }\n"
    "  }\n"
    "  float nl = max(dot(N, L), 0.0);\n"
    "  ambient += lights[i * 7 + 2].rgb * scale;\n"
    "  diffuse += lights[i * 7].rgb * nl * scale;\n"
    "  if (nl > 0.0) {\n"
    "    vec3 H = normalize(L + V);\n"
    "    specular += lights[i * 7 + 1].rgb * pow(max(dot(N, H), 0.0), material[4].x) * scale;\n"
    "  }\n"
    "}\n";

// The text refers to the uniform `fogParams`, so it must be appended after that declaration. The
// result is the share of the fragment's own colour that remains: in linear mode with start 10 and
// end 20, a distance of 15 gives 0.5. A mode other than 1 or 3 is computed as EXP2.
const char* FogFunction() {
  return "float dx_FogFactor(float d, int mode) {\n"
         "  if (mode == 3) return clamp((fogParams.y - d) / max(fogParams.y - fogParams.x, 1e-6), 0.0, 1.0);\n"
         "  if (mode == 1) return clamp(exp(-fogParams.z * d), 0.0, 1.0);\n"
         "  return clamp(exp(-(fogParams.z * d) * (fogParams.z * d)), 0.0, 1.0);\n"
         "}\n";
}

// The lit colours replace the vertex colours in the varyings.
std::string LightingCode(const FixedFunctionKey& key, const std::string& position) {
  // A colour the vertices lack falls back to the value used without lighting, opaque white or
  // zero, so the generated text does not name an attribute that was never declared.
  const std::string vertexDiffuse = key.diffuse ? VertexInputName(D3DDECLUSAGE_COLOR, 0) : "vec4(1.0)";
  const std::string vertexSpecular = key.specular ? VertexInputName(D3DDECLUSAGE_COLOR, 1) : "vec4(0.0)";
  // `which` selects the source setting and `materialIndex` the element of the `material` uniform.
  // Both follow the order diffuse, ambient, specular, emissive, which is why the calls below pass
  // equal numbers.
  auto source = [&](int which, int materialIndex) {
    switch (key.materialSources[static_cast<std::size_t>(which)]) {
      case D3DMCS_COLOR1: return vertexDiffuse;
      case D3DMCS_COLOR2: return vertexSpecular;
      default: return "material[" + std::to_string(materialIndex) + "]";
    }
  };
  std::string s = "  vec3 P = (worldView * vec4(" + position + ".xyz, 1.0)).xyz;\n";
  // dx_normal exists only if NormalCode was emitted earlier in main. With a zero normal dot(N, L)
  // is 0, so lights add their ambient part but no diffuse or specular.
  s += key.normals ? "  vec3 N = dx_normal;\n" : "  vec3 N = vec3(0.0);\n";
  s += key.localViewer ? "  vec3 V = length(P) > 0.0 ? -normalize(P) : vec3(0.0, 0.0, -1.0);\n"
                       : "  vec3 V = vec3(0.0, 0.0, 1.0);\n";
  s += "  vec3 ambient = vec3(0.0), diffuse = vec3(0.0), specular = vec3(0.0);\n";
  // The first zero type ends the list, so enabled lights must be packed at the front. Light types
  // are written as constants, which makes them part of the program's shape, while the light values
  // stay uniforms.
  for (int i = 0; i < 8 && key.lightTypes[static_cast<std::size_t>(i)] != 0; ++i)
    s += "  dx_Light(" + std::to_string(i) + ", " + std::to_string(key.lightTypes[static_cast<std::size_t>(i)]) +
         ", P, N, V, ambient, diffuse, specular);\n";
  // The diffuse source supplies the alpha too, as lights contribute only rgb. Emissive is added as
  // it stands, the ambient source scales the global ambient plus the lights' ambient, and the sum
  // is clamped before interpolation.
  const std::string diffuseMaterial = source(0, 0);
  s += "  " + VaryingName(D3DDECLUSAGE_COLOR, 0) + " = vec4(clamp(" + source(3, 3) + ".rgb + " + source(1, 1) +
       ".rgb * (globalAmbient.rgb + ambient) + " + diffuseMaterial + ".rgb * diffuse, 0.0, 1.0), " + diffuseMaterial +
       ".a);\n";
  // Specular goes to its own varying so that it can be added after the texture stages instead of
  // being modulated by them.
  s += "  " + VaryingName(D3DDECLUSAGE_COLOR, 1) + " = vec4(clamp(" + source(2, 2) + ".rgb * specular, 0.0, 1.0), " +
       source(2, 2) + ".a);\n";
  return s;
}


// A stage whose coordinates are generated or transformed gets a varying of
// its own; other stages read their coordinate set as the vertices gave it.
bool StageCoordinatesOwn(const FixedFunctionKey& key, const FixedStage& stage) {
  // An unbound stage samples nothing, so it needs no coordinate even if generation or a transform
  // is set.
  if (!stage.textureBound) return false;
  // Pre-transformed vertices have no camera-space position or normal to generate from, so their
  // generation mode is ignored. A texture transform still applies to them.
  const bool generated = !key.pretransformed && (stage.texCoordIndex & 0xFFFF0000u) != D3DTSS_TCI_PASSTHRU;
  return generated || (stage.textureTransform & 0xFF) != D3DTTFF_DISABLE;
}

// Follows the same conditions as StageCoordinatesOwn and stops at the same stage, so normals are
// requested exactly when the coordinate code will refer to them.
bool GeneratesFromNormals(const FixedFunctionKey& key) {
  for (const FixedStage& stage : key.stages) {
    // The first stage with a disabled colour operation ends the cascade; whatever later stages
    // hold has no effect.
    if (stage.colorOp == D3DTOP_DISABLE) break;
    const DWORD generation = stage.texCoordIndex & 0xFFFF0000u;
    if (stage.textureBound && !key.pretransformed &&
        (generation == D3DTSS_TCI_CAMERASPACENORMAL || generation == D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR ||
         generation == D3DTSS_TCI_SPHEREMAP))
      return true;
  }
  return false;
}

// The camera-space normal every use in the vertex program shares. Direct3D
// normalises it only with NORMALIZENORMALS: otherwise a scale in world-view
// scales the lighting too.
std::string NormalCode(const FixedFunctionKey& key) {
  std::string s = "  vec3 dx_normal = normalMatrix * " + VertexInputName(D3DDECLUSAGE_NORMAL, 0) + ".xyz;\n";
  // The length test avoids normalising a zero vector, whose result is undefined in GLSL.
  if (key.normalizeNormals) s += "  if (dot(dx_normal, dx_normal) > 0.0) dx_normal = normalize(dx_normal);\n";
  return s;
}

// Sphere mapping in Direct3D's camera space: left-handed, x right, y up,
// the eye at the origin looking down +z, and v running down the texture.
// R = 2 (E.N) N - E with E the unit vector from the vertex to the eye
// (GLSL's reflect of the eye-to-vertex direction). A normal facing the
// eye reflects to R = (0, 0, -1), the centre of the map, so the map's rim
// (its singular point) is R = (0, 0, 1):
//   m = 2 sqrt(Rx^2 + Ry^2 + (1 - Rz)^2), u = Rx / m + 1/2, v = 1/2 - Ry / m.
// Ahead of the eye with a unit normal this is u = (1 + Nx) / 2,
// v = (1 - Ny) / 2: the mirrored ball as the viewer sees it, top row up.
const char* kSphereMapGlsl =
    "vec2 dx_SphereMap(vec3 P, vec3 N) {\n"
    "  vec3 R = reflect(length(P) > 0.0 ? normalize(P) : vec3(0.0, 0.0, 1.0), N);\n"
    "  float m = 2.0 * sqrt(R.x * R.x + R.y * R.y + (1.0 - R.z) * (1.0 - R.z));\n"
    "  return m > 0.0 ? vec2(R.x / m + 0.5, 0.5 - R.y / m) : vec2(0.5);\n"
    "}\n";

// Vertex and fragment source both take the varying's name from here, since GLSL matches the two
// stages by name.
std::string StageCoordinate(int stage) { return "dx_stageCoord" + std::to_string(stage); }

// The vertex code of one stage's coordinate: the input vector (a set padded
// with 1 in its first missing component, or a camera-space vector with w 1)
// times the stage's texture matrix when one is on.
std::string StageCoordinateCode(const FixedFunctionKey& key, int index, const std::string& position) {
  const FixedStage& stage = key.stages[static_cast<std::size_t>(index)];
  // The high word selects the generation mode. Pre-transformed vertices are forced to pass-through
  // here, just as in StageCoordinatesOwn.
  const DWORD generation = key.pretransformed ? DWORD{D3DTSS_TCI_PASSTHRU} : stage.texCoordIndex & 0xFFFF0000u;
  // Without normals in the vertices the camera-space normal faces the viewer.
  const std::string normal = key.normals ? "dx_normal" : "vec3(0.0, 0.0, -1.0)";
  const std::string viewPosition = "(worldView * vec4(" + position + ".xyz, 1.0)).xyz";
  std::string input;
  if (generation == D3DTSS_TCI_CAMERASPACENORMAL) {
    input = "vec4(" + normal + ", 1.0)";
  } else if (generation == D3DTSS_TCI_CAMERASPACEPOSITION) {
    input = "vec4(" + viewPosition + ", 1.0)";
  } else if (generation == D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR) {
    input = "vec4(reflect(normalize(" + viewPosition + "), " + normal + "), 1.0)";
  } else if (generation == D3DTSS_TCI_SPHEREMAP) {
    input = "vec4(dx_SphereMap(" + viewPosition + ", " + normal + "), 1.0, 0.0)";  // as a 2D set
  } else {
    const unsigned set = stage.texCoordIndex & 0xFFFF;
    // A set number above 7, or a set the vertices lack, counts as size 0 and becomes a zero vector
    // without naming an attribute.
    const BYTE size = set < 8 ? key.texCoordSizes[set] : BYTE{0};
    const std::string name = size != 0 ? VertexInputName(D3DDECLUSAGE_TEXCOORD, static_cast<BYTE>(set)) : "";
    // The 1 after the last component lets a texture matrix translate. A 2D set (u, v) becomes (u,
    // v, 1, 0), so the matrix's third Direct3D row is added as the offset.
    switch (size) {
      case 0: input = "vec4(0.0)"; break;
      case 1: input = "vec4(" + name + ".x, 1.0, 0.0, 0.0)"; break;
      case 2: input = "vec4(" + name + ".xy, 1.0, 0.0)"; break;
      case 3: input = "vec4(" + name + ".xyz, 1.0)"; break;
      default: input = name; break;
    }
  }
  // A stage may be here for generation alone, in which case the input is written without touching
  // its matrix.
  const bool transformed = (stage.textureTransform & 0xFF) != D3DTTFF_DISABLE;
  return "  " + StageCoordinate(index) + " = " +
         (transformed ? "textureMatrices[" + std::to_string(index) + "] * " + input : input) + ";\n";
}

// The 2D lookup of a stage with its own coordinate: the first COUNT
// components, divided by the last of them when PROJECTED.
std::string StageLookup(const FixedStage& stage, int index) {
  const std::string c = StageCoordinate(index);
  // The low byte is the component count, 1 to 4, or 0 when no transform is on; PROJECTED is a
  // separate bit above it.
  const DWORD count = stage.textureTransform & 0xFF;
  if ((stage.textureTransform & D3DTTFF_PROJECTED) != 0 && count >= 2 && count <= 4) {
    const char* last[] = {"", "", ".y", ".z", ".w"};
    // With COUNT3 and PROJECTED a coordinate (2, 4, 2) is looked up at (1, 2). With COUNT2 only x
    // remains after the division, so the second coordinate is set to 0.
    return count == 2 ? "vec2(" + c + ".x / " + c + ".y, 0.0)" : c + ".xy / " + c + last[count];
  }
  return count == 1 ? "vec2(" + c + ".x, 0.0)" : c + ".xy";
}

// Assembles the vertex program in the order GLSL needs: the version line first, then declarations,
// helper functions and main. Each optional `in` must have its entry in InputsOf, and each `out`
// that the fragment program reads must appear under the same condition there.
std::string VertexSource(const FixedFunctionKey& key) {
  std::string s = "#version 330 core\n";
  s += kTargetGlsl;
  const std::string position = VertexInputName(key.pretransformed ? D3DDECLUSAGE_POSITIONT : D3DDECLUSAGE_POSITION, 0);
  s += "in vec4 " + position + ";\n";
  if (key.diffuse) s += "in vec4 " + VertexInputName(D3DDECLUSAGE_COLOR, 0) + ";\n";
  // Declared whatever the vertices hold, because the fragment program reads it in every shape and
  // main gives it a default.
  s += "out vec4 " + VaryingName(D3DDECLUSAGE_COLOR, 0) + ";\n";
  if (key.specular) {
    s += "in vec4 " + VertexInputName(D3DDECLUSAGE_COLOR, 1) + ";\n";
    s += "out vec4 " + VaryingName(D3DDECLUSAGE_COLOR, 1) + ";\n";
  }
  // Every set present is passed on, even if no fixed stage samples it: a converted pixel shader
  // paired with this program may read it by name.
  for (int i = 0; i < 8; ++i) {
    if (key.texCoordSizes[i] == 0) continue;
    s += "in vec4 " + VertexInputName(D3DDECLUSAGE_TEXCOORD, static_cast<BYTE>(i)) + ";\n";
    s += "out vec4 " + VaryingName(D3DDECLUSAGE_TEXCOORD, static_cast<BYTE>(i)) + ";\n";
  }
  s += "uniform mat4 worldViewProjection;\nuniform mat4 worldView;\nuniform vec3 fogParams;\n";
  if (key.clipPlanes != 0 && !key.pretransformed) s += "uniform mat4 world;\nuniform vec4 clipPlanes[6];\n";
  const bool lit = key.lighting && !key.pretransformed;
  if (lit) {
    s += kLightingGlsl;
    // Lighting produces a specular colour even when the vertices have none. Declaring it only when
    // key.specular is false avoids a second declaration of the same varying.
    if (!key.specular) s += "out vec4 " + VaryingName(D3DDECLUSAGE_COLOR, 1) + ";\n";
  }
  // InputsOf applies the same condition. The attribute is left out when nothing reads it, even if
  // the vertices contain normals.
  const bool normals = key.normals && ReadsNormals(key);
  if (normals) s += "in vec4 " + VertexInputName(D3DDECLUSAGE_NORMAL, 0) + ";\nuniform mat3 normalMatrix;\n";
  s += kSphereMapGlsl;
  bool ownCoordinates = false;
  for (int i = 0; i < kFixedStageCount && key.stages[static_cast<std::size_t>(i)].colorOp != D3DTOP_DISABLE; ++i)
    if (StageCoordinatesOwn(key, key.stages[static_cast<std::size_t>(i)])) {
      s += "out vec4 " + StageCoordinate(i) + ";\n";
      ownCoordinates = true;
    }
  // One coordinate of its own is enough to declare the array, since StageCoordinateCode may index
  // it for any such stage.
  if (ownCoordinates) s += "uniform mat4 textureMatrices[8];\n";
  if (key.fogMode != D3DFOG_NONE) s += "out float dx_fog;\n";
  // Must follow the declaration of fogParams above.
  s += FogFunction();
  s += "void main() {\n";
  // Has to come first in main: both the stage coordinates and the lighting below read dx_normal.
  if (normals) s += NormalCode(key);
  // Without a colour in the vertices, diffuse is opaque white.
  s += "  " + VaryingName(D3DDECLUSAGE_COLOR, 0) + " = " +
       (key.diffuse ? VertexInputName(D3DDECLUSAGE_COLOR, 0) : std::string("vec4(1.0)")) + ";\n";
  // This copy and the diffuse one above are provisional for lit vertices, as LightingCode assigns
  // both varyings again later in main.
  if (key.specular) s += "  " + VaryingName(D3DDECLUSAGE_COLOR, 1) + " = " + VertexInputName(D3DDECLUSAGE_COLOR, 1) + ";\n";
  for (int i = 0; i < 8; ++i) {
    if (key.texCoordSizes[i] == 0) continue;
    s += "  " + VaryingName(D3DDECLUSAGE_TEXCOORD, static_cast<BYTE>(i)) + " = " +
         VertexInputName(D3DDECLUSAGE_TEXCOORD, static_cast<BYTE>(i)) + ";\n";
  }
  for (int i = 0; i < kFixedStageCount && key.stages[static_cast<std::size_t>(i)].colorOp != D3DTOP_DISABLE; ++i)
    if (StageCoordinatesOwn(key, key.stages[static_cast<std::size_t>(i)])) s += StageCoordinateCode(key, i, position);
  if (key.pretransformed) {
    // Screen pixels to Direct3D's clip space; w = 1 / rhw keeps the
    // interpolation perspective-correct.
    s += "  vec4 p = " + position + ";\n";
    // The fourth component is 1 / w, so 0.5 gives w = 2. Zero has no reciprocal and is treated as
    // w = 1.
    s += "  float w = p.w != 0.0 ? 1.0 / p.w : 1.0;\n";
    // Maps the viewport to -1..1: with x = 100 and width 200, pixel 150 gives 50 / 200 * 2 - 1 =
    // -0.5. The y axis is flipped because screen rows count downwards.
    s += "  vec2 ndc = vec2((p.x - dx_viewport.x) / dx_viewport.z * 2.0 - 1.0,\n";
    s += "                  1.0 - (p.y - dx_viewport.y) / dx_viewport.w * 2.0);\n";
    // GL divides by w after the vertex stage, so x, y and z are multiplied by it here and come out
    // of the division unchanged.
    s += "  gl_Position = dx_ToTarget(vec4(ndc * w, p.z * w, w));\n";
    // Table fog reads the depth; vertex fog of pre-transformed vertices is
    // the specular colour's alpha.
    if (key.fogMode != D3DFOG_NONE)
      s += key.fogTable ? "  dx_fog = p.z;\n"
                        : std::string("  dx_fog = ") + (key.specular ? VertexInputName(D3DDECLUSAGE_COLOR, 1) + ".a" : "1.0") +
                              ";\n";
  } else {
    // Direct3D's matrix bytes are its rows: as a GLSL matrix they are the
    // columns, so M * v is Direct3D's v * M.
    s += "  vec4 clip = worldViewProjection * vec4(" + position + ".xyz, 1.0);\n";
    s += "  gl_Position = dx_ToTarget(clip);\n";
    if (key.clipPlanes != 0) {
      s += "  vec4 worldPosition = world * vec4(" + position + ".xyz, 1.0);\n";
      // Only planes whose bit is set get a distance. GL leaves a distance undefined if it is
      // enabled but not written, so the mask that draws use has to agree with these bits.
      for (int i = 0; i < 6; ++i)
        if (key.clipPlanes & (1 << i))
          s += "  gl_ClipDistance[" + std::to_string(i) + "] = dot(clipPlanes[" + std::to_string(i) + "], worldPosition);\n";
    }
    // Must follow the plain colour copies above, which would otherwise overwrite the lit colours.
    if (lit) s += LightingCode(key, position);
    if (key.fogMode != D3DFOG_NONE) {
      // Table fog sends depth and leaves the factor to the fragment program; vertex fog evaluates
      // the factor here from camera-space z and interpolates it. FragmentSource must make the same
      // choice from key.fogTable.
      s += key.fogTable ? "  dx_fog = clip.w != 0.0 ? clip.z / clip.w : clip.z;\n"
                        : "  dx_fog = dx_FogFactor((worldView * vec4(" + position + ".xyz, 1.0)).z, " +
                              std::to_string(key.fogMode) + ");\n";
    }
  }
  s += "}\n";
  return s;
}

// Writes the texture stages as straight-line code over the locals `current`, `temp` and `texel`,
// one sample and one assignment per active stage. Specular, fog and the alpha test follow in that
// order.
std::string FragmentSource(const FixedFunctionKey& key) {
  std::string s = "#version 330 core\n";
  s += "in vec4 " + VaryingName(D3DDECLUSAGE_COLOR, 0) + ";\n";
  // Repeats the vertex side's rule for COLOR1, present in the vertices or produced by lighting.
  // Reading a varying the vertex program does not declare would make the link fail.
  const bool specularVarying = key.specular || (key.lighting && !key.pretransformed);
  if (specularVarying) s += "in vec4 " + VaryingName(D3DDECLUSAGE_COLOR, 1) + ";\n";
  for (int i = 0; i < 8; ++i)
    if (key.texCoordSizes[i] != 0) s += "in vec4 " + VaryingName(D3DDECLUSAGE_TEXCOORD, static_cast<BYTE>(i)) + ";\n";
  for (int i = 0; i < kFixedStageCount && key.stages[static_cast<std::size_t>(i)].colorOp != D3DTOP_DISABLE; ++i)
    if (StageCoordinatesOwn(key, key.stages[static_cast<std::size_t>(i)])) s += "in vec4 " + StageCoordinate(i) + ";\n";
  // All eight samplers are declared whatever the key uses. Their names must match those in
  // FixedSamplers.
  for (int i = 0; i < kFixedStageCount; ++i) s += "uniform sampler2D stage" + Index(i) + ";\n";
  s += "uniform vec4 textureFactor;\nuniform vec4 stageConstant[8];\nuniform float alphaReference;\n";
  s += "uniform vec4 fogColor;\nuniform vec3 fogParams;\n";
  if (key.fogMode != D3DFOG_NONE) s += "in float dx_fog;\n";
  s += FogFunction();
  s += "out vec4 color;\nvoid main() {\n";
  s += "  vec4 diffuse = " + VaryingName(D3DDECLUSAGE_COLOR, 0) + ";\n";
  // Without a specular colour in the vertices, specular is 0.
  s += std::string("  vec4 specular = ") + (specularVarying ? VaryingName(D3DDECLUSAGE_COLOR, 1) : "vec4(0.0)") + ";\n";
  // `current` starts as diffuse, so a program with no active stage outputs the vertex colour.
  // `temp` holds zero until a stage writes it.
  s += "  vec4 current = diffuse;\n  vec4 temp = vec4(0.0);\n  vec4 texel = vec4(0.0, 0.0, 0.0, 1.0);\n";
  for (int stage = 0; stage < kFixedStageCount; ++stage) {
    const FixedStage& st = key.stages[static_cast<std::size_t>(stage)];
    // Ends the cascade at the same stage as the loops that declare the coordinate varyings.
    if (st.colorOp == D3DTOP_DISABLE) break;
    const int set = static_cast<int>(st.texCoordIndex & 0xFFFF);
    if (StageCoordinatesOwn(key, st)) {
      s += "  texel = texture(stage" + Index(stage) + ", " + StageLookup(st, stage) + ");\n";
    } else if (st.textureBound) {
      // A coordinate set the vertices lack reads as 0.
      const bool present = set < 8 && key.texCoordSizes[set] != 0;
      s += "  texel = texture(stage" + Index(stage) + ", " +
           (present ? VaryingName(D3DDECLUSAGE_TEXCOORD, static_cast<BYTE>(set)) + ".xy" : std::string("vec2(0.0)")) +
           ");\n";
    } else {
      // The assignment is needed because `texel` would otherwise still hold the previous stage's
      // sample.
      s += "  texel = vec4(0.0, 0.0, 0.0, 1.0);\n";  // what an empty stage samples
    }
    // Both expressions are evaluated as vec4; the assignment below keeps rgb from this one and
    // alpha from the other.
    const std::string colour = Operation(st.colorOp, Argument(st.colorArg1, stage), Argument(st.colorArg2, stage),
                                         Argument(st.colorArg0, stage));
    // DOTPRODUCT3 in the colour operation goes to alpha as well.
    const std::string alpha = st.colorOp == D3DTOP_DOTPRODUCT3 ? colour
                              : st.alphaOp == D3DTOP_DISABLE
                                  ? "current"
                                  : Operation(st.alphaOp, Argument(st.alphaArg1, stage), Argument(st.alphaArg2, stage),
                                              Argument(st.alphaArg0, stage));
    // A stage that writes `temp` leaves `current` as it was for the next stage.
    const char* result = (st.resultArg & D3DTA_SELECTMASK) == D3DTA_TEMP ? "temp" : "current";
    // Each stage is clamped before the next one reads it: MODULATE2X of 0.8 and 0.9 gives 1.44 and
    // is stored as 1. The parentheses make `.rgb` and `.a` apply to the whole expression rather
    // than to its last operand.
    s += std::string("  ") + result + " = clamp(vec4((" + colour + ").rgb, (" + alpha + ").a), 0.0, 1.0);\n";
  }
  // Added after the last stage and before fog, so that highlights fade into the fog as well.
  if (key.specularEnable) s += "  current.rgb = clamp(current.rgb + specular.rgb, 0.0, 1.0);\n";
  if (key.fogMode != D3DFOG_NONE) {
    s += key.fogTable ? "  float fog = dx_FogFactor(dx_fog, " + std::to_string(key.fogMode) + ");\n"
                      : "  float fog = clamp(dx_fog, 0.0, 1.0);\n";
    // A factor of 1 keeps the fragment and 0 gives pure fog colour. Alpha is untouched, so the
    // test below sees the value left by the stages.
    s += "  current.rgb = mix(fogColor.rgb, current.rgb, fog);\n";
  }
  if (key.alphaTest) s += AlphaTest(key.alphaFunc);
  s += "  color = current;\n}\n";
  return s;
}

// Lists the attributes of the generated vertex program with the semantics they come from. Its
// conditions must stay in step with the `in` declarations in VertexSource.
std::vector<ShaderInput> InputsOf(const FixedFunctionKey& key) {
  std::vector<ShaderInput> inputs;
  const BYTE position = key.pretransformed ? D3DDECLUSAGE_POSITIONT : D3DDECLUSAGE_POSITION;
  inputs.push_back({position, 0, VertexInputName(position, 0)});
  if (key.diffuse) inputs.push_back({D3DDECLUSAGE_COLOR, 0, VertexInputName(D3DDECLUSAGE_COLOR, 0)});
  if (key.specular) inputs.push_back({D3DDECLUSAGE_COLOR, 1, VertexInputName(D3DDECLUSAGE_COLOR, 1)});
  if (key.normals && ReadsNormals(key)) inputs.push_back({D3DDECLUSAGE_NORMAL, 0, VertexInputName(D3DDECLUSAGE_NORMAL, 0)});
  for (BYTE i = 0; i < 8; ++i)
    if (key.texCoordSizes[i] != 0) inputs.push_back({D3DDECLUSAGE_TEXCOORD, i, VertexInputName(D3DDECLUSAGE_TEXCOORD, i)});
  return inputs;
}

bool KeySupported(const FixedFunctionKey& key) {
  // Stages after the first disabled one are not checked, as no code is generated for them. An
  // alpha operation of D3DTOP_DISABLE is accepted and keeps the current alpha.
  for (const FixedStage& stage : key.stages) {
    if (stage.colorOp == D3DTOP_DISABLE) break;
    if (!StageOperationSupported(stage.colorOp) || !StageOperationSupported(stage.alphaOp)) return false;
  }
  return true;
}

}  // namespace

// Everything but the bump-mapping operations, which need a texture
// format of signed offsets this platform does not offer.
bool StageOperationSupported(DWORD op) {
  // The range also rejects 0 and values above D3DTOP_LERP, the last operation Operation handles.
  return op >= D3DTOP_DISABLE && op <= D3DTOP_LERP && op != D3DTOP_BUMPENVMAP && op != D3DTOP_BUMPENVMAPLUMINANCE;
}

bool ReadsNormals(const FixedFunctionKey& key) {
  return !key.pretransformed && (key.lighting || GeneratesFromNormals(key));
}

void DerivedTransforms::Update(const D3DMATRIX& world, const D3DMATRIX& view, const D3DMATRIX& projection) {
  // worldView must be computed first, since both the full product and the normal matrix below are
  // built from it.
  worldView = Multiply(world, view);
  worldViewProjection = Multiply(worldView, projection);
  // The inverse transpose is the cofactor matrix over the determinant.
  const auto& a = worldView.m;
  // For a scale of (2, 1, 1) the cofactors are diag(1, 2, 2) and the determinant is 2, giving
  // diag(0.5, 1, 1), which is the inverse transpose. The translation row takes no part, as normals
  // are directions.
  const float cofactors[3][3] = {
      {a[1][1] * a[2][2] - a[1][2] * a[2][1], a[1][2] * a[2][0] - a[1][0] * a[2][2], a[1][0] * a[2][1] - a[1][1] * a[2][0]},
      {a[0][2] * a[2][1] - a[0][1] * a[2][2], a[0][0] * a[2][2] - a[0][2] * a[2][0], a[0][1] * a[2][0] - a[0][0] * a[2][1]},
      {a[0][1] * a[1][2] - a[0][2] * a[1][1], a[0][2] * a[1][0] - a[0][0] * a[1][2], a[0][0] * a[1][1] - a[0][1] * a[1][0]}};
  // Expands along the first row, reusing the cofactors already computed.
  const float determinant = a[0][0] * cofactors[0][0] + a[0][1] * cofactors[0][1] + a[0][2] * cofactors[0][2];
  // A flattening matrix has no inverse: its cofactors still give the
  // directions normals keep.
  const float scale = determinant != 0.0f ? 1.0f / determinant : 1.0f;
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 3; ++column) normalMatrix[static_cast<std::size_t>(row * 3 + column)] = cofactors[row][column] * scale;
}

void DescribeInputs(const GlDeclaration& declaration, FixedFunctionKey* key) {
  key->pretransformed = declaration.pretransformed;
  key->diffuse = declaration.Find(D3DDECLUSAGE_COLOR, 0) != nullptr;
  key->specular = declaration.Find(D3DDECLUSAGE_COLOR, 1) != nullptr;
  key->normals = declaration.Find(D3DDECLUSAGE_NORMAL, 0) != nullptr;
  for (BYTE i = 0; i < 8; ++i) {
    const D3DVERTEXELEMENT9* element = declaration.Find(D3DDECLUSAGE_TEXCOORD, i);
    // A set that is present gets at least 1, because 0 in texCoordSizes means the set is absent.
    key->texCoordSizes[i] = element != nullptr ? static_cast<BYTE>(std::max(DeclTypeSize(element->Type) / 4, 1u)) : 0;
  }
}

// The list position is also the texture unit: sampler `stageN` reads unit N.
std::vector<ShaderSampler> FixedSamplers() {
  std::vector<ShaderSampler> samplers;
  for (UINT i = 0; i < kFixedStageCount; ++i) samplers.push_back({"stage" + Index(static_cast<int>(i)), i, SamplerKind::Texture2D});
  return samplers;
}

// Returns a pointer into the cache, or null. The search is linear and compares complete keys, so a
// state that does not affect the program should be normalised before it goes into the key, or it
// creates duplicate programs.
FixedFunctionProgram* FixedFunctionCache::Find(const FixedFunctionKey& key) {
  for (Entry& entry : entries_) {
    // Programs with a converted half live in the same list and can have an equal key, so they must
    // be skipped.
    if (entry.shader == kNoResource && entry.key == key) return &entry.program;
  }
  // Failed keys are remembered so that a draw repeated every frame does not generate and link the
  // same source again.
  if (std::find(failed_.begin(), failed_.end(), key) != failed_.end()) return nullptr;
  if (!KeySupported(key)) {
    failed_.push_back(key);
    return nullptr;
  }
  // Generated for the key, compiled only if no cached binary stands in.
  const std::string vertexSource = VertexSource(key), fragmentSource = FragmentSource(key);
  GLuint vertex = 0, fragment = 0;
  FixedFunctionProgram* made = Link(key, {GL_VERTEX_SHADER, &vertexSource, &vertex},
                                    {GL_FRAGMENT_SHADER, &fragmentSource, &fragment}, InputsOf(key), FixedSamplers(),
                                    kNoResource, ShaderStage::Vertex);
  // GL ignores the name 0, so this also covers shaders that were never compiled. A shader still
  // attached to a program is only freed once that program lets go of it.
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  if (made == nullptr) failed_.push_back(key);
  return made;
}

// Pairs a converted shader with generated source for the opposite stage. The shader's id and stage
// are part of the match, so one key can have a separate program for each converted shader.
FixedFunctionProgram* FixedFunctionCache::FindWithShader(const FixedFunctionKey& key, ShaderStage stage,
                                                               GLuint* shader, ResourceId shaderId,
                                                               const ConvertedShader& converted) {
  for (Entry& entry : entries_) {
    if (entry.shader == shaderId && entry.stage == stage && entry.key == key) return &entry.program;
  }
  if (!KeySupported(key)) return nullptr;
  const bool vertexShader = stage == ShaderStage::Vertex;
  // `stage` names the converted half, so a converted vertex shader needs a generated fragment
  // program and the other way round.
  const std::string fixedSource = vertexShader ? FragmentSource(key) : VertexSource(key);
  GLuint fixed = 0;
  // A converted vertex shader writes the clip distances in its clipping
  // variant only, compiled for this link (key.clipPlanes: all or none).
  const bool clipping = vertexShader && key.clipPlanes != 0;
  // The string has to outlive the Link call, because the stage description below holds only its
  // address.
  const std::string clippingGlsl = clipping ? ClippingVariant(converted.glsl) : std::string();
  // The clipping variant gets an object of its own, so the caller's `*shader` keeps standing for
  // the plain source and can be reused for other links.
  GLuint clippingObject = 0;
  const ProgramStage convertedStage{vertexShader ? GLenum{GL_VERTEX_SHADER} : GLenum{GL_FRAGMENT_SHADER},
                                   clipping ? &clippingGlsl : &converted.glsl, clipping ? &clippingObject : shader};
  const ProgramStage fixedStage{vertexShader ? GLenum{GL_FRAGMENT_SHADER} : GLenum{GL_VERTEX_SHADER}, &fixedSource,
                                &fixed};
  std::vector<ShaderSampler> samplers = converted.samplers;
  // The generated fragment program samples the eight fixed stages, so their samplers join those of
  // the vertex shader. With a converted pixel shader its own list is complete, as the generated
  // vertex program has no samplers.
  if (vertexShader) {
    const std::vector<ShaderSampler> stages = FixedSamplers();
    samplers.insert(samplers.end(), stages.begin(), stages.end());
  }
  FixedFunctionProgram* made =
      Link(key, vertexShader ? convertedStage : fixedStage, vertexShader ? fixedStage : convertedStage,
           vertexShader ? converted.inputs : InputsOf(key), std::move(samplers), shaderId, stage);
  // Only objects created for this link are deleted; the caller's `*shader` is left to its owner.
  glDeleteShader(fixed);
  glDeleteShader(clippingObject);
  return made;
}

// Links the two stages, looks up the uniforms and appends the entry. On failure it logs the error,
// returns null and adds nothing to the cache; remembering the failure is up to the caller.
FixedFunctionProgram* FixedFunctionCache::Link(const FixedFunctionKey& key, ProgramStage vertex, ProgramStage fragment,
                                                     const std::vector<ShaderInput>& inputs,
                                                     std::vector<ShaderSampler> samplers, ResourceId shaderId,
                                                     ShaderStage stage) {
  std::string error;
  FixedFunctionProgram made;
  if (!LinkProgram(vertex, fragment, inputs, samplers, &made.linked, &error)) {
    std::fprintf(stderr, "gl driver: fixed function: %s\n", error.c_str());
    return nullptr;
  }
  const GLuint program = made.linked.program;
  // A uniform that this shape does not declare, or that the GLSL compiler removed, gives -1, which
  // GL's uniform calls ignore. No lookup here therefore depends on the key.
  made.worldViewProjection = glGetUniformLocation(program, "worldViewProjection");
  made.textureFactor = glGetUniformLocation(program, "textureFactor");
  made.alphaReference = glGetUniformLocation(program, "alphaReference");
  made.stageConstants = glGetUniformLocation(program, "stageConstant");
  made.worldView = glGetUniformLocation(program, "worldView");
  made.normalMatrix = glGetUniformLocation(program, "normalMatrix");
  made.fogColor = glGetUniformLocation(program, "fogColor");
  made.fogParams = glGetUniformLocation(program, "fogParams");
  made.material = glGetUniformLocation(program, "material");
  made.globalAmbient = glGetUniformLocation(program, "globalAmbient");
  made.lights = glGetUniformLocation(program, "lights");
  made.world = glGetUniformLocation(program, "world");
  made.textureMatrices = glGetUniformLocation(program, "textureMatrices");
  made.clipPlanes = glGetUniformLocation(program, "clipPlanes");
  // A converted vertex shader writes no clip distances.
  if (stage != ShaderStage::Vertex || shaderId == kNoResource) made.clipPlaneMask = key.pretransformed ? 0 : key.clipPlanes;
  // Appending to a deque does not move its elements, so program pointers handed out earlier stay
  // valid.
  entries_.push_back({key, made, shaderId, stage});
  return &entries_.back().program;
}

// Erasing from a deque can invalidate pointers to the remaining entries as well, so callers must
// look their programs up again after this call.
void FixedFunctionCache::ForgetShader(ResourceId shaderId, std::vector<unsigned>* serials) {
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (it->shader == shaderId) {
      // The serial is read before the entry is erased, and is appended to whatever the list
      // already holds.
      serials->push_back(it->program.linked.serial);
      glDeleteProgram(it->program.linked.program);
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
}

// Invalidates every pointer returned so far. Clearing the failed keys too means they are tried
// afresh if the cache is used again.
void FixedFunctionCache::Release() {
  for (Entry& entry : entries_) glDeleteProgram(entry.program.linked.program);
  entries_.clear();
  failed_.clear();
}

}  // namespace platform::d3d9::gl
