/*
 * Evaluates a constant integer expression straight from a token list by recursive descent, without
 * building a tree. Control runs from the conditional operator down through binary operators,
 * prefix operators and casts to literals, names and parentheses, which start again at the top. The
 * levels share one position, the caller's own, and move it past each token they accept. An error
 * is written to the caller's error object and then thrown as an empty marker, which the entry
 * function turns into false. The token list must not be empty, because reads past its end fall
 * back on the last token.
 */
#include "platform/d3dx9/effect/fx_int_expression.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace platform::d3dx9::fx {

namespace {

struct Failure {};

// Binary operators by precedence, loosest first. The lexer gives each
// punctuation character its own token, so "<<" is two tokens side by side.
struct BinaryOperator {
  std::string_view text;
  int precedence;
};
constexpr BinaryOperator kBinary[] = {
    {"||", 1}, {"&&", 2}, {"|", 3},  {"^", 4},  {"&", 5},  {"==", 6}, {"!=", 6}, {"<=", 7}, {">=", 7},
    {"<", 7},  {">", 7},  {"<<", 8}, {">>", 8}, {"+", 9},  {"-", 9},  {"*", 10}, {"/", 10}, {"%", 10},
};
constexpr int kMaxDepth = 64;
// Values are held in 64 bits and not wrapped to 32, so -1 and 0xFFFFFFFF stay different numbers:
// -1 == 0xFFFFFFFF gives 0.
constexpr std::int64_t kMin = -2147483648LL;
constexpr std::int64_t kMax = 4294967295LL;  // uint's range too

class Evaluator {
 public:
  Evaluator(const std::vector<Token>& tokens, size_t& pos, const ConstantLookup& constant, IntExpressionError& error)
      : tokens_(tokens), pos_(pos), constant_(constant), error_(error) {}

  std::int64_t Expression(int depth) {
    if (depth > kMaxDepth) Fail(pos_, "expression nested too deeply");
    const std::int64_t condition = Binary(1, depth);
    if (!AcceptText("?")) return condition;
    // Both arms are evaluated whichever is chosen, since evaluating is also what moves pos_ past
    // them; 1 ? 2 : 1/0 therefore fails.
    const std::int64_t whenTrue = Expression(depth + 1);
    if (!AcceptText(":")) Fail(pos_, "expected ':' in a conditional expression");
    const std::int64_t whenFalse = Expression(depth + 1);
    return condition ? whenTrue : whenFalse;
  }

 private:
  [[noreturn]] void Fail(size_t token, std::string text) {
    error_.token = token < tokens_.size() ? token : tokens_.size() - 1;
    error_.text = std::move(text);
    throw Failure{};
  }
  const Token& At(size_t i) const { return tokens_[i < tokens_.size() ? i : tokens_.size() - 1]; }
  bool IsPunct(size_t i, char c) const { return At(i).kind == TokenKind::Punct && At(i).text[0] == c; }
  // Whether the operator `text` starts at token i (its characters adjacent).
  // A one-character operator is not the first half of a two-character one:
  // "<" is not read from "<<" or "<=", nor "!" from "!=".
  bool OperatorAt(size_t i, std::string_view text) const {
    for (size_t k = 0; k < text.size(); ++k) {
      if (!IsPunct(i + k, text[k])) return false;
      // Consecutive offsets tell "<<" from "< <", which is not a shift.
      if (k > 0 && At(i + k).offset != At(i + k - 1).offset + 1) return false;
    }
    // Needed because Binary skips operators that are too loose: in a || b || c the right side is
    // read at precedence 2, which passes over "||" and would otherwise take its first half as "|".
    if (text.size() == 1)
      for (std::string_view two : {"||", "&&", "==", "!=", "<=", ">=", "<<", ">>"})
        if (two[0] == text[0] && OperatorAt(i, two)) return false;
    return true;
  }
  bool AcceptText(std::string_view text) {
    if (!OperatorAt(pos_, text)) return false;
    pos_ += text.size();
    return true;
  }
  std::int64_t Checked(std::int64_t v, size_t token) {
    if (v < kMin || v > kMax) Fail(token, "integer constant out of range");
    return v;
  }

