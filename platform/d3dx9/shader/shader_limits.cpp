// How the counts are made. The Direct3D 9 compiler counts the instructions
// of the shader model's assembly after unrolling every loop; there is no
// such assembly here, so the counts come from glslang's SPIR-V instead:
//
//   1. A copy of the SPIR-V goes through SPIRV-Tools' optimizer: functions
//      inlined, locals turned into SSA values, constants propagated, loops
//      with a known trip count fully unrolled, dead code removed. What is
//      left is close to the straight-line code the Direct3D 9 compiler
//      makes. (A loop the optimizer cannot unroll counts once.)
//   2. Texture reads are the image sample, fetch and gather instructions.
//   3. Arithmetic instructions are the floating-point operations, each
//      vector operation one instruction as in the assembly, a sum of a
//      product one mad with it, a matrix product one dot product per row
//      or column, a division two (rcp, mul), and the extended instructions
//      (sqrt, normalize, pow, ...) by what they expand to. Conversions, copies, swizzles and negations
//      cost nothing: the assembly's register modifiers do those.
//   4. Temporaries are the most SSA values of arithmetic and texture
//      results alive at once, in the order the instructions stand.
//
// The counts are a proxy for the platform compiler's: close for straight
// code and unrolled loops, not equal to it. They serve the warnings only;
// the shader that runs is the unoptimized SPIR-V.
#include "platform/d3dx9/shader/shader_limits.h"

#include <spirv-tools/optimizer.hpp>
#include <glslang/SPIRV/GLSL.std.450.h>
#include <glslang/SPIRV/spirv.hpp>

#include <algorithm>
#include <map>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace platform::d3dx9 {

