#include "fxcheck_names.h"

#include <d3d9.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <span>

namespace fxcheck {

namespace {

struct ValueName {
  std::string_view name;
  DWORD value;
};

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
  std::span<const ValueName> names = {};
  DWORD mask = 0;  // Selector: the bits that select
};

// ---------------------------------------------------------------------------
// Value names, as the effect files write them
// ---------------------------------------------------------------------------

constexpr ValueName kZBuffer[] = {{"FALSE", D3DZB_FALSE}, {"TRUE", D3DZB_TRUE}, {"USEW", D3DZB_USEW}};
constexpr ValueName kFill[] = {{"POINT", D3DFILL_POINT}, {"WIREFRAME", D3DFILL_WIREFRAME}, {"SOLID", D3DFILL_SOLID}};
constexpr ValueName kShade[] = {{"FLAT", D3DSHADE_FLAT}, {"GOURAUD", D3DSHADE_GOURAUD}, {"PHONG", D3DSHADE_PHONG}};
constexpr ValueName kCull[] = {{"NONE", D3DCULL_NONE}, {"CW", D3DCULL_CW}, {"CCW", D3DCULL_CCW}};
constexpr ValueName kCmp[] = {{"NEVER", D3DCMP_NEVER},         {"LESS", D3DCMP_LESS},
                              {"EQUAL", D3DCMP_EQUAL},         {"LESSEQUAL", D3DCMP_LESSEQUAL},
                              {"GREATER", D3DCMP_GREATER},     {"NOTEQUAL", D3DCMP_NOTEQUAL},
                              {"GREATEREQUAL", D3DCMP_GREATEREQUAL}, {"ALWAYS", D3DCMP_ALWAYS}};
constexpr ValueName kBlend[] = {{"ZERO", D3DBLEND_ZERO},
                                {"ONE", D3DBLEND_ONE},
                                {"SRCCOLOR", D3DBLEND_SRCCOLOR},
                                {"INVSRCCOLOR", D3DBLEND_INVSRCCOLOR},
                                {"SRCALPHA", D3DBLEND_SRCALPHA},
                                {"INVSRCALPHA", D3DBLEND_INVSRCALPHA},
                                {"DESTALPHA", D3DBLEND_DESTALPHA},
                                {"INVDESTALPHA", D3DBLEND_INVDESTALPHA},
                                {"DESTCOLOR", D3DBLEND_DESTCOLOR},
                                {"INVDESTCOLOR", D3DBLEND_INVDESTCOLOR},
                                {"SRCALPHASAT", D3DBLEND_SRCALPHASAT},
                                {"BOTHSRCALPHA", D3DBLEND_BOTHSRCALPHA},
                                {"BOTHINVSRCALPHA", D3DBLEND_BOTHINVSRCALPHA},
                                {"BLENDFACTOR", D3DBLEND_BLENDFACTOR},
                                {"INVBLENDFACTOR", D3DBLEND_INVBLENDFACTOR}};
constexpr ValueName kBlendOp[] = {{"ADD", D3DBLENDOP_ADD}, {"SUBTRACT", D3DBLENDOP_SUBTRACT},
                                  {"REVSUBTRACT", D3DBLENDOP_REVSUBTRACT}, {"MIN", D3DBLENDOP_MIN},
                                  {"MAX", D3DBLENDOP_MAX}};
constexpr ValueName kStencilOp[] = {{"KEEP", D3DSTENCILOP_KEEP},       {"ZERO", D3DSTENCILOP_ZERO},
                                    {"REPLACE", D3DSTENCILOP_REPLACE}, {"INCRSAT", D3DSTENCILOP_INCRSAT},
                                    {"DECRSAT", D3DSTENCILOP_DECRSAT}, {"INVERT", D3DSTENCILOP_INVERT},
                                    {"INCR", D3DSTENCILOP_INCR},       {"DECR", D3DSTENCILOP_DECR}};
constexpr ValueName kFog[] = {{"NONE", D3DFOG_NONE}, {"EXP", D3DFOG_EXP}, {"EXP2", D3DFOG_EXP2},
                              {"LINEAR", D3DFOG_LINEAR}};
constexpr ValueName kMaterialSource[] = {{"MATERIAL", D3DMCS_MATERIAL}, {"COLOR1", D3DMCS_COLOR1},
                                         {"COLOR2", D3DMCS_COLOR2}};
constexpr ValueName kVertexBlend[] = {{"DISABLE", D3DVBF_DISABLE},   {"1WEIGHTS", D3DVBF_1WEIGHTS},
                                      {"2WEIGHTS", D3DVBF_2WEIGHTS}, {"3WEIGHTS", D3DVBF_3WEIGHTS},
                                      {"TWEENING", D3DVBF_TWEENING}, {"0WEIGHTS", D3DVBF_0WEIGHTS}};
constexpr ValueName kColorWrite[] = {{"RED", D3DCOLORWRITEENABLE_RED}, {"GREEN", D3DCOLORWRITEENABLE_GREEN},
                                     {"BLUE", D3DCOLORWRITEENABLE_BLUE}, {"ALPHA", D3DCOLORWRITEENABLE_ALPHA}};
constexpr ValueName kPatchEdge[] = {{"DISCRETE", D3DPATCHEDGE_DISCRETE}, {"CONTINUOUS", D3DPATCHEDGE_CONTINUOUS}};
constexpr ValueName kLightType[] = {{"POINT", D3DLIGHT_POINT}, {"SPOT", D3DLIGHT_SPOT},
                                    {"DIRECTIONAL", D3DLIGHT_DIRECTIONAL}};
constexpr ValueName kWrap[] = {{"U", D3DWRAP_U}, {"V", D3DWRAP_V}, {"W", D3DWRAP_W}};
constexpr ValueName kTextureOp[] = {{"DISABLE", D3DTOP_DISABLE},
                                    {"SELECTARG1", D3DTOP_SELECTARG1},
                                    {"SELECTARG2", D3DTOP_SELECTARG2},
                                    {"MODULATE", D3DTOP_MODULATE},
                                    {"MODULATE2X", D3DTOP_MODULATE2X},
                                    {"MODULATE4X", D3DTOP_MODULATE4X},
                                    {"ADD", D3DTOP_ADD},
                                    {"ADDSIGNED", D3DTOP_ADDSIGNED},
                                    {"ADDSIGNED2X", D3DTOP_ADDSIGNED2X},
                                    {"SUBTRACT", D3DTOP_SUBTRACT},
                                    {"ADDSMOOTH", D3DTOP_ADDSMOOTH},
                                    {"BLENDDIFFUSEALPHA", D3DTOP_BLENDDIFFUSEALPHA},
                                    {"BLENDTEXTUREALPHA", D3DTOP_BLENDTEXTUREALPHA},
                                    {"BLENDFACTORALPHA", D3DTOP_BLENDFACTORALPHA},
                                    {"BLENDTEXTUREALPHAPM", D3DTOP_BLENDTEXTUREALPHAPM},
                                    {"BLENDCURRENTALPHA", D3DTOP_BLENDCURRENTALPHA},
                                    {"PREMODULATE", D3DTOP_PREMODULATE},
                                    {"MODULATEALPHA_ADDCOLOR", D3DTOP_MODULATEALPHA_ADDCOLOR},
                                    {"MODULATECOLOR_ADDALPHA", D3DTOP_MODULATECOLOR_ADDALPHA},
                                    {"MODULATEINVALPHA_ADDCOLOR", D3DTOP_MODULATEINVALPHA_ADDCOLOR},
                                    {"MODULATEINVCOLOR_ADDALPHA", D3DTOP_MODULATEINVCOLOR_ADDALPHA},
                                    {"BUMPENVMAP", D3DTOP_BUMPENVMAP},
                                    {"BUMPENVMAPLUMINANCE", D3DTOP_BUMPENVMAPLUMINANCE},
                                    {"DOTPRODUCT3", D3DTOP_DOTPRODUCT3},
                                    {"MULTIPLYADD", D3DTOP_MULTIPLYADD},
                                    {"LERP", D3DTOP_LERP}};
// An argument selects one register (the low bits) and may take modifiers.
constexpr ValueName kTextureArg[] = {{"DIFFUSE", D3DTA_DIFFUSE},       {"CURRENT", D3DTA_CURRENT},
                                     {"TEXTURE", D3DTA_TEXTURE},       {"TFACTOR", D3DTA_TFACTOR},
                                     {"SPECULAR", D3DTA_SPECULAR},     {"TEMP", D3DTA_TEMP},
                                     {"CONSTANT", D3DTA_CONSTANT},     {"COMPLEMENT", D3DTA_COMPLEMENT},
                                     {"ALPHAREPLICATE", D3DTA_ALPHAREPLICATE}};
constexpr ValueName kTransformFlags[] = {{"DISABLE", D3DTTFF_DISABLE}, {"COUNT1", D3DTTFF_COUNT1},
                                         {"COUNT2", D3DTTFF_COUNT2},   {"COUNT3", D3DTTFF_COUNT3},
                                         {"COUNT4", D3DTTFF_COUNT4},   {"PROJECTED", D3DTTFF_PROJECTED}};
constexpr ValueName kAddress[] = {{"WRAP", D3DTADDRESS_WRAP},     {"MIRROR", D3DTADDRESS_MIRROR},
                                  {"CLAMP", D3DTADDRESS_CLAMP},   {"BORDER", D3DTADDRESS_BORDER},
                                  {"MIRRORONCE", D3DTADDRESS_MIRRORONCE}};
constexpr ValueName kFilter[] = {{"NONE", D3DTEXF_NONE},          {"POINT", D3DTEXF_POINT},
                                 {"LINEAR", D3DTEXF_LINEAR},      {"ANISOTROPIC", D3DTEXF_ANISOTROPIC},
                                 {"PYRAMIDALQUAD", D3DTEXF_PYRAMIDALQUAD}, {"GAUSSIANQUAD", D3DTEXF_GAUSSIANQUAD}};

// ---------------------------------------------------------------------------
// The states whose values have names; every other state prints its number
// ---------------------------------------------------------------------------

using S = Shown;

constexpr StateShown kStates[] = {
    // Render states.
    {"ZEnable", S::Enum, kZBuffer},
    {"FillMode", S::Enum, kFill},
    {"ShadeMode", S::Enum, kShade},
    {"CullMode", S::Enum, kCull},
    {"ZFunc", S::Enum, kCmp},
    {"AlphaFunc", S::Enum, kCmp},
    {"StencilFunc", S::Enum, kCmp},
    {"CCW_StencilFunc", S::Enum, kCmp},
    {"SrcBlend", S::Enum, kBlend},
    {"DestBlend", S::Enum, kBlend},
    {"SrcBlendAlpha", S::Enum, kBlend},
    {"DestBlendAlpha", S::Enum, kBlend},
    {"BlendOp", S::Enum, kBlendOp},
    {"BlendOpAlpha", S::Enum, kBlendOp},
    {"StencilFail", S::Enum, kStencilOp},
    {"StencilZFail", S::Enum, kStencilOp},
    {"StencilPass", S::Enum, kStencilOp},
    {"CCW_StencilFail", S::Enum, kStencilOp},
    {"CCW_StencilZFail", S::Enum, kStencilOp},
    {"CCW_StencilPass", S::Enum, kStencilOp},
    {"FogTableMode", S::Enum, kFog},
    {"FogVertexMode", S::Enum, kFog},
    {"DiffuseMaterialSource", S::Enum, kMaterialSource},
    {"SpecularMaterialSource", S::Enum, kMaterialSource},
    {"AmbientMaterialSource", S::Enum, kMaterialSource},
    {"EmissiveMaterialSource", S::Enum, kMaterialSource},
    {"VertexBlend", S::Enum, kVertexBlend},
    {"PatchEdgeStyle", S::Enum, kPatchEdge},
    {"ColorWriteEnable", S::Flags, kColorWrite},
    {"ColorWriteEnable1", S::Flags, kColorWrite},
    {"ColorWriteEnable2", S::Flags, kColorWrite},
    {"ColorWriteEnable3", S::Flags, kColorWrite},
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
    {"ColorOp", S::Enum, kTextureOp},
    {"AlphaOp", S::Enum, kTextureOp},
    {"ColorArg0", S::Selector, kTextureArg, D3DTA_SELECTMASK},
    {"ColorArg1", S::Selector, kTextureArg, D3DTA_SELECTMASK},
    {"ColorArg2", S::Selector, kTextureArg, D3DTA_SELECTMASK},
    {"AlphaArg0", S::Selector, kTextureArg, D3DTA_SELECTMASK},
    {"AlphaArg1", S::Selector, kTextureArg, D3DTA_SELECTMASK},
    {"AlphaArg2", S::Selector, kTextureArg, D3DTA_SELECTMASK},
    {"ResultArg", S::Selector, kTextureArg, D3DTA_SELECTMASK},
    {"TextureTransformFlags", S::Selector, kTransformFlags, 0xFF},
    // Sampler states.
    {"AddressU", S::Enum, kAddress},
    {"AddressV", S::Enum, kAddress},
    {"AddressW", S::Enum, kAddress},
    {"MagFilter", S::Enum, kFilter},
    {"MinFilter", S::Enum, kFilter},
    {"MipFilter", S::Enum, kFilter},
    {"BorderColor", S::Hex},
    {"SRGBTexture", S::Bool},
    // Lights.
    {"LightType", S::Enum, kLightType},
    {"LightEnable", S::Bool},
};

// ---------------------------------------------------------------------------
// The checks on the tables, at compile time
// ---------------------------------------------------------------------------

constexpr char Fold(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Effect files spell states in any case, with or without underscores.
constexpr bool SameName(std::string_view a, std::string_view b) {
  size_t i = 0, j = 0;
  for (;;) {
    while (i < a.size() && a[i] == '_') ++i;
    while (j < b.size() && b[j] == '_') ++j;
    if (i == a.size() || j == b.size()) return i == a.size() && j == b.size();
    if (Fold(a[i]) != Fold(b[j])) return false;
    ++i;
    ++j;
  }
}

// A value prints one way only: no two names of a table share a value; a
// flag is one bit; a selector's modifiers lie above its mask.
constexpr bool NamesAreSound(const StateShown& s) {
  const bool needsNames = s.shown == S::Enum || s.shown == S::Flags || s.shown == S::Selector;
  if (needsNames == s.names.empty()) return false;
  for (size_t i = 0; i < s.names.size(); ++i) {
    const DWORD v = s.names[i].value;
    for (size_t j = i + 1; j < s.names.size(); ++j)
      if (s.names[j].value == v) return false;
    if (s.shown == S::Flags && (v == 0 || (v & (v - 1)) != 0)) return false;
    if (s.shown == S::Selector && v > s.mask && (v & s.mask) != 0) return false;
  }
  return true;
}

constexpr bool StatesAreSound() {
  for (size_t i = 0; i < std::size(kStates); ++i) {
    if (!NamesAreSound(kStates[i])) return false;
    for (size_t j = i + 1; j < std::size(kStates); ++j)
      if (SameName(kStates[i].state, kStates[j].state)) return false;
  }
  return true;
}
static_assert(StatesAreSound(), "a state listed twice, or a value table that names a value twice");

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
  switch (s.shown) {
    case S::Enum:
      if (const ValueName* n = Named(s.names, v)) return std::string(n->name);
      return "";
    case S::Flags:
      return v == 0 ? "0" : FlagNames(s.names, v);
    case S::Selector: {
      const ValueName* selected = Named(s.names, v & s.mask);
      if (selected == nullptr) return "";
      const DWORD modifiers = v & ~s.mask;
      if (modifiers == 0) return std::string(selected->name);
      const std::string flags = FlagNames(s.names, modifiers);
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
    if (!SameName(s.state, state)) continue;
    const std::string name = Shown(s, static_cast<DWORD>(value));
    return name.empty() ? Number(value) : name;
  }
  return Number(value);
}

}  // namespace fxcheck
