// The states a pass or a sampler_state block may assign, by the names effect
// files use for them (case-insensitive, underscores ignored), with the type
// of value each takes and the enumerator names of that type.
#pragma once

#include <d3d9.h>

#include <optional>
#include <string_view>

namespace platform::d3dx9::fx {

enum class StateKind {
  Render,        // SetRenderState(code)
  TextureStage,  // SetTextureStageState(index, code)
  Sampler,       // SetSamplerState(index, code); in sampler_state: of that sampler
  Texture,       // SetTexture(index); in sampler_state: the sampler's texture
  SamplerObject, // Sampler[i] = <sampler>: that sampler's states and texture at stage i
  VertexShader,
  PixelShader,
  Transform,     // SetTransform(code + index)
  Material,      // one member of the material (code: 0 diffuse .. 3 emissive, 4 power)
  Light,         // accepted and kept; the device has no fixed-function lights
  VertexShaderConstant,  // SetVertexShaderConstantF(index, ...), code registers (0: as many as the value has)
  PixelShaderConstant,   // SetPixelShaderConstantF(index, ...), likewise
};

// Registers: a numeric parameter or a list of numbers, four to a register.
enum class ValueType { Bool, Dword, Float, Enum, Color4, Matrix, Object, Registers };

struct EnumName {
  std::string_view name;
  DWORD value;
};

struct StateInfo {
  std::string_view name;  // as effect files spell it
  StateKind kind;
  DWORD code;
  ValueType type;
  const EnumName* names = nullptr;  // for Enum (also accepted for Dword)
  size_t nameCount = 0;
  DWORD maxIndex = 0;  // largest [index]; 0 without an index
};

// The state called `name`; `inSamplerBlock` looks up the names of a
// sampler_state block (sampler states and Texture).
const StateInfo* FindState(std::string_view name, bool inSamplerBlock);

// The value of an enumerator name of `state` (TRUE/FALSE for Bool too;
// "D3DBLEND_" style prefixes allowed).
std::optional<DWORD> FindEnumValue(const StateInfo& state, std::string_view name);

// Equal ignoring case and underscores (effect files spell states either
// way). Constant, so tables of names can be checked when they are built.
constexpr bool SameStateName(std::string_view a, std::string_view b) {
  constexpr auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  size_t i = 0, j = 0;
  for (;;) {
    while (i < a.size() && a[i] == '_') ++i;
    while (j < b.size() && b[j] == '_') ++j;
    if (i == a.size() || j == b.size()) return i == a.size() && j == b.size();
    if (fold(a[i]) != fold(b[j])) return false;
    ++i;
    ++j;
  }
}

}  // namespace platform::d3dx9::fx
