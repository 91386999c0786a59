/*
 * Walks the preprocessed text once and cuts it into identifiers, numbers, strings and single
 * punctuation characters, dropping white space. Tokens view the text instead of copying it, so the
 * Preprocessed object must outlive them. An operator such as '<=' comes out as two Punct tokens.
 * An End token closes the list, even for empty text.
 */
#include "platform/d3dx9/effect/fx_lexer.h"

#include <cctype>

namespace platform::d3dx9::fx {

namespace {

// The cast is needed because std::isalpha and its kin are undefined for negative values, which
// bytes above 127 have where char is signed.
bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

}  // namespace

std::vector<Token> Lex(const Preprocessed& preprocessed) {
  const std::string_view text = preprocessed.text;
  SourceCursor cursor(preprocessed.map, text);
  std::vector<Token> tokens;
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\n' || c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
      ++i;
      continue;
    }
    Token token;
    token.offset = i;
    token.at = cursor.At(i);
    const size_t start = i;
    if (IsIdentStart(c)) {
      while (i < text.size() && IsIdentChar(text[i])) ++i;
      token.kind = TokenKind::Identifier;
    } else if (IsDigit(c) || (c == '.' && i + 1 < text.size() && IsDigit(text[i + 1]))) {
      ++i;
      while (i < text.size()) {
        // A sign joins the number only after an exponent letter outside hex: 1e-5 is one token,
        // 0xE-1 is three.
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
      ++i;
      token.kind = TokenKind::Punct;
    }
    token.text = text.substr(start, i - start);
    tokens.push_back(token);
  }
  Token end;
  end.kind = TokenKind::End;
  end.offset = text.size();
  end.at = cursor.At(text.size());
  tokens.push_back(end);
  return tokens;
}

}  // namespace platform::d3dx9::fx
