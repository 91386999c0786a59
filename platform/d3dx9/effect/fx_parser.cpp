// The effect parser. It reads the top level of an effect file: structs,
// global declarations, function signatures (bodies are skipped by brace
// matching and left to the HLSL compiler) and technique blocks.
//
// Sections
//   1. Token access and errors
//   2. Types
//   3. Literal values and annotations
//   4. State assignments, sampler_state, compile expressions
//   5. Declarations, functions, structs, techniques
//   6. Checks after the whole file is read
//   7. The HLSL text
//   8. Sizes of types
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

#include "platform/d3dx9/effect/fx_int_expression.h"
#include "platform/d3dx9/effect/fx_lexer.h"
#include "platform/d3dx9/effect/fx_numbers.h"
#include "platform/d3dx9/effect/fx_syntax.h"
#include "platform/d3dx9/shader/profiles.h"

namespace platform::d3dx9::fx {

namespace {

// Thrown once the error has been recorded in the messages. It carries nothing itself, and
// Parser::Parse catches it, so the first error ends the parse.
struct ParseFailure {};

// What the values of one effect (parameters and annotations) may make the
// loader hold. Each value node costs a few hundred bytes with its names and
// handle, so a file of a hundred bytes could otherwise ask for gigabytes
// (`struct S { float4 a[4096]; }; S s[4096];` is sixteen million nodes).
// Real effects hold a few hundred; a lookup array of 65536 float4 fits.
constexpr std::uint64_t kMaxValueNodes = 1u << 17;
// An array of 65536 float4x4 takes 4 MiB and 65537 nodes, so one of them fits; a second one brings
// the total to 131074 nodes, above the bound of 131072.
constexpr std::uint64_t kMaxValueBytes = 8u << 20;

// Lengths are compared first so that the loop can index both views. The characters go through
// unsigned char because std::tolower is undefined for negative values.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// A stretch of the text that each compile writes itself: parameter
// declarations, struct definitions.
struct Slot {
  // A half-open byte range of the preprocessed text: `begin` is the first character cut out, `end`
  // is one past the last.
  size_t begin;
  size_t end;
  // Indexes into Syntax::parameters in the order declared. Empty for a struct and for a range that
  // is simply left out.
  std::vector<int> parameters;
  // Index into Syntax::structs, or -1 when the range is not a struct definition.
  int structure = -1;
};

// A recursive descent parser over the token list. Its methods move pos_ forward, fill syntax_ and
// note in slots_ and blanks_ which byte ranges must not reach the HLSL compiler as plain text;
// BuildText finally cuts the text along those ranges. References and compiles are stored by name
// and looked up in CheckReferences, after the whole file is read, so they may name things declared
// further down. Errors leave through Fail or a thrown ParseFailure.
class Parser {
 public:
  // The parser keeps references to the text, its map and the messages, and the tokens view the
  // text, so the arguments must outlive the parser.
  Parser(const Preprocessed& text, Messages& messages)
      : text_(text.text), map_(text.map), tokens_(Lex(text)), messages_(messages) {}

  // Call this once, as the result is moved out. CheckNesting has to come first, before anything
  // descends into the tokens. BuildText runs after a failure too: the Syntax then holds what was
  // read up to the error, and the caller learns of the failure from the messages.
  Syntax Parse() {
    try {
      CheckNesting();
      while (Peek().kind != TokenKind::End) TopLevel();
      CheckReferences();
      // A file with no technique of either sort leaves firstSkipped_ null and is not an error
      // here.
      if (firstSkipped_ && syntax_.techniques.empty())
        Fail(*firstSkipped_, MessageCode::UnsupportedTechnique,
             "no Direct3D 9 technique: the file has only technique10, technique11 and fxgroup blocks");
    } catch (const ParseFailure&) {
    }
    BuildText();
    return std::move(syntax_);
  }

 private:
  // -------------------------------------------------------------------------
  // 1. Token access and errors
  // -------------------------------------------------------------------------
  const Token& Peek(size_t ahead = 0) const {
    // Lex puts an End token last, so size() - 1 cannot wrap, and a look beyond the end of the list
    // sees End.
    const size_t i = std::min(pos_ + ahead, tokens_.size() - 1);
    return tokens_[i];
  }
  const Token& Next() {
    const Token& t = Peek();
    // pos_ stays on the End token, and further calls return it again. A loop that consumes tokens
    // must therefore test for End, or it never finishes on an unclosed construct.
    if (pos_ < tokens_.size() - 1) ++pos_;
    return t;
  }
  // Compares by spelling, for keywords and punctuation alike. End and String tokens are ruled out
  // by kind, whatever their text.
  bool Is(std::string_view text, size_t ahead = 0) const {
    const Token& t = Peek(ahead);
    return t.kind != TokenKind::End && t.kind != TokenKind::String && t.text == text;
  }
  bool Accept(std::string_view text) {
    if (!Is(text)) return false;
    Next();
    return true;
  }
  SourcePoint At(const Token& t) const { return map_.Point(t.at); }

  // Being [[noreturn]], this can end a function that returns a value, as ScalarTerm does, without
  // a return statement after it.
  [[noreturn]] void Fail(const Token& t, MessageCode code, const std::string& text) {
    messages_.Error(At(t), code, text);
    throw ParseFailure{};
  }
  [[noreturn]] void Unexpected(const Token& t) {
    if (t.kind == TokenKind::End) Fail(t, MessageCode::Syntax, "syntax error: unexpected end of file");
    Fail(t, MessageCode::Syntax, "syntax error: unexpected token '" + std::string(t.text) + "'");
  }
  void Expect(std::string_view text) {
    if (!Accept(text)) Unexpected(Peek());
  }
  // The reference points into tokens_, which does not change after construction, so callers can
  // hold it while they parse on.
  const Token& ExpectIdentifier() {
    if (Peek().kind != TokenKind::Identifier) Unexpected(Peek());
    return Next();
  }
  // The HLSL compiler descends recursively into brackets and builds one
  // tree node per operator, which it then walks recursively: a file nested
  // deeper, or with longer statements, than any shader needs is refused
  // before it gets there.
  void CheckNesting() {
    constexpr int kMaxNesting = 256;
    constexpr int kMaxOperators = 4096;  // in one statement
    // All three bracket kinds share one depth: '({[' is three deep. The loop covers every token,
    // including the function bodies that the rest of the parser skips.
    int depth = 0, operators = 0;
    for (const Token& t : tokens_) {
      if (t.kind != TokenKind::Punct) continue;
      const char c = t.text[0];
      if (c == '#') Unexpected(t);  // no directive is left: a macro wrote it
      if (c == '(' || c == '[' || c == '{') {
        if (++depth > kMaxNesting) Fail(t, MessageCode::Syntax, "brackets nested more than 256 deep");
      } else if (c == ')' || c == ']' || c == '}') {
        // A stray closing bracket leaves the depth at zero. A negative depth would let later
        // brackets nest beyond the limit. The mismatch itself is not reported here.
        depth = depth > 0 ? depth - 1 : 0;
      }
      // Semicolons and braces start a new count. Since punctuation is lexed one character at a
      // time, 'a <= b && c' counts as four operators, not two.
      if (c == ';' || c == '{' || c == '}') {
        operators = 0;
      } else if (std::strchr("+-*/%&|^<>=!~?:", c) && ++operators > kMaxOperators) {
        Fail(t, MessageCode::Syntax, "statement too long: more than 4096 operators");
      }
    }
  }

  // Counts a value the effect will hold against the loader's bounds.
  void Hold(const Type& type, UINT elements, const Token& at, const std::string& name) {
    // The totals run over the parameters and annotations of the file together, not per value. For
    // `struct S { float4 a[4096]; }; S s[4096];` the member takes 4097 nodes, one S takes 4098,
    // and the array takes 1 + 4096 * 4098 = 16785409, so it is refused.
    const ValueFootprint footprint = FootprintOf(syntax_, type, elements);
    heldNodes_ += footprint.nodes;
    heldBytes_ += footprint.bytes;
    if (heldNodes_ > kMaxValueNodes || heldBytes_ > kMaxValueBytes)
      Fail(at, MessageCode::InputTooLarge,
           "'" + name + "' is more than an effect holds: its values come to more than " +
               std::to_string(kMaxValueNodes) + " members and elements or " + std::to_string(kMaxValueBytes >> 20) +
               " MB");
  }

  // Skips a balanced group that starts at the current `open` token.
  void SkipGroup(std::string_view open, std::string_view close) {
    // Only the given pair is counted; other brackets inside are passed over. Expect has consumed
    // the first opening token, hence the depth of 1. On return pos_ stands just after the closing
    // token, so callers find that token at tokens_[pos_ - 1]. A group that never closes is
    // reported at its opening token, not at the end of the file.
    const Token& first = Peek();
    Expect(open);
    int depth = 1;
    while (depth > 0) {
      const Token& t = Next();
      if (t.kind == TokenKind::End) Fail(first, MessageCode::Syntax, "syntax error: '" + std::string(open) + "' is never closed");
      if (t.kind == TokenKind::String) continue;
      if (t.text == open) ++depth;
      if (t.text == close) --depth;
    }
  }

