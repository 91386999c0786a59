// The binary form: a 16-bit token code, then the token's data. Integer and
// float lists are handed out one value at a time.
#include <cstring>

#include "platform/d3dx9/xfile/x_tokens.h"

namespace platform::d3dx9::xfile {
namespace {

enum Code : std::uint16_t {
  kName = 1, kString = 2, kInteger = 3, kGuid = 5, kIntegerList = 6, kFloatList = 7,
  kOpenBrace = 10, kCloseBrace = 11, kOpenParen = 12, kCloseParen = 13, kOpenBracket = 14, kCloseBracket = 15,
  kOpenAngle = 16, kCloseAngle = 17, kDot = 18, kComma = 19, kSemicolon = 20,
  kTemplate = 31,
  kFirstTypeKeyword = 40, kLastTypeKeyword = 52,
};

// Reads forward through bytes it does not own. Between calls, `at_` stands either at a token code
// or, while `listLeft_` is above zero, at the next value of an open list.
class BinaryLexer final : public Lexer {
 public:
  // `floatBytes` has to be 4 or 8: StartList divides by it, and ListValue reads a double for 8 and
  // a float otherwise.
  BinaryLexer(const std::uint8_t* data, std::size_t size, int floatBytes)
      : at_(data), end_(data + size), floatBytes_(static_cast<std::size_t>(floatBytes)) {}

  bool Next(Token& token) override {
    token = Token{};
    // Inside a list the next bytes are a bare value, so this comes before any token code is read.
    if (listLeft_ > 0) return ListValue(token);
    // An empty list yields no token: on to the next one, in a loop, since a
    // file may hold any number of them in a row.
    for (;;) {
      // The end of the data is a success that leaves the token as default-constructed; a lone
      // leftover byte fails in Read instead.
      if (at_ >= end_) return true;
      std::uint16_t code;
      if (!Read(code)) return false;
      if (code == kIntegerList || code == kFloatList) {
        if (!StartList(code)) return false;
        if (listLeft_ == 0) continue;
        return ListValue(token);
      }
      return Single(code, token);
    }
  }

 private:
  // The values must be there: the count is checked against the bytes left.
  bool StartList(std::uint16_t code) {
    std::uint32_t count = 0;
    if (!Read(count)) return false;
    listFloats_ = code == kFloatList;
    // Dividing the bytes left avoids the overflow that multiplying a large count could cause. With
    // 20 bytes left and 8-byte floats, a count of 2 passes and 3 fails.
    if (count > Left() / (listFloats_ ? floatBytes_ : 4)) return false;
    listLeft_ = count;
    return true;
  }

  // Every token but a list.
  bool Single(std::uint16_t code, Token& token) {
    std::uint32_t count = 0;
    switch (code) {
      case kName:
      case kString:
        if (!Read(count) || count > Left()) return false;
        token.kind = code == kName ? TokenKind::Name : TokenKind::String;
        // The text points into the input rather than copying it, so the input must outlive the
        // token.
        token.text = std::string_view(reinterpret_cast<const char*>(at_), count);
        at_ += count;
        // The terminator is consumed here, so no Separator token follows a string for it. A name
        // has none, and a separator after it comes out as its own token.
        if (code == kString) {  // a string carries its own terminator
          std::uint16_t terminator;
          if (!Read(terminator) || (terminator != kSemicolon && terminator != kComma)) return false;
        }
        return true;
      case kInteger:
        if (!Read(count)) return false;
        token.kind = TokenKind::Integer;
        token.number = count;
        return true;
      case kGuid:
        // The 16 bytes are skipped and only the kind is reported.
        if (Left() < 16) return false;
        at_ += 16;
        token.kind = TokenKind::Guid;
        return true;
      case kOpenBrace: token.kind = TokenKind::OpenBrace; return true;
      case kCloseBrace: token.kind = TokenKind::CloseBrace; return true;
      case kComma: case kSemicolon: token.kind = TokenKind::Separator; return true;
      case kTemplate: token.kind = TokenKind::Template; return true;
      case kOpenParen: case kCloseParen: case kOpenBracket: case kCloseBracket: case kOpenAngle: case kCloseAngle:
      case kDot:
        token.kind = TokenKind::Other;
        return true;
      default:
        // Codes 40 to 52 carry no data, so they share one kind; an unknown code fails because the
        // length of its data cannot be known.
        if (code >= kFirstTypeKeyword && code <= kLastTypeKeyword) {
          token.kind = TokenKind::Other;
          return true;
        }
        return false;
    }
  }

  std::size_t Left() const { return static_cast<std::size_t>(end_ - at_); }

  template <typename T>
  bool Read(T& value) {
    if (Left() < sizeof(T)) return false;
    // Copied rather than cast, since a value after a name of odd length can start at an unaligned
    // address.
    std::memcpy(&value, at_, sizeof(T));
    at_ += sizeof(T);
    return true;
  }

  bool ListValue(Token& token) {
    // StartList has checked that the whole list is present, so the count can drop before the read.
    // At zero, the following call to Next reads a token code again.
    --listLeft_;
    if (!listFloats_) {
      std::uint32_t value;
      if (!Read(value)) return false;
      token.kind = TokenKind::Integer;
      token.number = value;
      return true;
    }
    token.kind = TokenKind::Float;
    if (floatBytes_ == 8) {
      double value;
      if (!Read(value)) return false;
      token.number = value;
    } else {
      float value;
      if (!Read(value)) return false;
      token.number = value;
    }
    return true;
  }

  const std::uint8_t* at_;
  const std::uint8_t* end_;
  std::size_t floatBytes_;
  std::uint32_t listLeft_ = 0;
  bool listFloats_ = false;
};

}  // namespace

std::unique_ptr<Lexer> MakeBinaryLexer(const std::uint8_t* data, std::size_t size, int floatBytes) {
  return std::make_unique<BinaryLexer>(data, size, floatBytes);
}

}  // namespace platform::d3dx9::xfile
