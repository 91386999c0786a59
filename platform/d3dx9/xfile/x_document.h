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
  std::vector<XObject> objects;  // the top-level data objects
};

// Deepest nesting of data objects accepted.
constexpr int kMaxDepth = 64;

// Reads a whole .x file (header and body, any form). D3DXERR_INVALIDDATA
// for anything malformed, E_OUTOFMEMORY when memory runs out.
HRESULT ReadDocument(const std::uint8_t* data, std::size_t size, XDocument& document);

}  // namespace platform::d3dx9::xfile
