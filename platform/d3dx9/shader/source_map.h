// Where each byte of a generated text came from. The preprocessor's output
// and the HLSL text of every compile carry one, and every message goes
// through it, so that messages name the file, line and column of the text
// as written, whatever was expanded, blanked or written in between.
//
// The map is a list of marks in increasing offsets. From a mark on, the text
// comes from the mark's position one column per byte, and a newline moves
// to column 1 of the next line of the same file. Under a `fixed` mark (a
// macro's expansion, text the effect writes itself) every byte up to the
// next mark stands at the mark's own position.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/d3dx9/shader/diagnostics.h"

namespace platform::d3dx9 {

struct SourcePosition {
  int file = 0;  // index into the map's files
  int line = 1;
  int column = 1;
  bool fixed = false;
  bool operator==(const SourcePosition&) const = default;
};

class SourceMap {
 public:
  int FileIndex(std::string_view name);
  const std::string& FileName(int index) const { return files_[index]; }

  // Text from `offset` on comes from `at`. A later mark at the same offset
  // replaces an earlier one.
  void Mark(size_t offset, const SourcePosition& at);
  void Mark(size_t offset, const SourcePoint& at, bool fixed);

  // The position of byte `offset` of `text`, the text this map describes.
  // Walks from the mark before it: for a few messages, not for every token.
  SourcePoint Locate(std::string_view text, size_t offset) const;

  // Appends `piece`, a map of a text of its own, for that text placed at
  // `at` in the text this map describes.
  void Append(const SourceMap& piece, size_t at);

  // The map of text[begin, end), from `start`, the position of `begin`.
  SourceMap Slice(size_t begin, size_t end, const SourcePosition& start) const;

  SourcePoint Point(const SourcePosition& p) const {
    return {files_.empty() ? std::string() : files_[p.file], p.line, p.column};
  }

 private:
  friend class SourceCursor;
  struct Entry {
    size_t offset;
    SourcePosition at;
  };
  std::vector<Entry> marks_;
  std::vector<std::string> files_;
};

// Positions of a text read from start to end: each call costs the distance
// from the one before, so a lexer can ask for every token.
class SourceCursor {
 public:
  SourceCursor(const SourceMap& map, std::string_view text) : map_(map), text_(text) {}
  // `offset` never less than the one asked before.
  SourcePosition At(size_t offset);

 private:
  friend class SourceMap;
  const SourceMap& map_;
  std::string_view text_;
  size_t next_ = 0;     // next mark to reach
  size_t offset_ = 0;   // where `position_` stands
  SourcePosition position_;
  long long line_ = 1;  // of position_, unclamped
};

}  // namespace platform::d3dx9