  // -------------------------------------------------------------------------
  // 2. Types
  // -------------------------------------------------------------------------
  static bool NumericPrefix(std::string_view name, D3DXPARAMETER_TYPE& type, size_t& length) {
    // Matches the start of the name and leaves the rest to the caller: 'float4x3' gives
    // D3DXPT_FLOAT and a length of 5, with '4x3' left over. uint and dword become D3DXPT_INT, half
    // and double become D3DXPT_FLOAT.
    static const struct {
      std::string_view prefix;
      D3DXPARAMETER_TYPE type;
    } kScalars[] = {{"bool", D3DXPT_BOOL}, {"int", D3DXPT_INT},     {"uint", D3DXPT_INT},
                    {"dword", D3DXPT_INT}, {"half", D3DXPT_FLOAT},  {"float", D3DXPT_FLOAT},
                    {"double", D3DXPT_FLOAT}};
    for (const auto& s : kScalars)
      if (name.substr(0, s.prefix.size()) == s.prefix) {
        type = s.type;
        length = s.prefix.size();
        return true;
      }
    return false;
  }

  // A type name at the current token, or false without consuming anything.
  bool TryType(Type& type) {
    // `type` may be partly written when the answer is false, so it is only to be used after true.
    // A malformed vector<...> or matrix<...> does not return false but fails the parse.
    const Token& t = Peek();
    if (t.kind != TokenKind::Identifier) return false;
    const std::string_view name = t.text;
    D3DXPARAMETER_TYPE scalar;
    size_t length = 0;
    if (NumericPrefix(name, scalar, length)) {
      const std::string_view dims = name.substr(length);
      type.type = scalar;
      type.text = std::string(name);
      if (dims.empty()) {
        type.cls = D3DXPC_SCALAR;
      } else if (dims.size() == 1 && dims[0] >= '1' && dims[0] <= '4') {
        type.cls = D3DXPC_VECTOR;
        type.columns = static_cast<UINT>(dims[0] - '0');
      } else if (dims.size() == 3 && dims[0] >= '1' && dims[0] <= '4' && dims[1] == 'x' && dims[2] >= '1' &&
                 dims[2] <= '4') {
        // The first digit is the rows, the second the columns: float4x3 has 4 rows and 3 columns.
        // The class is D3DXPC_MATRIX_COLUMNS even under row_major; the caller stores that choice
        // in Type::packing.
        type.cls = D3DXPC_MATRIX_COLUMNS;
        type.rows = static_cast<UINT>(dims[0] - '0');
        type.columns = static_cast<UINT>(dims[2] - '0');
      } else {
        return false;
      }
      Next();
      return true;
    }
    if (name == "vector" || name == "matrix") {
      Next();
      const bool matrix = name == "matrix";
      type.type = D3DXPT_FLOAT;
      type.cls = matrix ? D3DXPC_MATRIX_COLUMNS : D3DXPC_VECTOR;
      // These values stand when no '<' follows: a bare vector is a float4, a bare matrix a
      // float4x4.
      type.rows = matrix ? 4 : 1;
      type.columns = 4;
      if (Accept("<")) {
        const Token& scalarName = ExpectIdentifier();
        size_t n = 0;
        // The whole name must be a scalar type. In matrix<float4, 2, 2> the prefix covers 5 of 6
        // characters, so the name is refused.
        if (!NumericPrefix(scalarName.text, type.type, n) || n != scalarName.text.size()) Unexpected(scalarName);
        Expect(",");
        type.rows = matrix ? SmallCount(4) : 1;
        if (matrix) Expect(",");
        type.columns = SmallCount(4);
        Expect(">");
        type.text = std::string(scalarName.text);
      } else {
        type.text = "float";
      }
      // Rebuilds the short spelling: matrix<float, 4, 3> becomes float4x3 and vector<int, 2>
      // becomes int2.
      if (matrix) type.text += std::to_string(type.rows) + "x" + std::to_string(type.columns);
      else type.text += std::to_string(type.columns);
      return true;
    }
    static const struct {
      std::string_view name;
      D3DXPARAMETER_TYPE type;
    } kObjects[] = {{"string", D3DXPT_STRING},         {"texture", D3DXPT_TEXTURE},
                    {"texture1D", D3DXPT_TEXTURE1D},   {"texture2D", D3DXPT_TEXTURE2D},
                    {"texture3D", D3DXPT_TEXTURE3D},   {"textureCUBE", D3DXPT_TEXTURECUBE},
                    {"sampler", D3DXPT_SAMPLER},       {"sampler1D", D3DXPT_SAMPLER1D},
                    {"sampler2D", D3DXPT_SAMPLER2D},   {"sampler3D", D3DXPT_SAMPLER3D},
                    {"samplerCUBE", D3DXPT_SAMPLERCUBE}, {"VertexShader", D3DXPT_VERTEXSHADER},
                    {"PixelShader", D3DXPT_PIXELSHADER}};
    // Case is ignored, so Texture2D and texture2D give the same type, and type.text gets the
    // table's spelling. Declaration has to look at the token itself to tell the two apart.
    for (const auto& o : kObjects)
      if (EqualsNoCase(o.name, name)) {
        type.cls = D3DXPC_OBJECT;
        type.type = o.type;
        type.text = std::string(o.name);
        Next();
        return true;
      }
    if (name == "void") {
      type.cls = D3DXPC_OBJECT;
      type.type = D3DXPT_VOID;
      type.text = "void";
      Next();
      return true;
    }
    for (size_t i = 0; i < syntax_.structs.size(); ++i)
      if (syntax_.structs[i].name == name) {
        type.cls = D3DXPC_STRUCT;
        type.type = D3DXPT_VOID;
        type.structIndex = static_cast<int>(i);
        type.text = std::string(name);
        Next();
        return true;
      }
    return false;
  }

  Type ParseType() {
    Type type;
    if (!TryType(type)) {
      const Token& t = Peek();
      if (t.kind == TokenKind::Identifier) Fail(t, MessageCode::Syntax, "unrecognized identifier '" + std::string(t.text) + "'");
      Unexpected(t);
    }
    return type;
  }

  UINT SmallCount(UINT max) {
    const Token& t = Peek();
    if (t.kind != TokenKind::Number) Unexpected(t);
    Next();
    // The copy into a std::string supplies the terminating zero that strtol needs and a
    // string_view lacks. Base 0 takes decimal, hex with 0x and octal with a leading zero.
    const long value = std::strtol(std::string(t.text).c_str(), nullptr, 0);
    if (value < 1 || value > static_cast<long>(max)) Fail(t, MessageCode::Syntax, "dimension out of range: " + std::string(t.text));
    return static_cast<UINT>(value);
  }

  // "[n]" after a name; 0 without one. The size is an integer constant
  // expression, from 1 to 65536.
  UINT ArraySuffix() {
    // Struct members and annotations come through here and take one dimension. Parameters use
    // ParameterArraySuffix instead.
    if (!Is("[")) return 0;
    const Token& open = Next();
    const UINT n = ArraySize();
    if (!Accept("]")) Unexpected(Peek());
    if (Is("[")) Fail(open, MessageCode::Syntax, "arrays of arrays are not supported in effect parameters");
    return n;
  }

  // A parameter's "[a][b]...": an array of arrays holds its a*b elements in
  // index order, each on its registers, as the HLSL compiler lays it out.
  UINT ParameterArraySuffix(std::vector<UINT>& dimensions) {
    // `dimensions` is filled only for two or more: [6] returns 6 and leaves it empty, [2][3]
    // returns 6 with {2, 3}.
    dimensions.clear();
    const Token& open = Peek();
    std::uint64_t elements = 1;
    while (Accept("[")) {
      dimensions.push_back(ArraySize());
      Expect("]");
      // The product is at most 65536 before this step and so is the new factor, so the result is
      // at most 2^32 and cannot wrap in 64 bits. That is why the test follows each factor and does
      // not wait for the last.
      elements *= dimensions.back();
      if (elements > 65536) Fail(open, MessageCode::ArraySize, "array of more than 65536 elements");
    }
    if (dimensions.empty()) return 0;
    if (dimensions.size() == 1) dimensions.clear();
    return static_cast<UINT>(elements);
  }

  UINT ArraySize() {
    const Token& first = Peek();
    std::int64_t value = 0;
    IntExpressionError error;
    // EvaluateIntExpression moves pos_ itself and stops at the first token after the expression,
    // where the callers expect ']'. On failure error.token is an index into tokens_.
    if (!EvaluateIntExpression(tokens_, pos_, Constants(), value, error))
      Fail(tokens_[error.token], MessageCode::ArraySize, "array size must be a constant integer expression: " + error.text);
    // Zero has to be refused, because an element count of 0 stands for 'not an array' in the types
    // and checks that use it.
    if (value < 1 || value > 65536)
      Fail(first, MessageCode::ArraySize, "array size " + std::to_string(value) + " is out of range (1 to 65536)");
    return static_cast<UINT>(value);
  }

