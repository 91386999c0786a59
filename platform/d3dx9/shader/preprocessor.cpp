// Sections
//   1. Pre-processing tokens
//   2. Comments and line splicing
//   3. Macro expansion
//   4. #if expressions
//   5. Directives and the file loop
#include "platform/d3dx9/shader/preprocessor.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <map>
#include <set>

namespace platform::d3dx9 {

namespace {

// ---------------------------------------------------------------------------
// 1. Pre-processing tokens
// ---------------------------------------------------------------------------
enum class TokenKind { Identifier, Number, String, Punct, Space };

// Spaces are tokens too, so Join of a Tokenize result gives back the exact input and a line keeps
// its layout through expansion.
struct Token {
  TokenKind kind;
  std::string text;
};

bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

// Chooses the kind of token by its first character. Every branch moves i forward by at least one,
// so the loop ends on any input. Operators such as "<=" come out as two Punct tokens, which Join
// puts together again.
std::vector<Token> Tokenize(std::string_view s) {
  std::vector<Token> tokens;
  size_t i = 0;
  while (i < s.size()) {
    const size_t start = i;
    const char c = s[i];
    TokenKind kind;
    if (IsSpace(c)) {
      while (i < s.size() && IsSpace(s[i])) ++i;
      kind = TokenKind::Space;
    } else if (IsIdentStart(c)) {
      while (i < s.size() && IsIdentChar(s[i])) ++i;
      kind = TokenKind::Identifier;
    } else if (std::isdigit(static_cast<unsigned char>(c)) ||
               (c == '.' && i + 1 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
      // Follows the loose number rule of the C preprocessor: letters, digits, dots and a sign
      // after e or E belong to the token. "1.5e-3f" is one Number, so a macro named f cannot
      // replace the suffix.
      ++i;
      while (i < s.size()) {
        if (IsIdentChar(s[i]) || s[i] == '.') {
          ++i;
        } else if ((s[i] == '+' || s[i] == '-') && (s[i - 1] == 'e' || s[i - 1] == 'E')) {
          ++i;
        } else {
          break;
        }
      }
      kind = TokenKind::Number;
    } else if (c == '"' || c == '\'') {
      // A backslash takes the next character with it, so an escaped quote does not end the string.
      // Without a closing quote the token runs to the end of the text.
      ++i;
      while (i < s.size() && s[i] != c) i += (s[i] == '\\' && i + 1 < s.size()) ? 2 : 1;
      if (i < s.size()) ++i;
      kind = TokenKind::String;
    } else if (c == '#' && i + 1 < s.size() && s[i + 1] == '#') {
      // Kept as a single token so that Paste can tell it from the # that makes a string.
      i += 2;
      kind = TokenKind::Punct;
    } else {
      ++i;
      kind = TokenKind::Punct;
    }
    tokens.push_back({kind, std::string(s.substr(start, i - start))});
  }
  return tokens;
}

std::string Join(const std::vector<Token>& tokens) {
  std::string s;
  for (const Token& t : tokens) s += t.text;
  return s;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

// ---------------------------------------------------------------------------
// 2. Comments and line splicing
// ---------------------------------------------------------------------------
// Comments become spaces; the newlines inside block comments stay, so every
// line keeps its number. Returns false for an unterminated block comment,
// with its line in `badLine`.
bool StripComments(std::string& text, int& badLine) {
  // Characters are overwritten in place and the text keeps its length, so code after a comment
  // stays at its column.
  int line = 1;
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\n') {
      ++line;
      ++i;
    } else if (c == '"') {
      // Quoted text is stepped over, so "a//b" keeps its slashes.
      ++i;
      while (i < text.size() && text[i] != '"' && text[i] != '\n') i += (text[i] == '\\') ? 2 : 1;
      if (i < text.size() && text[i] == '"') ++i;
    } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
      while (i < text.size() && text[i] != '\n') text[i++] = ' ';
    } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      const int startLine = line;
      text[i] = text[i + 1] = ' ';
      i += 2;
      bool closed = false;
      while (i < text.size()) {
        if (text[i] == '*' && i + 1 < text.size() && text[i + 1] == '/') {
          text[i] = text[i + 1] = ' ';
          i += 2;
          closed = true;
          break;
        }
        if (text[i] == '\n') ++line;
        else text[i] = ' ';
        ++i;
      }
      if (!closed) {
        badLine = startLine;
        return false;
      }
    } else {
      ++i;
    }
  }
  return true;
}

