/*
 * Stores the values of effect parameters and annotations as flat 32-bit words and converts them to
 * and from callers' numbers and shader registers. AddValue opens a holder, lets Builder lay a tree
 * of nodes over it, then sizes the holder and fills in the initial value. Each node covers one
 * contiguous range of its holder's words, and the readers, writers and RegisterImage walk its
 * leaves in the order Builder handed those ranges out.
 */
#include "platform/d3dx9/effect/fx_values.h"

#include <cmath>
#include <cstring>

#include "platform/d3dx9/effect/fx_numbers.h"

namespace platform::d3dx9::fx {

namespace {

std::uint32_t FloatBits(float f) {
  std::uint32_t bits;
  std::memcpy(&bits, &f, 4);
  return bits;
}

float BitsFloat(std::uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

// A word of the component type from a number.
std::uint32_t FromDouble(D3DXPARAMETER_TYPE type, double v) {
  if (type == D3DXPT_BOOL) return v != 0 ? 1u : 0u;
  if (type == D3DXPT_INT) return static_cast<std::uint32_t>(SaturateToInt32(v));
  return FloatBits(NarrowToFloat(v));
}

float ToFloat(D3DXPARAMETER_TYPE type, std::uint32_t word) {
  if (type == D3DXPT_BOOL) return word ? 1.0f : 0.0f;
  // An INT word is read back as signed, so 0xFFFFFFFF gives -1.0. Beyond 2^24 a float cannot hold
  // every integer: 16777217 gives 16777216.
  if (type == D3DXPT_INT) return static_cast<float>(static_cast<std::int32_t>(word));
  return BitsFloat(word);
}

struct Builder {
  const Syntax& syntax;
  ValueTree& tree;
  bool defaultRowMajor;
  int holder;
  int parameter;
  // Running totals over one AddValue call. A node's range is what they grew by while it and its
  // children were added.
  UINT words = 0;
  UINT objects = 0;

  int Add(const std::string& name, const std::string& path, const Type& type, UINT elements) {
    const int index = static_cast<int>(tree.nodes.size());
    tree.nodes.emplace_back();
    {
      Node& n = tree.nodes.back();
      n.name = name;
      n.path = path;
      n.type = type;
      n.elements = elements;
      n.holder = holder;
      n.parameter = parameter;
      n.cls = type.cls;
      if (type.cls == D3DXPC_MATRIX_ROWS || type.cls == D3DXPC_MATRIX_COLUMNS) {
        // Packing written on the type wins over the default. It changes only the class and the
        // register layout, not the order of the words, which stays row by row.
        n.rowMajor = type.packing == Packing::RowMajor || (type.packing == Packing::Default && defaultRowMajor);
        n.cls = n.rowMajor ? D3DXPC_MATRIX_ROWS : D3DXPC_MATRIX_COLUMNS;
      }
      n.firstWord = words;
      n.firstObject = objects;
    }
    std::vector<int> children;
    if (elements > 0) {
      // An array node takes no words itself; its elements are added as single values with elements
      // 0. For float4 w[3] they start at words 0, 4 and 8, and the array covers all 12.
      for (UINT i = 0; i < elements; ++i)
        children.push_back(Add(name, path + "[" + std::to_string(i) + "]", type, 0));
    } else if (type.cls == D3DXPC_STRUCT) {
      for (const Member& m : syntax.structs[type.structIndex].members) {
        const int child = Add(m.name, path + "." + m.name, m.type, m.elements);
        tree.nodes[child].semantic = m.semantic;
        children.push_back(child);
      }
    } else if (type.cls == D3DXPC_OBJECT) {
      ++objects;
    } else {
      words += type.rows * type.columns;
    }
    // Fetched again by index: the recursive calls append to tree.nodes and may have moved it,
    // which would leave an earlier reference dangling.
    Node& n = tree.nodes[index];
    n.children = std::move(children);
    n.wordCount = words - n.firstWord;
    n.objectCount = objects - n.firstObject;
    return index;
  }
};

// Walks the leaves (scalars, vectors, matrices) of a node in order.
template <typename Visit>
void ForEachLeaf(const ValueTree& tree, const Node& node, Visit&& visit) {
  if (node.children.empty()) {
    visit(node);
    return;
  }
  for (int child : node.children) ForEachLeaf(tree, tree.nodes[child], visit);
}

}  // namespace

D3DXPARAMETER_TYPE ComponentType(const Node& node) { return node.type.type; }

int AddValue(const Syntax& syntax, ValueTree& tree, const std::string& name, const std::string& semantic,
             const Type& type, UINT elements, const Literal* initial, bool defaultRowMajor, int parameter) {
  const int holder = static_cast<int>(tree.holders.size());
  tree.holders.emplace_back();
  Builder builder{syntax, tree, defaultRowMajor, holder, parameter};
  const int node = builder.Add(name, name, type, elements);
  tree.nodes[node].semantic = semantic;
  ValueHolder& h = tree.holders[holder];
  // The sizes are known only once the whole tree is laid out. Words start at zero, so components
  // without an initial number read as 0 or false.
  h.words.assign(builder.words, 0);
  h.strings.assign(builder.objects, std::string());
  h.textures.assign(builder.objects, nullptr);
  if (initial && initial->isString && !h.strings.empty()) h.strings[0] = initial->string;
  if (initial && !initial->isString) {
    // Initial numbers follow the value's own order; each leaf converts them
    // to its component type.
    size_t next = 0;
    ForEachLeaf(tree, tree.nodes[node], [&](const Node& leaf) {
      // Too few numbers leave the rest zero and surplus ones are ignored: float4 with {1, 2}
      // becomes 1, 2, 0, 0.
      for (UINT w = 0; w < leaf.wordCount && next < initial->numbers.size(); ++w)
        h.words[leaf.firstWord + w] = FromDouble(leaf.type.type, initial->numbers[next++]);
    });
  }
  return node;
}

bool WriteNumbers(ValueTree& tree, const Node& node, const float* values, UINT count) {
  if (node.wordCount == 0) return false;
  ValueHolder& h = tree.holders[node.holder];
  UINT written = 0;
  ForEachLeaf(tree, node, [&](const Node& leaf) {
    for (UINT w = 0; w < leaf.wordCount && written < count; ++w, ++written)
      h.words[leaf.firstWord + w] = FromDouble(leaf.type.type, values[written]);
  });
  // The version covers the whole holder, so writing one member or element marks the entire
  // parameter as changed, even when count is 0.
  ++h.version;
  return true;
}

bool WriteIntegers(ValueTree& tree, const Node& node, const INT* values, UINT count, bool asBool) {
  if (node.wordCount == 0) return false;
  ValueHolder& h = tree.holders[node.holder];
  UINT written = 0;
  ForEachLeaf(tree, node, [&](const Node& leaf) {
    for (UINT w = 0; w < leaf.wordCount && written < count; ++w, ++written) {
      // As bool, 7 becomes 1 whatever the component type; otherwise a double carries the INT
      // exactly.
      const double v = asBool ? (values[written] ? 1.0 : 0.0) : static_cast<double>(values[written]);
      h.words[leaf.firstWord + w] = FromDouble(leaf.type.type, v);
    }
  });
  ++h.version;
  return true;
}

bool ReadNumbers(const ValueTree& tree, const Node& node, float* values, UINT count) {
  if (node.wordCount == 0) return false;
  const ValueHolder& h = tree.holders[node.holder];
  UINT read = 0;
  ForEachLeaf(tree, node, [&](const Node& leaf) {
    for (UINT w = 0; w < leaf.wordCount && read < count; ++w, ++read)
      values[read] = ToFloat(leaf.type.type, h.words[leaf.firstWord + w]);
  });
  return true;
}

bool ReadIntegers(const ValueTree& tree, const Node& node, INT* values, UINT count, bool asBool) {
  if (node.wordCount == 0) return false;
  const ValueHolder& h = tree.holders[node.holder];
  UINT read = 0;
  ForEachLeaf(tree, node, [&](const Node& leaf) {
    for (UINT w = 0; w < leaf.wordCount && read < count; ++w, ++read) {
      const float f = ToFloat(leaf.type.type, h.words[leaf.firstWord + w]);
      values[read] = asBool ? (f != 0.0f ? TRUE : FALSE) : SaturateToInt32(f);
    }
  });
  return true;
}

void RegisterImage(const Syntax& syntax, const ValueTree& tree, const Node& node, float* out, UINT registers) {
  // Cleared first, so unused components and registers past the value are 0. The caller provides
  // room for registers * 4 floats.
  std::memset(out, 0, sizeof(float) * 4 * registers);
  const ValueHolder& h = tree.holders[node.holder];
  UINT reg = 0;
  ForEachLeaf(tree, node, [&](const Node& leaf) {
    const UINT rows = leaf.type.rows, columns = leaf.type.columns;
    auto at = [&](UINT r, UINT c) { return ToFloat(leaf.type.type, h.words[leaf.firstWord + r * columns + c]); };
    const bool matrix = leaf.cls == D3DXPC_MATRIX_ROWS || leaf.cls == D3DXPC_MATRIX_COLUMNS;
    if (!matrix) {
      if (reg < registers)
        for (UINT c = 0; c < columns; ++c) out[reg * 4 + c] = at(0, c);
      // reg counts on past the limit and only the write is skipped, so a value longer than
      // registers is cut off there.
      ++reg;
    } else if (leaf.rowMajor) {
      for (UINT r = 0; r < rows; ++r, ++reg)
        if (reg < registers)
          for (UINT c = 0; c < columns; ++c) out[reg * 4 + c] = at(r, c);
    } else {
      // Column-major: one register per column, so the stored rows are transposed. A float2x3
      // holding 0 to 5 gives (0, 3), (1, 4), (2, 5), while row-major gives (0, 1, 2), (3, 4, 5).
      for (UINT c = 0; c < columns; ++c, ++reg)
        if (reg < registers)
          for (UINT r = 0; r < rows; ++r) out[reg * 4 + r] = at(r, c);
    }
  });
  (void)syntax;
}

}  // namespace platform::d3dx9::fx
