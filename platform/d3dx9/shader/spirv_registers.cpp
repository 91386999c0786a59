/*
 * Edits a SPIR-V module as a flat list of words and wraps the result for the device. Sampler
 * removal walks the module twice: the first pass checks the instruction lengths and collects ids,
 * the second copies what stays. The container is then built from the finished words, since its
 * header records their count.
 */
#include "platform/d3dx9/shader/spirv_registers.h"

#include <set>

#include "platform/d3d9/shader_container.h"

namespace platform::d3dx9 {

namespace {

enum Op : std::uint32_t {
  OpName = 5,
  OpMemberName = 6,
  OpVariable = 59,
  OpDecorate = 71,
  OpMemberDecorate = 72,
  OpDecorateString = 5632,
};
constexpr std::uint32_t kStorageUniformConstant = 0;

}  // namespace

// Returns false with the module untouched when the header or an instruction length is wrong, and
// true when there was simply nothing to remove.
bool RemoveUnreadSamplers(std::vector<std::uint32_t>& spirv) {
  if (spirv.size() < 5 || spirv[0] != 0x07230203u) return false;
  // Every word of an instruction that is not a name or a decoration might
  // be an id: a sampler variable seen there is read (or might be) and stays.
  std::set<std::uint32_t> samplers, mentioned;
  for (size_t i = 5; i < spirv.size();) {
    // The first word of an instruction holds its length in words, itself included, above the
    // opcode: 0x0004003B is a four-word OpVariable.
    const std::uint32_t count = spirv[i] >> 16;
    const std::uint32_t op = spirv[i] & 0xFFFFu;
    // A zero length would keep the loop in place forever, and one past the end would read outside
    // the vector.
    if (count == 0 || i + count > spirv.size()) return false;
    // In OpVariable, word 2 is the result id and word 3 the storage class.
    if (op == OpVariable && count >= 4 && spirv[i + 3] == kStorageUniformConstant) {
      samplers.insert(spirv[i + 2]);
    } else if (op != OpName && op != OpMemberName && op != OpDecorate && op != OpMemberDecorate &&
               op != OpDecorateString) {
      // Literals are collected along with ids; a literal that happens to equal a sampler's id
      // merely keeps that sampler.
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
    // Names and decorations carry their target in word 1 and must go with the variable, or they
    // would refer to an id that is no longer defined.
    const bool drop = (names && count >= 2 && unread.count(spirv[i + 1])) ||
                      (op == OpVariable && count >= 4 && unread.count(spirv[i + 2]));
    if (!drop) kept.insert(kept.end(), spirv.begin() + i, spirv.begin() + i + count);
    i += count;
  }
  spirv = std::move(kept);
  return true;
}

// The count in the third word covers the SPIR-V only, not the header words before it.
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