  ConstantLookup Constants() const {
    // The function returned reads constants_ through `this` when it is called, so it must not
    // outlive the parser. The map's std::less<> lets find take the string_view without building a
    // string.
    return [this](std::string_view name) -> std::optional<std::int64_t> {
      const auto found = constants_.find(name);
      if (found == constants_.end()) return std::nullopt;
      return found->second;
    };
  }

  // `static const int N = <constant expression>;` defines a name array
  // sizes may use. Anything else static is the shader's own and is left to
  // the HLSL compiler, as is a constant this cannot evaluate.
  void StaticConstant(const Type& type, bool isConst, const Token& name) {
    // A uint constant passes this test as well, since NumericPrefix gives it D3DXPT_INT. Vectors
    // and arrays do not: the class must be scalar, and '=' must follow the name directly.
    if (!isConst || type.cls != D3DXPC_SCALAR || type.type != D3DXPT_INT || !Is("=")) return;
    const size_t saved = pos_;
    Next();
    std::int64_t value = 0;
    IntExpressionError error;
    // Stored only when the expression runs right up to the ';': `static const int N = 2 * 8;`
    // stores 16. A failed evaluation is dropped without a message.
    if (EvaluateIntExpression(tokens_, pos_, Constants(), value, error) && Is(";"))
      constants_[std::string(name.text)] = value;
    // Goes back to the '=' in either case, because the caller's loop reads past the whole
    // statement itself.
    pos_ = saved;
  }

  // -------------------------------------------------------------------------
  // 3. Literal values and annotations
  // -------------------------------------------------------------------------
  static std::string Unquote(std::string_view quoted) {
    // Removes the quotes and undoes the escapes. After a backslash, n and t become a newline and a
    // tab; other characters stand for themselves, so an escaped quote gives a quote and a doubled
    // backslash gives one.
    std::string s;
    if (quoted.size() < 2) return s;
    for (size_t i = 1; i + 1 < quoted.size(); ++i) {
      char c = quoted[i];
      // The bound leaves out the last character, so the closing quote is never taken as the
      // escaped one.
      if (c == '\\' && i + 2 < quoted.size()) {
        c = quoted[++i];
        if (c == 'n') c = '\n';
        else if (c == 't') c = '\t';
      }
      s += c;
    }
    return s;
  }

