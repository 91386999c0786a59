// The resource compiler: what a script compiles to, and how a malformed one
// is reported.
#include "platform/win32/kernel/rescomp/compile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

using namespace platform::win32;

// Reads a fixture from disk with default options. A failed compile is recorded with its message
// but the result is still returned, so callers check the sizes with ASSERT before they index into
// it.
rescomp::CompileResult CompileFixture(const char* name) {
  rescomp::CompileResult result;
  rescomp::CompileError error;
  const std::string path = std::string(RESCOMP_FIXTURES) + "/" + name;
  EXPECT_TRUE(rescomp::CompileScriptFile(path, {}, result, error)) << error.Text();
  return result;
}

TEST(ResourceCompiler, MenusKeepTheirTreeTextsIdsAndOptions) {
  const rescomp::CompileResult result = CompileFixture("full.rc");
  ASSERT_EQ(result.module.menus.size(), 1u);
  const res::MenuResource& menu = result.module.menus[0];
  // A resource named by text has the id -1, the same convention the lookups use.
  EXPECT_EQ(menu.name.id, -1);
  EXPECT_EQ(menu.name.name, "MAINMENU");
  ASSERT_EQ(menu.items.size(), 2u);

  const res::MenuItemTemplate& file = menu.items[0];
  EXPECT_EQ(file.text, "&File");
  EXPECT_EQ(file.flags, 0x10u);  // MF_POPUP
  ASSERT_EQ(file.children.size(), 5u);
  struct Expected {
    const char* text;
    UINT id;
    UINT flags;
  };
  // A separator has neither text nor id, and a popup has the id 0 because it sends no command. The
  // flags of "&Recent" combine MF_POPUP (0x10) and MF_CHECKED (0x8).
  const Expected items[] = {
      {"&Open...\tCtrl+O", 101, 0},
      {"&Save", 102, 0x1},  // MF_GRAYED
      {"", 0, 0x800},       // MF_SEPARATOR
      {"&Recent", 0, 0x10 | 0x8},
      {"E&xit", 100, 0},
  };
  for (std::size_t i = 0; i < std::size(items); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(file.children[i].text, items[i].text);
    EXPECT_EQ(file.children[i].id, items[i].id);
    EXPECT_EQ(file.children[i].flags, items[i].flags);
  }
  // Index 3 is "&Recent", the only nested popup; its child shows that the tree is kept below the
  // first level.
  ASSERT_EQ(file.children[3].children.size(), 1u);
  EXPECT_EQ(file.children[3].children[0].text, "Say \"hi\"");
  EXPECT_EQ(file.children[3].children[0].id, 110u);
  // Checked (0x8) and greyed (0x1) together, so several options on one item are combined.
  EXPECT_EQ(file.children[3].children[0].flags, 0x8u | 0x1u);
  EXPECT_EQ(menu.items[1].flags, 0x4000u);  // MF_HELP
}

TEST(ResourceCompiler, AcceleratorsTakeCharactersAndVirtualKeysWithModifiers) {
  const rescomp::CompileResult result = CompileFixture("full.rc");
  ASSERT_EQ(result.module.accelerators.size(), 1u);
  const res::AcceleratorResource& table = result.module.accelerators[0];
  EXPECT_EQ(table.name.id, 50);
  struct Expected {
    BYTE fVirt;
    WORD key;
    WORD cmd;
  };
  // The first column combines FVIRTKEY (0x01), FNOINVERT (0x02), FSHIFT (0x04), FCONTROL (0x08)
  // and FALT (0x10). The third entry, 0x13, is thus a virtual key with Alt and no menu highlight.
  // A caret turns a letter into its control character: 'O' is 0x4F, and taking away 0x40 gives
  // 0x0F. 0x74 is the virtual key F5.
  const Expected entries[] = {
      {0x00, 0x0F, 101},         // "^O": Ctrl+O as a character
      {0x10, 's', 102},          // ASCII with ALT keeps the lower-case letter
      {0x01 | 0x10 | 0x02, 'X', 100},  // a virtual key named by a letter is upper case
      {0x01 | 0x04 | 0x08, 0x74, 301},
      {0x01, 0x41, 302},
  };
  ASSERT_EQ(table.entries.size(), std::size(entries));
  for (std::size_t i = 0; i < std::size(entries); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(table.entries[i].fVirt, entries[i].fVirt);
    EXPECT_EQ(table.entries[i].key, entries[i].key);
    EXPECT_EQ(table.entries[i].cmd, entries[i].cmd);
  }
}

