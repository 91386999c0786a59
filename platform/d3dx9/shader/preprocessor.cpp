// Sections
//   1. Pre-processing tokens
//   2. Comments and line splicing
//   3. Hide sets
//   4. Macro expansion
//   5. #if expressions
//   6. Output and its source map
//   7. Directives and the file loop
#include "platform/d3dx9/shader/preprocessor.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <iterator>
#include <map>
#include <set>

namespace platform::d3dx9 {

namespace {

// ---------------------------------------------------------------------------
// 1. Pre-processing tokens
// ---------------------------------------------------------------------------
// Newline: the end of a source line inside a macro call that runs over
// several lines. Placemarker: an empty argument next to ##, gone after
// pasting.
enum class TokenKind { Identifier, Number, String, Punct, Space, Newline, Placemarker };

struct Token {
  TokenKind kind;
  std::string text;
  int line = 1;           // where it stands in the source, or where the
  int column = 1;         // macro that wrote it was used
  bool expanded = false;  // written by a macro
  int hide = 0;           // the macros it came out of (a HideSets index)
};

// The cast matters: <cctype> functions are undefined for negative values, and a byte above 127 is
// negative where char is signed.
bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }
bool IsBlank(const Token& t) { return t.kind == TokenKind::Space || t.kind == TokenKind::Newline; }

// The length of the token that starts at s[i].
size_t TokenLength(std::string_view s, size_t i, TokenKind& kind) {
  // Needs i < s.size(). Each branch consumes at least one character, which is what lets the
  // Tokenize loops end.
  const size_t start = i;
  const char c = s[i];
  if (IsSpace(c)) {
    while (i < s.size() && IsSpace(s[i])) ++i;
    kind = TokenKind::Space;
  } else if (IsIdentStart(c)) {
    while (i < s.size() && IsIdentChar(s[i])) ++i;
    kind = TokenKind::Identifier;
  } else if (std::isdigit(static_cast<unsigned char>(c)) ||
             (c == '.' && i + 1 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
    ++i;
    // Follows the loose C rule for numbers: letters, digits and dots run on, and a sign joins them
    // right after e or E. `1.5e-3` is one token, while `1-3` is three. s[i - 1] is in range
    // because the first character was consumed above.
    while (i < s.size()) {
      if (IsIdentChar(s[i]) || s[i] == '.') ++i;
      else if ((s[i] == '+' || s[i] == '-') && (s[i - 1] == 'e' || s[i - 1] == 'E')) ++i;
      else break;
    }
    kind = TokenKind::Number;
  } else if (c == '"' || c == '\'') {
    // A literal with no closing quote runs to the end of `s`. A backslash takes the next character
    // with it, so an escaped quote does not end the literal.
    ++i;
    while (i < s.size() && s[i] != c) i += (s[i] == '\\' && i + 1 < s.size()) ? 2 : 1;
    if (i < s.size()) ++i;
    kind = TokenKind::String;
  } else if (c == '#' && i + 1 < s.size() && s[i + 1] == '#') {
    i += 2;
    kind = TokenKind::Punct;
  } else {
    // Other punctuation goes one character at a time: `<<` becomes two tokens. Their texts touch
    // again when the output or Join writes them, and ConditionParser reads its operators from that
    // joined text.
    ++i;
    kind = TokenKind::Punct;
  }
  return i - start;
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
// line and column keeps its place. Returns false for an unterminated block
// comment, with its line in `badLine`.
bool StripComments(std::string& text, int& badLine) {
  int line = 1;
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\n') {
      ++line;
      ++i;
    } else if (c == '"') {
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

// A line as the preprocessor reads it: physical lines joined where one
// ends in a backslash, with where each piece began.
struct LogicalLine {
  std::string text;
  int line = 1;  // first physical line
  int spliced = 0;
  std::vector<size_t> pieces;  // offset in `text` of each physical line's part

  // Physical line and column of byte `offset` of `text`.
  void Position(size_t offset, int& physical, int& column) const {
    // The last piece that starts at or before `offset` holds the byte. With `AB\` followed by
    // `CD`, the text is ABCD and pieces are {0, 2}: offset 1 gives the first line, column 2, and
    // offset 2 gives the next line, column 1. `pieces` must not be empty; SplitLines adds one per
    // physical line.
    size_t piece = 0;
    while (piece + 1 < pieces.size() && pieces[piece + 1] <= offset) ++piece;
    physical = line + static_cast<int>(piece);
    column = static_cast<int>(offset - pieces[piece]) + 1;
  }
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
      // The carriage return goes before the backslash test, so lines ending in CR LF can be
      // continued as well.
      if (!piece.empty() && piece.back() == '\r') piece.remove_suffix(1);
      const bool continued = !piece.empty() && piece.back() == '\\' && end < text.size();
      if (continued) piece.remove_suffix(1);
      logical.pieces.push_back(logical.text.size());
      logical.text += piece;
      i = end + 1;
      ++physical;
      if (!continued) break;
      ++logical.spliced;
    }
    lines.push_back(std::move(logical));
  }
  // A text that ends in a newline has no line after it.
  if (lines.size() > 1 && lines.back().text.empty() && !text.empty() && text.back() == '\n') lines.pop_back();
  return lines;
}

// ---------------------------------------------------------------------------
// 3. Hide sets
// ---------------------------------------------------------------------------
// The names of the macros a token came out of, kept once per distinct set;
// a token carries the index of its set. Set 0 is empty.
class HideSets {
 public:
  // Binary search needs each set sorted: With inserts in place, and the set operations below keep
  // the order.
  bool Contains(int set, const std::string& name) const {
    const std::vector<std::string>& s = sets_[set];
    return std::binary_search(s.begin(), s.end(), name);
  }
  // Returns `set` itself when the name is in it already. Otherwise a copy is extended, because
  // stored sets are shared by index and must not change.
  int With(int set, const std::string& name) {
    if (Contains(set, name)) return set;
    std::vector<std::string> s = sets_[set];
    s.insert(std::upper_bound(s.begin(), s.end(), name), name);
    return Intern(std::move(s));
  }
  int Union(int a, int b) {
    if (a == b || b == 0) return a;
    if (a == 0) return b;
    const auto key = std::make_pair(a, b);
    if (const auto found = unions_.find(key); found != unions_.end()) return found->second;
    std::vector<std::string> s;
    std::set_union(sets_[a].begin(), sets_[a].end(), sets_[b].begin(), sets_[b].end(), std::back_inserter(s));
    return unions_[key] = Intern(std::move(s));
  }
  int Common(int a, int b) {
    if (a == b) return a;
    if (a == 0 || b == 0) return 0;
    std::vector<std::string> s;
    std::set_intersection(sets_[a].begin(), sets_[a].end(), sets_[b].begin(), sets_[b].end(), std::back_inserter(s));
    return Intern(std::move(s));
  }

 private:
  // Equal sets get the same index, so comparing two indexes is enough to compare the sets.
  int Intern(std::vector<std::string> s) {
    const auto found = index_.find(s);
    if (found != index_.end()) return found->second;
    sets_.push_back(s);
    const int i = static_cast<int>(sets_.size() - 1);
    index_.emplace(std::move(s), i);
    return i;
  }
  // Index 0 has to be the empty set in both containers from the start: new tokens carry 0, and
  // Union and Common test for it.
  std::vector<std::vector<std::string>> sets_{{}};
  std::map<std::vector<std::string>, int> index_{{{}, 0}};
  std::map<std::pair<int, int>, int> unions_;
};

// ---------------------------------------------------------------------------
// 4. Macro expansion
// ---------------------------------------------------------------------------
struct Macro {
  bool function = false;
  std::vector<std::string> params;
  std::vector<Token> body;
};

// Tokens macros write, and arguments expanded, in one file set: also what
// bounds the tokens held at once by arguments expanded inside arguments.
constexpr size_t kMaxExpansionWork = 1u << 20;
constexpr int kMaxArgumentDepth = 64;           // arguments expanded inside arguments
// A macro call may run over several lines; past these the call is taken as
// never closed (and no line is read twice more than this).
constexpr int kMaxCallLines = 256;
constexpr size_t kMaxCallBytes = 64u << 10;

// Unfinished comes without a message, as the caller may add text and try again. Failed means an
// error has been reported.
enum class Expansion { Done, Unfinished, Failed };

// An unfinished call: the macro's name token.
struct OpenCall {
  std::string name;
  int line = 1;
  int column = 1;
};

// Turns one source and its includes into a single text with a source map. ProcessFile reads a file
// line by line, passing lines that start with # to Directive and other active lines through
// Tokenize, Expand and EmitToken; Include calls back into ProcessFile. Macros, the #if stack, the
// output and the work count are shared by all files, while file_, text_ and lineDelta_ describe
// the current one and are restored by Include. Call ProcessFile before Take, which moves the
// results out.
class Preprocessor {
 public:
  Preprocessor(const PreprocessOptions& options, Messages& messages) : options_(options), messages_(messages) {
    // These are object-like: a name is stored as given and `function` stays false. The position 1,
    // 1 does not survive, since Substitute writes the place of use into each body token it copies.
    for (const auto& [name, definition] : options.macros) {
      Macro macro;
      macro.body = Tokenize(definition, 1, 1, true);
      macros_[name] = std::move(macro);
    }
  }

  void ProcessFile(std::string_view source, const std::string& file, int depth);
  Preprocessed Take() { return {std::move(output_), std::move(map_)}; }

 private:
  struct Conditional {
    bool active;        // lines of the current branch are kept
    bool taken;         // some branch was taken
    bool parentActive;  // the enclosing region is kept
    bool sawElse;
    int line;
  };

  // Lines as messages and the map number them (#line moves them).
  int SourceLine(int physical) const {
    // Added in long long and cut to INT_MAX, since a large #line number plus a physical line could
    // pass the range of int.
    const long long line = physical + lineDelta_;
    return line > INT_MAX ? INT_MAX : static_cast<int>(line);
  }
  void Error(int line, int column, MessageCode code, std::string text) {
    messages_.Error({file_, line, column}, code, std::move(text));
  }
  // The innermost entry is enough, because a nested conditional becomes active only inside an
  // active region.
  bool Active() const { return conditionals_.empty() || conditionals_.back().active; }

  std::vector<Token> Tokenize(std::string_view s, int line, int column, bool expanded) const;
  std::vector<Token> Tokenize(const LogicalLine& logical) const;

  Expansion Expand(std::vector<Token> input, std::vector<Token>& out, int depth, bool atEnd, OpenCall* open);
  std::vector<Token> Substitute(const Macro& macro, const std::vector<std::vector<Token>>& args, const Token& at,
                                int hide, int depth);
  Token Stringify(const std::vector<Token>& arg, const Token& at) const;
  std::vector<Token> Paste(std::vector<Token> tokens, const std::vector<bool>& operators, const Token& at) const;

  void Emit(std::string_view text);
  void EmitToken(const Token& t);
  void EmitNewlines(int count);
  void Resync(int physicalLine);

  void Directive(const LogicalLine& logical, size_t remainingLines, int depth);
  void Define(std::string_view rest, int line);
  void Include(std::string_view rest, int line, int depth);
  void Line(std::string_view rest, int line, int lastPhysical, size_t remainingLines);
  bool EvaluateCondition(std::string_view expression, int line);

  const PreprocessOptions& options_;
  Messages& messages_;
  std::map<std::string, Macro, std::less<>> macros_;
  HideSets hide_;
  std::vector<Conditional> conditionals_;
  std::string output_;
  SourceMap map_;
  std::string file_;  // as messages name it
  // Views storage owned by the caller of ProcessFile; for an included file that is a local string
  // in Include.
  std::string_view text_;
  long long lineDelta_ = 0;  // from physical lines to the numbers #line gives them
  // Grows over the whole run, across lines and included files; ProcessFile sets it back when it
  // retries a call with one more line.
  size_t work_ = 0;
  bool overflow_ = false;
  // Where the output would stand without a new mark.
  SourcePosition natural_;
  bool naturalKnown_ = false;
};

std::vector<Token> Preprocessor::Tokenize(std::string_view s, int line, int column, bool expanded) const {
  std::vector<Token> tokens;
  for (size_t i = 0; i < s.size();) {
    TokenKind kind;
    const size_t n = TokenLength(s, i, kind);
    tokens.push_back({kind, std::string(s.substr(i, n)), line, column + static_cast<int>(i), expanded, 0});
    i += n;
  }
  return tokens;
}

std::vector<Token> Preprocessor::Tokenize(const LogicalLine& logical) const {
  std::vector<Token> tokens;
  const std::string_view s = logical.text;
  for (size_t i = 0; i < s.size();) {
    TokenKind kind;
    const size_t n = TokenLength(s, i, kind);
    // Splices and #line numbering are settled here, so tokens already carry the numbers that
    // messages and the map use.
    int physical, column;
    logical.Position(i, physical, column);
    tokens.push_back({kind, std::string(s.substr(i, n)), SourceLine(physical), column, false, 0});
    i += n;
  }
  return tokens;
}

// The argument's spelling in quotes: blanks between its tokens become one
// space, and the quotes and backslashes of its literals are escaped.
Token Preprocessor::Stringify(const std::vector<Token>& arg, const Token& at) const {
  // For the argument `a  "b"` the result is `"a \"b\""`: the two blanks shrink to one, and the
  // inner quotes gain backslashes.
  std::string quoted = "\"";
  bool space = false;
  for (const Token& t : arg) {
    if (IsBlank(t) || t.kind == TokenKind::Placemarker) {
      // A blank before the first token is forgotten, as `quoted` is still the lone opening quote.
      // One after the last token is not written either, because a space goes out just ahead of a
      // following token.
      space = quoted.size() > 1;
      continue;
    }
    if (space) quoted += ' ';
    space = false;
    if (t.kind == TokenKind::String) {
      for (char c : t.text) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
      }
    } else {
      quoted += t.text;
    }
  }
  return {TokenKind::String, quoted + "\"", at.line, at.column, true, 0};
}

// Glues the neighbours of each ## operator (`operators[i]`: tokens[i] is
// one, a ## of the body, not one an argument brought) into one token.
std::vector<Token> Preprocessor::Paste(std::vector<Token> tokens, const std::vector<bool>& operators,
                                       const Token& at) const {
  std::vector<Token> out;
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (!operators[i]) {
      out.push_back(std::move(tokens[i]));
      continue;
    }
    while (!out.empty() && out.back().kind == TokenKind::Space) out.pop_back();
    size_t j = i + 1;
    while (j < tokens.size() && tokens[j].kind == TokenKind::Space) ++j;
    if (j >= tokens.size()) break;
    Token right = tokens[j];
    // A missing or empty left side yields the right token as it is. Two empty sides leave one
    // Placemarker, so a chain such as `a##b##c` still has a left side for its next ##.
    if (out.empty() || out.back().kind == TokenKind::Placemarker) {
      if (!out.empty()) out.pop_back();
      out.push_back(std::move(right));
    } else if (right.kind != TokenKind::Placemarker) {
      Token& left = out.back();
      left.text += right.text;
      TokenKind kind;
      // Reading the glued text again gives the kind: `foo` and `1` make an identifier, `.` and `5`
      // a number. Text that is not one whole token, such as `+=`, where the first token is 1 of 2
      // characters, becomes Punct.
      const size_t n = TokenLength(left.text, 0, kind);
      left.kind = n == left.text.size() ? kind : TokenKind::Punct;
      left.line = at.line;
      left.column = at.column;
      left.expanded = true;
    }
    i = j;
  }
  return out;
}