namespace {

// The unroller takes only loops that ask for it: every loop does here, as
// the Direct3D 9 compiler unrolls every loop with a known trip count.
std::vector<std::uint32_t> AllLoopsUnrollable(std::vector<std::uint32_t> spirv) {
  for (size_t i = 5; i < spirv.size();) {
    const unsigned length = spirv[i] >> 16;
    if (length == 0 || i + length > spirv.size()) break;
    if ((spirv[i] & 0xFFFF) == spv::OpLoopMerge && length >= 4) spirv[i + 3] = spv::LoopControlUnrollMask;
    i += length;
  }
  return spirv;
}

std::vector<std::uint32_t> Unrolled(const std::vector<std::uint32_t>& original) {
  const std::vector<std::uint32_t> spirv = AllLoopsUnrollable(original);
  spvtools::Optimizer optimizer(SPV_ENV_VULKAN_1_0);
  optimizer.SetMessageConsumer([](spv_message_level_t, const char*, const spv_position_t&, const char*) {});
  optimizer.RegisterPass(spvtools::CreateMergeReturnPass())
      .RegisterPass(spvtools::CreateInlineExhaustivePass())
      .RegisterPass(spvtools::CreateEliminateDeadFunctionsPass())
      .RegisterPass(spvtools::CreateScalarReplacementPass())
      .RegisterPass(spvtools::CreateLocalAccessChainConvertPass())
      .RegisterPass(spvtools::CreateLocalSingleStoreElimPass())
      .RegisterPass(spvtools::CreateSSARewritePass())
      .RegisterPass(spvtools::CreateCCPPass())
      .RegisterPass(spvtools::CreateSimplificationPass())
      .RegisterPass(spvtools::CreateDeadBranchElimPass())
      .RegisterPass(spvtools::CreateBlockMergePass())
      .RegisterPass(spvtools::CreateLoopUnrollPass(true))
      // Unrolled, local arrays have constant indices: their elements
      // become values of their own.
      .RegisterPass(spvtools::CreateCCPPass())
      .RegisterPass(spvtools::CreateScalarReplacementPass())
      .RegisterPass(spvtools::CreateLocalAccessChainConvertPass())
      .RegisterPass(spvtools::CreateLocalSingleStoreElimPass())
      .RegisterPass(spvtools::CreateSSARewritePass())
      .RegisterPass(spvtools::CreateCCPPass())
      .RegisterPass(spvtools::CreateSimplificationPass())
      .RegisterPass(spvtools::CreateAggressiveDCEPass())
      .RegisterPass(spvtools::CreateBlockMergePass());
  std::vector<std::uint32_t> out;
  spvtools::ValidatorOptions validation;
  // glslang's DX9 mode leaves decorations the validator would refuse; the
  // copy is only counted.
  if (!optimizer.Run(spirv.data(), spirv.size(), &out, validation, true)) return spirv;
  return out;
}

bool IsTextureRead(spv::Op op) {
  switch (op) {
    case spv::OpImageSampleImplicitLod:
    case spv::OpImageSampleExplicitLod:
    case spv::OpImageSampleDrefImplicitLod:
    case spv::OpImageSampleDrefExplicitLod:
    case spv::OpImageSampleProjImplicitLod:
    case spv::OpImageSampleProjExplicitLod:
    case spv::OpImageSampleProjDrefImplicitLod:
    case spv::OpImageSampleProjDrefExplicitLod:
    case spv::OpImageFetch:
    case spv::OpImageGather:
    case spv::OpImageDrefGather:
      return true;
    default:
      return false;
  }
}

// Instructions of the assembly one SPIR-V operation stands for.
unsigned ArithmeticCost(spv::Op op) {
  switch (op) {
    // A comparison costs nothing on its own: the select or the branch that
    // reads it is the assembly's one cmp (ps_2_0 flattens its branches).
    case spv::OpFAdd: case spv::OpFSub: case spv::OpFMul: case spv::OpDot:
    case spv::OpVectorTimesScalar: case spv::OpFMod: case spv::OpFRem:
    case spv::OpSelect: case spv::OpBranchConditional: case spv::OpIAdd: case spv::OpISub: case spv::OpIMul:
    case spv::OpDPdx: case spv::OpDPdy: case spv::OpFwidth:
      return 1;
    case spv::OpFDiv: case spv::OpSDiv: case spv::OpUDiv:
      return 2;  // rcp, mul
    default:
      return 0;
  }
}

unsigned ExtendedCost(std::uint32_t instruction) {
  switch (instruction) {
    case GLSLstd450Sqrt: return 2;       // rsq, rcp
    case GLSLstd450Normalize: return 3;  // dp, rsq, mul
    case GLSLstd450Length: case GLSLstd450Distance: return 3;
    case GLSLstd450Pow: return 3;        // log, mul, exp
    case GLSLstd450Cross: return 2;
    case GLSLstd450Reflect: return 3;
    case GLSLstd450Sin: case GLSLstd450Cos: return 8;  // sincos
    case GLSLstd450Tan: case GLSLstd450Asin: case GLSLstd450Acos: case GLSLstd450Atan:
    case GLSLstd450Atan2: return 10;
    case GLSLstd450FMix: case GLSLstd450SmoothStep: return 3;
    default: return 1;  // abs, min, max, clamp, frac, floor, exp2, log2, inversesqrt, fma ...
  }
}

}  // namespace

