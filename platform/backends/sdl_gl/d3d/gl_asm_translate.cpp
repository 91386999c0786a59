// Sections
//   1. Register names and what the shader uses (a first pass)
//   2. Operands: sources with swizzles and modifiers, destinations
//   3. Instructions: one GLSL template per arithmetic opcode, then the
//      matrix, texture and flow control instructions
//   4. The program text: declarations, the shader's functions, the main
#include "platform/backends/sdl_gl/d3d/gl_asm_translate.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>

#include "platform/backends/sdl_gl/d3d/gl_asm_reader.h"
#include "platform/backends/sdl_gl/d3d/gl_conventions.h"
#include "platform/d3d9/state_defaults.h"

namespace platform::d3d9::gl {
namespace {
using namespace platform::d3d9::tokens;

// Indexed by component number, 0 for x to 3 for w, for both swizzles and write masks.
constexpr const char* kComponents = "xyzw";

// Arithmetic whose result is one GLSL expression of its sources ($0..$3,
// each a vec4); scalar results are replicated, as Direct3D does.
struct Template {
  DWORD opcode;
  // The operand texts replace $0 to $3 as plain text. Source puts its sign and scale modifiers in
  // parentheses, so a negated operand in "$0 * $1 + $2" becomes r1 * (-r2) + r3 and keeps its
  // meaning.
  const char* glsl;
};
// Comparisons such as slt turn a bvec4 into 1.0 and 0.0 through vec4(). In cmp and cnd, mix with a
// boolean vector picks per component, its second argument where the test is true; that is why $2
// stands before $1. The same order in lrp gives $2 * (1 - $0) + $1 * $0.
constexpr Template kTemplates[] = {
    {kMov, "$0"},
    {kAdd, "$0 + $1"},
    {kSub, "$0 - $1"},
    {kMad, "$0 * $1 + $2"},
    {kMul, "$0 * $1"},
    {kRcp, "vec4(1.0 / $0.x)"},
    {kRsq, "vec4(inversesqrt(abs($0.x)))"},
    {kDp3, "vec4(dot($0.xyz, $1.xyz))"},
    {kDp4, "vec4(dot($0, $1))"},
    {kMin, "min($0, $1)"},
    {kMax, "max($0, $1)"},
    {kSlt, "vec4(lessThan($0, $1))"},
    {kSge, "vec4(greaterThanEqual($0, $1))"},
    {kExp, "vec4(exp2($0.x))"},
    {kLog, "vec4(log2(abs($0.x)))"},
    {kLit, "dx_lit($0)"},
    {kDst, "vec4(1.0, $0.y * $1.y, $0.z, $1.w)"},
    {kLrp, "mix($2, $1, $0)"},
    {kFrc, "fract($0)"},
    {kPow, "vec4(pow(abs($0.x), $1.x))"},
    {kCrs, "vec4(cross($0.xyz, $1.xyz), 0.0)"},
    {kSgn, "sign($0)"},
    {kAbs, "abs($0)"},
    {kNrm, "($0 * inversesqrt(dot($0.xyz, $0.xyz)))"},
    {kSinCos, "vec4(cos($0.x), sin($0.x), 0.0, 0.0)"},
    {kMova, "$0"},
    {kCmp, "mix($2, $1, greaterThanEqual($0, vec4(0.0)))"},
    {kCnd, "mix($2, $1, greaterThan($0, vec4(0.5)))"},
    {kDp2Add, "vec4(dot($0.xy, $1.xy) + $2.x)"},
    {kDsx, "dFdx($0)"},
    {kDsy, "dFdy($0)"},
};

// Rows of the matrix instructions: how many, and how many components each
// dot product takes.
struct MatrixShape {
  DWORD opcode;
  int rows;
  int width;
};
// Rows decides how many components are written, and width whether the dot products use xyzw or
// xyz. m4x3 takes three registers of four components and writes xyz; m3x2 takes two registers of
// three and writes xy.
constexpr MatrixShape kMatrices[] = {{kM4x4, 4, 4}, {kM4x3, 3, 4}, {kM3x4, 4, 3}, {kM3x3, 3, 3}, {kM3x2, 2, 3}};

// Both tables are indexed by the instruction's comparison control, 1 to 6, which Flow checks
// first. The operators compare scalars, for ifc and breakc; the functions compare whole vectors,
// which setp needs because GLSL's operators < and > do not take vectors.
constexpr const char* kComparisonOperators[] = {"", ">", "==", ">=", "<", "!=", "<="};
constexpr const char* kComparisonFunctions[] = {"", "greaterThan", "equal", "greaterThanEqual", "lessThan",
                                                "notEqual", "lessThanEqual"};

// Helpers every translated shader may call.
constexpr const char* kHelpers =
    "vec4 dx_lit(vec4 s) {\n"
    "  float diffuse = max(s.x, 0.0);\n"
    "  float specular = s.x > 0.0 ? pow(max(s.y, 0.0), clamp(s.w, -128.0, 128.0)) : 0.0;\n"
    "  return vec4(1.0, diffuse, specular, 1.0);\n"
    "}\n"
    // vs_1_1 expp and logp fill four components; later models replicate.
    "vec4 dx_expp1(float x) { return vec4(exp2(floor(x)), fract(x), exp2(x), 1.0); }\n"
    "vec4 dx_logp1(float x) {\n"
    "  float e = floor(log2(abs(x)));\n"
    "  return vec4(e, abs(x) / exp2(e), log2(abs(x)), 1.0);\n"
    "}\n"
    // texm3x2depth and texdepth: z / w, 1 where w is 0.
    "float dx_depth(float z, float w) { return w == 0.0 ? 1.0 : z / w; }\n"
    // texm3x3spec and texm3x3vspec: the eye vector e reflected about n.
    "vec3 dx_reflect(vec3 n, vec3 e) { return 2.0 * dot(n, e) / dot(n, n) * n - e; }\n";

// Turns a constant's raw bits into a GLSL expression. Nine significant digits are enough for a
// 32-bit float to be read back as the same value.
std::string Float(DWORD bits) {
  float value = 0.0f;
  std::memcpy(&value, &bits, sizeof value);
  // Infinity and NaN have no GLSL literal, so they are rebuilt from their bits.
  if (!std::isfinite(value)) {
    char text[40];
    std::snprintf(text, sizeof text, "uintBitsToFloat(0x%08Xu)", static_cast<unsigned>(bits));
    return text;
  }
  char text[40];
  std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
  std::string out = text;
  // A whole number prints without a point, and "2" would be an integer in GLSL, so it becomes
  // "2.0". A text like "1e+10" is a float already.
  if (out.find_first_of(".e") == std::string::npos) out += ".0";
  return out;
}

// The bounds of clamp() for ps_1_x's range.
std::string Ps1Bounds() {
  // Gives the last two arguments of a clamp call: a maximum of 8 would give "-8.0, 8.0".
  DWORD bits = 0;
  std::memcpy(&bits, &kPixelShader1xMaxValue, sizeof bits);
  return "-" + Float(bits) + ", " + Float(bits);
}

// The search goes on after the inserted text, so a replacement that itself contains the searched
// text is not expanded again.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// Two bits per component, x's in the lowest: 0xE4 gives "xyzw", the unswizzled order, 0x1B gives
// "wzyx" and 0 gives "xxxx".
std::string SwizzleLetters(DWORD token) {
  const DWORD swizzle = (token & kSwizzleMask) >> kSwizzleShift;
  std::string letters;
  for (int i = 0; i < 4; ++i) letters += kComponents[(swizzle >> (2 * i)) & 3];
  return letters;
}

// Letters come out in xyzw order, so mask 0x5 gives "xz" and 0 gives an empty text.
std::string MaskLetters(DWORD mask) {
  std::string letters;
  for (int i = 0; i < 4; ++i)
    if (mask & (1u << i)) letters += kComponents[i];
  return letters;
}

// ps_1_x texture addressing that samples the texture of the stage it
// writes.
constexpr bool SamplesStage(DWORD opcode) {
  // These are the opcodes for which TextureAddressing builds a sample() call. Collect uses the
  // list to register the sampler, so an opcode that samples but is left out here would yield GLSL
  // that names an undeclared sampler.
  switch (opcode) {
    case kTexBem: case kTexBemL: case kTexReg2Ar: case kTexReg2Gb: case kTexReg2Rgb: case kTexDp3Tex:
    case kTexM3x2Tex: case kTexM3x3Tex: case kTexM3x3Spec: case kTexM3x3VSpec:
      return true;
    default:
      return false;
  }
}

// What a dcl says a register carries. The pair picks the name by which the register is known
// outside the shader.
struct Declared {
  DWORD usage = 0;
  DWORD index = 0;
};

// Turns one checked program into GLSL text. Run calls Collect first, because names depend on the
// defs and declarations found there, then Instruction for each entry, and Declarations last,
// although its text comes first in the result: it needs the pads gathered while the body was
// written. An object serves for one Run, since its members keep what they gathered, and the
// program must outlive it because only a reference is held.
class Writer {
 public:
  Writer(const AsmProgram& program, bool vertex, std::string* error)
      : program_(program), model_(program.model->model), vertex_(vertex), error_(error) {}

