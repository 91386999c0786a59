// Tokens of preprocessed effect text. The lexer follows the `#line`
// markers the preprocessor writes, so every token knows the file, line and
// column of the original source.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/d3dx9/shader/diagnostics.h"

namespace platform::d3dx9::fx {

enum class TokenKind { Identifier, Number, String, Punct, End };

struct Token {
  TokenKind kind = TokenKind::End;
  std::string_view text;  // into the preprocessed text; strings keep their quotes
  size_t offset = 0;      // byte offset of the first character
  int file = 0;           // index into Lexed::files
  int line = 1;
  int column = 1;
};

struct Lexed {
  std::vector<Token> tokens;  // ends with one End token
  std::vector<std::string> files;
  // Byte ranges of the #line markers, which the compiled text keeps.
};

// Splits `text` into tokens. Characters no token starts with (a stray '@',
// a byte above 127) become one-character Punct tokens: the parser reports
// them where they stand.
Lexed Lex(std::string_view text);

}  // namespace platform::d3dx9::fx
