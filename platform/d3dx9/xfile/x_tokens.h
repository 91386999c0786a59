// The tokens of a .x file body, the same for the text and the binary form:
// the parser above them does not know which form it reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace platform::d3dx9::xfile {

enum class TokenKind {
  End,         // no more input
  Name,        // identifier (text), TOKEN_NAME (binary)
  String,      // quoted string
  Integer,     // integer value (binary lists arrive one value at a time)
  Float,       // floating-point value
  Guid,        // <...> / 16 bytes
  OpenBrace,
  CloseBrace,
  Separator,   // , or ;
  Template,    // the keyword "template"
  Other,       // template-only punctuation and type keywords
};

struct Token {
  TokenKind kind = TokenKind::End;
  std::string_view text;  // Name, String
  double number = 0.0;    // Integer, Float
};

class Lexer {
 public:
  virtual ~Lexer() = default;
  // False on malformed input (the token is then undefined).
  virtual bool Next(Token& token) = 0;
};

// `floatBytes` is 4 or 8: the size of binary floats.
std::unique_ptr<Lexer> MakeTextLexer(const std::uint8_t* data, std::size_t size);
std::unique_ptr<Lexer> MakeBinaryLexer(const std::uint8_t* data, std::size_t size, int floatBytes);

}  // namespace platform::d3dx9::xfile
