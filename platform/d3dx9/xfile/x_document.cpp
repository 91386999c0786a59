#include "platform/d3dx9/xfile/x_document.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "platform/d3dx9/xfile/mszip.h"
#include "platform/d3dx9/xfile/x_tokens.h"

namespace platform::d3dx9::xfile {
namespace {

struct Header {
  bool binary = false;
  bool compressed = false;
  int floatBytes = 4;
};

// The size test comes first because the checks below read up to byte 15. "xof 0302txt 0032" is
// accepted as uncompressed text with floatBytes 4; the four digits after "xof " may have any
// value.
bool ReadHeader(const std::uint8_t* data, std::size_t size, Header& header) {
  if (size < 16 || std::memcmp(data, "xof ", 4) != 0) return false;
  for (int i = 4; i < 8; ++i)
    if (data[i] < '0' || data[i] > '9') return false;
  const std::string_view format(reinterpret_cast<const char*>(data + 8), 4);
  // Plain text is what the defaults of Header describe, so nothing is set.
  if (format == "txt ") {
  } else if (format == "bin ") {
    header.binary = true;
  } else if (format == "tzip") {
    header.compressed = true;
  } else if (format == "bzip") {
    header.binary = header.compressed = true;
  } else {
    return false;
  }
  const std::string_view floats(reinterpret_cast<const char*>(data + 12), 4);
  if (floats == "0032") header.floatBytes = 4;
  else if (floats == "0064") header.floatBytes = 8;
  else return false;
  return true;
}

// Objects, numbers and strings are charged against a budget of bytes that
// the file's size sets, so that cheap tokens ("{}" is two bytes, the object
// it makes over a hundred) cannot make the tree outgrow any real file's.
class Parser {
 public:
  Parser(Lexer& lexer, std::size_t budget) : lexer_(lexer), budget_(budget) {}

  // D3DXERR_INVALIDDATA or E_OUTOFMEMORY after File() returned false.
  HRESULT Failure() const { return overBudget_ ? E_OUTOFMEMORY : D3DXERR_INVALIDDATA; }

  bool File(XDocument& document) {
    for (;;) {
      if (!Advance()) return false;
      switch (token_.kind) {
        case TokenKind::End: return true;
        case TokenKind::Separator: continue;
        case TokenKind::Template:
          if (!SkipTemplate()) return false;
          continue;
        case TokenKind::Name:
          if (!Charge(sizeof(XObject)) || !Object(document.objects.emplace_back(), 1)) return false;
          continue;
        case TokenKind::CloseBrace:
          // Some exporters close one brace too many at the end; other
          // loaders end the file there, and so does this one, saying so.
          // Anything but more braces after it would be lost: refused.
          document.warnings.emplace_back("unmatched '}' after the last object: ignored");
          return OnlyClosingBracesLeft();
        default: return false;
      }
    }
  }

 private:
  // Replaces the only token held, so callers copy any text they need into a std::string before
  // advancing.
  bool Advance() { return lexer_.Next(token_); }

  bool Charge(std::size_t bytes) {
    if (bytes > budget_) {
      overBudget_ = true;
      return false;
    }
    budget_ -= bytes;
    return true;
  }

  bool OnlyClosingBracesLeft() {
    for (;;) {
      if (!Advance()) return false;
      if (token_.kind == TokenKind::End) return true;
      if (token_.kind != TokenKind::CloseBrace && token_.kind != TokenKind::Separator) return false;
    }
  }

  // template Name { <guid> members [restrictions] }: checked for shape only.
  // Restrictions are "[...]", "[Name]", "[Name <guid>]" or several of those
  // separated by commas; none of them holds a brace.
  bool SkipTemplate() {
    if (!Advance() || token_.kind != TokenKind::Name) return false;
    if (!Advance() || token_.kind != TokenKind::OpenBrace) return false;
    for (;;) {
      if (!Advance()) return false;
      if (token_.kind == TokenKind::CloseBrace) return true;
      // With nested braces refused, the first closing brace is the template's own.
      if (token_.kind == TokenKind::End || token_.kind == TokenKind::OpenBrace) return false;
    }
  }

