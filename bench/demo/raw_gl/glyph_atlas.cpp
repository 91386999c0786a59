/*
 * Finds a font file through fontconfig, draws its characters into one coverage sheet, packs that
 * into 16-bit texels and lays out strings as textured triangles. BuildGlyphAtlas has to succeed
 * first, since AppendTextQuads takes its cells, widths and margins from the atlas. Both rely on
 * the margin being part of a cell's width but not of the step to the next character.
 */
#include "glyph_atlas.h"

#include <fontconfig/fontconfig.h>

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb_truetype.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

namespace raw_gl {
namespace {

constexpr float kPixelsPerEm = 16.0f;

std::string FontFile() {
  std::string path;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("Arial:bold"));
  // Both substitutions have to come before FcFontMatch, which expects a completed pattern.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcChar8* file = nullptr;
  // The string belongs to the matched pattern, so it is copied before that pattern is destroyed.
  if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
    path = reinterpret_cast<const char*>(file);
  if (match != nullptr) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  return path;
}

}  // namespace

bool BuildGlyphAtlas(GlyphAtlas* atlas, std::string* error) {
  const std::string path = FontFile();
  std::ifstream file(path, std::ios::binary);
  const std::vector<unsigned char> data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  stbtt_fontinfo font{};
  if (data.empty() || !stbtt_InitFont(&font, data.data(), stbtt_GetFontOffsetForIndex(data.data(), 0))) {
    *error = "no font for \"Arial:bold\" (" + path + ")";
    return false;
  }
  const float scale = stbtt_ScaleForMappingEmToPixels(&font, kPixelsPerEm);
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&font, &ascent, &descent, &gap);
  const int baseline = int(std::lround(ascent * scale));
  atlas->lineHeight = baseline + int(std::lround(-descent * scale));
  // 0.3f is slightly above 0.3, so a line height of 10 gives 4, not 3.
  atlas->spacing = int(std::ceil(double(atlas->lineHeight) * double(0.3f)));
  atlas->texels.assign(GlyphAtlas::kSize * GlyphAtlas::kSize, 0);

  const int size = GlyphAtlas::kSize, spacing = atlas->spacing, cy = atlas->lineHeight;
  int x = spacing, y = 0;
  std::vector<unsigned char> coverage(size * size, 0);
  for (int c = GlyphAtlas::kFirst; c <= GlyphAtlas::kLast; ++c) {
    int advance = 0, bearing = 0;
    stbtt_GetCodepointHMetrics(&font, c, &advance, &bearing);
    const int cx = int(std::lround(advance * scale));
    // x is the character's origin; its cell reaches one margin to either side, so the right margin
    // has to fit as well.
    if (x + cx + spacing > size) {
      x = spacing;
      y += cy + 1;
    }
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetCodepointBitmapBox(&font, c, scale, scale, &x0, &y0, &x1, &y1);
    const int left = x + x0, top = y + baseline + y0;
    if (left >= 0 && top >= 0 && left + (x1 - x0) <= size && top + (y1 - y0) <= size)
      stbtt_MakeCodepointBitmap(&font, &coverage[top * size + left], x1 - x0, y1 - y0, size, scale, scale, c);
    float* cell = atlas->cells[c - GlyphAtlas::kFirst];
    cell[0] = float(x - spacing) / size;
    cell[1] = float(y) / size;
    cell[2] = float(x + cx + spacing) / size;
    cell[3] = float(y + cy) / size;
    atlas->cellWidth[c - GlyphAtlas::kFirst] = cx + 2 * spacing;
    x += cx + 2 * spacing;
  }
  for (std::size_t i = 0; i < coverage.size(); ++i) {
    // Keeps the top four bits: coverage 200 becomes 12 and the texel 0xCFFF; anything below 16
    // becomes fully empty.
    const auto alpha = std::uint16_t(coverage[i] >> 4);
    atlas->texels[i] = alpha > 0 ? std::uint16_t((alpha << 12) | 0x0FFF) : std::uint16_t(0);
  }
  return true;
}

void AppendTextQuads(const GlyphAtlas& atlas, float x, float y, std::uint32_t colour, const std::string& text,
                     std::vector<float>* vertices) {
  float packedColour = 0;
  std::memcpy(&packedColour, &colour, sizeof colour);
  // Moves back by the margin, so that the first character's origin, not its cell, falls on x.
  x -= float(atlas.spacing);
  const float h = float(atlas.lineHeight);
  for (const char ch : text) {
    const int c = static_cast<unsigned char>(ch);
    if (c < GlyphAtlas::kFirst || c > GlyphAtlas::kLast) continue;
    const float w = float(atlas.cellWidth[c - GlyphAtlas::kFirst]);
    if (c != ' ') {
      const float* t = atlas.cells[c - GlyphAtlas::kFirst];
      // Direct3D 9 has pixel centres at whole coordinates; the half pixel lines texels up with
      // them.
      const float l = x - 0.5f, top = y - 0.5f, r = x + w - 0.5f, b = y + h - 0.5f;
      const float corners[6][4] = {{l, b, t[0], t[3]}, {l, top, t[0], t[1]}, {r, b, t[2], t[3]},
                                   {r, top, t[2], t[1]}, {r, b, t[2], t[3]}, {l, top, t[0], t[1]}};
      for (const auto& k : corners) vertices->insert(vertices->end(), {k[0], k[1], 0.9f, 1.0f, packedColour, k[2], k[3]});
    }
    // Steps by the advance alone, so neighbouring quads overlap by two margins. A space draws
    // nothing but still steps.
    x += w - 2.0f * float(atlas.spacing);
  }
}

}  // namespace raw_gl
