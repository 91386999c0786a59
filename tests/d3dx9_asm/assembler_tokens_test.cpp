// What D3DXAssembleShader writes: the container around the token stream,
// and for a few instructions of each family the token words, written out
// by hand from the shader model's token format.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>

#include "asm_helpers.h"

namespace asm_test {
namespace {

// One shader and the words it must become. The version and end tokens are left out of the list,
// because the test checks the end token itself and the version words have a test of their own.
struct TokenCase {
  // Turned into the gtest name further down, so it has to stay unique after its punctuation is
  // replaced.
  const char* name;
  const char* source;              // the version line, then the statements
  // In an instruction word the low 16 bits are the opcode and, from 2.0 on, bits 24 to 27 count
  // the words that follow. For add r0.xy, -c3.x, r1 that gives 0x03000002: three words, opcode 2.
  // Then 0x80030000 is r0 with mask xy (bits 0 and 1 of the mask), 0xA1000003 is c3 with the
  // negate modifier 1 and the swizzle xxxx (00), and 0x80E40001 is r1 with the plain swizzle xyzw
  // (E4).
  std::vector<DWORD> instructions;  // the words between the version token and the end token
};

// Parameter tokens used below:
//   r0 dst all 0x800F0000, r1 src 0x80E40001, v0 src 0x90E40000,
//   c# src 0xA0E4000#, t0 src 0xB0E40000, s0 0xA0..0800 (type 10).
const TokenCase kCases[] = {
    // Arithmetic: 1.x instructions carry no length, 2.0 and later do.
    {"vs_1_1 mov to oPos", "vs_1_1\ndcl_position v0\nmov oPos, v0\n",
     {0x0000001F, 0x80000000, 0x900F0000, 0x00000001, 0xC00F0000, 0x90E40000}},
    {"vs_2_0 masked add of a negated scalar", "vs_2_0\nadd r0.xy, -c3.x, r1\n",
     {0x03000002, 0x80030000, 0xA1000003, 0x80E40001}},
    {"vs_2_0 mad with swizzles", "vs_2_0\nmad r2.w, r1.yzxw, c4.zw, r0\n",
     {0x04000004, 0x80080002, 0x80C90001, 0xA0FE0004, 0x80E40000}},
    {"vs_2_0 dp4 and rcp", "vs_2_0\ndp4 r0.x, r1, c2\nrcp r0.y, r0.x\n",
     {0x03000009, 0x80010000, 0x80E40001, 0xA0E40002, 0x02000006, 0x80020000, 0x80000000}},
    {"vs_2_0 m4x4", "vs_2_0\nm4x4 r0, r1, c8\n", {0x03000014, 0x800F0000, 0x80E40001, 0xA0E40008}},
    {"vs_3_0 sincos takes one source", "vs_3_0\nsincos r0.xy, r1.x\n", {0x02000025, 0x80030000, 0x80000001}},
    {"vs_2_0 sincos takes three", "vs_2_0\nsincos r0.xy, r1.x, c0, c1\n",
     {0x04000025, 0x80030000, 0x80000001, 0xA0E40000, 0xA0E40001}},
    {"ps_2_0 saturated partial precision", "ps_2_0\nmul_sat_pp r0, r1, c0\n",
     {0x03000005, 0x803F0000, 0x80E40001, 0xA0E40000}},
    {"ps_3_0 abs source", "ps_3_0\nmov r0, -r1_abs\n", {0x02000001, 0x800F0000, 0x8CE40001}},
    // ps_1_x: shifts, source modifiers, co-issue.
    {"ps_1_1 shift and bx2", "ps_1_1\nmul_x2 r0, t0_bx2, v0\n", {0x00000005, 0x810F0000, 0xB4E40000, 0x90E40000}},
    {"ps_1_1 co-issued complement", "ps_1_1\nmov r0.rgb, v0\n+mov r0.a, 1-v0\n",
     {0x00000001, 0x80070000, 0x90E40000, 0x40000001, 0x80080000, 0x96E40000}},
    {"ps_1_4 bias negated, d2", "ps_1_4\nadd_d2 r0, -r1_bias, c0\n", {0x00000002, 0x8F0F0000, 0x83E40001, 0xA0E40000}},
    // Declarations and definitions.
    {"vs_1_1 dcl usage with index", "vs_1_1\ndcl_texcoord1 v2\n", {0x0000001F, 0x80010005, 0x900F0002}},
    {"vs_3_0 output declaration", "vs_3_0\ndcl_position o0\ndcl_color1 o3.xyz\n",
     {0x0200001F, 0x80000000, 0xE00F0000, 0x0200001F, 0x8001000A, 0xE0070003}},
    {"ps_2_0 samplers and inputs", "ps_2_0\ndcl_2d s0\ndcl_cube s1\ndcl_volume s2\ndcl t0.xy\ndcl v1\n",
     {0x0200001F, 0x90000000, 0xA00F0800, 0x0200001F, 0x98000000, 0xA00F0801, 0x0200001F, 0xA0000000, 0xA00F0802,
      0x0200001F, 0x80000000, 0xB0030000, 0x0200001F, 0x80000000, 0x900F0001}},
    {"ps_3_0 centroid input", "ps_3_0\ndcl_texcoord2_centroid v0.xy\n", {0x0200001F, 0x80020005, 0x90430000}},
    {"def defi defb", "vs_2_0\ndef c0, 1.0, 0.5, 0, -2\ndefi i1, 3, 0, 1, -1\ndefb b2, true\n",
     {0x05000051, 0xA00F0000, 0x3F800000, 0x3F000000, 0x00000000, 0xC0000000, 0x05000030, 0xF00F0001, 3, 0, 1,
      0xFFFFFFFF, 0x0200002F, 0xE00F0802, 1}},
    // Relative addressing: 1.1 sets the bit only, 2.0 adds the address token.
    {"vs_1_1 relative", "vs_1_1\nmov r0, c[a0.x + 4]\n", {0x00000001, 0x800F0000, 0xA0E42004}},
    {"vs_2_0 relative", "vs_2_0\nmov r0, c[a0.y + 4]\n", {0x03000001, 0x800F0000, 0xA0E42004, 0xB0550000}},
    {"vs_2_0 relative by aL", "vs_2_0\nmov r0, c2[aL]\n", {0x03000001, 0x800F0000, 0xA0E42002, 0xF0000800}},
    {"vs_3_0 writes o[aL]", "vs_3_0\nmov o3[aL], r0\nmov o[aL + 1].xy, r0\n",
     {0x03000001, 0xE00F2003, 0xF0000800, 0x80E40000, 0x03000001, 0xE0032001, 0xF0000800, 0x80E40000}},
    {"ps_3_0 reads v[aL]", "ps_3_0\nmov r0, v[aL + 1]\n", {0x03000001, 0x800F0000, 0x90E42001, 0xF0000800}},
    {"vs_1_1 loads a0", "vs_1_1\nmov a0.x, r1.x\n", {0x00000001, 0xB0010000, 0x80000001}},
    // Textures.
    {"ps_1_1 tex and texcoord", "ps_1_1\ntex t0\ntexcoord t1\n", {0x00000042, 0xB00F0000, 0x00000040, 0xB00F0001}},
    {"ps_1_4 texld and texcrd", "ps_1_4\ntexld r1, t0\ntexcrd r2.rgb, t1_dz\n",
     {0x00000042, 0x800F0001, 0xB0E40000, 0x00000040, 0x80070002, 0xB9E40001}},
    {"ps_2_0 texld texldp texldb", "ps_2_0\ndcl_2d s0\ntexld r0, t0, s0\ntexldp r1, t0, s0\ntexldb r2, t0, s0\n",
     {0x0200001F, 0x90000000, 0xA00F0800, 0x03000042, 0x800F0000, 0xB0E40000, 0xA0E40800, 0x03010042, 0x800F0001,
      0xB0E40000, 0xA0E40800, 0x03020042, 0x800F0002, 0xB0E40000, 0xA0E40800}},
    {"vs_3_0 texldl", "vs_3_0\ndcl_2d s1\ntexldl r0, r1, s1\n",
     {0x0200001F, 0x90000000, 0xA00F0801, 0x0300005F, 0x800F0000, 0x80E40001, 0xA0E40801}},
    {"ps_2_x texldd", "ps_2_x\ndcl_2d s0\ntexldd r0, r1, s0, r2, r3\n",
     {0x0200001F, 0x90000000, 0xA00F0800, 0x0500005D, 0x800F0000, 0x80E40001, 0xA0E40800, 0x80E40002, 0x80E40003}},
    {"texkill", "ps_2_0\ntexkill r1\n", {0x01000041, 0x800F0001}},
    // ps_1_x texture addressing: t(m), then t(n) (t0 0xB0E40000, t0_bx2 0xB4E40000).
    {"ps_1_1 texbem and texbeml", "ps_1_1\ntex t0\ntexbem t1, t0\ntexbeml t2, t0_bx2\n",
     {0x00000042, 0xB00F0000, 0x00000043, 0xB00F0001, 0xB0E40000, 0x00000044, 0xB00F0002, 0xB4E40000}},
    {"ps_1_2 texreg2ar gb rgb", "ps_1_2\ntexreg2ar t1, t0\ntexreg2gb t2, t0\ntexreg2rgb t3, t0\n",
     {0x00000045, 0xB00F0001, 0xB0E40000, 0x00000046, 0xB00F0002, 0xB0E40000, 0x00000052, 0xB00F0003, 0xB0E40000}},
    {"ps_1_2 texdp3tex and texdp3", "ps_1_2\ntexdp3tex t1, t0\ntexdp3 t2, t0\n",
     {0x00000053, 0xB00F0001, 0xB0E40000, 0x00000055, 0xB00F0002, 0xB0E40000}},
    {"ps_1_3 texm3x2 chains", "ps_1_3\ntexm3x2pad t1, t0\ntexm3x2tex t2, t0\ntexm3x2pad t1, t0\ntexm3x2depth t2, t0\n",
     {0x00000047, 0xB00F0001, 0xB0E40000, 0x00000048, 0xB00F0002, 0xB0E40000, 0x00000047, 0xB00F0001, 0xB0E40000,
      0x00000054, 0xB00F0002, 0xB0E40000}},
    {"ps_1_1 texm3x3spec chain", "ps_1_1\ntexm3x3pad t1, t0_bx2\ntexm3x3pad t2, t0_bx2\ntexm3x3spec t3, t0_bx2, c0\n",
     {0x00000049, 0xB00F0001, 0xB4E40000, 0x00000049, 0xB00F0002, 0xB4E40000, 0x0000004C, 0xB00F0003, 0xB4E40000,
      0xA0E40000}},
    {"ps_1_2 texm3x3tex vspec and texm3x3 ends",
     "ps_1_2\ntexm3x3pad t1, t0\ntexm3x3pad t2, t0\ntexm3x3tex t3, t0\n"
     "texm3x3pad t1, t0\ntexm3x3pad t2, t0\ntexm3x3vspec t3, t0\n"
     "texm3x3pad t1, t0\ntexm3x3pad t2, t0\ntexm3x3 t3, t0\n",
     {0x00000049, 0xB00F0001, 0xB0E40000, 0x00000049, 0xB00F0002, 0xB0E40000, 0x0000004A, 0xB00F0003, 0xB0E40000,
      0x00000049, 0xB00F0001, 0xB0E40000, 0x00000049, 0xB00F0002, 0xB0E40000, 0x0000004D, 0xB00F0003, 0xB0E40000,
      0x00000049, 0xB00F0001, 0xB0E40000, 0x00000049, 0xB00F0002, 0xB0E40000, 0x00000056, 0xB00F0003, 0xB0E40000}},
    {"ps_1_4 bem phase texdepth", "ps_1_4\nbem r1.rg, c0, r2\nphase\ntexdepth r5\n",
     {0x00000059, 0x80030001, 0xA0E40000, 0x80E40002, 0x0000FFFD, 0x00000057, 0x800F0005}},
    // Flow control.
    {"rep and if", "vs_2_0\nrep i0\nif b1\nelse\nendif\nendrep\n",
     {0x01000026, 0xF0E40000, 0x01000028, 0xE0E40801, 0x0000002A, 0x0000002B, 0x00000027}},
    {"loop with break_ne", "vs_3_0\nloop aL, i2\nbreak_ne r0.x, c0.y\nendloop\n",
     {0x0200001B, 0xF0E40800, 0xF0E40002, 0x0205002D, 0x80000000, 0xA0550000, 0x0000001D}},
    {"if_gt", "ps_2_x\nif_gt r0.x, c0.y\nendif\n", {0x02010029, 0x80000000, 0xA0550000, 0x0000002B}},
    {"setp and a predicated mov", "vs_2_x\nsetp_ge p0.x, r0, c0\n(!p0.x) mov r0, r1\n",
     {0x0303005E, 0xB0011000, 0x80E40000, 0xA0E40000, 0x13000001, 0x800F0000, 0xBD001000, 0x80E40001}},
    {"call, callnz, label, ret", "vs_2_0\ncall l1\ncallnz l1, !b0\nret\nlabel l1\nret\n",
     {0x01000019, 0xA0E41001, 0x0200001A, 0xA0E41001, 0xEDE40800, 0x0000001C, 0x0100001E, 0xA0E41001, 0x0000001C}},
};

// Carries one TokenCase into the test and needs no set-up of its own.
class AssemblerTokens : public testing::TestWithParam<TokenCase> {};

// Assembles the case and compares only the words between the first and the last token, after
// making sure that both are there.
TEST_P(AssemblerTokens, WritesTheTokenWords) {
  const TokenCase& c = GetParam();
  const Assembled out = AssembleText(c.source);
  // Fatal, because a refused shader leaves no tokens to look at; the assembler's own text is
  // printed as the reason.
  ASSERT_EQ(out.result, D3D_OK) << out.errors;
  // The range below starts one past the beginning and ends one before the end, so it is valid only
  // with two words or more. Exactly two words would give an empty list.
  ASSERT_GE(out.tokens.size(), 2u);
  // The end token is checked here once for all the cases, which is why no row lists it.
  EXPECT_EQ(out.tokens.back(), 0x0000FFFFu);
  const std::vector<DWORD> between(out.tokens.begin() + 1, out.tokens.end() - 1);
  EXPECT_EQ(between, c.instructions);
}

// Each case is named after its text instead of its index, so a failure tells which family broke
// and rows can be moved freely.
INSTANTIATE_TEST_SUITE_P(Families, AssemblerTokens, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<TokenCase>& info) {
                           std::string name;
                           // gtest accepts only letters, digits and underscores in a parameter
                           // name, so every other character becomes an underscore: "vs_2_0 m4x4"
                           // turns into vs_2_0_m4x4, and "rep and if" into rep_and_if. The cast
                           // matters because isalnum is undefined for negative char values.
                           for (const char* p = info.param.name; *p; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           // gtest refuses duplicate names within an instantiation. Two cases that
                           // differ only in punctuation, such as "a b" and "a,b", would collide
                           // here.
                           return name;
                         });

// Checks the three words in front of the tokens one by one: the version, a tag, and the number of
// token words. The tag is what separates this container from the one that holds SPIR-V.
TEST(AssemblerContainer, HeaderTellsTheTokensApartFromSpirv) {
  const Assembled out = AssembleText("ps_2_0\nmov oC0, c0\n");
  ASSERT_EQ(out.result, D3D_OK) << out.errors;
  // The mov shader has five tokens, so the container has eight words. Fatal, because the header
  // words are indexed right after.
  ASSERT_EQ(out.container.size(), 3u + out.tokens.size());
  // The first word repeats the version token, so code that looks only at the start of a shader
  // function still finds its version there.
  EXPECT_EQ(out.container[0], D3DPS_VERSION(2, 0));
  EXPECT_EQ(out.container[1], platform::d3d9::kShaderTokensTag);
  EXPECT_NE(out.container[1], platform::d3d9::kShaderContainerTag);
  // Counted in words, not bytes, and without the three header words: 5 here.
  EXPECT_EQ(out.container[2], out.tokens.size());
  // The flag has to agree with the shader's stage. For this pixel shader false gives the full size
  // of 8 words, header included, and true gives 0.
  EXPECT_EQ(platform::d3d9::ShaderContainerWords(out.container.data(), false), out.container.size());
  EXPECT_EQ(platform::d3d9::ShaderContainerWords(out.container.data(), true), 0u);
  // The D3DX helper reads the version straight from the container, with no need to step over the
  // header first.
  EXPECT_EQ(D3DXGetShaderVersion(out.container.data()), D3DPS_VERSION(2, 0));
  // The destination 0x800F0800 is oC0. Its register type 8 is split over the word: the low three
  // bits stand in bits 28 to 30, here 0, and the next ones in bits 11 and 12, which gives the
  // 0x0800.
  EXPECT_EQ(out.tokens, (std::vector<DWORD>{0xFFFF0200, 0x02000001, 0x800F0800, 0xA0E40000, 0x0000FFFF}));
}

TEST(AssemblerText, CommentsMacrosCaseAndVersionsOfEveryModel) {
  // The list has no length of its own; the pair of null pointers ends it and must stay last.
  const D3DXMACRO defines[] = {{"SCALE", "c7"}, {nullptr, nullptr}};
  const Assembled out = AssembleText(
      "; a ';' comment that says don't\n"
      "VS_2_0   // the version, in upper case\n"
      "#define DEST r0.xyz\n"
      "MUL DEST, R1, SCALE ; the macro from the caller\n",
      defines);
  ASSERT_EQ(out.result, D3D_OK) << out.errors;
  // Both macros can be seen in the words: DEST gives r0 with mask xyz, 0x80070000, and the
  // caller's SCALE gives c7, 0xA0E40007. Opcode 5 is mul, with three words after it.
  EXPECT_EQ(out.tokens, (std::vector<DWORD>{0xFFFE0200, 0x03000005, 0x80070000, 0x80E40001, 0xA0E40007, 0x0000FFFF}));
  // The upper half tells the stage, 0xFFFE for vertex and 0xFFFF for pixel, and the lower half
  // holds major and minor version. The 2_x models have minor version 1, so ps_2_x is 0xFFFF0201.
  const std::pair<const char*, DWORD> versions[] = {
      {"vs_1_1", 0xFFFE0101}, {"vs_2_0", 0xFFFE0200}, {"vs_2_x", 0xFFFE0201}, {"vs_3_0", 0xFFFE0300},
      {"ps_1_1", 0xFFFF0101}, {"ps_1_2", 0xFFFF0102}, {"ps_1_3", 0xFFFF0103}, {"ps_1_4", 0xFFFF0104},
      {"ps_2_0", 0xFFFF0200}, {"ps_2_x", 0xFFFF0201}, {"ps_3_0", 0xFFFF0300}};
  for (const auto& [name, version] : versions) {
    // A version line alone is a complete shader for the assembler, so the result is just the
    // version and the end token.
    const Assembled v = AssembleText(std::string(name) + "\n");
    // The name is printed because all the versions share this one test.
    ASSERT_EQ(v.result, D3D_OK) << name << v.errors;
    EXPECT_EQ(v.tokens, (std::vector<DWORD>{version, 0x0000FFFF})) << name;
  }
}

}  // namespace
}  // namespace asm_test
