/*
 * Turns a Direct3D 9 shader container into GLSL text plus the lists of inputs, outputs and
 * samplers that go with it. ConvertShader checks the container, hands token streams to
 * TranslateShaderTokens and takes SPIR-V through SPIRV-Cross. On the SPIR-V path ReadFacts runs
 * first, because names, stage links and the position are decided by semantic. Variables are
 * renamed before the compile; the text that comes out is then edited: its main is renamed,
 * WidenVaryings rewrites the varyings, and StageMain appends the main that GL runs. The dx_
 * prefixes are matched as text between these steps, so they must change together.
 */
#include "platform/backends/sdl_gl/d3d/gl_shader_convert.h"

#include <spirv_cross/spirv_cross_c.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <regex>

#include "platform/backends/sdl_gl/d3d/gl_asm_translate.h"
#include "platform/backends/sdl_gl/d3d/gl_conventions.h"
#include "platform/d3d9/shader_container.h"

namespace platform::d3d9::gl {
namespace {

constexpr DWORD kSpirvMagic = 0x07230203;
constexpr DWORD kOpDecorate = 71;
constexpr DWORD kOpDecorateString = 5632;
constexpr DWORD kOpVariable = 59;

struct SemanticEntry {
  const char* name;
  BYTE usage;
};
// A semantic matches by prefix and a purely numeric rest, so POSITIONT0 cannot fall to POSITION:
// the rest would be "T0". The order of the entries therefore does not matter.
constexpr SemanticEntry kSemantics[] = {
    {"POSITIONT", D3DDECLUSAGE_POSITIONT}, {"POSITION", D3DDECLUSAGE_POSITION},
    {"BLENDWEIGHT", D3DDECLUSAGE_BLENDWEIGHT}, {"BLENDINDICES", D3DDECLUSAGE_BLENDINDICES},
    {"NORMAL", D3DDECLUSAGE_NORMAL}, {"PSIZE", D3DDECLUSAGE_PSIZE}, {"TEXCOORD", D3DDECLUSAGE_TEXCOORD},
    {"TANGENT", D3DDECLUSAGE_TANGENT}, {"BINORMAL", D3DDECLUSAGE_BINORMAL},
    {"TESSFACTOR", D3DDECLUSAGE_TESSFACTOR}, {"COLOR", D3DDECLUSAGE_COLOR}, {"FOG", D3DDECLUSAGE_FOG},
    {"DEPTH", D3DDECLUSAGE_DEPTH}, {"SAMPLE", D3DDECLUSAGE_SAMPLE},
};
// Names by usage for GLSL identifiers, indexed by D3DDECLUSAGE.
constexpr const char* kUsageNames[] = {"POSITION", "BLENDWEIGHT", "BLENDINDICES", "NORMAL", "PSIZE",
                                       "TEXCOORD", "TANGENT", "BINORMAL", "TESSFACTOR", "POSITIONT",
                                       "COLOR", "FOG", "DEPTH", "SAMPLE"};
// The usage value is the index into the table, so a missing entry would shift or overrun the
// lookups. The assert checks the length only; the order has to be kept by hand.
static_assert(std::size(kUsageNames) == D3DDECLUSAGE_SAMPLE + 1);

// std::toupper is undefined for negative values other than EOF, hence the step through unsigned
// char for bytes above 127.
std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// What a light pass over the SPIR-V tells: each variable's semantic and
// storage class, and where its Location decoration sits.
struct SpirvFacts {
  std::map<DWORD, std::string> semantics;   // id -> upper-case semantic
  std::map<DWORD, DWORD> storage;           // variable id -> storage class
  std::map<DWORD, size_t> locationWord;     // id -> index of its OpDecorate ... Location instruction
};

// Walks the instruction stream once and records word positions, so the facts hold only while no
// instruction is inserted or removed. On failure the facts may be partly filled and `error` is
// set.
bool ReadFacts(std::vector<DWORD>& spirv, SpirvFacts* facts, std::string* error) {
  if (spirv.size() < 5 || spirv[0] != kSpirvMagic) {
    *error = "the payload is not SPIR-V";
    return false;
  }
  // The first five words are the module header; instructions follow. The low half of an
  // instruction's first word is the opcode and the high half its length in words: 0x00040047 is
  // opcode 71 (OpDecorate), four words long.
  for (size_t i = 5; i < spirv.size();) {
    const DWORD opcode = spirv[i] & 0xFFFF;
    const DWORD count = spirv[i] >> 16;
    // A zero length would keep the loop on the same word for ever, and a length past the end would
    // let the reads below leave the vector.
    if (count == 0 || i + count > spirv.size()) {
      *error = "the SPIR-V ends inside an instruction";
      return false;
    }
    if (opcode == kOpDecorateString && count >= 4 && spirv[i + 2] == SpvDecorationHlslSemanticGOOGLE) {
      const char* text = reinterpret_cast<const char*>(&spirv[i + 3]);
      // The text starts at the fourth word and fills the rest of the instruction, padded with
      // zeros. The limit keeps the read inside the instruction even when no terminator is there: a
      // count of 6 gives at most 12 bytes.
      const size_t limit = (count - 3) * sizeof(DWORD);
      facts->semantics[spirv[i + 1]] = Upper(std::string(text, strnlen(text, limit)));
    } else if (opcode == kOpDecorate && count == 4 && spirv[i + 2] == SpvDecorationLocation) {
      // Exactly four words: opcode, target id, decoration, location number. MakePositionBuiltIn
      // relies on this when it writes to the third and fourth word.
      facts->locationWord[spirv[i + 1]] = i;
    } else if (opcode == kOpVariable && count >= 4) {
      // The words are result type, result id and storage class; an optional initializer may make
      // the instruction longer, so the count is a minimum.
      facts->storage[spirv[i + 2]] = spirv[i + 3];
    }
    i += count;
  }
  return true;
}

// Expects upper-case text, which ReadFacts provides. Only index 0 is the position: POSITION1 is
// not matched here and crosses as the ordinary varying dx_v_POSITION1.
bool IsPositionSemantic(const std::string& semantic) {
  return semantic == "POSITION" || semantic == "POSITION0" || semantic == "SV_POSITION";
}

// A vertex output named POSITION is an ordinary Location output in the
// DX9 mode of the HLSL front end; make it the position built-in. Both
// decorations take one operand, so the instruction keeps its length.
void MakePositionBuiltIn(std::vector<DWORD>& spirv, const SpirvFacts& facts) {
  for (const auto& [id, semantic] : facts.semantics) {
    auto storage = facts.storage.find(id);
    auto location = facts.locationWord.find(id);
    // The storage class matters because a vertex input may carry POSITION too, and that one must
    // stay an ordinary attribute.
    if (!IsPositionSemantic(semantic) || storage == facts.storage.end() || storage->second != SpvStorageClassOutput ||
        location == facts.locationWord.end())
      continue;
    spirv[location->second + 2] = SpvDecorationBuiltIn;
    spirv[location->second + 3] = SpvBuiltInPosition;
  }
}

// The stage's own name of a varying; the interface between stages is the
// vec4 of VaryingName (WidenVaryings).
std::string ShaderVaryingName(BYTE usage, BYTE usageIndex) {
  // Drops the five characters of "dx_v_" and puts the private prefix in front: dx_v_TEXCOORD0
  // becomes dx_s_TEXCOORD0. WidenVaryings finds the declarations by that prefix.
  return "dx_s_" + VaryingName(usage, usageIndex).substr(5);
}

// Direct3D links a float2 output to a float4 input of the same semantic
// (the missing components read 0, w 1); GL links only equal types. Every
// varying crosses as a vec4: the shader keeps its own variable, copied
// into the vec4 after its main (vertex) or out of it before (pixel).
// Returns the copies for the new main.
std::string WidenVaryings(std::string& glsl, bool vertex) {
  // Matches a whole declaration line, with optional lower-case qualifiers such as "flat " in the
  // first group. A layout(...) prefix would not match, which is one reason ConvertShader removes
  // the Location decorations first.
  static const std::regex outputs(R"(^((?:[a-z]+ )*)out (float|vec2|vec3|vec4) dx_s_(\w+);$)", std::regex::multiline);
  static const std::regex inputs(R"(^((?:[a-z]+ )*)in (float|vec2|vec3|vec4) dx_s_(\w+);$)", std::regex::multiline);
  const std::regex& declaration = vertex ? outputs : inputs;
  std::string copies;
  std::string result;
  // The iterators point into `glsl`, so the new text is built in `result` and swapped in only
  // after the loop; editing in place would invalidate them.
  auto begin = std::sregex_iterator(glsl.begin(), glsl.end(), declaration);
  size_t last = 0;
  for (auto it = begin; it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    const std::string qualifiers = m[1].str();
    const std::string type = m[2].str();
    const std::string own = "dx_s_" + m[3].str();
    const std::string shared = "dx_v_" + m[3].str();
    result += glsl.substr(last, static_cast<size_t>(m.position(0)) - last);
    // The shader's own variable becomes a plain global, and the qualifiers move to the vec4 that
    // really crosses the stages. "out vec2 dx_s_TEXCOORD0;" turns into "vec2 dx_s_TEXCOORD0;"
    // followed by "out vec4 dx_v_TEXCOORD0;".
    result += type + " " + own + ";\n" + qualifiers + (vertex ? "out" : "in") + " vec4 " + shared + ";";
    last = static_cast<size_t>(m.position(0) + m.length(0));
    if (vertex) {
      // Missing components are filled on the writing side: a vec2 holding (3, 4) crosses as (3, 4,
      // 0, 1), whatever width the pixel shader then reads.
      const std::string padded = type == "float" ? "vec4(" + own + ", 0.0, 0.0, 1.0)"
                                 : type == "vec2" ? "vec4(" + own + ", 0.0, 1.0)"
                                 : type == "vec3" ? "vec4(" + own + ", 1.0)"
                                                  : own;
      copies += "  " + shared + " = " + padded + ";\n";
    } else {
      const std::string part = type == "float" ? ".x" : type == "vec2" ? ".xy" : type == "vec3" ? ".xyz" : "";
      copies += "  " + own + " = " + shared + part + ";\n";
    }
  }
  result += glsl.substr(last);
  glsl = std::move(result);
  return copies;
}

// Everything SPIRV-Cross hands out here belongs to the context, so destroying it on each return
// path releases the compiler, the resource lists and the compiled source together.
struct Context {
  spvc_context context = nullptr;
  ~Context() {
    if (context != nullptr) spvc_context_destroy(context);
  }
};

std::string LastError(spvc_context context) {
  const char* text = spvc_context_get_last_error_string(context);
  return text != nullptr && *text != '\0' ? text : "SPIRV-Cross refused the shader";
}

// The call's result is not looked at: after a failure the list stays null and the count 0, so the
// callers' loops simply do not run.
const spvc_reflected_resource* Resources(spvc_resources resources, spvc_resource_type type, size_t* count) {
  const spvc_reflected_resource* list = nullptr;
  *count = 0;
  spvc_resources_get_resource_list_for_type(resources, type, &list, count);
  return list;
}

}  // namespace

// Ignores case, and writes the two results only when it returns true. TEXCOORD12 gives TEXCOORD
// and 12, COLOR gives index 0; TEXCOORD16 and SV_TARGET give false.
bool UsageOfSemantic(const std::string& semantic, BYTE* usage, BYTE* usageIndex) {
  const std::string upper = Upper(semantic);
  for (const SemanticEntry& entry : kSemantics) {
    const size_t length = std::strlen(entry.name);
    if (upper.compare(0, length, entry.name) != 0) continue;
    const std::string digits = upper.substr(length);
    // An empty rest passes all_of and means index 0. Checking for digits and length here also
    // ensures that std::stoi below neither throws nor overflows.
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }) ||
        digits.size() > 2)
      continue;
    const int index = digits.empty() ? 0 : std::stoi(digits);
    if (index > 15) return false;
    *usage = entry.usage;
    *usageIndex = static_cast<BYTE>(index);
    return true;
  }
  return false;
}