TEST(ResourceCompiler, DialogsCombineStatementDefaultsWithTheirStyles) {
  const rescomp::CompileResult result = CompileFixture("full.rc");
  ASSERT_EQ(result.module.dialogs.size(), 1u);
  const res::DialogResource& dialog = result.module.dialogs[0];
  EXPECT_EQ(dialog.name.id, 200);
  EXPECT_EQ(dialog.caption, "About");
  EXPECT_EQ(dialog.fontFace, "Segoe UI");
  EXPECT_EQ(dialog.fontPointSize, 9);
  // WS_POPUP (0x80000000), WS_CAPTION (0x00C00000), DS_MODALFRAME (0x80) and DS_SETFONT (0x40)
  // added together.
  EXPECT_EQ(dialog.style, 0x80C000C0u);  // no WS_SYSMENU: STYLE replaces the default
  EXPECT_EQ(dialog.exStyle, 0x80u);
  EXPECT_EQ(dialog.x, 10);
  EXPECT_EQ(dialog.y, 20);
  EXPECT_EQ(dialog.cx, 200);
  EXPECT_EQ(dialog.cy, 100);

  struct Expected {
    const char* className;
    const char* text;
    int id;
    DWORD style;
    DWORD exStyle;
  };
  // 0x50000000 is WS_CHILD with WS_VISIBLE, 0x20000 is WS_GROUP and 0x10000 is WS_TABSTOP. The
  // edit control starts with 0x40 because its visible bit was taken away; 0x00800000 is its border
  // and 0x80 its horizontal scrolling. The low digits are the style of the class itself, such as 3
  // for an automatic check box.
  const Expected items[] = {
      {"STATIC", "&Name:", -1, 0x50020000, 0},    // SS_LEFT | WS_GROUP
      {"STATIC", "Right", -1, 0x50000002, 0},     // NOT WS_GROUP clears the default
      {"STATIC", "Centre", -1, 0x50020001, 0},
      {"EDIT", "", 201, 0x40800080, 0x200},        // NOT WS_VISIBLE; class name normalised
      {"BUTTON", "Kind", 202, 0x50010003, 0},
      {"COMBOBOX", "", 203, 0x50010001, 0},        // no style given: CBS_SIMPLE
      {"BUTTON", "Close", 2, 0x50010000, 0},
  };
  ASSERT_EQ(dialog.items.size(), std::size(items));
  for (std::size_t i = 0; i < std::size(items); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(dialog.items[i].className, items[i].className);
    EXPECT_EQ(dialog.items[i].text, items[i].text);
    EXPECT_EQ(dialog.items[i].id, items[i].id);
    EXPECT_EQ(dialog.items[i].style, items[i].style);
    EXPECT_EQ(dialog.items[i].exStyle, items[i].exStyle);
  }
  EXPECT_EQ(dialog.items[3].x, 5);
  EXPECT_EQ(dialog.items[3].y, 20);
  EXPECT_EQ(dialog.items[3].cx, 100);
  EXPECT_EQ(dialog.items[3].cy, 12);
}

TEST(ResourceCompiler, ListsTheFilesItReadForRebuilds) {
  const rescomp::CompileResult result = CompileFixture("full.rc");
  // The script comes first, then the header it includes, then the icon image. The paths carry the
  // fixture directory in front, so only the file names are looked for.
  ASSERT_EQ(result.dependencies.size(), 3u);
  EXPECT_NE(result.dependencies[0].find("full.rc"), std::string::npos);
  EXPECT_NE(result.dependencies[1].find("ids.h"), std::string::npos);
  EXPECT_NE(result.dependencies[2].find("two_by_two.png"), std::string::npos);
  ASSERT_EQ(result.module.icons.size(), 1u);
  EXPECT_EQ(result.module.icons[0].width, 2);
}

