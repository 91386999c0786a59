// Tokens of preprocessed effect text. Each token knows the file, line and
// column of the text as written, from the preprocessor's source map.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/d3dx9/shader/preprocessor.h"

namespace platform::d3dx9::fx {

enum class TokenKind { Identifier, Number, String, Punct, End };

struct Token {
  TokenKind kind = TokenKind::End;
  std::string_view text;  // into the preprocessed text; strings keep their quotes
  size_t offset = 0;      // byte offset of the first character
  SourcePosition at;      // file: an index into the source map's files
};

// Splits `text` into tokens. Characters no token starts with (a stray '@',
// a '#', a byte above 127) become one-character Punct tokens: the parser
// reports them where they stand.
std::vector<Token> Lex(const Preprocessed& text);

}  // namespace platform::d3dx9::fx