// A usage beyond the table gets the name UNKNOWN rather than reading past its end.
std::string VertexInputName(BYTE usage, BYTE usageIndex) {
  return std::string("dx_in_") + (usage < std::size(kUsageNames) ? kUsageNames[usage] : "UNKNOWN") +
         std::to_string(usageIndex);
}

std::string VaryingName(BYTE usage, BYTE usageIndex) {
  return std::string("dx_v_") + (usage < std::size(kUsageNames) ? kUsageNames[usage] : "UNKNOWN") +
         std::to_string(usageIndex);
}

std::string StageMain(bool vertex, const std::string& copies, bool alphaTested) {
  if (vertex) {
    // The copies follow the shader because they read the variables it has just written. The clip
    // distances are taken from gl_Position before dx_ToTarget replaces it, so the last two steps
    // cannot trade places.
    return std::string(kTargetGlsl) + kClipGlsl + "void main() {\n  dx_shader_main();\n" + copies +
           "#ifdef DX_CLIPPING\n  dx_WriteClipDistances(gl_Position);\n#endif\n"
           "  gl_Position = dx_ToTarget(gl_Position);\n}\n";
  }
  // Direct3D's alpha test follows the pixel shader (dx_alphaTest: the
  // D3DCMP function, 8 = always, and the reference in [0, 1]).
  std::string text = "uniform vec2 dx_alphaTest;\n";
  // For a pixel shader the copies come first, since its own variables are plain globals that hold
  // nothing until they are filled from the vec4 inputs.
  text += "void main() {\n" + copies + "  dx_shader_main();\n";
  // Without an output named dx_ps_colour the test would not compile, so it is left out. With
  // dx_alphaTest = (5, 0.5), an alpha of 0.3 fails a > r and the fragment is discarded.
  if (alphaTested) {
    text +=
        "  int f = int(dx_alphaTest.x);\n"
        "  float a = dx_ps_colour.a, r = dx_alphaTest.y;\n"
        "  bool pass = f == 1 ? false : f == 2 ? a < r : f == 3 ? a == r : f == 4 ? a <= r : f == 5 ? a > r\n"
        "            : f == 6 ? a != r : f == 7 ? a >= r : true;\n"
        "  if (!pass) discard;\n";
  }
  return text + "}\n";
}

