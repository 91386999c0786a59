// Sections
//   1. Statement loop (lines, #line markers, the version line)
//   2. Instructions (the table row, modifiers, operand count, tokens)
//   3. Operands (destinations, sources, relative addressing, swizzles)
//   4. Declarations and constant definitions
//   5. ps_1_x texture addressing (operand rules, texm3x2 / texm3x3 chains)
#include "platform/d3dx9/shader/asm_assembler.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "platform/d3d9/shader_container.h"
#include "platform/d3d9/shader_tokens.h"
#include "platform/d3dx9/shader/asm_lexer.h"
#include "platform/d3dx9/shader/asm_registers.h"

namespace platform::d3dx9::assembly {
namespace {
using namespace platform::d3d9::tokens;

// The cast to unsigned char is needed because tolower is undefined for negative values, which a
// plain char can hold for bytes above 127.
std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// "add_sat_pp" gives add, sat, pp. There is at least one part even for an empty name, so callers
// may read parts[0]. Doubled or trailing underscores give empty parts, which the callers then
// refuse as unknown modifiers.
std::vector<std::string> SplitUnderscores(const std::string& name) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t end = name.find('_', start);
    parts.push_back(name.substr(start, end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

struct UsageName {
  std::string_view name;
  DWORD usage;
};
// Declaration accepts a name here when nothing but digits follows it, so "positiont0" cannot be
// taken for "position" whatever the order of the rows.
constexpr UsageName kUsages[] = {
    {"positiont", D3DDECLUSAGE_POSITIONT}, {"position", D3DDECLUSAGE_POSITION},
    {"blendweight", D3DDECLUSAGE_BLENDWEIGHT}, {"blendindices", D3DDECLUSAGE_BLENDINDICES},
    {"normal", D3DDECLUSAGE_NORMAL}, {"psize", D3DDECLUSAGE_PSIZE}, {"texcoord", D3DDECLUSAGE_TEXCOORD},
    {"tangent", D3DDECLUSAGE_TANGENT}, {"binormal", D3DDECLUSAGE_BINORMAL},
    {"tessfactor", D3DDECLUSAGE_TESSFACTOR}, {"color", D3DDECLUSAGE_COLOR}, {"fog", D3DDECLUSAGE_FOG},
    {"depth", D3DDECLUSAGE_DEPTH}, {"sample", D3DDECLUSAGE_SAMPLE},
};

struct ShiftName {
  std::string_view name;
  DWORD shift;  // four-bit two's complement exponent
};
// The divisions are negative exponents in four bits: 15 stands for -1 (half), 14 for -2 (a
// quarter) and 13 for -3 (an eighth).
constexpr ShiftName kShifts[] = {{"x2", 1}, {"x4", 2}, {"x8", 3}, {"d2", 15}, {"d4", 14}, {"d8", 13}};

// Source modifiers written after the register name ("r0_bx2"), and the
// models that take them.
struct SourceModifierName {
  std::string_view name;
  DWORD modifier;
  DWORD negated;  // with a leading '-'; kSrcNone when it cannot be negated
  Models models;
};
// _dz and _db are two spellings of one modifier, as are _dw and _da, because z and b (or w and a)
// name the same component.
constexpr SourceModifierName kSourceModifiers[] = {
    {"bias", kSrcBias, kSrcBiasNegate, kPs1All},   {"bx2", kSrcSign, kSrcSignNegate, kPs1All},
    {"x2", kSrcX2, kSrcX2Negate, kPs14},           {"dz", kSrcDivideZ, kSrcNone, kPs14},
    {"db", kSrcDivideZ, kSrcNone, kPs14},          {"dw", kSrcDivideW, kSrcNone, kPs14},
    {"da", kSrcDivideW, kSrcNone, kPs14},          {"abs", kSrcAbs, kSrcAbsNegate, kVs30 | kPs30 | kPs2x | kVs2x},
};

// Four 2-bit component selectors from "x", "xy", "rgba" ...; false when
// the letters are not components.
bool ParseComponents(std::string_view letters, DWORD* indices, size_t* count) {
  if (letters.empty() || letters.size() > 4) return false;
  for (size_t i = 0; i < letters.size(); ++i) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(letters[i])));
    // strchr also finds the terminating zero of its string, so a NUL character would count as a
    // match without the explicit test below. The two alphabets may be mixed in one group of
    // letters.
    const char* xyzw = std::strchr("xyzw", c);
    const char* rgba = std::strchr("rgba", c);
    if (c == '\0' || (xyzw == nullptr && rgba == nullptr)) return false;
    indices[i] = static_cast<DWORD>(xyzw != nullptr ? xyzw - "xyzw" : rgba - "rgba");
  }
  *count = letters.size();
  return true;
}

// 0x55 has a one in each of the four two-bit fields, so the product repeats the component: 2 *
// 0x55 = 0xAA, which is zzzz.
DWORD ReplicatedSwizzle(DWORD component) { return component * 0x55; }

// Assembles one shader. Run cuts the text into lines, lexes each into lex_ and lets Statement
// dispatch it; the handlers move the cursor at_ and append finished tokens to out_. A handler that
// finds an error reports it and returns, leaving the rest of its line unread, and the next line
// starts afresh, so one run can report several errors. State that spans lines (open blocks, the
// matrix chain, labels and calls) is checked once more after the last line.
class Assembler {
 public:
  Assembler(const std::string& file, Messages& messages, const LocateOffset& locate)
      : file_(file), messages_(messages), locate_(locate) {}

  std::vector<DWORD> Run(std::string_view text);

 private:
  // -- positions and errors
  SourcePoint Where(int column) const {
    // Columns count from 1, hence the subtraction. A locator works from the text offset, while the
    // fallback uses the file and line set by markers, so code that reports at an earlier place has
    // to set file_, line_ and lineStart_ together.
    return locate_ ? locate_(lineStart_ + static_cast<size_t>(column - 1)) : SourcePoint{file_, line_, column};
  }
  void Error(int column, MessageCode code, std::string text) { messages_.Error(Where(column), code, std::move(text)); }
  void Error(const Lexeme& at, MessageCode code, std::string text) { Error(at.column, code, std::move(text)); }
  // Looking past the end gives the last lexeme. The parser counts on that being an End lexeme, so
  // a lookahead on a short line sees the end of the line.
  const Lexeme& Peek(size_t ahead = 0) const { return lex_[std::min(at_ + ahead, lex_.size() - 1)]; }
  // The cursor stays on the last lexeme, so repeated calls at the end of a line are harmless. The
  // reference points into lex_ and holds until the next line is lexed.
  const Lexeme& Next() {
    const Lexeme& l = lex_[at_];
    if (at_ + 1 < lex_.size()) ++at_;
    return l;
  }
  // Consumes the mark on success and leaves the cursor in place on failure, so the message can
  // quote what stands there instead.
  bool Expect(char mark, const char* what) {
    if (Peek().Is(mark)) {
      Next();
      return true;
    }
    Error(Peek(), MessageCode::AsmSyntax, std::string("expected ") + what + Found(Peek()));
    return false;
  }
  static std::string Found(const Lexeme& l) {
    return l.kind == LexemeKind::End ? " at the end of the line" : " before '" + std::string(l.text) + "'";
  }
  bool AtEnd() const { return Peek().kind == LexemeKind::End; }
  bool ExpectEnd() {
    if (AtEnd()) return true;
    Error(Peek(), MessageCode::AsmSyntax, "unexpected '" + std::string(Peek().text) + "' after the statement");
    return false;
  }
  // Reads through model_, so neither this nor ModelName may be called before Version has run.
  Models Model() const { return model_->model; }
  std::string ModelName() const { return std::string(model_->name); }

