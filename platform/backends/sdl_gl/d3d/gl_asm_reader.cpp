/*
 * Walks a shader's token stream once, from the version token to the end token, and turns it into a
 * list of instructions. Run finds each opcode's row in the instruction table and lets the row's
 * operand letters decide which tokens to take next, through Parameter, Literal and Source. Flow
 * then checks how the instruction nests in the open blocks. All of them share the position at_,
 * and the first failure writes the reason to the error string and ends the walk.
 */
#include "platform/backends/sdl_gl/d3d/gl_asm_reader.h"

#include <cstdio>

namespace platform::d3d9::gl {
namespace {
using namespace platform::d3d9::tokens;

// Register numbers each type may carry, generous across models: the
// writer indexes arrays by them.
DWORD RegisterLimit(DWORD type, bool vertex) {
  // The limits are exclusive: with 32, r0 to r31 pass. A limit of 0, which unlisted types get too,
  // refuses every number, so a register of the other stage fails here.
  switch (type) {
    case kTemp: return 32;
    case kInput: return 16;
    case kConst: return vertex ? 256 : 224;
    case kAddress: return vertex ? 1 : 8;  // a0, or t0..t7
    case kRastOut: return 3;
    case kAttrOut: return 2;
    case kOutput: return vertex ? 12 : 0;
    case kConstInt: case kConstBool: return 16;
    case kColorOut: return vertex ? 0 : 4;
    case kDepthOut: return vertex ? 0 : 1;
    case kSampler: return vertex ? 4 : 16;
    case kLoop: case kPredicate: return 1;
    case kMiscType: return vertex ? 0 : 2;
    case kLabel: return 2048;
    default: return 0;
  }
}

std::string Hex(DWORD value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
  return text;
}

class Reader {
 public:
  Reader(const DWORD* words, size_t count, bool vertex, std::string* error)
      : words_(words), count_(count), vertex_(vertex), error_(error) {}

  bool Run(AsmProgram* out);

 private:
  bool Fail(const std::string& text) {
    *error_ = "shader tokens, word " + std::to_string(at_) + ": " + text;
    return false;
  }
  bool Parameter(DWORD* token) {
    // A parameter token has its top bit set and an instruction token does not, which is how a
    // missing operand is noticed. The register number is checked here as well, so each register
    // token taken through this method is within RegisterLimit.
    if (at_ >= count_) return Fail("the stream ends inside an instruction");
    *token = words_[at_++];
    if ((*token & kParameterBit) == 0) return Fail("expected a parameter token, found " + Hex(*token));
    const DWORD type = RegisterTypeOf(*token);
    const DWORD number = *token & kRegisterNumberMask;
    if (number >= RegisterLimit(type, vertex_))
      return Fail("register type " + std::to_string(type) + " number " + std::to_string(number) + " is not one of this stage");
    return true;
  }
  bool Literal(DWORD* word) {
    if (at_ >= count_) return Fail("the stream ends inside a definition");
    *word = words_[at_++];
    return true;
  }
  bool Source(AsmSource* source);
  bool Flow(DWORD opcode);