  bool Run(ConvertedShader* out);

 private:
  bool Fail(const std::string& text) {
    *error_ = text;
    return false;
  }
  // -- 1.
  bool Collect();
  // Each register recorded here is declared once by Declarations, however often the shader names
  // it. Being a set, it also gives the declarations a fixed order.
  void Use(DWORD token) { used_.insert({RegisterTypeOf(token), token & kRegisterNumberMask}); }
  std::string Name(DWORD type, DWORD number) const;
  std::string SamplerName(DWORD number) const {
    return std::string(vertex_ ? "dx_vsampler" : "dx_sampler") + std::to_string(number);
  }
  // -- 2.
  // ps_1_x's range (gl_conventions.h: kPixelShader1xMaxValue).
  bool Ps1Range() const { return !vertex_ && (model_ & kPs1All) != 0; }
  std::string Source(const AsmSource& source) const;
  // The index an address token names: aL, a0's component, a0.x in vs_1_1 (0).
  static std::string Address(DWORD address) {
    // An address of 0 means that the stream had no address token, as in 1.x. Otherwise the first
    // swizzle letter picks a0's component, so a .yyyy swizzle gives "a0.y".
    if (address == 0) return "a0.x";
    return RegisterTypeOf(address) == kLoop ? "aL" : "a0." + SwizzleLetters(address).substr(0, 1);
  }
  std::string Condition(const AsmSource& source) const;
  std::string IntSource(const AsmSource& source) const;
  bool Write(const AsmInstruction& instruction, std::string value, DWORD maskLimit = 0xF);
  // -- 3.
  bool Instruction(const AsmInstruction& instruction);
  bool Texture(const AsmInstruction& instruction);
  bool TextureAddressing(const AsmInstruction& instruction);
  bool Flow(const AsmInstruction& instruction);
  void Line(const std::string& text) { body_ += std::string(2 * indent_, ' ') + text + "\n"; }
  // -- 4.
  std::string Declarations(ConvertedShader* out);