// Builds the replacement for one use of a macro at `at`: body tokens are copied, parameters
// replaced by their arguments, then ## applied, and the macros in `hide` added to each token.
// `args` must have as many entries as a function-like macro has parameters, which Expand checks.
// An empty result can mean an empty body or a reported failure; Expand tells them apart through
// messages_.
std::vector<Token> Preprocessor::Substitute(const Macro& macro, const std::vector<std::vector<Token>>& args,
                                            const Token& at, int hide, int depth) {
  auto paramIndex = [&](const Token& t) -> int {
    if (t.kind != TokenKind::Identifier) return -1;
    for (size_t p = 0; p < macro.params.size(); ++p)
      if (macro.params[p] == t.text) return static_cast<int>(p);
    return -1;
  };
  const std::vector<Token>& body = macro.body;
  auto neighbour = [&](size_t from, bool forward) -> const Token* {
    for (size_t n = from; forward ? n + 1 < body.size() : n > 0;) {
      n = forward ? n + 1 : n - 1;
      if (!IsBlank(body[n])) return &body[n];
    }
    return nullptr;
  };
  std::vector<Token> result;
  // A push to `result` needs one here as well, because Paste looks up both by the same index.
  std::vector<bool> operators;  // parallel to `result`
  bool pasting = false;
  for (size_t b = 0; b < body.size(); ++b) {
    const Token& bt = body[b];
    // A # not followed by a parameter falls through and is copied like other text. Stringify gets
    // the argument as written, before expansion.
    if (macro.function && bt.kind == TokenKind::Punct && bt.text == "#") {
      size_t n = b + 1;
      while (n < body.size() && IsBlank(body[n])) ++n;
      const int p = n < body.size() ? paramIndex(body[n]) : -1;
      if (p >= 0) {
        result.push_back(Stringify(args[p], at));
        operators.push_back(false);
        b = n;
        continue;
      }
    }
    const int p = macro.function ? paramIndex(bt) : -1;
    if (p < 0) {
      Token t = bt;
      t.line = at.line;
      t.column = at.column;
      t.expanded = true;
      const bool paste = t.kind == TokenKind::Punct && t.text == "##";
      pasting = pasting || paste;
      result.push_back(std::move(t));
      operators.push_back(paste);
      continue;
    }
    // Next to ## the argument goes in unexpanded. With `#define CAT(a,b) a##b` and N defined as 5,
    // CAT(N,1) gives `N1`, not `51`; the rescan in Expand can then replace N1 if it names a macro.
    const Token* before = neighbour(b, false);
    const Token* after = neighbour(b, true);
    const bool pasted = (before && before->text == "##") || (after && after->text == "##");
    std::vector<Token> arg;
    if (pasted) {
      arg = args[p];
      if (arg.empty()) arg.push_back({TokenKind::Placemarker, "", at.line, at.column, true, 0});
    } else {
      // Expanded on its own, as if it were the rest of the file.
      work_ += args[p].size();
      if (work_ > kMaxExpansionWork) {
        Error(at.line, at.column, MessageCode::MacroExpansion, "macro expansion produces too much text");
        return {};
      }
      // A call left Unfinished inside an argument is no error here: its tokens are in `arg`, and
      // the rescan may close it with text that follows the outer call.
      OpenCall open;
      if (Expand(args[p], arg, depth + 1, true, &open) == Expansion::Failed) return {};
    }
    for (Token& t : arg) {
      // Line ends inside an argument become blanks, so the call comes out on one output line, and
      // Paste, which skips just Space tokens, can step over them.
      if (t.kind == TokenKind::Newline) t = {TokenKind::Space, " ", t.line, t.column, t.expanded, 0};
      result.push_back(std::move(t));
      operators.push_back(false);
    }
  }
  if (pasting) result = Paste(std::move(result), operators, at);
  std::vector<Token> out;
  out.reserve(result.size());
  for (Token& t : result) {
    if (t.kind == TokenKind::Placemarker) continue;
    t.hide = hide_.Union(t.hide, hide);
    out.push_back(std::move(t));
  }
  return out;
}

