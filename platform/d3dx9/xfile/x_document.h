// A .x file read into a tree of data objects. The reader does not apply
// templates: a data object is its type name, its optional name, the
// numbers and strings of its members in file order, and its child objects
// and references in file order. Interpreting the members is left to the
// users of the tree (the mesh loader knows the standard templates).
#pragma once

#include <d3dx9.h>

#include <cstdint>
#include <string>
#include <vector>

namespace platform::d3dx9::xfile {

struct XObject {
  std::string type;  // empty for a reference
  std::string name;  // the object's name, or the name a reference names
  std::vector<double> numbers;
  std::vector<std::string> strings;
  std::vector<XObject> children;  // child objects and references
  bool IsReference() const { return type.empty(); }
};

struct XDocument {
  std::vector<XObject> objects;        // the top-level data objects
  std::vector<std::string> warnings;   // what was passed over, one line each
};

// Deepest nesting of data objects accepted.
constexpr int kMaxDepth = 64;

// What a document may hold, in bytes of objects, numbers and strings: a
// multiple of its body's size (a real mesh's tree is one to four times its
// text or binary body) with a floor for small files; for a compressed file
// also a multiple of the file as stored (real ones inflate three to ten
// times); and a cap for any file.
constexpr std::size_t kDocumentBytesPerBodyByte = 32;
constexpr std::size_t kDocumentBytesPerFileByte = 256;
constexpr std::size_t kDocumentBaseBytes = std::size_t{1} << 16;
constexpr std::size_t kMaxDocumentBytes = std::size_t{1} << 30;
std::size_t DocumentBudget(std::size_t bodyBytes, std::size_t fileBytes);

// Reads a whole .x file (header and body, any form). D3DXERR_INVALIDDATA
// for anything malformed, E_OUTOFMEMORY when memory runs out or the file
// would make the document outgrow its budget.
HRESULT ReadDocument(const std::uint8_t* data, std::size_t size, XDocument& document);

}  // namespace platform::d3dx9::xfile