TEST(ResourceCompiler, MalformedScriptsReportFileAndLine) {
  struct Case {
    std::string script;
    const char* expected;  // the start of "file:line: message"
  };
  const Case cases[] = {
      {"1 MENU\nBEGIN\n  POPUP \"&File\"\n  MENUITEM \"Open\", 100\nEND\n", "bad.rc:4: expected BEGIN"},
      {"1 ACCELERATORS\nBEGIN\n  VK_NOPE, 1, VIRTKEY\nEND\n", "bad.rc:3: unknown name 'VK_NOPE'"},
      {"1 ACCELERATORS\nBEGIN\n  \"a\", 1, SHIFT\nEND\n", "bad.rc:3: SHIFT and CONTROL need VIRTKEY"},
      {"1 ACCELERATORS\nBEGIN\n  \"ab\", 1\nEND\n", "bad.rc:3: accelerator key \"ab\""},
      {"1 ICON \"icon.ico\n", "bad.rc:1: unterminated string"},
      {"1 MENU\nBEGIN\n  MENUITEM SEPARATOR\n", "bad.rc:4: missing END"},
      {"\n\n1 BITMAP \"x.bmp\"\n", "bad.rc:3: unsupported resource type 'BITMAP'"},
      {"0 MENU BEGIN END\n", "bad.rc:1: resource id must lie between 1 and 65535"},
      {"#include \"nope.h\"\n", "bad.rc:1: cannot open include file \"nope.h\""},
      {"#include \"broken.h\"\n1 MENU BEGIN END\n", "broken.h:2: #error broken header"},
      {"#ifdef X\n1 MENU BEGIN END\n", "bad.rc:3: missing #endif"},
      {"#endif\n", "bad.rc:1: #endif without #if"},
      {"#define A B\n#define B A\n1 MENU A\n", "bad.rc:3: macro"},
      {"#define F(x) x\n", "bad.rc:1: function-like macros are not supported"},
      {"\n2 ICON \"missing.ico\"\n", "bad.rc:2: cannot open icon file \"missing.ico\""},
      {"3 ICON \"not_an_icon.ico\"\n", "bad.rc:1: icon \"not_an_icon.ico\": not an .ico or .png file"},
      {"1 DIALOG 0, 0, 10, 10\nBEGIN\n  SLIDER 1, 2\nEND\n", "bad.rc:3: expected a control statement"},
      {"1 DIALOG 0, 0, 10\nBEGIN\nEND\n", "bad.rc:2: expected ',' before height"},
      {"1 DIALOG 0, 0, 10, 10\nFONT 0, \"x\"\nBEGIN\nEND\n", "bad.rc:2: font size must be positive"},
      {"1 DIALOG 0, 0, 10, 10\nBEGIN\n  CONTROL \"\", 1, 7, 0, 0, 0, 1, 1\nEND\n", "bad.rc:3: expected a control class"},
      {"1 MENU\nBEGIN\n  MENUITEM \"a\", 1, BOLD\nEND\n", "bad.rc:3: unknown menu option 'BOLD'"},
      {"1 MENU BEGIN END $\n", "bad.rc:1: unexpected character '$'"},
      {"/* never closed\n", "bad.rc:1: unterminated comment"},
      {"1 DIALOG 0, 0, 10 / 0, 10\nBEGIN\nEND\n", "bad.rc:1: division by zero"},
      {"1 DIALOG 0, 0, 10, " + std::string(100000, '('), "bad.rc:1: nested too deeply"},
      {"#if " + std::string(100000, '!') + "0\n#endif\n", "bad.rc:1: #if expression nested too deeply"},
  };
  // The only files these scripts can open. An error inside an included header is reported under
  // the header's own name and line, as "broken.h:2" shows.
  const std::map<std::string, std::string> files = {
      {"broken.h", "// fine so far\n#error broken header\n"},
      {"not_an_icon.ico", "GIF89a"},
  };
  rescomp::CompileOptions options;
  // Takes the place of the disk, so the cases do not depend on what lies in the working directory.
  // The lambda refers to files by reference, so the map has to outlive options. Returning false is
  // what makes a name "cannot open".
  options.readFile = [&files](const std::string& path, std::string& contents) {
    const auto found = files.find(path);
    if (found == files.end()) return false;
    contents = found->second;
    return true;
  };
  for (const Case& c : cases) {
    // Cut to 80 characters, because two of the scripts are over 100000 long.
    SCOPED_TRACE(c.script.substr(0, 80));
    rescomp::CompileResult result;
    rescomp::CompileError error;
    ASSERT_FALSE(rescomp::CompileScriptText("bad.rc", c.script, options, result, error));
    // A match at position 0 only, so the file, line and start of the message must agree while the
    // rest may vary.
    EXPECT_EQ(error.Text().rfind(c.expected, 0), 0u) << error.Text();
  }
}