  // -- 1. statements
  bool MarkerLine(std::string_view line);
  void Statement();
  void Version();
  // -- 2. instructions
  void Instruction(const Lexeme& mnemonic, const std::vector<std::string>& parts, DWORD extraBits,
                   const DWORD* predicate);
  size_t OperandCount() const;
  bool CheckFlow(const Lexeme& at, DWORD opcode);
  bool CheckLabels(const Lexeme& at, DWORD opcode, const std::vector<DWORD>& params, const std::vector<int>& columns);
  // -- 5. ps_1_x texture addressing
  bool CheckTextureRules(const Lexeme& at, DWORD opcode, const std::vector<DWORD>& params,
                         const std::vector<int>& columns);
  bool CheckMatrixChain(const Lexeme& at, DWORD opcode, DWORD written, DWORD read, const std::vector<int>& columns);
  void UnfinishedChain();
  // Where the model's instruction tokens carry a length, it counts the parameter words and not the
  // instruction word itself: an add with one destination and two plain sources stores 3.
  void Emit(DWORD instruction, const std::vector<DWORD>& params) {
    if (HasLengths(Model())) instruction |= static_cast<DWORD>(params.size()) << kLengthShift;
    out_.push_back(instruction);
    out_.insert(out_.end(), params.begin(), params.end());
  }
  // -- 3. operands
  bool RegisterOf(const Lexeme& at, std::string_view name, RegisterName* reg);
  // `addressToken`: where an instruction's destination may be relative
  // (vs_3_0's o[aL]); null for declarations and definitions.
  bool Destination(DWORD* token, bool mustBeWritable, DWORD* addressToken = nullptr);
  bool Source(char kind, std::vector<DWORD>& params);
  bool Relative(DWORD* number, DWORD* addressToken);
  bool Predicate(DWORD* token);
  bool Swizzle(DWORD* swizzle);
  // -- 4. declarations and definitions
  void Declaration(const Lexeme& mnemonic, const std::vector<std::string>& parts);
  void Definition(const Lexeme& mnemonic, const std::string& base);
  bool FloatLiteral(DWORD* word);
  bool IntLiteral(DWORD* word);

