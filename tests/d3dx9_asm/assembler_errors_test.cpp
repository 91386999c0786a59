// Assembly the assembler refuses: each with its code, the line and column
// it points at and the words that say what is wrong; nothing is returned.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "asm_helpers.h"
#include "platform/d3dx9/shader/asm_assembler.h"

namespace asm_test {
namespace {

// One refused shader and the complaint expected of it. Both members point at string literals,
// which live for the whole run, so gtest can copy a case by value into its parameter list without
// owning anything.
struct ErrorCase {
  const char* source;
  const char* message;  // the first line of the error text, from its position on
};

// Lines and columns count from 1, and leading blanks count too: in "  mov r0, t0" the two spaces
// take columns 1 and 2, mov starts at 3 and t0 at 11. A bad mask or swizzle is placed at its first
// letter after the dot, so r0.yx in "mov r0.yx" gives column 8, while a bad register or source
// modifier is placed where the register begins. A block left open is reported at its opening
// instruction, since that is the line to mend, not at the end of the text.
const ErrorCase kErrors[] = {
    {"vs_2_0\nfoo r0, r1\n", "(2,1): error X2001: unknown instruction 'foo'"},
    {"vs_1_1\nnrm r0, r1\n", "(2,1): error X2002: instruction 'nrm' is not available in vs_1_1"},
    {"ps_1_1\ntexld r0, t0, s0\n", "(2,1): error X2002: instruction 'texld' is not available in ps_1_1"},
    {"vs_2_0\nadd r0, r1\n", "(2,1): error X2003: 'add' takes 3 operands, not 2"},
    {"vs_2_0\nmov r0, r1, r2\n", "(2,1): error X2003: 'mov' takes 2 operands, not 3"},
    {"vs_2_0\n  mov r0, t0\n", "(2,11): error X2002: register 't0' is not available in vs_2_0"},
    {"ps_2_0\nmov oPos, r0\n", "(2,5): error X2002: register 'oPos' is not available in ps_2_0"},
    {"vs_1_1\nmov r12, r0\n", "(2,5): error X2004: register 'r12' is out of range (vs_1_1 has 12)"},
    {"ps_1_1\nmov r0, c8\n", "(2,9): error X2004: register 'c8' is out of range (ps_1_1 has 8)"},
    {"vs_2_0\nmov c0, r0\n", "(2,5): error X2004: register 'c0' cannot be written"},
    {"vs_2_0\nmov r0, oPos\n", "(2,9): error X2004: register 'oPos' cannot be read here"},
    {"vs_2_0\nmov r0.yx, r1\n", "(2,8): error X2000: invalid write mask 'yx'"},
    {"vs_2_0\nmov r0, r1.xq\n", "(2,12): error X2000: invalid swizzle 'xq'"},
    {"vs_2_0\nmov r0, r1_bx2\n", "(2,9): error X2002: source modifier '_bx2' is not available in vs_2_0"},
    {"vs_2_0\nmul_x2 r0, r1, r2\n", "(2,1): error X2002: modifier '_x2' is not available in vs_2_0"},
    {"vs_2_0\nmov_foo r0, r1\n", "(2,1): error X2000: unknown instruction modifier '_foo'"},
    {"vs_2_0\nmov r0, r1[a0.x]\n", "(2,9): error X2004: only constant registers (c#) can be addressed relatively"},
    {"vs_2_0\ndcl_position v0\ndcl_2d v1\n", "(3,8): error X2004: dcl_2d, dcl_cube and dcl_volume declare samplers (s#)"},
    {"vs_2_0\ndcl v0\n", "(2,5): error X2004: register 'v0' is declared with a usage (dcl_texcoord0 ...)"},
    {"vs_2_0\ndef r0, 1, 2, 3, 4\n", "(2,5): error X2004: 'def' defines a whole float constant (c#)"},
    {"vs_2_0\ndef c0, 1, 2, x, 4\n", "(2,15): error X2000: expected a number before 'x'"},
    {"vs_2_0\nendif\n", "(2,1): error X2000: 'endif' without its opening instruction"},
    {"vs_2_0\nrep i0\n", "(2,1): error X2000: 'rep' has no 'endrep'"},
    {"vs_2_x\nbreak\n", "(2,1): error X2000: 'break' outside a rep or loop block"},
    {"ps_1_4\nphase\nphase\n", "(3,1): error X2000: a second 'phase': a ps_1_4 shader has two phases"},
    {"vs_2_0\ncall l0\nret\n", "(2,6): error X2000: 'call' names label 'l0', which the shader does not define"},
    {"vs_2_0\nmov oPos, v0\nret\nlabel l1\nret\nlabel l1\nret\n", "(6,1): error X2000: label 'l1' is defined twice"},
    {"vs_2_0\n(p0) mov r0, r1\n", "(2,1): error X2002: predicated instructions are not available in vs_2_0"},
    {"vs_2_0\n+mov r0, r1\n", "(2,1): error X2002: co-issued instructions ('+') are not available in vs_2_0"},
    {"mov r0, r1\n", "(1,1): error X2005: the shader must begin with a version statement"},
    {"", "(1,1): error X2005: the shader has no version statement"},
    {"vs_2_0\nvs_2_0\n", "(2,1): error X2005: a second version statement ('vs_2_0')"},
    {"vs_2_0\nmov r0, r1 r2\n", "(2,12): error X2000: unexpected 'r2' after the statement"},
    {"vs_2_0\nmov r0, @\n", "(2,9): error X2000: expected a source register before '@'"},
    {"ps_2_0\ntexld r0, t0, c0\n", "(2,15): error X2004: expected a sampler register (s#), not 'c0'"},
    {"vs_2_0\nmov r0, c[r0.x]\n", "(2,11): error X2004: a register index is a0.x (or aL) plus a number"},
    {"vs_2_0\nmov r0, c[a0.x + 1.5]\n", "(2,18): error X2004: a register index offset is a whole number up to 2047"},
    {"vs_2_0\nmov r0, c[a0.x + 9223372036854775807 + 9223372036854775807]\n",
     "(2,18): error X2004: a register index offset is a whole number up to 2047"},
    {"vs_2_0\nmov r0, c[a0.x + 2000 + 2000]\n", "(2,30): error X2004: the register index offset is out of range"},
    {"vs_2_x\nsetp p0, r0, r1\n", "(2,1): error X2000: 'setp' needs a comparison: _gt, _lt, _ge, _le, _eq or _ne"},
    {"vs_2_x\n(r0) mov r0, r1\n", "(2,2): error X2004: an instruction is predicated by p0"},
    // Relative addressing beyond c#: vs_3_0's outputs and ps_3_0's inputs, by aL.
    {"vs_3_0\nmov o[a0.x], r0\n", "(2,5): error X2004: vs_3_0 addresses output registers by aL (o[aL + n])"},
    {"vs_2_0\nmov oT0[a0.x], r0\n",
     "(2,5): error X2004: a destination cannot be addressed relatively (vs_3_0 writes o[aL + n])"},
    {"vs_3_0\nmov r0, v[aL]\n", "(2,9): error X2004: only constant registers (c#) can be addressed relatively"},
    {"ps_3_0\nmov r0, r1[aL]\n",
     "(2,9): error X2004: only constant and input registers (c#, v#) can be addressed relatively in ps_3_0"},
    {"ps_3_0\ndcl_texcoord v[aL]\n",
     "(2,14): error X2004: a destination cannot be addressed relatively (vs_3_0 writes o[aL + n])"},
    // ps_1_x texture addressing.
    {"ps_1_1\ntexdp3 t1, t0\n", "(2,1): error X2002: instruction 'texdp3' is not available in ps_1_1"},
    {"ps_1_2\ntexm3x2pad t1, t0\ntexm3x2depth t2, t0\n",
     "(3,1): error X2002: instruction 'texm3x2depth' is not available in ps_1_2"},
    {"ps_1_1\ntexbem t1, t2\n", "(2,12): error X2004: 'texbem' reads a texture register below t1, whole, or its _bx2"},
    {"ps_1_1\ntexbem t1, t0.r\n", "(2,12): error X2004: 'texbem' reads a texture register below t1, whole, or its _bx2"},
    {"ps_1_1\ntexreg2ar t1.rgb, t0\n", "(2,11): error X2000: 'texreg2ar' writes the whole register (no write mask)"},
    {"ps_1_1\ntexm3x3pad t1, t0\ntexm3x3tex t3, t0\n",
     "(3,1): error X2000: 'texm3x3tex' must follow two texm3x3pad (t(m), then t(m+1))"},
    {"ps_1_1\ntexm3x3tex t3, t0\n", "(2,1): error X2000: 'texm3x3tex' must follow two texm3x3pad"},
    {"ps_1_1\ntexm3x3pad t1, t0\ntexm3x3pad t3, t0\n",
     "(3,12): error X2004: 'texm3x3pad' writes t2, the register after its texm3x3pad's"},
    {"ps_1_1\ntex t0\ntex t1\ntexm3x2pad t2, t0\ntexm3x2tex t3, t1\n",
     "(5,16): error X2004: every row of a texm3x2pad chain reads the same register (t0)"},
    {"ps_1_1\ntexm3x2pad t1, t0\nmov r0, t1\n",
     "(2,1): error X2000: 'texm3x2pad' must be followed by texm3x2tex or texm3x2depth"},
    {"ps_1_1\ntexm3x3pad t1, t0\ntexm3x3pad t2, t0\n",
     "(2,1): error X2000: 'texm3x3pad' must be followed by a second texm3x3pad, then texm3x3tex"},
    {"ps_1_1\ntexm3x3pad t1, t0\ntexm3x3pad t2, t0\ntexm3x3spec t3, t0, t1\n",
     "(4,21): error X2004: 'texm3x3spec' reads the eye vector from a constant register (c#)"},
    {"ps_1_4\ntexdepth r4\n", "(2,10): error X2004: 'texdepth' writes r5"},
    {"ps_1_4\nbem r0, c0, r1\n", "(2,5): error X2000: 'bem' writes the red and green of its register (r#.rg)"},
    {"ps_1_4\nphase\nbem r0.rg, c0, r1\n", "(3,1): error X2000: 'bem' belongs to the first phase, before 'phase'"},
    {"ps_1_4\nbem r0.rg, c0, r1\nbem r1.rg, c0, r1\n", "(3,1): error X2000: a shader has one 'bem'"},
};

// An empty fixture that only carries the parameter. Plain TESTs below use the same suite name
// without this fixture; that works because the instantiated suite is registered with its prefix,
// as Cases/AssemblerErrors, and gtest wants a single fixture class per registered suite.
class AssemblerErrors : public testing::TestWithParam<ErrorCase> {};

TEST_P(AssemblerErrors, NamesTheFaultWhereItIs) {
  const ErrorCase& c = GetParam();
  const Assembled out = AssembleText(c.source);
  // The checks do not stop the test, so a wrong result code still lets the text comparison below
  // print what the assembler really said.
  EXPECT_EQ(out.result, D3DXERR_INVALIDDATA);
  EXPECT_TRUE(out.container.empty());
  // Only the first message is compared, as one mistake may lead to further lines. When the text
  // holds no newline, find gives npos and substr takes all of it.
  const std::string first = out.errors.substr(0, out.errors.find('\n'));
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  // Source handed over in memory has no file name, and its messages carry "memory" in that place.
  EXPECT_EQ(first.rfind("memory", 0), 0u) << first;
  // Skips the six letters of "memory" and compares just as many characters as the case gives. A
  // case may therefore stop early: the lone texm3x3tex row ends at "two texm3x3pad" and leaves out
  // whatever follows.
  EXPECT_EQ(first.substr(6, std::string(c.message).size()), c.message) << out.errors;
}

// Without a name generator gtest numbers the cases by their place in the table, from 0. A row put
// in the middle shifts the numbers of all later ones, so new rows at the end keep the old test
// names stable.
INSTANTIATE_TEST_SUITE_P(Cases, AssemblerErrors, testing::ValuesIn(kErrors));

// Assembly goes on after a bad statement, so one call reports several lines. The second half
// covers the argument check, which answers with a different code than bad text does.
TEST(AssemblerErrors, ReportsEveryBadLineAndNullSource) {
  const Assembled out = AssembleText("vs_2_0\nfoo r0\nmov r0\nmov r0, r1\nbar\n");
  EXPECT_EQ(out.result, D3DXERR_INVALIDDATA);
  EXPECT_NE(out.errors.find("(2,1)"), std::string::npos) << out.errors;
  EXPECT_NE(out.errors.find("(3,1)"), std::string::npos) << out.errors;
  EXPECT_NE(out.errors.find("(5,1)"), std::string::npos) << out.errors;
  EXPECT_EQ(out.errors.find("(4,"), std::string::npos) << out.errors;
  // A made-up address that is not null, so the check after the call can tell that the call itself
  // cleared the pointer. It must not be dereferenced or released.
  LPD3DXBUFFER shader = reinterpret_cast<LPD3DXBUFFER>(1);
  EXPECT_EQ(D3DXAssembleShader(nullptr, 0, nullptr, nullptr, 0, &shader, nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(shader, nullptr);
}

}  // namespace
}  // namespace asm_test

namespace asm_test {
namespace {

// A file with an #include beside it: the included statements assemble, and
// an error in the included file is reported under its own name and line.
TEST(AssemblerFiles, IncludesBesideTheFileAndNamesThemInErrors) {
  // TempDir already ends in a separator, so the folder name is appended directly. The closing
  // slash lets the file names below be appended the same way.
  const std::string folder = testing::TempDir() + "asm_files_test/";
  // Does nothing when the folder is left over from an earlier run, so the test can be repeated.
  std::filesystem::create_directories(folder);
  {
    // Each stream is a temporary that dies at the end of its statement, which flushes and closes
    // the file before the assembler opens it. Opening also truncates, so old contents do not
    // survive.
    std::ofstream(folder + "main.vsh") << "vs_2_0\n#include \"body.inc\"\nmov oPos, r0\n";
    std::ofstream(folder + "body.inc") << "; the body\nmov r0, c4\n";
    std::ofstream(folder + "bad.vsh") << "vs_2_0\n#include \"bad.inc\"\n";
    std::ofstream(folder + "bad.inc") << "\nmov r0\n";
  }
  LPD3DXBUFFER shader = nullptr;
  LPD3DXBUFFER errors = nullptr;
  // No include handler is passed, so body.inc has to be found beside main.vsh without the caller's
  // help. The check is fatal because the lines after it read through the shader pointer.
  ASSERT_EQ(D3DXAssembleShaderFromFileA((folder + "main.vsh").c_str(), nullptr, nullptr, 0, &shader, &errors), D3D_OK)
      << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "");
  ASSERT_NE(shader, nullptr);
  const DWORD* words = static_cast<const DWORD*>(shader->GetBufferPointer());
  // Skips the three header words in front of the token stream. GetBufferSize counts bytes, hence
  // the division by 4: 3 header words and 8 tokens make 44 bytes, or 11 words.
  const std::vector<DWORD> tokens(words + 3, words + shader->GetBufferSize() / 4);
  // The included mov r0, c4 comes first and the file's own mov oPos, r0 second, which shows that
  // the include is expanded in place.
  EXPECT_EQ(tokens, (std::vector<DWORD>{0xFFFE0200, 0x02000001, 0x800F0000, 0xA0E40004, 0x02000001, 0xC00F0000,
                                        0x80E40000, 0x0000FFFF}));
  shader->Release();
  // The error buffer may be null after a success.
  if (errors) errors->Release();