struct LogicalLine {
  std::string text;
  int line = 1;       // first physical line
  int spliced = 0;    // physical lines joined onto it
};

std::vector<LogicalLine> SplitLines(const std::string& text) {
  std::vector<LogicalLine> lines;
  int physical = 1;
  size_t i = 0;
  while (i <= text.size()) {
    LogicalLine logical;
    logical.line = physical;
    for (;;) {
      size_t end = text.find('\n', i);
      if (end == std::string::npos) end = text.size();
      std::string_view piece(text.data() + i, end - i);
      // The carriage return goes first, or the backslash in front of a CR LF ending would not be
      // found at the end of the piece.
      if (!piece.empty() && piece.back() == '\r') piece.remove_suffix(1);
      // A backslash at the very end of the text has no line to join and stays in the text.
      const bool continued = !piece.empty() && piece.back() == '\\' && end < text.size();
      if (continued) piece.remove_suffix(1);
      logical.text += piece;
      i = end + 1;
      ++physical;
      if (!continued) break;
      ++logical.spliced;
    }
    lines.push_back(std::move(logical));
  }
  return lines;
}

// ---------------------------------------------------------------------------
// 3. Macro expansion
// ---------------------------------------------------------------------------
struct Macro {
  // True for a macro with a parameter list, even an empty one; such a name is replaced only where
  // a '(' follows it.
  bool function = false;
  std::vector<std::string> params;
  std::vector<Token> body;
};

// Turns a file and what it includes into a single text. ProcessFile strips comments, splits the
// file into logical lines and sends them to Directive or, in a kept region, to Emit, by way of
// Expand where a macro is named. Include calls ProcessFile again, so macros_, conditionals_,
// output_ and work_ run on across files, while file_ and text_ belong to the file being read and
// are put back afterwards. The options and messages are held by reference and must outlive the
// object.
class Preprocessor {
 public:
  Preprocessor(const PreprocessOptions& options, Messages& messages) : options_(options), messages_(messages) {
    for (const auto& [name, definition] : options.macros) {
      Macro macro;
      // Macros from the options are object-like, and their names are taken as given, without the
      // checks Define makes.
      macro.body = Tokenize(definition);
      macros_[name] = std::move(macro);
    }
  }

  void ProcessFile(std::string_view source, const std::string& file, int depth);
  std::string TakeOutput() { return std::move(output_); }

 private:
  struct Conditional {
    bool active;        // lines of the current branch are kept
    bool taken;         // some branch was taken
    bool parentActive;  // the enclosing region is kept
    bool sawElse;
    int line;
  };

  void Error(int line, MessageCode code, std::string text) {
    messages_.Error({file_, line, column_}, code, std::move(text));
  }
  bool Active() const { return conditionals_.empty() || conditionals_.back().active; }
  // After an overflow nothing more is added, so the limit is reported once and the output never
  // grows past maxOutputBytes. The shift turns bytes into MB: 8388608 >> 20 is 8.
  void Emit(std::string_view text) {
    if (overflow_) return;
    if (output_.size() + text.size() > options_.maxOutputBytes) {
      overflow_ = true;
      Error(line_, MessageCode::InputTooLarge, "preprocessed text exceeds " +
                                                   std::to_string(options_.maxOutputBytes >> 20) + " MB");
      return;
    }
    output_ += text;
  }
  // Tells the HLSL compiler which file and line the next line of output came from. A quote or
  // backslash would upset the quoted name, so "fx\a.fxh" is written as "fx/a.fxh".
  void EmitLineMarker(int line, const std::string& file) {
    std::string marker = "#line " + std::to_string(line) + " \"";
    for (char c : file) marker += (c == '"' || c == '\\') ? '/' : c;
    Emit(marker + "\"\n");
  }

  std::vector<Token> Expand(const std::vector<Token>& tokens, std::set<std::string>& disabled, int depth);
  bool Directive(std::string_view text, int line, int depth);
  void Define(std::string_view rest, int line);
  void Include(std::string_view rest, int line, int depth);
  bool EvaluateCondition(std::string_view expression, int line);