ShaderCounts CountShader(const std::vector<std::uint32_t>& original) {
  ShaderCounts counts;
  if (original.size() < 5) return counts;
  const std::vector<std::uint32_t> spirv = Unrolled(original);

  // Result types: columns of matrix types, so products cost one per column.
  std::unordered_map<std::uint32_t, unsigned> matrixColumns;  // type id -> columns
  std::unordered_map<std::uint32_t, std::uint32_t> typeOf;    // result id -> type id
  std::uint32_t glslExtended = 0;
  std::unordered_set<std::uint32_t> products;  // not yet taken into a mad
  // Live ranges of counted results, by instruction position.
  std::unordered_map<std::uint32_t, size_t> defined, lastUse;
  size_t position = 0;
  for (size_t i = 5; i < spirv.size();) {
    const std::uint32_t word = spirv[i];
    const unsigned length = word >> 16;
    const auto op = static_cast<spv::Op>(word & 0xFFFF);
    if (length == 0 || i + length > spirv.size()) break;
    const std::uint32_t* operands = &spirv[i + 1];
    if (op == spv::OpExtInstImport && length >= 3) {
      // The set's name, within the instruction's own words.
      const std::string_view name(reinterpret_cast<const char*>(&operands[1]), (length - 2) * 4);
      if (name.substr(0, name.find('\0')) == "GLSL.std.450") glslExtended = operands[0];
    }
    if (op == spv::OpTypeMatrix && length >= 4) matrixColumns[operands[0]] = operands[2];
    bool counted = false;
    if (IsTextureRead(op)) {
      ++counts.textureReads;
      counted = true;
    } else if (op == spv::OpMatrixTimesVector || op == spv::OpVectorTimesMatrix || op == spv::OpMatrixTimesScalar) {
      const std::uint32_t matrix = op == spv::OpVectorTimesMatrix ? operands[3] : operands[2];
      const auto columns = matrixColumns.find(typeOf[matrix]);
      counts.arithmetic += columns == matrixColumns.end() ? 4 : columns->second;
      counted = true;
    } else if (op == spv::OpMatrixTimesMatrix) {
      const auto columns = matrixColumns.find(operands[0]);
      counts.arithmetic += (columns == matrixColumns.end() ? 4 : columns->second) * 4;
      counted = true;
    } else if (op == spv::OpExtInst && length >= 5 && operands[2] == glslExtended) {
      counts.arithmetic += ExtendedCost(operands[3]);
      counted = true;
    } else if ((op == spv::OpFAdd || op == spv::OpFSub) && length >= 5 &&
               (products.erase(operands[2]) > 0 || products.erase(operands[3]) > 0)) {
      counted = true;  // the product and this sum are one mad
    } else if (const unsigned cost = ArithmeticCost(op)) {
      counts.arithmetic += cost;
      counted = true;
      if (op == spv::OpFMul || op == spv::OpVectorTimesScalar) products.insert(operands[1]);
    }
    // Instructions with a result type: operands[0] type, operands[1] id.
    // The operand words after those are ids for the counted instructions;
    // literal words among them only lengthen a range a little.
    if (op == spv::OpBranchConditional) counted = false;  // costs a cmp, holds no value
    if (counted && length >= 3) {
      typeOf[operands[1]] = operands[0];
      defined[operands[1]] = position;
    } else if (length >= 3 && op != spv::OpTypeMatrix) {
      typeOf[operands[1]] = operands[0];
    }
    for (unsigned k = 0; k + 1 < length; ++k)
      if (defined.count(operands[k]) && !(counted && k <= 1)) lastUse[operands[k]] = position;
    ++position;
    i += length;
  }
  // The most ranges that overlap.
  std::map<size_t, int> events;
  for (const auto& [id, start] : defined) {
    const auto end = lastUse.find(id);
    if (end == lastUse.end()) continue;
    ++events[start];
    --events[end->second];
  }
  int live = 0, most = 0;
  for (const auto& [at, change] : events) {
    live += change;
    most = std::max(most, live);
  }
  counts.temporaries = static_cast<unsigned>(most);
  return counts;
}

void WarnAboveLimits(const ShaderCounts& counts, const Profile& profile, const std::string& function,
                     const SourcePoint& at, Messages& messages) {
  const std::string model(profile.name);
  auto warn = [&](unsigned used, unsigned limit, const char* what) {
    if (limit == 0 || used <= limit) return;
    messages.Warning(at, MessageCode::InstructionLimit,
                     "'" + function + "' uses " + std::to_string(used) + " " + what + ", " + model + " allows " +
                         std::to_string(limit) + " (counted from the compiled code; the device runs it anyway)");
  };
  warn(counts.textureReads, profile.textureInstructions, "texture reads");
  warn(counts.arithmetic, profile.arithmeticInstructions, "arithmetic instructions");
  warn(counts.textureReads + counts.arithmetic, profile.instructionSlots, "instruction slots");
  warn(counts.temporaries, profile.temporaries, "temporary registers");
}

}  // namespace platform::d3dx9
