// DrawTextA: formatted text in a rectangle.
//
// Lines break at "\n" (a "\r" before it is dropped) unless DT_SINGLELINE,
// and at spaces with DT_WORDBREAK. '&' marks the next character as the
// mnemonic (underlined; "&&" is a literal '&') unless DT_NOPREFIX.
// DT_VCENTER and DT_BOTTOM apply to single lines only, as on the platform.
// DT_END_ELLIPSIS shortens a line that does not fit and ends it with "...".
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/gdi/text.h"

using namespace platform::win32::gdi;
namespace fonts = platform::fonts;

namespace {

// Hard limit on text length: longer text is refused rather than laid out.
constexpr int kMaxTextLength = 1 << 20;
constexpr int kTabColumns = 8;

// `marks` is empty under DT_NOPREFIX and stops short of an added ellipsis, so readers must check
// its length before slicing it by text offsets.
struct Line {
  std::string text;   // prefixes removed
  std::string marks;  // one byte per character of text: 1 under a mnemonic
  int width = 0;
};

// Removes '&' prefixes, marking each character that followed one.
void StripPrefixes(std::string& text, std::string& marks) {
  std::string out;
  out.reserve(text.size());
  marks.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    char mark = 0;
    if (text[i] == '&') {
      if (i + 1 == text.size()) break;  // a trailing '&' marks nothing
      ++i;
      // The character after '&' is kept either way, and marked unless it is '&' itself: "a&&b&c"
      // becomes "a&bc" with marks 0, 0, 0, 1.
      mark = text[i] != '&';
    }
    out.push_back(text[i]);
    marks.push_back(mark);
  }
  text = std::move(out);
}

class Layout {
 public:
  Layout(fonts::FontId font, UINT format, int maxWidth) : font_(font), format_(format), maxWidth_(maxWidth) {
    // At least 1, because Width divides by it.
    tabWidth_ = kTabColumns * std::max(1, fonts::Metrics(font).averageCharWidth);
  }

  int Width(const std::string& text) const {
    int width = 0;
    // Unsigned, so that characters from 0x80 up reach GlyphFor as 128 to 255 and not as negative
    // numbers.
    for (unsigned char c : text) {
      // Moves to the next tab stop, even when already on one: with stops every 64 pixels, 10 goes
      // to 64 and 64 goes to 128.
      if (c == '\t' && (format_ & DT_EXPANDTABS) != 0) width = (width / tabWidth_ + 1) * tabWidth_;
      else width += fonts::GlyphFor(font_, c).advance;
    }
    return width;
  }

  // Appends one hard line to `lines`, as several when it wraps. Prefixes go first, so that widths
  // count only what is drawn and the text and marks can be cut at the same offsets.
  void Add(std::string text, std::vector<Line>& lines) const {
    std::string marks;
    if ((format_ & DT_NOPREFIX) == 0) StripPrefixes(text, marks);
    if ((format_ & DT_WORDBREAK) == 0 || (format_ & DT_SINGLELINE) != 0) {
      lines.push_back(Finish(std::move(text), std::move(marks)));
      return;
    }
    // Greedy word wrap; a word wider than the rectangle keeps a line of its own.
    std::size_t start = 0;
    while (true) {
      // `fitted` is the end of the last word accepted, npos before the first. The first word is
      // taken without measuring, so each pass advances. With one unit per character and a width of
      // 5, "aa bb cc" accepts ends 2 and 5, rejects 8, and gives "aa bb" and then "cc". Empty text
      // still yields one empty line.
      std::size_t end = start, fitted = std::string::npos;
      while (end <= text.size()) {
        const std::size_t next = std::min(text.find(' ', end), text.size());
        if (fitted != std::string::npos && Width(text.substr(start, next - start)) > maxWidth_) break;
        fitted = next;
        end = next + 1;
      }
      lines.push_back(Finish(text.substr(start, fitted - start),
                             start < marks.size() ? marks.substr(start, fitted - start) : std::string()));
      if (fitted >= text.size()) return;
      start = fitted + 1;
      while (start < text.size() && text[start] == ' ') ++start;
      // Spaces left over after a break do not make a line of their own.
      if (start >= text.size()) return;
    }
  }

 private:
  Line Finish(std::string text, std::string marks) const {
    if ((format_ & DT_END_ELLIPSIS) != 0 && Width(text) > maxWidth_) {
      static const std::string kEllipsis = "...";
      // Negative when the rectangle is narrower than the dots; the text is then emptied and the
      // dots stand alone, still too wide.
      const int room = maxWidth_ - Width(kEllipsis);
      while (!text.empty() && Width(text) > room) text.pop_back();
      if (marks.size() > text.size()) marks.resize(text.size());
      text += kEllipsis;
    }
    Line line;
    // Measured after any shortening, because alignment and DT_CALCRECT rely on the width as drawn.
    line.width = Width(text);
    line.text = std::move(text);
    line.marks = std::move(marks);
    return line;
  }

  fonts::FontId font_;
  UINT format_;
  int maxWidth_;
  int tabWidth_ = 64;
};

