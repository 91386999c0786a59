#include "platform/d3dx9/shader/spirv_registers.h"

#include <map>
#include <set>

#include "platform/d3d9/shader_container.h"

namespace platform::d3dx9 {

namespace {

enum Op : std::uint32_t {
  OpName = 5,
  OpMemberName = 6,
  OpTypeVector = 23,
  OpTypeMatrix = 24,
  OpTypeArray = 28,
  OpTypeStruct = 30,
  OpConstant = 43,
  OpVariable = 59,
  OpDecorate = 71,
  OpMemberDecorate = 72,
  OpDecorateString = 5632,
};
constexpr std::uint32_t kStorageUniformConstant = 0;
enum Decoration : std::uint32_t { Block = 2, RowMajor = 4, ArrayStride = 6, Offset = 35 };

struct Module {
  std::map<std::uint32_t, std::uint32_t> vectorSize;
  std::map<std::uint32_t, std::pair<std::uint32_t, std::uint32_t>> matrix;  // column type, columns
  std::map<std::uint32_t, std::pair<std::uint32_t, std::uint32_t>> array;   // element type, length id
  std::map<std::uint32_t, std::vector<std::uint32_t>> structMembers;
  std::map<std::uint32_t, std::uint32_t> constants;
  std::map<std::pair<std::uint32_t, std::uint32_t>, size_t> memberOffsetWord;
  std::set<std::pair<std::uint32_t, std::uint32_t>> memberRowMajor;
  std::map<std::uint32_t, size_t> arrayStrideWord;
  std::set<std::uint32_t> blocks;
};

class Layout {
 public:
  Layout(Module& module, std::vector<std::uint32_t>& words) : m_(module), words_(words) {}

  // Registers a value of `type` occupies; `rowMajor` is the SPIR-V
  // decoration of the member that holds it.
  std::uint32_t Registers(std::uint32_t type, bool rowMajor, int depth = 0) {
    if (depth > 32) return 1;
    if (auto s = m_.structMembers.find(type); s != m_.structMembers.end()) {
      Patch(type, depth + 1);
      std::uint32_t total = 0;
      for (std::uint32_t i = 0; i < s->second.size(); ++i)
        total += Registers(s->second[i], m_.memberRowMajor.count({type, i}) > 0, depth + 1);
      return total;
    }
    if (auto a = m_.array.find(type); a != m_.array.end()) {
      const std::uint32_t element = Registers(a->second.first, rowMajor, depth + 1);
      if (auto stride = m_.arrayStrideWord.find(type); stride != m_.arrayStrideWord.end())
        words_[stride->second] = 16 * element;
      const auto length = m_.constants.find(a->second.second);
      return element * (length == m_.constants.end() ? 1 : length->second);
    }
    if (auto mat = m_.matrix.find(type); mat != m_.matrix.end()) {
      // RowMajor: each row of the SPIR-V matrix (as many as the column
      // vector has components) is one register.
      if (!rowMajor) return mat->second.second;
      const auto size = m_.vectorSize.find(mat->second.first);
      return size == m_.vectorSize.end() ? 4 : size->second;
    }
    return 1;
  }

  // Struct members start on registers of their own.
  void Patch(std::uint32_t type, int depth) {
    if (!patched_.insert(type).second) return;
    const std::vector<std::uint32_t>& members = m_.structMembers[type];
    const bool block = m_.blocks.count(type) > 0;
    std::uint32_t registers = 0;
    for (std::uint32_t i = 0; i < members.size(); ++i) {
      if (!block) {
        if (auto word = m_.memberOffsetWord.find({type, i}); word != m_.memberOffsetWord.end())
          words_[word->second] = 16 * registers;
      }
      registers += Registers(members[i], m_.memberRowMajor.count({type, i}) > 0, depth + 1);
    }
  }