// Expands `input` completely: each macro's replacement goes back in front
// of what is left and is scanned again, so it may take its arguments from
// the text after it. A token whose hide set names its own macro stays.
// Unfinished: a call's ')' is missing from `input`, or (unless `atEnd`, no
// text follows) `input` ends in a function-like macro's name; `open` says
// whose, and `out` then holds the rest unexpanded.
Expansion Preprocessor::Expand(std::vector<Token> input, std::vector<Token>& out, int depth, bool atEnd,
                               OpenCall* open) {
  if (depth > kMaxArgumentDepth) {
    Error(input.empty() ? 1 : input[0].line, input.empty() ? 1 : input[0].column, MessageCode::MacroExpansion,
          "macro expansion nested too deeply");
    return Expansion::Failed;
  }
  // Held in reverse: the next token is at the back, so taking one and putting a replacement in
  // front both work at the end of the vector.
  std::vector<Token> pending(std::make_move_iterator(input.rbegin()), std::make_move_iterator(input.rend()));
  while (!pending.empty()) {
    Token t = std::move(pending.back());
    pending.pop_back();
    const auto found = t.kind == TokenKind::Identifier ? macros_.find(t.text) : macros_.end();
    // With `#define A A + 1`, the A written by the macro has A in its hide set and goes out here,
    // so expansion stops after one round.
    if (found == macros_.end() || hide_.Contains(t.hide, t.text)) {
      out.push_back(std::move(t));
      continue;
    }
    const Macro& macro = found->second;
    std::vector<Token> replacement;
    if (!macro.function) {
      replacement = Substitute(macro, {}, t, hide_.With(t.hide, t.text), depth);
    } else {
      size_t k = pending.size();
      while (k > 0 && IsBlank(pending[k - 1])) --k;
      if (k == 0 && !atEnd) {
        open->name = t.text;
        open->line = t.line;
        open->column = t.column;
        out.push_back(std::move(t));
        out.insert(out.end(), std::make_move_iterator(pending.rbegin()), std::make_move_iterator(pending.rend()));
        return Expansion::Unfinished;
      }
      if (k == 0 || pending[k - 1].text != "(" || pending[k - 1].kind != TokenKind::Punct) {
        out.push_back(std::move(t));  // a function-like macro's name alone is not a call
        continue;
      }
      // Starts with one empty argument, so `F()` passes one empty argument to a macro with one
      // parameter; for a macro without parameters it is cleared below.
      std::vector<std::vector<Token>> args(1);
      int nesting = 0;
      size_t j = k - 1;  // at '('
      bool closed = false;
      while (j > 0) {
        // Moving before reading skips the call's own '(', so nesting 0 means directly inside the
        // call. `F((a,b),c)` has two arguments, `(a,b)` and `c`.
        --j;
        const Token& a = pending[j];
        if (a.kind == TokenKind::Punct && a.text == "(") ++nesting;
        if (a.kind == TokenKind::Punct && a.text == ")") {
          if (nesting == 0) {
            closed = true;
            break;
          }
          --nesting;
        }
        if (a.kind == TokenKind::Punct && a.text == "," && nesting == 0) {
          args.emplace_back();
          continue;
        }
        // Copied, not moved: if the ')' does not come, `pending` must still hold the tokens to
        // hand back.
        args.back().push_back(a);
      }
      if (!closed) {
        open->name = t.text;
        open->line = t.line;
        open->column = t.column;
        out.push_back(std::move(t));
        out.insert(out.end(), std::make_move_iterator(pending.rbegin()), std::make_move_iterator(pending.rend()));
        return Expansion::Unfinished;
      }
      // Read before the resize, which drops the call up to and including this ')'.
      const int rightHide = pending[j].hide;
      pending.resize(j);
      // Blanks around an argument are no part of it.
      for (std::vector<Token>& arg : args) {
        while (!arg.empty() && IsBlank(arg.back())) arg.pop_back();
        size_t lead = 0;
        while (lead < arg.size() && IsBlank(arg[lead])) ++lead;
        arg.erase(arg.begin(), arg.begin() + static_cast<std::ptrdiff_t>(lead));
      }
      if (args.size() == 1 && args[0].empty() && macro.params.empty()) args.clear();
      if (args.size() != macro.params.size()) {
        Error(t.line, t.column, MessageCode::MacroExpansion,
              "macro '" + t.text + "' takes " + std::to_string(macro.params.size()) + " arguments, " +
                  std::to_string(args.size()) + " given");
        return Expansion::Failed;
      }
      // The name and its ')' may come from different macros. Just the names both carry are hidden,
      // plus this macro's own, so a call completed by later text is not held back by a macro it
      // has left.
      replacement = Substitute(macro, args, t, hide_.With(hide_.Common(t.hide, rightHide), t.text), depth);
      if (messages_.HasErrors()) return Expansion::Failed;
    }
    // The 1 charges macros with an empty replacement too, so long runs of them also meet the
    // limit.
    work_ += replacement.size() + 1;
    if (work_ > kMaxExpansionWork) {
      Error(t.line, t.column, MessageCode::MacroExpansion, "macro expansion produces too much text");
      return Expansion::Failed;
    }
    pending.insert(pending.end(), std::make_move_iterator(replacement.rbegin()),
                   std::make_move_iterator(replacement.rend()));
  }
  return Expansion::Done;
}