  const PreprocessOptions& options_;
  Messages& messages_;
  // less<> lets #ifdef look up a string_view without building a string.
  std::map<std::string, Macro, std::less<>> macros_;
  std::vector<Conditional> conditionals_;
  std::string output_;
  std::string file_;
  // Shows the source of the current file before comments are stripped, for
  // IncludeRequest::parentText. It does not own the text: the caller of ProcessFile does.
  std::string_view text_;
  int line_ = 1;
  int column_ = 1;
  // Counts expansion tokens across files and is not set back, so many small expansions use up the
  // same budget as one runaway macro.
  size_t work_ = 0;
  bool overflow_ = false;
};

constexpr size_t kMaxExpansionWork = 4u << 20;  // tokens produced by expansion in one file set
constexpr int kMaxExpansionDepth = 64;

// Removes the spaces around each ## and glues the neighbours together.
std::vector<Token> Paste(std::vector<Token> tokens) {
  // Chains are glued from the left: for a ## b ## c, out already ends in ab when the second ## is
  // met, and c is added to that.
  std::vector<Token> out;
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].kind == TokenKind::Punct && tokens[i].text == "##") {
      while (!out.empty() && out.back().kind == TokenKind::Space) out.pop_back();
      size_t j = i + 1;
      while (j < tokens.size() && tokens[j].kind == TokenKind::Space) ++j;
      if (j < tokens.size()) {
        if (out.empty()) {
          out.push_back(tokens[j]);
        } else {
          out.back().text += tokens[j].text;
          // Joined text that starts with a letter or underscore counts as an identifier, whatever
          // its left part was, so that Expand can find a macro of that name.
          out.back().kind = IsIdentStart(out.back().text[0]) ? TokenKind::Identifier : out.back().kind;
        }
      }
      // The right neighbour has been used up. With nothing on the right, j is the end of the list
      // and the ## just disappears.
      i = j;
      continue;
    }
    out.push_back(std::move(tokens[i]));
  }
  return out;
}

