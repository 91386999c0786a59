#include "platform/backends/sdl_gl/d3d/gl_fixed_function.h"

#include "platform/backends/sdl_gl/gl_program.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace platform::d3d9::gl {
namespace {

int TexCoordSets(DWORD fvf) { return static_cast<int>((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT); }

std::string Argument(DWORD arg, int stage) {
  std::string value;
  switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE: value = "diffuse"; break;
    case D3DTA_CURRENT: value = stage == 0 ? "diffuse" : "current"; break;
    case D3DTA_TEXTURE: value = "texel"; break;
    case D3DTA_TFACTOR: value = "textureFactor"; break;
    default: value = "vec4(1.0)"; break;  // specular and temp registers are not kept
  }
  if ((arg & D3DTA_ALPHAREPLICATE) != 0) value = "vec4((" + value + ").a)";
  if ((arg & D3DTA_COMPLEMENT) != 0) value = "(vec4(1.0) - " + value + ")";
  return value;
}

std::string Operation(DWORD op, const std::string& a, const std::string& b) {
  switch (op) {
    case D3DTOP_SELECTARG1: return a;
    case D3DTOP_SELECTARG2: return b;
    case D3DTOP_MODULATE: return a + " * " + b;
    case D3DTOP_MODULATE2X: return "2.0 * " + a + " * " + b;
    case D3DTOP_MODULATE4X: return "4.0 * " + a + " * " + b;
    case D3DTOP_ADD: return a + " + " + b;
    case D3DTOP_ADDSIGNED: return a + " + " + b + " - vec4(0.5)";
    case D3DTOP_SUBTRACT: return a + " - " + b;
    case D3DTOP_BLENDDIFFUSEALPHA: return "mix(" + b + ", " + a + ", diffuse.a)";
    case D3DTOP_BLENDTEXTUREALPHA: return "mix(" + b + ", " + a + ", texel.a)";
    case D3DTOP_BLENDCURRENTALPHA: return "mix(" + b + ", " + a + ", current.a)";
    default: return a;
  }
}

// The alpha test as a statement that discards failing fragments.
std::string AlphaTest(DWORD func) {
  static constexpr const char* kPassing[] = {"", "", "<", "==", "<=", ">", "!=", ">="};
  if (func == D3DCMP_NEVER) return "  discard;\n";
  if (func == 0 || func >= std::size(kPassing)) return "";  // ALWAYS
  return std::string("  if (!(current.a ") + kPassing[func] + " alphaReference)) discard;\n";
}

std::string VertexSource(const FixedFunctionKey& key) {
  const bool pretransformed = (key.fvf & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW;
  std::string s = "#version 330 core\n";
  s += "layout(location = 0) in vec4 inPosition;\n";
  s += "layout(location = 1) in vec4 inDiffuse;\n";
  for (int i = 0; i < TexCoordSets(key.fvf); ++i) {
    s += "layout(location = " + std::to_string(kTexCoordLocation + i) + ") in vec4 inTexCoord" + std::to_string(i) + ";\n";
    s += "out vec4 texCoord" + std::to_string(i) + ";\n";
  }
  s += "uniform vec4 viewport;\nuniform mat4 worldViewProjection;\nout vec4 diffuse;\nvoid main() {\n";
  s += "  diffuse = inDiffuse;\n";
  for (int i = 0; i < TexCoordSets(key.fvf); ++i) s += "  texCoord" + std::to_string(i) + " = inTexCoord" + std::to_string(i) + ";\n";
  if (pretransformed) {
    // Pixel coordinates with centres on integers (Direct3D 9), rows top
    // first as the targets store them; w = 1 / rhw keeps interpolation
    // perspective-correct.
    s += "  float w = inPosition.w != 0.0 ? 1.0 / inPosition.w : 1.0;\n";
    s += "  vec2 ndc = (inPosition.xy + 0.5 - viewport.xy) / viewport.zw * 2.0 - 1.0;\n";
    s += "  gl_Position = vec4(ndc * w, (inPosition.z * 2.0 - 1.0) * w, w);\n";
  } else {
    // Direct3D's matrix bytes are its rows: as a GLSL matrix they are the
    // columns, so M * v is Direct3D's v * M. Then y flips (rows top first),
    // depth goes from [0, w] to [-w, w] and the half-pixel offset moves
    // pixel centres onto integers.
    s += "  vec4 clip = worldViewProjection * vec4(inPosition.xyz, 1.0);\n";
    s += "  gl_Position = vec4(clip.x + clip.w / viewport.z, -clip.y + clip.w / viewport.w, 2.0 * clip.z - clip.w, clip.w);\n";
  }
  s += "}\n";
  return s;
}

std::string FragmentSource(const FixedFunctionKey& key) {
  std::string s = "#version 330 core\nin vec4 diffuse;\n";
  const int sets = TexCoordSets(key.fvf);
  for (int i = 0; i < sets; ++i) s += "in vec4 texCoord" + std::to_string(i) + ";\n";
  for (int i = 0; i < kFixedStageCount; ++i) s += "uniform sampler2D stage" + std::to_string(i) + ";\n";
  s += "uniform vec4 textureFactor;\nuniform float alphaReference;\nout vec4 color;\nvoid main() {\n";
  s += "  vec4 current = diffuse;\n  vec4 texel = vec4(0.0, 0.0, 0.0, 1.0);\n";
  for (int stage = 0; stage < kFixedStageCount; ++stage) {
    const FixedStage& st = key.stages[static_cast<std::size_t>(stage)];
    if (st.colorOp == D3DTOP_DISABLE) break;
    const std::string n = std::to_string(stage);
    const int set = static_cast<int>(st.texCoordIndex & 0xFFFF);
    if (st.textureBound && set < sets) {
      s += "  texel = texture(stage" + n + ", texCoord" + std::to_string(set) + ".xy);\n";
    } else {
      s += "  texel = vec4(0.0, 0.0, 0.0, 1.0);\n";  // what an empty stage samples
    }
    const std::string colour = Operation(st.colorOp, Argument(st.colorArg1, stage), Argument(st.colorArg2, stage));
    const std::string alpha = st.alphaOp == D3DTOP_DISABLE
                                  ? "current"
                                  : Operation(st.alphaOp, Argument(st.alphaArg1, stage), Argument(st.alphaArg2, stage));
    s += "  current = clamp(vec4((" + colour + ").rgb, (" + alpha + ").a), 0.0, 1.0);\n";
  }
  if (key.alphaTest) s += AlphaTest(key.alphaFunc);
  s += "  color = current;\n}\n";
  return s;
}

bool KeySupported(const FixedFunctionKey& key) {
  const DWORD position = key.fvf & D3DFVF_POSITION_MASK;
  if (position != D3DFVF_XYZRHW && position != D3DFVF_XYZ) return false;
  for (const FixedStage& stage : key.stages) {
    if (stage.colorOp == D3DTOP_DISABLE) break;
    if (!StageOperationSupported(stage.colorOp) || !StageOperationSupported(stage.alphaOp)) return false;
  }
  return true;
}

}  // namespace

bool StageOperationSupported(DWORD op) {
  switch (op) {
    case D3DTOP_DISABLE: case D3DTOP_SELECTARG1: case D3DTOP_SELECTARG2: case D3DTOP_MODULATE:
    case D3DTOP_MODULATE2X: case D3DTOP_MODULATE4X: case D3DTOP_ADD: case D3DTOP_ADDSIGNED: case D3DTOP_SUBTRACT:
    case D3DTOP_BLENDDIFFUSEALPHA: case D3DTOP_BLENDTEXTUREALPHA: case D3DTOP_BLENDCURRENTALPHA:
      return true;
    default:
      return false;
  }
}

const FixedFunctionProgram* FixedFunctionCache::Find(const FixedFunctionKey& key) {
  for (const Entry& entry : entries_) {
    if (entry.key == key) return &entry.program;
  }
  if (std::find(failed_.begin(), failed_.end(), key) != failed_.end()) return nullptr;
  const GLuint program = KeySupported(key) ? host::sdl::BuildGlProgram(VertexSource(key).c_str(),
                                                                        FragmentSource(key).c_str(),
                                                                        "gl driver: fixed function")
                                            : 0;
  if (program == 0) {
    failed_.push_back(key);
    return nullptr;
  }
  FixedFunctionProgram made;
  made.program = program;
  made.viewport = glGetUniformLocation(program, "viewport");
  made.worldViewProjection = glGetUniformLocation(program, "worldViewProjection");
  made.textureFactor = glGetUniformLocation(program, "textureFactor");
  made.alphaReference = glGetUniformLocation(program, "alphaReference");
  glUseProgram(program);
  for (int i = 0; i < kFixedStageCount; ++i) {
    glUniform1i(glGetUniformLocation(program, ("stage" + std::to_string(i)).c_str()), i);
  }
  entries_.push_back({key, made});
  return &entries_.back().program;
}

void FixedFunctionCache::Release() {
  for (Entry& entry : entries_) glDeleteProgram(entry.program.program);
  entries_.clear();
  failed_.clear();
}

}  // namespace platform::d3d9::gl
