// The resource script's lexer and preprocessor.
//
// Sections:
//   1. Characters: spaces, comments, tokens
//   2. Directives: #include, #define, #undef, conditionals
//   3. #if expressions
//   4. The stream: macro expansion, include stack
#include "platform/win32/kernel/rescomp/token_stream.h"

#include <cctype>

#include "platform/win32/kernel/rescomp/checked_arithmetic.h"
#include "platform/win32/kernel/rescomp/host_files.h"
#include "platform/win32/kernel/rescomp/symbols.h"

namespace platform::win32::rescomp {
namespace {

constexpr int kMaxIncludeDepth = 32;
constexpr int kMaxExpansionDepth = 32;
constexpr int kMaxNesting = 200;  // parentheses and unary operators in #if

// ---------------------------------------------------------------------------
// 1. Characters
// ---------------------------------------------------------------------------

struct Cursor {
  // A view into a source: offset and line are references, so a Cursor passed by value still moves
  // the caller's position. The text and both counters must outlive it.
  const std::string* file;
  const std::string& text;
  std::size_t& offset;
  int& line;
  SourcePosition At() const { return {file, line}; }
  bool AtEnd() const { return offset >= text.size(); }
  char Current() const { return AtEnd() ? '\0' : text[offset]; }
  char Ahead(std::size_t n) const { return offset + n < text.size() ? text[offset + n] : '\0'; }
};

// Skips blanks and comments; reports whether a line ended on the way.
bool SkipSpace(Cursor cursor) {
  // The result marks where a directive may start. A line break inside a block comment raises the
  // line count but is not reported, because the comment counts as a blank: a '#' after it does not
  // begin a line by that alone.
  bool newline = false;
  while (!cursor.AtEnd()) {
    const char c = cursor.Current();
    if (c == '\n') {
      ++cursor.line;
      ++cursor.offset;
      newline = true;
    } else if (std::isspace(static_cast<unsigned char>(c))) {
      ++cursor.offset;
    } else if (c == '/' && cursor.Ahead(1) == '/') {
      while (!cursor.AtEnd() && cursor.Current() != '\n') ++cursor.offset;
    } else if (c == '/' && cursor.Ahead(1) == '*') {
      const SourcePosition start = cursor.At();
      // Both characters are passed at once, so the star that opens the comment cannot also close
      // it together with a slash right after it.
      cursor.offset += 2;
      while (!cursor.AtEnd() && !(cursor.Current() == '*' && cursor.Ahead(1) == '/')) {
        if (cursor.Current() == '\n') ++cursor.line;
        ++cursor.offset;
      }
      if (cursor.AtEnd()) Fail(start, "unterminated comment");
      cursor.offset += 2;
    } else {
      break;
    }
  }
  return newline;
}

char Escape(char c) {
  switch (c) {
    case 'n': return '\n';
    case 't': return '\t';
    case 'r': return '\r';
    case 'a': return '\a';
    case 'b': return '\b';
    case 'f': return '\f';
    case 'v': return '\v';
    case '0': return '\0';
    default: return c;  // \\ \" \' and unknown escapes stand for the character
  }
}

// Expects the cursor on the opening quote and appends the text to the token, without the quotes
// and with escapes replaced. The source "say ""hi""" yields the text say "hi".
void LexString(Cursor cursor, Token& token) {
  token.kind = TokenKind::String;
  ++cursor.offset;  // opening quote
  for (;;) {
    if (cursor.AtEnd() || cursor.Current() == '\n') Fail(token.at, "unterminated string");
    const char c = cursor.Current();
    if (c == '"') {
      // A doubled quote stands for one quote character.
      if (cursor.Ahead(1) == '"') {
        token.text += '"';
        cursor.offset += 2;
        continue;
      }
      ++cursor.offset;
      return;
    }
    if (c == '\\') {
      const char next = cursor.Ahead(1);
      if (next == '\n' || next == '\0') Fail(token.at, "unterminated string");
      token.text += Escape(next);
      cursor.offset += 2;
      continue;
    }
    token.text += c;
    ++cursor.offset;
  }
}

void LexNumber(Cursor cursor, Token& token) {
  token.kind = TokenKind::Number;
  const std::size_t start = cursor.offset;
  int base = 10;
  if (cursor.Current() == '0' && (cursor.Ahead(1) == 'x' || cursor.Ahead(1) == 'X')) {
    base = 16;
    cursor.offset += 2;
  }
  std::uint64_t value = 0;
  bool digits = false;
  while (!cursor.AtEnd()) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(cursor.Current())));
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (digit < 0) break;
    value = value * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
    // Tested after each digit, so the value before a step is at most 0xFFFFFFFF, and multiplying
    // it by 16 cannot overflow 64 bits however long the number is.
    if (value > 0xFFFFFFFFull) Fail(token.at, "number too large");
    digits = true;
    ++cursor.offset;
  }
  if (!digits) Fail(token.at, "malformed number");
  while (cursor.Current() == 'L' || cursor.Current() == 'l' || cursor.Current() == 'U' || cursor.Current() == 'u') {
    ++cursor.offset;
  }
  // Suffixes such as UL were skipped above. A letter or digit still touching the number makes it
  // malformed, so 12ab fails as '12a' instead of splitting into 12 and ab.
  if (std::isalnum(static_cast<unsigned char>(cursor.Current())) || cursor.Current() == '_') {
    Fail(token.at, "malformed number '" + cursor.text.substr(start, cursor.offset - start + 1) + "'");
  }
  token.number = static_cast<std::int64_t>(value);
  token.text = cursor.text.substr(start, cursor.offset - start);
}