// Replaces macros by recursion. For a macro name it builds the replacement, pastes around ##, then
// expands the result again with that name in disabled, so "#define a a + 1" turns a into "a + 1"
// and stops there. disabled holds the macros being replaced at the moment and is the same on
// return as on entry. depth grows with every rescan and every nested argument. Errors are reported
// at line_, which the caller must have set.
std::vector<Token> Preprocessor::Expand(const std::vector<Token>& tokens, std::set<std::string>& disabled,
                                        int depth) {
  std::vector<Token> out;
  if (depth > kMaxExpansionDepth) {
    Error(line_, MessageCode::MacroExpansion, "macro expansion nested too deeply");
    return out;
  }
  for (size_t i = 0; i < tokens.size(); ++i) {
    const Token& token = tokens[i];
    // Once the budget is spent, every level drops the rest of its list; the error is left to depth
    // 0 below, so the unwinding does not repeat it.
    if (work_ > kMaxExpansionWork) break;
    auto found = token.kind == TokenKind::Identifier ? macros_.find(token.text) : macros_.end();
    if (found == macros_.end() || disabled.count(token.text)) {
      out.push_back(token);
      continue;
    }
    const Macro& macro = found->second;
    std::vector<Token> substituted;
    if (!macro.function) {
      substituted = macro.body;
    } else {
      size_t j = i + 1;
      while (j < tokens.size() && tokens[j].kind == TokenKind::Space) ++j;
      if (j >= tokens.size() || tokens[j].text != "(") {
        out.push_back(token);  // a function-like macro's name alone is not a call
        continue;
      }
      // Starts with one empty argument, so F() passes an empty one to a single parameter. Commas
      // separate only outside inner parentheses: F((a, b), c) has two arguments.
      std::vector<std::vector<Token>> args(1);
      int nesting = 0;
      size_t k = j + 1;
      for (; k < tokens.size(); ++k) {
        const std::string& t = tokens[k].text;
        if (t == "(") ++nesting;
        if (t == ")") {
          if (nesting == 0) break;
          --nesting;
        }
        if (t == "," && nesting == 0) {
          args.emplace_back();
          continue;
        }
        args.back().push_back(tokens[k]);
      }
      // The search sees only the tokens of this list, so a call has to close on its own logical
      // line.
      if (k >= tokens.size()) {
        Error(line_, MessageCode::MacroExpansion, "unexpected end of line in call of macro '" + token.text + "'");
        return out;
      }
      // Empty parentheses were read as one empty argument, which must not count for a macro
      // without parameters.
      if (args.size() == 1 && macro.params.empty()) {
        const std::string only = Join(args[0]);
        if (Trim(only).empty()) args.clear();
      }
      if (args.size() != macro.params.size()) {
        Error(line_, MessageCode::MacroExpansion,
              "macro '" + token.text + "' takes " + std::to_string(macro.params.size()) + " arguments, " +
                  std::to_string(args.size()) + " given");
        return out;
      }
      auto paramIndex = [&](const std::string& name) -> int {
        for (size_t p = 0; p < macro.params.size(); ++p)
          if (macro.params[p] == name) return static_cast<int>(p);
        return -1;
      };
      const std::vector<Token>& body = macro.body;
      for (size_t b = 0; b < body.size(); ++b) {
        const Token& bt = body[b];
        // # before a parameter makes a string of the argument as written, not expanded, with a
        // backslash put before quotes and backslashes. Where no parameter follows, the # stays in
        // the text.
        if (bt.kind == TokenKind::Punct && bt.text == "#") {
          size_t n = b + 1;
          while (n < body.size() && body[n].kind == TokenKind::Space) ++n;
          const int p = n < body.size() ? paramIndex(body[n].text) : -1;
          if (p >= 0) {
            std::string quoted = "\"";
            const std::string joined = Join(args[p]);  // Trim only views it
            for (char c : Trim(joined)) quoted += (c == '"' || c == '\\') ? std::string("\\") + c : std::string(1, c);
            substituted.push_back({TokenKind::String, quoted + "\""});
            b = n;
            continue;
          }
        }
        const int p = bt.kind == TokenKind::Identifier ? paramIndex(bt.text) : -1;
        if (p < 0) {
          substituted.push_back(bt);
          continue;
        }
        // Finds the nearest token that is not a space. Stepping back past index 0 wraps to the
        // largest size_t, which fails the bound and ends the search.
        auto neighbour = [&](size_t from, int step) -> const Token* {
          for (size_t n = from + step; n < body.size(); n += step)
            if (body[n].kind != TokenKind::Space) return &body[n];
          return nullptr;
        };
        const Token* before = b > 0 ? neighbour(b, -1) : nullptr;
        const Token* after = neighbour(b, 1);
        const bool pasted = (before && before->text == "##") || (after && after->text == "##");
        // Beside ## the argument is used as written, since pasting works on its spelling;
        // elsewhere it is expanded first. The macro's own name is not in disabled yet, so the
        // inner call of F(F(1)) is expanded too.
        std::vector<Token> arg = pasted ? args[p] : Expand(args[p], disabled, depth + 1);
        substituted.insert(substituted.end(), arg.begin(), arg.end());
      }
      // k is the closing parenthesis; the loop's ++i then moves past it.
      i = k;
    }
    // The + 1 makes a macro with an empty body cost something as well.
    work_ += substituted.size() + 1;
    disabled.insert(token.text);
    // Pasting comes before the rescan, so a name formed by ## is replaced if it is a macro itself.
    std::vector<Token> expanded = Expand(Paste(std::move(substituted)), disabled, depth + 1);
    // Taken out again so that the next use of the name in this list is expanded.
    disabled.erase(token.text);
    out.insert(out.end(), expanded.begin(), expanded.end());
  }
  if (work_ > kMaxExpansionWork && depth == 0)
    Error(line_, MessageCode::MacroExpansion, "macro expansion produces too much text");
  return out;
}

// ---------------------------------------------------------------------------
// 4. #if expressions
// ---------------------------------------------------------------------------
class ConditionParser {
 public:
  explicit ConditionParser(std::string_view s) : s_(s) {}

  // Evaluates the condition in one pass while reading it: Ternary calls Binary, Binary goes
  // through its levels down to Unary, and Unary returns to Ternary for parentheses. A fault clears
  // ok_, and value must then be ignored. Text left over is a failure too, so "1 2" is refused.
  bool Parse(long long& value) {
    value = Ternary();
    Skip();
    return ok_ && pos_ == s_.size();
  }

