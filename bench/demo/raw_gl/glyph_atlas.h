// The overlay font as the demo's texture font lays it out: Arial bold at
// 16 pixels per em (fontconfig gives Liberation Sans Bold), printable ASCII
// in rows of cells with a margin of 0.3 of the line height on both sides,
// 4-bit coverage in the alpha of a 256 x 256 A4R4G4B4 texture (white where
// covered). The rasteriser is stb_truetype rather than GDI's FreeType, so
// the glyphs' edges differ slightly; the cells, and so every quad drawn, are
// the same size.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace raw_gl {

struct GlyphAtlas {
  static constexpr int kSize = 256;
  static constexpr int kFirst = 32;
  static constexpr int kLast = 126;
  std::vector<std::uint16_t> texels;  // kSize x kSize, 0xARGB nibbles
  float cells[kLast - kFirst + 1][4] = {};  // u0, v0, u1, v1 of each cell
  int cellWidth[kLast - kFirst + 1] = {};   // in pixels, margins included
  int lineHeight = 0;
  int spacing = 0;
};

// False with a message when no font file is found or it does not load.
bool BuildGlyphAtlas(GlyphAtlas* atlas, std::string* error);

// Six vertices (x, y, z, rhw, colour, u, v: 28 bytes) per visible glyph of
// `text` drawn with its top-left corner at (x, y) in pixels, as the
// texture font's DrawScreenText writes them.
void AppendTextQuads(const GlyphAtlas& atlas, float x, float y, std::uint32_t colour, const std::string& text,
                     std::vector<float>* vertices);

}  // namespace raw_gl