  std::string file_;
  // Number reported for the line being read. It follows the #line markers and need not equal the
  // line's place in the text.
  int line_ = 1;
  size_t lineStart_ = 0;  // offset of the line being read
  Messages& messages_;
  // Held by reference, so the caller's locator has to outlive the assembler.
  const LocateOffset& locate_;
  std::vector<Lexeme> lex_;
  size_t at_ = 0;
  // Null until the first statement has been handled; Statement uses that to tell that a version is
  // still expected.
  const ModelInfo* model_ = nullptr;
  std::vector<DWORD> out_;
  // Open if / rep / loop blocks, to pair their ends, and where they opened.
  struct Block {
    // 'ifc' is stored as kIf, and 'else' changes the entry to kElse, so a second 'else' in the
    // same block finds no opener.
    DWORD opcode;
    std::string file;
    int line;
    size_t lineStart;
    int column;
  };
  std::vector<Block> blocks_;
  // An open texm3x2pad / texm3x3pad chain: its rows so far, the register
  // the next row writes, the register every row reads, where it began.
  struct Chain {
    // A default-constructed Chain means that no chain is open, so assigning Chain{} is how one is
    // closed.
    DWORD pad = 0;  // kTexM3x2Pad or kTexM3x3Pad; 0 when no chain is open
    int rows = 0;
    DWORD next = 0;
    DWORD read = 0;
    std::string file;
    int line = 0;
    size_t lineStart = 0;
    int column = 0;
  } chain_;
  bool bemSeen_ = false;
  bool phaseSeen_ = false;
  // Subroutines: the labels defined, and each call with where it stands, so
  // that a call to a label no 'label' defines is reported there at the end.
  struct LabelUse {
    DWORD label = 0;
    std::string file;
    int line = 0;
    size_t lineStart = 0;
    int column = 0;
  };
  // Label numbers in order of definition, searched to refuse duplicates and, at the end of the
  // run, to resolve the calls.
  std::vector<DWORD> labels_;
  std::vector<LabelUse> calls_;
};

// ---------------------------------------------------------------------------
// 1. Statement loop
// ---------------------------------------------------------------------------
std::vector<DWORD> Assembler::Run(std::string_view text) {
  size_t start = 0;
  // The comparison includes text.size(), so empty text or text ending in a newline yields one last
  // empty line, which Statement ignores. The loop then stops because start becomes size + 1.
  while (start <= text.size()) {
    const size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = text.substr(start, end - start);
    lineStart_ = start;
    // A marker names the number of the line after it, so line_ is not advanced for the marker line
    // itself.
    if (!MarkerLine(line)) {
      lex_ = LexLine(line);
      at_ = 0;
      Statement();
      ++line_;
    }
    start = end + 1;
  }
  if (model_ == nullptr) {
    // No single line is to blame for a missing version, so the error is placed at the start of the
    // text.
    line_ = 1;
    lineStart_ = 0;
    Error(1, MessageCode::AsmVersion, "the shader has no version statement (vs_1_1 to vs_3_0, ps_1_1 to ps_3_0)");
  }
  if (chain_.pad != 0) UnfinishedChain();
  // Calls are resolved only now because a subroutine may be defined after the code that calls it.
  for (const LabelUse& call : calls_) {
    if (std::find(labels_.begin(), labels_.end(), call.label) != labels_.end()) continue;
    // The position fields can be overwritten without saving them, since no more lines will be
    // read.
    file_ = call.file;
    line_ = call.line;
    lineStart_ = call.lineStart;
    Error(call.column, MessageCode::AsmSyntax,
          "'call' names label 'l" + std::to_string(call.label) + "', which the shader does not define");
  }
  for (const Block& open : blocks_) {
    // A block that has reached its 'else' carries kElse, which matches neither test and is named
    // "if", the instruction that opened it.
    const char* name = open.opcode == kLoopOp ? "loop" : open.opcode == kRep ? "rep" : "if";
    const char* end = open.opcode == kLoopOp ? "endloop" : open.opcode == kRep ? "endrep" : "endif";
    file_ = open.file;
    line_ = open.line;
    lineStart_ = open.lineStart;
    Error(open.column, MessageCode::AsmSyntax, std::string("'") + name + "' has no '" + end + "'");
  }
  // Any reported error discards the whole token stream, so callers see either a complete shader or
  // an empty vector.
  if (messages_.HasErrors()) return {};
  out_.push_back(kEndToken);
  return std::move(out_);
}

// The preprocessor's `#line N "file"`: the next line is line N of file.
bool Assembler::MarkerLine(std::string_view line) {
  const size_t first = line.find_first_not_of(" \t");
  // A line that starts with #line is consumed as a marker even when its number or name cannot be
  // read; whichever part is missing leaves line_ or file_ as it was.
  if (first == std::string_view::npos || line.substr(first, 5) != "#line") return false;
  const std::string rest(line.substr(first + 5));
  char* after = nullptr;
  const long number = std::strtol(rest.c_str(), &after, 10);
  if (after != rest.c_str() && number > 0) line_ = static_cast<int>(number);
  // The name runs to the last quote: a file's name may hold quotes itself.
  const size_t open = rest.find('"');
  // With a single quote rfind returns the same position as find, so close equals open and the name
  // is ignored. For "a"b.fx" the result is a"b.fx.
  const size_t close = open == std::string::npos ? open : rest.rfind('"');
  if (close != std::string::npos && close > open) file_ = rest.substr(open + 1, close - open - 1);
  return true;
}

// Reads one line in the order: optional '+', optional predicate in parentheses, then the mnemonic.
// The first statement that is not blank goes to Version instead.
void Assembler::Statement() {
  if (AtEnd()) return;
  if (model_ == nullptr) {
    Version();
    return;
  }
  // Collects the co-issue and predication flags, which Instruction later merges into the
  // instruction token. Declarations and definitions refuse any of them.
  DWORD extraBits = 0;
  if (Peek().Is('+')) {
    const Lexeme& plus = Next();
    if ((Model() & kPs1All) == 0) {
      Error(plus, MessageCode::AsmNotInModel, "co-issued instructions ('+') are not available in " + ModelName());
      return;
    }
    extraBits |= kCoissue;
  }
  DWORD predicate = 0;
  bool predicated = false;
  if (Peek().Is('(')) {
    const Lexeme& open = Next();
    if ((Model() & kDynamicFlow) == 0) {
      Error(open, MessageCode::AsmNotInModel, "predicated instructions are not available in " + ModelName());
      return;
    }
    // Predicate and Expect have already reported their own errors, so a failure simply ends the
    // line.
    if (!Predicate(&predicate) || !Expect(')', "')' after the predicate")) return;
    predicated = true;
    extraBits |= kPredicated;
  }
  const Lexeme& mnemonic = Next();
  if (mnemonic.kind != LexemeKind::Name) {
    Error(mnemonic, MessageCode::AsmSyntax, "expected an instruction" + Found(mnemonic));
    return;
  }
  const std::string name = Lower(mnemonic.text);
  // Tested before the name is split, because version names contain underscores themselves and
  // "ps_2_0" would otherwise be looked up as an instruction "ps".
  if (FindModelByName(name) != nullptr) {
    Error(mnemonic, MessageCode::AsmVersion, "a second version statement ('" + name + "')");
    return;
  }
  const std::vector<std::string> parts = SplitUnderscores(name);
  if (parts[0] == "dcl" || parts[0] == "def" || parts[0] == "defi" || parts[0] == "defb") {
    if (extraBits != 0) {
      Error(mnemonic, MessageCode::AsmSyntax, "'" + parts[0] + "' cannot be co-issued or predicated");
      return;
    }
    if (parts[0] == "dcl") Declaration(mnemonic, parts);
    else if (parts.size() > 1) Error(mnemonic, MessageCode::AsmSyntax, "'" + parts[0] + "' takes no modifiers");
    else Definition(mnemonic, parts[0]);
    return;
  }
  // The predicate is passed as a pointer so that null can stand for an instruction without one.
  Instruction(mnemonic, parts, extraBits, predicated ? &predicate : nullptr);
}

void Assembler::Version() {
  const Lexeme& name = Next();
  // The name is lowered before the lookup, so "VS_2_0" is accepted as well.
  const ModelInfo* model = name.kind == LexemeKind::Name ? FindModelByName(Lower(name.text)) : nullptr;
  if (model == nullptr) {
    Error(name, MessageCode::AsmVersion,
          "the shader must begin with a version statement (vs_1_1, vs_2_0, vs_2_x, vs_3_0, ps_1_1 to ps_1_4, ps_2_0, "
          "ps_2_x, ps_3_0), not '" + std::string(name.text) + "'");
    model_ = &kModels[0];  // so later lines are read, and their errors told, as vs_1_1
    return;
  }
  model_ = model;
  // The version token has to be the first word of the output; TokensContainer copies it from
  // there.
  out_.push_back(model->version);
  ExpectEnd();
}

// ---------------------------------------------------------------------------
// 2. Instructions
// ---------------------------------------------------------------------------
size_t Assembler::OperandCount() const {
  // Counts ahead without moving the cursor. Commas inside brackets or parentheses do not separate
  // operands, so "r0, c[a0.x + 1], r1" gives 3; a trailing comma counts as one more operand.
  if (Peek().kind == LexemeKind::End) return 0;
  size_t count = 1;
  int depth = 0;
  for (size_t i = at_; i < lex_.size(); ++i) {
    if (lex_[i].Is('[') || lex_[i].Is('(')) ++depth;
    if (lex_[i].Is(']') || lex_[i].Is(')')) --depth;
    if (lex_[i].Is(',') && depth == 0) ++count;
  }
  return count;
}

// Keeps blocks_ in step with the instructions that open and close blocks. It changes that stack as
// it checks, so it must run once per instruction, and only after the operands have parsed.
bool Assembler::CheckFlow(const Lexeme& at, DWORD opcode) {
  // Tests only whether the innermost open block is one of the given openers. The cases below
  // decide whether to pop or to retag it, so badly nested blocks such as rep, if, endrep are
  // refused.
  auto close = [&](std::initializer_list<DWORD> openers, const char* name) {
    if (blocks_.empty() || std::find(openers.begin(), openers.end(), blocks_.back().opcode) == openers.end()) {
      Error(at, MessageCode::AsmSyntax, std::string("'") + name + "' without its opening instruction");
      return false;
    }
    return true;
  };
  switch (opcode) {
    case kIf: case kIfc: case kRep: case kLoopOp:
      // The position is stored with the block because file_ and line_ will have moved on by the
      // time Run reports a missing end.
      blocks_.push_back({opcode == kIfc ? DWORD{kIf} : opcode, file_, line_, lineStart_, at.column});
      return true;
    case kElse:
      if (!close({kIf}, "else")) return false;
      blocks_.back().opcode = kElse;
      return true;
    case kEndIf:
      if (!close({kIf, kElse}, "endif")) return false;
      blocks_.pop_back();
      return true;
    case kEndRep:
      if (!close({kRep}, "endrep")) return false;
      blocks_.pop_back();
      return true;
    case kEndLoop:
      if (!close({kLoopOp}, "endloop")) return false;
      blocks_.pop_back();
      return true;
    case kBreak: case kBreakc: case kBreakp:
      // Searches the whole stack, not just the top, because a break usually stands inside an 'if'
      // within the loop.
      if (std::none_of(blocks_.begin(), blocks_.end(), [](const Block& b) { return b.opcode == kRep || b.opcode == kLoopOp; })) {
        Error(at, MessageCode::AsmSyntax, "'break' outside a rep or loop block");
        return false;
      }
      return true;
    case kLabelOp:
      // An open block here would run across the start of a subroutine, so a label is accepted at
      // the top level alone.
      if (!blocks_.empty()) {
        Error(at, MessageCode::AsmSyntax, "'label' inside a flow control block");
        return false;
      }
      return true;
    default:
      return true;
  }
}

// Records labels and calls for the check at the end of Run. A duplicate label is reported at once,
// while an undefined one cannot be known yet.
bool Assembler::CheckLabels(const Lexeme& at, DWORD opcode, const std::vector<DWORD>& params,
                            const std::vector<int>& columns) {
  if (opcode != kLabelOp && opcode != kCall && opcode != kCallNz) return true;
  const DWORD label = params[0] & kRegisterNumberMask;
  if (opcode == kLabelOp) {
    if (std::find(labels_.begin(), labels_.end(), label) != labels_.end()) {
      Error(at, MessageCode::AsmSyntax, "label 'l" + std::to_string(label) + "' is defined twice");
      return false;
    }
    labels_.push_back(label);
    return true;
  }
  // The column of the operand is kept, not that of the mnemonic, so the later message points at
  // the label's name.
  calls_.push_back({label, file_, line_, lineStart_, columns[0]});
  return true;
}

// Finds the table row for the mnemonic and model, decodes the suffixes, then reads the operands in
// the order the row's layout string gives. Tokens are gathered in a local vector and emitted at
// the very end, so a rejected line adds nothing to the output.
void Assembler::Instruction(const Lexeme& mnemonic, const std::vector<std::string>& parts, DWORD extraBits,
                            const DWORD* predicate) {
  const std::string& base = parts[0];
  // The search starts at index 1, so entry 0 of the comparison names is never accepted as a
  // suffix. The position in that array is also the value encoded further down.
  const bool hasComparison = parts.size() > 1 && std::find(std::begin(kComparisonNames) + 1,
                                                           std::end(kComparisonNames), parts[1]) !=
                                                     std::end(kComparisonNames);
  const d3d9::tokens::Instruction* row = nullptr;
  bool known = false, needsComparison = false;
  // One mnemonic can have several rows, for different models or with and without a comparison. The
  // first row that fits both the model and the presence of a comparison is taken.
  for (const d3d9::tokens::Instruction& candidate : kInstructions) {
    if (candidate.mnemonic != base) continue;
    known = true;
    if ((candidate.models & Model()) == 0) continue;
    // Remembers that this model has the instruction only in a form with a comparison, so that a
    // plain "setp" can be answered with the missing suffix and not with "not available".
    needsComparison = needsComparison || (candidate.comparison && !hasComparison);
    if (candidate.comparison != hasComparison) continue;
    row = &candidate;
    break;
  }
  if (!known) {
    Error(mnemonic, MessageCode::AsmUnknownInstruction, "unknown instruction '" + std::string(mnemonic.text) + "'");
    return;
  }
  if (row == nullptr && needsComparison) {
    Error(mnemonic, MessageCode::AsmSyntax,
          "'" + base + "' needs a comparison: _gt, _lt, _ge, _le, _eq or _ne");
    return;
  }
  if (row == nullptr) {
    Error(mnemonic, MessageCode::AsmNotInModel,
          "instruction '" + std::string(mnemonic.text) + "' is not available in " + ModelName());
    return;
  }
  DWORD control = row->control;
  size_t next = 1;
  if (row->comparison) {
    // The comparison's index in the name table replaces the row's own control value. parts[1] is
    // then used up, so modifiers start at parts[2].
    control = static_cast<DWORD>(std::find(std::begin(kComparisonNames), std::end(kComparisonNames), parts[1]) -
                                 std::begin(kComparisonNames));
    next = 2;
  }
  // Result modifiers and ps_1_x shifts.
  DWORD resultModifiers = 0;
  DWORD shift = 0;
  for (size_t i = next; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    const auto shiftName = std::find_if(std::begin(kShifts), std::end(kShifts),
                                        [&](const ShiftName& s) { return s.name == part; });
    // The suffixes may come in any order. A suffix that exists but not in this model is told apart
    // from an unknown one by the later branches, which work only because the accepting branches
    // come first.
    if (part == "sat") {
      resultModifiers |= kSaturate;
    } else if (part == "pp" && (Model() & (kVs2Up | kPs2Up)) != 0) {
      resultModifiers |= kPartialPrecision;
    } else if (part == "centroid" && (Model() & kPs2Up) != 0) {
      resultModifiers |= kCentroid;
    } else if (shiftName != std::end(kShifts) && (Model() & kPs1All) != 0) {
      shift = shiftName->shift;
    } else if (part == "pp" || part == "centroid" || shiftName != std::end(kShifts)) {
      Error(mnemonic, MessageCode::AsmNotInModel, "modifier '_" + part + "' is not available in " + ModelName());
      return;
    } else {
      Error(mnemonic, MessageCode::AsmSyntax, "unknown instruction modifier '_" + part + "'");
      return;
    }
  }
  const std::string_view layout = row->operands;
  // A layout that begins with 'd' has a destination. Without one there is no token to carry the
  // result modifier and shift bits.
  if ((resultModifiers != 0 || shift != 0) && (layout.empty() || layout[0] != 'd')) {
    Error(mnemonic, MessageCode::AsmSyntax, "'" + base + "' has no result to modify");
    return;
  }
  const size_t count = OperandCount();
  // Checked before any operand is read, so a wrong count gives one clear message in place of a
  // syntax error at some comma.
  if (count != layout.size()) {
    Error(mnemonic, MessageCode::AsmOperandCount,
          "'" + std::string(mnemonic.text) + "' takes " + std::to_string(layout.size()) + " operand" +
              (layout.size() == 1 ? "" : "s") + ", not " + std::to_string(count));
    return;
  }
  // For these instructions the general test for a writable register is switched off, and the
  // register type is tested below according to the model. Texkill is left out of those tests
  // because it examines its register and does not write to it.
  const bool writesTexture = row->opcode == kTex || row->opcode == kTexCoord || row->opcode == kTexKill ||
                             row->opcode == kTexDepth || IsTextureAddressing(row->opcode);
  std::vector<DWORD> params;
  std::vector<int> columns;  // where each operand begins, for the texture rules' messages
  // The predicate token follows the destination. An instruction without a destination gets it as
  // the first parameter instead.
  if (predicate != nullptr && (layout.empty() || layout[0] != 'd')) params.push_back(*predicate);
  for (size_t i = 0; i < layout.size(); ++i) {
    if (i > 0 && !Expect(',', "','")) return;
    // Stored for each operand and not for each token: an operand can add more than one word to
    // params, so the indices of the two vectors may differ.
    columns.push_back(Peek().column);
    if (layout[i] == 'd') {
      DWORD token = 0, addressToken = 0;
      if (!Destination(&token, !writesTexture && row->opcode != kSetp, &addressToken)) return;
      const DWORD type = RegisterTypeOf(token);
      if (row->opcode == kSetp && type != kPredicate) {
        Error(Peek(), MessageCode::AsmBadRegister, "setp writes the predicate register p0");
        return;
      }
      if (row->opcode != kSetp && type == kPredicate) {
        Error(Peek(), MessageCode::AsmBadRegister, "only setp writes the predicate register");
        return;
      }
      if (writesTexture && (Model() & kPs1) != 0 && row->opcode != kTexKill && type != kTexture) {
        Error(Peek(), MessageCode::AsmBadRegister, "'" + base + "' writes a texture register (t#) in " + ModelName());
        return;
      }
      if (writesTexture && (Model() & (kPs14 | kPs2Up)) != 0 && row->opcode != kTexKill && type != kTemp) {
        Error(Peek(), MessageCode::AsmBadRegister, "'" + base + "' writes a temporary register (r#) in " + ModelName());
        return;
      }
      // The order of the words matters: the destination, then its address token if it is relative,
      // then the predicate, then the sources.
      params.push_back(token | resultModifiers << kResultModifierShift | shift << kShiftShift);
      if (token & kRelative) params.push_back(addressToken);
      if (predicate != nullptr) params.push_back(*predicate);
    } else if (!Source(layout[i], params)) {
      return;
    }
  }
  // The order is deliberate: CheckFlow and CheckLabels change state that outlives the line, so
  // they run only once the whole line has parsed, and each is skipped when the one before it
  // fails.
  if (!ExpectEnd() || !CheckFlow(mnemonic, row->opcode) || !CheckLabels(mnemonic, row->opcode, params, columns)) return;
  if (!CheckTextureRules(mnemonic, row->opcode, params, columns)) return;
  Emit(row->opcode | control << kControlShift | extraBits, params);
}

// ---------------------------------------------------------------------------
// 3. Operands
// ---------------------------------------------------------------------------
bool Assembler::RegisterOf(const Lexeme& at, std::string_view name, RegisterName* reg) {
  // Receives the register count of the model, which is used for the out-of-range message.
  DWORD limit = 0;
  switch (FindRegister(name, Model(), reg, &limit)) {
    case RegisterLookup::Found:
      return true;
    case RegisterLookup::NotInModel:
      Error(at, MessageCode::AsmNotInModel, "register '" + std::string(name) + "' is not available in " + ModelName());
      return false;
    case RegisterLookup::OutOfRange:
      Error(at, MessageCode::AsmBadRegister,
            "register '" + std::string(name) + "' is out of range (" + ModelName() + " has " + std::to_string(limit) +
                ")");
      return false;
    case RegisterLookup::Unknown:
      break;
  }
  Error(at, MessageCode::AsmBadRegister, "expected a register, not '" + std::string(name) + "'");
  return false;
}

// Builds a destination token from a name, an optional relative index and an optional write mask.
// Declarations and definitions pass false for mustBeWritable, because inputs, samplers and
// constants are named there without being written by an instruction.
bool Assembler::Destination(DWORD* token, bool mustBeWritable, DWORD* addressToken) {
  const Lexeme& name = Next();
  if (name.kind != LexemeKind::Name) {
    Error(name, MessageCode::AsmSyntax, "expected a destination register" + Found(name));
    return false;
  }
  RegisterName reg;
  if (!RegisterOf(name, name.text, &reg)) return false;
  DWORD number = reg.number;
  // An indexable name is one written without a number, such as the o of o[aL], so it counts as
  // relative even before the bracket is seen. The check for '[' below then reports a bare "o".
  const bool relative = reg.indexable || Peek().Is('[');
  if (relative) {
    if (addressToken == nullptr || reg.type != kOutput || Model() != kVs30) {
      Error(name, MessageCode::AsmBadRegister, "a destination cannot be addressed relatively (vs_3_0 writes o[aL + n])");
      return false;
    }
    if (!Peek().Is('[')) {
      Error(Peek(), MessageCode::AsmSyntax, "expected '[' after 'o'");
      return false;
    }
    // Adds the constant part of the index to number, so o2[aL + 1] is encoded as register 3 plus
    // aL.
    if (!Relative(&number, addressToken)) return false;
    if (RegisterTypeOf(*addressToken) != kLoop) {
      Error(name, MessageCode::AsmBadRegister, "vs_3_0 addresses output registers by aL (o[aL + n])");
      return false;
    }
  }
  if (mustBeWritable && !IsWritable(reg.type, Model())) {
    Error(name, MessageCode::AsmBadRegister, "register '" + std::string(name.text) + "' cannot be written");
    return false;
  }
  // Without a mask the whole register is written. Definition and the texture rules rely on this
  // when they compare the mask bits with all four set.
  DWORD mask = 0xF;
  if (Peek().Is('.')) {
    Next();
    const Lexeme& letters = Next();
    DWORD indices[4];
    size_t count = 0;
    bool ordered = letters.kind == LexemeKind::Name && ParseComponents(letters.text, indices, &count);
    // The components must rise strictly, which refuses both a wrong order ("zx") and a repeat
    // ("xx"). An accepted ".xz" gives the mask 0b0101.
    for (size_t i = 1; ordered && i < count; ++i) ordered = indices[i] > indices[i - 1];
    if (!ordered) {
      Error(letters, MessageCode::AsmSyntax, "invalid write mask '" + std::string(letters.text) + "'");
      return false;
    }
    mask = 0;
    for (size_t i = 0; i < count; ++i) mask |= 1u << indices[i];
  }
  *token = kParameterBit | RegisterTypeBits(reg.type) | number | (relative ? kRelative : 0) | mask << kWriteMaskShift;
  return true;
}

// [a0.x + n], [n + a0.x], [aL + n], [a0.x]: the register number grows by n;
// `addressToken` is the address register's source token.
bool Assembler::Relative(DWORD* number, DWORD* addressToken) {
  Next();  // '['
  bool haveAddress = false;
  long offset = 0;
  int sign = 1;
  // An unclosed bracket cannot loop forever: at the end of the line the lexeme is neither a sign,
  // a number nor a name, so one of the error returns is taken.
  for (bool first = true; !Peek().Is(']'); first = false) {
    if (!first) {
      if (!Peek().Is('+') && !Peek().Is('-')) {
        Error(Peek(), MessageCode::AsmSyntax, "expected '+' or ']' in the register index" + Found(Peek()));
        return false;
      }
      sign = Next().Is('-') ? -1 : 1;
    }
    const Lexeme& part = Next();
    if (part.kind == LexemeKind::Number) {
      // Each part is a whole number no larger than a register number, so
      // the running sum stays far inside a long.
      long value = 0;
      // Accepts plain digits alone, so "1.5" and "0x10" are refused. The size test comes before
      // the multiplication, which bounds the value even for a very long run of digits.
      for (char c : part.text) {
        if (c < '0' || c > '9' || value > static_cast<long>(kRegisterNumberMask)) {
          value = -1;
          break;
        }
        value = value * 10 + (c - '0');
      }
      if (value < 0 || value > static_cast<long>(kRegisterNumberMask)) {
        Error(part, MessageCode::AsmBadRegister,
              "a register index offset is a whole number up to " + std::to_string(kRegisterNumberMask));
        return false;
      }
      // The running sum may pass below zero, since only the total is tested: [1 - 2 + a0.x + 3]
      // ends at 2.
      offset += sign * value;
      continue;
    }
    RegisterName reg;
    // A second address register, or one that is subtracted, is refused, because the operand has
    // room for a single address token that is added.
    if (part.kind != LexemeKind::Name || haveAddress || sign < 0) {
      Error(part, MessageCode::AsmBadRegister, "a register index is a0.x (or aL) plus a number");
      return false;
    }
    if (!RegisterOf(part, part.text, &reg)) return false;
    // Direct3D 9 uses one type number for address registers and pixel shader texture registers, so
    // the type alone does not show that this is a0; the model has to be a vertex model too.
    if (reg.type != kLoop && (reg.type != kAddress || !IsVertexModel(Model()))) {
      Error(part, MessageCode::AsmBadRegister, "a register index is a0.x (or aL) plus a number");
      return false;
    }
    DWORD component = 0;
    if (reg.type == kAddress) {
      if (!Expect('.', "a component of a0 ('a0.x')")) return false;
      const Lexeme& letter = Next();
      DWORD indices[4];
      size_t count = 0;
      // vs_1_1 has a0.x alone; the other vertex models may index by any single component.
      if (letter.kind != LexemeKind::Name || !ParseComponents(letter.text, indices, &count) || count != 1 ||
          (Model() == kVs11 && indices[0] != 0)) {
        Error(letter, MessageCode::AsmSyntax, "an address register index names one component (a0.x)");
        return false;
      }
      component = indices[0];
    }
    haveAddress = true;
    *addressToken = kParameterBit | RegisterTypeBits(reg.type) | reg.number |
                    ReplicatedSwizzle(component) << kSwizzleShift;
  }
  Next();  // ']'
  if (!haveAddress) {
    Error(Peek(), MessageCode::AsmSyntax, "a register index needs an address register (a0.x or aL)");
    return false;
  }
  // Tests the net offset and the final register number, so that the sum cannot run into the bits
  // above the number field of the token. c2[a0.x + 3] gives 5.
  if (offset < 0 || static_cast<long>(*number) + offset > static_cast<long>(kRegisterNumberMask)) {
    Error(Peek(), MessageCode::AsmBadRegister, "the register index offset is out of range");
    return false;
  }
  *number += static_cast<DWORD>(offset);
  return true;
}

// Reads a prefix, a register with an optional suffix modifier, a relative index and a swizzle, in
// that order, and appends one or two words. `kind` is the layout letter, and m, l, n and a each
// demand one register type.
bool Assembler::Source(char kind, std::vector<DWORD>& params) {
  // Kept so that errors about a prefix can point at the prefix and not at the register after it.
  const Lexeme& first = Peek();
  bool negate = false, complement = false, logicalNot = false;
  if (Peek().Is('-')) {
    negate = true;
    Next();
  } else if (Peek().Is('!')) {
    logicalNot = true;
    Next();
  } else if (Peek().kind == LexemeKind::Number && Peek().text == "1" && Peek(1).Is('-')) {
    // "1 - r0" arrives as a number, a minus and a name, so two lexemes are skipped. Any other
    // number is left in place and fails as a missing register.
    complement = true;
    Next();
    Next();
  }
  const Lexeme& name = Next();
  if (name.kind != LexemeKind::Name) {
    Error(name, MessageCode::AsmSyntax, "expected a source register" + Found(name));
    return false;
  }
  const std::string text(name.text);
  // The lexer delivers "r0_bx2" as one name, so the register is the part before the first
  // underscore. Without an underscore the substring is the whole name.
  const size_t underscore = text.find('_');
  RegisterName reg;
  if (!RegisterOf(name, text.substr(0, underscore), &reg)) return false;
  std::vector<std::string> modifiers;
  if (underscore != std::string::npos) modifiers = SplitUnderscores(text.substr(underscore + 1));

  const char* expected = kind == 'm' ? "a sampler register (s#)" : kind == 'l' ? "a label (l#)"
                         : kind == 'n' ? "an integer register (i#)" : kind == 'a' ? "the loop register aL" : nullptr;
  // The last alternative also covers layout letters that demand no special type. That does no
  // harm, because wanted is compared only when expected is set.
  const DWORD wanted = kind == 'm' ? kSampler : kind == 'l' ? kLabel : kind == 'n' ? kConstInt : kLoop;
  if (expected != nullptr && reg.type != wanted) {
    Error(name, MessageCode::AsmBadRegister, std::string("expected ") + expected + ", not '" + text + "'");
    return false;
  }
  // Labels and samplers are refused for ordinary operands whatever IsReadable says, as they hold
  // no value an instruction could compute with.
  if (expected == nullptr && (reg.type == kLabel || reg.type == kSampler || !IsReadable(reg.type, Model()))) {
    Error(name, MessageCode::AsmBadRegister, "register '" + text + "' cannot be read here");
    return false;
  }
  DWORD number = reg.number;
  DWORD addressToken = 0;
  const bool relative = reg.indexable || Peek().Is('[');
  if (relative) {
    // ps_3_0 reads its inputs by aL too (v[aL + n]).
    const bool input = reg.type == kInput && Model() == kPs30;
    if (reg.type != kConst && !input) {
      Error(name, MessageCode::AsmBadRegister,
            Model() == kPs30 ? "only constant and input registers (c#, v#) can be addressed relatively in ps_3_0"
                             : "only constant registers (c#) can be addressed relatively");
      return false;
    }
    if (!Peek().Is('[')) {
      Error(Peek(), MessageCode::AsmSyntax, std::string("expected '[' after '") + (input ? "v" : "c") + "'");
      return false;
    }
    if (!Relative(&number, &addressToken)) return false;
    if (input && RegisterTypeOf(addressToken) != kLoop) {
      Error(name, MessageCode::AsmBadRegister, "ps_3_0 addresses input registers by aL (v[aL + n])");
      return false;
    }
  }
  DWORD swizzle = kSwizzleIdentity;
  if (!Swizzle(&swizzle)) return false;
  // The prefix tests above exclude each other, so at most one of the three flags is set and the
  // order here does not matter.
  DWORD modifier = negate ? kSrcNegate : complement ? kSrcComplement : logicalNot ? kSrcNot : kSrcNone;
  // Checked after the register has been read, so a bad register name is reported before an
  // unavailable modifier.
  if (complement && (Model() & kPs1All) == 0) {
    Error(first, MessageCode::AsmNotInModel, "the complement modifier (1 - r) is not available in " + ModelName());
    return false;
  }
  if (logicalNot && reg.type != kConstBool && reg.type != kPredicate) {
    Error(first, MessageCode::AsmSyntax, "'!' applies to boolean and predicate registers");
    return false;
  }
  // A minus may be combined with a suffix modifier, because the token has joint codes for that.
  // The complement and '!' have none, so they exclude a suffix.
  if (modifiers.size() > 1 || (!modifiers.empty() && (complement || logicalNot))) {
    Error(name, MessageCode::AsmSyntax, "a source takes one modifier");
    return false;
  }
  if (!modifiers.empty()) {
    const auto found = std::find_if(std::begin(kSourceModifiers), std::end(kSourceModifiers),
                                    [&](const SourceModifierName& m) { return m.name == modifiers[0]; });
    if (found == std::end(kSourceModifiers)) {
      Error(name, MessageCode::AsmSyntax, "unknown source modifier '_" + modifiers[0] + "'");
      return false;
    }
    if ((found->models & Model()) == 0) {
      Error(name, MessageCode::AsmNotInModel,
            "source modifier '_" + modifiers[0] + "' is not available in " + ModelName());
      return false;
    }
    if (negate && found->negated == kSrcNone) {
      Error(first, MessageCode::AsmSyntax, "source modifier '_" + modifiers[0] + "' cannot be negated");
      return false;
    }
    // The modifier field holds one code, so "-r0_bx2" becomes the single value for a negated _bx2
    // and not two flags.
    modifier = negate ? found->negated : found->modifier;
  }
  params.push_back(kParameterBit | RegisterTypeBits(reg.type) | number | (relative ? kRelative : 0) |
                   swizzle << kSwizzleShift | modifier << kSourceModifierShift);
  // Vertex shaders 1.1 index by a0.x alone and say so with the bit only.
  if (relative && HasLengths(Model())) params.push_back(addressToken);
  return true;
}

// An optional ".xyzw" after a source register; fewer letters repeat the
// last one, as the platform's assembler reads "r0.x" as "r0.xxxx".
bool Assembler::Swizzle(DWORD* swizzle) {
  // Leaves the caller's value alone when there is no dot, so callers have to set the identity
  // swizzle beforehand.
  if (!Peek().Is('.')) return true;
  Next();
  const Lexeme& letters = Next();
  DWORD indices[4];
  size_t count = 0;
  if (letters.kind != LexemeKind::Name || !ParseComponents(letters.text, indices, &count)) {
    Error(letters, MessageCode::AsmSyntax, "invalid swizzle '" + std::string(letters.text) + "'");
    return false;
  }
  *swizzle = 0;
  // Two bits per component, x lowest. ".xy" is read as xyyy: 0 | 1 << 2 | 1 << 4 | 1 << 6 = 0x54.
  for (size_t i = 0; i < 4; ++i) *swizzle |= indices[std::min(i, count - 1)] << (2 * i);
  return true;
}

// "p0.x" or "!p0" inside the parentheses of a predicated instruction.
bool Assembler::Predicate(DWORD* token) {
  const bool negate = Peek().Is('!');
  if (negate) Next();
  const Lexeme& name = Next();
  RegisterName reg;
  // RegisterOf reports its own error, so the second test is left to cover lexemes that are not
  // names and registers of another type.
  if (name.kind == LexemeKind::Name && !RegisterOf(name, name.text, &reg)) return false;
  if (name.kind != LexemeKind::Name || reg.type != kPredicate) {
    Error(name, MessageCode::AsmBadRegister, "an instruction is predicated by p0");
    return false;
  }
  DWORD swizzle = kSwizzleIdentity;
  if (!Swizzle(&swizzle)) return false;
  *token = kParameterBit | RegisterTypeBits(kPredicate) | reg.number | swizzle << kSwizzleShift |
           (negate ? kSrcNot : kSrcNone) << kSourceModifierShift;
  return true;
}

// ---------------------------------------------------------------------------
// 4. Declarations and constant definitions
// ---------------------------------------------------------------------------
void Assembler::Declaration(const Lexeme& mnemonic, const std::vector<std::string>& parts) {
  if ((Model() & (kVsAll | kPs2Up)) == 0) {
    Error(mnemonic, MessageCode::AsmNotInModel, "'dcl' is not available in " + ModelName());
    return;
  }
  // First of the two parameter words of dcl: it carries either the sampler's texture type or the
  // usage with its index. The register itself goes in the second word.
  DWORD usageToken = kParameterBit;
  bool hasUsage = false, isSampler = false;
  DWORD resultModifiers = 0;
  for (size_t i = 1; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    const DWORD texture = part == "2d"       ? DWORD{kTexture2D}
                          : part == "cube"   ? DWORD{kTextureCube}
                          : part == "volume" ? DWORD{kTextureVolume}
                                             : 0;
    // The name has to match from the start and be followed by digits or nothing: "texcoord3" gives
    // the usage texcoord with index 3, and a missing number means index 0.
    const auto usage = std::find_if(std::begin(kUsages), std::end(kUsages), [&](const UsageName& u) {
      return part.compare(0, u.name.size(), u.name) == 0 &&
             part.find_first_not_of("0123456789", u.name.size()) == std::string::npos;
    });
    // A texture type or usage counts only directly after dcl, so "dcl_texcoord0_pp" is accepted
    // and "dcl_pp_texcoord0" is not.
    if (i == 1 && texture != 0) {
      usageToken |= texture << kTextureTypeShift;
      isSampler = true;
    } else if (i == 1 && usage != std::end(kUsages)) {
      const std::string digits = part.substr(usage->name.size());
      const unsigned long index = digits.empty() ? 0 : std::strtoul(digits.c_str(), nullptr, 10);
      // The index has a four-bit field, hence 15. The length test refuses long runs of digits,
      // including padded ones such as "003".
      if (digits.size() > 2 || index > 15) {
        Error(mnemonic, MessageCode::AsmSyntax, "usage index " + digits + " is out of range (0 to 15)");
        return;
      }
      usageToken |= usage->usage | static_cast<DWORD>(index) << kUsageIndexShift;
      hasUsage = true;
    } else if (part == "centroid" && (Model() & kPs2Up) != 0) {
      resultModifiers |= kCentroid;
    } else if (part == "pp" && (Model() & kPs2Up) != 0) {
      resultModifiers |= kPartialPrecision;
    } else {
      Error(mnemonic, MessageCode::AsmSyntax, "unknown declaration '" + std::string(mnemonic.text) + "'");
      return;
    }
  }
  if (OperandCount() != 1) {
    Error(mnemonic, MessageCode::AsmOperandCount, "'dcl' takes 1 operand, not " + std::to_string(OperandCount()));
    return;
  }
  const Lexeme& at = Peek();
  DWORD token = 0;
  // The address token argument is left out, which makes Destination refuse a relative register
  // here.
  if (!Destination(&token, false) || !ExpectEnd()) return;
  const DWORD type = RegisterTypeOf(token);
  const bool vertex = IsVertexModel(Model());
  // Vertex shader inputs and outputs and ps_3_0 inputs are linked by usage, so for them a usage is
  // required.
  const bool needsUsage = (vertex && (type == kInput || type == kOutput)) || (Model() == kPs30 && type == kInput);
  // These are declared without a usage. Inputs of ps_3_0 satisfy this as well, but needsUsage
  // takes precedence in the test below.
  const bool takesPlain = (!vertex && (type == kInput || type == kTexture)) || type == kMiscType;
  // A sampler needs a texture type and nothing else may have one. Both directions are tested here,
  // so the usage test that follows can leave samplers out.
  if (type == kSampler ? !isSampler : isSampler) {
    Error(at, MessageCode::AsmBadRegister,
          type == kSampler ? "a sampler is declared with dcl_2d, dcl_cube or dcl_volume"
                           : "dcl_2d, dcl_cube and dcl_volume declare samplers (s#)");
    return;
  }
  if (!isSampler && (needsUsage != hasUsage || (!needsUsage && !takesPlain))) {
    Error(at, MessageCode::AsmBadRegister,
          needsUsage ? "register '" + std::string(at.text) + "' is declared with a usage (dcl_texcoord0 ...)"
                     : "register '" + std::string(at.text) + "' cannot be declared" +
                           (hasUsage ? " with a usage in " + ModelName() : std::string()));
    return;
  }
  Emit(kDcl, {usageToken, token | resultModifiers << kResultModifierShift});
}

// Yields the bit pattern of the float, since the token stream holds raw words: 1.0 becomes
// 0x3F800000. A sign is a lexeme of its own and is joined to the digits before conversion.
bool Assembler::FloatLiteral(DWORD* word) {
  std::string text;
  if (Peek().Is('-') || Peek().Is('+')) text = Next().text;
  const Lexeme& number = Next();
  if (number.kind != LexemeKind::Number) {
    Error(number, MessageCode::AsmSyntax, "expected a number" + Found(number));
    return false;
  }
  text += number.text;
  if (!text.empty() && (text.back() == 'f' || text.back() == 'F')) text.pop_back();
  const float value = std::strtof(text.c_str(), nullptr);
  std::memcpy(word, &value, sizeof value);
  return true;
}

bool Assembler::IntLiteral(DWORD* word) {
  std::string text;
  if (Peek().Is('-') || Peek().Is('+')) text = Next().text;
  const Lexeme& number = Next();
  // At most nine digits are taken, so the value cannot exceed 999999999 and fits an int with
  // either sign. Fractions, exponents and hexadecimal digits are refused.
  if (number.kind != LexemeKind::Number || number.text.find_first_not_of("0123456789") != std::string_view::npos ||
      number.text.size() > 9) {
    Error(number, MessageCode::AsmSyntax, "expected an integer" + Found(number));
    return false;
  }
  text += number.text;
  const int value = static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
  std::memcpy(word, &value, sizeof value);
  return true;
}

// Handles def, defi and defb. The operand layout comes from the instruction table, so the rows for
// these three names must exist there; row is used without a null test.
void Assembler::Definition(const Lexeme& mnemonic, const std::string& base) {
  const d3d9::tokens::Instruction* row = nullptr;
  for (const d3d9::tokens::Instruction& candidate : kInstructions)
    if (candidate.mnemonic == base) row = &candidate;
  if ((row->models & Model()) == 0) {
    Error(mnemonic, MessageCode::AsmNotInModel, "'" + base + "' is not available in " + ModelName());
    return;
  }
  const std::string_view layout = row->operands;
  if (OperandCount() != layout.size()) {
    Error(mnemonic, MessageCode::AsmOperandCount,
          "'" + base + "' takes " + std::to_string(layout.size()) + " operands, not " + std::to_string(OperandCount()));
    return;
  }
  const DWORD wanted = row->opcode == kDef ? kConst : row->opcode == kDefI ? kConstInt : kConstBool;
  const Lexeme& at = Peek();
  DWORD token = 0;
  if (!Destination(&token, false)) return;
  // The literals fill the complete constant, so a write mask such as c0.xy is refused. An absent
  // mask counts as all four components.
  if (RegisterTypeOf(token) != wanted || (token & kWriteMaskAll) != kWriteMaskAll) {
    Error(at, MessageCode::AsmBadRegister,
          "'" + base + "' defines a whole " +
              (wanted == kConst ? "float constant (c#)" : wanted == kConstInt ? "integer constant (i#)" : "boolean constant (b#)"));
    return;
  }
  std::vector<DWORD> params{token};
  // Starts at 1 because operand 0 is the register already read. The letters f, i and b choose how
  // each remaining operand is parsed.
  for (size_t i = 1; i < layout.size(); ++i) {
    if (!Expect(',', "','")) return;
    DWORD word = 0;
    if (layout[i] == 'f' && !FloatLiteral(&word)) return;
    if (layout[i] == 'i' && !IntLiteral(&word)) return;
    if (layout[i] == 'b') {
      const Lexeme& value = Next();
      const std::string lower = Lower(value.text);
      if (value.kind != LexemeKind::Name || (lower != "true" && lower != "false")) {
        Error(value, MessageCode::AsmSyntax, "expected true or false" + Found(value));
        return;
      }
      word = lower == "true" ? 1 : 0;
    }
    params.push_back(word);
  }
  if (!ExpectEnd()) return;
  Emit(row->opcode, params);
}

// ---------------------------------------------------------------------------
// 5. ps_1_x texture addressing
// ---------------------------------------------------------------------------
// What texture addressing reads (t(n), n < m, whole and unswizzled, or its
// _bx2), the chains of texm3x2pad / texm3x3pad rows, texdepth's r5 and
// bem's place in a ps_1_4 shader.
bool Assembler::CheckTextureRules(const Lexeme& at, DWORD opcode, const std::vector<DWORD>& params,
                                  const std::vector<int>& columns) {
  // Runs for each instruction, not just those that address textures, because the phase marker,
  // 'bem' and the interruption of an open chain have to be noticed here too.
  if (opcode == kPhaseOpcode) {
    if (phaseSeen_) {
      Error(at, MessageCode::AsmSyntax, "a second 'phase': a ps_1_4 shader has two phases");
      return false;
    }
    phaseSeen_ = true;
  }
  // An instruction outside the matrix family ends an open chain early. The error belongs to the
  // pad, so the current instruction goes on being checked, and the chain is cleared to keep the
  // error from being reported again.
  if (chain_.pad != 0 && MatrixChainRows(opcode) == 0) {
    UnfinishedChain();
    chain_ = Chain{};
  }
  if (opcode == kTexDepth && (RegisterTypeOf(params[0]) != kTemp || (params[0] & kRegisterNumberMask) != 5)) {
    Error(columns[0], MessageCode::AsmBadRegister, "'texdepth' writes r5");
    return false;
  }
  if (opcode == kBem) {
    // The mask has to be exactly red and green, bits 0 and 1, so 0x3; a missing mask is 0xF and
    // fails.
    if ((params[0] & kWriteMaskAll) >> kWriteMaskShift != 0x3) {
      Error(columns[0], MessageCode::AsmSyntax, "'bem' writes the red and green of its register (r#.rg)");
      return false;
    }
    // Position and count are tested together: 'bem' is accepted once, and not after 'phase' has
    // been seen.
    if (phaseSeen_ || bemSeen_) {
      Error(at, MessageCode::AsmSyntax, phaseSeen_ ? "'bem' belongs to the first phase, before 'phase'"
                                                   : "a shader has one 'bem'");
      return false;
    }
    bemSeen_ = true;
  }
  if (!IsTextureAddressing(opcode)) return true;
  const std::string name(FindInstruction(opcode, Model())->mnemonic);
  const DWORD written = params[0] & kRegisterNumberMask;
  const DWORD read = params[1] & kRegisterNumberMask;
  if ((params[0] & kWriteMaskAll) != kWriteMaskAll) {
    Error(columns[0], MessageCode::AsmSyntax, "'" + name + "' writes the whole register (no write mask)");
    return false;
  }
  const DWORD modifier = (params[1] & kSourceModifierMask) >> kSourceModifierShift;
  // The source must have a lower number than the destination, so t0 can never be written by these
  // instructions: nothing lies below it.
  if (RegisterTypeOf(params[1]) != kTexture || read >= written ||
      (params[1] & kSwizzleMask) >> kSwizzleShift != kSwizzleIdentity || (modifier != kSrcNone && modifier != kSrcSign)) {
    Error(columns[1], MessageCode::AsmBadRegister,
          "'" + name + "' reads a texture register below t" + std::to_string(written) + ", whole, or its _bx2");
    return false;
  }
  if (opcode == kTexM3x3Spec && RegisterTypeOf(params[2]) != kConst) {
    Error(columns[2], MessageCode::AsmBadRegister, "'texm3x3spec' reads the eye vector from a constant register (c#)");
    return false;
  }
  // Zero rows means that the instruction is not part of a matrix chain, and the tests above were
  // all it needs.
  if (MatrixChainRows(opcode) == 0) return true;
  return CheckMatrixChain(at, opcode, written, read, columns);
}

// Advances the chain by one row. For texm3x3pad t1, t0, then texm3x3pad t2, t0, then texm3x3tex
// t3, t0, the first sets rows to 1 and next to 2, the second makes them 2 and 3, and the third
// completes the chain and clears it.
bool Assembler::CheckMatrixChain(const Lexeme& at, DWORD opcode, DWORD written, DWORD read,
                                 const std::vector<int>& columns) {
  // Counts the final instruction as well as the pads: 2 means one pad and a last row, 3 means two
  // pads and a last row.
  const int rows = MatrixChainRows(opcode);
  const DWORD pad = rows == 2 ? kTexM3x2Pad : kTexM3x3Pad;
  const std::string name(FindInstruction(opcode, Model())->mnemonic);
  const std::string padName = rows == 2 ? "texm3x2pad" : "texm3x3pad";
  // A row of the other matrix size cannot continue this chain, so the old one is reported at its
  // start and the new instruction is judged as if no chain were open.
  if (chain_.pad != 0 && chain_.pad != pad) {
    UnfinishedChain();
    chain_ = Chain{};
  }
  const bool isPad = IsMatrixPad(opcode);
  const std::string mustFollow =
      "'" + name + "' must follow " + (rows == 2 ? "a texm3x2pad" : "two texm3x3pad") + " (t(m), then t(m+1))";
  if (chain_.pad == 0) {
    if (!isPad) {
      Error(at, MessageCode::AsmSyntax, mustFollow);
      return false;
    }
    chain_ = Chain{pad, 1, written + 1, read, file_, line_, lineStart_, at.column};
    return true;
  }
  // A pad where the last row belongs, or the last row before the pads are done.
  if (isPad == (chain_.rows + 1 == rows)) {
    // One pad too many is reported where the chain began, while a last row that comes too early is
    // reported on its own line.
    if (isPad) UnfinishedChain();
    else Error(at, MessageCode::AsmSyntax, mustFollow);
    chain_ = Chain{};
    return false;
  }
  // Rows occupy consecutive registers, so each must write the one after the previous row. On a
  // mismatch the chain is dropped, which means later rows are judged as a new chain.
  if (written != chain_.next) {
    Error(columns[0], MessageCode::AsmBadRegister,
          "'" + name + "' writes t" + std::to_string(chain_.next) + ", the register after its " + padName + "'s");
    chain_ = Chain{};
    return false;
  }
  if (read != chain_.read) {
    Error(columns[1], MessageCode::AsmBadRegister,
          "every row of a " + padName + " chain reads the same register (t" + std::to_string(chain_.read) + ")");
    chain_ = Chain{};
    return false;
  }
  ++chain_.rows;
  ++chain_.next;
  // The last row has been accepted, so the chain is complete; left open, it would be reported as
  // unfinished at the next instruction.
  if (!isPad) chain_ = Chain{};
  return true;
}

// Told where the chain began: the pad that is not followed by its rows.
void Assembler::UnfinishedChain() {
  // Error takes its position from the member fields, so they are swapped for the chain's own and
  // restored afterwards; otherwise later messages about the current line would point at the pad.
  // The chain is not cleared here: callers that go on parsing must do that.
  const std::string file = file_;
  const int line = line_;
  const size_t lineStart = lineStart_;
  file_ = chain_.file;
  line_ = chain_.line;
  lineStart_ = chain_.lineStart;
  Error(chain_.column, MessageCode::AsmSyntax,
        chain_.pad == kTexM3x2Pad
            ? "'texm3x2pad' must be followed by texm3x2tex or texm3x2depth, on the next register"
            : "'texm3x3pad' must be followed by a second texm3x3pad, then texm3x3tex, texm3x3spec, texm3x3vspec or "
              "texm3x3, on the next registers");
  file_ = file;
  line_ = line;
  lineStart_ = lineStart;
}

}  // namespace

// Each call builds a new Assembler, so no labels, blocks or chains carry over between shaders.
// Errors go to `messages`, and the result is then empty.
std::vector<DWORD> Assemble(std::string_view text, const std::string& file, Messages& messages,
                            const LocateOffset& locate) {
  return Assembler(file, messages, locate).Run(text);
}

std::vector<DWORD> TokensContainer(const std::vector<DWORD>& tokens) {
  std::vector<DWORD> words;
  // Assemble returns no tokens after an error; passing that on as an empty container also keeps
  // tokens[0] below from reading an empty vector.
  if (tokens.empty()) return words;
  words.reserve(tokens.size() + d3d9::kShaderContainerHeaderWords);
  // The version token appears twice, once in the header and once as the first word of the copied
  // stream. The size that follows the tag counts DWORDs, not bytes.
  words.push_back(tokens[0]);
  words.push_back(d3d9::kShaderTokensTag);
  words.push_back(static_cast<DWORD>(tokens.size()));
  words.insert(words.end(), tokens.begin(), tokens.end());
  return words;
}

}  // namespace platform::d3dx9::assembly
