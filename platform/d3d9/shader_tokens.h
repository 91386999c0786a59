// The Direct3D 9 shader token format, shared by the one who writes it
// (D3DXAssembleShader) and the one who reads it (the GL driver), with the
// one table of instructions both use.
//
//   version   0xFFFE0000 | major << 8 | minor (vertex), 0xFFFF.... (pixel);
//             the 2_x models are version 2.1
//   instruction
//             bits 0-15 opcode, 16-23 controls (a comparison, a texld
//             variant), 24-27 the number of tokens that follow (2.0 and
//             later; 0 in 1.x, where the table gives the operands),
//             28 predicated, 30 co-issued (ps_1_x '+'), 31 clear
//   parameter bit 31 set; bits 0-10 register number, 11-12 and 28-30 the
//             register type, 13 relative addressing (2.0 and later: the
//             address register's own source token follows)
//     destination  16-19 write mask, 20-23 result modifiers, 24-27 shift
//     source       16-23 swizzle (two bits per component, x first),
//                  24-27 source modifier
//   comment   opcode 0xFFFE, bits 16-30 the number of words of text
//   end       0x0000FFFF
#pragma once

#include <d3d9.h>

#include <cstdint>
#include <string_view>

namespace platform::d3d9::tokens {

// ---------------------------------------------------------------------------
// Shader models
// ---------------------------------------------------------------------------
enum Model : std::uint16_t {
  kVs11 = 1 << 0, kVs20 = 1 << 1, kVs2x = 1 << 2, kVs30 = 1 << 3,
  kPs11 = 1 << 4, kPs12 = 1 << 5, kPs13 = 1 << 6, kPs14 = 1 << 7,
  kPs20 = 1 << 8, kPs2x = 1 << 9, kPs30 = 1 << 10,
};
using Models = std::uint16_t;
constexpr Models kVsAll = kVs11 | kVs20 | kVs2x | kVs30;
constexpr Models kVs2Up = kVs20 | kVs2x | kVs30;
constexpr Models kVs2xUp = kVs2x | kVs30;
constexpr Models kPs1 = kPs11 | kPs12 | kPs13;  // ps_1_1 to ps_1_3 (tex, texcoord)
constexpr Models kPs1All = kPs1 | kPs14;
constexpr Models kPs12Up = kPs12 | kPs13 | kPs14;
constexpr Models kPs12To13 = kPs12 | kPs13;
constexpr Models kPs2Up = kPs20 | kPs2x | kPs30;
constexpr Models kPs2xUp = kPs2x | kPs30;
constexpr Models kPsAll = kPs1All | kPs2Up;
constexpr Models kAll = kVsAll | kPsAll;
constexpr Models kFlow = kVs2Up | kPs2xUp;        // static flow control
constexpr Models kDynamicFlow = kVs2xUp | kPs2xUp;  // comparisons, predicates

struct ModelInfo {
  std::string_view name;
  Model model;
  DWORD version;
};
inline constexpr ModelInfo kModels[] = {
    {"vs_1_1", kVs11, 0xFFFE0101}, {"vs_2_0", kVs20, 0xFFFE0200}, {"vs_2_x", kVs2x, 0xFFFE0201},
    {"vs_3_0", kVs30, 0xFFFE0300}, {"ps_1_1", kPs11, 0xFFFF0101}, {"ps_1_2", kPs12, 0xFFFF0102},
    {"ps_1_3", kPs13, 0xFFFF0103}, {"ps_1_4", kPs14, 0xFFFF0104}, {"ps_2_0", kPs20, 0xFFFF0200},
    {"ps_2_x", kPs2x, 0xFFFF0201}, {"ps_3_0", kPs30, 0xFFFF0300},
};

inline const ModelInfo* FindModelByVersion(DWORD version) {
  for (const ModelInfo& m : kModels)
    if (m.version == version) return &m;
  return nullptr;
}
inline const ModelInfo* FindModelByName(std::string_view name) {
  for (const ModelInfo& m : kModels)
    if (m.name == name) return &m;
  return nullptr;
}
constexpr bool IsVertexModel(Models m) { return (m & kVsAll) != 0; }
// From 2.0 on, instruction tokens carry their length and relative
// addressing carries its address register.
constexpr bool HasLengths(Models m) { return (m & (kVs2Up | kPs2Up)) != 0; }

// ---------------------------------------------------------------------------
// Token fields
// ---------------------------------------------------------------------------
constexpr DWORD kOpcodeMask = 0x0000FFFF;
constexpr DWORD kControlShift = 16, kControlMask = 0x00FF0000;
constexpr DWORD kLengthShift = 24, kLengthMask = 0x0F000000;
constexpr DWORD kPredicated = 0x10000000;
constexpr DWORD kCoissue = 0x40000000;
constexpr DWORD kParameterBit = 0x80000000;
constexpr DWORD kEndToken = 0x0000FFFF;
constexpr DWORD kCommentOpcode = 0xFFFE;
constexpr DWORD kPhaseOpcode = 0xFFFD;
constexpr DWORD kCommentSizeShift = 16, kCommentSizeMask = 0x7FFF0000;

constexpr DWORD kRegisterNumberMask = 0x000007FF;
constexpr DWORD kRelative = 0x00002000;
constexpr DWORD kWriteMaskShift = 16, kWriteMaskAll = 0x000F0000;
constexpr DWORD kResultModifierShift = 20;
constexpr DWORD kSaturate = 1, kPartialPrecision = 2, kCentroid = 4;
constexpr DWORD kShiftShift = 24, kShiftMask = 0x0F000000;
constexpr DWORD kSwizzleShift = 16, kSwizzleMask = 0x00FF0000;
constexpr DWORD kSwizzleIdentity = 0xE4;  // x y z w
constexpr DWORD kSourceModifierShift = 24, kSourceModifierMask = 0x0F000000;

// Declaration token (after dcl): usage and index, or a sampler's texture type.
constexpr DWORD kUsageMask = 0x0000001F;
constexpr DWORD kUsageIndexShift = 16, kUsageIndexMask = 0x000F0000;
constexpr DWORD kTextureTypeShift = 27, kTextureTypeMask = 0x78000000;
enum TextureType : DWORD { kTexture2D = 2, kTextureCube = 3, kTextureVolume = 4 };

enum RegisterType : DWORD {
  kTemp = 0, kInput = 1, kConst = 2, kAddress = 3, kTexture = 3, kRastOut = 4, kAttrOut = 5,
  kTexCrdOut = 6, kOutput = 6, kConstInt = 7, kColorOut = 8, kDepthOut = 9, kSampler = 10,
  kConstBool = 14, kLoop = 15, kMiscType = 17, kLabel = 18, kPredicate = 19,
};
enum RastOut : DWORD { kOutPosition = 0, kOutFog = 1, kOutPointSize = 2 };
enum MiscType : DWORD { kMiscPosition = 0, kMiscFace = 1 };

enum SourceModifier : DWORD {
  kSrcNone = 0, kSrcNegate = 1, kSrcBias = 2, kSrcBiasNegate = 3, kSrcSign = 4, kSrcSignNegate = 5,
  kSrcComplement = 6, kSrcX2 = 7, kSrcX2Negate = 8, kSrcDivideZ = 9, kSrcDivideW = 10, kSrcAbs = 11,
  kSrcAbsNegate = 12, kSrcNot = 13,
};

// Comparisons of if_comp, break_comp and setp_comp, in the control bits.
enum Comparison : DWORD { kCmpGt = 1, kCmpEq = 2, kCmpGe = 3, kCmpLt = 4, kCmpNe = 5, kCmpLe = 6 };
inline constexpr std::string_view kComparisonNames[] = {"", "gt", "eq", "ge", "lt", "ne", "le"};

// texld variants, in the control bits.
constexpr DWORD kTexldProject = 1, kTexldBias = 2;

constexpr DWORD RegisterTypeOf(DWORD token) { return ((token >> 28) & 0x7) | ((token >> 8) & 0x18); }
constexpr DWORD RegisterTypeBits(DWORD type) { return ((type & 0x7) << 28) | ((type & 0x18) << 8); }

// ---------------------------------------------------------------------------
// Instructions
// ---------------------------------------------------------------------------
enum Opcode : DWORD {
  kNop = 0, kMov = 1, kAdd = 2, kSub = 3, kMad = 4, kMul = 5, kRcp = 6, kRsq = 7, kDp3 = 8, kDp4 = 9,
  kMin = 10, kMax = 11, kSlt = 12, kSge = 13, kExp = 14, kLog = 15, kLit = 16, kDst = 17, kLrp = 18,
  kFrc = 19, kM4x4 = 20, kM4x3 = 21, kM3x4 = 22, kM3x3 = 23, kM3x2 = 24, kCall = 25, kCallNz = 26,
  kLoopOp = 27, kRet = 28, kEndLoop = 29, kLabelOp = 30, kDcl = 31, kPow = 32, kCrs = 33, kSgn = 34,
  kAbs = 35, kNrm = 36, kSinCos = 37, kRep = 38, kEndRep = 39, kIf = 40, kIfc = 41, kElse = 42,
  kEndIf = 43, kBreak = 44, kBreakc = 45, kMova = 46, kDefB = 47, kDefI = 48, kTexCoord = 64,
  kTexKill = 65, kTex = 66, kTexBem = 67, kTexBemL = 68, kTexReg2Ar = 69, kTexReg2Gb = 70, kTexM3x2Pad = 71,
  kTexM3x2Tex = 72, kTexM3x3Pad = 73, kTexM3x3Tex = 74, kTexM3x3Diff = 75,  // reserved: no model has it
  kTexM3x3Spec = 76, kTexM3x3VSpec = 77, kExpp = 78, kLogp = 79, kCnd = 80, kDef = 81, kTexReg2Rgb = 82,
  kTexDp3Tex = 83, kTexM3x2Depth = 84, kTexDp3 = 85, kTexM3x3 = 86, kTexDepth = 87, kCmp = 88, kBem = 89,
  kDp2Add = 90, kDsx = 91, kDsy = 92, kTexLdd = 93, kSetp = 94, kTexLdl = 95, kBreakp = 96,
};

// Operands, one letter each: d destination parameter, s source parameter
// (m a sampler, l a label, n an integer register, a the loop register:
// source parameters too, kept apart for the assembler's checks),
// u declaration token, f float literal, i integer literal, b bool literal.
struct Instruction {
  std::string_view mnemonic;
  DWORD opcode;
  DWORD control;        // fixed control bits (texldp, texldb)
  std::string_view operands;
  Models models;
  bool comparison = false;  // the mnemonic takes _gt, _eq ... (the control bits)
};

// Several rows share a mnemonic or an opcode where models differ in operands.
inline constexpr Instruction kInstructions[] = {
    {"nop", kNop, 0, "", kAll},
    {"mov", kMov, 0, "ds", kAll},
    {"add", kAdd, 0, "dss", kAll},
    {"sub", kSub, 0, "dss", kAll},
    {"mad", kMad, 0, "dsss", kAll},
    {"mul", kMul, 0, "dss", kAll},
    {"rcp", kRcp, 0, "ds", kVsAll | kPs2Up},
    {"rsq", kRsq, 0, "ds", kVsAll | kPs2Up},
    {"dp3", kDp3, 0, "dss", kAll},
    {"dp4", kDp4, 0, "dss", kVsAll | kPs12Up | kPs2Up},
    {"min", kMin, 0, "dss", kVsAll | kPs2Up},
    {"max", kMax, 0, "dss", kVsAll | kPs2Up},
    {"slt", kSlt, 0, "dss", kVsAll},
    {"sge", kSge, 0, "dss", kVsAll},
    {"exp", kExp, 0, "ds", kVsAll | kPs2Up},
    {"log", kLog, 0, "ds", kVsAll | kPs2Up},
    {"expp", kExpp, 0, "ds", kVsAll},
    {"logp", kLogp, 0, "ds", kVsAll},
    {"lit", kLit, 0, "ds", kVsAll},
    {"dst", kDst, 0, "dss", kVsAll},
    {"lrp", kLrp, 0, "dsss", kVs2Up | kPsAll},
    {"frc", kFrc, 0, "ds", kVsAll | kPs2Up},
    {"m4x4", kM4x4, 0, "dss", kVsAll | kPs2Up},
    {"m4x3", kM4x3, 0, "dss", kVsAll | kPs2Up},
    {"m3x4", kM3x4, 0, "dss", kVsAll | kPs2Up},
    {"m3x3", kM3x3, 0, "dss", kVsAll | kPs2Up},
    {"m3x2", kM3x2, 0, "dss", kVsAll | kPs2Up},
    {"pow", kPow, 0, "dss", kVs2Up | kPs2Up},
    {"crs", kCrs, 0, "dss", kVs2Up | kPs2Up},
    {"nrm", kNrm, 0, "ds", kVs2Up | kPs2Up},
    {"abs", kAbs, 0, "ds", kVs2Up | kPs2Up},
    {"sgn", kSgn, 0, "dsss", kVs20 | kVs2x},
    {"sgn", kSgn, 0, "ds", kVs30},
    {"sincos", kSinCos, 0, "dsss", kVs20 | kVs2x | kPs20 | kPs2x},
    {"sincos", kSinCos, 0, "ds", kVs30 | kPs30},
    {"mova", kMova, 0, "ds", kVs2Up},
    {"cmp", kCmp, 0, "dsss", kPs12Up | kPs2Up},
    {"cnd", kCnd, 0, "dsss", kPs1All},
    {"dp2add", kDp2Add, 0, "dsss", kPs2Up},
    {"dsx", kDsx, 0, "ds", kPs2xUp},
    {"dsy", kDsy, 0, "ds", kPs2xUp},
    // Textures
    {"texcoord", kTexCoord, 0, "d", kPs1},
    {"texcrd", kTexCoord, 0, "ds", kPs14},
    {"tex", kTex, 0, "d", kPs1},
    {"texld", kTex, 0, "ds", kPs14},
    {"texld", kTex, 0, "dsm", kPs2Up},
    {"texldp", kTex, kTexldProject, "dsm", kPs2Up},
    {"texldb", kTex, kTexldBias, "dsm", kPs2Up},
    {"texldl", kTexLdl, 0, "dsm", kVs30 | kPs30},
    {"texldd", kTexLdd, 0, "dsmss", kPs2xUp},
    {"texkill", kTexKill, 0, "d", kPsAll},
    // ps_1_1 to ps_1_3 texture addressing: t(m) from the coordinates of
    // stage m and a register t(n) written before it (n < m).
    {"texbem", kTexBem, 0, "ds", kPs1},
    {"texbeml", kTexBemL, 0, "ds", kPs1},
    {"texreg2ar", kTexReg2Ar, 0, "ds", kPs1},
    {"texreg2gb", kTexReg2Gb, 0, "ds", kPs1},
    {"texreg2rgb", kTexReg2Rgb, 0, "ds", kPs12To13},
    {"texdp3", kTexDp3, 0, "ds", kPs12To13},
    {"texdp3tex", kTexDp3Tex, 0, "ds", kPs12To13},
    {"texm3x2pad", kTexM3x2Pad, 0, "ds", kPs1},
    {"texm3x2tex", kTexM3x2Tex, 0, "ds", kPs1},
    {"texm3x2depth", kTexM3x2Depth, 0, "ds", kPs13},
    {"texm3x3pad", kTexM3x3Pad, 0, "ds", kPs1},
    {"texm3x3", kTexM3x3, 0, "ds", kPs12To13},
    {"texm3x3tex", kTexM3x3Tex, 0, "ds", kPs1},
    {"texm3x3spec", kTexM3x3Spec, 0, "dss", kPs1},
    {"texm3x3vspec", kTexM3x3VSpec, 0, "ds", kPs1},
    // ps_1_4: depth from r5, and the bump environment matrix on registers.
    {"texdepth", kTexDepth, 0, "d", kPs14},
    {"bem", kBem, 0, "dss", kPs14},
    // Flow control
    {"if", kIf, 0, "s", kFlow},
    {"if", kIfc, 0, "ss", kDynamicFlow, true},
    {"else", kElse, 0, "", kFlow},
    {"endif", kEndIf, 0, "", kFlow},
    {"rep", kRep, 0, "n", kFlow},
    {"endrep", kEndRep, 0, "", kFlow},
    {"loop", kLoopOp, 0, "an", kVs2Up | kPs30},
    {"endloop", kEndLoop, 0, "", kVs2Up | kPs30},
    {"break", kBreak, 0, "", kDynamicFlow},
    {"break", kBreakc, 0, "ss", kDynamicFlow, true},
    {"breakp", kBreakp, 0, "s", kDynamicFlow},
    {"setp", kSetp, 0, "dss", kDynamicFlow, true},
    {"call", kCall, 0, "l", kFlow},
    {"callnz", kCallNz, 0, "ls", kFlow},
    {"label", kLabelOp, 0, "l", kFlow},
    {"ret", kRet, 0, "", kFlow},
    // Declarations and constants
    {"dcl", kDcl, 0, "ud", kVsAll | kPs2Up},
    {"def", kDef, 0, "dffff", kAll},
    {"defi", kDefI, 0, "diiii", kVs2Up | kPs2xUp},
    {"defb", kDefB, 0, "db", kVs2Up | kPs2xUp},
    {"phase", kPhaseOpcode, 0, "", kPs14},
};

// ps_1_1 to ps_1_3 texture addressing: writes t(m), reads t(n) with n < m.
constexpr bool IsTextureAddressing(DWORD opcode) {
  return (opcode >= kTexBem && opcode <= kTexM3x3VSpec && opcode != kTexM3x3Diff) ||
         (opcode >= kTexReg2Rgb && opcode <= kTexM3x3);
}
// The rows of a texm3x2 / texm3x3 chain: pads, then the one that ends it.
constexpr int MatrixChainRows(DWORD opcode) {
  switch (opcode) {
    case kTexM3x2Pad: case kTexM3x2Tex: case kTexM3x2Depth: return 2;
    case kTexM3x3Pad: case kTexM3x3Tex: case kTexM3x3Spec: case kTexM3x3VSpec: case kTexM3x3: return 3;
    default: return 0;
  }
}
constexpr bool IsMatrixPad(DWORD opcode) { return opcode == kTexM3x2Pad || opcode == kTexM3x3Pad; }

// The row for an opcode as a model encodes it (first match).
inline const Instruction* FindInstruction(DWORD opcode, Models model) {
  for (const Instruction& row : kInstructions)
    if (row.opcode == opcode && (row.models & model) != 0) return &row;
  return nullptr;
}

}  // namespace platform::d3d9::tokens