  // Precedence climbing: the right operand takes only operators tighter than the current one, so
  // equal ones group to the left. 10 - 4 - 3 reads 4 alone, makes 6, then loops to 3; 2 + 3 * 4
  // takes 3 * 4 as its right side and gives 14.
  std::int64_t Binary(int minPrecedence, int depth) {
    std::int64_t left = Unary(depth);
    for (;;) {
      const BinaryOperator* op = nullptr;
      for (const BinaryOperator& candidate : kBinary)
        if (candidate.precedence >= minPrecedence && OperatorAt(pos_, candidate.text)) {
          op = &candidate;
          break;
        }
      if (!op) return left;
      const size_t at = pos_;
      pos_ += op->text.size();
      const std::int64_t right = Binary(op->precedence + 1, depth);
      left = Checked(Apply(op->text, left, right, at), at);
    }
  }

  std::int64_t Apply(std::string_view op, std::int64_t a, std::int64_t b, size_t at) {
    if (op == "+") return a + b;
    if (op == "-") return a - b;
    if (op == "*") {
      // Each factor fits 33 bits; their product may not fit 64.
      const __int128 product = static_cast<__int128>(a) * b;
      if (product < kMin || product > kMax) Fail(at, "integer constant out of range");
      return static_cast<std::int64_t>(product);
    }
    if (op == "/" || op == "%") {
      if (b == 0) Fail(at, "division by zero in a constant expression");
      // Division truncates toward zero and the remainder takes the sign of a: -7 / 2 is -3 and -7
      // % 2 is -1.
      return op == "/" ? a / b : a % b;
    }
    if (op == "<<" || op == ">>") {
      if (b < 0 || b > 31) Fail(at, "shift count out of range in a constant expression");
      // Multiplying keeps a negative left operand well defined, and with a count of at most 31 the
      // product fits 64 bits. Checked then rejects what is too large: 1 << 31 passes, 3 << 31 does
      // not.
      return op == "<<" ? a * (std::int64_t{1} << b) : a >> b;
    }
    if (op == "&") return a & b;
    if (op == "|") return a | b;
    if (op == "^") return a ^ b;
    // Both operands are already evaluated here, so nothing is short-circuited: 0 && 1/0 fails.
    if (op == "&&") return (a && b) ? 1 : 0;
    if (op == "||") return (a || b) ? 1 : 0;
    if (op == "==") return a == b;
    if (op == "!=") return a != b;
    if (op == "<") return a < b;
    if (op == ">") return a > b;
    if (op == "<=") return a <= b;
    // Only ">=" is left; an operator added to kBinary needs its own branch above, or it would be
    // computed as this one.
    return a >= b;
  }

  static bool IsIntType(const Token& t) {
    return t.kind == TokenKind::Identifier && (t.text == "int" || t.text == "uint" || t.text == "dword");
  }

  std::int64_t Unary(int depth) {
    // A run of prefix operators recurses without passing through Expression, so the depth is
    // checked here too.
    if (depth > kMaxDepth) Fail(pos_, "expression nested too deeply");
    const size_t at = pos_;
    // The literal is read before its sign, so -2147483648 works only because 2147483648 is itself
    // within range.
    if (AcceptText("-")) return Checked(-Unary(depth + 1), at);
    if (AcceptText("+")) return Unary(depth + 1);
    // The mask keeps the low 32 bits as an unsigned value: ~0 is 4294967295, not -1.
    if (AcceptText("~")) return Checked(~Unary(depth + 1) & 0xFFFFFFFFLL, at);
    if (AcceptText("!")) return Unary(depth + 1) ? 0 : 1;
    // (int) x, int(x)
    if (IsPunct(pos_, '(') && IsIntType(At(pos_ + 1)) && IsPunct(pos_ + 2, ')')) {
      pos_ += 3;
      return Cast(depth);
    }
    if (IsIntType(At(pos_)) && IsPunct(pos_ + 1, '(')) {
      ++pos_;
      return Cast(depth);
    }
    return Primary(depth);
  }

