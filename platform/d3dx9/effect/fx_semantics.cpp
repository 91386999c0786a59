#include "platform/d3dx9/effect/fx_semantics.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

namespace platform::d3dx9::fx {

namespace {

constexpr int kNone = -1;
constexpr int kAnyIndex = 15;  // the highest usage index a vertex declaration names

// Where each usage may stand, and with which indices. Below shader model
// 3.0 the varyings are fixed registers (oPos, oPts, oFog, oD0-1, oT0-7 out
// of a vertex shader; v0-1 and t0-7 into a pixel shader); from 3.0 they
// are declared by usage, so any usage links, and the pixel shader also
// reads its face and position registers. A 2.0 pixel shader may still
// take POSITION: effects hand it the vertex shader's output struct whole,
// and the position in it is dropped, as Direct3D's compiler drops it.
struct UsageRule {
  std::string_view usage;
  int vertexInput;        // highest index, or kNone
  int vertexOutputBelow3;
  int pixelInputBelow3;
  int varying3;           // vertex outputs and pixel inputs of 3.0
  int pixelInput3Only;    // registers only a 3.0 pixel shader reads
};

constexpr UsageRule kUsages[] = {
    // usage           vs in      vs out <3  ps in <3   3.0 varying pixel 3.0 only
    {"POSITION",       kAnyIndex, 0,         0,         kAnyIndex,  kNone},
    {"POSITIONT",      kAnyIndex, kNone,     kNone,     kAnyIndex,  kNone},
    {"BLENDWEIGHT",    kAnyIndex, kNone,     kNone,     kAnyIndex,  kNone},
    {"BLENDINDICES",   kAnyIndex, kNone,     kNone,     kAnyIndex,  kNone},
    {"NORMAL",         kAnyIndex, kNone,     kNone,     kAnyIndex,  kNone},
    {"PSIZE",          kAnyIndex, 0,         kNone,     kAnyIndex,  kNone},
    {"TEXCOORD",       kAnyIndex, 7,         7,         kAnyIndex,  kNone},
    {"TANGENT",        kAnyIndex, kNone,     kNone,     kAnyIndex,  kNone},
    {"BINORMAL",       kAnyIndex, kNone,     kNone,     kAnyIndex,  kNone},
    {"TESSFACTOR",     kAnyIndex, kNone,     kNone,     kAnyIndex,  kNone},
    {"COLOR",          kAnyIndex, 1,         1,         kAnyIndex,  kNone},
    {"FOG",            kAnyIndex, 0,         kNone,     kAnyIndex,  kNone},
    {"DEPTH",          kAnyIndex, kNone,     kNone,     kAnyIndex,  kNone},
    {"SAMPLE",         kAnyIndex, kNone,     kNone,     kAnyIndex,  kNone},
    {"VFACE",          kNone,     kNone,     kNone,     kNone,      0},
    {"VPOS",           kNone,     kNone,     kNone,     kNone,      0},
};

enum class Direction { Input, Output };

// The highest index `rule` allows for this stage, direction and model.
int HighestIndex(const UsageRule& rule, bool vertex, Direction direction, bool model3) {
  if (vertex && direction == Direction::Input) return rule.vertexInput;
  if (!model3) return vertex ? rule.vertexOutputBelow3 : rule.pixelInputBelow3;
  return vertex ? rule.varying3 : std::max(rule.varying3, rule.pixelInput3Only);
}

// A semantic is a usage (any case) and an optional decimal index.
bool Allowed(std::string_view semantic, bool vertex, Direction direction, bool model3) {
  std::string upper(semantic);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const UsageRule& rule : kUsages) {
    if (upper.compare(0, rule.usage.size(), rule.usage) != 0) continue;
    const std::string_view digits = std::string_view(upper).substr(rule.usage.size());
    if (digits.size() > 2) continue;
    bool numeric = true;
    for (char c : digits) numeric = numeric && std::isdigit(static_cast<unsigned char>(c));
    if (!numeric) continue;  // POSITIONT is not POSITION with an index
    const int index = digits.empty() ? 0 : std::stoi(std::string(digits));
    return index <= HighestIndex(rule, vertex, direction, model3);
  }
  return false;
}

class Checker {
 public:
  Checker(const Syntax& syntax, const Profile& profile, Messages& messages)
      : syntax_(syntax), profile_(profile), messages_(messages), model3_((profile.version & 0xFF00) >= 0x0300) {}

  void Check(const std::string& semantic, const SourcePoint& at, int structIndex, Direction direction) {
    // A pixel shader's outputs are its colour and depth registers.
    if (!profile_.vertex && direction == Direction::Output) return;
    if (structIndex >= 0 && semantic.empty()) {
      for (const Member& m : syntax_.structs[structIndex].members)
        Check(m.semantic, m.at, m.type.cls == D3DXPC_STRUCT ? m.type.structIndex : -1, direction);
      return;
    }
    if (semantic.empty() || Allowed(semantic, profile_.vertex, direction, model3_)) return;
    messages_.Error(at, MessageCode::InvalidSemantic,
                    "invalid " + std::string(profile_.name) + (direction == Direction::Input ? " input" : " output") +
                        " semantic '" + semantic + "'");
    ok_ = false;
  }
  bool Ok() const { return ok_; }

 private:
  const Syntax& syntax_;
  const Profile& profile_;
  Messages& messages_;
  const bool model3_;
  bool ok_ = true;
};

}  // namespace

bool CheckSemantics(const Syntax& syntax, const Function& entry, const Profile& profile, Messages& messages) {
  Checker checker(syntax, profile, messages);
  for (const FunctionParameter& p : entry.parameters) {
    if (p.uniform) continue;  // a constant, not a varying
    if (p.in) checker.Check(p.semantic, p.at, p.structIndex, Direction::Input);
    if (p.out) checker.Check(p.semantic, p.at, p.structIndex, Direction::Output);
  }
  checker.Check(entry.returnSemantic, entry.returnSemanticAt, entry.returnStruct, Direction::Output);
  return checker.Ok();
}

}  // namespace platform::d3dx9::fx
