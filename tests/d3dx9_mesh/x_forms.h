// .x files in every form from one text body, for tests, benchmarks and fuzz
// seeds: the text form as written, the binary form (32- or 64-bit floats)
// by tokenising the text, and both compressed with MSZIP.
#pragma once

#include <cctype>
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

// Binary tokens for a text body: runs of integers or of floats become one
// list token each; separators are dropped except after strings.
inline std::vector<std::uint8_t> Binary(const std::string& text, bool doubles) {
  std::vector<std::uint8_t> out;
  std::vector<double> run;
  bool runFloats = false;
  // Has to run before any other token is written, or the pending numbers would land after it. An
  // empty run writes nothing, so calling it freely is harmless.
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
      ++i;
    } else if (c == '<') {
      flush();
      Word(out, 5);
      // The text between the angle brackets is not parsed; sixteen zero bytes stand in its place.
      out.insert(out.end(), 16, 0);
      i = text.find('>', i) + 1;
    } else if (c == '"') {
      flush();
      const std::size_t end = text.find('"', i + 1);
      Word(out, 2);
      // The length leaves out both quotes: with quotes at 10 and 13 it is 2.
      Dword(out, static_cast<std::uint32_t>(end - i - 1));
      out.insert(out.end(), text.begin() + static_cast<long>(i) + 1, text.begin() + static_cast<long>(end));
      // Written after each string whether or not the text has a separator there; one in the text
      // is skipped as usual.
      Word(out, 20);
      i = end + 1;
    } else if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '.') {
      std::size_t end = i + 1;
      while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '.' ||
                                   text[end] == 'e' || text[end] == 'E' || text[end] == '-'))
        ++end;
      const std::string number = text.substr(i, end - i);
      // The spelling decides the type: 3 is an integer, 3.0 a float. So "3; 0.0; 1.0;" gives an
      // integer list of one and a float list of two.
      const bool isFloat = number.find_first_of(".eE") != std::string::npos;
      if (!run.empty() && isFloat != runFloats) flush();
      runFloats = isFloat;
      run.push_back(std::stod(number));
      i = end;
    } else {
      flush();
      std::size_t end = i;
      while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_')) ++end;
      if (end == i) ++end;  // a character the converter does not know: dropped
      const std::string name = text.substr(i, end - i);
      // Only this keyword gets a token of its own; type words such as FLOAT are written as plain
      // names.
      if (name == "template") {
        Word(out, 31);
      } else {
        Word(out, 1);
        Dword(out, static_cast<std::uint32_t>(name.size()));
        out.insert(out.end(), name.begin(), name.end());
      }
      i = end;
    }
  }
  // Writes out numbers that end the text with nothing after them.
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
