// The GL driver's side of the tokens, without a GL context: every row of the
// instruction table, in every model that has it, assembles into tokens the
// driver's reader reads back as the same instruction; streams that are not
// well formed are refused with a reason, never read past their end; and the
// GLSL of a few shaders binds what the SPIR-V path binds.
#include <gtest/gtest.h>

#include <string>

#include "asm_helpers.h"
#include "platform/backends/sdl_gl/d3d/gl_asm_reader.h"
#include "platform/backends/sdl_gl/d3d/gl_asm_translate.h"
#include "platform/d3d9/shader_tokens.h"

namespace asm_test {
namespace {
using namespace platform::d3d9::tokens;
using platform::d3d9::gl::AsmProgram;
using platform::d3d9::gl::ReadShaderTokens;

// A statement that uses `row` in `model`, inside the blocks it needs.
std::string StatementFor(const Instruction& row, Models model) {
  // Bitwise tests are used because each model is a bit and the kPs1 mask may cover several of
  // them.
  const bool ps1 = (model & kPs1) != 0;
  // The assembler takes no register but r5 here, so the general path below, which writes r0, would
  // be refused.
  if (row.opcode == kTexDepth) return "texdepth r5";
  // bem must write exactly the red and green of its register, a mask the general path never adds.
  if (row.opcode == kBem) return "bem r0.rg, r1, r2";
  if (IsTextureAddressing(row.opcode)) {  // t(n) below t(m), and a matrix chain's rows together
    // The number of rows in the matrix chain this instruction belongs to, or 0 when it stands
    // alone, as texbem does.
    const int rows = MatrixChainRows(row.opcode);
    std::string pads;
    // Writes the pads in front of the last row, on t1 upwards. Three rows give pads on t1 and t2,
    // two rows give one pad on t1, and with 0 rows the loop does not run.
    for (int i = 1; i < rows; ++i) pads += std::string(rows == 2 ? "texm3x2pad" : "texm3x3pad") + " t" + std::to_string(i) + ", t0\n";
    // A pad is already among the lines just written, but the assembler refuses a chain left
    // unfinished, so a closing row is added on the next register.
    if (IsMatrixPad(row.opcode)) return pads + (rows == 2 ? "texm3x2tex t2, t0" : "texm3x3tex t3, t0");
    // The last row writes the register after its pads, t2 or t3, and a lone instruction writes t1,
    // which leaves t0 below it to read. texm3x3spec also needs a constant register for the eye
    // vector.
    return pads + std::string(row.mnemonic) + " t" + std::to_string(rows == 0 ? 1 : rows) + ", t0" +
           (row.opcode == kTexM3x3Spec ? ", c0" : "");
  }
  // Rows that need a comparison are not complete without one. Any of the six would do, and _lt
  // stands for them all.
  std::string text = std::string(row.mnemonic) + (row.comparison ? "_lt" : "");
  // The operand string has one letter per operand in written order, and the letter decides what
  // kind of register or value is put there.
  for (size_t i = 0; i < row.operands.size(); ++i) {
    text += i == 0 ? " " : ", ";
    switch (row.operands[i]) {
      case 'd':
        // setp can write only the predicate register. In the kPs1 models the texture instructions
        // named here work on t#, so t0 takes the place of r0.
        text += row.opcode == kSetp ? "p0" : (ps1 && (row.opcode == kTex || row.opcode == kTexCoord || row.opcode == kTexKill)) ? "t0" : "r0";
        break;
      case 'm': text += "s0"; break;
      case 'l': text += "l0"; break;
      case 'n': text += "i0"; break;
      case 'a': text += "aL"; break;
      case 'f': case 'i': text += "1"; break;
      case 'b': text += "true"; break;
      default:
        // Sources whose letter does not tell enough are settled by opcode: if and the second
        // operand of callnz read a boolean constant, breakp reads the predicate, and texcoord in
        // ps_1_4 reads a texture coordinate. Everything else reads r1.x, whose single component
        // also suits instructions that want a scalar, such as rcp.
        if (row.opcode == kIf || (row.opcode == kCallNz && i == 1)) text += "b0";
        else if (row.opcode == kBreakp) text += "p0.x";
        else text += (model & kPs14) && row.opcode == kTexCoord ? "t1" : "r1.x";
    }
  }
  // The assembler refuses blocks left open, closers without an opener, breaks outside a loop and
  // calls to undefined labels. Each such statement gets the smallest frame that makes it legal,
  // placed before or after it as needed.
  switch (row.opcode) {
    case kIf: case kIfc: return text + "\nendif";
    case kRep: return text + "\nendrep";
    case kLoopOp: return text + "\nendloop";
    case kElse: return "if b0\n" + text + "\nendif";
    case kEndIf: return "if b0\n" + text;
    case kEndRep: return "rep i0\n" + text;
    case kEndLoop: return "loop aL, i0\n" + text;
    case kBreak: case kBreakc: case kBreakp: return "rep i0\n" + text + "\nendrep";
    // The first ret ends the main program, so the label starts a subroutine of its own, which
    // needs its own ret.
    case kCall: case kCallNz: return text + "\nret\nlabel l0\nret";
    default: return text;
  }
}

TEST(TokenRoundTrip, EveryInstructionOfEveryModelReadsBackAsItself) {
  int checked = 0;
  for (const Instruction& row : kInstructions) {
    // StatementFor cannot write these: dcl wants a usage or a texture kind, and the definitions
    // want a constant register where it would put r0, which the assembler refuses for def.
    if (row.opcode == kDcl || row.opcode == kDef || row.opcode == kDefI || row.opcode == kDefB) continue;
    for (const ModelInfo& model : kModels) {
      // row.models is a set of bits, so one row is tried once for each model it names.
      if ((row.models & model.model) == 0) continue;
      std::string source = std::string(model.name) + "\n";
      // From ps_2_0 on, sampling goes through a sampler register whose texture kind is given by
      // its dcl. The line goes in ahead of the statement because declarations come first.
      if (row.opcode == kTex && (model.model & kPs2Up)) source += "dcl_2d s0\n";
      if ((row.opcode == kTexLdl || row.opcode == kTexLdd) ) source += "dcl_2d s0\n";
      const std::string statement = StatementFor(row, model.model);
      const Assembled out = AssembleText(source + statement + "\n");
      ASSERT_EQ(out.result, D3D_OK) << model.name << ": " << statement << "\n" << out.errors;
      AsmProgram program;
      std::string error;
      // The reader is told which stage to expect, and it checks the version token against that.
      ASSERT_TRUE(ReadShaderTokens(out.tokens.data(), out.tokens.size(), IsVertexModel(model.model), &program, &error))
          << model.name << ": " << statement << ": " << error;
      bool found = false;
      for (const auto& instruction : program.instructions) {
        // The program also holds the frame around the statement, so the instruction is searched
        // for and not taken from a fixed place. The operand count is compared because an opcode
        // can have several forms: sincos takes three sources in vs_2_0 but one in vs_3_0.
        if (instruction.Opcode() != row.opcode || instruction.row->operands.size() != row.operands.size()) continue;
        found = true;
        // An instruction has a destination exactly when its first operand letter is 'd'; rows
        // without operands, such as else, have none.
        EXPECT_EQ(instruction.hasDestination, !row.operands.empty() && row.operands[0] == 'd');
      }
      EXPECT_TRUE(found) << model.name << ": " << statement;
      ++checked;
    }
  }
  // Guards against a loop that passes because it tested next to nothing, for instance if the model
  // bits in the table no longer matched those in kModels.
  EXPECT_GT(checked, 200);
}

// A hand-written token stream that must be refused, and a piece of the reason that must be given.
// It serves the reader's test and the translator's test below.
struct BadStream {
  const char* name;
  // The stream as the driver gets it, without the container header.
  std::vector<DWORD> words;
  // The stage the reader is told to expect, which may contradict the version word on purpose.
  bool vertex;
  // Searched for anywhere in the error text, so it need not be the whole message.
  const char* reason;
};

// Each stream breaks one rule and keeps the rest, so that the reason given is the one meant.
// 0x0000002B - 43 is 0, a nop, which leaves a stream of whole instructions without an end.
// 0x03000001 claims three words after a mov that has two. 0x0005FFFE is a comment that claims five
// words where three are left. 0x800F0040 is r64, and opcodes 0x63 and 0x24 are the 99 and 36 named
// in the reasons.
const BadStream kBadStreams[] = {
    {"cut inside an instruction", {0xFFFE0200, 0x02000001, 0x800F0000}, true, "ends inside an instruction"},
    {"no end after whole instructions", {0xFFFE0200, 0x0000002B - 43}, true, "no end token"},
    {"stage of another kind", {0xFFFF0200, 0x0000FFFF}, true, "not a shader model of this stage"},
    {"unknown version", {0xFFFE0400, 0x0000FFFF}, true, "not a shader model"},
    {"opcode of no model", {0xFFFE0200, 0x00000063, 0x0000FFFF}, true, "opcode 99"},
    {"opcode of another model", {0xFFFE0101, 0x00000024, 0x800F0000, 0x80E40001, 0x0000FFFF}, true, "opcode 36"},
    {"length disagrees", {0xFFFE0200, 0x03000001, 0x800F0000, 0x80E40001, 0x0000FFFF}, true, "length"},
    {"operand without its top bit", {0xFFFE0200, 0x02000001, 0x000F0000, 0x80E40001, 0x0000FFFF}, true, "parameter token"},
    {"register out of range", {0xFFFE0200, 0x02000001, 0x800F0040, 0x80E40001, 0x0000FFFF}, true, "number 64"},
    {"if left open", {0xFFFE0200, 0x01000028, 0xE0E40800, 0x0000FFFF}, true, "not closed"},
    {"endloop without loop", {0xFFFE0200, 0x0000001D, 0x0000FFFF}, true, "endloop without loop"},
    {"comment past the end", {0xFFFF0200, 0x0005FFFE, 1, 2, 0x0000FFFF}, false, "comment"},
    {"relative by a register that is no address", {0xFFFE0200, 0x03000001, 0x800F0000, 0xA0E42004, 0x80000000, 0x0000FFFF},
     true, "a0 or aL"},
    {"relative destination by a0", {0xFFFE0300, 0x03000001, 0xE00F2003, 0xB0000000, 0x80E40000, 0x0000FFFF}, true,
     "addressed by aL"},
    {"relative destination in 1.x", {0xFFFE0101, 0x00000001, 0xC00F2000, 0x80E40000, 0x0000FFFF}, true,
     "relative destination in a 1.x shader"},
};

TEST(TokenReader, RefusesStreamsThatAreNotWellFormed) {
  // One test walks the whole table, so the checks are not fatal and print the name of the row.
  for (const BadStream& bad : kBadStreams) {
    AsmProgram program;
    std::string error;
    EXPECT_FALSE(ReadShaderTokens(bad.words.data(), bad.words.size(), bad.vertex, &program, &error)) << bad.name;
    EXPECT_NE(error.find(bad.reason), std::string::npos) << bad.name << ": " << error;
  }
}

TEST(TokenReader, EveryTruncationIsRefusedAndCommentsAreSkipped) {
  // Mixes declarations, definitions, a loop, a relative read with its extra address token and
  // instructions of several lengths, so that the cuts fall at many different points of an
  // instruction.
  const Assembled out = AssembleText(
      "vs_3_0\ndcl_position v0\ndcl_position o0\ndcl_2d s0\ndefi i0, 2, 0, 1, 0\ndef c9, 1, 2, 3, 4\n"
      "loop aL, i0\nmov r0, c[aL + 2]\nendloop\ntexldl r1, v0, s0\nm4x4 o0, v0, c0\n");
  ASSERT_EQ(out.result, D3D_OK) << out.errors;
  // Runs from an empty stream up to one word short of the whole, so even the longest cut lacks its
  // end token. The length passed is smaller than the buffer, and the reader has only that number
  // to go by.
  for (size_t length = 0; length < out.tokens.size(); ++length) {
    AsmProgram program;
    std::string error;
    EXPECT_FALSE(ReadShaderTokens(out.tokens.data(), length, true, &program, &error)) << length;
  }
  std::vector<DWORD> commented = out.tokens;
  // Put right after the version token. 0x0002FFFE is a comment of two words: the low half marks it
  // as a comment and the high half counts what follows. Neither of the two words may be taken for
  // an instruction.
  commented.insert(commented.begin() + 1, {0x0002FFFE, 0x41424344, 0x00000000});
  AsmProgram plain, withComment;
  std::string error;
  ASSERT_TRUE(ReadShaderTokens(out.tokens.data(), out.tokens.size(), true, &plain, &error)) << error;
  ASSERT_TRUE(ReadShaderTokens(commented.data(), commented.size(), true, &withComment, &error)) << error;
  // Equal counts mean that the comment neither added an instruction nor swallowed one.
  EXPECT_EQ(plain.instructions.size(), withComment.instructions.size());
}

// Assembles the source, translates its tokens and returns the GLSL; the converted shader itself is
// copied out when the caller asks for it. The checks here cannot be fatal ones, because gtest
// allows those only in functions that return void.
std::string Glsl(const char* source, bool vertex, platform::d3d9::gl::ConvertedShader* shader = nullptr) {
  const Assembled out = AssembleText(source);
  EXPECT_EQ(out.result, D3D_OK) << out.errors;
  platform::d3d9::gl::ConvertedShader converted;
  std::string error;
  const bool ok = platform::d3d9::gl::TranslateShaderTokens(
      vertex ? platform::d3d9::ShaderStage::Vertex : platform::d3d9::ShaderStage::Pixel, out.tokens.data(),
      out.tokens.size(), &converted, &error);
  EXPECT_TRUE(ok) << error;
  if (shader) *shader = converted;
  return converted.glsl;
}

TEST(TokenTranslation, BindsInputsVaryingsConstantsAndSamplersAsTheSpirvPath) {
  platform::d3d9::gl::ConvertedShader vs;
  // Uses the 1.x output registers oPos, oT1 and oD0, which have no declarations, so their varying
  // names must come from the registers themselves. v3 is declared as TEXCOORD2 to show that inputs
  // are named by usage, not by register number.
  const std::string vertex = Glsl(
      "vs_1_1\ndcl_position v0\ndcl_texcoord2 v3\ndef c5, 0.5, 0, 0, 1\nm4x4 oPos, v0, c0\n"
      "mov oT1, v3\nmul oD0, v3, c[a0.x + 5]\n",
      true, &vs);
  EXPECT_NE(vertex.find("in vec4 dx_in_POSITION0;"), std::string::npos) << vertex;
  EXPECT_NE(vertex.find("in vec4 dx_in_TEXCOORD2;"), std::string::npos);
  // oT1 becomes TEXCOORD1 and oD0 becomes COLOR0. The pixel shader below declares t1 and must
  // arrive at the same name, since GLSL links the two stages by it.
  EXPECT_NE(vertex.find("out vec4 dx_v_TEXCOORD1;"), std::string::npos);
  EXPECT_NE(vertex.find("out vec4 dx_v_COLOR0;"), std::string::npos);
  EXPECT_NE(vertex.find("uniform dx_VsConstants"), std::string::npos);
  EXPECT_NE(vertex.find("if (i == 5) return dx_c5;"), std::string::npos);  // defs shadow relative reads too
  EXPECT_NE(vertex.find("gl_Position = dx_ToTarget(gl_Position);"), std::string::npos);  // the shared fix-ups
  ASSERT_EQ(vs.inputs.size(), 2u);
  // Three registers are written but only two are listed: oPos goes to gl_Position and is no
  // varying.
  EXPECT_EQ(vs.outputs.size(), 2u);

  platform::d3d9::gl::ConvertedShader ps;
  const std::string pixel = Glsl("ps_2_0\ndcl t1.xy\ndcl_cube s3\ntexldp r0, t1, s3\nmov oC0, r0\n", false, &ps);
  EXPECT_NE(pixel.find("uniform samplerCube dx_sampler3;"), std::string::npos) << pixel;
  EXPECT_NE(pixel.find("in vec4 dx_v_TEXCOORD1;"), std::string::npos);
  // The alpha test is done in the pixel shader's own code, and alphaTested below reports that it
  // is there.
  EXPECT_NE(pixel.find("if (!pass) discard;"), std::string::npos);
  ASSERT_EQ(ps.samplers.size(), 1u);
  // A pixel sampler keeps its register number as its texture unit, so s3 is unit 3 although it is
  // the only sampler.
  EXPECT_EQ(ps.samplers[0].unit, 3u);
  EXPECT_EQ(ps.samplers[0].kind, platform::d3d9::gl::SamplerKind::Cube);
  EXPECT_TRUE(ps.alphaTested);

  platform::d3d9::gl::ConvertedShader vs3;
  // Only the converted shader is of interest here, so the returned text is dropped.
  Glsl("vs_3_0\ndcl_position v0\ndcl_2d s1\ndcl_position o0\ndcl_texcoord4 o1\nmov o0, v0\ntexldl o1, v0, s1\n", true, &vs3);
  ASSERT_EQ(vs3.samplers.size(), 1u);
  // Vertex samplers are counted from a base of their own, so s1 becomes base + 1 and does not take
  // the unit of the pixel shader's s1.
  EXPECT_EQ(vs3.samplers[0].unit, platform::d3d9::gl::kVertexSamplerUnitBase + 1);
  // o0 is declared as the position and is not listed, which leaves o1.
  ASSERT_EQ(vs3.outputs.size(), 1u);
  // In vs_3_0 the declared usage names the varying, so o1 comes out as TEXCOORD4 and not as a name
  // made from its number.
  EXPECT_EQ(vs3.outputs[0].name, "dx_v_TEXCOORD4");
}

// These shaders all assemble, so the refusal has to come from the translator's side. The call is
// altered after assembly, because the assembler itself would not let an undefined label through.
TEST(TokenTranslation, RefusesWhatItCannotBind) {
  const char* bad[] = {
      "vs_3_0\ndcl_position o0\nmov o0, v0\n",  // v0 never declared
      "ps_2_0\ntexld r0, t0, s0\nmov oC0, r0\n",  // s0 never declared
      "vs_2_0\ncall l2\nret\nlabel l2\nret\n",      // the call is made to name l3 below: never defined
  };
  for (const char* source : bad) {
    // Not const, because the label number inside the tokens is rewritten before the translation.
    Assembled out = AssembleText(source);
    ASSERT_EQ(out.result, D3D_OK) << out.errors;
    // The assembler refuses a call to a label nothing defines; a stream
    // from elsewhere may still hold one.
    for (size_t i = 1; i + 1 < out.tokens.size(); ++i)
      if ((out.tokens[i] & 0xFFFF) == kCall) out.tokens[i + 1] = (out.tokens[i + 1] & ~kRegisterNumberMask) | 3;
    platform::d3d9::gl::ConvertedShader converted;
    std::string error;
    // The first letter of the source, v or p, picks the stage to translate for.
    EXPECT_FALSE(platform::d3d9::gl::TranslateShaderTokens(
        source[0] == 'v' ? platform::d3d9::ShaderStage::Vertex : platform::d3d9::ShaderStage::Pixel, out.tokens.data(),
        out.tokens.size(), &converted, &error))
        << source;
    // Either reason is accepted, since two of the shaders lack a declaration and the third lacks a
    // label.
    EXPECT_TRUE(error.find("not declared") != std::string::npos || error.find("not define") != std::string::npos)
        << error;
  }
}

// Streams the reader takes but the translation cannot bind: texture
// addressing names its stage and coordinates by the t# it writes, and a
// chain's last row reads what its pads computed.
TEST(TokenTranslation, RefusesTextureAddressingItCannotBind) {
  // Built by hand, because the assembler refuses most of these texts itself. 0x48 and 0x4A are the
  // closing rows texm3x2tex and texm3x3tex, and 0x49 is a texm3x3pad, so the second stream has one
  // pad where two are needed. 0x80030009 makes bem write r9, and 0xB00F0005 makes texdepth write
  // t5 in place of an r#.
  const BadStream streams[] = {
      {"texm3x2tex without its pad", {0xFFFF0101, 0x00000048, 0xB00F0002, 0xB0E40000, 0x0000FFFF}, false,
       "without the pads"},
      {"texm3x3tex after one pad", {0xFFFF0101, 0x00000049, 0xB00F0002, 0xB0E40000, 0x0000004A, 0xB00F0003, 0xB0E40000,
        0x0000FFFF}, false, "without the pads"},
      {"texbem into r0", {0xFFFF0101, 0x00000043, 0x800F0000, 0xB0E40000, 0x0000FFFF}, false, "other than t#"},
      {"bem past the stages", {0xFFFF0104, 0x00000059, 0x80030009, 0xA0E40000, 0x80E40002, 0x0000FFFF}, false,
       "past the last"},
      {"texdepth into t5", {0xFFFF0104, 0x00000057, 0xB00F0005, 0x0000FFFF}, false, "write r#"},
  };
  for (const BadStream& bad : streams) {
    platform::d3d9::gl::ConvertedShader converted;
    std::string error;
    // All the streams are pixel shaders, so the stage is given directly and the vertex field of
    // the row is not read.
    EXPECT_FALSE(platform::d3d9::gl::TranslateShaderTokens(platform::d3d9::ShaderStage::Pixel, bad.words.data(),
                                                           bad.words.size(), &converted, &error))
        << bad.name;
    // The reason is checked as well, so a stream refused for some other fault does not pass for
    // the one meant.
    EXPECT_NE(error.find(bad.reason), std::string::npos) << bad.name << ": " << error;
  }
}

}  // namespace
}  // namespace asm_test