 private:
  void Skip() {
    while (pos_ < s_.size() && IsSpace(s_[pos_])) ++pos_;
  }
  // Consumes op if it comes next after the spaces. When it does not, only the spaces are passed,
  // so the caller can try another operator.
  bool Take(std::string_view op) {
    Skip();
    if (s_.substr(pos_, op.size()) != op) return false;
    // "<" must not take the first half of "<<" or "<=", and so on.
    if (op.size() == 1 && pos_ + 1 < s_.size()) {
      const char next = s_[pos_ + 1];
      if ((op == "<" || op == ">") && (next == op[0] || next == '=')) return false;
      if ((op == "&" || op == "|") && next == op[0]) return false;
      if ((op == "!" || op == "=") && next == '=') return false;
    }
    pos_ += op.size();
    return true;
  }
  // Parentheses and unary operators nest; a condition nested deeper than
  // any real one is refused instead of running the stack out.
  struct Nesting {
    explicit Nesting(ConditionParser& p) : parser(p) {
      if (++parser.depth_ > kMaxConditionDepth) parser.ok_ = false;
    }
    ~Nesting() { --parser.depth_; }
    ConditionParser& parser;
  };
  // A pair of parentheses uses two levels, one in Ternary and one in Unary: 99 pairs around a
  // number reach exactly 200, and one more pair is refused.
  static constexpr int kMaxConditionDepth = 200;

  long long Ternary() {
    Nesting nesting(*this);
    if (!ok_) return 0;
    long long c = Binary(0);
    if (Take("?")) {
      // Both branches are read whichever is chosen, because reading is what moves pos_ past them.
      long long a = Ternary();
      if (!Take(":")) ok_ = false;
      long long b = Ternary();
      return c ? a : b;
    }
    return c;
  }
  // A level holds operators of equal precedence, weakest first, and takes its operands from the
  // next level. In 1 + 2 * 3, level 8 reads 1, then gets 2 * 3 as 6 from level 9, and yields 7.
  // The loop groups equal operators from the left, so 8 - 3 - 2 is 3.
  long long Binary(int level) {
    static const std::vector<std::vector<std::string_view>> kLevels = {
        {"||"}, {"&&"}, {"|"}, {"^"}, {"&"}, {"==", "!="}, {"<=", ">=", "<", ">"}, {"<<", ">>"}, {"+", "-"},
        {"*", "/", "%"}};
    if (level == static_cast<int>(kLevels.size())) return Unary();
    long long left = Binary(level + 1);
    for (;;) {
      std::string_view op;
      for (std::string_view candidate : kLevels[level])
        if (Take(candidate)) {
          op = candidate;
          break;
        }
      if (op.empty()) return left;
      const long long right = Binary(level + 1);
      // A zero divisor fails the whole condition before the division below could trap.
      if ((op == "/" || op == "%") && right == 0) {
        ok_ = false;
        return 0;
      }
      // Left shifts, sums, differences and products go through unsigned values, where overflow
      // wraps instead of being undefined. Shift counts are cut to 0 to 63, so << 65 acts as << 1.
      // LLONG_MIN / -1 does not fit a long long and gets a fixed result, as does its remainder.
      if (op == "||") left = left || right;
      else if (op == "&&") left = left && right;
      else if (op == "|") left |= right;
      else if (op == "^") left ^= right;
      else if (op == "&") left &= right;
      else if (op == "==") left = left == right;
      else if (op == "!=") left = left != right;
      else if (op == "<=") left = left <= right;
      else if (op == ">=") left = left >= right;
      else if (op == "<") left = left < right;
      else if (op == ">") left = left > right;
      else if (op == "<<") left = static_cast<long long>(static_cast<unsigned long long>(left) << (right & 63));
      else if (op == ">>") left >>= (right & 63);
      else if (op == "+") left = static_cast<long long>(static_cast<unsigned long long>(left) + right);
      else if (op == "-") left = static_cast<long long>(static_cast<unsigned long long>(left) - right);
      else if (op == "*") left = static_cast<long long>(static_cast<unsigned long long>(left) * right);
      else if (op == "/") left = (left == LLONG_MIN && right == -1) ? left : left / right;
      else left = (left == LLONG_MIN && right == -1) ? 0 : left % right;
    }
  }
  long long Unary() {
    Nesting nesting(*this);
    if (!ok_) return 0;
    if (Take("!")) return !Unary();
    if (Take("~")) return ~Unary();
    // Negated as unsigned, since the negative of LLONG_MIN does not fit a long long.
    if (Take("-")) return static_cast<long long>(0ull - static_cast<unsigned long long>(Unary()));
    if (Take("+")) return Unary();
    if (Take("(")) {
      long long v = Ternary();
      if (!Take(")")) ok_ = false;
      return v;
    }
    Skip();
    if (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) {
      // strtoull needs a terminated string, which a view does not promise, hence the copy of up to
      // 32 characters. Base 0 reads 0x10 as 16 and 010 as 8.
      const std::string digits(s_.substr(pos_, 32));
      char* end = nullptr;
      const long long v = static_cast<long long>(std::strtoull(digits.c_str(), &end, 0));
      pos_ += static_cast<size_t>(end - digits.c_str());
      while (pos_ < s_.size() && (s_[pos_] == 'u' || s_[pos_] == 'U' || s_[pos_] == 'l' || s_[pos_] == 'L')) ++pos_;
      return v;
    }
    if (pos_ < s_.size() && IsIdentStart(s_[pos_])) {  // an identifier left after expansion is 0
      while (pos_ < s_.size() && IsIdentChar(s_[pos_])) ++pos_;
      return 0;
    }
    // Nothing here can start an operand: the text has ended, or a stray operator or a string
    // stands in its place.
    ok_ = false;
    return 0;
  }