  const AsmProgram& program_;
  Models model_;
  bool vertex_;
  std::string* error_;
  std::set<std::pair<DWORD, DWORD>> used_;  // (register type, number)
  // Kept as the raw words of def and defi. A register found here is named as a constant of the
  // shader instead of an element of the uniform block.
  std::map<DWORD, std::array<DWORD, 4>> floatDefs_, intDefs_;
  std::map<DWORD, bool> boolDefs_;
  std::map<DWORD, Declared> inputs_, outputs_;  // dcl'd v# and o# by number
  std::map<DWORD, SamplerKind> samplers_;        // dcl'd (or, in ps_1_x, read) samplers
  // Only samplers in this set become uniforms and are reported to the caller; one that is declared
  // but never read is left out.
  std::set<DWORD> sampled_;
  bool relativeConstants_ = false;
  bool relativeInputs_ = false;   // ps_3_0 v[aL + n]
  bool relativeOutputs_ = false;  // vs_3_0 o[aL + n]
  int relatives_ = 0;             // values written through o[aL + n] so far
  std::set<DWORD> pads_;          // t# of the texm3x2pad / texm3x3pad rows written so far
  bool bumpEnvironment_ = false;  // reads the stages' bump environment (dx_BumpEnv)
  std::string body_;       // the function being written
  std::string functions_;  // finished functions
  // Nesting depth of the text being written. 1 is the top level of a function, and ret relies on
  // that to tell a function's end from an early return.
  int indent_ = 1;
  // Counts rep and loop blocks together, so that the variables of nested loops get different
  // names.
  int loops_ = 0;
  bool inFunction_ = false;  // main is finished and a label's function is open
  bool mainDone_ = false;
  std::vector<int> openLoops_;  // numbers of the open loop blocks, innermost last
  std::string shaderMain_;
  // ps_1_x co-issue: the second of a pair reads the register the first
  // writes as it was before the pair, from this copy.
  struct Snapshot {
    // No register has this type, so Source finds no match while there is no snapshot.
    DWORD type = ~0u;
    DWORD number = 0;
    std::string name;
  } snapshot_;
  int snapshots_ = 0;
};

// ---------------------------------------------------------------------------
// 1. Register names and what the shader uses
// ---------------------------------------------------------------------------
std::string Writer::Name(DWORD type, DWORD number) const {
  const std::string n = std::to_string(number);
  switch (type) {
    case kTemp: return "r" + n;
    case kInput: return "v" + n;
    case kConst:
      // A def hides the register of the uniform block. Collect must therefore have seen every def
      // before the first name is asked for.
      if (floatDefs_.count(number)) return "dx_c" + n;
      return std::string(vertex_ ? "dx_vs" : "dx_ps") + ".c[" + n + "]";
    case kAddress: return vertex_ ? "a0" : "t" + n;
    case kRastOut: return number == kOutPosition ? "oPos" : number == kOutFog ? "oFog" : "oPts";
    case kAttrOut: return "oD" + n;
    // The same register type serves the texture coordinate outputs of older vertex models and the
    // general outputs of vs_3_0, so the model decides the name.
    case kOutput: return model_ == kVs30 ? "o" + n : "oT" + n;
    case kConstInt:
      if (intDefs_.count(number)) return "dx_i" + n;
      return std::string(vertex_ ? "dx_vsInt" : "dx_psInt") + ".i[" + n + "]";
    // Booleans are packed four to an ivec4: b6 is b[6 / 4][6 % 4], that is b[1][2]. The
    // parentheses around the test let Condition put a ! in front of it.
    case kConstBool:
      if (boolDefs_.count(number)) return "dx_b" + n;
      return "(" + std::string(vertex_ ? "dx_vsInt" : "dx_psInt") + ".b[" + std::to_string(number / 4) + "][" +
             std::to_string(number % 4) + "] != 0)";
    case kColorOut: return "oC" + n;
    case kDepthOut: return "oDepth";
    case kSampler: return SamplerName(number);
    case kLoop: return "aL";
    case kPredicate: return "p0";
    case kMiscType: return number == kMiscPosition ? "dx_vPos" : "dx_vFace";
    case kLabel: return "dx_label" + n;
    default: return "dx_unknown";
  }
}

// Gathers registers, defs, declarations and samplers in one pass and refuses what the later steps
// cannot express. It runs in stream order, so a sampler's dcl has to come before the first
// instruction that reads it.
bool Writer::Collect() {
  for (const AsmInstruction& instruction : program_.instructions) {
    const DWORD opcode = instruction.Opcode();
    const DWORD number = instruction.destination & kRegisterNumberMask;
    const DWORD type = RegisterTypeOf(instruction.destination);
    // Defs only fill the tables. They are not recorded as used registers, since Declarations
    // writes them out from those tables.
    if (opcode == kDef) {
      if (type != kConst) return Fail("def of a register that is not a float constant");
      floatDefs_[number] = {instruction.literals[0], instruction.literals[1], instruction.literals[2],
                            instruction.literals[3]};
      continue;
    }
    if (opcode == kDefI || opcode == kDefB) {
      if (type != (opcode == kDefI ? kConstInt : kConstBool)) return Fail("defi / defb of a register of another kind");
      if (opcode == kDefI)
        intDefs_[number] = {instruction.literals[0], instruction.literals[1], instruction.literals[2],
                            instruction.literals[3]};
      else
        boolDefs_[number] = instruction.literals[0] != 0;
      continue;
    }
    if (opcode == kDcl) {
      const Declared declared{instruction.declaration & kUsageMask,
                              (instruction.declaration & kUsageIndexMask) >> kUsageIndexShift};
      if (type == kSampler) {
        const DWORD texture = (instruction.declaration & kTextureTypeMask) >> kTextureTypeShift;
        if (texture < kTexture2D || texture > kTextureVolume) return Fail("a sampler of an unknown texture type");
        samplers_[number] = texture == kTextureCube ? SamplerKind::Cube
                            : texture == kTextureVolume ? SamplerKind::Texture3D
                                                        : SamplerKind::Texture2D;
      } else if (type == kInput) {
        inputs_[number] = declared;
      } else if (type == kOutput && model_ == kVs30) {
        outputs_[number] = declared;
      }
      if (declared.usage > D3DDECLUSAGE_SAMPLE) return Fail("a declaration of an unknown usage");
      // A declaration alone counts as use, so a declared input or output gets its GLSL variable
      // even when no instruction names it.
      Use(instruction.destination);
      continue;
    }
    if (instruction.hasDestination && (instruction.destination & kRelative) != 0) {
      // The register number of a relative destination is only a base to which aL is added, so it
      // is not recorded as used; the register that holds the address is.
      if (type != kOutput || model_ != kVs30) return Fail("relative addressing of a destination other than vs_3_0's o#");
      relativeOutputs_ = true;
      Use(instruction.destinationAddress);
    } else if (instruction.hasDestination) {
      // For ps_1_x texture instructions this also brings in the interpolated coordinate set of the
      // stage, since Declarations writes dx_v_TEXCOORD together with t#.
      Use(instruction.destination);
    }
    if (instruction.predicated) Use(instruction.predicate);
    for (const AsmSource& source : instruction.sources) {
      const DWORD sourceType = RegisterTypeOf(source.token);
      if ((source.token & kRelative) == 0) {
        Use(source.token);
        continue;
      }
      if (sourceType == kInput && model_ == kPs30) {
        relativeInputs_ = true;  // every declared input may be read; the base itself need not be declared
      } else if (sourceType == kConst) {
        Use(source.token);
        relativeConstants_ = true;
      } else {
        return Fail("relative addressing of a register other than c# (and ps_3_0's v#)");
      }
      // A 1.x relative source has no address token to record, yet the text will read a0.x, so a0
      // is added by hand to be declared.
      if (source.address != 0) Use(source.address);
      else used_.insert({kAddress, 0});
    }
    // Texture addressing names stages and coordinate sets by its register.
    if (IsTextureAddressing(opcode) && type != kTexture) return Fail("texture addressing writes a register other than t#");
    if ((opcode == kTexDepth || opcode == kBem) && type != kTemp) return Fail("texdepth and bem write r#");
    if (opcode == kBem && number >= kBumpEnvStages) return Fail("bem names a stage past the last");
    if (opcode == kTexBem || opcode == kTexBemL || opcode == kBem) bumpEnvironment_ = true;
    // These two write the depth without naming a depth register, so oDepth has to be recorded here
    // or the text would assign an undeclared variable.
    if (opcode == kTexM3x2Depth || opcode == kTexDepth) used_.insert({kDepthOut, 0});
    // Samplers read: ps_1_x names them by the register written (tex t#,
    // texld r#), later models by their s# operand.
    if (SamplesStage(opcode)) {
      // There is no sampler dcl to give a kind here, so 2D is assumed. emplace leaves an entry
      // that exists already alone.
      samplers_.emplace(number, SamplerKind::Texture2D);
      sampled_.insert(number);
    }
    if (opcode == kTex || opcode == kTexLdl || opcode == kTexLdd) {
      const bool numbered = (model_ & (kPs1All)) != 0;
      // In ps_1_x, tex t2 reads sampler 2, the number of its destination; in later models the
      // second source names the sampler.
      const DWORD sampler = numbered ? number : instruction.sources[1].token & kRegisterNumberMask;
      if (numbered) samplers_.emplace(sampler, SamplerKind::Texture2D);
      if (!samplers_.count(sampler)) return Fail("sampler s" + std::to_string(sampler) + " is read but not declared");
      sampled_.insert(sampler);
    }
  }
  if (relativeInputs_)
    for (const auto& [number, declared] : inputs_) used_.insert({kInput, number});
  if (relativeOutputs_)
    for (const auto& [number, declared] : outputs_) used_.insert({kOutput, number});
  // GLSL would refuse calls of missing functions and second definitions;
  // say which label.
  std::set<DWORD> labels;
  // Labels are gathered in a loop of their own before calls are checked, because a call may come
  // before the label it names.
  for (const AsmInstruction& instruction : program_.instructions) {
    if (instruction.Opcode() != kLabelOp) continue;
    if (!labels.insert(instruction.sources[0].token & kRegisterNumberMask).second)
      return Fail("label l" + std::to_string(instruction.sources[0].token & kRegisterNumberMask) + " is defined twice");
  }
  for (const AsmInstruction& instruction : program_.instructions) {
    const DWORD opcode = instruction.Opcode();
    if ((opcode == kCall || opcode == kCallNz) && !labels.count(instruction.sources[0].token & kRegisterNumberMask))
      return Fail("call of label l" + std::to_string(instruction.sources[0].token & kRegisterNumberMask) +
                  ", which the shader does not define");
  }
  for (const auto& [type, number] : used_) {
    // A pixel shader before ps_3_0 is exempt: its v# registers are taken as colours by number in
    // Declarations.
    if (type == kInput && (vertex_ || model_ == kPs30) && !inputs_.count(number))
      return Fail("input register v" + std::to_string(number) + " is used but not declared");
    if (type == kOutput && model_ == kVs30 && !outputs_.count(number))
      return Fail("output register o" + std::to_string(number) + " is used but not declared");
  }
  return true;
}

// ---------------------------------------------------------------------------
// 2. Operands
// ---------------------------------------------------------------------------
std::string Writer::Source(const AsmSource& source) const {
  // Builds the operand from the inside out: the register, then its swizzle, then its modifier. So
  // with swizzle yyyy and negate, r1 becomes (-r1.yyyy).
  const DWORD token = source.token;
  const DWORD type = RegisterTypeOf(token);
  const DWORD number = token & kRegisterNumberMask;
  std::string value;
  if (token & kRelative) {
    // GLSL gets a helper call instead of a plain index, as c[a0.x + 5] may land on a register set
    // by def, which is not in the uniform block. The text is dx_ReadC(a0.x + 5).
    value = std::string(type == kInput ? "dx_ReadV(" : "dx_ReadC(") + Address(source.address) + " + " +
            std::to_string(number) + ")";
  } else if (type == snapshot_.type && number == snapshot_.number) {
    // The second instruction of a pair must not see what the first one has just written, so it
    // reads the copy made by Run.
    value = snapshot_.name;
  } else if (type == kConst && Ps1Range()) {
    // Constants in the uniform block and in defs may lie outside ps_1_x's range, so they are
    // limited as they are read; computed values are limited in Write.
    value = "clamp(" + Name(type, number) + ", " + Ps1Bounds() + ")";
  } else {
    value = Name(type, number);
  }
  const std::string letters = SwizzleLetters(token);
  if (letters != "xyzw") value += "." + letters;
  // A component value of 0.75 becomes 0.25 with bias, 0.5 with sign, 0.25 with complement and 1.5
  // with x2. The two divisions use z or w of the operand after its swizzle.
  switch ((token & kSourceModifierMask) >> kSourceModifierShift) {
    case kSrcNegate: return "(-" + value + ")";
    case kSrcBias: return "(" + value + " - 0.5)";
    case kSrcBiasNegate: return "(0.5 - " + value + ")";
    case kSrcSign: return "(2.0 * " + value + " - 1.0)";
    case kSrcSignNegate: return "(1.0 - 2.0 * " + value + ")";
    case kSrcComplement: return "(1.0 - " + value + ")";
    case kSrcX2: return "(2.0 * " + value + ")";
    case kSrcX2Negate: return "(-2.0 * " + value + ")";
    case kSrcDivideZ: return "(" + value + " / " + value + ".z)";
    case kSrcDivideW: return "(" + value + " / " + value + ".w)";
    case kSrcAbs: return "abs(" + value + ")";
    case kSrcAbsNegate: return "(-abs(" + value + "))";
    default: return value;
  }
}

// A boolean register or one component of the predicate, for if, callnz and
// breakp.
std::string Writer::Condition(const AsmSource& source) const {
  // The result must be a single bool, so only the first swizzle letter of p0 is used. A negated b3
  // from the uniform block reads !(dx_vsInt.b[0][3] != 0) in a vertex shader.
  const DWORD type = RegisterTypeOf(source.token);
  const bool negate = ((source.token & kSourceModifierMask) >> kSourceModifierShift) == kSrcNot;
  std::string value = Name(type, source.token & kRegisterNumberMask);
  if (type == kPredicate) value += "." + SwizzleLetters(source.token).substr(0, 1);
  return negate ? "!" + value : value;
}

std::string Writer::IntSource(const AsmSource& source) const {
  // Swizzle and modifier are not applied: rep and loop pick the components they need themselves.
  return Name(RegisterTypeOf(source.token), source.token & kRegisterNumberMask);
}

// Stores a computed value in the destination. The order counts: the shift scales first, then
// saturate or the ps_1_x range limits the scaled value, then a0 is rounded to integers, and only
// then do predicate and write mask choose which components change. The value must have four
// components, a bvec4 for p0 and a vec4 otherwise.
bool Writer::Write(const AsmInstruction& instruction, std::string value, DWORD maskLimit) {
  const DWORD token = instruction.destination;
  const DWORD type = RegisterTypeOf(token);
  const std::string name = Name(type, token & kRegisterNumberMask);
  // The limit removes components that the instruction does not produce: crs with a full mask gives
  // 0xF & 0x7, so w keeps its old value.
  const DWORD mask = ((token & kWriteMaskAll) >> kWriteMaskShift) & maskLimit;
  const DWORD modifiers = token >> kResultModifierShift & 0xF;
  const DWORD shift = (token & kShiftMask) >> kShiftShift;
  if (mask == 0) return true;
  if (type == kConst || type == kInput || type == kSampler || type == kLabel || type == kConstInt ||
      type == kConstBool || type == kLoop || type == kMiscType)
    return Fail("an instruction writes register " + name + ", which cannot be written");
  // p0 is a bvec4, on which neither scaling nor clamping is defined.
  if (type == kPredicate && (shift != 0 || modifiers != 0)) return Fail("a predicate write takes no result modifier");
  if (shift != 0) {
    // The field is a signed number of four bits: 1 to 3 multiply by 2, 4 and 8, while 13 to 15
    // stand for -3 to -1 and divide by 8, 4 and 2. The empty entries between them are refused.
    static constexpr const char* kFactors[16] = {"1.0", "2.0", "4.0", "8.0", "", "", "", "", "",
                                                 "",    "",    "",    "",    "0.125", "0.25", "0.5"};
    if (*kFactors[shift] == '\0') return Fail("an unknown result shift");
    // The value may be a sum such as r0 + r1, so it needs the parentheses before it is multiplied.
    value = "(" + value + ") * " + kFactors[shift];
  }
  const DWORD opcode = instruction.Opcode();
  // Results of texture instructions are left out of the ps_1_x range clamp; only a saturate
  // modifier limits them.
  const bool arithmetic = opcode != kTex && opcode != kTexCoord && !IsTextureAddressing(opcode);
  if (modifiers & kSaturate) value = "clamp(" + value + ", 0.0, 1.0)";
  else if (Ps1Range() && arithmetic) value = "clamp(" + value + ", " + Ps1Bounds() + ")";
  if (type == kAddress && vertex_) {
    // vs_1_1 loads a0 with mov, rounding down; mova rounds to nearest.
    value = std::string("ivec4(") + (instruction.Opcode() == kMova ? "round(" : "floor(") + value + "))";
  }
  std::string condition;
  if (instruction.predicated) {
    if (type == kAddress || type == kPredicate) return Fail("predicated writes of a0 or p0 are not translated");
    condition = "p0." + SwizzleLetters(instruction.predicate);
    // GLSL's ! takes a single bool, so a whole vector is negated with not().
    if (((instruction.predicate & kSourceModifierMask) >> kSourceModifierShift) == kSrcNot)
      condition = "not(" + condition + ")";
  }
  // The mask is applied to both sides, as in r0.xz = (r1 + r2).xz, so each component receives the
  // value computed for that same component. With a predicate, mix keeps the old value where the
  // condition is false, which is why the target is read as well.
  auto store = [&](const std::string& target, std::string stored) {
    if (instruction.predicated) stored = "mix(" + target + ", " + stored + ", " + condition + ")";
    if (mask == 0xF) Line(target + " = " + stored + ";");
    else Line(target + "." + MaskLetters(mask) + " = (" + stored + ")." + MaskLetters(mask) + ";");
  };
  if ((token & kRelative) == 0) {
    store(name, value);
    return true;
  }
  // vs_3_0's o[aL + n]: the value once, then the declared output it lands in
  // (an index past them writes nothing).
  if (type != kOutput || model_ != kVs30) return Fail("a relative destination other than vs_3_0's o#");
  // Each relative write has its own variable name, as several of them can stand in one function,
  // where a second declaration of the same name would not compile.
  const std::string computed = "dx_relative" + std::to_string(relatives_++);
  Line("vec4 " + computed + " = " + value + ";");
  Line("switch (" + Address(instruction.destinationAddress) + " + " + std::to_string(token & kRegisterNumberMask) + ") {");
  ++indent_;
  // One case per declared output: with o0 and o3 declared and o[aL + 1], an aL of 2 selects case
  // 3.
  for (const auto& [number, declared] : outputs_) {
    Line("case " + std::to_string(number) + ":");
    store(Name(kOutput, number), computed);
    Line("break;");
  }
  --indent_;
  Line("}");
  return true;
}

// ---------------------------------------------------------------------------
// 3. Instructions
// ---------------------------------------------------------------------------
bool Writer::Instruction(const AsmInstruction& instruction) {
  const DWORD opcode = instruction.Opcode();
  // Declarations and defs were handled by Collect, and nop and phase produce no text.
  if (opcode == kDef || opcode == kDefI || opcode == kDefB || opcode == kDcl || opcode == kNop ||
      opcode == kPhaseOpcode)
    return true;
  if (mainDone_ && !inFunction_ && opcode != kLabelOp) return Fail("instructions after the main's ret outside a label");
  for (const Template& entry : kTemplates) {
    if (entry.opcode != opcode) continue;
    std::string glsl = entry.glsl;
    // Source texts contain no $, so replacing $0 first cannot create a false $1. Operands that the
    // template does not name are dropped, such as the two extra constants of a 2.x sincos.
    for (size_t i = 0; i < instruction.sources.size(); ++i)
      glsl = Replace(glsl, "$" + std::to_string(i), Source(instruction.sources[i]));
    DWORD limit = 0xF;
    // sincos yields only a cosine in x and a sine in y, so z and w of the destination must stay as
    // they are.
    if (opcode == kSinCos) limit = 0x3;
    if (opcode == kCrs) limit = 0x7;
    return Write(instruction, glsl, limit);
  }
  if (opcode == kExpp || opcode == kLogp) {
    const std::string x = Source(instruction.sources[0]) + ".x";
    if (model_ == kVs11) return Write(instruction, (opcode == kExpp ? "dx_expp1(" : "dx_logp1(") + x + ")");
    return Write(instruction, opcode == kExpp ? "vec4(exp2(" + x + "))" : "vec4(log2(abs(" + x + ")))");
  }
  for (const MatrixShape& shape : kMatrices) {
    if (shape.opcode != opcode) continue;
    const char* part = shape.width == 4 ? "" : ".xyz";
    const std::string vector = Source(instruction.sources[0]);
    std::string glsl = "vec4(";
    // For m4x3 r0, v0, c4 this writes the dot products of v0 with c4, c5 and c6, then 0.0. The
    // filler only completes the vec4, since the write mask below leaves it out.
    for (int row = 0; row < 4; ++row) {
      if (row > 0) glsl += ", ";
      if (row >= shape.rows) {
        glsl += "0.0";
        continue;
      }
      AsmSource matrixRow = instruction.sources[1];
      matrixRow.token += static_cast<DWORD>(row);  // the next register (the number is the low bits)
      // Adding to the highest register number carries out of the number bits and leaves a smaller
      // number, which is how running past the end shows.
      if ((matrixRow.token & kRegisterNumberMask) < (instruction.sources[1].token & kRegisterNumberMask))
        return Fail("a matrix runs past the last register");
      glsl += "dot((" + vector + ")" + part + ", (" + Source(matrixRow) + ")" + part + ")";
    }
    // One bit per row: three rows give 8 - 1 = 7, the mask xyz.
    return Write(instruction, glsl + ")", (1u << shape.rows) - 1);
  }
  if (opcode == kTex || opcode == kTexCoord || opcode == kTexLdl || opcode == kTexLdd || opcode == kTexKill)
    return Texture(instruction);
  if (IsTextureAddressing(opcode) || opcode == kTexDepth || opcode == kBem) return TextureAddressing(instruction);
  // Whatever no earlier branch has taken ends in Flow, whose default case refuses opcodes it does
  // not know.
  return Flow(instruction);
}

// ps_1_x texture addressing. tc(m) is the interpolated coordinate set of
// stage m, t(n) the register read. A pad row's dot product waits in
// dx_pad<m> for the row that ends its chain (the assembler keeps the rows
// together). The platform's textures are 2D: the vector of texm3x3tex,
// texm3x3spec and texm3x3vspec addresses the stage's texture by its x and y.
bool Writer::TextureAddressing(const AsmInstruction& instruction) {
  const DWORD opcode = instruction.Opcode();
  const DWORD m = instruction.destination & kRegisterNumberMask;
  // texdepth reads the register it names as destination and has no sources, so it must be handled
  // before sources[0] is touched.
  if (opcode == kTexDepth) {  // r5.r / r5.g
    const std::string r = Name(kTemp, m);
    Line("oDepth = vec4(dx_depth(" + r + ".x, " + r + ".y));");
    return true;
  }
  const std::string n = Source(instruction.sources[0]);
  // bem must also come before the model check below, since it is not one of the ps_1_1 to ps_1_3
  // instructions that the check lets through. The matrix's xy is scaled by the second source's x
  // and its zw by y: with xy = (1, 0) and zw = (0, 1) the result is simply the sum of both
  // sources' xy.
  if (opcode == kBem) {  // the matrix of the stage the destination names
    const std::string matrix = "dx_bumpMat[" + std::to_string(m) + "]";
    const std::string s1 = Source(instruction.sources[1]);
    return Write(instruction, "vec4(" + n + ".xy + " + s1 + ".x * " + matrix + ".xy + " + s1 + ".y * " + matrix +
                                  ".zw, 0.0, 0.0)");
  }
  if ((model_ & kPs1) == 0) return Fail("texture addressing outside ps_1_1 to ps_1_3");
  auto coordinates = [](DWORD stage) { return "dx_v_TEXCOORD" + std::to_string(stage); };
  auto row = [&](DWORD stage) { return "dot(" + coordinates(stage) + ".xyz, " + n + ".xyz)"; };
  auto pad = [](DWORD stage) { return "dx_pad" + std::to_string(stage); };
  auto sample = [&](const std::string& at) { return "texture(" + SamplerName(m) + ", " + at + ")"; };
  const std::string matrix = "dx_bumpMat[" + std::to_string(m) + "]";
  // The stage's own coordinates, moved by the x and y of the register read, after these have gone
  // through the stage's bump matrix.
  const std::string bumped = coordinates(m) + ".xy + " + n + ".x * " + matrix + ".xy + " + n + ".y * " + matrix + ".zw";
  // A chain's last row needs its pads (a stream the assembler did not write
  // may lack them).
  const int rows = MatrixChainRows(opcode);
  if (IsMatrixPad(opcode)) {
    pads_.insert(m);
  } else if (rows != 0) {
    // A chain of three rows that ends at stage 2 needs pads at 1 and 0. At stage 0 the subtraction
    // wraps to a huge number that is never in the set, so a chain without room for its pads is
    // refused as well.
    for (int i = 1; i < rows; ++i)
      if (!pads_.count(m - static_cast<DWORD>(i))) return Fail("a texm3x2 / texm3x3 row without the pads before it");
  }
  // Built only from stage 2 on, as m - 2 would wrap below that. The three-row cases have passed
  // the pad check above, so they find it filled.
  const std::string vector3 = m >= 2 ? "vec3(" + pad(m - 2) + ", " + pad(m - 1) + ", " + row(m) + ")" : "";
  auto reflected = [&](const std::string& eye) { return "dx_reflect(" + vector3 + ", " + eye + ").xy"; };
  switch (opcode) {
    case kTexBem: return Write(instruction, sample(bumped));
    case kTexBemL: {
      const std::string luminance = "dx_bumpLum[" + std::to_string(m) + "]";
      return Write(instruction, sample(bumped) + " * (" + n + ".z * " + luminance + ".x + " + luminance + ".y)");
    }
    // Alpha becomes the first coordinate and red the second, hence .wx; the next two take green
    // and blue, then red and green.
    case kTexReg2Ar: return Write(instruction, sample(n + ".wx"));
    case kTexReg2Gb: return Write(instruction, sample(n + ".yz"));
    case kTexReg2Rgb: return Write(instruction, sample(n + ".xy"));
    case kTexDp3: return Write(instruction, "vec4(" + row(m) + ")");
    case kTexDp3Tex: return Write(instruction, sample("vec2(" + row(m) + ", 0.0)"));
    // A pad row stores only its dot product and leaves its own t# alone. The variable is global,
    // so the row that ends the chain can read it.
    case kTexM3x2Pad: case kTexM3x3Pad: Line(pad(m) + " = " + row(m) + ";"); return true;
    case kTexM3x2Tex: return Write(instruction, sample("vec2(" + pad(m - 1) + ", " + row(m) + ")"));
    case kTexM3x2Depth: Line("oDepth = vec4(dx_depth(" + pad(m - 1) + ", " + row(m) + "));"); return true;  // z / w
    case kTexM3x3: return Write(instruction, "vec4(" + vector3 + ", 1.0)");
    case kTexM3x3Tex: return Write(instruction, sample(vector3 + ".xy"));
    case kTexM3x3Spec: return Write(instruction, sample(reflected(Source(instruction.sources[1]) + ".xyz")));
    case kTexM3x3VSpec:  // the eye vector from the rows' w
      return Write(instruction, sample(reflected("vec3(" + coordinates(m - 2) + ".w, " + coordinates(m - 1) + ".w, " +
                                                 coordinates(m) + ".w)")));
    default: return Fail("opcode " + std::to_string(opcode) + " is not translated");
  }
}

bool Writer::Texture(const AsmInstruction& instruction) {
  const DWORD opcode = instruction.Opcode();
  const DWORD number = instruction.destination & kRegisterNumberMask;
  if (opcode == kTexKill) {
    // ps_1_x tests x, y and z whatever the mask says; later models test the components in the
    // mask. The register in the destination place is read here, not written.
    const DWORD mask = (model_ & kPs1All) ? 0x7 : (instruction.destination & kWriteMaskAll) >> kWriteMaskShift;
    const std::string value = Name(RegisterTypeOf(instruction.destination), number);
    for (int i = 0; i < 4; ++i)
      if (mask & (1u << i)) Line("if (" + value + "." + kComponents[i] + " < 0.0) discard;");
    return true;
  }
  // ps_1_1 to ps_1_3 read the coordinates of the stage of the t# written.
  const bool oldPixel = (model_ & kPs1) != 0;
  const std::string oldCoordinates = "dx_v_TEXCOORD" + std::to_string(number);
  if (opcode == kTexCoord) {
    // These models limit the coordinates to 0 to 1 and set w to 1; the form below passes xyz on
    // without a clamp.
    if (oldPixel) return Write(instruction, "vec4(clamp(" + oldCoordinates + ".xyz, 0.0, 1.0), 1.0)");
    return Write(instruction, "vec4(" + Source(instruction.sources[0]) + ".xyz, 1.0)");
  }
  if (oldPixel) return Write(instruction, "texture(" + SamplerName(number) + ", " + oldCoordinates + ".xy)");
  const std::string coordinates = Source(instruction.sources[0]);
  if (model_ == kPs14) return Write(instruction, "texture(" + SamplerName(number) + ", " + coordinates + ".xy)");
  const DWORD samplerNumber = instruction.sources[1].token & kRegisterNumberMask;
  const std::string sampler = SamplerName(samplerNumber);
  // Collect has refused any sampler without a declaration, so this lookup finds an entry.
  const SamplerKind kind = samplers_.at(samplerNumber);
  const std::string part = kind == SamplerKind::Texture2D ? ".xy" : ".xyz";
  std::string glsl;
  if (opcode == kTexLdl) {
    glsl = "textureLod(" + sampler + ", " + coordinates + part + ", " + coordinates + ".w)";
  } else if (opcode == kTexLdd) {
    // Both gradients need as many components as the coordinates, so all three take the same part.
    glsl = "textureGrad(" + sampler + ", " + coordinates + part + ", " + Source(instruction.sources[2]) + part + ", " +
           Source(instruction.sources[3]) + part + ")";
  } else if (instruction.Control() == kTexldProject && kind != SamplerKind::Cube) {
    // textureProj divides by the fourth coordinate. It has no form for cube maps, so a projected
    // cube lookup falls through to the plain one.
    glsl = "textureProj(" + sampler + ", " + coordinates + ")";
  } else if (instruction.Control() == kTexldBias) {
    glsl = "texture(" + sampler + ", " + coordinates + part + ", " + coordinates + ".w)";
  } else {
    glsl = "texture(" + sampler + ", " + coordinates + part + ")";
  }
  // ps_2_x and later may swizzle what the sampler returns.
  const std::string letters = SwizzleLetters(instruction.sources[1].token);
  if (letters != "xyzw") glsl += "." + letters;
  return Write(instruction, glsl);
}

bool Writer::Flow(const AsmInstruction& instruction) {
  const DWORD opcode = instruction.Opcode();
  const auto& s = instruction.sources;
  const DWORD comparison = instruction.Control();
  // The comparison indexes both tables further down, so a value outside them must be stopped here.
  if ((opcode == kIfc || opcode == kBreakc || opcode == kSetp) && (comparison < kCmpGt || comparison > kCmpLe))
    return Fail("an unknown comparison");
  const std::string compare =
      opcode == kIfc || opcode == kBreakc
          ? Source(s[0]) + ".x " + kComparisonOperators[comparison] + " " + Source(s[1]) + ".x"
          : "";
  switch (opcode) {
    case kIf: Line("if (" + Condition(s[0]) + ") {"); ++indent_; return true;
    case kIfc: Line("if (" + compare + ") {"); ++indent_; return true;
    case kElse: --indent_; Line("} else {"); ++indent_; return true;
    case kEndIf: case kEndRep: --indent_; Line("}"); return true;
    case kRep: {
      // Each loop gets a counter of its own, which the shader cannot change. A count of zero or
      // less runs no pass.
      const std::string counter = "dx_rep" + std::to_string(loops_++);
      // Direct3D runs a loop at most 255 times; so must a bad count here.
      Line("for (int " + counter + " = 0; " + counter + " < min(" + IntSource(s[0]) + ".x, 255); ++" + counter + ") {");
      ++indent_;
      return true;
    }
    // With the integer register (3, 2, 4, 0) the body runs three times with aL at 2, 6 and 10. The
    // block around the loop gives the saved outer aL a scope of its own, so this case opens two
    // braces and endloop closes both.
    case kLoopOp: {
      const std::string n = std::to_string(loops_++);
      const std::string counts = IntSource(s[1]);
      Line("{");
      ++indent_;
      openLoops_.push_back(loops_ - 1);
      Line("int dx_outerL" + n + " = aL;");  // nested loops each have their own aL
      Line("aL = " + counts + ".y;");
      Line("for (int dx_loop" + n + " = 0; dx_loop" + n + " < min(" + counts + ".x, 255); ++dx_loop" + n + ", aL += " +
           counts + ".z) {");
      ++indent_;
      return true;
    }
    case kEndLoop: {
      --indent_;
      Line("}");
      if (openLoops_.empty()) return Fail("endloop without loop");
      // Restoring aL after the loop's closing brace means that a break, which jumps there,
      // restores it too.
      Line("aL = dx_outerL" + std::to_string(openLoops_.back()) + ";");
      openLoops_.pop_back();
      --indent_;
      Line("}");
      return true;
    }
    case kBreak: Line("break;"); return true;
    case kBreakc: Line("if (" + compare + ") break;"); return true;
    case kBreakp: Line("if (" + Condition(s[0]) + ") break;"); return true;
    case kSetp: {
      const std::string glsl = std::string(kComparisonFunctions[comparison]) + "(" + Source(s[0]) + ", " + Source(s[1]) + ")";
      // The comparison gives a bvec4, which Write stores in p0 under the instruction's write mask.
      return Write(instruction, glsl);
    }
    case kCall: Line(Name(kLabel, s[0].token & kRegisterNumberMask) + "();"); return true;
    case kCallNz:
      Line("if (" + Condition(s[1]) + ") " + Name(kLabel, s[0].token & kRegisterNumberMask) + "();");
      return true;
    case kLabelOp:
      if (inFunction_) return Fail("a label inside a subroutine");
      // A main that ran up to the label without a ret is closed here, before body_ is reused for
      // the subroutine.
      if (!mainDone_) {
        functions_ += "void dx_asm_main() {\n" + body_ + "}\n";
        mainDone_ = true;
      }
      // For a subroutine body_ starts with the function's header, so ret adds only the closing
      // brace. The main's header is put in front when it is finished.
      body_ = "void " + Name(kLabel, s[0].token & kRegisterNumberMask) + "() {\n";
      inFunction_ = true;
      indent_ = 1;
      return true;
    case kRet:
      // Inside a block ret leaves early and the function goes on. At the top level it ends the
      // function's text, so no return statement is needed.
      if (indent_ > 1) {
        Line("return;");
      } else if (inFunction_) {
        functions_ += body_ + "}\n";
        body_.clear();
        inFunction_ = false;
      } else if (!mainDone_) {
        functions_ += "void dx_asm_main() {\n" + body_ + "}\n";
        body_.clear();
        mainDone_ = true;
      }
      return true;
    default:
      return Fail("opcode " + std::to_string(opcode) + " is not translated");
  }
}

// ---------------------------------------------------------------------------
// 4. The program text
// ---------------------------------------------------------------------------
std::string Writer::Declarations(ConvertedShader* out) {
  // Builds all text that stands before the functions, along with the copies between the stage's
  // interface and the shader's registers. It also fills the lists of inputs, outputs and samplers
  // in the result, so names in the text and in the lists come from the same place.
  std::string text;
  std::string copiesIn, copiesOut;
  for (const auto& [type, number] : used_) {
    const std::string name = Name(type, number);
    const std::string n = std::to_string(number);
    switch (type) {
      // Registers are global variables, so that the main and its subroutines share them. Starting
      // at zero gives a read before the first write a fixed result.
      case kTemp: text += "vec4 " + name + " = vec4(0.0);\n"; break;
      case kAddress:
        if (vertex_) {
          text += "ivec4 a0 = ivec4(0);\n";
        } else {  // t#: texture coordinates until tex / texld writes them
          // Inputs cannot be written in GLSL, but a shader may write t#, so the register is a
          // separate variable filled before the shader's main runs.
          text += "in vec4 dx_v_TEXCOORD" + n + ";\nvec4 " + name + ";\n";
          copiesIn += "  " + name + " = dx_v_TEXCOORD" + n + ";\n";
        }
        break;
      case kLoop: text += "int aL = 0;\n"; break;
      case kPredicate: text += "bvec4 p0 = bvec4(false);\n"; break;
      case kInput: {
        // The default for pixel shaders before ps_3_0, where v0 and v1 are colours 0 and 1. Vertex
        // shaders and ps_3_0 take usage and index from the dcl instead.
        BYTE usage = D3DDECLUSAGE_COLOR;
        BYTE index = static_cast<BYTE>(number);
        if (auto found = inputs_.find(number); found != inputs_.end() && (vertex_ || model_ == kPs30)) {
          usage = static_cast<BYTE>(found->second.usage);
          index = static_cast<BYTE>(found->second.index);
        }
        const std::string shared = vertex_ ? VertexInputName(usage, index) : VaryingName(usage, index);
        text += "in vec4 " + shared + ";\nvec4 " + name + ";\n";
        copiesIn += "  " + name + " = " + shared + ";\n";
        if (vertex_) out->inputs.push_back(ShaderInput{usage, index, shared});
        break;
      }
      case kMiscType:
        text += "vec4 " + name + ";\n";
        if (number == kMiscFace) {
          copiesIn += "  dx_vFace = vec4(gl_FrontFacing ? 1.0 : -1.0);\n";
        } else {
          // Direct3D's pixel coordinates count rows from the top; the
          // window's framebuffer (dx_fixup.z > 0) counts them from the bottom.
          text += kTargetGlsl;
          // Taking off 0.5 turns pixel centres into whole numbers. If dx_fixup.y is 1/480 and z is
          // positive, the top row's gl_FragCoord.y of 479.5 becomes 480 - 479.5 - 0.5 = 0; with a
          // negative z the first row's 0.5 becomes 0 directly.
          copiesIn +=
              "  dx_vPos = vec4(gl_FragCoord.x - 0.5, dx_fixup.z < 0.0 ? gl_FragCoord.y - 0.5 : 1.0 / dx_fixup.y - "
              "gl_FragCoord.y - 0.5, 0.0, 0.0);\n";
        }
        break;
      case kRastOut: case kAttrOut: case kOutput: {
        text += "vec4 " + name + " = vec4(0.0, 0.0, 0.0, 1.0);\n";
        BYTE usage = type == kAttrOut ? D3DDECLUSAGE_COLOR : D3DDECLUSAGE_TEXCOORD;
        BYTE index = static_cast<BYTE>(number);
        if (type == kRastOut) {
          usage = number == kOutPosition ? D3DDECLUSAGE_POSITION : number == kOutFog ? D3DDECLUSAGE_FOG : D3DDECLUSAGE_PSIZE;
          index = 0;
        } else if (model_ == kVs30 && type == kOutput) {
          usage = static_cast<BYTE>(outputs_[number].usage);
          index = static_cast<BYTE>(outputs_[number].index);
        }
        // Only position 0 goes to gl_Position. A position with another index is passed on as an
        // ordinary varying.
        if (usage == D3DDECLUSAGE_POSITION && index == 0) {
          copiesOut += "  gl_Position = " + name + ";\n";
        } else if (usage != D3DDECLUSAGE_PSIZE) {  // point sizes are not drawn
          const std::string varying = VaryingName(usage, index);
          text += "out vec4 " + varying + ";\n";
          copiesOut += "  " + varying + " = " + name + ";\n";
          out->outputs.push_back(ShaderInput{usage, index, varying});
        }
        break;
      }
      case kColorOut:
        text += "vec4 " + name + " = vec4(0.0);\n";
        // Colour 0 has no number in its name, the same name that ps_1_x uses below; oC1 becomes
        // dx_ps_colour1.
        text += "layout(location = " + n + ") out vec4 dx_ps_colour" + (number == 0 ? "" : n) + ";\n";
        copiesOut += "  dx_ps_colour" + (number == 0 ? std::string() : n) + " = " + name + ";\n";
        if (number == 0) out->alphaTested = true;
        break;
      case kDepthOut:
        text += "vec4 oDepth = vec4(0.0);\n";
        copiesOut += "  gl_FragDepth = oDepth.x;\n";
        break;
      default: break;
    }
  }
  // ps_1_x shades r0.
  if (!vertex_ && (model_ & kPs1All)) {
    // The result is read from r0 even if no instruction names it, so r0 must be declared in that
    // case too.
    if (!used_.count({kTemp, 0})) text += "vec4 r0 = vec4(0.0);\n";
    text += "layout(location = 0) out vec4 dx_ps_colour;\n";
    copiesOut += "  dx_ps_colour = r0;\n";
    out->alphaTested = true;
  }
  // Constants: the stage's register block, shadowed by the shader's defs.
  const char* block = vertex_ ? "dx_vs" : "dx_ps";
  const UINT registers = vertex_ ? kVertexShaderConstantCount : kPixelShaderConstantCount;
  // In std140 an array of vec4 has no gaps, 16 bytes per element, so register n lies at byte 16 *
  // n: c5 at byte 80.
  text += std::string("layout(std140) uniform ") + (vertex_ ? "dx_VsConstants" : "dx_PsConstants") + " {\n  vec4 c[" +
          std::to_string(registers) + "];\n} " + block + ";\n";
  text += std::string("layout(std140) uniform ") + (vertex_ ? kVertexIntegersBlock : kPixelIntegersBlock) +
          " {\n  ivec4 i[" + std::to_string(kIntegerRegisters) + "];\n  ivec4 b[" + std::to_string(kBooleanRegisters / 4) +
          "];\n} " + (vertex_ ? "dx_vsInt" : "dx_psInt") + ";\n";
  for (const auto& [number, v] : floatDefs_)
    text += "const vec4 dx_c" + std::to_string(number) + " = vec4(" + Float(v[0]) + ", " + Float(v[1]) + ", " +
            Float(v[2]) + ", " + Float(v[3]) + ");\n";
  // The words are printed as signed numbers: 0xFFFFFFFF becomes -1, a valid step for aL.
  for (const auto& [number, v] : intDefs_)
    text += "const ivec4 dx_i" + std::to_string(number) + " = ivec4(" + std::to_string(static_cast<int>(v[0])) + ", " +
            std::to_string(static_cast<int>(v[1])) + ", " + std::to_string(static_cast<int>(v[2])) + ", " +
            std::to_string(static_cast<int>(v[3])) + ");\n";
  for (const auto& [number, value] : boolDefs_)
    text += "const bool dx_b" + std::to_string(number) + " = " + (value ? "true" : "false") + ";\n";
  // Defs are compared first, so that an index computed at run time finds the same value as a
  // direct read. Any other index is clamped to the block, so one below 0 reads c[0] and one past
  // the end the last register.
  if (relativeConstants_) {
    text += "vec4 dx_ReadC(int i) {\n";
    for (const auto& [number, v] : floatDefs_)
      text += "  if (i == " + std::to_string(number) + ") return dx_c" + std::to_string(number) + ";\n";
    text += "  return " + std::string(block) + ".c[clamp(i, 0, " + std::to_string(registers - 1) + ")];\n}\n";
  }
  // pads_ is filled by TextureAddressing, so these declarations are complete only because the body
  // has been written already.
  for (DWORD number : pads_) text += "float dx_pad" + std::to_string(number) + " = 0.0;\n";
  if (relativeInputs_) {  // ps_3_0 v[aL + n]: the declared inputs by number, 0 past them
    text += "vec4 dx_ReadV(int i) {\n";
    for (const auto& [number, declared] : inputs_)
      text += "  if (i == " + std::to_string(number) + ") return " + Name(kInput, number) + ";\n";
    text += "  return vec4(0.0);\n}\n";
  }
  if (bumpEnvironment_) text += kBumpEnvGlsl;
  for (DWORD number : sampled_) {
    const SamplerKind kind = samplers_.at(number);
    ShaderSampler sampler;
    sampler.name = SamplerName(number);
    // A pixel sampler uses the unit of its own number, while vertex samplers start at a base: s2
    // of a vertex shader is on kVertexSamplerUnitBase + 2.
    sampler.unit = vertex_ ? kVertexSamplerUnitBase + number : number;
    sampler.kind = kind;
    text += std::string("uniform ") +
            (kind == SamplerKind::Cube ? "samplerCube " : kind == SamplerKind::Texture3D ? "sampler3D " : "sampler2D ") +
            sampler.name + ";\n";
    out->samplers.push_back(std::move(sampler));
  }
  text += kHelpers;
  // Subroutines may be called before they are written.
  for (const AsmInstruction& instruction : program_.instructions)
    if (instruction.Opcode() == kLabelOp)
      text += "void " + Name(kLabel, instruction.sources[0].token & kRegisterNumberMask) + "();\n";
  // Registers are loaded from the inputs, the translated main runs, and only then are the outputs
  // copied. An early return inside the main therefore still reaches the copies.
  shaderMain_ = "void dx_shader_main() {\n" + copiesIn + "  dx_asm_main();\n" + copiesOut + "}\n";
  return text;
}

bool Writer::Run(ConvertedShader* out) {
  if (!Collect()) return false;
  const auto& instructions = program_.instructions;
  for (size_t i = 0; i < instructions.size(); ++i) {
    // Instructions of a co-issued pair both read the registers as they were
    // before it: copy the first one's destination when the second reads it.
    const bool pairs = i + 1 < instructions.size() && (instructions[i + 1].token & kCoissue) != 0 &&
                       instructions[i].hasDestination;
    // The co-issue flag stands on the second instruction of a pair, so each instruction has to
    // look one ahead. A copy is needed only if the first one writes a register.
    if (pairs) {
      const DWORD written = instructions[i].destination;
      for (const AsmSource& source : instructions[i + 1].sources) {
        if (RegisterTypeOf(source.token) != RegisterTypeOf(written) ||
            (source.token & kRegisterNumberMask) != (written & kRegisterNumberMask))
          continue;
        const std::string name = Name(RegisterTypeOf(written), written & kRegisterNumberMask);
        // For mul r0.xyz, r1, r2 paired with mov r0.w, r0.z, this writes vec4 dx_pair0 = r0 before
        // the mul, and the mov then reads dx_pair0.z. Writes are not affected, since Write takes
        // its target from Name, not from the snapshot.
        snapshot_ = {RegisterTypeOf(written), written & kRegisterNumberMask, "dx_pair" + std::to_string(snapshots_++)};
        Line("vec4 " + snapshot_.name + " = " + name + ";");
        break;
      }
    }
    if (!Instruction(instructions[i])) return false;
    // The snapshot holds for one pair only; kept longer, it would hide later writes to that
    // register.
    if ((instructions[i].token & kCoissue) != 0) snapshot_ = Snapshot{};
  }
  if (inFunction_) return Fail("a subroutine has no ret");
  // A shader without ret or labels has its whole main still in body_.
  if (!mainDone_) functions_ += "void dx_asm_main() {\n" + body_ + "}\n";
  ConvertedShader converted;
  converted.stage = vertex_ ? ShaderStage::Vertex : ShaderStage::Pixel;
  const std::string declarations = Declarations(&converted);
  // GLSL wants the version line first and names declared before use, so the declarations come
  // before the functions and the wrapper that calls dx_asm_main after them.
  converted.glsl = "#version 330\n" + declarations + functions_ + shaderMain_ + StageMain(vertex_, "", converted.alphaTested);
  *out = std::move(converted);
  return true;
}

}  // namespace

bool TranslateShaderTokens(ShaderStage stage, const DWORD* words, size_t count, ConvertedShader* out,
                           std::string* error) {
  // Both steps report through the same error string, and the result is assigned only once the
  // whole text has been built, so a failure leaves it as it was.
  const bool vertex = stage == ShaderStage::Vertex;
  AsmProgram program;
  if (!ReadShaderTokens(words, count, vertex, &program, error)) return false;
  return Writer(program, vertex, error).Run(out);
}

}  // namespace platform::d3d9::gl
