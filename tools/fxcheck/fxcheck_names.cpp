#include "fxcheck_names.h"

#include <d3d9.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <span>

#include "platform/d3dx9/effect/fx_states.h"

namespace fxcheck {

namespace {

// The compiler's own table of names (fx_states): what fxcheck prints is
// what an effect file may write back.
using platform::d3dx9::fx::EnumName;
using platform::d3dx9::fx::SameStateName;
using ValueName = EnumName;

// How a state's DWORD reads best.
enum class Shown {
  Enum,      // one name of the table
  Flags,     // names of the table joined by " | "
  Selector,  // one name for the bits under `mask`, flags of the table above it
  Bool,      // TRUE / FALSE
  Hex,       // colours and masks
};

struct StateShown {
  std::string_view state;
  Shown shown;
  std::span<const ValueName> names = {};  // empty: the compiler's names of the state
  DWORD mask = 0;                         // Selector: the bits that select
};

// ---------------------------------------------------------------------------
// Value names of states the compiler reads as plain numbers
// ---------------------------------------------------------------------------
// Every other state's names are the compiler's (fx_states), looked up by the
// state's name.

constexpr ValueName kWrap[] = {{"U", D3DWRAP_U}, {"V", D3DWRAP_V}, {"W", D3DWRAP_W}};
constexpr ValueName kPatchEdge[] = {{"DISCRETE", D3DPATCHEDGE_DISCRETE}, {"CONTINUOUS", D3DPATCHEDGE_CONTINUOUS}};
constexpr ValueName kLightType[] = {{"POINT", D3DLIGHT_POINT}, {"SPOT", D3DLIGHT_SPOT},
                                    {"DIRECTIONAL", D3DLIGHT_DIRECTIONAL}};

// ---------------------------------------------------------------------------
// The states whose values have names; every other state prints its number
// ---------------------------------------------------------------------------

using S = Shown;

constexpr StateShown kStates[] = {
    // Render states.
    {"ZEnable", S::Enum},
    {"FillMode", S::Enum},
    {"ShadeMode", S::Enum},
    {"CullMode", S::Enum},
    {"ZFunc", S::Enum},
    {"AlphaFunc", S::Enum},
    {"StencilFunc", S::Enum},
    {"CCW_StencilFunc", S::Enum},
    {"SrcBlend", S::Enum},
    {"DestBlend", S::Enum},
    {"SrcBlendAlpha", S::Enum},
    {"DestBlendAlpha", S::Enum},
    {"BlendOp", S::Enum},
    {"BlendOpAlpha", S::Enum},
    {"StencilFail", S::Enum},
    {"StencilZFail", S::Enum},
    {"StencilPass", S::Enum},
    {"CCW_StencilFail", S::Enum},
    {"CCW_StencilZFail", S::Enum},
    {"CCW_StencilPass", S::Enum},
    {"FogTableMode", S::Enum},
    {"FogVertexMode", S::Enum},
    {"DiffuseMaterialSource", S::Enum},
    {"SpecularMaterialSource", S::Enum},
    {"AmbientMaterialSource", S::Enum},
    {"EmissiveMaterialSource", S::Enum},
    {"VertexBlend", S::Enum},
    {"PatchEdgeStyle", S::Enum, kPatchEdge},
    {"ColorWriteEnable", S::Flags},
    {"ColorWriteEnable1", S::Flags},
    {"ColorWriteEnable2", S::Flags},
    {"ColorWriteEnable3", S::Flags},
    {"Wrap0", S::Flags, kWrap},
    {"Wrap1", S::Flags, kWrap},
    {"Wrap2", S::Flags, kWrap},
    {"Wrap3", S::Flags, kWrap},
    {"Wrap4", S::Flags, kWrap},
    {"Wrap5", S::Flags, kWrap},
    {"Wrap6", S::Flags, kWrap},
    {"Wrap7", S::Flags, kWrap},
    {"Wrap8", S::Flags, kWrap},
    {"Wrap9", S::Flags, kWrap},
    {"Wrap10", S::Flags, kWrap},
    {"Wrap11", S::Flags, kWrap},
    {"Wrap12", S::Flags, kWrap},
    {"Wrap13", S::Flags, kWrap},
    {"Wrap14", S::Flags, kWrap},
    {"Wrap15", S::Flags, kWrap},
    {"ZWriteEnable", S::Bool},
    {"AlphaTestEnable", S::Bool},
    {"LastPixel", S::Bool},
    {"DitherEnable", S::Bool},
    {"AlphaBlendEnable", S::Bool},
    {"FogEnable", S::Bool},
    {"SpecularEnable", S::Bool},
    {"RangeFogEnable", S::Bool},
    {"StencilEnable", S::Bool},
    {"Clipping", S::Bool},
    {"Lighting", S::Bool},
    {"ColorVertex", S::Bool},
    {"LocalViewer", S::Bool},
    {"NormalizeNormals", S::Bool},
    {"PointSpriteEnable", S::Bool},
    {"PointScaleEnable", S::Bool},
    {"MultiSampleAntialias", S::Bool},
    {"IndexedVertexBlendEnable", S::Bool},
    {"ScissorTestEnable", S::Bool},
    {"AntialiasedLineEnable", S::Bool},
    {"EnableAdaptiveTessellation", S::Bool},
    {"TwoSidedStencilMode", S::Bool},
    {"SRGBWriteEnable", S::Bool},
    {"SeparateAlphaBlendEnable", S::Bool},
    {"FogColor", S::Hex},
    {"Ambient", S::Hex},
    {"TextureFactor", S::Hex},
    {"BlendFactor", S::Hex},
    {"StencilMask", S::Hex},
    {"StencilWriteMask", S::Hex},
    {"MultiSampleMask", S::Hex},
    // Texture stage states.
    {"ColorOp", S::Enum},
    {"AlphaOp", S::Enum},
    {"ColorArg0", S::Selector, {}, D3DTA_SELECTMASK},
    {"ColorArg1", S::Selector, {}, D3DTA_SELECTMASK},
    {"ColorArg2", S::Selector, {}, D3DTA_SELECTMASK},
    {"AlphaArg0", S::Selector, {}, D3DTA_SELECTMASK},
    {"AlphaArg1", S::Selector, {}, D3DTA_SELECTMASK},
    {"AlphaArg2", S::Selector, {}, D3DTA_SELECTMASK},
    {"ResultArg", S::Selector, {}, D3DTA_SELECTMASK},
    {"TextureTransformFlags", S::Selector, {}, 0xFF},
    // Sampler states.
    {"AddressU", S::Enum},
    {"AddressV", S::Enum},
    {"AddressW", S::Enum},
    {"MagFilter", S::Enum},
    {"MinFilter", S::Enum},
    {"MipFilter", S::Enum},
    {"BorderColor", S::Hex},
    {"SRGBTexture", S::Bool},
    // Lights.
    {"LightType", S::Enum, kLightType},
    {"LightEnable", S::Bool},
};

// ---------------------------------------------------------------------------
// The checks on the tables, at compile time
// ---------------------------------------------------------------------------

constexpr bool NeedsNames(Shown shown) { return shown == S::Enum || shown == S::Flags || shown == S::Selector; }

// A value prints one way only: no two names of a table share a value; a
// flag is one bit; a selector's modifiers lie above its mask.
constexpr bool NamesAreSound(const StateShown& s, std::span<const ValueName> names) {
  if (NeedsNames(s.shown) == names.empty()) return false;
  for (size_t i = 0; i < names.size(); ++i) {
    const DWORD v = names[i].value;
    for (size_t j = i + 1; j < names.size(); ++j)
      if (names[j].value == v) return false;
    if (s.shown == S::Flags && (v == 0 || (v & (v - 1)) != 0)) return false;
    if (s.shown == S::Selector && v > s.mask && (v & s.mask) != 0) return false;
  }
  return true;
}

// The tables of this file are checked here; the compiler's, when a state
// first looks its names up (NamesOf).
constexpr bool StatesAreSound() {
  for (size_t i = 0; i < std::size(kStates); ++i) {
    if (!kStates[i].names.empty() && !NamesAreSound(kStates[i], kStates[i].names)) return false;
    for (size_t j = i + 1; j < std::size(kStates); ++j)
      if (SameStateName(kStates[i].state, kStates[j].state)) return false;
  }
  return true;
}
static_assert(StatesAreSound(), "a state listed twice, or a value table that names a value twice");

// The names a state's values print with: this file's table, else the
// compiler's for that state (pass, then sampler states). Names that could
// print a value two ways are not used: the value prints as its number.
std::span<const ValueName> NamesOf(const StateShown& s) {
  if (!NeedsNames(s.shown) || !s.names.empty()) return s.names;
  using platform::d3dx9::fx::FindState;
  const platform::d3dx9::fx::StateInfo* info = FindState(s.state, false);
  if (info == nullptr || info->names == nullptr) info = FindState(s.state, true);
  if (info == nullptr || info->names == nullptr) return {};
  const std::span<const ValueName> names(info->names, info->nameCount);
  return NamesAreSound(s, names) ? names : std::span<const ValueName>{};
}

// ---------------------------------------------------------------------------
// Printing
// ---------------------------------------------------------------------------

std::string Number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

std::string Hex(DWORD v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(v));
  return text;
}

const ValueName* Named(std::span<const ValueName> names, DWORD value) {
  for (const ValueName& n : names)
    if (n.value == value) return &n;
  return nullptr;
}

// `bits` as names joined by " | ", or nothing when a bit has no name.
std::string FlagNames(std::span<const ValueName> names, DWORD bits) {
  std::string text;
  for (const ValueName& n : names) {
    if (n.value == 0 || (bits & n.value) != n.value) continue;
    text += (text.empty() ? "" : " | ") + std::string(n.name);
    bits &= ~n.value;
  }
  return bits == 0 ? text : "";
}

std::string Shown(const StateShown& s, DWORD v) {
  const std::span<const ValueName> names = NamesOf(s);
  if (NeedsNames(s.shown) && names.empty()) return "";
  switch (s.shown) {
    case S::Enum:
      if (const ValueName* n = Named(names, v)) return std::string(n->name);
      return "";
    case S::Flags:
      return v == 0 ? "0" : FlagNames(names, v);
    case S::Selector: {
      const ValueName* selected = Named(names, v & s.mask);
      if (selected == nullptr) return "";
      const DWORD modifiers = v & ~s.mask;
      if (modifiers == 0) return std::string(selected->name);
      const std::string flags = FlagNames(names, modifiers);
      return flags.empty() ? "" : std::string(selected->name) + " | " + flags;
    }
    case S::Bool:
      return v == 0 ? "FALSE" : v == 1 ? "TRUE" : "";
    case S::Hex:
      return Hex(v);
  }
  return "";
}

}  // namespace

std::string StateValueName(std::string_view state, double value) {
  // Only whole numbers a DWORD can hold have names.
  if (!(value >= 0 && value <= 4294967295.0) || std::floor(value) != value) return Number(value);
  for (const StateShown& s : kStates) {
    if (!SameStateName(s.state, state)) continue;
    const std::string name = Shown(s, static_cast<DWORD>(value));
    return name.empty() ? Number(value) : name;
  }
  return Number(value);
}

}  // namespace fxcheck