// Reads one token at the cursor (spaces already skipped). False at the end.
bool LexToken(Cursor cursor, Token& token) {
  token = Token{};
  token.at = cursor.At();
  if (cursor.AtEnd()) return false;
  const char c = cursor.Current();
  // This test has to precede the identifier branch, or the L of a wide string would come out as a
  // name.
  if ((c == 'L' || c == 'l') && cursor.Ahead(1) == '"') {
    ++cursor.offset;  // wide strings are stored narrow: all text is single-byte
    LexString(cursor, token);
  } else if (c == '"') {
    LexString(cursor, token);
  } else if (std::isdigit(static_cast<unsigned char>(c))) {
    LexNumber(cursor, token);
  } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
    token.kind = TokenKind::Identifier;
    while (std::isalnum(static_cast<unsigned char>(cursor.Current())) || cursor.Current() == '_') {
      token.text += cursor.Current();
      ++cursor.offset;
    }
  } else if (std::string_view(",|()+-~*/&!{}^<>=").find(c) != std::string_view::npos) {
    token.kind = TokenKind::Punctuation;
    // Punctuation is one character per token. A spelling such as <= arrives as two tokens, and
    // PeekOperator joins them.
    token.text.assign(1, c);
    ++cursor.offset;
  } else {
    Fail(token.at, std::string("unexpected character '") + c + "'");
  }
  return true;
}

// Splits a directive's text with a line counter of its own, so the source's position is not moved.
// The tokens are placed on the line where the directive begins.
std::vector<Token> TokenizeLine(const std::string& text, const std::string* file, int line) {
  std::vector<Token> tokens;
  std::size_t offset = 0;
  Cursor cursor{file, text, offset, line};
  Token token;
  for (;;) {
    SkipSpace(cursor);
    if (!LexToken(cursor, token)) break;
    tokens.push_back(token);
  }
  return tokens;
}

bool IsPunctuation(const Token& token, char c) {
  return token.kind == TokenKind::Punctuation && token.text.size() == 1 && token.text[0] == c;
}

// ---------------------------------------------------------------------------
// 3. #if expressions: integers, defined(), ! ~ - * / + - < > <= >= == != & | && ||
// ---------------------------------------------------------------------------

class ConditionEvaluator {
 public:
  // Evaluates by precedence climbing over a token list in which macros and "defined" were already
  // replaced. It keeps a reference to the list, so the list must outlive it.
  ConditionEvaluator(const std::vector<Token>& tokens, SourcePosition at) : tokens_(tokens), at_(at) {}

  std::int64_t Evaluate() {
    const std::int64_t value = Binary(0);
    if (index_ < tokens_.size()) Fail(tokens_[index_].at, "unexpected '" + tokens_[index_].text + "' in #if");
    return value;
  }

