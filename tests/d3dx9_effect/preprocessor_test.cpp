// The effect preprocessor expands macros as a C preprocessor does: the
// C standard's own examples of rescanning, # and ##, with the expected
// text compared token by token.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "platform/d3dx9/shader/preprocessor.h"

namespace {

using platform::d3dx9::Messages;
using platform::d3dx9::Preprocess;
using platform::d3dx9::PreprocessOptions;

// Runs short sources through the preprocessor and compares either the expanded text or the first
// error line. For expansions, Expanded calls Preprocess with default options and hands the text to
// Tokens, which removes blanks that do not matter, so expected strings must be written in that
// squeezed form. The error test reads the messages instead and ignores the text. Characters are
// cast to unsigned char before the cctype calls, which are undefined for negative values.
bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The text with each run of blanks made one space, and that space dropped
// where it separates no two words; string literals are kept as they are.
std::string Tokens(const std::string& text) {
  std::string out;
  // Holds the quote character that opened the current literal, or zero outside one, so a ' inside
  // "..." does not end it.
  char quote = 0;
  // A blank is only remembered here and decided on when the next character is known, which is why
  // leading and trailing blanks vanish.
  bool blank = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quote) {
      out += c;
      // The character after a backslash is copied along with it, so \" does not close the literal.
      // The length test covers a backslash that ends the text.
      if (c == '\\' && i + 1 < text.size()) out += text[++i];
      else if (c == quote) quote = 0;
      continue;
    }
    if (std::isspace(static_cast<unsigned char>(c))) {
      blank = true;
      continue;
    }
    // "int j" keeps its space, while "f ( 1 )" becomes "f(1)". The empty check comes first because
    // back() needs a character.
    if (blank && !out.empty() && IsWordChar(out.back()) && IsWordChar(c)) out += ' ';
    blank = false;
    // A quote is not a word character, so a blank before it has just been dropped: "ONE" "1" comes
    // out as "ONE""1", as the expected texts have it.
    if (c == '"' || c == '\'') quote = c;
    out += c;
  }
  return out;
}

std::string Expanded(const std::string& text, Messages& messages) {
  return Tokens(Preprocess(text, "memory", PreprocessOptions{}, messages).text);
}

// For the expansion test the expected string is squeezed text; for the error test it is the first
// message line.
struct Case {
  const char* what;
  std::string text;
  std::string expected;
};

// The definitions of the C standard's rescanning examples.
const std::string kDefinitions =
    "#define x 3\n"
    "#define f(a) f(x * (a))\n"
    "#undef x\n"
    "#define x 2\n"
    "#define g f\n"
    "#define z z[0]\n"
    "#define h g(~\n"
    "#define m(a) a(w)\n"
    "#define w 0,1\n"
    "#define t(a) a\n"
    "#define p() int\n"
    "#define q(x) x\n"
    "#define r(x,y) x ## y\n"
    "#define str(x) # x\n";

// Here glue pastes its arguments as written, giving HIGHLOW and then "hello". With xglue, LOW is
// expanded first to LOW ", world", so the paste still makes HIGHLOW but ", world" follows it.
const std::string kStringDefinitions =
    "#define str(s) # s\n"
    "#define xstr(s) str(s)\n"
    "#define debug(s, t) printf(\"x\" # s \"= %d, x\" # t \"= %s\", \\\n"
    " x ## s, x ## t)\n"
    "#define glue(a, b) a ## b\n"
    "#define xglue(a, b) glue(a, b)\n"
    "#define HIGHLOW \"hello\"\n"
    "#define LOW LOW \", world\"\n";

