// Words of one line of shader assembly: names (letters, digits and
// underscores: "mul_sat", "r0_bx2", "dcl_texcoord1"), numbers and single
// punctuation marks, each with the column it starts at. A ';' or '//'
// comment ends the line (the preprocessor has usually taken them already).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::d3dx9::assembly {

enum class LexemeKind { Name, Number, Mark, End };

struct Lexeme {
  LexemeKind kind = LexemeKind::End;
  std::string_view text;
  int column = 1;
  bool Is(char mark) const { return kind == LexemeKind::Mark && text.size() == 1 && text[0] == mark; }
};

// The lexemes of `line`, ending with an End lexeme; a character that
// starts none of them comes back as a Mark (the parser names it).
std::vector<Lexeme> LexLine(std::string_view line);

// `text` with each ';' comment blanked to the end of its line, so the C
// preprocessor never sees an apostrophe of prose as a character literal.
std::string BlankSemicolonComments(std::string_view text);

}  // namespace platform::d3dx9::assembly
