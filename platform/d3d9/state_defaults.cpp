/*
 * Answers which state numbers are valid and what value each state has by default, and maps sampler
 * numbers to dense slots. Render states come from one table, reached through an index built on
 * first use, so validity and default share a source. Texture stage and sampler states use range
 * checks and switches instead, so a state added there needs both its check and its default looked
 * at. Apart from that index, nothing here keeps state.
 */
#include "platform/d3d9/state_defaults.h"

namespace platform::d3d9 {
namespace {

// State values are DWORDs, so a float-valued state holds the bits of the float: 1.0f is stored as
// 0x3F800000, while a plain integer 1 would read back as a tiny fraction near zero.
constexpr DWORD kOneFloat = 0x3F800000;    // 1.0f
constexpr DWORD kSixtyFour = 0x42800000;   // 64.0f
// This value never leaves the file, because DefaultRenderState answers D3DRS_ZENABLE before it
// looks at the table. The entry must still exist, or IsRenderState would reject the state.
constexpr DWORD kZEnableFromSwapChain = 0xFFFFFFFE;  // placeholder: decided per device

struct RenderStateDefault {
  D3DRENDERSTATETYPE state;
  DWORD value;
};

// Every render state Direct3D 9 defines, with its default.
constexpr RenderStateDefault kRenderStates[] = {
    {D3DRS_ZENABLE, kZEnableFromSwapChain},
    {D3DRS_FILLMODE, D3DFILL_SOLID},
    {D3DRS_SHADEMODE, D3DSHADE_GOURAUD},
    {D3DRS_ZWRITEENABLE, TRUE},
    {D3DRS_ALPHATESTENABLE, FALSE},
    {D3DRS_LASTPIXEL, TRUE},
    {D3DRS_SRCBLEND, D3DBLEND_ONE},
    {D3DRS_DESTBLEND, D3DBLEND_ZERO},
    {D3DRS_CULLMODE, D3DCULL_CCW},
    {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
    {D3DRS_ALPHAREF, 0},
    {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS},
    {D3DRS_DITHERENABLE, FALSE},
    {D3DRS_ALPHABLENDENABLE, FALSE},
    {D3DRS_FOGENABLE, FALSE},
    {D3DRS_SPECULARENABLE, FALSE},
    {D3DRS_FOGCOLOR, 0},
    {D3DRS_FOGTABLEMODE, D3DFOG_NONE},
    {D3DRS_FOGSTART, 0},
    {D3DRS_FOGEND, kOneFloat},
    {D3DRS_FOGDENSITY, kOneFloat},
    {D3DRS_RANGEFOGENABLE, FALSE},
    {D3DRS_STENCILENABLE, FALSE},
    {D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP},
    {D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP},
    {D3DRS_STENCILPASS, D3DSTENCILOP_KEEP},
    {D3DRS_STENCILFUNC, D3DCMP_ALWAYS},
    {D3DRS_STENCILREF, 0},
    {D3DRS_STENCILMASK, 0xFFFFFFFF},
    {D3DRS_STENCILWRITEMASK, 0xFFFFFFFF},
    {D3DRS_TEXTUREFACTOR, 0xFFFFFFFF},
    {D3DRS_WRAP0, 0},
    {D3DRS_WRAP1, 0},
    {D3DRS_WRAP2, 0},
    {D3DRS_WRAP3, 0},
    {D3DRS_WRAP4, 0},
    {D3DRS_WRAP5, 0},
    {D3DRS_WRAP6, 0},
    {D3DRS_WRAP7, 0},
    {D3DRS_CLIPPING, TRUE},
    {D3DRS_LIGHTING, TRUE},
    {D3DRS_AMBIENT, 0},
    {D3DRS_FOGVERTEXMODE, D3DFOG_NONE},
    {D3DRS_COLORVERTEX, TRUE},
    {D3DRS_LOCALVIEWER, TRUE},
    {D3DRS_NORMALIZENORMALS, FALSE},
    {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1},
    {D3DRS_SPECULARMATERIALSOURCE, D3DMCS_COLOR2},
    {D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL},
    {D3DRS_EMISSIVEMATERIALSOURCE, D3DMCS_MATERIAL},
    {D3DRS_VERTEXBLEND, D3DVBF_DISABLE},
    {D3DRS_CLIPPLANEENABLE, 0},
    {D3DRS_POINTSIZE, kOneFloat},
    {D3DRS_POINTSIZE_MIN, kOneFloat},
    {D3DRS_POINTSPRITEENABLE, FALSE},
    {D3DRS_POINTSCALEENABLE, FALSE},
    {D3DRS_POINTSCALE_A, kOneFloat},
    {D3DRS_POINTSCALE_B, 0},
    {D3DRS_POINTSCALE_C, 0},
    {D3DRS_MULTISAMPLEANTIALIAS, TRUE},
    {D3DRS_MULTISAMPLEMASK, 0xFFFFFFFF},
    {D3DRS_PATCHEDGESTYLE, D3DPATCHEDGE_DISCRETE},
    {D3DRS_DEBUGMONITORTOKEN, D3DDMT_ENABLE},
    {D3DRS_POINTSIZE_MAX, kSixtyFour},
    {D3DRS_INDEXEDVERTEXBLENDENABLE, FALSE},
    {D3DRS_COLORWRITEENABLE, 0x0000000F},
    {D3DRS_TWEENFACTOR, 0},
    {D3DRS_BLENDOP, D3DBLENDOP_ADD},
    {D3DRS_POSITIONDEGREE, D3DDEGREE_CUBIC},
    {D3DRS_NORMALDEGREE, D3DDEGREE_LINEAR},
    {D3DRS_SCISSORTESTENABLE, FALSE},
    {D3DRS_SLOPESCALEDEPTHBIAS, 0},
    {D3DRS_ANTIALIASEDLINEENABLE, FALSE},
    {D3DRS_MINTESSELLATIONLEVEL, kOneFloat},
    {D3DRS_MAXTESSELLATIONLEVEL, kOneFloat},
    {D3DRS_ADAPTIVETESS_X, 0},
    {D3DRS_ADAPTIVETESS_Y, 0},
    {D3DRS_ADAPTIVETESS_Z, kOneFloat},
    {D3DRS_ADAPTIVETESS_W, 0},
    {D3DRS_ENABLEADAPTIVETESSELLATION, FALSE},
    {D3DRS_TWOSIDEDSTENCILMODE, FALSE},
    {D3DRS_CCW_STENCILFAIL, D3DSTENCILOP_KEEP},
    {D3DRS_CCW_STENCILZFAIL, D3DSTENCILOP_KEEP},
    {D3DRS_CCW_STENCILPASS, D3DSTENCILOP_KEEP},
    {D3DRS_CCW_STENCILFUNC, D3DCMP_ALWAYS},
    {D3DRS_COLORWRITEENABLE1, 0x0000000F},
    {D3DRS_COLORWRITEENABLE2, 0x0000000F},
    {D3DRS_COLORWRITEENABLE3, 0x0000000F},
    {D3DRS_BLENDFACTOR, 0xFFFFFFFF},
    {D3DRS_SRGBWRITEENABLE, 0},
    {D3DRS_DEPTHBIAS, 0},
    {D3DRS_WRAP8, 0},
    {D3DRS_WRAP9, 0},
    {D3DRS_WRAP10, 0},
    {D3DRS_WRAP11, 0},
    {D3DRS_WRAP12, 0},
    {D3DRS_WRAP13, 0},
    {D3DRS_WRAP14, 0},
    {D3DRS_WRAP15, 0},
    {D3DRS_SEPARATEALPHABLENDENABLE, FALSE},
    {D3DRS_SRCBLENDALPHA, D3DBLEND_ONE},
    {D3DRS_DESTBLENDALPHA, D3DBLEND_ZERO},
    {D3DRS_BLENDOPALPHA, D3DBLENDOP_ADD},
};

// Index by state number: every Set/GetRenderState asks, so no search.
struct RenderStateIndex {
  // Null marks a number that is no render state; the gaps in the enumeration stay that way.
  const RenderStateDefault* entries[kRenderStateLimit] = {};
  RenderStateIndex() {
    // The state number is used as the array index unchecked, so every state in the table must be
    // below kRenderStateLimit. If a state were listed twice, the later entry would win.
    for (const RenderStateDefault& entry : kRenderStates) entries[entry.state] = &entry;
  }
};

// Returns null for unknown numbers, including those past the end of the index. The static index is
// built once, on the first call, and the pointers it returns stay valid because the table has
// static storage.
const RenderStateDefault* FindRenderState(DWORD state) {
  static const RenderStateIndex index;
  return state < kRenderStateLimit ? index.entries[state] : nullptr;
}

}  // namespace

bool IsRenderState(DWORD state) { return FindRenderState(state) != nullptr; }

// The valid numbers are not contiguous, hence several ranges: 1 to 11, 22 to 24, 26 to 28, and 32
// alone. A number in a gap, such as 12 or 25, is refused.
bool IsTextureStageState(DWORD type) {
  return (type >= D3DTSS_COLOROP && type <= D3DTSS_TEXCOORDINDEX) ||
         (type >= D3DTSS_BUMPENVLSCALE && type <= D3DTSS_TEXTURETRANSFORMFLAGS) ||
         (type >= D3DTSS_COLORARG0 && type <= D3DTSS_RESULTARG) || type == D3DTSS_CONSTANT;
}

// Sampler states run without gaps from 1 to 13, so one range is enough; 0 is not a state.
bool IsSamplerState(DWORD type) { return type >= D3DSAMP_ADDRESSU && type <= D3DSAMP_DMAPOFFSET; }

// Packs the two separate ranges of sampler numbers into slots 0 to 20, so that per-sampler data
// fits a small array. For any other number it returns false and leaves the slot unwritten.
bool SamplerSlot(DWORD sampler, DWORD* slot) {
  if (sampler < 16) {
    *slot = sampler;
    return true;
  }
  // The displacement map sampler, 256, becomes slot 16, and the four vertex texture samplers, 257
  // to 260, become 17 to 20.
  if (sampler >= D3DDMAPSAMPLER && sampler <= D3DVERTEXTEXTURESAMPLER3) {
    *slot = 16 + (sampler - D3DDMAPSAMPLER);
    return true;
  }
  return false;
}

// Inverse of SamplerSlot: slot 17 gives 256 + 1 = 257, the first vertex texture sampler. The slot
// is not checked, so it should be one that SamplerSlot produced.
DWORD SamplerFromSlot(DWORD slot) { return slot < 16 ? slot : D3DDMAPSAMPLER + (slot - 16); }

// Depth testing is the one default that depends on the device: it starts on only when there is an
// automatic depth-stencil surface. This test must come before the lookup, or the placeholder would
// be returned as a value.
DWORD DefaultRenderState(D3DRENDERSTATETYPE state, bool autoDepthStencil) {
  if (state == D3DRS_ZENABLE) return autoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
  const RenderStateDefault* entry = FindRenderState(state);
  // An unknown state also gives 0, which is a genuine default for many states; use IsRenderState
  // to tell them apart.
  return entry != nullptr ? entry->value : 0;
}

DWORD DefaultTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type) {
  switch (type) {
    // Only stage 0 starts active, multiplying the texture by the current colour; the disabled
    // stage 1 ends the cascade there.
    case D3DTSS_COLOROP: return stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
    case D3DTSS_ALPHAOP: return stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
    case D3DTSS_COLORARG1:
    case D3DTSS_ALPHAARG1: return D3DTA_TEXTURE;
    case D3DTSS_COLORARG2:
    case D3DTSS_ALPHAARG2:
    case D3DTSS_COLORARG0:
    case D3DTSS_ALPHAARG0:
    case D3DTSS_RESULTARG: return D3DTA_CURRENT;
    // Each stage starts with the coordinate set of its own number, so stage 3 reads set 3.
    case D3DTSS_TEXCOORDINDEX: return stage;
    case D3DTSS_TEXTURETRANSFORMFLAGS: return D3DTTFF_DISABLE;
    // Zero suits the float-valued states here too, since all-zero bits are 0.0f. Types that are
    // not texture stage states also end up here.
    default: return 0;  // bump-map matrix, scale, offset, constant
  }
}

// The defaults are the same for every sampler, so no sampler number is needed. As with the other
// lookups, an unknown type gives 0 rather than an error.
DWORD DefaultSamplerState(D3DSAMPLERSTATETYPE type) {
  switch (type) {
    case D3DSAMP_ADDRESSU:
    case D3DSAMP_ADDRESSV:
    case D3DSAMP_ADDRESSW: return D3DTADDRESS_WRAP;
    case D3DSAMP_MAGFILTER:
    case D3DSAMP_MINFILTER: return D3DTEXF_POINT;
    case D3DSAMP_MIPFILTER: return D3DTEXF_NONE;
    case D3DSAMP_MAXANISOTROPY: return 1;
    default: return 0;  // border colour, LOD bias, max mip level, sRGB, element index, dmap offset
  }
}

}  // namespace platform::d3d9
