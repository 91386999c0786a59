// The text form: identifiers, numbers, quoted strings, GUIDs in angle
// brackets, braces and separators; comments start with // or #.
#include <cctype>
#include <charconv>
#include <cmath>

#include "platform/d3dx9/xfile/x_tokens.h"

namespace platform::d3dx9::xfile {
namespace {

// Takes an unsigned char because std::isalpha is undefined for negative values, which a byte above
// 0x7F would become as a plain char.
bool NameStart(unsigned char c) { return std::isalpha(c) || c == '_'; }
bool NamePart(unsigned char c) { return std::isalnum(c) || c == '_' || c == '-' || c == '.'; }
// A sign or dot counts only when a digit follows, or a dot after a sign: "-5", ".5" and "-.5"
// start a number, "-x" and ".." do not.
bool NumberStart(const std::uint8_t* p, const std::uint8_t* end) {
  if (std::isdigit(*p)) return true;
  if (*p == '-' || *p == '+' || *p == '.') return p + 1 < end && (std::isdigit(p[1]) || (p[1] == '.' && *p != '.'));
  return false;
}

class TextLexer final : public Lexer {
 public:
  TextLexer(const std::uint8_t* data, std::size_t size) : at_(data), end_(data + size) {}

  bool Next(Token& token) override {
    SkipSpaceAndComments();
    // Drops the previous token's text and number. The default kind is End, so the return below
    // reports the end of input, and does so again on further calls.
    token = Token{};
    if (at_ >= end_) return true;
    const std::uint8_t c = *at_;
    switch (c) {
      case '{': ++at_; token.kind = TokenKind::OpenBrace; return true;
      case '}': ++at_; token.kind = TokenKind::CloseBrace; return true;
      case ',': case ';': ++at_; token.kind = TokenKind::Separator; return true;
      // Square brackets become Other, which Parser::SkipTemplate passes over and Parser::Object
      // refuses.
      case '[': case ']': ++at_; token.kind = TokenKind::Other; return true;
      case '<': return Guid(token);
      case '"': return String(token);
      default: break;
    }
    if (NumberStart(at_, end_)) return Number(token);
    if (NameStart(c)) {
      const std::uint8_t* first = at_;
      while (at_ < end_ && NamePart(*at_)) ++at_;
      // A view into the input, not a copy: the buffer has to outlive the token's text.
      token.text = std::string_view(reinterpret_cast<const char*>(first), static_cast<std::size_t>(at_ - first));
      token.kind = token.text == "template" ? TokenKind::Template : TokenKind::Name;
      return true;
    }
    return false;
  }

 private:
  void SkipSpaceAndComments() {
    while (at_ < end_) {
      if (std::isspace(*at_)) {
        ++at_;
      } else if (*at_ == '#' || (*at_ == '/' && at_ + 1 < end_ && at_[1] == '/')) {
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

  // Finds the longest run of number characters, then requires from_chars to consume all of it:
  // "1.2.3" fails because parsing stops after "1.2". A dot or exponent makes the token a Float, so
  // "42" is Integer and "1e5" is Float. at_ moves only on success.
  bool Number(Token& token) {
    const char* first = reinterpret_cast<const char*>(at_);
    const char* last = reinterpret_cast<const char*>(end_);
    if (*first == '+') ++first;  // from_chars takes no plus sign
    bool integral = true;
    const char* p = first;
    if (p < last && *p == '-') ++p;
    // A sign inside the run is taken only right after e or E: "1e-3" is one number, while "1-3"
    // gives 1 and then -3.
    while (p < last && (std::isdigit(static_cast<unsigned char>(*p)) || *p == '.' || *p == 'e' || *p == 'E' ||
                        ((*p == '-' || *p == '+') && (p[-1] == 'e' || p[-1] == 'E')))) {
      if (!std::isdigit(static_cast<unsigned char>(*p))) integral = false;
      ++p;
    }
    double value = 0.0;
    const auto parsed = std::from_chars(first, p, value);
    // An out-of-range value such as "1e999" is reported through ec and refused.
    if (parsed.ec != std::errc() || parsed.ptr != p || !std::isfinite(value)) return false;
    // A name may not follow a number directly ("12abc").
    if (p < last && NameStart(static_cast<unsigned char>(*p))) return false;
    at_ = reinterpret_cast<const std::uint8_t*>(p);
    token.kind = integral ? TokenKind::Integer : TokenKind::Float;
    token.number = value;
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