// ---------------------------------------------------------------------------
// 5. #if expressions
// ---------------------------------------------------------------------------
class ConditionParser {
 public:
  // Recursive descent straight over the characters: Ternary calls Binary, which goes through the
  // precedence levels to Unary. A failure clears ok_ and the returned numbers then mean nothing;
  // Parse reports it at the end. `s` is not copied and must outlive the parser.
  explicit ConditionParser(std::string_view s) : s_(s) {}

  bool Parse(long long& value) {
    value = Ternary();
    Skip();
    return ok_ && pos_ == s_.size();
  }

 private:
  void Skip() {
    while (pos_ < s_.size() && (IsSpace(s_[pos_]) || s_[pos_] == '\n')) ++pos_;
  }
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
    // A pair of parentheses counts twice, in Unary and in Ternary, and the outermost expression
    // takes 2. So 99 nested pairs reach 200 and pass, and 100 fail.
    explicit Nesting(ConditionParser& p) : parser(p) {
      if (++parser.depth_ > kMaxConditionDepth) parser.ok_ = false;
    }
    ~Nesting() { --parser.depth_; }
    ConditionParser& parser;
  };
  static constexpr int kMaxConditionDepth = 200;

  long long Ternary() {
    Nesting nesting(*this);
    if (!ok_) return 0;
    long long c = Binary(0);
    if (Take("?")) {
      long long a = Ternary();
      if (!Take(":")) ok_ = false;
      long long b = Ternary();
      return c ? a : b;
    }
    return c;
  }
  long long Binary(int level) {
    // Loosest binding first. An operand at one level is parsed by the next, so in `1 + 2 * 3` the
    // right side of + comes back as 6.
    static const std::vector<std::vector<std::string_view>> kLevels = {
        {"||"}, {"&&"}, {"|"}, {"^"}, {"&"}, {"==", "!="}, {"<=", ">=", "<", ">"}, {"<<", ">>"}, {"+", "-"},
        {"*", "/", "%"}};
    if (level == static_cast<int>(kLevels.size())) return Unary();
    long long left = Binary(level + 1);
    // Repeating at the same level groups to the left: `8 - 3 - 2` is 5 - 2 = 3.
    for (;;) {
      std::string_view op;
      for (std::string_view candidate : kLevels[level])
        if (Take(candidate)) {
          op = candidate;
          break;
        }
      if (op.empty()) return left;
      const long long right = Binary(level + 1);
      // A zero divisor makes the whole condition invalid, as the division itself would be
      // undefined.
      if ((op == "/" || op == "%") && right == 0) {
        ok_ = false;
        return 0;
      }
      // Add, subtract, multiply and left shift go through unsigned, where overflow wraps instead
      // of being undefined. Shift counts are masked to 0..63, so `1 << 64` is 1. LLONG_MIN / -1
      // does not fit in long long and is answered without dividing.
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
    if (Take("-")) return static_cast<long long>(0ull - static_cast<unsigned long long>(Unary()));
    if (Take("+")) return Unary();
    if (Take("(")) {
      long long v = Ternary();
      if (!Take(")")) ok_ = false;
      return v;
    }
    Skip();
    if (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) {
      // strtoull needs a terminated string, hence the copy. Base 0 reads 0x as hexadecimal and a
      // leading 0 as octal: `010` is 8, while `08` stops after the 0 and the leftover 8 fails the
      // parse.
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
  std::vector<Token> tokens = Tokenize(expression, line, 1, false);
  // Expansion would put a macro's value in place of its name, leaving `defined` nothing to look
  // up. With A defined as 3, `defined(A) && A > 2` becomes `1 && A > 2` here and `1 && 3 > 2`
  // after Expand.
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
        Error(line, 1, MessageCode::PreprocessorDirective, "'defined' needs a macro name");
        return false;
      }
      const bool isDefined = macros_.count(tokens[j].text) > 0;
      if (paren) {
        ++j;
        while (j < tokens.size() && tokens[j].kind == TokenKind::Space) ++j;
        if (j >= tokens.size() || tokens[j].text != ")") {
          Error(line, 1, MessageCode::PreprocessorDirective, "missing ')' after 'defined'");
          return false;
        }
      }
      resolved.push_back({TokenKind::Number, isDefined ? "1" : "0", line, 1, false, 0});
      i = j;
      continue;
    }
    resolved.push_back(tokens[i]);
  }
  std::vector<Token> expandedTokens;
  OpenCall open;
  const Expansion result = Expand(std::move(resolved), expandedTokens, 0, true, &open);
  if (result == Expansion::Failed) return false;
  if (result == Expansion::Unfinished) {
    Error(open.line, open.column, MessageCode::MacroExpansion,
          "unexpected end of line in call of macro '" + open.name + "'");
    return false;
  }
  const std::string expanded = Join(expandedTokens);
  long long value = 0;
  ConditionParser parser(expanded);
  if (Trim(expanded).empty() || !parser.Parse(value)) {
    Error(line, 1, MessageCode::PreprocessorDirective, "invalid #if expression '" + std::string(Trim(expression)) + "'");
    return false;
  }
  return value != 0;
}

