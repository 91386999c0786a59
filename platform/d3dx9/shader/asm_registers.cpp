/*
 * Resolves a register name to its token type and number for one shader model, and answers whether
 * a type may be written or read. FindRegister walks a constant table in order and takes the first
 * row whose prefix and remainder both fit; that row's column for the model then decides between
 * found, absent and out of range. IsWritable and IsReadable do not look at the table and depend
 * just on the type and on whether the model is a vertex one. No state is kept between calls.
 */
#include "platform/d3dx9/shader/asm_registers.h"

#include <cctype>
#include <cstdint>
#include <string>

namespace platform::d3dx9::assembly {
namespace {
using namespace platform::d3d9::tokens;

// Counts per model in the order of tokens::Model's bits: vs_1_1 vs_2_0
// vs_2_x vs_3_0 ps_1_1 ps_1_2 ps_1_3 ps_1_4 ps_2_0 ps_2_x ps_3_0.
struct Counts {
  std::uint16_t n[11];
};
struct RegisterKind {
  std::string_view prefix;  // lower case; a name is the prefix and a number, or the prefix alone
  bool numbered;
  DWORD type;
  DWORD fixedNumber;  // unnumbered names
  // One count per model; 0 means the name is known but the model lacks it, which gives NotInModel.
  Counts counts;
};

// Longer prefixes first so that "od1" is not "o" then "d1".
constexpr RegisterKind kKinds[] = {
    {"opos", false, kRastOut, kOutPosition, {{1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0}}},
    {"ofog", false, kRastOut, kOutFog, {{1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0}}},
    {"opts", false, kRastOut, kOutPointSize, {{1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0}}},
    {"odepth", false, kDepthOut, 0, {{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1}}},
    {"vpos", false, kMiscType, kMiscPosition, {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}}},
    {"vface", false, kMiscType, kMiscFace, {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}}},
    {"al", false, kLoop, 0, {{0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 1}}},
    {"od", true, kAttrOut, 0, {{2, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0}}},
    {"ot", true, kTexCrdOut, 0, {{8, 8, 8, 0, 0, 0, 0, 0, 0, 0, 0}}},
    {"oc", true, kColorOut, 0, {{0, 0, 0, 0, 0, 0, 0, 0, 4, 4, 4}}},
    {"o", true, kOutput, 0, {{0, 0, 0, 12, 0, 0, 0, 0, 0, 0, 0}}},
    {"r", true, kTemp, 0, {{12, 12, 32, 32, 2, 2, 2, 6, 12, 32, 32}}},
    {"v", true, kInput, 0, {{16, 16, 16, 16, 2, 2, 2, 2, 2, 2, 10}}},
    {"c", true, kConst, 0, {{256, 256, 256, 256, 8, 8, 8, 8, 32, 32, 224}}},
    {"a", true, kAddress, 0, {{1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0}}},
    {"t", true, kTexture, 0, {{0, 0, 0, 0, 4, 4, 4, 6, 8, 8, 0}}},
    {"s", true, kSampler, 0, {{0, 0, 0, 4, 0, 0, 0, 0, 16, 16, 16}}},
    {"i", true, kConstInt, 0, {{0, 16, 16, 16, 0, 0, 0, 0, 0, 16, 16}}},
    {"b", true, kConstBool, 0, {{0, 16, 16, 16, 0, 0, 0, 0, 0, 16, 16}}},
    {"p", true, kPredicate, 0, {{0, 0, 1, 1, 0, 0, 0, 0, 0, 1, 1}}},
    {"l", true, kLabel, 0, {{0, 16, 16, 2048, 0, 0, 0, 0, 0, 16, 2048}}},
};

// Turns the single model bit into a table column: bit 3, vs_3_0, gives column 3. A value that is
// not exactly one of the eleven bits falls back to column 0.
int ModelIndex(Models model) {
  for (int i = 0; i < 11; ++i)
    if (model == (1u << i)) return i;
  return 0;
}

}  // namespace

// `limit` is written as soon as a row matches, `out` only on Found. For "oT9" in vs_2_0 the "ot"
// row matches with number 9 and count 8, so the result is OutOfRange with a limit of 8.
RegisterLookup FindRegister(std::string_view name, Models model, RegisterName* out, DWORD* limit) {
  // Register names are short: compare in a small buffer, without the heap.
  char buffer[16];
  if (name.empty() || name.size() > sizeof buffer) return RegisterLookup::Unknown;
  for (size_t i = 0; i < name.size(); ++i) buffer[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
  const std::string_view lower(buffer, name.size());
  const int column = ModelIndex(model);
  for (const RegisterKind& kind : kKinds) {
    if (lower.substr(0, kind.prefix.size()) != kind.prefix) continue;
    const std::string_view rest = lower.substr(kind.prefix.size());
    DWORD number = kind.fixedNumber;
    bool indexable = false;
    if (!kind.numbered) {
      if (!rest.empty()) continue;
    } else if (rest.empty()) {
      if (kind.type != kConst && kind.type != kInput && kind.type != kOutput) continue;
      indexable = true;  // c[a0.x + n], v[aL + n], o[aL + n]
    } else {
      // Four digits are enough for the 2048 labels and keep the number at 9999 or below, so the
      // sum cannot overflow.
      if (rest.size() > 4 || rest.find_first_not_of("0123456789") != std::string_view::npos) continue;
      number = 0;
      for (char digit : rest) number = number * 10 + static_cast<DWORD>(digit - '0');
    }
    const DWORD count = kind.counts.n[column];
    *limit = count;
    if (count == 0) return RegisterLookup::NotInModel;
    if (kind.numbered && !indexable && number >= count) return RegisterLookup::OutOfRange;
    *out = RegisterName{kind.type, number, indexable};
    return RegisterLookup::Found;
  }
  return RegisterLookup::Unknown;
}

// Types outside the cases, such as constants, inputs and samplers, are not writable by
// instructions in either kind of shader.
bool IsWritable(DWORD type, Models model) {
  const bool vertex = IsVertexModel(model);
  switch (type) {
    case kTemp: case kPredicate: return true;
    case kAddress: return vertex;  // kTexture in pixel shaders: written by tex/texcoord only
    case kRastOut: case kAttrOut: case kOutput: return vertex;
    case kColorOut: case kDepthOut: return !vertex;
    default: return false;
  }
}

bool IsReadable(DWORD type, Models model) {
  const bool vertex = IsVertexModel(model);
  switch (type) {
    case kRastOut: case kAttrOut: case kOutput: return !vertex;  // kOutput == kTexCrdOut
    case kColorOut: case kDepthOut: return false;
    default: return true;
  }
}

}  // namespace platform::d3dx9::assembly