 private:
  struct Operator {
    const char* text;
    // A larger number binds tighter. Only their order matters, and each must be above the 0 that
    // Evaluate starts with.
    int precedence;
  };

  // Operators in the order they are tried: two-character spellings first.
  static constexpr Operator kOperators[] = {
      {"||", 1}, {"&&", 2}, {"==", 5}, {"!=", 5}, {"<=", 6}, {">=", 6}, {"|", 3},
      {"&", 4},  {"<", 6},  {">", 6},  {"+", 7},  {"-", 7},  {"*", 8},  {"/", 8},
  };

  bool PunctuationAt(std::size_t i, char c) const { return i < tokens_.size() && IsPunctuation(tokens_[i], c); }

  const Operator* PeekOperator(std::size_t& width) const {
    // Were < tried before <=, it would match and leave the = behind as the start of the operand.
    for (const Operator& op : kOperators) {
      const std::string_view text = op.text;
      bool match = true;
      for (std::size_t k = 0; k < text.size(); ++k) match = match && PunctuationAt(index_ + k, text[k]);
      if (match) {
        width = text.size();
        return &op;
      }
    }
    return nullptr;
  }

  std::int64_t Binary(int minimumPrecedence) {
    // Reads on while operators bind tighter than the minimum. The right side is read with the
    // operator's own precedence as its minimum, so an equal operator ends it and operators group
    // to the left. In 10 - 3 * 2 - 1 the first minus takes 3 * 2 = 6 as its right side, left
    // becomes 4, and the last minus makes it 3.
    std::int64_t left = Unary();
    for (;;) {
      std::size_t width = 0;
      const Operator* op = PeekOperator(width);
      if (op == nullptr || op->precedence <= minimumPrecedence) return left;
      index_ += width;
      const std::int64_t right = Binary(op->precedence);
      left = Apply(op->text, left, right);
    }
  }

  std::int64_t Apply(std::string_view op, std::int64_t a, std::int64_t b) {
    if (op == "||") return (a != 0 || b != 0) ? 1 : 0;
    if (op == "&&") return (a != 0 && b != 0) ? 1 : 0;
    if (op == "==") return a == b;
    if (op == "!=") return a != b;
    if (op == "<=") return a <= b;
    if (op == ">=") return a >= b;
    if (op == "<") return a < b;
    if (op == ">") return a > b;
    if (op == "|") return a | b;
    if (op == "&") return a & b;
    if (op == "+") return CheckedArithmetic(ArithmeticOp::Add, a, b, at_, "#if");
    if (op == "-") return CheckedArithmetic(ArithmeticOp::Subtract, a, b, at_, "#if");
    if (op == "*") return CheckedArithmetic(ArithmeticOp::Multiply, a, b, at_, "#if");
    return CheckedArithmetic(ArithmeticOp::Divide, a, b, at_, "#if");
  }

  std::int64_t Unary() {
    // Each parenthesis and prefix operator comes back through here, so this one count bounds the
    // recursion. Between two such calls Binary can only nest as deep as there are precedence
    // levels.
    if (++nesting_ > kMaxNesting) Fail(at_, "#if expression nested too deeply");
    const std::int64_t value = UnaryBody();
    --nesting_;
    return value;
  }

  std::int64_t UnaryBody() {
    if (index_ >= tokens_.size()) Fail(at_, "incomplete #if expression");
    const Token& token = tokens_[index_++];
    if (IsPunctuation(token, '!')) return Unary() == 0 ? 1 : 0;
    if (IsPunctuation(token, '~')) return ~Unary();
    if (IsPunctuation(token, '-')) return CheckedNegate(Unary(), at_, "#if");
    if (IsPunctuation(token, '(')) {
      const std::int64_t value = Binary(0);
      if (!PunctuationAt(index_, ')')) Fail(token.at, "missing ')' in #if");
      ++index_;
      return value;
    }
    if (token.kind == TokenKind::Number) return token.number;
    if (token.kind == TokenKind::Identifier) return 0;  // an undefined name counts as 0
    Fail(token.at, "unexpected '" + token.text + "' in #if");
  }