  // Cleared so that the null check below sees what the second call wrote, not the address of a
  // buffer already released.
  errors = nullptr;
  EXPECT_EQ(D3DXAssembleShaderFromFileA((folder + "bad.vsh").c_str(), nullptr, nullptr, 0, &shader, &errors),
            D3DXERR_INVALIDDATA);
  ASSERT_NE(errors, nullptr);
  // Copied into a string because the buffer is released before the test ends.
  const std::string text = static_cast<const char*>(errors->GetBufferPointer());
  // Searched for rather than compared from the start, so a folder printed in front of the name
  // does no harm.
  EXPECT_NE(text.find("bad.inc(2,1): error X2003: 'mov' takes 2 operands, not 1"), std::string::npos) << text;
  errors->Release();
  EXPECT_EQ(D3DXAssembleShaderFromFileA((folder + "missing.vsh").c_str(), nullptr, nullptr, 0, &shader, nullptr),
            HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  // A folder or a device is no source file, and says so.
  EXPECT_EQ(D3DXAssembleShaderFromFileA(folder.c_str(), nullptr, nullptr, 0, &shader, nullptr),
            HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
  // Reading /dev/zero never reaches an end, so it has to be refused before its contents are read.
  EXPECT_EQ(D3DXAssembleShaderFromFileA("/dev/zero", nullptr, nullptr, 0, &shader, nullptr),
            HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
}

}  // namespace
}  // namespace asm_test

namespace asm_test {
namespace {

// Text that carries a map of its own places messages through it: the
// message stands where the byte at fault came from.
TEST(AssemblerErrors, ALocatorPlacesEveryMessage) {
  platform::d3dx9::Messages messages;
  const std::string text = "vs_2_0\n  foo r0\nrep i0\n";
  // Calls the assembler beneath the D3DX entry point. The name "unused" must not show up in a
  // message, because the locator supplies the file name as well as the position.
  const auto tokens = platform::d3dx9::assembly::Assemble(text, "unused", messages, [](size_t offset) {
    // The line is fixed at 100 and the byte offset is passed on as the column, so the printed
    // column shows exactly which offset the assembler asked about. Offsets count from 0: "vs_2_0"
    // and its newline fill bytes 0 to 6, two spaces fill 7 and 8, and foo begins at 9.
    return platform::d3dx9::SourcePoint{"mapped.vsh", 100, static_cast<int>(offset)};
  });
  EXPECT_TRUE(tokens.empty());
  // Fatal, since both messages are indexed below. The second error is of another kind, a block
  // left open, so the locator is tried on both.
  ASSERT_EQ(messages.All().size(), 2u);
  EXPECT_EQ(platform::d3dx9::FormatMessage(messages.All()[0]),
            "mapped.vsh(100,9): error X2001: unknown instruction 'foo'");  // byte 9: the 'f'
  EXPECT_EQ(platform::d3dx9::FormatMessage(messages.All()[1]),
            "mapped.vsh(100,16): error X2000: 'rep' has no 'endrep'");  // byte 16: the 'r' of rep
}

}  // namespace
}  // namespace asm_test