  double NumberValue(const Token& t) {
    std::string digits(t.text);
    // Type suffixes go before the conversion, so 1.5f is read as 1.5. After 0x nothing is
    // stripped, since f is a digit there: 0xff would otherwise lose both of its digits.
    while (!digits.empty() && std::strchr("fFhHlLuU", digits.back()) && !(digits.size() > 1 && digits[1] == 'x'))
      digits.pop_back();
    char* end = nullptr;
    double value;
    if (digits.size() > 1 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
      value = static_cast<double>(std::strtoull(digits.c_str(), &end, 16));
    else
      value = std::strtod(digits.c_str(), &end);
    // Anything the conversion leaves over makes the number bad. The lexer takes 1.2.3 as one
    // token; strtod stops at the second point, and the number is refused here.
    if (end == digits.c_str() || *end != '\0') Fail(t, MessageCode::Syntax, "bad number '" + std::string(t.text) + "'");
    return value;
  }

  // One scalar: a number, true/false, with signs and the four operations.
  double ScalarTerm(int depth) {
    // CheckNesting limits brackets to 256 but lets thousands of signs through, and '- - - 1'
    // recurses once per sign. This limit bounds the stack for signs and parentheses together.
    if (depth > 64) Fail(Peek(), MessageCode::Syntax, "expression nested too deeply");
    if (Accept("-")) return -ScalarTerm(depth + 1);
    if (Accept("+")) return ScalarTerm(depth + 1);
    if (Is("(")) {
      Next();
      const double v = ScalarExpression(depth + 1);
      Expect(")");
      return v;
    }
    const Token& t = Peek();
    if (t.kind == TokenKind::Number) return NumberValue(Next());
    if (t.kind == TokenKind::Identifier && (t.text == "true" || t.text == "TRUE")) return (Next(), 1.0);
    if (t.kind == TokenKind::Identifier && (t.text == "false" || t.text == "FALSE")) return (Next(), 0.0);
    Fail(t, MessageCode::Syntax, t.kind == TokenKind::End ? "syntax error: unexpected end of file"
                                                          : "expected a literal value, found '" + std::string(t.text) + "'");
  }
  double ScalarProduct(int depth) {
    // A loop rather than recursion, so operators group from the left: 8 / 2 * 3 is 12. Division by
    // zero is not an error here; in IEEE arithmetic it gives an infinity or NaN, which
    // ToStateDword later refuses for whole-number states.
    double v = ScalarTerm(depth);
    for (;;) {
      if (Accept("*")) v *= ScalarTerm(depth);
      else if (Accept("/")) v /= ScalarTerm(depth);
      else return v;
    }
  }
  double ScalarExpression(int depth) {
    // The operands are whole products, so * and / bind tighter: 1 + 2 * 3 is 7.
    double v = ScalarProduct(depth);
    for (;;) {
      if (Accept("+")) v += ScalarProduct(depth);
      else if (Accept("-")) v -= ScalarProduct(depth);
      else return v;
    }
  }

  // A value: a string, a scalar, { list } or type(list), flattened.
  void Value(Literal& out, int depth = 0) {
    // Numbers are appended to out.numbers and the grouping is lost: { 1, float2(2, 3), { 4 } }
    // gives 1, 2, 3, 4. Whether the count suits the type is for CheckInitializer to say. The depth
    // covers nested lists and constructors, while scalar expressions count their own from 0.
    if (depth > 16) Fail(Peek(), MessageCode::Syntax, "initializer nested too deeply");
    const Token& t = Peek();
    if (t.kind == TokenKind::String) {
      // Adjacent literals are one string, as in C: long scripts are
      // written a line per literal.
      out.isString = true;
      out.string.clear();
      while (Peek().kind == TokenKind::String) out.string += Unquote(Next().text);
      return;
    }
    if (Accept("{")) {
      if (!Is("}")) {
        for (;;) {
          Value(out, depth + 1);
          if (!Accept(",")) break;
          // A comma may stand before the closing brace. The type(list) form below has no such
          // exception.
          if (Is("}")) break;
        }
      }
      Expect("}");
      return;
    }
    Type constructor;
    // TryType may consume a type name before the test for '(' fails, so the position is kept and
    // restored before the scalar is read.
    const size_t saved = pos_;
    if (t.kind == TokenKind::Identifier && TryType(constructor) && IsNumeric(constructor) && Is("(")) {
      Next();
      for (;;) {
        Value(out, depth + 1);
        if (!Accept(",")) break;
      }
      Expect(")");
      return;
    }
    pos_ = saved;
    out.numbers.push_back(ScalarExpression(0));
    // Limits the list to 1048576 numbers while it grows, as CheckInitializer sees the count only
    // after the whole list is read.
    if (out.numbers.size() > (1u << 20)) Fail(t, MessageCode::Syntax, "initializer too long");
  }

  std::vector<Annotation> Annotations() {
    std::vector<Annotation> annotations;
    // Annotations are optional wherever this is called: without a '<' nothing is consumed and the
    // list comes back empty.
    if (!Accept("<")) return annotations;
    while (!Accept(">")) {
      Annotation a;
      a.type = ParseType();
      if (!IsNumeric(a.type) && a.type.type != D3DXPT_STRING) Fail(Peek(), MessageCode::Syntax, "annotations hold numbers or strings");
      const Token& name = ExpectIdentifier();
      a.name = std::string(name.text);
      a.elements = ArraySuffix();
      // Has to come before CheckInitializer, which sizes the list of numbers from the type.
      Hold(a.type, a.elements, name, a.name);
      const Token& eq = Peek();
      Expect("=");
      Value(a.value);
      CheckInitializer(eq, a.type, a.elements, a.value);
      Expect(";");
      annotations.push_back(std::move(a));
    }
    return annotations;
  }

  void CheckInitializer(const Token& at, const Type& type, UINT elements, Literal& value) {
    if (type.type == D3DXPT_STRING) {
      if (!value.isString) Fail(at, MessageCode::TypeMismatch, "a string needs a string value");
      return;
    }
    if (value.isString) Fail(at, MessageCode::TypeMismatch, "cannot convert a string to a number");
    // Each component takes four bytes, so this is the number of components: 16 for a float4x4, 48
    // for a float4x4[3].
    const UINT expected = ValueBytes(syntax_, type, elements) / 4;
    // A single number fills every component, so `float4x4 m = 0;` gets sixteen zeros. Any other
    // count must match exactly, and an empty { } fails for having none.
    if (value.numbers.size() == 1 && expected > 1) value.numbers.assign(expected, value.numbers[0]);
    if (value.numbers.size() != expected)
      Fail(at, MessageCode::TypeMismatch,
           "initializer has " + std::to_string(value.numbers.size()) + " values where " + std::to_string(expected) +
               " are needed");
  }

  // -------------------------------------------------------------------------
  // 4. State assignments, sampler_state, compile expressions
  // -------------------------------------------------------------------------
  CompileExpression Compile(const Token& compileToken) {
    CompileExpression c;
    c.at = At(compileToken);
    const Token& profile = ExpectIdentifier();
    c.profile = std::string(profile.text);
    // Tested before FindProfile so that a profile of a later API gets its own message instead of
    // 'unknown profile'.
    if (IsLaterProfile(c.profile))
      Fail(profile, MessageCode::UnsupportedProfile,
           "profile '" + c.profile + "' is not a Direct3D 9 profile; effects compile for vs_1_1 to vs_3_0 and ps_1_1 to ps_3_0");
    if (!FindProfile(c.profile)) Fail(profile, MessageCode::UnknownProfile, "unknown profile '" + c.profile + "'");
    const Token& function = ExpectIdentifier();
    c.function = std::string(function.text);
    // Moves the position from the compile keyword to the function name, which is where
    // CheckCompile reports a missing entry point or too many arguments.
    c.at = At(function);
    Expect("(");
    if (!Accept(")")) {
      for (;;) {
        // Arguments are kept as source text and not evaluated. Commas inside parentheses do not
        // split them: Main(1, float2(0, 1)) gives '1' and 'float2(0, 1)'.
        const size_t begin = Peek().offset;
        int depth = 0;
        while (depth > 0 || (!Is(",") && !Is(")"))) {
          const Token& t = Next();
          if (t.kind == TokenKind::End) Unexpected(t);
          if (t.text == "(") ++depth;
          if (t.text == ")") --depth;
        }
        c.arguments.emplace_back(text_.substr(begin, Peek().offset - begin));
        if (Accept(")")) break;
        Expect(",");
      }
    }
    return c;
  }

  // asm { ... }: the text between the braces, for the assembler, led by a
  // #line marker and the columns before the brace so that its messages
  // point into the effect.
  CompileExpression AsmBlock() {
    const Token& asmToken = Next();
    const Token& open = Peek();
    Expect("{");
    int depth = 1;
    size_t end = open.offset + 1;
    for (;;) {
      const Token& t = Next();
      if (t.kind == TokenKind::End) Unexpected(t);
      if (t.text == "{") ++depth;
      if (t.text == "}" && --depth == 0) {
        end = t.offset;
        break;
      }
    }
    CompileExpression c;
    c.at = At(asmToken);
    const SourcePoint brace = At(open);
    // This prefix keeps `assembly` from being empty even for `asm {}`. CheckCompile relies on that
    // to tell an asm block from a compile.
    c.assembly = "#line " + std::to_string(brace.line) + " \"" + brace.file + "\"\n" +
                 std::string(static_cast<size_t>(std::max(brace.column, 0)), ' ') +
                 std::string(text_.substr(open.offset + 1, end - open.offset - 1));
    return c;
  }

  // A reference written <p>, (p) or p.
  bool Reference(std::string& name) {
    // All three tokens are checked before one is consumed, so false leaves pos_ where it was. A
    // bare name also returns false; the callers decide whether to take it as a parameter.
    if (Is("<") && Peek(1).kind == TokenKind::Identifier && Is(">", 2)) {
      Next();
      name = std::string(Next().text);
      Next();
      return true;
    }
    if (Is("(") && Peek(1).kind == TokenKind::Identifier && Is(")", 2)) {
      Next();
      name = std::string(Next().text);
      Next();
      return true;
    }
    return false;
  }

  // An element of a shader array: (a[i]), <a[i]> or a[i], the index a
  // number, a constant expression or an int parameter read when the pass
  // is applied.
  bool IndexedReference(StateValue& v) {
    // `name` is how far ahead the array's name stands: 1 after an opening bracket, 0 without one.
    // Nothing is consumed until both the name and its '[' have been seen, so false lets the caller
    // try other forms.
    const bool parenthesized = Is("(") || Is("<");
    const size_t name = parenthesized ? 1 : 0;
    if (Peek(name).kind != TokenKind::Identifier || !Is("[", name + 1)) return false;
    const std::string_view close = Is("(") ? ")" : ">";
    if (parenthesized) Next();
    v.reference = std::string(Next().text);
    Next();  // [
    const Token& index = Peek();
    v.indexed = true;
    v.indexAt = At(index);
    // A name counts as a parameter only when ']' follows it directly. Otherwise the constant
    // evaluator reads the index, and it knows the static const names but no parameters.
    if (index.kind == TokenKind::Identifier && IsParameterName(index.text) && Is("]", 1)) {
      v.indexParameter = std::string(Next().text);
    } else {
      std::int64_t value = 0;
      IntExpressionError error;
      if (!EvaluateIntExpression(tokens_, pos_, Constants(), value, error))
        Fail(tokens_[error.token], MessageCode::BadStateValue, "a shader array's index is an int parameter or a constant: " + error.text);
      // Elements number at most 65536, so 65535 is the highest index an array can have. The length
      // of the actual array is compared later, in CheckShaderElement.
      if (value < 0 || value > 65535) Fail(index, MessageCode::BadStateValue, "shader array index " + std::to_string(value) + " is out of range");
      v.index = static_cast<UINT>(value);
    }
    Expect("]");
    if (parenthesized) Expect(close);
    v.kind = StateValue::Kind::Reference;
    return true;
  }

  // Knows only the parameters declared so far. Bare names that depend on it must be declared above
  // their use, while <p> and (p) wait for CheckReferences.
  bool IsParameterName(std::string_view name) const { return parameterIndex_.find(name) != parameterIndex_.end(); }

  // Goes from the most specific form to the least: asm or compile, an element of a shader array,
  // an object or matrix, a reference, register or colour numbers, and last enumerators and plain
  // numbers. The state's kind and type decide which forms apply. Whatever follows the value is
  // left for the caller to check.
  StateValue StateRightHandSide(const StateInfo& state, const Token& nameToken) {
    StateValue v;
    const Token& first = Peek();
    if (state.kind == StateKind::VertexShader || state.kind == StateKind::PixelShader) {
      if (Is("asm")) {
        v.kind = StateValue::Kind::Compile;
        v.compile = AsmBlock();
        return v;
      }
      if (Accept("compile")) {
        v.kind = StateValue::Kind::Compile;
        v.compile = Compile(first);
        // Not null, because Compile has already refused names that FindProfile does not know.
        const Profile* profile = FindProfile(v.compile.profile);
        if (profile->vertex != (state.kind == StateKind::VertexShader))
          Fail(first, MessageCode::TypeMismatch,
               "profile '" + v.compile.profile + "' does not make a " +
                   (state.kind == StateKind::VertexShader ? "vertex" : "pixel") + " shader");
        return v;
      }
    }
    // Has to come before the plain forms. For a[0] the bare-name branch below would take the name
    // and leave '[0]' behind as a syntax error.
    if ((state.kind == StateKind::VertexShader || state.kind == StateKind::PixelShader) && IndexedReference(v)) return v;
    if (state.type == ValueType::Object || state.type == ValueType::Matrix) {
      // A shader of 0 is no shader, as NULL is: that stage runs fixed
      // function.
      const bool zeroShader = state.type == ValueType::Object && first.kind == TokenKind::Number &&
                              (state.kind == StateKind::VertexShader || state.kind == StateKind::PixelShader) &&
                              NumberValue(first) == 0;
      if (Is("NULL") || Is("null") || zeroShader) {
        Next();
        v.kind = StateValue::Kind::Null;
        return v;
      }
      // An identifier is accepted here whether declared or not; CheckState reports an unknown one
      // once all parameters are known.
      if (Reference(v.reference) || (Peek().kind == TokenKind::Identifier && (v.reference = std::string(Next().text), true))) {
        v.kind = StateValue::Kind::Reference;
        return v;
      }
      const bool shader = state.kind == StateKind::VertexShader || state.kind == StateKind::PixelShader;
      Fail(first, MessageCode::BadStateValue,
           "state '" + std::string(nameToken.text) + "' needs a parameter" + (shader ? ", a compile, NULL or 0" : ""));
    }
    if (Reference(v.reference)) {
      v.kind = StateValue::Kind::Reference;
      return v;
    }
    if (state.type == ValueType::Registers) {
      if (first.kind == TokenKind::Identifier && IsParameterName(first.text)) {
        v.kind = StateValue::Kind::Reference;
        v.reference = std::string(Next().text);
        return v;
      }
      Value(v.literal);
      if (v.literal.isString || v.literal.numbers.empty())
        Fail(first, MessageCode::BadStateValue, "state '" + std::string(nameToken.text) + "' needs a parameter or numbers");
      // A nonzero state.code fixes the number of registers. Otherwise it follows from the numbers,
      // four to a register and rounded up: 5 numbers take (5 + 3) / 4 = 2.
      const size_t registers = state.code ? state.code : (v.literal.numbers.size() + 3) / 4;
      if (v.literal.numbers.size() > 4 * registers)
        Fail(first, MessageCode::BadStateValue,
             "state '" + std::string(nameToken.text) + "' writes " + std::to_string(registers) + " registers; " +
                 std::to_string(v.literal.numbers.size()) + " numbers given");
      return v;
    }
    if (state.type == ValueType::Color4) {
      Value(v.literal);
      if (v.literal.isString || v.literal.numbers.size() != 4)
        Fail(first, MessageCode::BadStateValue, "state '" + std::string(nameToken.text) + "' needs four numbers");
      return v;
    }
    // Enumerators, numbers and their '|' combinations; a whole-number
    // state takes only what a DWORD holds.
    double combined = 0;
    DWORD bits = 0;
    bool any = false;
    for (;;) {
      const Token& t = Peek();
      double operand;
      // true and false are identifiers too, but they go to ScalarExpression, which reads them as 1
      // and 0.
      if (t.kind == TokenKind::Identifier && !(t.text == "true" || t.text == "false")) {
        const auto value = FindEnumValue(state, t.text);
        if (!value) {
          // Enumerators are tried first, so one hides a parameter of the same name. A parameter
          // can only be the whole value: it is taken as the first operand or not at all, and a '|'
          // after it is a syntax error.
          if (IsParameterName(t.text) && !any) {
            v.kind = StateValue::Kind::Reference;
            v.reference = std::string(Next().text);
            return v;
          }
          Fail(t, MessageCode::BadStateValue,
               "invalid value '" + std::string(t.text) + "' for state '" + std::string(nameToken.text) + "'");
        }
        Next();
        operand = *value;
      } else {
        operand = ScalarExpression(0);
      }
      if (state.type == ValueType::Float) {
        combined = operand;
      } else {
        DWORD word = 0;
        if (!ToStateDword(operand, word))
          Fail(t, MessageCode::BadStateValue,
               "state '" + std::string(nameToken.text) + "' needs a value from -2147483648 to 4294967295");
        // Operands are combined as 32-bit words: 1 | 4 gives 5, and -1 becomes 0xFFFFFFFF, kept as
        // 4294967295. A double holds each such word exactly.
        bits = any ? bits | word : word;
        combined = static_cast<double>(bits);
      }
      any = true;
      if (!Accept("|")) break;
    }
    v.literal.numbers.push_back(combined);
    return v;
  }

  // Reads `name = value;` or `name[index] = value;` for a pass or a sampler_state block.
  // Parameters and functions that the value names are stored by name and are not resolved here.
  StateAssignment State(bool inSamplerBlock) {
    StateAssignment s;
    const Token& name = ExpectIdentifier();
    s.at = At(name);
    s.state = FindState(name.text, inSamplerBlock);
    if (!s.state) Fail(name, MessageCode::UnknownState, "unrecognized state '" + std::string(name.text) + "'");
    if (Is("[")) {
      const Token& open = Next();
      const Token& number = Peek();
      if (number.kind != TokenKind::Number) Unexpected(number);
      const double index = NumberValue(Next());
      Expect("]");
      // The index must be a whole number from 0 to maxIndex, and a sampler block takes none.
      // NumberValue accepts 1.5, so the comparison with floor is what refuses it.
      if (inSamplerBlock || index < 0 || index > s.state->maxIndex || index != std::floor(index))
        Fail(open, MessageCode::BadStateValue, "index out of range for state '" + std::string(name.text) + "'");
      s.index = static_cast<DWORD>(index);
    }
    Expect("=");
    const Token& value = Peek();
    s.value = StateRightHandSide(*s.state, name);
    if (s.state->type == ValueType::Registers && s.value.kind == StateValue::Kind::Literal) {
      const size_t registers = s.state->code ? s.state->code : (s.value.literal.numbers.size() + 3) / 4;
      // The sum is one past the last register written. With a maxIndex of 255, two registers from
      // index 254 reach 256 and pass, while three reach 257 and are refused.
      if (s.index + registers > s.state->maxIndex + 1u)
        Fail(value, MessageCode::BadStateValue,
             "state '" + std::string(name.text) + "' writes past the last register (" + std::to_string(s.state->maxIndex) +
                 ")");
    }
    Expect(";");
    return s;
  }

  // -------------------------------------------------------------------------
  // 5. Declarations, functions, structs, techniques
  // -------------------------------------------------------------------------
  void TopLevel() {
    // Chooses by the first token. What no test here recognizes goes to Declaration, so a new
    // top-level keyword needs its test above that call. Text stays in the HLSL unless the method
    // called records a slot or a blank for it.
    const Token& t = Peek();
    // Also takes the optional semicolon after a technique's closing brace.
    if (Accept(";")) return;
    if (t.kind == TokenKind::Identifier && (t.text == "technique10" || t.text == "technique11" || t.text == "fxgroup"))
      return SkipLaterApiBlock();
    if (t.kind == TokenKind::Identifier && IsLaterApiStateObject(t.text)) return SkipLaterApiDeclaration(true);
    if (t.kind == TokenKind::Identifier && (t.text == "SamplerState" || t.text == "SamplerComparisonState"))
      return SkipLaterApiDeclaration(false);
    if (t.kind == TokenKind::Identifier && (t.text == "technique" || t.text == "Technique")) return TechniqueBlock();
    if (Is("struct")) return StructDefinition();
    if (Is("typedef")) {
      // Read past but kept in the HLSL text, since no slot or blank covers it.
      while (!Accept(";")) {
        if (Peek().kind == TokenKind::End) Unexpected(Peek());
        Next();
      }
      return;
    }
    if (Is("cbuffer") || Is("tbuffer") || Is("namespace"))
      Fail(t, MessageCode::Syntax, "'" + std::string(t.text) + "' is not part of Direct3D 9 effects");
    if (Is("[")) return SkipGroup("[", "]");
    Declaration();
  }

  // Files that serve Direct3D 9, 10 and 11 at once carry blocks and objects
  // only the later APIs read. Their techniques are skipped with a warning
  // and the Direct3D 9 ones kept; the later API's state objects are taken
  // out of the text, since the HLSL compiler knows none of them.
  static bool IsLaterApiStateObject(std::string_view name) {
    for (std::string_view later : {"RasterizerState", "BlendState", "DepthStencilState", "GeometryShader",
                                   "HullShader", "DomainShader", "ComputeShader"})
      if (name == later) return true;
    return false;
  }

  static bool IsLaterApiTextureName(std::string_view name) {
    // The comparison keeps case: texture2D is the Direct3D 9 spelling and must not match.
    for (std::string_view later : {"Texture1D", "Texture2D", "Texture3D", "TextureCube"})
      if (name == later) return true;
    return false;
  }

  void SkipLaterApiBlock() {
    const Token& keyword = Next();
    std::string what = std::string(keyword.text);
    if (Peek().kind == TokenKind::Identifier) what += " '" + std::string(Next().text) + "'";
    if (Is("<")) SkipGroup("<", ">");
    if (!Is("{")) Unexpected(Peek());
    SkipGroup("{", "}");
    messages_.Warning(At(keyword), MessageCode::LaterApiSkipped,
                      what + " is skipped: its passes are for Direct3D 10 and 11");
    // Points into tokens_, which does not change, so it is still valid when Parse uses it. Only
    // the first skipped block is remembered.
    if (!firstSkipped_) firstSkipped_ = &keyword;
    // tokens_[pos_ - 1] is the brace SkipGroup has just consumed, so the range covers everything
    // from the keyword through that brace.
    blanks_.push_back({keyword.offset, tokens_[pos_ - 1].offset + 1});
  }

  // `Type name [= ...] [{ ... }];`, blanked; or (SamplerState, which the
  // HLSL compiler declares itself) left in the text without its block of
  // states, which the compiler would only warn it does not implement.
  void SkipLaterApiDeclaration(bool blank) {
    const Token& first = Peek();
    while (!Is(";")) {
      if (Peek().kind == TokenKind::End) Unexpected(Peek());
      // A braced group is skipped as a whole, so the semicolons between its states do not end the
      // loop.
      if (Is("{")) {
        const size_t begin = Peek().offset;
        SkipGroup("{", "}");
        // With `blank` false only the braces and their contents go: `SamplerState s { Filter = X;
        // };` leaves `SamplerState s ;`.
        if (!blank) blanks_.push_back({begin, tokens_[pos_ - 1].offset + 1});
      } else {
        Next();
      }
    }
    const Token& semicolon = Next();
    if (blank) blanks_.push_back({first.offset, semicolon.offset + 1});
  }

  void StructDefinition() {
    const Token& keyword = Next();  // struct
    Struct s;
    s.at = At(keyword);
    const Token& name = ExpectIdentifier();
    s.name = std::string(name.text);
    for (const Struct& other : syntax_.structs)
      if (other.name == s.name) Fail(name, MessageCode::Redefinition, "redefinition of '" + s.name + "'");
    Expect("{");
    while (!Accept("}")) {
      // Only row_major and column_major have an effect, and the last one written counts. The other
      // modifiers are consumed here and live on only in the struct's text.
      while (Is("row_major") || Is("column_major") || Is("linear") || Is("centroid") || Is("nointerpolation") ||
             Is("noperspective") || Is("sample")) {
        const bool rowMajor = Is("row_major"), columnMajor = Is("column_major");
        Next();
        if (rowMajor || columnMajor) packing_ = rowMajor ? Packing::RowMajor : Packing::ColumnMajor;
      }
      Member m;
      m.type = ParseType();
      m.type.packing = packing_;
      // Reset so that a modifier covers one member declaration and not the next. Names separated
      // by commas share it, since each starts as a copy of `m`.
      packing_ = Packing::Default;
      if (m.type.cls == D3DXPC_OBJECT) Fail(Peek(), MessageCode::Syntax, "struct members must be numbers, vectors, matrices or structs");
      for (;;) {
        Member declarator = m;
        const Token& memberName = ExpectIdentifier();
        declarator.name = std::string(memberName.text);
        declarator.at = At(memberName);
        declarator.elements = ArraySuffix();
        if (Accept(":")) declarator.semantic = std::string(ExpectIdentifier().text);
        s.members.push_back(std::move(declarator));
        if (!Accept(",")) break;
      }
      Expect(";");
    }
    if (s.members.empty()) Fail(name, MessageCode::Syntax, "struct '" + s.name + "' has no members");
    for (const Member& m : s.members) {
      const ValueFootprint member = FootprintOf(syntax_, m.type, m.elements);
      // The sums stop just above the bounds. That way structs nested in arrays of structs cannot
      // multiply until they overflow, while one that is too large still fails in Hold.
      s.memberNodes = std::min(s.memberNodes + member.nodes, kMaxValueNodes + 1);
      s.bytes = std::min(s.bytes + member.bytes, kMaxValueBytes + 1);
    }
    const Token& semicolon = Peek();
    Expect(";");
    const size_t end = semicolon.offset + 1;
    // Takes the index before the push below, so that it is the one this struct is about to get.
    slots_.push_back({keyword.offset, end, {}, static_cast<int>(syntax_.structs.size())});
    // The struct becomes known only after its members are read. It therefore cannot contain
    // itself, and a member's struct has a lower index, which is what ends the recursion in
    // ValueBytes and RegisterCount.
    syntax_.structs.push_back(std::move(s));
  }

  // Reads one global statement, and passes it to FunctionDefinition when '(' follows the name.
  // Variables become parameters, and their whole statement, from the first qualifier through the
  // ';', becomes a single slot. Statics and functions get no slot and stay in the text as written.
  void Declaration() {
    const Token& first = Peek();
    bool isStatic = false, shared = false, isConst = false;
    Packing packing = Packing::Default;
    for (;;) {
      if (Is("static")) isStatic = true;
      else if (Is("const")) isConst = true;
      else if (Is("shared")) shared = true;
      else if (Is("row_major")) packing = Packing::RowMajor;
      else if (Is("column_major")) packing = Packing::ColumnMajor;
      else if (!(Is("uniform") || Is("extern") || Is("volatile") || Is("inline") || Is("precise")))
        break;
      Next();
    }
    const Token& typeToken = Peek();
    Type type = ParseType();
    type.packing = packing;
    // Texture2D and its kin, as Direct3D 10 code spells them (with an
    // element type or without), are kept in the HLSL text for the
    // functions of later techniques that sample them.
    std::string laterApiTexture;
    if (IsTexture(type) && IsLaterApiTextureName(typeToken.text)) {
      // Keeps the type as written up to the name: `Texture2D<float4> t;` gives 'Texture2D<float4>
      // ', with the space at the end.
      const size_t begin = typeToken.offset;
      if (Is("<")) SkipGroup("<", ">");
      laterApiTexture = std::string(text_.substr(begin, Peek().offset - begin));
    }
    const Token& name = ExpectIdentifier();
    if (Is("(")) return FunctionDefinition(typeToken, name, type);
    if (type.type == D3DXPT_VOID && type.cls == D3DXPC_OBJECT) Fail(typeToken, MessageCode::Syntax, "a variable cannot be void");
    if (isStatic) {
      // Statics are the shader's own; the HLSL compiler reads them as written.
      StaticConstant(type, isConst, name);
      while (!Accept(";")) {
        if (Peek().kind == TokenKind::End) Unexpected(Peek());
        // Skipping a braced group whole keeps a ';' inside it from ending the statement early.
        if (Is("{")) SkipGroup("{", "}");
        else Next();
      }
      return;
    }
    Slot slot{first.offset, 0, {}, -1};
    const Token* declaratorName = &name;
    for (;;) {
      Parameter p;
      p.name = std::string(declaratorName->text);
      p.at = At(*declaratorName);
      p.type = type;
      p.shared = shared;
      p.laterApiTexture = laterApiTexture;
      if (IsParameterName(p.name)) Fail(*declaratorName, MessageCode::Redefinition, "redefinition of '" + p.name + "'");
      p.elements = ParameterArraySuffix(p.dimensions);
      // Needs the element count from the line above and must run before Initializer, where a
      // single number is spread over the whole array: an oversized array is refused before its
      // memory is asked for.
      Hold(p.type, p.elements, *declaratorName, p.name);
      // A declaration may have several ':' parts, as in `float4 c : COLOR : register(c0)`. Of
      // several semantics the last one is kept.
      while (Accept(":")) {
        const Token& semantic = ExpectIdentifier();
        if ((semantic.text == "register" || semantic.text == "packoffset") && Is("(")) {
          SkipGroup("(", ")");  // the effect assigns registers itself, per shader
        } else {
          p.semantic = std::string(semantic.text);
        }
      }
      p.annotations = Annotations();
      if (Is("=")) {
        const Token& eq = Next();
        // A shader object of the later APIs, for their techniques only.
        if ((p.type.type == D3DXPT_VERTEXSHADER || p.type.type == D3DXPT_PIXELSHADER) &&
            (Is("CompileShader") || Is("ConstructGSWithSO"))) {
          // The declarator is dropped without recording a parameter, yet the slot still covers its
          // text, so it disappears from the HLSL. A following comma carries on with the next name.
          Next();
          SkipGroup("(", ")");
          if (!Accept(",")) break;
          declaratorName = &ExpectIdentifier();
          continue;
        }
        Initializer(eq, p);
      }
      // size() before the push is the index the parameter is about to get. The name has to be used
      // now, since the next line moves `p` away.
      parameterIndex_.emplace(p.name, static_cast<int>(syntax_.parameters.size()));
      syntax_.parameters.push_back(std::move(p));
      slot.parameters.push_back(static_cast<int>(syntax_.parameters.size() - 1));
      if (!Accept(",")) break;
      declaratorName = &ExpectIdentifier();
    }
    const Token& semicolon = Peek();
    Expect(";");
    slot.end = semicolon.offset + 1;
    slots_.push_back(std::move(slot));
  }

  void Initializer(const Token& eq, Parameter& p) {
    const Token& first = Peek();
    if (IsSampler(p.type)) {
      // A single sampler takes one block without braces around it. An array takes a braced list
      // and keeps a separate set of states per element.
      if (p.elements == 0) return SamplerStateBlock(first, p.samplerStates);
      if (!Accept("{")) Fail(first, MessageCode::Syntax, "a sampler array is initialized with { sampler_state { ... }, ... }");
      while (!Is("}")) {
        // Tested before each block, so more blocks than elements are refused, while fewer are
        // accepted and leave the list shorter than the array.
        if (p.elementSamplerStates.size() == p.elements)
          Fail(Peek(), MessageCode::TypeMismatch,
               "'" + p.name + "' has " + std::to_string(p.elements) + " elements; the initializer has more");
        p.elementSamplerStates.emplace_back();
        SamplerStateBlock(Peek(), p.elementSamplerStates.back());
        if (!Accept(",")) break;
      }
      Expect("}");
      return;
    }
    if (p.type.type == D3DXPT_VERTEXSHADER || p.type.type == D3DXPT_PIXELSHADER) {
      const StateInfo* state = FindState(p.type.type == D3DXPT_VERTEXSHADER ? "VertexShader" : "PixelShader", false);
      // Reads the value as if it were assigned to the matching state in a pass, so compile, asm,
      // NULL and 0 behave the same in both places. That also lets references through, and they are
      // refused here.
      auto shader = [&]() {
        const Token& at = Peek();
        StateValue value = StateRightHandSide(*state, eq);
        if (value.kind == StateValue::Kind::Reference)
          Fail(at, MessageCode::Syntax, "a shader variable takes 'compile <profile> <function>(...)', 'asm { ... }', NULL or 0");
        return value;
      };
      if (p.elements == 0) {
        p.shader = shader();
        return;
      }
      if (!Accept("{")) Fail(first, MessageCode::Syntax, "a shader array is initialized with { compile ..., ... }");
      while (!Is("}")) {
        // As with samplers, the list may be shorter than the array but not longer.
        if (p.shaderElements.size() == p.elements)
          Fail(Peek(), MessageCode::TypeMismatch,
               "'" + p.name + "' has " + std::to_string(p.elements) + " elements; the initializer has more");
        p.shaderElements.push_back(shader());
        if (!Accept(",")) break;
      }
      Expect("}");
      return;
    }
    if (IsTexture(p.type)) Fail(first, MessageCode::Syntax, "a texture has no initial value");
    p.hasInitializer = true;
    Value(p.initializer);
    CheckInitializer(eq, p.type, p.elements, p.initializer);
  }

  void SamplerStateBlock(const Token& first, std::vector<StateAssignment>& states) {
    if (!Accept("sampler_state")) Fail(first, MessageCode::Syntax, "a sampler is initialized with sampler_state { ... }");
    Expect("{");
    while (!Accept("}")) states.push_back(State(true));
  }

  // Records the signature, mostly as source text, and skips the body. A function's text remains in
  // the HLSL; what is kept here serves the checks and the users of Syntax::functions.
  void FunctionDefinition(const Token& typeToken, const Token& name, const Type& returnType) {
    Function f;
    f.name = std::string(name.text);
    f.returnStruct = returnType.cls == D3DXPC_STRUCT ? returnType.structIndex : -1;
    f.at = At(name);
    // Runs from the type to the start of the name, so the white space between them is included.
    f.returnType = std::string(text_.substr(typeToken.offset, name.offset - typeToken.offset));
    Expect("(");
    if (!Accept(")")) {
      for (;;) {
        FunctionParameter param;
        const size_t qualifiersBegin = Peek().offset;
        while (Is("in") || Is("out") || Is("inout") || Is("uniform") || Is("const") || Is("linear") ||
               Is("centroid") || Is("nointerpolation") || Is("row_major") || Is("column_major")) {
          param.uniform = param.uniform || Is("uniform");
          // `out` alone clears `in`; `inout` leaves it as it was. Both set `out` on the next line.
          if (Is("out")) param.in = false;
          param.out = param.out || Is("out") || Is("inout");
          Next();
        }
        const size_t typeBegin = Peek().offset;
        param.qualifiers = std::string(text_.substr(qualifiersBegin, typeBegin - qualifiersBegin));
        const Type type = ParseType();
        param.structIndex = type.cls == D3DXPC_STRUCT ? type.structIndex : -1;
        const Token& paramName = ExpectIdentifier();
        param.typeText = std::string(text_.substr(typeBegin, paramName.offset - typeBegin));
        param.name = std::string(paramName.text);
        param.at = At(paramName);
        if (Is("[")) {
          const size_t begin = Peek().offset;
          // The size is kept as text with its brackets and is not evaluated, unlike that of a
          // global parameter.
          SkipGroup("[", "]");
          param.arraySuffix = std::string(text_.substr(begin, Peek().offset - begin));
        }
        if (Accept(":")) param.semantic = std::string(ExpectIdentifier().text);
        if (Accept("=")) {
          int depth = 0;
          // A default value is read past and not recorded. Commas inside parentheses belong to it,
          // as in float2(0, 1).
          while (depth > 0 || (!Is(",") && !Is(")"))) {
            const Token& t = Next();
            if (t.kind == TokenKind::End) Unexpected(t);
            if (t.text == "(") ++depth;
            if (t.text == ")") --depth;
          }
        }
        f.parameters.push_back(std::move(param));
        if (Accept(")")) break;
        Expect(",");
      }
    }
    if (Accept(":")) {
      const Token& semantic = ExpectIdentifier();
      f.returnSemantic = std::string(semantic.text);
      f.returnSemanticAt = At(semantic);
    }
    // A prototype is not recorded, so CheckCompile finds only functions that have a body.
    if (Accept(";")) return;  // a prototype
    if (!Is("{")) Unexpected(Peek());
    SkipGroup("{", "}");
    syntax_.functions.push_back(std::move(f));
  }

  void TechniqueBlock() {
    const Token& keyword = Next();
    Technique t;
    t.at = At(keyword);
    // The names of techniques and passes are optional; without one the name is left as it is in a
    // new object.
    if (Peek().kind == TokenKind::Identifier) t.name = std::string(Next().text);
    t.annotations = Annotations();
    Expect("{");
    while (!Accept("}")) {
      const Token& passToken = Peek();
      if (!(Is("pass") || Is("Pass"))) Unexpected(passToken);
      Next();
      Pass p;
      p.at = At(passToken);
      if (Peek().kind == TokenKind::Identifier) p.name = std::string(Next().text);
      p.annotations = Annotations();
      Expect("{");
      while (!Accept("}")) p.states.push_back(State(false));
      t.passes.push_back(std::move(p));
    }
    // The whole block leaves the HLSL text. The range is recorded only after the block has been
    // read to its closing brace.
    blanks_.push_back({keyword.offset, tokens_[pos_ - 1].offset + 1});
    syntax_.techniques.push_back(std::move(t));
  }

  // -------------------------------------------------------------------------
  // 6. Checks after the whole file is read
  // -------------------------------------------------------------------------
  const Parameter* FindParameter(const std::string& name) const {
    // The pointer goes into syntax_.parameters and would dangle if that vector grew. The checks
    // that use it run after the last declaration has been read.
    const auto found = parameterIndex_.find(name);
    return found == parameterIndex_.end() ? nullptr : &syntax_.parameters[found->second];
  }

  void CheckCompile(const CompileExpression& c) {
    if (!c.assembly.empty()) return;  // assembled when the effect compiles its shaders
    for (const Function& f : syntax_.functions) {
      if (f.name != c.function) continue;
      size_t uniforms = 0;
      for (const FunctionParameter& p : f.parameters) uniforms += p.uniform ? 1 : 0;
      // Only a surplus is an error: with two uniform parameters, one argument passes here and
      // three do not. The first function with the name decides.
      if (c.arguments.size() > uniforms) {
        messages_.Error(c.at, MessageCode::CompileArguments,
                        "'" + c.function + "' takes " + std::to_string(uniforms) + " uniform arguments, " +
                            std::to_string(c.arguments.size()) + " given");
        throw ParseFailure{};
      }
      return;
    }
    messages_.Error(c.at, MessageCode::EntryPointNotFound, "'" + c.function + "': entrypoint not found");
    throw ParseFailure{};
  }

  void CheckState(const StateAssignment& s) {
    // This is a warning only, and the checks below still apply to the state.
    if (s.state->kind == StateKind::Light)
      messages_.Warning(s.at, MessageCode::Unsupported,
                        "state '" + std::string(s.state->name) + "' is kept but not applied: the device has no fixed-function lights");
    if (s.value.kind == StateValue::Kind::Compile) return CheckCompile(s.value.compile);
    // Literals and NULL need no lookup; StateRightHandSide has already held them against the
    // state's type.
    if (s.value.kind != StateValue::Kind::Reference) return;
    const Parameter* p = FindParameter(s.value.reference);
    if (!p) {
      messages_.Error(s.at, MessageCode::UndeclaredIdentifier, "undeclared identifier '" + s.value.reference + "'");
      throw ParseFailure{};
    }
    // A shader array named without an index goes there too, to get the message that asks for one
    // element.
    if (s.value.indexed || ((s.state->kind == StateKind::VertexShader || s.state->kind == StateKind::PixelShader) &&
                            p->elements != 0))
      return CheckShaderElement(s, *p);
    bool fits = false;
    switch (s.state->kind) {
      case StateKind::VertexShader: fits = p->type.type == D3DXPT_VERTEXSHADER; break;
      case StateKind::PixelShader: fits = p->type.type == D3DXPT_PIXELSHADER; break;
      case StateKind::Texture: fits = IsTexture(p->type); break;
      case StateKind::SamplerObject: fits = IsSampler(p->type); break;
      case StateKind::Transform: fits = p->type.type == D3DXPT_FLOAT && p->type.rows == 4 && p->type.columns == 4; break;
      case StateKind::VertexShaderConstant:
      case StateKind::PixelShaderConstant: fits = IsNumeric(p->type); break;
      // The other states take a single component, or four for Color4. The test is on the product
      // of rows and columns, so a float2x2 passes for four. Structs and arrays are refused.
      default:
        fits = IsNumeric(p->type) && p->elements == 0 && p->type.cls != D3DXPC_STRUCT &&
               (s.state->type == ValueType::Color4 ? p->type.rows * p->type.columns == 4
                                                   : p->type.rows * p->type.columns == 1);
    }
    const bool registers = s.state->type == ValueType::Registers;
    // Arrays are accepted only by states that write registers, even where the element type fits.
    if (!fits || (p->elements != 0 && !registers)) {
      messages_.Error(s.at, MessageCode::TypeMismatch,
                      "parameter '" + p->name + "' has the wrong type for state '" + std::string(s.state->name) + "'");
      throw ParseFailure{};
    }
  }

  void CheckShaderElement(const StateAssignment& s, const Parameter& array) {
    const bool vertex = s.state->kind == StateKind::VertexShader;
    if (array.type.type != (vertex ? D3DXPT_VERTEXSHADER : D3DXPT_PIXELSHADER) || array.elements == 0) {
      messages_.Error(s.at, MessageCode::TypeMismatch,
                      "'" + array.name + "' is not an array of " + (vertex ? "vertex" : "pixel") + " shaders");
      throw ParseFailure{};
    }
    if (!s.value.indexed) {
      messages_.Error(s.at, MessageCode::TypeMismatch, "'" + array.name + "' is an array: the pass names one element");
      throw ParseFailure{};
    }
    // A constant index can be compared with the length now. The value of an index parameter is
    // known only when the pass is applied, so just its type is checked, below.
    if (s.value.indexParameter.empty()) {
      if (s.value.index >= array.elements) {
        messages_.Error(s.value.indexAt, MessageCode::BadStateValue,
                        "index " + std::to_string(s.value.index) + " is past the end of '" + array.name + "' (" +
                            std::to_string(array.elements) + " elements)");
        throw ParseFailure{};
      }
      return;
    }
    // Not null: IndexedReference stores a name here only if it is already a parameter, and
    // parameters are not removed.
    const Parameter* index = FindParameter(s.value.indexParameter);
    if (!IsNumeric(index->type) || index->type.cls != D3DXPC_SCALAR || index->elements != 0) {
      messages_.Error(s.value.indexAt, MessageCode::TypeMismatch,
                      "the index of '" + array.name + "' must be a scalar parameter; '" + index->name + "' is not");
      throw ParseFailure{};
    }
  }

  // Runs once the whole file is read, so a technique or sampler may name a function or parameter
  // that stands below it. The first bad reference throws, and those after it go unreported.
  void CheckReferences() {
    for (const Parameter& p : syntax_.parameters) {
      for (const StateAssignment& s : p.samplerStates) CheckState(s);
      for (const std::vector<StateAssignment>& element : p.elementSamplerStates)
        for (const StateAssignment& s : element) CheckState(s);
      if (p.shader.kind == StateValue::Kind::Compile) CheckCompile(p.shader.compile);
      for (const StateValue& element : p.shaderElements)
        if (element.kind == StateValue::Kind::Compile) CheckCompile(element.compile);
    }
    for (const Technique& t : syntax_.techniques)
      for (const Pass& p : t.passes)
        for (const StateAssignment& s : p.states) CheckState(s);
  }

  // -------------------------------------------------------------------------
  // 7. The HLSL text
  // -------------------------------------------------------------------------
  // The pieces between the slots and the cuts, each with its stretch of
  // the source map; a struct slot keeps its text as written too.
  void BuildText() {
    std::vector<Slot> cuts = slots_;
    // Blanks join the list with no parameters and a structure of -1, so they yield no piece and
    // their text is gone.
    for (const auto& [begin, end] : blanks_) cuts.push_back({begin, end, {}, -1});
    // The two lists were gathered separately and have to be merged by position, because the loop
    // below walks the text once from front to back.
    std::sort(cuts.begin(), cuts.end(), [](const Slot& a, const Slot& b) { return a.begin < b.begin; });
    SourceCursor cursor(map_, text_);
    auto copy = [&](size_t begin, size_t end, int structure) {
      TextPiece piece;
      piece.text = text_.substr(begin, end - begin);
      piece.map = map_.Slice(begin, end, cursor.At(begin));
      piece.structure = structure;
      syntax_.hlsl.push_back(std::move(piece));
    };
    size_t at = 0;
    for (const Slot& cut : cuts) {
      // A cut that begins inside one already handled is passed over, so `at` does not move back
      // and no text is written twice.
      if (cut.begin < at) continue;
      if (cut.begin > at) copy(at, cut.begin, -1);
      if (cut.structure >= 0) copy(cut.begin, cut.end, cut.structure);
      // Each parameter leaves a piece without text that holds only its index. `float a, b; void
      // f() {}` gives a piece for parameter 0, one for parameter 1 and then the text of the
      // function.
      for (int parameter : cut.parameters) {
        TextPiece piece;
        piece.parameter = parameter;
        syntax_.hlsl.push_back(std::move(piece));
      }
      at = cut.end;
    }
    // Copies what follows the last cut. When a parse fails before the first declaration is
    // complete, this is the whole text.
    if (at < text_.size()) copy(at, text_.size(), -1);
  }

  const std::string& text_;
  const SourceMap& map_;
  std::vector<Token> tokens_;
  Messages& messages_;
  Syntax syntax_;
  size_t pos_ = 0;
  // Holds a modifier between its keyword and the member it belongs to in StructDefinition; Default
  // otherwise.
  Packing packing_ = Packing::Default;
  std::vector<Slot> slots_;
  // Half-open byte ranges that are left out of the HLSL text, with nothing put in their place.
  std::vector<std::pair<size_t, size_t>> blanks_;
  // From a parameter's name to its index in syntax_.parameters. std::less<> allows lookups by
  // string_view.
  std::map<std::string, int, std::less<>> parameterIndex_;
  const Token* firstSkipped_ = nullptr;  // technique10, technique11 or fxgroup
  std::map<std::string, std::int64_t, std::less<>> constants_;  // static const ints, for array sizes
  std::uint64_t heldNodes_ = 0;  // of every value so far, each within the bounds
  std::uint64_t heldBytes_ = 0;
};

}  // namespace

// ---------------------------------------------------------------------------
// 8. Sizes of types
// ---------------------------------------------------------------------------
bool IsNumeric(const Type& type) {
  // Structs count as numeric, which holds because StructDefinition refuses object members.
  return type.cls != D3DXPC_OBJECT;
}
// The range tests here and in IsTexture rely on the order of D3DXPARAMETER_TYPE, which lists each
// family without a gap from its general type to its cube type.
bool IsSampler(const Type& type) { return type.type >= D3DXPT_SAMPLER && type.type <= D3DXPT_SAMPLERCUBE; }
bool IsTexture(const Type& type) { return type.type >= D3DXPT_TEXTURE && type.type <= D3DXPT_TEXTURECUBE; }

// An array costs one node for itself and then the nodes of each element. For a struct S of two
// floats, one S takes 1 + 2 = 3 nodes and S[3] takes 1 + 3 * 3 = 10.
ValueFootprint FootprintOf(const Syntax& syntax, const Type& type, UINT elements) {
  ValueFootprint one{1, 4ull * type.rows * type.columns};
  if (type.cls == D3DXPC_STRUCT) {
    one.nodes += syntax.structs[type.structIndex].memberNodes;
    one.bytes = syntax.structs[type.structIndex].bytes;
  } else if (type.cls == D3DXPC_OBJECT) {
    one.bytes = sizeof(void*);
  }
  // Both stay far below 2^64: a struct's sums are held to just above the
  // bounds, and elements are at most 65536.
  if (elements == 0) return one;
  return {1 + elements * one.nodes, elements * one.bytes};
}

// A scalar or vector takes one register, a matrix one per row or one per column: float4x3 takes 4
// when row-major and 3 otherwise. Packing::Default follows defaultRowMajor, while an explicit
// modifier overrides it. Structs add up their members, and an array multiplies the result.
UINT RegisterCount(const Syntax& syntax, const Type& type, UINT elements, bool defaultRowMajor) {
  UINT one = 1;
  if (type.cls == D3DXPC_STRUCT) {
    one = 0;
    for (const Member& m : syntax.structs[type.structIndex].members)
      one += RegisterCount(syntax, m.type, m.elements, defaultRowMajor);
  } else if (type.cls == D3DXPC_MATRIX_ROWS || type.cls == D3DXPC_MATRIX_COLUMNS) {
    const bool rowMajor = type.packing == Packing::RowMajor || (type.packing == Packing::Default && defaultRowMajor);
    one = rowMajor ? type.rows : type.columns;
  }
  return one * (elements ? elements : 1);
}

// Adds up structs from their members instead of using Struct::bytes, which is capped and so not
// exact for large ones. CheckInitializer needs the exact figure, and Hold has refused oversized
// values before it asks. Objects count as one pointer.
UINT ValueBytes(const Syntax& syntax, const Type& type, UINT elements) {
  UINT one = 4;
  if (type.cls == D3DXPC_STRUCT) {
    one = 0;
    for (const Member& m : syntax.structs[type.structIndex].members) one += ValueBytes(syntax, m.type, m.elements);
  } else if (type.cls == D3DXPC_OBJECT) {
    one = type.type == D3DXPT_STRING ? static_cast<UINT>(sizeof(LPCSTR)) : static_cast<UINT>(sizeof(void*));
  } else {
    one = 4 * type.rows * type.columns;
  }
  return one * (elements ? elements : 1);
}

// A failure shows only in `messages`. The Syntax comes back in either case, after an error with
// just what had been read by then.
Syntax ParseEffect(const Preprocessed& preprocessed, Messages& messages) {
  Parser parser(preprocessed, messages);
  return parser.Parse();
}

}  // namespace platform::d3dx9::fx