  const std::vector<Token>& tokens_;
  SourcePosition at_;
  std::size_t index_ = 0;
  int nesting_ = 0;
};

}  // namespace

// ---------------------------------------------------------------------------
// 2. Directives
// ---------------------------------------------------------------------------

TokenStream::TokenStream(const CompileOptions& options, std::vector<std::string>& dependencies)
    : options_(options), dependencies_(dependencies) {}

void TokenStream::Open(const std::string& name, std::string text) {
  // Positions in tokens and errors point at the stored name, and they can outlive the source,
  // which is popped at its end. names_ therefore has to keep its elements in place as it grows,
  // and its entries are not removed with the source.
  names_.push_back(name);
  sources_.push_back(Source{&names_.back(), FolderOf(name), std::move(text)});
}

// Looking at the innermost condition is enough, because its active flag was already combined with
// that of the enclosing ones.
bool TokenStream::Active() const { return conditions_.empty() || conditions_.back().active; }

void TokenStream::ReadDirective(Source& source) {
  const SourcePosition at{source.name, source.line};
  // The directive runs to the end of the line; a backslash before the line
  // break continues it.
  std::string line;
  ++source.offset;  // '#'
  // The line break itself is left unread, so that SkipSpace counts it and marks the start of the
  // next line.
  while (source.offset < source.text.size() && source.text[source.offset] != '\n') {
    if (source.text[source.offset] == '\\' && source.offset + 1 < source.text.size() &&
        source.text[source.offset + 1] == '\n') {
      source.offset += 2;
      ++source.line;
      line += ' ';
      continue;
    }
    line += source.text[source.offset++];
  }
  const std::string* file = source.name;
  // `source` may move once an include is pushed: nothing below touches it.

  std::size_t start = 0;
  while (start < line.size() && std::isspace(static_cast<unsigned char>(line[start]))) ++start;
  std::size_t end = start;
  while (end < line.size() && std::isalpha(static_cast<unsigned char>(line[end]))) ++end;
  const std::string directive = line.substr(start, end - start);
  const std::string rest = line.substr(end);

  if (directive == "ifdef" || directive == "ifndef") {
    const std::vector<Token> tokens = TokenizeLine(rest, file, at.line);
    if (tokens.size() != 1 || tokens[0].kind != TokenKind::Identifier) Fail(at, "#" + directive + " needs a name");
    const bool defined = macros_.count(tokens[0].text) != 0;
    const bool value = directive == "ifdef" ? defined : !defined;
    // Pushed even inside skipped text, where active is false whatever the name says; otherwise the
    // matching #endif would close an outer condition.
    conditions_.push_back({Active() && value, value, Active()});
    return;
  }
  if (directive == "if") {
    const bool parent = Active();
    // In skipped text the expression is not evaluated, so it cannot fail there on syntax the
    // evaluator does not know.
    const bool value = parent && EvaluateCondition(rest, at) != 0;
    conditions_.push_back({value, value, parent});
    return;
  }
  if (directive == "elif") {
    if (conditions_.empty()) Fail(at, "#elif without #if");
    Condition& condition = conditions_.back();
    // taken remembers that some branch already held. With #if 0, #elif 1, #elif 1 the first #elif
    // becomes active and sets it, so the second stays off without being evaluated.
    const bool value = condition.parentActive && !condition.taken && EvaluateCondition(rest, at) != 0;
    condition.active = value;
    condition.taken = condition.taken || value;
    return;
  }
  if (directive == "else") {
    if (conditions_.empty()) Fail(at, "#else without #if");
    Condition& condition = conditions_.back();
    condition.active = condition.parentActive && !condition.taken;
    condition.taken = true;
    return;
  }
  if (directive == "endif") {
    if (conditions_.empty()) Fail(at, "#endif without #if");
    conditions_.pop_back();
    return;
  }
  // Conditionals are handled above even in skipped text, to keep the nesting right. From here on
  // skipped directives have no effect, so an #error or an unknown directive among them does not
  // fail.
  if (!Active()) return;

  if (directive == "define") {
    std::vector<Token> tokens = TokenizeLine(rest, file, at.line);
    if (tokens.empty() || tokens[0].kind != TokenKind::Identifier) Fail(at, "#define needs a name");
    const std::size_t nameEnd = rest.find(tokens[0].text) + tokens[0].text.size();
    // Only a parenthesis directly after the name makes a parameter list; "#define A (1)" has a
    // space there and defines the body (1).
    if (nameEnd < rest.size() && rest[nameEnd] == '(') Fail(at, "function-like macros are not supported");
    const std::string name = tokens[0].text;
    tokens.erase(tokens.begin());
    // The body is stored as written and expanded at each use, so names in it take the value they
    // have then. An empty body is allowed, and a second #define replaces the first.
    macros_[name] = std::move(tokens);
  } else if (directive == "undef") {
    const std::vector<Token> tokens = TokenizeLine(rest, file, at.line);
    if (tokens.size() != 1 || tokens[0].kind != TokenKind::Identifier) Fail(at, "#undef needs a name");
    macros_.erase(tokens[0].text);
  } else if (directive == "include") {
    std::size_t open = rest.find_first_of("\"<");
    if (open == std::string::npos) Fail(at, "#include needs a file name");
    const char close = rest[open] == '"' ? '"' : '>';
    const std::size_t closing = rest.find(close, open + 1);
    if (closing == std::string::npos) Fail(at, "#include file name is not terminated");
    Include(rest.substr(open + 1, closing - open - 1), close == '>', at);
  } else if (directive == "pragma" || directive == "line" || directive.empty()) {
    // Nothing in a resource script depends on these.
  } else if (directive == "error") {
    Fail(at, "#error" + rest);
  } else {
    Fail(at, "unknown directive #" + directive);
  }
}

