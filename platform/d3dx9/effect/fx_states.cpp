/*
 * Holds the tables that translate the state names and enumerator names of effect files into
 * Direct3D 9 numbers, and the two lookups over them. FindState picks a row by name and context,
 * and FindEnumValue then reads a value name against the enumerator table that row points to. What
 * a row's code means depends on its kind: a D3DRS number for a render state, a member number for a
 * material or light, a register count for shader constants, and a base to which the index is added
 * for a transform, so world matrix 3 is 256 + 3 = 259. The tables are constant and nothing here
 * keeps state between calls.
 */
#include "platform/d3dx9/effect/fx_states.h"

#include <cctype>
#include <iterator>

namespace platform::d3dx9::fx {

namespace {

// Expands to two initializers, filling names and nameCount of a StateInfo row together, so a
// number after it lands in maxIndex. Rows without a table must write nullptr, 0 before their
// maxIndex. The argument has to be a real array, since std::size does not accept a pointer.
#define NAMES(table) table, std::size(table)

// No row points here; FindEnumValue falls back to this table for Bool states and for states that
// have no table of their own.
constexpr EnumName kBool[] = {{"FALSE", 0}, {"TRUE", 1}};
// ZEnable has a third value, USEW, so it is an Enum and not a Bool. FALSE and TRUE must be
// repeated here because the kBool fallback is skipped for a state with its own table.
constexpr EnumName kZBuffer[] = {{"FALSE", D3DZB_FALSE}, {"TRUE", D3DZB_TRUE}, {"USEW", D3DZB_USEW}};
// The numbers start at 1, so a zero DWORD is none of these modes.
constexpr EnumName kFill[] = {{"POINT", D3DFILL_POINT}, {"WIREFRAME", D3DFILL_WIREFRAME}, {"SOLID", D3DFILL_SOLID}};
constexpr EnumName kShade[] = {{"FLAT", D3DSHADE_FLAT}, {"GOURAUD", D3DSHADE_GOURAUD}, {"PHONG", D3DSHADE_PHONG}};
// NONE is 1 here but 0 in kFog and kFilter. The same word can stand for different numbers, which
// is why a name is looked up only in the table of its own state.
constexpr EnumName kCull[] = {{"NONE", D3DCULL_NONE}, {"CW", D3DCULL_CW}, {"CCW", D3DCULL_CCW}};
// Shared by the colour and the separate alpha blend factors, source and destination, so an entry
// added here is accepted by all four states. BLENDFACTOR is a value here, while BlendFactor in
// kPassStates is a state; the two lookups never mix them.
constexpr EnumName kBlend[] = {
    {"ZERO", D3DBLEND_ZERO},           {"ONE", D3DBLEND_ONE},
    {"SRCCOLOR", D3DBLEND_SRCCOLOR},   {"INVSRCCOLOR", D3DBLEND_INVSRCCOLOR},
    {"SRCALPHA", D3DBLEND_SRCALPHA},   {"INVSRCALPHA", D3DBLEND_INVSRCALPHA},
    {"DESTALPHA", D3DBLEND_DESTALPHA}, {"INVDESTALPHA", D3DBLEND_INVDESTALPHA},
    {"DESTCOLOR", D3DBLEND_DESTCOLOR}, {"INVDESTCOLOR", D3DBLEND_INVDESTCOLOR},
    {"SRCALPHASAT", D3DBLEND_SRCALPHASAT}, {"BOTHSRCALPHA", D3DBLEND_BOTHSRCALPHA},
    {"BOTHINVSRCALPHA", D3DBLEND_BOTHINVSRCALPHA}, {"BLENDFACTOR", D3DBLEND_BLENDFACTOR},
    {"INVBLENDFACTOR", D3DBLEND_INVBLENDFACTOR}};
// ADD is 1 and SUBTRACT 2 here, but the texture operations of the same names are 7 and 10, so the
// tables cannot be merged.
constexpr EnumName kBlendOp[] = {{"ADD", D3DBLENDOP_ADD}, {"SUBTRACT", D3DBLENDOP_SUBTRACT},
                                 {"REVSUBTRACT", D3DBLENDOP_REVSUBTRACT}, {"MIN", D3DBLENDOP_MIN},
                                 {"MAX", D3DBLENDOP_MAX}};
// Serves the depth, alpha and both stencil tests. Names are compared whole, so "LESS" does not
// stop at LESSEQUAL, while "Less_Equal" does match it because underscores are skipped.
constexpr EnumName kCmp[] = {{"NEVER", D3DCMP_NEVER},     {"LESS", D3DCMP_LESS},
                             {"EQUAL", D3DCMP_EQUAL},     {"LESSEQUAL", D3DCMP_LESSEQUAL},
                             {"GREATER", D3DCMP_GREATER}, {"NOTEQUAL", D3DCMP_NOTEQUAL},
                             {"GREATEREQUAL", D3DCMP_GREATEREQUAL}, {"ALWAYS", D3DCMP_ALWAYS}};
// Used for the fail, depth-fail and pass operations of both stencil faces. INCRSAT and DECRSAT
// clamp at the ends of the range, while INCR and DECR wrap around, so the pairs are not
// interchangeable.
constexpr EnumName kStencilOp[] = {{"KEEP", D3DSTENCILOP_KEEP},       {"ZERO", D3DSTENCILOP_ZERO},
                                   {"REPLACE", D3DSTENCILOP_REPLACE}, {"INCRSAT", D3DSTENCILOP_INCRSAT},
                                   {"DECRSAT", D3DSTENCILOP_DECRSAT}, {"INVERT", D3DSTENCILOP_INVERT},
                                   {"INCR", D3DSTENCILOP_INCR},       {"DECR", D3DSTENCILOP_DECR}};
// Both the table and the vertex fog modes use this list. EXP2 is a name of its own with value 2,
// not EXP with an index.
constexpr EnumName kFog[] = {{"NONE", D3DFOG_NONE}, {"EXP", D3DFOG_EXP}, {"EXP2", D3DFOG_EXP2}, {"LINEAR", D3DFOG_LINEAR}};
// COLOR1 and COLOR2 mean the vertex's diffuse and specular colours; MATERIAL is 0 and takes the
// colour from the material.
constexpr EnumName kMaterialSource[] = {{"MATERIAL", D3DMCS_MATERIAL}, {"COLOR1", D3DMCS_COLOR1}, {"COLOR2", D3DMCS_COLOR2}};
// These are bits, and the states using them are Dword, so that values can be combined: RED is 1,
// GREEN 2, BLUE 4 and ALPHA 8, and RED with ALPHA makes 9. FindEnumValue resolves a single name
// per call, so combining is left to its caller.
constexpr EnumName kColorWrite[] = {{"RED", D3DCOLORWRITEENABLE_RED}, {"GREEN", D3DCOLORWRITEENABLE_GREEN},
                                    {"BLUE", D3DCOLORWRITEENABLE_BLUE}, {"ALPHA", D3DCOLORWRITEENABLE_ALPHA}};
// The names begin with a digit, so whatever reads the value must hand over "1WEIGHTS" as one word.
// The numbers do not follow the names throughout: DISABLE is 0, but 0WEIGHTS is 256 and TWEENING
// 255.
constexpr EnumName kVertexBlend[] = {{"DISABLE", D3DVBF_DISABLE}, {"1WEIGHTS", D3DVBF_1WEIGHTS},
                                     {"2WEIGHTS", D3DVBF_2WEIGHTS}, {"3WEIGHTS", D3DVBF_3WEIGHTS},
                                     {"TWEENING", D3DVBF_TWEENING}, {"0WEIGHTS", D3DVBF_0WEIGHTS}};
// Shared by ColorOp and AlphaOp. Entries such as MODULATEALPHA_ADDCOLOR contain an underscore
// themselves; this does no harm to the match, as the comparison skips underscores on both sides.
// DISABLE is 1 here, not 0 as in kVertexBlend and kTransformFlags.
constexpr EnumName kTextureOp[] = {
    {"DISABLE", D3DTOP_DISABLE},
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
// DIFFUSE to CONSTANT are the choices 0 to 6, of which an argument takes one; COMPLEMENT (0x10)
// and ALPHAREPLICATE (0x20) are modifier bits added to it. TEXTURE with COMPLEMENT is 2 | 0x10 =
// 0x12. The states are therefore Dword and not Enum.
constexpr EnumName kTextureArg[] = {{"DIFFUSE", D3DTA_DIFFUSE}, {"CURRENT", D3DTA_CURRENT},
                                    {"TEXTURE", D3DTA_TEXTURE}, {"TFACTOR", D3DTA_TFACTOR},
                                    {"SPECULAR", D3DTA_SPECULAR}, {"TEMP", D3DTA_TEMP},
                                    {"CONSTANT", D3DTA_CONSTANT}, {"COMPLEMENT", D3DTA_COMPLEMENT},
                                    {"ALPHAREPLICATE", D3DTA_ALPHAREPLICATE}};
// The counts are plain numbers from 1 to 4 and PROJECTED is a separate bit, 256, so COUNT3 with
// PROJECTED gives 259. COUNT1 and COUNT2 together would read as COUNT3, so only one count belongs
// in a value.
constexpr EnumName kTransformFlags[] = {{"DISABLE", D3DTTFF_DISABLE}, {"COUNT1", D3DTTFF_COUNT1},
                                        {"COUNT2", D3DTTFF_COUNT2},   {"COUNT3", D3DTTFF_COUNT3},
                                        {"COUNT4", D3DTTFF_COUNT4},   {"PROJECTED", D3DTTFF_PROJECTED}};
// One list for all three coordinates. The values run from 1 to 5, so 0 is no address mode.
constexpr EnumName kAddress[] = {{"WRAP", D3DTADDRESS_WRAP}, {"MIRROR", D3DTADDRESS_MIRROR},
                                 {"CLAMP", D3DTADDRESS_CLAMP}, {"BORDER", D3DTADDRESS_BORDER},
                                 {"MIRRORONCE", D3DTADDRESS_MIRRORONCE}};
// Used for magnification, minification and mip filters alike; the table does not say which filter
// suits which use. NONE is meant for MipFilter, where it turns mipmapping off. The numbers jump
// from 3 for ANISOTROPIC to 6 for PYRAMIDALQUAD.
constexpr EnumName kFilter[] = {{"NONE", D3DTEXF_NONE},
                                {"POINT", D3DTEXF_POINT},
                                {"LINEAR", D3DTEXF_LINEAR},
                                {"ANISOTROPIC", D3DTEXF_ANISOTROPIC},
                                {"PYRAMIDALQUAD", D3DTEXF_PYRAMIDALQUAD},
                                {"GAUSSIANQUAD", D3DTEXF_GAUSSIANQUAD}};

using K = StateKind;
using V = ValueType;

// Render states.
constexpr StateInfo kPassStates[] = {
    {"ZEnable", K::Render, D3DRS_ZENABLE, V::Enum, NAMES(kZBuffer)},
    {"FillMode", K::Render, D3DRS_FILLMODE, V::Enum, NAMES(kFill)},
    {"ShadeMode", K::Render, D3DRS_SHADEMODE, V::Enum, NAMES(kShade)},
    {"ZWriteEnable", K::Render, D3DRS_ZWRITEENABLE, V::Bool},
    {"AlphaTestEnable", K::Render, D3DRS_ALPHATESTENABLE, V::Bool},
    {"LastPixel", K::Render, D3DRS_LASTPIXEL, V::Bool},
    {"SrcBlend", K::Render, D3DRS_SRCBLEND, V::Enum, NAMES(kBlend)},
    {"DestBlend", K::Render, D3DRS_DESTBLEND, V::Enum, NAMES(kBlend)},
    {"CullMode", K::Render, D3DRS_CULLMODE, V::Enum, NAMES(kCull)},
    {"ZFunc", K::Render, D3DRS_ZFUNC, V::Enum, NAMES(kCmp)},
    {"AlphaRef", K::Render, D3DRS_ALPHAREF, V::Dword},
    {"AlphaFunc", K::Render, D3DRS_ALPHAFUNC, V::Enum, NAMES(kCmp)},
    {"DitherEnable", K::Render, D3DRS_DITHERENABLE, V::Bool},
    {"AlphaBlendEnable", K::Render, D3DRS_ALPHABLENDENABLE, V::Bool},
    {"FogEnable", K::Render, D3DRS_FOGENABLE, V::Bool},
    {"SpecularEnable", K::Render, D3DRS_SPECULARENABLE, V::Bool},
    {"FogColor", K::Render, D3DRS_FOGCOLOR, V::Dword},
    {"FogTableMode", K::Render, D3DRS_FOGTABLEMODE, V::Enum, NAMES(kFog)},
    {"FogStart", K::Render, D3DRS_FOGSTART, V::Float},
    {"FogEnd", K::Render, D3DRS_FOGEND, V::Float},
    {"FogDensity", K::Render, D3DRS_FOGDENSITY, V::Float},
    {"RangeFogEnable", K::Render, D3DRS_RANGEFOGENABLE, V::Bool},
    {"StencilEnable", K::Render, D3DRS_STENCILENABLE, V::Bool},
    {"StencilFail", K::Render, D3DRS_STENCILFAIL, V::Enum, NAMES(kStencilOp)},
    {"StencilZFail", K::Render, D3DRS_STENCILZFAIL, V::Enum, NAMES(kStencilOp)},
    {"StencilPass", K::Render, D3DRS_STENCILPASS, V::Enum, NAMES(kStencilOp)},
    {"StencilFunc", K::Render, D3DRS_STENCILFUNC, V::Enum, NAMES(kCmp)},
    {"StencilRef", K::Render, D3DRS_STENCILREF, V::Dword},
    {"StencilMask", K::Render, D3DRS_STENCILMASK, V::Dword},
    {"StencilWriteMask", K::Render, D3DRS_STENCILWRITEMASK, V::Dword},
    {"TextureFactor", K::Render, D3DRS_TEXTUREFACTOR, V::Dword},
    {"Wrap0", K::Render, D3DRS_WRAP0, V::Dword},
    {"Wrap1", K::Render, D3DRS_WRAP1, V::Dword},
    {"Wrap2", K::Render, D3DRS_WRAP2, V::Dword},
    {"Wrap3", K::Render, D3DRS_WRAP3, V::Dword},
    {"Wrap4", K::Render, D3DRS_WRAP4, V::Dword},
    {"Wrap5", K::Render, D3DRS_WRAP5, V::Dword},
    {"Wrap6", K::Render, D3DRS_WRAP6, V::Dword},
    {"Wrap7", K::Render, D3DRS_WRAP7, V::Dword},
    {"Clipping", K::Render, D3DRS_CLIPPING, V::Bool},
    {"Lighting", K::Render, D3DRS_LIGHTING, V::Bool},
    {"Ambient", K::Render, D3DRS_AMBIENT, V::Dword},
    {"FogVertexMode", K::Render, D3DRS_FOGVERTEXMODE, V::Enum, NAMES(kFog)},
    {"ColorVertex", K::Render, D3DRS_COLORVERTEX, V::Bool},
    {"LocalViewer", K::Render, D3DRS_LOCALVIEWER, V::Bool},
    {"NormalizeNormals", K::Render, D3DRS_NORMALIZENORMALS, V::Bool},
    {"DiffuseMaterialSource", K::Render, D3DRS_DIFFUSEMATERIALSOURCE, V::Enum, NAMES(kMaterialSource)},
    {"SpecularMaterialSource", K::Render, D3DRS_SPECULARMATERIALSOURCE, V::Enum, NAMES(kMaterialSource)},
    {"AmbientMaterialSource", K::Render, D3DRS_AMBIENTMATERIALSOURCE, V::Enum, NAMES(kMaterialSource)},
    {"EmissiveMaterialSource", K::Render, D3DRS_EMISSIVEMATERIALSOURCE, V::Enum, NAMES(kMaterialSource)},
    {"VertexBlend", K::Render, D3DRS_VERTEXBLEND, V::Enum, NAMES(kVertexBlend)},
    {"ClipPlaneEnable", K::Render, D3DRS_CLIPPLANEENABLE, V::Dword},
    {"PointSize", K::Render, D3DRS_POINTSIZE, V::Float},
    {"PointSize_Min", K::Render, D3DRS_POINTSIZE_MIN, V::Float},
    {"PointSpriteEnable", K::Render, D3DRS_POINTSPRITEENABLE, V::Bool},
    {"PointScaleEnable", K::Render, D3DRS_POINTSCALEENABLE, V::Bool},
    {"PointScale_A", K::Render, D3DRS_POINTSCALE_A, V::Float},
    {"PointScale_B", K::Render, D3DRS_POINTSCALE_B, V::Float},
    {"PointScale_C", K::Render, D3DRS_POINTSCALE_C, V::Float},
    {"MultiSampleAntialias", K::Render, D3DRS_MULTISAMPLEANTIALIAS, V::Bool},
    {"MultiSampleMask", K::Render, D3DRS_MULTISAMPLEMASK, V::Dword},
    {"PatchEdgeStyle", K::Render, D3DRS_PATCHEDGESTYLE, V::Dword},
    {"DebugMonitorToken", K::Render, D3DRS_DEBUGMONITORTOKEN, V::Dword},
    {"PointSize_Max", K::Render, D3DRS_POINTSIZE_MAX, V::Float},
    {"IndexedVertexBlendEnable", K::Render, D3DRS_INDEXEDVERTEXBLENDENABLE, V::Bool},
    {"ColorWriteEnable", K::Render, D3DRS_COLORWRITEENABLE, V::Dword, NAMES(kColorWrite)},
    {"TweenFactor", K::Render, D3DRS_TWEENFACTOR, V::Float},
    {"BlendOp", K::Render, D3DRS_BLENDOP, V::Enum, NAMES(kBlendOp)},
    {"PositionDegree", K::Render, D3DRS_POSITIONDEGREE, V::Dword},
    {"NormalDegree", K::Render, D3DRS_NORMALDEGREE, V::Dword},
    {"ScissorTestEnable", K::Render, D3DRS_SCISSORTESTENABLE, V::Bool},
    {"SlopeScaleDepthBias", K::Render, D3DRS_SLOPESCALEDEPTHBIAS, V::Float},
    {"AntialiasedLineEnable", K::Render, D3DRS_ANTIALIASEDLINEENABLE, V::Bool},
    {"MinTessellationLevel", K::Render, D3DRS_MINTESSELLATIONLEVEL, V::Float},
    {"MaxTessellationLevel", K::Render, D3DRS_MAXTESSELLATIONLEVEL, V::Float},
    {"AdaptiveTess_X", K::Render, D3DRS_ADAPTIVETESS_X, V::Float},
    {"AdaptiveTess_Y", K::Render, D3DRS_ADAPTIVETESS_Y, V::Float},
    {"AdaptiveTess_Z", K::Render, D3DRS_ADAPTIVETESS_Z, V::Float},
    {"AdaptiveTess_W", K::Render, D3DRS_ADAPTIVETESS_W, V::Float},
    {"EnableAdaptiveTessellation", K::Render, D3DRS_ENABLEADAPTIVETESSELLATION, V::Bool},
    {"TwoSidedStencilMode", K::Render, D3DRS_TWOSIDEDSTENCILMODE, V::Bool},
    {"CCW_StencilFail", K::Render, D3DRS_CCW_STENCILFAIL, V::Enum, NAMES(kStencilOp)},
    {"CCW_StencilZFail", K::Render, D3DRS_CCW_STENCILZFAIL, V::Enum, NAMES(kStencilOp)},
    {"CCW_StencilPass", K::Render, D3DRS_CCW_STENCILPASS, V::Enum, NAMES(kStencilOp)},
    {"CCW_StencilFunc", K::Render, D3DRS_CCW_STENCILFUNC, V::Enum, NAMES(kCmp)},
    {"ColorWriteEnable1", K::Render, D3DRS_COLORWRITEENABLE1, V::Dword, NAMES(kColorWrite)},
    {"ColorWriteEnable2", K::Render, D3DRS_COLORWRITEENABLE2, V::Dword, NAMES(kColorWrite)},
    {"ColorWriteEnable3", K::Render, D3DRS_COLORWRITEENABLE3, V::Dword, NAMES(kColorWrite)},
    {"BlendFactor", K::Render, D3DRS_BLENDFACTOR, V::Dword},
    {"SRGBWriteEnable", K::Render, D3DRS_SRGBWRITEENABLE, V::Bool},
    {"DepthBias", K::Render, D3DRS_DEPTHBIAS, V::Float},
    {"Wrap8", K::Render, D3DRS_WRAP8, V::Dword},
    {"Wrap9", K::Render, D3DRS_WRAP9, V::Dword},
    {"Wrap10", K::Render, D3DRS_WRAP10, V::Dword},
    {"Wrap11", K::Render, D3DRS_WRAP11, V::Dword},
    {"Wrap12", K::Render, D3DRS_WRAP12, V::Dword},
    {"Wrap13", K::Render, D3DRS_WRAP13, V::Dword},
    {"Wrap14", K::Render, D3DRS_WRAP14, V::Dword},
    {"Wrap15", K::Render, D3DRS_WRAP15, V::Dword},
    {"SeparateAlphaBlendEnable", K::Render, D3DRS_SEPARATEALPHABLENDENABLE, V::Bool},
    {"SrcBlendAlpha", K::Render, D3DRS_SRCBLENDALPHA, V::Enum, NAMES(kBlend)},
    {"DestBlendAlpha", K::Render, D3DRS_DESTBLENDALPHA, V::Enum, NAMES(kBlend)},
    {"BlendOpAlpha", K::Render, D3DRS_BLENDOPALPHA, V::Enum, NAMES(kBlendOp)},

    // Texture stage states, [0..7].
    {"ColorOp", K::TextureStage, D3DTSS_COLOROP, V::Enum, NAMES(kTextureOp), 7},
    {"ColorArg0", K::TextureStage, D3DTSS_COLORARG0, V::Dword, NAMES(kTextureArg), 7},
    {"ColorArg1", K::TextureStage, D3DTSS_COLORARG1, V::Dword, NAMES(kTextureArg), 7},
    {"ColorArg2", K::TextureStage, D3DTSS_COLORARG2, V::Dword, NAMES(kTextureArg), 7},
    {"AlphaOp", K::TextureStage, D3DTSS_ALPHAOP, V::Enum, NAMES(kTextureOp), 7},
    {"AlphaArg0", K::TextureStage, D3DTSS_ALPHAARG0, V::Dword, NAMES(kTextureArg), 7},
    {"AlphaArg1", K::TextureStage, D3DTSS_ALPHAARG1, V::Dword, NAMES(kTextureArg), 7},
    {"AlphaArg2", K::TextureStage, D3DTSS_ALPHAARG2, V::Dword, NAMES(kTextureArg), 7},
    {"ResultArg", K::TextureStage, D3DTSS_RESULTARG, V::Dword, NAMES(kTextureArg), 7},
    {"BumpEnvMat00", K::TextureStage, D3DTSS_BUMPENVMAT00, V::Float, nullptr, 0, 7},
    {"BumpEnvMat01", K::TextureStage, D3DTSS_BUMPENVMAT01, V::Float, nullptr, 0, 7},
    {"BumpEnvMat10", K::TextureStage, D3DTSS_BUMPENVMAT10, V::Float, nullptr, 0, 7},
    {"BumpEnvMat11", K::TextureStage, D3DTSS_BUMPENVMAT11, V::Float, nullptr, 0, 7},
    {"TexCoordIndex", K::TextureStage, D3DTSS_TEXCOORDINDEX, V::Dword, nullptr, 0, 7},
    {"BumpEnvLScale", K::TextureStage, D3DTSS_BUMPENVLSCALE, V::Float, nullptr, 0, 7},
    {"BumpEnvLOffset", K::TextureStage, D3DTSS_BUMPENVLOFFSET, V::Float, nullptr, 0, 7},
    {"TextureTransformFlags", K::TextureStage, D3DTSS_TEXTURETRANSFORMFLAGS, V::Dword, NAMES(kTransformFlags), 7},
    {"Constant", K::TextureStage, D3DTSS_CONSTANT, V::Dword, nullptr, 0, 7},

    // Objects, transforms, material, lights.
    {"VertexShader", K::VertexShader, 0, V::Object},
    {"PixelShader", K::PixelShader, 0, V::Object},
    // Registers a pass writes itself: the number is how many (F and none:
    // as many as the value fills).
    {"VertexShaderConstant", K::VertexShaderConstant, 0, V::Registers, nullptr, 0, 255},
    {"VertexShaderConstantF", K::VertexShaderConstant, 0, V::Registers, nullptr, 0, 255},
    {"VertexShaderConstant1", K::VertexShaderConstant, 1, V::Registers, nullptr, 0, 255},
    {"VertexShaderConstant2", K::VertexShaderConstant, 2, V::Registers, nullptr, 0, 255},
    {"VertexShaderConstant3", K::VertexShaderConstant, 3, V::Registers, nullptr, 0, 255},
    {"VertexShaderConstant4", K::VertexShaderConstant, 4, V::Registers, nullptr, 0, 255},
    {"PixelShaderConstant", K::PixelShaderConstant, 0, V::Registers, nullptr, 0, 223},
    {"PixelShaderConstantF", K::PixelShaderConstant, 0, V::Registers, nullptr, 0, 223},
    {"PixelShaderConstant1", K::PixelShaderConstant, 1, V::Registers, nullptr, 0, 223},
    {"PixelShaderConstant2", K::PixelShaderConstant, 2, V::Registers, nullptr, 0, 223},
    {"PixelShaderConstant3", K::PixelShaderConstant, 3, V::Registers, nullptr, 0, 223},
    {"PixelShaderConstant4", K::PixelShaderConstant, 4, V::Registers, nullptr, 0, 223},
    {"Texture", K::Texture, 0, V::Object, nullptr, 0, 15},
    {"Sampler", K::SamplerObject, 0, V::Object, nullptr, 0, 15},
    {"WorldTransform", K::Transform, 256, V::Matrix, nullptr, 0, 255},
    {"ViewTransform", K::Transform, D3DTS_VIEW, V::Matrix},
    {"ProjectionTransform", K::Transform, D3DTS_PROJECTION, V::Matrix},
    {"TextureTransform", K::Transform, D3DTS_TEXTURE0, V::Matrix, nullptr, 0, 7},
    {"MaterialDiffuse", K::Material, 0, V::Color4},
    {"MaterialAmbient", K::Material, 1, V::Color4},
    {"MaterialSpecular", K::Material, 2, V::Color4},
    {"MaterialEmissive", K::Material, 3, V::Color4},
    {"MaterialPower", K::Material, 4, V::Float},
    {"LightType", K::Light, 0, V::Dword, nullptr, 0, 7},
    {"LightDiffuse", K::Light, 1, V::Color4, nullptr, 0, 7},
    {"LightSpecular", K::Light, 2, V::Color4, nullptr, 0, 7},
    {"LightAmbient", K::Light, 3, V::Color4, nullptr, 0, 7},
    {"LightPosition", K::Light, 4, V::Color4, nullptr, 0, 7},
    {"LightDirection", K::Light, 5, V::Color4, nullptr, 0, 7},
    {"LightRange", K::Light, 6, V::Float, nullptr, 0, 7},
    {"LightFalloff", K::Light, 7, V::Float, nullptr, 0, 7},
    {"LightAttenuation0", K::Light, 8, V::Float, nullptr, 0, 7},
    {"LightAttenuation1", K::Light, 9, V::Float, nullptr, 0, 7},
    {"LightAttenuation2", K::Light, 10, V::Float, nullptr, 0, 7},
    {"LightTheta", K::Light, 11, V::Float, nullptr, 0, 7},
    {"LightPhi", K::Light, 12, V::Float, nullptr, 0, 7},
    {"LightEnable", K::Light, 13, V::Bool, nullptr, 0, 7},
};

// Sampler states: at pass level with [0..15], in sampler_state without.
constexpr StateInfo kSamplerStates[] = {
    {"AddressU", K::Sampler, D3DSAMP_ADDRESSU, V::Enum, NAMES(kAddress), 15},
    {"AddressV", K::Sampler, D3DSAMP_ADDRESSV, V::Enum, NAMES(kAddress), 15},
    {"AddressW", K::Sampler, D3DSAMP_ADDRESSW, V::Enum, NAMES(kAddress), 15},
    {"BorderColor", K::Sampler, D3DSAMP_BORDERCOLOR, V::Dword, nullptr, 0, 15},
    {"MagFilter", K::Sampler, D3DSAMP_MAGFILTER, V::Enum, NAMES(kFilter), 15},
    {"MinFilter", K::Sampler, D3DSAMP_MINFILTER, V::Enum, NAMES(kFilter), 15},
    {"MipFilter", K::Sampler, D3DSAMP_MIPFILTER, V::Enum, NAMES(kFilter), 15},
    {"MipMapLodBias", K::Sampler, D3DSAMP_MIPMAPLODBIAS, V::Float, nullptr, 0, 15},
    {"MaxMipLevel", K::Sampler, D3DSAMP_MAXMIPLEVEL, V::Dword, nullptr, 0, 15},
    {"MaxAnisotropy", K::Sampler, D3DSAMP_MAXANISOTROPY, V::Dword, nullptr, 0, 15},
    {"SRGBTexture", K::Sampler, D3DSAMP_SRGBTEXTURE, V::Bool, nullptr, 0, 15},
    {"ElementIndex", K::Sampler, D3DSAMP_ELEMENTINDEX, V::Dword, nullptr, 0, 15},
    {"DMapOffset", K::Sampler, D3DSAMP_DMAPOFFSET, V::Dword, nullptr, 0, 15},
};

// The Texture row of a sampler_state block. It differs from the one in kPassStates only in
// maxIndex, which stays 0 because the block already belongs to one sampler, while a pass writes
// Texture[0] to Texture[15].
constexpr StateInfo kSamplerTexture = {"Texture", K::Texture, 0, V::Object};

// The cast to unsigned char is needed because std::toupper is undefined for negative values other
// than EOF, which a plain char above 127 can be. Only the prefix test in FindEnumValue uses this;
// SameStateName folds for itself so that it can run at compile time.
char Fold(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

}  // namespace

// Returns a pointer into the constant tables, valid for the whole run and not to be freed, or null
// for an unknown name. The index is not seen here, so comparing it with maxIndex is up to the
// caller.
const StateInfo* FindState(std::string_view name, bool inSamplerBlock) {
  // Sampler states are valid in both contexts, so they are tried before the context matters. No
  // name stands in both tables, so searching them first hides no pass state.
  for (const StateInfo& s : kSamplerStates)
    if (SameStateName(s.name, name)) return &s;
  // A sampler block ends its search here: "ZEnable" inside one gives null although a pass accepts
  // it.
  if (inSamplerBlock) return SameStateName(name, "Texture") ? &kSamplerTexture : nullptr;
  for (const StateInfo& s : kPassStates)
    if (SameStateName(s.name, name)) return &s;
  return nullptr;
}

// Gives nullopt for a name the state does not know, which keeps a failed lookup apart from a real
// value of 0 such as FALSE or D3DFOG_NONE.
std::optional<DWORD> FindEnumValue(const StateInfo& state, std::string_view name) {
  // "D3DBLEND_INVSRCALPHA" names the same value as "InvSrcAlpha".
  if (name.size() > 3 && Fold(name[0]) == 'D' && Fold(name[1]) == '3' && Fold(name[2]) == 'D') {
    // Cuts at the first underscore only, so "D3DTOP_MODULATEALPHA_ADDCOLOR" leaves
    // "MODULATEALPHA_ADDCOLOR" whole. A name starting with D3D but without an underscore is looked
    // up as it stands.
    const size_t underscore = name.find('_');
    // Moves only the local view; the caller's text is untouched. The part cut off is not compared
    // with the state, so what remains alone decides the match.
    if (underscore != std::string_view::npos) name.remove_prefix(underscore + 1);
  }
  // A Dword or Float state without a table also takes TRUE and FALSE, as 1 and 0. A state with its
  // own table does not: TRUE for CullMode gives nullopt, while ZEnable finds it in kZBuffer.
  if (state.type == ValueType::Bool || state.names == nullptr) {
    for (const EnumName& e : kBool)
      if (SameStateName(e.name, name)) return e.value;
  }
  // Needs no null check: a row without a table has nameCount 0, so names is not read.
  for (size_t i = 0; i < state.nameCount; ++i)
    if (SameStateName(state.names[i].name, name)) return state.names[i].value;
  return std::nullopt;
}

}  // namespace platform::d3dx9::fx