  std::string_view s_;
  size_t pos_ = 0;
  bool ok_ = true;
  int depth_ = 0;
};

bool Preprocessor::EvaluateCondition(std::string_view expression, int line) {
  // `defined X` and `defined(X)` are answered before expansion.
  std::vector<Token> tokens = Tokenize(expression);
  std::vector<Token> resolved;
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].kind == TokenKind::Identifier && tokens[i].text == "defined") {
      size_t j = i + 1;
      while (j < tokens.size() && tokens[j].kind == TokenKind::Space) ++j;
      bool paren = j < tokens.size() && tokens[j].text == "(";
      if (paren) {
        ++j;
        while (j < tokens.size() && tokens[j].kind == TokenKind::Space) ++j;
      }
      if (j >= tokens.size() || tokens[j].kind != TokenKind::Identifier) {
        Error(line, MessageCode::PreprocessorDirective, "'defined' needs a macro name");
        return false;
      }
      const bool isDefined = macros_.count(tokens[j].text) > 0;
      if (paren) {
        ++j;
        while (j < tokens.size() && tokens[j].kind == TokenKind::Space) ++j;
        if (j >= tokens.size() || tokens[j].text != ")") {
          Error(line, MessageCode::PreprocessorDirective, "missing ')' after 'defined'");
          return false;
        }
      }
      // The name must be gone before Expand runs, which would replace it by its value: with X
      // defined as 0, defined(X) still has to give 1.
      resolved.push_back({TokenKind::Number, isDefined ? "1" : "0"});
      i = j;
      continue;
    }
    resolved.push_back(tokens[i]);
  }
  std::set<std::string> disabled;
  const std::string expanded = Join(Expand(resolved, disabled, 0));
  long long value = 0;
  ConditionParser parser(expanded);
  // A macro with an empty body can leave nothing to parse; that is reported as an error, not taken
  // as a quiet 0.
  if (Trim(expanded).empty() || !parser.Parse(value)) {
    Error(line, MessageCode::PreprocessorDirective, "invalid #if expression '" + std::string(Trim(expression)) + "'");
    return false;
  }
  return value != 0;
}

// ---------------------------------------------------------------------------
// 5. Directives and the file loop
// ---------------------------------------------------------------------------
void Preprocessor::Define(std::string_view rest, int line) {
  rest = Trim(rest);
  size_t n = 0;
  while (n < rest.size() && IsIdentChar(rest[n])) ++n;
  if (n == 0 || !IsIdentStart(rest[0])) {
    Error(line, MessageCode::PreprocessorDirective, "#define needs a macro name");
    return;
  }
  const std::string name(rest.substr(0, n));
  Macro macro;
  std::string_view body = rest.substr(n);
  // Only a '(' that touches the name opens a parameter list: "F(x) x" has one parameter, while "F
  // (x)" is object-like with the body "(x)".
  if (!body.empty() && body[0] == '(') {
    macro.function = true;
    const size_t close = body.find(')');
    if (close == std::string_view::npos) {
      Error(line, MessageCode::PreprocessorDirective, "missing ')' in the parameters of macro '" + name + "'");
      return;
    }
    std::string_view params = body.substr(1, close - 1);
    while (!Trim(params).empty()) {
      const size_t comma = params.find(',');
      const std::string_view param = Trim(params.substr(0, comma));
      bool valid = !param.empty() && IsIdentStart(param[0]);
      for (char c : param) valid = valid && IsIdentChar(c);
      if (!valid) {
        Error(line, MessageCode::PreprocessorDirective, "bad parameter in macro '" + name + "'");
        return;
      }
      macro.params.emplace_back(param);
      if (comma == std::string_view::npos) break;
      params.remove_prefix(comma + 1);
    }
    body = body.substr(close + 1);
  }
  // Trimmed so that the spaces around a definition are not copied to the places where it is used.
  macro.body = Tokenize(Trim(body));
  // A later definition replaces an earlier one without a message.
  macros_[name] = std::move(macro);
}

