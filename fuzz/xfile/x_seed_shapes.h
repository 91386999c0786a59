// Large .x inputs that showed faults of the reader, built here rather than
// kept as files because they are hundreds of kilobytes of one pattern. Each
// is in the harness's input form: a byte choosing the header (0 text,
// 1 binary with 32-bit floats, 4 compressed binary), then the body.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace xseeds {

using Bytes = std::vector<std::uint8_t>;

inline void PutWord(Bytes& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

inline void PutDword(Bytes& out, std::uint32_t v) {
  PutWord(out, static_cast<std::uint16_t>(v));
  PutWord(out, static_cast<std::uint16_t>(v >> 16));
}

// Binary: a mesh whose body is 100,000 empty integer lists (6 bytes each).
// A lexer that skips an empty list by asking itself for the next token
// goes one call deeper per list.
inline Bytes EmptyIntegerLists() {
  Bytes out{1};
  PutWord(out, 1);  // name
  PutDword(out, 4);
  out.insert(out.end(), {'M', 'e', 's', 'h'});
  PutWord(out, 10);  // {
  for (int i = 0; i < 100000; ++i) {
    PutWord(out, 6);  // integer list
    PutDword(out, 0);
  }
  PutWord(out, 11);  // }
  return out;
}

// Text: an object holding `count` empty references "{}", two bytes each in
// the file and a whole child object each in the document.
inline Bytes EmptyReferences(int count) {
  std::string text = "Mesh {\n";
  for (int i = 0; i < count; ++i) text += (i % 32 == 31) ? "{}\n" : "{}";
  text += "}\n";
  Bytes out{0};
  out.insert(out.end(), text.begin(), text.end());
  return out;
}

// Compressed binary that claims the largest size a DWORD holds and then
// delivers MSZIP blocks of 32 KiB of zeros, ~40 bytes each, until the
// input is `inputBytes` long: the decompressed body grows ~800 times
// faster than the input.
inline Bytes ClaimsFourGigabytes(std::size_t inputBytes) {
  Bytes zeros(32768, 0);
  Bytes packed(compressBound(static_cast<uLong>(zeros.size())) + 16);
  z_stream stream{};
  deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
  stream.next_in = zeros.data();
  stream.avail_in = static_cast<uInt>(zeros.size());
  stream.next_out = packed.data();
  stream.avail_out = static_cast<uInt>(packed.size());
  deflate(&stream, Z_FINISH);
  packed.resize(packed.size() - stream.avail_out);
  deflateEnd(&stream);

  Bytes out{4};
  PutDword(out, 0xFFFFFFFFu);
  while (out.size() + packed.size() + 6 <= inputBytes) {
    PutWord(out, 32768);
    PutWord(out, static_cast<std::uint16_t>(packed.size() + 2));
    out.push_back('C');
    out.push_back('K');
    out.insert(out.end(), packed.begin(), packed.end());
  }
  return out;
}

// Every shape with the file name it is written under.
inline std::vector<std::pair<std::string, Bytes>> All() {
  return {
      {"h_binary_empty_integer_lists", EmptyIntegerLists()},
      {"h_text_empty_references", EmptyReferences(480000)},
      {"h_bzip_claims_4gb", ClaimsFourGigabytes(1000000)},
  };
}

}  // namespace xseeds