// The result refers to shared static storage that the next call overwrites, so a caller must
// finish with it first and must not lay out other text while walking it.
std::vector<Line>& LayoutLines(fonts::FontId font, std::string_view text, UINT format, int maxWidth) {
  static std::vector<Line> lines;  // kept between calls so its storage is reused
  lines.clear();
  const Layout layout(font, format, maxWidth);
  if ((format & DT_SINGLELINE) != 0) {
    std::string single;
    for (char c : text) {
      // Line ends vanish without a space in their place: "a\r\nb" is laid out as "ab".
      if (c != '\r' && c != '\n') single.push_back(c);
    }
    layout.Add(std::move(single), lines);
    return lines;
  }
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find('\n', start);
    std::string_view piece = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (!piece.empty() && piece.back() == '\r') piece.remove_suffix(1);
    layout.Add(std::string(piece), lines);
    if (end == std::string_view::npos) break;
    // After a final "\n" this equals the text size, which substr accepts; the last piece is then
    // an empty line that counts towards the height.
    start = end + 1;
  }
  return lines;
}

// Draws `line` at (x, top), expanding tabs by drawing the pieces between them.
void DrawLine(const DrawTarget& target, fonts::FontId font, const Layout& layout, const Line& line,
              bool showMnemonics, int x, int top, RunStyle style, UINT format) {
  const std::string_view marks = showMnemonics ? std::string_view(line.marks) : std::string_view();
  if ((format & DT_EXPANDTABS) == 0 || line.text.find('\t') == std::string::npos) {
    style.marks = marks;
    DrawRun(target, font, x, top, line.text, nullptr, style);
    return;
  }
  std::size_t start = 0;
  // The test includes the end position, so text ending in a tab closes with one empty run; the
  // next step then passes the end and stops the loop.
  while (start <= line.text.size()) {
    const std::size_t tab = std::min(line.text.find('\t', start), line.text.size());
    style.marks = start < marks.size() ? marks.substr(start, tab - start) : std::string_view();
    const std::string before = line.text.substr(0, start);
    // Each piece starts at the width of everything before it, tabs included, so it lands on the
    // stop that Width computed during layout.
    DrawRun(target, font, x + layout.Width(before), top, std::string_view(line.text).substr(start, tab - start),
            nullptr, style);
    start = tab + 1;
  }
}

}  // namespace

int WINAPI DrawTextA(HDC dc, LPCSTR text, int length, LPRECT rect, UINT format) {
  if (text == nullptr || rect == nullptr || length < -1) return 0;
  // Looks one character past the limit, so overlong text measures as 1048577 and is refused below
  // instead of being cut.
  if (length == -1) length = int(strnlen(text, std::size_t(kMaxTextLength) + 1));
  if (length > kMaxTextLength) return 0;
  DeviceContext* state = LookupDc(dc);
  if (state == nullptr) return 0;
  const fonts::FontId font = DcFontId(*state);
  if (font == fonts::kNoFont) return 0;
  const fonts::FontMetrics& metrics = fonts::Metrics(font);

  const int rectWidth = rect->right - rect->left;
  const std::vector<Line>& lines = LayoutLines(font, std::string_view(text, std::size_t(length)), format, rectWidth);
  const int lineHeight = metrics.height + ((format & DT_EXTERNALLEADING) != 0 ? metrics.externalLeading : 0);
  const int textHeight = lineHeight * int(lines.size());
  int widest = 0;
  for (const Line& line : lines) widest = std::max(widest, line.width);

  // Returns before BeginDraw, so measuring touches no pixels and does not mark a window as
  // changed. Only the right and bottom edges move.
  if ((format & DT_CALCRECT) != 0) {
    rect->right = rect->left + widest;
    rect->bottom = rect->top + textHeight;
    return textHeight;
  }

  int top = rect->top;
  const bool single = (format & DT_SINGLELINE) != 0;
  // For a rectangle from 10 to 40 and a 16-pixel line, top is 10 + (30 - 16) / 2 = 17. A line
  // taller than the rectangle starts above it and is clipped unless DT_NOCLIP is set.
  if (single && (format & DT_VCENTER) != 0) top = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
  else if (single && (format & DT_BOTTOM) != 0) top = rect->bottom - lineHeight;

  DrawTarget target;
  if (!BeginDraw(dc, target)) return 0;
  // DT_NOCLIP lifts only the rectangle; the surface bounds set by BeginDraw still apply.
  if ((format & DT_NOCLIP) == 0) target.clip = Intersect(target.clip, FromRect(*rect));
  RunStyle style;
  style.textColor = state->textColor;
  style.bkColor = state->bkColor;
  style.opaqueCell = state->bkMode == OPAQUE;
  const LOGFONTA* lf = DcLogFont(*state);
  style.underline = lf != nullptr && lf->lfUnderline;
  style.strikeOut = lf != nullptr && lf->lfStrikeOut;
  // With DT_PREFIXONLY the glyphs are switched off while the marks are still passed on.
  style.glyphs = (format & DT_PREFIXONLY) == 0;
  const bool showMnemonic = (format & DT_HIDEPREFIX) == 0;
  // Needed for Width alone while drawing; it takes the same font and format as the layout pass, so
  // tab stops agree.
  const Layout layout(font, format, rectWidth);
  int y = top;
  for (const Line& line : lines) {
    int x = rect->left;
    if ((format & DT_CENTER) != 0) x = rect->left + (rectWidth - line.width) / 2;
    else if ((format & DT_RIGHT) != 0) x = rect->right - line.width;
    DrawLine(target, font, layout, line, showMnemonic, x, y, style, format);
    y += lineHeight;
  }
  EndDraw(target);
  // Measured from the top of the rectangle to the bottom of the text: in the example above, 17 -
  // 10 + 16 = 23.
  return single && (format & (DT_VCENTER | DT_BOTTOM)) != 0 ? top - rect->top + textHeight : textHeight;
}
