// Parameter and annotation values of an effect: a tree of nodes (struct
// members and array elements are nodes of their own, each with its handle)
// over one value holder per top-level parameter or annotation.
//
// Numbers are kept as D3DX hands them out with GetValue: one 32-bit word
// per component (BOOL, INT or float), matrices row by row, struct members
// and array elements one after another.
#pragma once

#include <d3d9.h>
#include <d3dx9shader.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3dx9/effect/fx_syntax.h"

namespace platform::d3dx9::fx {

struct ValueHolder {
  std::vector<std::uint32_t> words;
  std::vector<std::string> strings;
  std::vector<IDirect3DBaseTexture9*> textures;  // referenced while held
  std::uint64_t version = 1;                     // bumped by every change
};

struct Node {
  std::string name;
  std::string path;  // "light.color", "bones[3]"
  std::string semantic;
  Type type;
  UINT elements = 0;  // of an array node; its element nodes have 0
  D3DXPARAMETER_CLASS cls = D3DXPC_SCALAR;
  int holder = -1;
  UINT firstWord = 0;    // numbers: into holder.words
  UINT wordCount = 0;
  UINT firstObject = 0;  // strings and textures: into holder.strings / textures
  UINT objectCount = 0;
  std::vector<int> children;     // struct members or array elements
  std::vector<int> annotations;  // nodes
  DWORD flags = 0;
  int parameter = -1;  // the top-level parameter (Syntax index); -1 inside annotations
  bool rowMajor = false;
};

struct ValueTree {
  std::vector<Node> nodes;
  std::vector<ValueHolder> holders;
  std::vector<int> topLevel;  // parameter nodes, in declaration order
};

// Builds the nodes of a top-level parameter (or annotation) with its own
// holder and its initial value; returns the node index.
int AddValue(const Syntax& syntax, ValueTree& tree, const std::string& name, const std::string& semantic,
             const Type& type, UINT elements, const Literal* initial, bool defaultRowMajor, int parameter);

// The component type of the words of `node`.
D3DXPARAMETER_TYPE ComponentType(const Node& node);

// Number conversions between callers' arrays and a node's words. `count`
// components are read or written, at most the node's; false for nodes that
// hold no numbers.
bool WriteNumbers(ValueTree& tree, const Node& node, const float* values, UINT count);
bool WriteIntegers(ValueTree& tree, const Node& node, const INT* values, UINT count, bool asBool);
bool ReadNumbers(const ValueTree& tree, const Node& node, float* values, UINT count);
bool ReadIntegers(const ValueTree& tree, const Node& node, INT* values, UINT count, bool asBool);

// The float4 registers of a parameter's value in the layout the constant
// table gives it (rows or columns of matrices, one register per scalar or
// vector, per struct member and per array element). Writes `registers` * 4.
void RegisterImage(const Syntax& syntax, const ValueTree& tree, const Node& node, float* out, UINT registers);

}  // namespace platform::d3dx9::fx
