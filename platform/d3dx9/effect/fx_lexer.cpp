/*
 * Turns preprocessed effect text into a flat token list in one forward pass. The loop keeps a
 * current file, line and line start, which newlines advance and `#line` markers overwrite, and it
 * stamps them on a token before reading its characters. Tokens are views into the input, so that
 * text has to outlive the result. One End token closes the list, even for empty input.
 */
#include "platform/d3dx9/effect/fx_lexer.h"

#include <cctype>
#include <cstdlib>

namespace platform::d3dx9::fx {

namespace {

bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// Adds the name when the search misses, so a file named by many markers keeps one index.
int FileIndex(Lexed& lexed, std::string_view name) {
  for (size_t i = 0; i < lexed.files.size(); ++i)
    if (lexed.files[i] == name) return static_cast<int>(i);
  lexed.files.emplace_back(name);
  return static_cast<int>(lexed.files.size() - 1);
}

}  // namespace

Lexed Lex(std::string_view text) {
  Lexed lexed;
  int file = FileIndex(lexed, "");
  int line = 1;
  size_t lineStart = 0;
  size_t i = 0;
  bool atLineStart = true;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\n') {
      ++line;
      ++i;
      lineStart = i;
      atLineStart = true;
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
      ++i;
      continue;
    }
    if (c == '#' && atLineStart) {
      // A marker `#line N "file"` names the next line.
      size_t end = text.find('\n', i);
      if (end == std::string_view::npos) end = text.size();
      std::string_view directive = text.substr(i, end - i);
      if (directive.substr(0, 5) == "#line") {
        std::string_view rest = directive.substr(5);
        while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
        const int number = std::atoi(std::string(rest.substr(0, 12)).c_str());
        const size_t open = rest.find('"');
        if (open != std::string_view::npos) {
          const size_t close = rest.find('"', open + 1);
          if (close != std::string_view::npos) file = FileIndex(lexed, rest.substr(open + 1, close - open - 1));
        }
        line = number - 1;  // the newline below moves to line `number`
      }
      // Stops on the newline, not past it, so the newline branch counts it. Other directives are
      // dropped the same way and produce no tokens.
      i = end;
      continue;
    }
    atLineStart = false;
    Token token;
    token.offset = i;
    token.file = file;
    token.line = line;
    token.column = static_cast<int>(i - lineStart) + 1;
    const size_t start = i;
    if (IsIdentStart(c)) {
      while (i < text.size() && IsIdentChar(text[i])) ++i;
      token.kind = TokenKind::Identifier;
    } else if (IsDigit(c) || (c == '.' && i + 1 < text.size() && IsDigit(text[i + 1]))) {
      // Takes a malformed number such as 1.2.3 whole and leaves the parser to refuse it. A sign
      // joins the number only after an exponent letter: 1e-3 is one token, while 0xE+1 is three,
      // because there E is a hex digit.
      ++i;
      while (i < text.size()) {
        if (IsIdentChar(text[i]) || text[i] == '.') ++i;
        else if ((text[i] == '+' || text[i] == '-') && (text[i - 1] == 'e' || text[i - 1] == 'E') &&
                 !(text[start] == '0' && start + 1 < text.size() && (text[start + 1] == 'x' || text[start + 1] == 'X')))
          ++i;
        else break;
      }
      token.kind = TokenKind::Number;
    } else if (c == '"') {
      ++i;
      while (i < text.size() && text[i] != '"' && text[i] != '\n') i += (text[i] == '\\' && i + 1 < text.size()) ? 2 : 1;
      if (i < text.size() && text[i] == '"') ++i;
      token.kind = TokenKind::String;
    } else {
      // The parser therefore sees `<=` as two tokens.
      ++i;
      token.kind = TokenKind::Punct;
    }
    token.text = text.substr(start, i - start);
    lexed.tokens.push_back(token);
  }
  Token end;
  end.kind = TokenKind::End;
  end.offset = text.size();
  end.file = file;
  end.line = line;
  end.column = static_cast<int>(text.size() - lineStart) + 1;
  lexed.tokens.push_back(end);
  return lexed;
}

}  // namespace platform::d3dx9::fx