  // At the type name: [name] [<guid>] { members, children, references }.
  bool Object(XObject& object, int depth) {
    if (depth > kMaxDepth) return false;
    object.type = std::string(token_.text);
    if (!Advance()) return false;
    if (token_.kind == TokenKind::Name) {
      object.name = std::string(token_.text);
      if (!Advance()) return false;
    }
    if (!Charge(object.type.size() + object.name.size())) return false;
    if (token_.kind == TokenKind::Guid && !Advance()) return false;
    if (token_.kind != TokenKind::OpenBrace) return false;
    for (;;) {
      if (!Advance()) return false;
      switch (token_.kind) {
        case TokenKind::CloseBrace: return true;
        case TokenKind::Integer:
        case TokenKind::Float:
          if (!Charge(sizeof(double))) return false;
          object.numbers.push_back(token_.number);
          break;
        case TokenKind::String:
          if (!Charge(sizeof(std::string) + token_.text.size())) return false;
          object.strings.emplace_back(token_.text);
          break;
        case TokenKind::Separator: break;
        case TokenKind::OpenBrace:
          if (!Charge(sizeof(XObject)) || !Reference(object.children.emplace_back())) return false;
          break;
        case TokenKind::Name:
          if (!Charge(sizeof(XObject)) || !Object(object.children.emplace_back(), depth + 1)) return false;
          break;
        default: return false;  // End (truncated), templates, stray punctuation
      }
    }
  }

  // After '{': name [<guid>] '}', or just a GUID.
  bool Reference(XObject& reference) {
    if (!Advance()) return false;
    if (token_.kind == TokenKind::Name) {
      if (!Charge(token_.text.size())) return false;
      reference.name = std::string(token_.text);
      if (!Advance()) return false;
    }
    if (token_.kind == TokenKind::Guid && !Advance()) return false;
    return token_.kind == TokenKind::CloseBrace;
  }

  Lexer& lexer_;
  Token token_;
  std::size_t budget_;
  bool overBudget_ = false;
};

}  // namespace

HRESULT ReadDocument(const std::uint8_t* data, std::size_t size, XDocument& document) {
  document = XDocument{};
  Header header;
  if (data == nullptr || !ReadHeader(data, size, header)) return D3DXERR_INVALIDDATA;
  try {
    std::vector<std::uint8_t> inflated;
    const std::uint8_t* body = data + 16;
    std::size_t bodySize = size - 16;
    if (header.compressed) {
      const HRESULT result = InflateMszip(body, bodySize, inflated);
      if (FAILED(result)) return result;
      body = inflated.data();
      bodySize = inflated.size();
    }
    std::unique_ptr<Lexer> lexer =
        header.binary ? MakeBinaryLexer(body, bodySize, header.floatBytes) : MakeTextLexer(body, bodySize);
    Parser parser(*lexer, DocumentBudget(bodySize, size));
    if (!parser.File(document)) {
      document = XDocument{};
      return parser.Failure();
    }
  } catch (const std::bad_alloc&) {
    document = XDocument{};
    return E_OUTOFMEMORY;
  }
  return D3D_OK;
}

std::size_t DocumentBudget(std::size_t bodyBytes, std::size_t fileBytes) {
  auto scaled = [](std::size_t bytes, std::size_t factor) {
    return bytes > (kMaxDocumentBytes - kDocumentBaseBytes) / factor ? kMaxDocumentBytes
                                                                      : bytes * factor + kDocumentBaseBytes;
  };
  return std::min({scaled(bodyBytes, kDocumentBytesPerBodyByte), scaled(fileBytes, kDocumentBytesPerFileByte),
                   kMaxDocumentBytes});
}

}  // namespace platform::d3dx9::xfile