void Preprocessor::Include(std::string_view rest, int line, int depth) {
  rest = Trim(rest);
  IncludeRequest request;
  // The size test keeps a lone quote character from passing as both the opening and the closing
  // one.
  if (rest.size() >= 2 && ((rest.front() == '"' && rest.back() == '"') || (rest.front() == '<' && rest.back() == '>'))) {
    request.name = std::string(rest.substr(1, rest.size() - 2));
    request.system = rest.front() == '<';
  }
  if (request.name.empty()) {
    Error(line, MessageCode::PreprocessorDirective, "#include expects \"file\" or <file>");
    return;
  }
  // The file given to Preprocess has depth 0, so a maxIncludeDepth of 1 allows its includes but
  // none inside them. This is also what ends a file that includes itself.
  if (depth + 1 > options_.maxIncludeDepth) {
    Error(line, MessageCode::IncludeTooDeep, "#include nested too deeply (a file that includes itself?): '" +
                                                 request.name + "'");
    return;
  }
  request.parentFile = file_;
  request.parentText = text_;
  std::string text, file;
  if (!options_.include || !options_.include(request, text, file)) {
    Error(line, MessageCode::IncludeNotFound, "failed to open source file: '" + request.name + "'");
    return;
  }
  // ProcessFile overwrites file_ and text_, and both must be back before the marker and the next
  // line. text_ would otherwise go on pointing into the local text, which ends with this call.
  const std::string savedFile = file_;
  const std::string_view savedText = text_;
  ProcessFile(text, file, depth + 1);
  file_ = savedFile;
  text_ = savedText;
  EmitLineMarker(line + 1, file_);
}

// Returns false for a directive that ends the file's processing.
bool Preprocessor::Directive(std::string_view text, int line, int depth) {
  text = Trim(text);
  // ProcessFile has checked that '#' is the first character after the spaces; on an empty view
  // remove_prefix would be undefined.
  text.remove_prefix(1);  // '#'
  text = Trim(text);
  size_t n = 0;
  while (n < text.size() && IsIdentChar(text[n])) ++n;
  const std::string_view name = text.substr(0, n);
  const std::string_view rest = text.substr(n);
  const bool active = Active();

  // Handled in dropped regions too, so that a nested #if is paired with its own #endif.
  if (name == "if" || name == "ifdef" || name == "ifndef") {
    bool value = false;
    // A condition inside a dropped region is not evaluated, so a malformed one there gives no
    // error.
    if (active) {
      if (name == "if") {
        value = EvaluateCondition(rest, line);
      } else {
        const std::string_view macro = Trim(rest);
        if (macro.empty()) Error(line, MessageCode::PreprocessorDirective, "#" + std::string(name) + " needs a name");
        // True when being defined agrees with the directive: for an undefined name, #ifndef
        // compares false with false and is taken.
        value = (macros_.count(macro) > 0) == (name == "ifdef");
      }
    }
    conditionals_.push_back({active && value, value, active, false, line});
    return true;
  }
  if (name == "elif" || name == "else" || name == "endif") {
    if (conditionals_.empty()) {
      Error(line, MessageCode::PreprocessorDirective, "#" + std::string(name) + " without #if");
      return true;
    }
    Conditional& c = conditionals_.back();
    if (name == "endif") {
      conditionals_.pop_back();
      return true;
    }
    if (c.sawElse) {
      Error(line, MessageCode::PreprocessorDirective, "#" + std::string(name) + " after #else");
      return true;
    }
    if (name == "else") {
      c.sawElse = true;
      // parentActive keeps an #else dropped when the region around the whole #if is dropped, even
      // though no branch was taken.
      c.active = c.parentActive && !c.taken;
      c.taken = true;
    } else {
      // && stops early, so once a branch has been taken the expression is not looked at: after #if
      // 1, an #elif 1/0 is no error.
      const bool value = c.parentActive && !c.taken && EvaluateCondition(rest, line);
      c.active = value;
      c.taken = c.taken || value;
    }
    return true;
  }
  // The directives below act only in kept regions; a #define in a dropped one leaves macros_
  // alone.
  if (!active) return true;
  if (name.empty()) return true;  // a lone '#'
  if (name == "define") {
    Define(rest, line);
  } else if (name == "undef") {
    macros_.erase(std::string(Trim(rest)));
  } else if (name == "include") {
    Include(rest, line, depth);
    // The marker written by Include already gives the number of the next line, so a further
    // newline would shift it by one.
    return true;
  } else if (name == "error") {
    Error(line, MessageCode::PreprocessorDirective, "#error " + std::string(Trim(rest)));
  } else if (name == "pragma") {
    // Pragmas (pack_matrix, warning) change nothing the platform supports.
  } else if (name == "line") {
    // Passed on for the HLSL compiler to read; messages from this class go on using the physical
    // lines of the file.
    Emit("#line" + std::string(rest));
  } else {
    Error(line, MessageCode::PreprocessorDirective, "unknown directive #" + std::string(name));
  }
  Emit("\n");
  return true;
}

