/*
 * Turns the bytes of a .x file into a tree of XObjects. ReadDocument checks the 16-byte header,
 * inflates a compressed body, picks the text or binary lexer and runs a recursive-descent Parser
 * over its tokens. The parser holds one current token, which its methods advance and test in turn,
 * and fills each object in place inside its parent. Each error return leaves the document empty.
 */
#include "platform/d3dx9/xfile/x_document.h"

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

class Parser {
 public:
  explicit Parser(Lexer& lexer) : lexer_(lexer) {}

  bool File(XDocument& document) {
    for (;;) {
      if (!Advance()) return false;
      switch (token_.kind) {
        case TokenKind::End: return true;
        case TokenKind::Separator: continue;
        case TokenKind::Template:
          if (!SkipTemplate()) return false;
          continue;
        case TokenKind::Name: {
          // The object is added before it is parsed, so a failure can leave a partial one behind;
          // ReadDocument clears the list then.
          XObject& object = document.objects.emplace_back();
          if (!Object(object, 1)) return false;
          continue;
        }
        default: return false;
      }
    }
  }

 private:
  // Replaces the only token held, so callers copy any text they need into a std::string before
  // advancing.
  bool Advance() { return lexer_.Next(token_); }

  // template Name { <guid> members [restrictions] }: checked for shape only.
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
    // Top-level objects have depth 1, so 64 levels pass and the 65th fails. The limit bounds this
    // recursion and also that of code which later walks the tree.
    if (depth > kMaxDepth) return false;
    object.type = std::string(token_.text);
    if (!Advance()) return false;
    if (token_.kind == TokenKind::Name) {
      object.name = std::string(token_.text);
      if (!Advance()) return false;
    }
    // The GUID is consumed and dropped; objects are told apart by type name alone.
    if (token_.kind == TokenKind::Guid && !Advance()) return false;
    if (token_.kind != TokenKind::OpenBrace) return false;
    for (;;) {
      if (!Advance()) return false;
      switch (token_.kind) {
        case TokenKind::CloseBrace: return true;
        case TokenKind::Integer:
        // Integers and floats share one list of doubles, which hold 32-bit integers exactly.
        // Separators are dropped, so "1;2,3;;" leaves 1, 2, 3.
        case TokenKind::Float: object.numbers.push_back(token_.number); break;
        case TokenKind::String: object.strings.emplace_back(token_.text); break;
        case TokenKind::Separator: break;
        case TokenKind::OpenBrace:
          // Reference leaves `type` empty, which is what IsReference tests.
          if (!Reference(object.children.emplace_back())) return false;
          break;
        case TokenKind::Name:
          if (!Object(object.children.emplace_back(), depth + 1)) return false;
          break;
        default: return false;  // End (truncated), templates, stray punctuation
      }
    }
  }

  // After '{': name [<guid>] '}', or just a GUID.
  bool Reference(XObject& reference) {
    if (!Advance()) return false;
    if (token_.kind == TokenKind::Name) {
      reference.name = std::string(token_.text);
      if (!Advance()) return false;
    }
    if (token_.kind == TokenKind::Guid && !Advance()) return false;
    // A reference by GUID alone is accepted but keeps an empty name.
    return token_.kind == TokenKind::CloseBrace;
  }

  Lexer& lexer_;
  Token token_;
};

}  // namespace

HRESULT ReadDocument(const std::uint8_t* data, std::size_t size, XDocument& document) {
  document.objects.clear();
  Header header;
  if (data == nullptr || !ReadHeader(data, size, header)) return D3DXERR_INVALIDDATA;
  try {
    // Declared outside the branch because the lexer reads from it through plain pointers until
    // parsing ends.
    std::vector<std::uint8_t> inflated;
    const std::uint8_t* body = data + 16;
    // Cannot wrap: ReadHeader has refused anything shorter than 16 bytes.
    std::size_t bodySize = size - 16;
    if (header.compressed) {
      const HRESULT result = InflateMszip(body, bodySize, inflated);
      if (FAILED(result)) return result;
      body = inflated.data();
      bodySize = inflated.size();
    }
    std::unique_ptr<Lexer> lexer =
        header.binary ? MakeBinaryLexer(body, bodySize, header.floatBytes) : MakeTextLexer(body, bodySize);
    Parser parser(*lexer);
    if (!parser.File(document)) {
      document.objects.clear();
      return D3DXERR_INVALIDDATA;
    }
  } catch (const std::bad_alloc&) {
    document.objects.clear();
    return E_OUTOFMEMORY;
  }
  return D3D_OK;
}

}  // namespace platform::d3dx9::xfile