 private:
  Module& m_;
  std::vector<std::uint32_t>& words_;
  std::set<std::uint32_t> patched_;
};

}  // namespace

bool ApplyRegisterLayout(std::vector<std::uint32_t>& spirv) {
  if (spirv.size() < 5 || spirv[0] != 0x07230203u) return false;
  Module m;
  for (size_t i = 5; i < spirv.size();) {
    const std::uint32_t count = spirv[i] >> 16;
    const std::uint32_t op = spirv[i] & 0xFFFFu;
    if (count == 0 || i + count > spirv.size()) return false;
    const std::uint32_t* w = &spirv[i];
    switch (op) {
      case OpTypeVector:
        if (count >= 4) m.vectorSize[w[1]] = w[3];
        break;
      case OpTypeMatrix:
        if (count >= 4) m.matrix[w[1]] = {w[2], w[3]};
        break;
      case OpTypeArray:
        if (count >= 4) m.array[w[1]] = {w[2], w[3]};
        break;
      case OpTypeStruct:
        m.structMembers[w[1]] = std::vector<std::uint32_t>(w + 2, w + count);
        break;
      case OpConstant:
        if (count >= 4) m.constants[w[2]] = w[3];
        break;
      case OpDecorate:
        if (count >= 3 && w[2] == Block) m.blocks.insert(w[1]);
        if (count >= 4 && w[2] == ArrayStride) m.arrayStrideWord[w[1]] = i + 3;
        break;
      case OpMemberDecorate:
        if (count >= 5 && w[3] == Offset) m.memberOffsetWord[{w[1], w[2]}] = i + 4;
        if (count >= 4 && w[3] == RowMajor) m.memberRowMajor.insert({w[1], w[2]});
        break;
      default:
        break;
    }
    i += count;
  }
  Layout layout(m, spirv);
  for (std::uint32_t block : m.blocks) layout.Patch(block, 0);
  return true;
}

bool RemoveUnreadSamplers(std::vector<std::uint32_t>& spirv) {
  if (spirv.size() < 5 || spirv[0] != 0x07230203u) return false;
  // Every word of an instruction that is not a name or a decoration might
  // be an id: a sampler variable seen there is read (or might be) and stays.
  std::set<std::uint32_t> samplers, mentioned;
  for (size_t i = 5; i < spirv.size();) {
    const std::uint32_t count = spirv[i] >> 16;
    const std::uint32_t op = spirv[i] & 0xFFFFu;
    if (count == 0 || i + count > spirv.size()) return false;
    if (op == OpVariable && count >= 4 && spirv[i + 3] == kStorageUniformConstant) {
      samplers.insert(spirv[i + 2]);
    } else if (op != OpName && op != OpMemberName && op != OpDecorate && op != OpMemberDecorate &&
               op != OpDecorateString) {
      for (std::uint32_t w = 1; w < count; ++w) mentioned.insert(spirv[i + w]);
    }
    i += count;
  }
  std::set<std::uint32_t> unread;
  for (std::uint32_t id : samplers)
    if (!mentioned.count(id)) unread.insert(id);
  if (unread.empty()) return true;
  std::vector<std::uint32_t> kept(spirv.begin(), spirv.begin() + 5);
  for (size_t i = 5; i < spirv.size();) {
    const std::uint32_t count = spirv[i] >> 16;
    const std::uint32_t op = spirv[i] & 0xFFFFu;
    const bool names = op == OpName || op == OpDecorate || op == OpDecorateString;
    const bool drop = (names && count >= 2 && unread.count(spirv[i + 1])) ||
                      (op == OpVariable && count >= 4 && unread.count(spirv[i + 2]));
    if (!drop) kept.insert(kept.end(), spirv.begin() + i, spirv.begin() + i + count);
    i += count;
  }
  spirv = std::move(kept);
  return true;
}

std::vector<std::uint32_t> MakeShaderContainer(std::uint32_t versionToken, const std::vector<std::uint32_t>& spirv) {
  std::vector<std::uint32_t> words;
  words.reserve(spirv.size() + d3d9::kShaderContainerHeaderWords);
  words.push_back(versionToken);
  words.push_back(d3d9::kShaderContainerTag);
  words.push_back(static_cast<std::uint32_t>(spirv.size()));
  words.insert(words.end(), spirv.begin(), spirv.end());
  return words;
}

}  // namespace platform::d3dx9