// Scripts written to hurt the compiler: arithmetic that leaves 64 bits, and
// macros that would grow without bound. Each must end in its error, quickly
// and within a small amount of memory.
TEST(ResourceCompiler, HostileScriptsEndInAClearError) {
  // -2^31 * 2^32 is -2^63, the smallest 64-bit value. The minus sign belongs to the first factor,
  // because +2^63 would already be out of range before it could be negated.
  const std::string int64Min = "(-0x80000000 * 0x10000 * 0x10000)";
  // (2^31 - 1) * 2^32 is 2^63 - 2^32. Adding 0x10000 * 0x10000, which is 2^32, gives 2^63, just
  // one more than the largest value.
  const std::string almostMax = "(0x7FFFFFFF * 0x10000 * 0x10000)";
  std::string doubling = "#define M0 x\n";
  for (int i = 1; i <= 30; ++i) doubling += "#define M" + std::to_string(i) + " M" + std::to_string(i - 1) + " M" + std::to_string(i - 1) + "\n";
  std::string wideCondition = "#define WIDE";
  // WIDE stands for 4001 tokens: 2000 pairs of "1 +" and a final 1. The condition uses it 1000
  // times, for about four million tokens, although no macro is nested in another. A limit on each
  // single expansion would miss this; the total has to be counted.
  for (int i = 0; i < 2000; ++i) wideCondition += " 1 +";
  wideCondition += " 1\n#if";
  for (int i = 0; i < 1000; ++i) wideCondition += " WIDE +";
  wideCondition += " 0\n#endif\n";
  struct Case {
    std::string script;
    const char* expected;
  };
  // The same sums are tried in #if and in dialog coordinates, and each place has its own message.
  // The smallest value divided by -1, or negated, would be 2^63 and does not fit, so both need a
  // check before the operation is carried out; in C++ they would be undefined behaviour.
  const Case cases[] = {
      {"#if 0xFFFFFFFF * 0xFFFFFFFF\n#endif\n", "bad.rc:1: arithmetic overflow in #if"},
      {"\n#if " + almostMax + " + 0x10000 * 0x10000\n#endif\n", "bad.rc:2: arithmetic overflow in #if"},
      {"#if " + int64Min + " - 1\n#endif\n", "bad.rc:1: arithmetic overflow in #if"},
      {"#if -" + int64Min + "\n#endif\n", "bad.rc:1: arithmetic overflow in #if"},
      {"#if " + int64Min + " / -1\n#endif\n", "bad.rc:1: arithmetic overflow in #if"},
      {"#if 1 / (2 - 2)\n#endif\n", "bad.rc:1: division by zero in #if"},
      {"1 DIALOG 0, 0, 0xFFFFFFFF * 0xFFFFFFFF, 10\nBEGIN\nEND\n", "bad.rc:1: arithmetic overflow in expression"},
      {"1 DIALOG 0, 0, " + int64Min + " / -1, 10\nBEGIN\nEND\n", "bad.rc:1: arithmetic overflow in expression"},
      {"1 DIALOG 0, 0, -" + int64Min + ", 10\nBEGIN\nEND\n", "bad.rc:1: arithmetic overflow in expression"},
      {"1 DIALOG 0, 0, " + almostMax + " + 0x10000 * 0x10000, 10\nBEGIN\nEND\n", "bad.rc:1: arithmetic overflow in expression"},
      // 2^30 tokens from one name: the total size is bounded, not only the depth.
      {doubling + "1 MENU BEGIN MENUITEM \"a\", M30 END\n", "bad.rc:32: macro expansion exceeds"},
      {wideCondition, "bad.rc:2: macro expansion exceeds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script.substr(0, 80));
    rescomp::CompileResult result;
    rescomp::CompileError error;
    ASSERT_FALSE(rescomp::CompileScriptText("bad.rc", c.script, {}, result, error));
    EXPECT_EQ(error.Text().rfind(c.expected, 0), 0u) << error.Text();
  }
}

// Names defined as nothing vanish, however many come in a row, and the
// largest 64-bit values still compute.
TEST(ResourceCompiler, LongRunsOfEmptyMacrosAndLargeValuesCompile) {
  std::string script = "#define NOTHING\n";
  // A million names that expand to nothing, all on one line. Code that called itself once for each
  // vanished name would run out of stack here.
  for (int i = 0; i < 1000000; ++i) script += "NOTHING ";
  // The left side is (2^63 - 2^32) + (2^32 - 1) = 2^63 - 1, the largest 64-bit value, divided by
  // -1. The right side reaches the same -(2^63 - 1) by subtraction. If the condition came out
  // false, the menu on the next line would be skipped and the count checked below would be 0.
  script += "\n#if (0x7FFFFFFF * 0x10000 * 0x10000 + 0xFFFFFFFF) / -1 == -(0x7FFFFFFF * 0x10000 * 0x10000) - 0xFFFFFFFF\n";
  // The product is (2^32 - 1) * 2^31 = 2^63 - 2^31, which still fits in 64 bits, and the division
  // brings it back to 0xFFFFFFFF. Working in 32 bits would lose the upper half.
  script += "7 MENU BEGIN MENUITEM \"a\", 0xFFFFFFFF * 0x80000000 / 0x80000000 END\n#endif\n";
  rescomp::CompileResult result;
  rescomp::CompileError error;
  ASSERT_TRUE(rescomp::CompileScriptText("runs.rc", script, {}, result, error)) << error.Text();
  ASSERT_EQ(result.module.menus.size(), 1u);
  EXPECT_EQ(result.module.menus[0].name.id, 7);
  ASSERT_EQ(result.module.menus[0].items.size(), 1u);
  EXPECT_EQ(result.module.menus[0].items[0].id, 0xFFFFFFFFu);
}

// The build runs the executable: a malformed script must fail it with the
// message on standard error.
TEST(ResourceCompiler, TheToolFailsTheBuildOnAMalformedScript) {
  const std::string script = std::string(RESCOMP_FIXTURES) + "/broken.rc";
  const std::string output = ::testing::TempDir() + "/broken_resources.cpp";
  // popen reads only standard output, so 2>&1 is needed for the message on standard error to
  // arrive here.
  const std::string command = std::string(RESCOMP_EXECUTABLE) + " -o " + output + " " + script + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string text;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, pipe) != nullptr) text += buffer;
  // pclose waits for the tool to end and returns its status, so it comes after all output has been
  // read. A non-zero status is what makes a build step fail.
  const int status = pclose(pipe);
  EXPECT_NE(status, 0);
  // The message starts with the script's path exactly as given on the command line, followed by
  // the line number.
  EXPECT_NE(text.find(script + ":5: expected BEGIN"), std::string::npos) << text;
}

}  // namespace