// ---------------------------------------------------------------------------
// 6. Output and its source map
// ---------------------------------------------------------------------------
void Preprocessor::Emit(std::string_view text) {
  if (overflow_) return;
  // Checked before appending, so the output never exceeds the limit and no token is cut. overflow_
  // then silences later calls, which leaves one message.
  if (output_.size() + text.size() > options_.maxOutputBytes) {
    overflow_ = true;
    Error(natural_.line, 1, MessageCode::InputTooLarge,
          "preprocessed text exceeds " + std::to_string(options_.maxOutputBytes >> 20) + " MB");
    return;
  }
  output_ += text;
}

// A token goes out where the map already puts it, or with a mark.
void Preprocessor::EmitToken(const Token& t) {
  if (t.kind == TokenKind::Newline) return EmitNewlines(1);
  const SourcePosition at{map_.FileIndex(file_), t.line, t.column, t.expanded};
  // Plain text needs a mark just where it jumps: after `a` at column 1 the natural position is
  // column 2, where the next token stands. Tokens from one macro use share a fixed position that
  // does not advance, so one mark covers them in a row.
  if (!naturalKnown_ || !(at == natural_)) {
    map_.Mark(output_.size(), at);
    natural_ = at;
    naturalKnown_ = true;
  }
  Emit(t.text);
  if (!natural_.fixed) natural_.column += static_cast<int>(std::min<size_t>(t.text.size(), INT_MAX / 2));
}

