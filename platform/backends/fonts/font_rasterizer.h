// The text rasteriser behind GDI: faces found through fontconfig, glyphs
// drawn by FreeType. The contract is narrow and free of FreeType types, so
// the GDI front sees only sizes, metrics and coverage images.
//
//   OpenFont(request)  -> a sized font (face + pixel size + rendering mode),
//                         shared by every request that resolves the same way
//   Metrics(font)      -> GDI-style cell metrics in pixels
//   GlyphFor(font, ch) -> advance and 8-bit coverage of one ANSI character,
//                         rasterised on first use and kept for good
//
// Both hosts (headless and SDL) use it, so text is identical on both.
#pragma once

#include <cstdint>
#include <string>

namespace platform::fonts {

struct FontRequest {
  std::string family;  // substituted when the machine lacks it ("Arial" -> Liberation Sans)
  // GDI's rule: negative = em height in pixels, positive = cell height
  // (ascent + descent), 0 = the default size.
  int height = 0;
  int weight = 400;         // 100 .. 900; 600 and above pick (or synthesise) bold
  bool italic = false;
  bool antialiased = true;  // false: coverage is 0 or 255
};

struct FontMetrics {
  int ppem = 0;     // em height in pixels
  int ascent = 0;   // the face's Windows ascent (OS/2 usWinAscent) in pixels
  int descent = 0;  // the face's Windows descent in pixels
  int height = 0;   // ascent + descent: the cell height
  int internalLeading = 0;
  int externalLeading = 0;
  int averageCharWidth = 0;
  int maxCharWidth = 0;
  int weight = 400;  // as rendered (synthetic bold counts as the requested weight)
  bool italic = false;
  bool fixedPitch = false;
  bool serif = false;
  int underlinePosition = 1;  // pixels below the baseline to the underline's top
  int underlineThickness = 1;
  std::string familyName;  // the face actually used
};

struct Glyph {
  int advance = 0;  // pixels to the next character's origin
  int left = 0;     // from the origin to the coverage image's left edge
  int top = 0;      // from the baseline up to the coverage image's top row
  int width = 0;
  int height = 0;
  const std::uint8_t* coverage = nullptr;  // width * height bytes, rows top-down
};

using FontId = int;
constexpr FontId kNoFont = -1;

// kNoFont only when the machine has no usable face at all.
FontId OpenFont(const FontRequest& request);
// Valid for any id OpenFont returned; the references stay valid for good.
const FontMetrics& Metrics(FontId font);
// `ch` is a Windows-1252 byte.
const Glyph& GlyphFor(FontId font, unsigned char ch);

// How many glyph images have been rasterised in this process (each cached
// glyph is rasterised exactly once).
std::uint64_t RasterisationCount();

}  // namespace platform::fonts