// In the rescanning example f was defined while x was 3, yet f(y+1) gives f(2*(y+1)): the body is
// expanded with the x in force at the call, and the inner f is left alone because it came from f
// itself. In the # and ## case, s(ONE) quotes the name as written, while xs(ONE) expands it to 1
// before s sees it.
TEST(EffectPreprocessor, RescansAsTheCStandardDoes) {
  const Case cases[] = {
      {"an object-like macro naming a function-like one", "#define g(x) (x+1)\n#define f g\nf(1)\n", "(1+1)"},
      {"a function-like name left without arguments", "#define g(x) x\n#define f g\nf + 1\n", "g+1"},
      {"nested calls", "#define f(x) g(x)\n#define g(x) [x]\nf(f(1))\n", "[[1]]"},
      {"a macro naming itself is not expanded again", "#define foo foo + 1\nfoo\n", "foo+1"},
      {"two macros naming each other", "#define a b\n#define b a\na b\n", "a b"},
      {"a pasted name is rescanned", "#define ab 42\n#define cat(a, b) a ## b\ncat(a, b)\n", "42"},
      {"arguments are expanded first, except next to # and ##",
       "#define ONE 1\n#define s(x) #x\n#define xs(x) s(x)\n#define cat(a,b) a ## b\n#define xcat(a,b) cat(a,b)\n"
       "s(ONE) xs(ONE) cat(ONE, 2) xcat(ONE, 2)\n",
       "\"ONE\"\"1\"ONE2 12"},
      {"standard example: rescanning", kDefinitions + "f(y+1) + f(f(z)) % t(t(g)(0) + t)(1);\n",
       "f(2*(y+1))+f(2*(f(2*(z[0]))))%f(2*(0))+t(1);"},
      {"standard example: arguments taken from the rest of the text",
       kDefinitions + "g(x+(3,4)-w) | h 5) & m\n(f)^m(m);\n", "f(2*(2+(3,4)-0,1))|f(2*(~5))&f(2*(0,1))^m(0,1);"},
      {"standard example: empty arguments", kDefinitions + "p() i[q()] = { q(1), r(2,3), r(4,), r(,5), r(,) };\n",
       "int i[]={1,23,4,5,};"},
      {"standard example: stringified", kDefinitions + "char c[2][6] = { str(hello), str() };\n",
       "char c[2][6]={\"hello\",\"\"};"},
      {"standard example: # inside a body of several lines", kStringDefinitions + "debug(1, 2);\n",
       "printf(\"x\"\"1\"\"= %d, x\"\"2\"\"= %s\",x1,x2);"},
      {"standard example: stringified literals and a comment",
       kStringDefinitions + "fputs(str(strncmp(\"abc\\0d\", \"abc\", '\\4') // this goes away\n == 0) str(: @\\n), s);\n",
       "fputs(\"strncmp(\\\"abc\\\\0d\\\", \\\"abc\\\", '\\\\4') == 0\"\": @\\n\",s);"},
      {"standard example: ## before rescanning", kStringDefinitions + "glue(HIGH, LOW);\nxglue(HIGH, LOW)\n",
       "\"hello\";\"hello\"\", world\""},
      {"standard example: empty operands of ##",
       "#define t(x,y,z) x ## y ## z\nint j[] = { t(1,2,3), t(,4,5), t(6,,7), t(8,9,),\n t(10,,), t(,11,), t(,,12), t(,,) };\n",
       "int j[]={123,45,67,89,10,11,12,};"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new object for each case, so that the error check below speaks for this text alone.
    Messages messages;
    EXPECT_EQ(Expanded(c.text, messages), c.expected);
    // Checked apart from the text, since a correct expansion could still come with an error.
    EXPECT_FALSE(messages.HasErrors()) << messages.Text();
  }
}

// The position is that of the macro's name, not of the bad argument or the place where reading
// stopped. The unclosed call swallows the rest of the text, yet is reported at (2,11), where "one"
// begins.
TEST(EffectPreprocessor, BadMacroCallsAreReportedWhereTheyStand) {
  const Case cases[] = {
      {"too many arguments", "#define one(x) x\nfloat a =\n  one(1, 2);\n",
       "memory(3,3): error X1510: macro 'one' takes 1 arguments, 2 given"},
      {"a call never closed", "#define one(x) x\nfloat a = one(1;\nfloat b;\n",
       "memory(2,11): error X1510: unexpected end of file in call of macro 'one'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Messages messages;
    // The returned text is dropped; only the messages matter here.
    Preprocess(c.text, "memory", PreprocessOptions{}, messages);
    const std::string text = messages.Text();
    EXPECT_EQ(text.substr(0, text.find('\n')), c.expected);
  }
}

}  // namespace