// After lines that wrote no text of their own, the output goes on at
// column 1 of `physicalLine`.
void Preprocessor::Resync(int physicalLine) {
  const SourcePosition at{map_.FileIndex(file_), SourceLine(physicalLine), 1, false};
  if (naturalKnown_ && at == natural_) return;
  map_.Mark(output_.size(), at);
  natural_ = at;
  naturalKnown_ = true;
}

void Preprocessor::EmitNewlines(int count) {
  for (int i = 0; i < count; ++i) Emit("\n");
  // Past a fixed stretch the next text needs a mark of its own.
  if (natural_.fixed) naturalKnown_ = false;
  natural_.line = natural_.line > INT_MAX - count ? INT_MAX : natural_.line + count;
  natural_.column = 1;
}

// ---------------------------------------------------------------------------
// 7. Directives and the file loop
// ---------------------------------------------------------------------------
void Preprocessor::Define(std::string_view rest, int line) {
  rest = Trim(rest);
  size_t n = 0;
  while (n < rest.size() && IsIdentChar(rest[n])) ++n;
  if (n == 0 || !IsIdentStart(rest[0])) {
    Error(line, 1, MessageCode::PreprocessorDirective, "#define needs a macro name");
    return;
  }
  const std::string name(rest.substr(0, n));
  Macro macro;
  std::string_view body = rest.substr(n);
  // The '(' has to touch the name: in `#define F (x)` the rest starts with a blank, so F is
  // object-like with the body `(x)`.
  if (!body.empty() && body[0] == '(') {
    macro.function = true;
    const size_t close = body.find(')');
    if (close == std::string_view::npos) {
      Error(line, 1, MessageCode::PreprocessorDirective, "missing ')' in the parameters of macro '" + name + "'");
      return;
    }
    std::string_view params = body.substr(1, close - 1);
    while (!Trim(params).empty()) {
      const size_t comma = params.find(',');
      const std::string_view param = Trim(params.substr(0, comma));
      bool valid = !param.empty() && IsIdentStart(param[0]);
      for (char c : param) valid = valid && IsIdentChar(c);
      if (!valid) {
        Error(line, 1, MessageCode::PreprocessorDirective, "bad parameter in macro '" + name + "'");
        return;
      }
      macro.params.emplace_back(param);
      if (comma == std::string_view::npos) break;
      params.remove_prefix(comma + 1);
    }
    body = body.substr(close + 1);
  }
  macro.body = Tokenize(Trim(body), line, 1, true);
  // A later definition of the same name takes the place of the earlier one without a message; the
  // error returns above leave macros_ as it was.
  macros_[name] = std::move(macro);
}

