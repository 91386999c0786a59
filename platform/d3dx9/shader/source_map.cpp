/*
 * Keeps marks that tie offsets of a generated text to source positions, and turns an offset back
 * into a position by walking the text from a mark. The marks stay in strictly increasing offsets,
 * which the binary searches in Locate and Slice rely on. SourceCursor does the walking for both
 * single lookups and forward reads. File numbers belong to one map, so moving marks between maps
 * goes through FileIndex again.
 */
#include "platform/d3dx9/shader/source_map.h"

#include <algorithm>
#include <climits>

namespace platform::d3dx9 {

namespace {

int ClampLine(long long line) { return line > INT_MAX ? INT_MAX : static_cast<int>(line); }

}  // namespace

int SourceMap::FileIndex(std::string_view name) {
  for (size_t i = 0; i < files_.size(); ++i)
    if (files_[i] == name) return static_cast<int>(i);
  files_.emplace_back(name);
  return static_cast<int>(files_.size() - 1);
}

// Drops marks at or past `offset` first, so the order holds: after marks at 0, 5 and 9, marking 5
// leaves 0 and the new 5.
void SourceMap::Mark(size_t offset, const SourcePosition& at) {
  while (!marks_.empty() && marks_.back().offset >= offset) marks_.pop_back();
  marks_.push_back({offset, at});
}

void SourceMap::Mark(size_t offset, const SourcePoint& at, bool fixed) {
  Mark(offset, {FileIndex(at.file), at.line, at.column, fixed});
}

SourcePoint SourceMap::Locate(std::string_view text, size_t offset) const {
  SourceCursor cursor(*this, text);
  const auto after = std::upper_bound(marks_.begin(), marks_.end(), offset,
                                      [](size_t o, const Entry& e) { return o < e.offset; });
  if (after != marks_.begin()) {
    // Start the walk at the mark before `offset`.
    const Entry& mark = *(after - 1);
    cursor.next_ = static_cast<size_t>(after - marks_.begin());
    cursor.offset_ = mark.offset;
    cursor.position_ = mark.at;
    cursor.line_ = mark.at.line;
  }
  return Point(cursor.At(offset));
}

void SourceMap::Append(const SourceMap& piece, size_t at) {
  for (const Entry& e : piece.marks_) {
    SourcePosition p = e.at;
    // The piece numbers its files by its own list, so the index is translated by name.
    p.file = FileIndex(piece.files_[e.at.file]);
    Mark(at + e.offset, p);
  }
}

SourceMap SourceMap::Slice(size_t begin, size_t end, const SourcePosition& start) const {
  SourceMap slice;
  SourcePosition first = start;
  first.file = slice.FileIndex(files_.empty() ? std::string() : files_[start.file]);
  slice.Mark(0, first);
  // A mark exactly at `begin` is skipped, since `start` already covers it. With `begin` 10, a mark
  // at 14 lands at 4.
  const auto from = std::upper_bound(marks_.begin(), marks_.end(), begin,
                                     [](size_t o, const Entry& e) { return o < e.offset; });
  for (auto e = from; e != marks_.end() && e->offset < end; ++e) {
    SourcePosition p = e->at;
    p.file = slice.FileIndex(files_[e->at.file]);
    slice.Mark(e->offset - begin, p);
  }
  return slice;
}

SourcePosition SourceCursor::At(size_t offset) {
  const auto& marks = map_.marks_;
  for (;;) {
    const size_t stop = next_ < marks.size() ? std::min(marks[next_].offset, offset) : offset;
    if (!position_.fixed) {
      // Walk the text up to `stop`: newlines move down, other bytes right.
      const size_t end = std::min(stop, text_.size());
      for (size_t i = std::min(offset_, end); i < end; ++i) {
        if (text_[i] == '\n') {
          ++line_;
          position_.column = 1;
        } else if (position_.column < INT_MAX) {
          ++position_.column;
        }
      }
      position_.line = ClampLine(line_);
    }
    offset_ = stop;
    if (next_ < marks.size() && marks[next_].offset <= offset) {
      position_ = marks[next_].at;
      line_ = position_.line;
      ++next_;
      continue;
    }
    return position_;
  }
}

}  // namespace platform::d3dx9