  // A cast takes a float literal too, toward zero.
  std::int64_t Cast(int depth) {
    const Token& t = At(pos_);
    if (t.kind == TokenKind::Number && IsFloatLiteral(t.text)) {
      const double v = std::strtod(std::string(Digits(t.text)).c_str(), nullptr);
      // Checked before the conversion, which is undefined for a double that does not fit; an
      // overflowing literal such as 1e999 becomes infinity and fails here.
      if (!(v >= static_cast<double>(kMin) && v <= static_cast<double>(kMax))) Fail(pos_, "integer constant out of range");
      ++pos_;
      return static_cast<std::int64_t>(v);
    }
    return Unary(depth + 1);
  }

  static bool IsHex(std::string_view text) { return text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'); }
  static bool IsFloatLiteral(std::string_view text) {
    // Hex goes first, as its digits may include e and f.
    if (IsHex(text)) return false;
    return text.find_first_of(".eEfFhH") != std::string_view::npos;
  }
  // Strips type suffixes for the strto calls. In hex only l and u go, because f is a digit there:
  // 0x1Fu becomes 0x1F, while 1.5f becomes 1.5.
  static std::string_view Digits(std::string_view text) {
    while (!text.empty() && std::strchr("fFhHlLuU", text.back()) && !IsHex(text)) text.remove_suffix(1);
    while (IsHex(text) && !text.empty() && std::strchr("lLuU", text.back())) text.remove_suffix(1);
    return text;
  }

  std::int64_t Primary(int depth) {
    const size_t at = pos_;
    const Token& t = At(pos_);
    if (IsPunct(pos_, '(')) {
      ++pos_;
      const std::int64_t v = Expression(depth + 1);
      if (!AcceptText(")")) Fail(pos_, "expected ')'");
      return v;
    }
    if (t.kind == TokenKind::Number) {
      if (IsFloatLiteral(t.text)) Fail(at, "'" + std::string(t.text) + "' is not an integer");
      const std::string digits(Digits(t.text));
      char* end = nullptr;
      // strtoull sets errno on overflow but does not clear it on success.
      errno = 0;
      const unsigned long long v = std::strtoull(digits.c_str(), &end, IsHex(digits) ? 16 : 10);
      // Rejects leftovers as well as empty digits: a bare "0x" parses as 0 and stops at the x.
      if (end == digits.c_str() || *end != '\0') Fail(at, "bad number '" + std::string(t.text) + "'");
      if (errno == ERANGE || v > static_cast<unsigned long long>(kMax)) Fail(at, "integer constant out of range");
      ++pos_;
      return static_cast<std::int64_t>(v);
    }
    if (t.kind == TokenKind::Identifier) {
      if (const auto v = constant_(t.text)) {
        // The looked-up value gets no range check here, so Apply's arithmetic counts on the lookup
        // to stay within kMin and kMax.
        ++pos_;
        return *v;
      }
      Fail(at, "'" + std::string(t.text) + "' is not a constant integer");
    }
    if (t.kind == TokenKind::End) Fail(at, "unexpected end of file in a constant expression");
    Fail(at, "unexpected '" + std::string(t.text) + "' in a constant expression");
  }

  const std::vector<Token>& tokens_;
  size_t& pos_;
  const ConstantLookup& constant_;
  IntExpressionError& error_;
};

}  // namespace

// On success pos stands at the first token after the expression, and whether that token may follow
// is for the caller to check. On failure value is untouched, but pos may have moved. Exceptions
// other than Failure pass through.
bool EvaluateIntExpression(const std::vector<Token>& tokens, size_t& pos, const ConstantLookup& constant,
                           std::int64_t& value, IntExpressionError& error) {
  try {
    Evaluator evaluator(tokens, pos, constant, error);
    value = evaluator.Expression(0);
    return true;
  } catch (const Failure&) {
    return false;
  }
}

}  // namespace platform::d3dx9::fx