void Preprocessor::Include(std::string_view rest, int line, int depth) {
  rest = Trim(rest);
  IncludeRequest request;
  if (rest.size() >= 2 && ((rest.front() == '"' && rest.back() == '"') || (rest.front() == '<' && rest.back() == '>'))) {
    request.name = std::string(rest.substr(1, rest.size() - 2));
    request.system = rest.front() == '<';
  }
  if (request.name.empty()) {
    Error(line, 1, MessageCode::PreprocessorDirective, "#include expects \"file\" or <file>");
    return;
  }
  if (depth + 1 > options_.maxIncludeDepth) {
    Error(line, 1, MessageCode::IncludeTooDeep, "#include nested too deeply (a file that includes itself?): '" +
                                                    request.name + "'");
    return;
  }
  request.parentFile = file_;
  request.parentText = text_;
  std::string text, file;
  if (!options_.include || !options_.include(request, text, file)) {
    Error(line, 1, MessageCode::IncludeNotFound, "failed to open source file: '" + request.name + "'");
    return;
  }
  // ProcessFile overwrites these three. Without the restore, text_ would point into the local
  // `text` after it is gone. macros_ is left as the included file made it, so its definitions
  // reach the lines after the #include.
  const std::string savedFile = file_;
  const std::string_view savedText = text_;
  const long long savedDelta = lineDelta_;
  ProcessFile(text, file, depth + 1);
  file_ = savedFile;
  text_ = savedText;
  lineDelta_ = savedDelta;
  // The output now stands where the included file ended, so the next text needs a new mark.
  naturalKnown_ = false;
}

// `#line N` or `#line N "file"`: the line after the directive (whose last
// physical line is `lastPhysical`) is line N (of that file).
void Preprocessor::Line(std::string_view rest, int line, int lastPhysical, size_t remainingLines) {
  rest = Trim(rest);
  size_t n = 0;
  long long number = 0;
  while (n < rest.size() && std::isdigit(static_cast<unsigned char>(rest[n]))) {
    // The cap keeps a long run of digits from overflowing and is still above INT_MAX, so such a
    // number is refused below.
    number = std::min<long long>(number * 10 + (rest[n] - '0'), 1ll << 40);
    ++n;
  }
  std::string_view name = Trim(rest.substr(n));
  const bool named = name.size() >= 2 && name.front() == '"' && name.back() == '"';
  if (n == 0 || number < 1 || number > INT_MAX || (!name.empty() && !named)) {
    Error(line, 1, MessageCode::PreprocessorDirective, "#line needs a number from 1 to 2147483647");
    return;
  }
  // The lines after it are numbered on from N; none may pass the largest.
  if (remainingLines > 0 && number + static_cast<long long>(remainingLines) - 1 > INT_MAX) {
    Error(line, 1, MessageCode::PreprocessorDirective,
          "#line " + std::to_string(number) + " numbers the lines after it past 2147483647");
    return;
  }
  lineDelta_ = number - lastPhysical - 1;
  if (named) file_ = std::string(name.substr(1, name.size() - 2));
}

void Preprocessor::Directive(const LogicalLine& logical, size_t remainingLines, int depth) {
  const int line = SourceLine(logical.line);
  std::string_view text = Trim(logical.text);
  text.remove_prefix(1);  // '#'
  text = Trim(text);
  size_t n = 0;
  while (n < text.size() && IsIdentChar(text[n])) ++n;
  const std::string_view name = text.substr(0, n);
  const std::string_view rest = text.substr(n);
  const bool active = Active();

  if (name == "if" || name == "ifdef" || name == "ifndef") {
    bool value = false;
    // In a skipped region the condition is not read, so it can hold anything, but the entry is
    // still pushed for its #endif to pop.
    if (active) {
      if (name == "if") {
        value = EvaluateCondition(rest, line);
      } else {
        const std::string_view macro = Trim(rest);
        if (macro.empty()) Error(line, 1, MessageCode::PreprocessorDirective, "#" + std::string(name) + " needs a name");
        value = (macros_.count(macro) > 0) == (name == "ifdef");
      }
    }
    conditionals_.push_back({active && value, value, active, false, line});
    return;
  }
  if (name == "elif" || name == "else" || name == "endif") {
    if (conditionals_.empty()) {
      Error(line, 1, MessageCode::PreprocessorDirective, "#" + std::string(name) + " without #if");
      return;
    }
    Conditional& c = conditionals_.back();
    if (name == "endif") {
      conditionals_.pop_back();
      return;
    }
    if (c.sawElse) {
      Error(line, 1, MessageCode::PreprocessorDirective, "#" + std::string(name) + " after #else");
      return;
    }
    if (name == "else") {
      c.sawElse = true;
      c.active = c.parentActive && !c.taken;
      c.taken = true;
    } else {
      // An #elif after a taken branch is not evaluated, so an invalid expression there gives no
      // message. In `#if 0`, `#elif 1`, `#elif 1` the second branch is kept and the third is not.
      const bool value = c.parentActive && !c.taken && EvaluateCondition(rest, line);
      c.active = value;
      c.taken = c.taken || value;
    }
    return;
  }
  if (!active || name.empty()) return;  // skipped, or a lone '#'
  if (name == "define") {
    Define(rest, line);
  } else if (name == "undef") {
    macros_.erase(std::string(Trim(rest)));
  } else if (name == "include") {
    Include(rest, line, depth);
  } else if (name == "error") {
    Error(line, 1, MessageCode::PreprocessorDirective, "#error " + std::string(Trim(rest)));
  } else if (name == "pragma") {
    // Pragmas (pack_matrix, warning) change nothing the platform supports.
  } else if (name == "line") {
    Line(rest, line, logical.line + logical.spliced, remainingLines);
  } else {
    Error(line, 1, MessageCode::PreprocessorDirective, "unknown directive #" + std::string(name));
  }
}

