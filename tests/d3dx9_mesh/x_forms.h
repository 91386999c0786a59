// .x files in every form from one text body, for tests, benchmarks and fuzz
// seeds: the text form as written, the binary form (32- or 64-bit floats)
// by tokenising the text, and both compressed with MSZIP.
#pragma once

#include <cctype>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/d3dx9/xfile/mszip.h"

namespace x_forms {

// Turns one text body into a complete .x file in any of five forms. Make writes a 16-byte header,
// then adds the body as it stands or as tokens from detail::Binary, and for the two zip forms
// compresses that content first. The header stays uncompressed, so a reader can tell the form
// before it unpacks anything. Binary works through the text once, holding numbers back until
// something else ends the run.
enum class Form { Text, Binary32, Binary64, TextZip, BinaryZip };

inline const char* FormName(Form form) {
  switch (form) {
    case Form::Text: return "text";
    case Form::Binary32: return "binary 32";
    case Form::Binary64: return "binary 64";
    case Form::TextZip: return "tzip";
    case Form::BinaryZip: return "bzip";
  }
  return "?";
}

namespace detail {

// Writes the low byte first and ignores the upper 16 bits: 0x1234 becomes 34 12.
inline void Word(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void Dword(std::vector<std::uint8_t>& out, std::uint32_t v) {
  Word(out, v & 0xFFFF);
  Word(out, v >> 16);
}

// A character that ends a word of the text form.
inline bool Delimiter(char c) {
  return std::isspace(static_cast<unsigned char>(c)) || std::strchr("{}[]<>(),;\"", c) != nullptr;
}

// The binary token of a template member's type keyword, 0 for other words.
inline std::uint16_t TypeKeyword(const std::string& word) {
  static const char* const kKeywords[] = {"WORD", "DWORD",  "FLOAT",   "DOUBLE",  "CHAR", "UCHAR", "SWORD",
                                          "SDWORD", "VOID", "STRING", "UNICODE", "CSTRING", "array"};
  for (std::uint16_t i = 0; i < 13; ++i)
    if (word == kKeywords[i]) return static_cast<std::uint16_t>(40 + i);
  return 0;
}

// Binary tokens for a text body: runs of integers or of floats become one
// list token each; separators are dropped except after strings. A word is a
// number when all of it reads as one, else a name (as exporters write names
// like "01_-_Default"); inside templates brackets, dots and type keywords
// get their own tokens.
inline std::vector<std::uint8_t> Binary(const std::string& text, bool doubles) {
  std::vector<std::uint8_t> out;
  std::vector<double> run;
  bool runFloats = false;
  int templateDepth = 0;  // braces open since the keyword "template"; 0 outside
  bool templateNext = false;
  auto flush = [&] {
    if (run.empty()) return;
    Word(out, runFloats ? 7 : 6);
    Dword(out, static_cast<std::uint32_t>(run.size()));
    for (double v : run) {
      if (!runFloats) {
        Dword(out, static_cast<std::uint32_t>(v));
      } else if (doubles) {
        std::uint8_t b[8];
        std::memcpy(b, &v, 8);
        out.insert(out.end(), b, b + 8);
      } else {
        const float f = static_cast<float>(v);
        std::uint8_t b[4];
        std::memcpy(b, &f, 4);
        out.insert(out.end(), b, b + 4);
      }
    }
    run.clear();
  };
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (std::isspace(static_cast<unsigned char>(c)) || c == ',' || c == ';') {
      ++i;
    } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
      while (i < text.size() && text[i] != '\n') ++i;
    } else if (c == '{' || c == '}') {
      flush();
      Word(out, c == '{' ? 10 : 11);
      if (c == '{' && (templateNext || templateDepth > 0)) ++templateDepth, templateNext = false;
      else if (c == '}' && templateDepth > 0) --templateDepth;
      ++i;
    } else if (c == '[' || c == ']') {
      flush();
      Word(out, c == '[' ? 14 : 15);
      ++i;
    } else if (c == '<') {
      flush();
      Word(out, 5);
      out.insert(out.end(), 16, 0);
      i = text.find('>', i) + 1;
    } else if (c == '"') {
      flush();
      const std::size_t end = text.find('"', i + 1);
      Word(out, 2);
      Dword(out, static_cast<std::uint32_t>(end - i - 1));
      out.insert(out.end(), text.begin() + static_cast<long>(i) + 1, text.begin() + static_cast<long>(end));
      Word(out, 20);
      i = end + 1;
    } else {
      std::size_t end = i;
      while (end < text.size() && !Delimiter(text[end])) ++end;
      if (end == i) ++end;  // a character the converter does not know: dropped
      const std::string word = text.substr(i, end - i);
      i = end;
      char* parsed = nullptr;
      const double number = std::strtod(word.c_str(), &parsed);
      if (!word.empty() && parsed == word.c_str() + word.size() &&
          (std::isdigit(static_cast<unsigned char>(word[0])) || word[0] == '-' || word[0] == '.')) {
        const bool isFloat = word.find_first_of(".eE") != std::string::npos;
        if (!run.empty() && isFloat != runFloats) flush();
        runFloats = isFloat;
        run.push_back(number);
        continue;
      }
      flush();
      if (word == "template") {
        Word(out, 31);
        templateNext = true;
      } else if (templateDepth > 0 && word == "...") {
        for (int k = 0; k < 3; ++k) Word(out, 18);
      } else if (templateDepth > 0 && TypeKeyword(word) != 0) {
        Word(out, TypeKeyword(word));
      } else {
        Word(out, 1);
        Dword(out, static_cast<std::uint32_t>(word.size()));
        out.insert(out.end(), word.begin(), word.end());
      }
    }
  }
  flush();
  return out;
}

}  // namespace detail

inline std::vector<std::uint8_t> Make(const std::string& body, Form form) {
  std::string header = "xof 0303";
  // The trailing spaces pad each format field to four characters, which keeps the header at 16
  // bytes.
  header += form == Form::Text ? "txt " : form == Form::TextZip ? "tzip" : form == Form::BinaryZip ? "bzip" : "bin ";
  // Just Binary64 declares 64-bit floats; the compressed binary form uses 32-bit ones, matching
  // the flag passed to Binary below.
  header += form == Form::Binary64 ? "0064" : "0032";
  std::vector<std::uint8_t> content;
  if (form == Form::Text || form == Form::TextZip) content.assign(body.begin(), body.end());
  else content = detail::Binary(body, form == Form::Binary64);
  if (form == Form::TextZip || form == Form::BinaryZip)
    content = platform::d3dx9::xfile::DeflateMszip(content.data(), content.size());
  std::vector<std::uint8_t> file(header.begin(), header.end());
  file.insert(file.end(), content.begin(), content.end());
  return file;
}

// Kept by hand, so a new form must be added here for loops over this array to cover it.
inline const Form kAllForms[] = {Form::Text, Form::Binary32, Form::Binary64, Form::TextZip, Form::BinaryZip};

}  // namespace x_forms