void TokenStream::Include(const std::string& name, bool angled, const SourcePosition& at) {
  // The platform's own headers: their names are in the compiler's table.
  if (angled || IsPlatformHeader(name)) return;
  if (sources_.size() >= kMaxIncludeDepth) Fail(at, "#include nested too deeply");
  // The folder is joined with no separator, so it must be empty or end in one. The including
  // file's own folder is tried first, then the include directories in their given order.
  std::vector<std::string> candidates{sources_.back().folder + name};
  for (const std::string& directory : options_.includeDirectories) {
    candidates.push_back(directory.empty() || directory.back() == '/' ? directory + name : directory + "/" + name);
  }
  const FileReader& read = options_.readFile ? options_.readFile : FileReader(ReadHostFile);
  for (const std::string& path : candidates) {
    std::string text;
    if (read(path, text)) {
      dependencies_.push_back(path);
      // Opening only pushes the file. ReadRawToken goes on reading in it at its next round and
      // returns to the rest of the including file when it is used up.
      Open(path, std::move(text));
      return;
    }
  }
  Fail(at, "cannot open include file \"" + name + "\"");
}

std::int64_t TokenStream::EvaluateCondition(const std::string& expression, const SourcePosition& at) {
  const std::vector<Token> raw = TokenizeLine(expression, at.file, at.line);
  std::vector<Token> tokens;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    // "defined" is resolved before macros, since replacing the name first would leave nothing to
    // ask about. With FOO defined as 3, "defined(FOO) && FOO > 2" becomes 1 && 3 > 2, which is 1.
    if (raw[i].kind == TokenKind::Identifier && raw[i].text == "defined") {
      const bool parenthesised = i + 1 < raw.size() && IsPunctuation(raw[i + 1], '(');
      const std::size_t nameIndex = i + (parenthesised ? 2 : 1);
      if (nameIndex >= raw.size() || raw[nameIndex].kind != TokenKind::Identifier) Fail(at, "defined needs a name");
      if (parenthesised && (nameIndex + 1 >= raw.size() || !IsPunctuation(raw[nameIndex + 1], ')'))) {
        Fail(at, "missing ')' after defined");
      }
      Token value = raw[i];
      value.kind = TokenKind::Number;
      value.number = macros_.count(raw[nameIndex].text) != 0 ? 1 : 0;
      tokens.push_back(value);
      i = nameIndex + (parenthesised ? 1 : 0);
      continue;
    }
    // Object-like macros in conditions, one level deep is all headers use.
    const auto macro = raw[i].kind == TokenKind::Identifier ? macros_.find(raw[i].text) : macros_.end();
    if (macro != macros_.end()) {
      SpendExpansion(macro->second.size(), at);
      tokens.insert(tokens.end(), macro->second.begin(), macro->second.end());
    } else {
      tokens.push_back(raw[i]);
    }
  }
  return ConditionEvaluator(tokens, at).Evaluate();
}