// GLSL wants #version ahead of everything but comments and white space, so the define goes in as
// the second line. Text without a line break is returned unchanged. StageMain's #ifdef then
// switches the clip code on.
std::string ClippingVariant(const std::string& vertexGlsl) {
  const size_t versionEnd = vertexGlsl.find('\n');
  if (versionEnd == std::string::npos) return vertexGlsl;
  return vertexGlsl.substr(0, versionEnd + 1) + "#define " + kClippingDefine + " 1\n" + vertexGlsl.substr(versionEnd + 1);
}

bool ConvertShader(ShaderStage stage, const std::vector<DWORD>& words, ConvertedShader* out, std::string* error) {
  const bool vertex = stage == ShaderStage::Vertex;
  const DWORD total = ShaderContainerWords(words.data(), vertex);
  if (total == 0 || total > words.size()) {
    *error = "the shader container's header is not one of this stage";
    return false;
  }
  // Assembled shaders: the token stream, translated on its own path.
  if (ShaderContainerHoldsTokens(words.data())) {
    if (words[kShaderContainerHeaderWords] != words[0]) {
      *error = "the shader tokens' version differs from the container's";
      return false;
    }
    return TranslateShaderTokens(stage, words.data() + kShaderContainerHeaderWords, total - kShaderContainerHeaderWords,
                                 out, error);
  }
  // A copy, since the position patch writes into the words and the input is const. It ends at
  // `total`, so words after the container are not parsed.
  std::vector<DWORD> spirv(words.begin() + kShaderContainerHeaderWords, words.begin() + total);
  SpirvFacts facts;
  if (!ReadFacts(spirv, &facts, error)) return false;
  // Has to happen before the parse below, as SPIRV-Cross builds its own representation and would
  // not see a later change to the words.
  if (vertex) MakePositionBuiltIn(spirv, facts);

  Context owner;
  if (spvc_context_create(&owner.context) != SPVC_SUCCESS) {
    *error = "SPIRV-Cross has no context";
    return false;
  }
  spvc_context context = owner.context;
  spvc_parsed_ir ir = nullptr;
  spvc_compiler compiler = nullptr;
  if (spvc_context_parse_spirv(context, spirv.data(), spirv.size(), &ir) != SPVC_SUCCESS ||
      spvc_context_create_compiler(context, SPVC_BACKEND_GLSL, ir, SPVC_CAPTURE_MODE_TAKE_OWNERSHIP, &compiler) !=
          SPVC_SUCCESS) {
    *error = LastError(context);
    return false;
  }
  const SpvExecutionModel model = spvc_compiler_get_execution_model(compiler);
  // The container's header has already matched the stage; this checks that the SPIR-V inside
  // agrees with it.
  if (model != (vertex ? SpvExecutionModelVertex : SpvExecutionModelFragment)) {
    *error = vertex ? "the SPIR-V is not a vertex shader" : "the SPIR-V is not a pixel shader";
    return false;
  }
  spvc_compiler_options options = nullptr;
  spvc_compiler_create_compiler_options(compiler, &options);
  spvc_compiler_options_set_uint(options, SPVC_COMPILER_OPTION_GLSL_VERSION, 330);
  spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_ES, SPVC_FALSE);
  // Bindings are set after linking, so no program depends on 420pack.
  spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_ENABLE_420PACK_EXTENSION, SPVC_FALSE);
  spvc_compiler_install_compiler_options(compiler, options);

  spvc_resources resources = nullptr;
  if (spvc_compiler_create_shader_resources(compiler, &resources) != SPVC_SUCCESS) {
    *error = LastError(context);
    return false;
  }
  // Filled locally and moved to `out` at the very end, so a failure on this path leaves the
  // caller's object as it was.
  ConvertedShader converted;
  converted.stage = stage;
  size_t count = 0;

  // Inputs: vertex inputs and pixel varyings by semantic.
  const spvc_reflected_resource* inputs = Resources(resources, SPVC_RESOURCE_TYPE_STAGE_INPUT, &count);
  for (size_t i = 0; i < count; ++i) {
    auto semantic = facts.semantics.find(inputs[i].id);
    BYTE usage = 0;
    BYTE index = 0;
    if (semantic == facts.semantics.end() || !UsageOfSemantic(semantic->second, &usage, &index)) {
      *error = "a shader input has no semantic this platform binds: " + std::string(inputs[i].name);
      return false;
    }
    const std::string name = vertex ? VertexInputName(usage, index) : ShaderVaryingName(usage, index);
    spvc_compiler_set_name(compiler, inputs[i].id, name.c_str());
    // With no Location, GL assigns the slot itself and matches varyings by name. It also keeps the
    // declaration in the plain form WidenVaryings looks for.
    spvc_compiler_unset_decoration(compiler, inputs[i].id, SpvDecorationLocation);
    if (vertex) converted.inputs.push_back(ShaderInput{usage, index, name});
  }
  // Vertex outputs by semantic; pixel outputs keep their locations (COLORn),
  // the first named for the alpha test after the shader.
  if (!vertex) {
    const spvc_reflected_resource* outputs = Resources(resources, SPVC_RESOURCE_TYPE_STAGE_OUTPUT, &count);
    for (size_t i = 0; i < count; ++i) {
      // A decoration that is not set also reads as 0, so an output without a Location gets past
      // this line. That is why depth is sorted out by semantic next.
      if (spvc_compiler_get_decoration(compiler, outputs[i].id, SpvDecorationLocation) != 0) continue;
      auto semantic = facts.semantics.find(outputs[i].id);
      if (semantic != facts.semantics.end() && semantic->second.rfind("DEPTH", 0) == 0) continue;
      spvc_compiler_set_name(compiler, outputs[i].id, "dx_ps_colour");
      converted.alphaTested = true;
    }
  }
  if (vertex) {
    const spvc_reflected_resource* outputs = Resources(resources, SPVC_RESOURCE_TYPE_STAGE_OUTPUT, &count);
    for (size_t i = 0; i < count; ++i) {
      auto semantic = facts.semantics.find(outputs[i].id);
      // Must come before UsageOfSemantic, which accepts POSITION and would turn the position into
      // an ordinary varying.
      if (semantic != facts.semantics.end() && IsPositionSemantic(semantic->second)) continue;
      BYTE usage = 0;
      BYTE index = 0;
      if (semantic == facts.semantics.end() || !UsageOfSemantic(semantic->second, &usage, &index)) {
        *error = "a vertex shader output has no semantic this platform links: " + std::string(outputs[i].name);
        return false;
      }
      spvc_compiler_set_name(compiler, outputs[i].id, ShaderVaryingName(usage, index).c_str());
      // Records the shared dx_v_ name, not the private dx_s_ name given to the compiler, because
      // the shared one is what exists at the stage interface after WidenVaryings.
      converted.outputs.push_back(ShaderInput{usage, index, VaryingName(usage, index)});
      spvc_compiler_unset_decoration(compiler, outputs[i].id, SpvDecorationLocation);
    }
  }
  // The stage's constant registers: one block each, named per stage.
  const spvc_reflected_resource* blocks = Resources(resources, SPVC_RESOURCE_TYPE_UNIFORM_BUFFER, &count);
  // The block gets a fixed name per stage, so two blocks would collide. A shader with no constants
  // has none, which is fine.
  if (count > 1) {
    *error = "a shader may read one block of constant registers";
    return false;
  }
  for (size_t i = 0; i < count; ++i) {
    // The type's name becomes the block name, by which GL finds the block; the variable's name is
    // only the instance name inside the GLSL. They differ per stage because blocks of one name
    // must match across a linked program.
    spvc_compiler_set_name(compiler, blocks[i].base_type_id, vertex ? "dx_VsConstants" : "dx_PsConstants");
    spvc_compiler_set_name(compiler, blocks[i].id, vertex ? "dx_vs" : "dx_ps");
    spvc_compiler_unset_decoration(compiler, blocks[i].id, SpvDecorationBinding);
    spvc_compiler_unset_decoration(compiler, blocks[i].id, SpvDecorationDescriptorSet);
  }
  // Samplers keep their register as the unit. Only those the shader reads
  // count, and only they are emitted: an effect declares every one of its
  // samplers in both of its shaders, the unused ones on spare registers.
  spvc_set active = nullptr;
  spvc_resources used = nullptr;
  if (spvc_compiler_get_active_interface_variables(compiler, &active) != SPVC_SUCCESS ||
      spvc_compiler_create_shader_resources_for_active_variables(compiler, &used, active) != SPVC_SUCCESS) {
    // If the active set cannot be had, every declared sampler is taken, and an unused one on a
    // register out of range then fails the conversion below.
    used = resources;
  } else {
    spvc_compiler_set_enabled_interface_variables(compiler, active);
  }
  const spvc_reflected_resource* samplers = Resources(used, SPVC_RESOURCE_TYPE_SAMPLED_IMAGE, &count);
  for (size_t i = 0; i < count; ++i) {
    // Read before the Binding decoration is removed further down; afterwards the register would be
    // lost.
    const unsigned reg = spvc_compiler_get_decoration(compiler, samplers[i].id, SpvDecorationBinding);
    if (reg >= (vertex ? 4u : 16u)) {
      *error = "a sampler register beyond the stage's samplers: s" + std::to_string(reg);
      return false;
    }
    // Uniforms of one name are one uniform across stages: the stages' s0
    // must not meet.
    const std::string name = std::string(vertex ? "dx_vsampler" : "dx_sampler") + std::to_string(reg);
    const spvc_type type = spvc_compiler_get_type_handle(compiler, samplers[i].type_id);
    const SpvDim dim = spvc_type_get_image_dimension(type);
    const SamplerKind kind =
        dim == SpvDim3D ? SamplerKind::Texture3D : dim == SpvDimCube ? SamplerKind::Cube : SamplerKind::Texture2D;
    // A sampler array sN[k] takes registers sN .. sN+k-1, one unit each,
    // set element by element.
    const unsigned elements =
        spvc_type_get_num_array_dimensions(type) == 1 ? spvc_type_get_array_dimension(type, 0) : 0;
    // The last register counts, not just the first: a pixel s14[2] takes s14 and s15 and fits, a
    // vertex s2[3] would reach s4 and is refused.
    if (reg + std::max(elements, 1u) > (vertex ? 4u : 16u)) {
      *error = "a sampler array beyond the stage's samplers: s" + std::to_string(reg) + " with " +
               std::to_string(elements) + " elements";
      return false;
    }
    for (unsigned e = 0; e < std::max(elements, 1u); ++e) {
      ShaderSampler sampler;
      sampler.name = elements ? name + "[" + std::to_string(e) + "]" : name;
      // A vertex s1 lands on unit 17, a pixel s1 on unit 1, so both stages can sample in one draw
      // without sharing a unit.
      sampler.unit = (vertex ? kVertexSamplerUnitBase : 0) + reg + e;
      sampler.kind = kind;
      converted.samplers.push_back(std::move(sampler));
    }
    spvc_compiler_set_name(compiler, samplers[i].id, name.c_str());
    spvc_compiler_unset_decoration(compiler, samplers[i].id, SpvDecorationBinding);
    spvc_compiler_unset_decoration(compiler, samplers[i].id, SpvDecorationDescriptorSet);
  }

  const char* source = nullptr;
  if (spvc_compiler_compile(compiler, &source) != SPVC_SUCCESS || source == nullptr) {
    *error = LastError(context);
    return false;
  }
  // Copied into the string at once, because the source text belongs to the context and goes with
  // it.
  converted.glsl = source;
  // The shader's own main runs inside ours: its varyings cross as vec4,
  // and a vertex shader's gl_Position then meets the target's conventions.
  const size_t main = converted.glsl.find("void main()");
  if (main == std::string::npos) {
    *error = "the converted shader has no main";
    return false;
  }
  // GLSL allows a single main, so the shader's own is renamed before StageMain appends the one
  // that calls it.
  converted.glsl.replace(main, std::strlen("void main()"), "void dx_shader_main()");
  const std::string copies = WidenVaryings(converted.glsl, vertex);
  converted.glsl += StageMain(vertex, copies, converted.alphaTested);
  *out = std::move(converted);
  return true;
}

}  // namespace platform::d3d9::gl