  const DWORD* words_;
  size_t count_;
  bool vertex_;
  std::string* error_;
  // Index of the next unread word. It moves past a word as soon as that word is taken.
  size_t at_ = 0;
  Models model_ = 0;
  // Opcodes of the open blocks, innermost last. An ifc is stored as if, so that else and endif
  // need to know only one opener.
  std::vector<DWORD> blocks_;
};

bool Reader::Source(AsmSource* source) {
  if (!Parameter(&source->token)) return false;
  // Models without instruction lengths carry no address token after a relative operand, so address
  // stays 0, which the writer reads as a0.x.
  if ((source->token & kRelative) == 0 || !HasLengths(model_)) return true;
  if (!Parameter(&source->address)) return false;
  const DWORD type = RegisterTypeOf(source->address);
  if ((type != kAddress || !vertex_) && type != kLoop) return Fail("a relative address is a0 or aL");
  return true;
}

bool Reader::Flow(DWORD opcode) {
  switch (opcode) {
    case kIf: case kIfc: case kRep: case kLoopOp:
      blocks_.push_back(opcode == kIfc ? kIf : opcode);
      return true;
    case kElse:
      if (blocks_.empty() || blocks_.back() != kIf) return Fail("else without if");
      // Replacing the if by else makes a second else in the same block fail, while endif still
      // accepts it.
      blocks_.back() = kElse;
      return true;
    case kEndIf:
      if (blocks_.empty() || (blocks_.back() != kIf && blocks_.back() != kElse)) return Fail("endif without if");
      blocks_.pop_back();
      return true;
    case kEndRep: case kEndLoop:
      if (blocks_.empty() || blocks_.back() != (opcode == kEndRep ? kRep : kLoopOp))
        return Fail(opcode == kEndRep ? "endrep without rep" : "endloop without loop");
      blocks_.pop_back();
      return true;
    case kBreak: case kBreakc: case kBreakp:
      // The whole stack is searched, not just its top, because a break usually sits inside an if
      // within the loop.
      for (DWORD block : blocks_)
        if (block == kRep || block == kLoopOp) return true;
      return Fail("break outside a loop");
    case kLabelOp:
      if (!blocks_.empty()) return Fail("label inside a flow control block");
      return true;
    default:
      return true;
  }
}

bool Reader::Run(AsmProgram* out) {
  if (count_ == 0) return Fail("no version token");
  const ModelInfo* model = FindModelByVersion(words_[0]);
  if (model == nullptr || IsVertexModel(model->model) != vertex_)
    return Fail("version token " + Hex(words_[0]) + " is not a shader model of this stage");
  out->model = model;
  model_ = model->model;
  at_ = 1;
  while (at_ < count_) {
    const size_t start = at_;
    const DWORD token = words_[at_++];
    // The end token must be tested before the opcode lookup, as it has no row in the table. Words
    // after it are not read.
    if (token == kEndToken) {
      if (!blocks_.empty()) return Fail("a flow control block is not closed");
      return true;
    }
    if (token & kParameterBit) return Fail("expected an instruction token, found " + Hex(token));
    const DWORD opcode = token & kOpcodeMask;
    if (opcode == kCommentOpcode) {
      const DWORD length = (token & kCommentSizeMask) >> kCommentSizeShift;
      // Comparing with the words that remain, rather than adding length to at_ first, keeps an
      // oversized comment from moving the position past the stream.
      if (length > count_ - at_) return Fail("a comment runs past the end");
      at_ += length;
      continue;
    }
    AsmInstruction instruction;
    instruction.token = token;
    instruction.row = FindInstruction(opcode, model_);
    if (instruction.row == nullptr)
      return Fail("opcode " + std::to_string(opcode) + " is not an instruction of " + std::string(model->name));
    instruction.predicated = (token & kPredicated) != 0;
    size_t literal = 0;
    // Each letter stands for one operand in stream order: d a destination, u a declaration token,
    // f, i and b a literal word, anything else a source. Literals has room for four words, so a
    // row may not name more.
    for (char operand : instruction.row->operands) {
      switch (operand) {
        case 'd':
          if (!Parameter(&instruction.destination)) return false;
          instruction.hasDestination = true;
          if ((instruction.destination & kRelative) != 0) {
            if (!HasLengths(model_)) return Fail("a relative destination in a 1.x shader");
            if (!Parameter(&instruction.destinationAddress)) return false;
            if (RegisterTypeOf(instruction.destinationAddress) != kLoop)
              return Fail("a relative destination is addressed by aL");
          }
          // The predicate token follows the destination and its address token, and comes before
          // the sources.
          if (instruction.predicated && !Parameter(&instruction.predicate)) return false;
          break;
        case 'u':
          if (at_ >= count_) return Fail("the stream ends inside a declaration");
          instruction.declaration = words_[at_++];
          if ((instruction.declaration & kParameterBit) == 0) return Fail("a declaration token lacks its top bit");
          break;
        case 'f': case 'i': case 'b':
          if (!Literal(&instruction.literals[literal++])) return false;
          break;
        default: {
          // Without a destination the predicate comes before the first source. The empty source
          // list makes sure it is taken just once.
          if (instruction.predicated && !instruction.hasDestination && instruction.sources.empty() &&
              !Parameter(&instruction.predicate))
            return false;
          AsmSource source;
          if (!Source(&source)) return false;
          instruction.sources.push_back(source);
        }
      }
    }
    if (instruction.predicated && instruction.row->operands.empty() && !Parameter(&instruction.predicate)) return false;
    if (instruction.predicated && RegisterTypeOf(instruction.predicate) != kPredicate)
      return Fail("an instruction is predicated by p0");
    if (HasLengths(model_)) {
      const DWORD length = (token & kLengthMask) >> kLengthShift;
      // The length counts the tokens after the instruction token. An add at word 10 with a
      // destination and two sources ends with at_ at 14, so its length must be 14 - 10 - 1 = 3.
      if (length != at_ - start - 1)
        return Fail("instruction length " + std::to_string(length) + " does not match its " +
                    std::to_string(at_ - start - 1) + " operand tokens");
    }
    if (!Flow(opcode)) return false;
    out->instructions.push_back(std::move(instruction));
  }
  return Fail("the stream has no end token");
}

}  // namespace

bool ReadShaderTokens(const DWORD* words, size_t count, bool vertex, AsmProgram* out, std::string* error) {
  // Reading into a local program leaves the caller's untouched when the stream is refused halfway.
  AsmProgram program;
  if (!Reader(words, count, vertex, error).Run(&program)) return false;
  *out = std::move(program);
  return true;
}

}  // namespace platform::d3d9::gl