void Preprocessor::ProcessFile(std::string_view source, const std::string& file, int depth) {
  file_ = file;
  text_ = source;
  lineDelta_ = 0;
  naturalKnown_ = false;
  if (source.size() > options_.maxOutputBytes) {
    Error(1, 1, MessageCode::InputTooLarge,
          "source text exceeds " + std::to_string(options_.maxOutputBytes >> 20) + " MB");
    return;
  }
  Resync(1);
  // StripComments writes into its argument, so it gets a copy; text_ keeps the original for the
  // include callback. Comments go before lines are joined, so a backslash in a // comment is
  // blanked and continues nothing.
  std::string text(source);
  int badLine = 0;
  if (!StripComments(text, badLine)) {
    Error(badLine, 1, MessageCode::Syntax, "unterminated comment");
    return;
  }
  const std::vector<LogicalLine> lines = SplitLines(text);
  auto isDirective = [](const LogicalLine& l) {
    const std::string_view trimmed = Trim(l.text);
    return !trimmed.empty() && trimmed[0] == '#';
  };
  // Conditionals already open belong to the including file; just those opened beyond this count
  // are reported or dropped at the end.
  const size_t conditionalDepth = conditionals_.size();
  for (size_t i = 0; i < lines.size(); ++i) {
    if (overflow_ || messages_.HasErrors()) break;
    const LogicalLine& logical = lines[i];
    const int physicalLines = logical.spliced + 1;
    if (isDirective(logical)) {
      const int lastPhysical = logical.line + logical.spliced;
      const size_t remaining = static_cast<size_t>(lines.back().line + lines.back().spliced - lastPhysical);
      Directive(logical, remaining, depth);
      // A directive's own physical lines each leave a newline. Resync comes after, since #line may
      // have renumbered the next line and #include moved the output into another file.
      EmitNewlines(physicalLines);
      Resync(lastPhysical + 1);
      continue;
    }
    if (!Active()) {
      EmitNewlines(physicalLines);
      continue;
    }
    // A call whose ')' is on a later line takes those lines in.
    std::vector<Token> tokens = Tokenize(logical);
    std::vector<Token> expanded;
    size_t last = i;
    size_t bytes = logical.text.size();
    // Each round expands the line afresh from `tokens`. If a call lacks its ')', the next line is
    // appended and the round repeated, until the call closes, a directive or the end of the file
    // comes, or the limits on lines or bytes are met.
    for (;;) {
      expanded.clear();
      OpenCall open;
      const size_t workBefore = work_;
      const bool more = last + 1 < lines.size() && !isDirective(lines[last + 1]);
      const bool room = last - i + 1 < kMaxCallLines && bytes <= kMaxCallBytes;
      // A function-like macro's name at the end of the line is a call only
      // when the next line opens its arguments.
      const bool nextOpens = more && Trim(lines[last + 1].text).substr(0, 1) == "(";
      // atEnd is true unless the next line may be taken in and opens with '('. So `F` before a
      // line `(1)` comes back Unfinished and is joined, while `F` before other text stays a plain
      // name.
      const Expansion result = Expand(tokens, expanded, 0, !(room && nextOpens), &open);
      if (result == Expansion::Failed) return;
      if (result == Expansion::Done) break;
      // The same tokens are expanded again in the next round, so this round's work is not charged.
      work_ = workBefore;
      if (!more || !room) {
        Error(open.line, open.column, MessageCode::MacroExpansion,
              std::string(more ? "call of macro '" + open.name + "' is never closed within 256 lines"
                               : last + 1 < lines.size() ? "a directive inside the arguments of macro '" + open.name + "'"
                                                         : "unexpected end of file in call of macro '" + open.name + "'"));
        return;
      }
      ++last;
      tokens.push_back({TokenKind::Newline, "\n", SourceLine(lines[last].line), 1, false, 0});
      std::vector<Token> next = Tokenize(lines[last]);
      tokens.insert(tokens.end(), std::make_move_iterator(next.begin()), std::make_move_iterator(next.end()));
      bytes += lines[last].text.size();
    }
    for (const Token& t : expanded) EmitToken(t);
    // One newline, however many lines the call took in; the line numbers are put right by the
    // Resync below.
    EmitNewlines(1);
    // The next line starts where the map puts it: after the lines a call
    // took in, or after a line that ended in a macro's text.
    if (last > i || !naturalKnown_) Resync(lines[last].line + lines[last].spliced + 1);
    i = last;
  }
  if (!messages_.HasErrors() && conditionals_.size() > conditionalDepth) {
    Error(conditionals_.back().line, 1, MessageCode::PreprocessorDirective, "#if without #endif");
  }
  // Drops what this file left open, so the including file does not inherit it. The min keeps
  // resize from adding entries.
  conditionals_.resize(std::min(conditionals_.size(), conditionalDepth));
}

}  // namespace

Preprocessed Preprocess(std::string_view text, const std::string& file, const PreprocessOptions& options,
                        Messages& messages) {
  // A new object for each call, so no macro or #if carries over to the next text. After an error
  // the result holds what was written before it, and the caller learns of the error from
  // `messages`.
  Preprocessor preprocessor(options, messages);
  preprocessor.ProcessFile(text, file, 0);
  return preprocessor.Take();
}

}  // namespace platform::d3dx9