void Preprocessor::ProcessFile(std::string_view source, const std::string& file, int depth) {
  file_ = file;
  text_ = source;
  // StripComments writes into its argument, so it gets a copy, and text_ goes on showing the
  // source as it was.
  std::string text(source);
  int badLine = 0;
  if (!StripComments(text, badLine)) {
    line_ = badLine;
    Error(badLine, MessageCode::Syntax, "unterminated comment");
    return;
  }
  EmitLineMarker(1, file_);
  // The height of the stack on entry separates the conditionals this file opens from those around
  // its #include.
  const size_t conditionalDepth = conditionals_.size();
  for (const LogicalLine& logical : SplitLines(text)) {
    if (overflow_ || messages_.HasErrors()) break;
    line_ = logical.line;
    column_ = 1;
    const std::string_view trimmed = Trim(logical.text);
    const bool wasInclude = !trimmed.empty() && trimmed[0] == '#' && Active() &&
                            Trim(trimmed.substr(1)).substr(0, 7) == "include";
    if (!trimmed.empty() && trimmed[0] == '#') {
      Directive(logical.text, logical.line, depth);
      if (wasInclude) {
        for (int s = 0; s < logical.spliced; ++s) Emit("\n");
        continue;
      }
    } else if (Active()) {
      const std::vector<Token> tokens = Tokenize(logical.text);
      bool needsExpansion = false;
      // A line that names no macro is written exactly as it stands, without a pass through Expand.
      for (const Token& t : tokens) needsExpansion = needsExpansion || (t.kind == TokenKind::Identifier && macros_.count(t.text));
      if (needsExpansion) {
        std::set<std::string> disabled;
        Emit(Join(Expand(tokens, disabled, 0)));
      } else {
        Emit(logical.text);
      }
      Emit("\n");
    } else {
      Emit("\n");
    }
    // Text joined from three physical lines is written as one line, and two empty ones after it
    // take up the rest of the space.
    for (int s = 0; s < logical.spliced; ++s) Emit("\n");
  }
  if (!messages_.HasErrors() && conditionals_.size() > conditionalDepth) {
    // Points at the innermost #if still open rather than at the end of the file.
    line_ = conditionals_.back().line;
    Error(conditionals_.back().line, MessageCode::PreprocessorDirective, "#if without #endif");
  }
  // After an error this file's conditionals may still be open, and the including file must not
  // inherit them. The min keeps resize from adding entries.
  conditionals_.resize(std::min(conditionals_.size(), conditionalDepth));
}

}  // namespace

std::string Preprocess(std::string_view text, const std::string& file, const PreprocessOptions& options,
                       Messages& messages) {
  // Text comes back even after an error, cut off where processing stopped, so a caller has to look
  // at messages to know whether it is complete.
  Preprocessor preprocessor(options, messages);
  preprocessor.ProcessFile(text, file, 0);
  return preprocessor.TakeOutput();
}

}  // namespace platform::d3dx9