// ---------------------------------------------------------------------------
// 4. The stream
// ---------------------------------------------------------------------------

bool TokenStream::ReadRawToken(Token& token) {
  while (!sources_.empty()) {
    // Looked up anew in each round, since a directive may have pushed a file or the previous
    // source may have been popped.
    Source& source = sources_.back();
    std::size_t& offset = source.offset;
    Cursor cursor{source.name, source.text, offset, source.line};
    if (SkipSpace(cursor)) source.atLineStart = true;
    if (cursor.AtEnd()) {
      // Remembered because the End token and the missing #endif error need a position after the
      // last source is gone.
      end_.at = cursor.At();
      sources_.pop_back();
      continue;
    }
    if (source.atLineStart && cursor.Current() == '#') {
      ReadDirective(source);
      continue;
    }
    source.atLineStart = false;
    if (!Active()) {
      // Skipped text only has to be split into lines, not understood.
      while (!cursor.AtEnd() && cursor.Current() != '\n') ++offset;
      continue;
    }
    LexToken(cursor, token);
    return true;
  }
  // Checked only when all sources are used up, because conditions_ is shared by the whole stack.
  if (!conditions_.empty()) Fail(end_.at, "missing #endif");
  return false;
}

void TokenStream::Fill() {
  // A run of macros with empty bodies yields nothing: read on until a token
  // comes out (a loop, so that any length of run is fine).
  while (pending_.empty()) {
    Token token;
    if (!ReadRawToken(token)) {
      pending_.push_back(end_);
      return;
    }
    Expand(token);
  }
}

// Expands macros in place; the replacement keeps the position of the use.
void TokenStream::Expand(const Token& token) {
  // An explicit stack takes the place of recursion. Bodies are pushed back to front, so that their
  // first token is popped first. With A defined as B + 1 and B as 2, A is replaced by B, + and 1,
  // then B by 2, and 2 + 1 goes to pending_.
  std::vector<std::pair<Token, int>> work{{token, 0}};
  while (!work.empty()) {
    auto [current, depth] = work.back();
    work.pop_back();
    const auto macro = current.kind == TokenKind::Identifier ? macros_.find(current.text) : macros_.end();
    if (macro == macros_.end()) {
      pending_.push_back(current);
      continue;
    }
    // Ends a macro that leads back to itself, such as "#define A A".
    if (depth >= kMaxExpansionDepth) Fail(current.at, "macro '" + current.text + "' expands without end");
    SpendExpansion(macro->second.size(), current.at);
    for (auto body = macro->second.rbegin(); body != macro->second.rend(); ++body) {
      Token replacement = *body;
      replacement.at = current.at;
      work.emplace_back(replacement, depth + 1);
    }
  }
}

void TokenStream::SpendExpansion(std::size_t tokens, const SourcePosition& at) {
  // Counts over the whole stream, not per macro. The depth limit alone is not enough: 30 macros
  // that each name the next one twice stay within it but would give 2^30 tokens.
  expandedTokens_ += tokens;
  if (expandedTokens_ > kMaxExpandedTokens) {
    Fail(at, "macro expansion exceeds " + std::to_string(kMaxExpandedTokens) + " tokens");
  }
}

const Token& TokenStream::Peek() {
  Fill();
  // The reference is good only until the next call of Next, which removes the element.
  return pending_.front();
}

Token TokenStream::Next() {
  Fill();
  Token token = pending_.front();
  pending_.pop_front();
  // End is put back, so that every later Peek or Next gives it again.
  if (token.kind == TokenKind::End) pending_.push_front(token);
  return token;
}

SourcePosition TokenStream::Position() { return Peek().at; }

}  // namespace platform::win32::rescomp
