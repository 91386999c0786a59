// The text form: words, quoted strings, GUIDs in angle brackets, braces,
// brackets and separators; comments start with // or #.
//
// A word is every character up to the next delimiter. It is a number when
// all of it reads as one, else a name: exporters write names that start
// with a digit ("01_-_Default") or hold '&' ("Ground4&6"), and the
// restriction "[...]" of a template is the word "..." in brackets.
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>

#include "platform/d3dx9/xfile/x_tokens.h"

namespace platform::d3dx9::xfile {
namespace {

bool Delimiter(unsigned char c) { return std::isspace(c) || std::strchr("{}[]()<>,;\"", c) != nullptr; }

// A number as the whole of `word`: optional sign, digits, optional fraction
// and exponent; finite.
bool ReadNumber(std::string_view word, Token& token) {
  if (!word.empty() && word.front() == '+') word.remove_prefix(1);  // from_chars takes no plus sign
  if (word.empty() || !(std::isdigit(static_cast<unsigned char>(word.front())) || word.front() == '-' ||
                        word.front() == '.'))
    return false;  // "inf", "nan" and hexadecimal are names here
  double value = 0.0;
  const char* last = word.data() + word.size();
  const auto parsed = std::from_chars(word.data(), last, value);
  if (parsed.ec != std::errc() || parsed.ptr != last || !std::isfinite(value)) return false;
  token.kind = word.find_first_of(".eE") == std::string_view::npos ? TokenKind::Integer : TokenKind::Float;
  token.number = value;
  return true;
}

class TextLexer final : public Lexer {
 public:
  TextLexer(const std::uint8_t* data, std::size_t size) : at_(data), end_(data + size) {}

  bool Next(Token& token) override {
    SkipSpaceAndComments();
    token = Token{};
    if (at_ >= end_) return true;
    const std::uint8_t c = *at_;
    switch (c) {
      case '{': ++at_; token.kind = TokenKind::OpenBrace; return true;
      case '}': ++at_; token.kind = TokenKind::CloseBrace; return true;
      case ',': case ';': ++at_; token.kind = TokenKind::Separator; return true;
      case '[': case ']': case '(': case ')': ++at_; token.kind = TokenKind::Other; return true;
      case '<': return Guid(token);
      case '"': return String(token);
      case '>': return false;
      default: break;
    }
    if (c < 0x20 || c == 0x7F) return false;  // control characters are no part of a word
    const std::uint8_t* first = at_;
    while (at_ < end_ && !Delimiter(*at_) && *at_ >= 0x20 && *at_ != 0x7F && !CommentAt(at_)) ++at_;
    const std::string_view word(reinterpret_cast<const char*>(first), static_cast<std::size_t>(at_ - first));
    if (ReadNumber(word, token)) return true;
    token.kind = word == "template" ? TokenKind::Template : TokenKind::Name;
    token.text = word;
    return true;
  }

 private:
  // "//" ends a word ("1.0//x" is a number and a comment); '#' starts a
  // comment only where a token could, since names may hold it.
  bool CommentAt(const std::uint8_t* p) const { return *p == '/' && p + 1 < end_ && p[1] == '/'; }

  void SkipSpaceAndComments() {
    while (at_ < end_) {
      if (std::isspace(*at_)) {
        ++at_;
      } else if (*at_ == '#' || CommentAt(at_)) {
        while (at_ < end_ && *at_ != '\n') ++at_;
      } else {
        return;
      }
    }
  }

  // The text between the brackets is not checked. Input that ends before '>' is malformed.
  bool Guid(Token& token) {
    const std::uint8_t* first = ++at_;
    while (at_ < end_ && *at_ != '>') ++at_;
    if (at_ >= end_) return false;
    token.kind = TokenKind::Guid;
    token.text = std::string_view(reinterpret_cast<const char*>(first), static_cast<std::size_t>(at_ - first));
    ++at_;
    return true;
  }

  // There are no escapes: a backslash is an ordinary character, and the next quote ends the
  // string, even on a later line.
  bool String(Token& token) {
    const std::uint8_t* first = ++at_;
    while (at_ < end_ && *at_ != '"') ++at_;
    if (at_ >= end_) return false;  // unterminated
    token.kind = TokenKind::String;
    token.text = std::string_view(reinterpret_cast<const char*>(first), static_cast<std::size_t>(at_ - first));
    ++at_;
    return true;
  }

  const std::uint8_t* at_;
  const std::uint8_t* end_;
};

}  // namespace

// The lexer keeps pointers into `data`, which must stay alive as long as the lexer.
std::unique_ptr<Lexer> MakeTextLexer(const std::uint8_t* data, std::size_t size) {
  return std::make_unique<TextLexer>(data, size);
}

}  // namespace platform::d3dx9::xfile
