/*
 * Splits one line of shader assembly into lexemes in a single left-to-right pass. LexLine picks
 * the kind from the first character, measures the run and hands back views into the caller's text,
 * closed by an End lexeme. BlankSemicolonComments works earlier, on the whole text, and changes no
 * offset, so columns found later still fit the source.
 */
#include "platform/d3dx9/shader/asm_lexer.h"

#include <cctype>

namespace platform::d3dx9::assembly {
namespace {

bool IsNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_'; }
bool IsNamePart(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }
bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// A number: digits with at most one point, an exponent, a trailing f.
size_t NumberLength(std::string_view s, size_t at) {
  size_t i = at;
  while (i < s.size() && IsDigit(s[i])) ++i;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && IsDigit(s[i])) ++i;
  }
  // An exponent counts only when a digit follows: "1e-3f" is one number of 5 characters, while
  // "2e" stops after the 2 and leaves "e" to become a name.
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    if (j < s.size() && IsDigit(s[j])) {
      i = j;
      while (i < s.size() && IsDigit(s[i])) ++i;
    }
  }
  if (i < s.size() && (s[i] == 'f' || s[i] == 'F')) ++i;
  return i - at;
}

}  // namespace

std::vector<Lexeme> LexLine(std::string_view line) {
  std::vector<Lexeme> out;
  size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f') {
      ++i;
      continue;
    }
    if (c == ';' || (c == '/' && i + 1 < line.size() && line[i + 1] == '/')) break;  // a comment to the end
    Lexeme lexeme;
    lexeme.column = static_cast<int>(i) + 1;
    size_t length = 1;
    if (IsNameStart(c)) {
      lexeme.kind = LexemeKind::Name;
      while (i + length < line.size() && IsNamePart(line[i + length])) ++length;
    } else if (IsDigit(c) || (c == '.' && i + 1 < line.size() && IsDigit(line[i + 1]))) {
      lexeme.kind = LexemeKind::Number;
      length = NumberLength(line, i);
    } else {
      lexeme.kind = LexemeKind::Mark;
    }
    // The view points into `line`, so the lexemes must not outlive its text. The length is at
    // least 1 in each branch, which keeps the loop moving.
    lexeme.text = line.substr(i, length);
    out.push_back(lexeme);
    i += length;
  }
  Lexeme end;
  end.column = static_cast<int>(line.size()) + 1;
  out.push_back(end);
  return out;
}

std::string BlankSemicolonComments(std::string_view text) {
  std::string out(text);
  bool inComment = false;
  for (char& c : out) {
    if (c == '\n') inComment = false;
    else if (c == ';') inComment = true;
    if (inComment) c = ' ';
  }
  return out;
}

}  // namespace platform::d3dx9::assembly
