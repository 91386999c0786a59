// FreeType faces, sized fonts and the glyph cache.
//
// A sized font is (face file, face index, ppem, synthetic bold, synthetic
// italic, antialiased). Each owns an FT_Size on the shared FT_Face and a
// slot for each of the 256 ANSI characters, filled on first use.
#include "platform/backends/fonts/font_rasterizer.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SIZES_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <map>
#include <tuple>
#include <vector>

#include "platform/backends/fonts/face_finder.h"

namespace platform::fonts {

namespace {

// Windows-1252 bytes 0x80..0x9F; the rest of the code page is Latin-1.
constexpr std::array<std::uint16_t, 32> kCp1252High = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

// 0x80 becomes U+20AC, 0xE9 stays U+00E9, and the bytes the table leaves undefined become U+FFFD.
std::uint32_t UnicodeFromAnsi(unsigned char ch) {
  return (ch >= 0x80 && ch < 0xA0) ? kCp1252High[ch - 0x80] : ch;
}

// GDI's default cell height for a request of height 0.
constexpr int kDefaultCellHeight = 16;

// glyph.coverage points into this slot's own vector, so a copied slot would still point at the
// original's pixels.
struct GlyphSlot {
  bool ready = false;
  Glyph glyph;
  std::vector<std::uint8_t> coverage;
};

// Fonts of different sizes can share one FT_Face, so `size` must be activated before the face
// loads anything for this font.
struct SizedFont {
  FT_Face face = nullptr;
  FT_Size size = nullptr;
  bool syntheticBold = false;
  bool syntheticItalic = false;
  bool antialiased = true;
  FontMetrics metrics;
  std::array<GlyphSlot, 256> glyphs;
};

using SizedKey = std::tuple<std::string, int, int, bool, bool, bool>;

// `faces` also keeps null for files that failed to open or cannot be scaled, so they are not tried
// again.
struct Library {
  FT_Library freetype = nullptr;
  std::map<std::pair<std::string, int>, FT_Face> faces;
  std::deque<SizedFont> fonts;  // a deque: FontId indexes stay put
  std::map<SizedKey, FontId> byKey;
  std::uint64_t rasterisations = 0;
};

Library& Lib() {
  static Library library;
  return library;
}

FT_Face OpenFace(Library& lib, const std::string& file, int index) {
  auto key = std::make_pair(file, index);
  auto found = lib.faces.find(key);
  if (found != lib.faces.end()) return found->second;
  // A failed library start returns before anything is cached, so the next call tries again.
  if (lib.freetype == nullptr && FT_Init_FreeType(&lib.freetype) != 0) return nullptr;
  FT_Face face = nullptr;
  if (FT_New_Face(lib.freetype, file.c_str(), index, &face) != 0) face = nullptr;
  if (face != nullptr && !FT_IS_SCALABLE(face)) {
    FT_Done_Face(face);
    face = nullptr;
  }
  lib.faces.emplace(std::move(key), face);
  return face;
}

int Round(double value) { return int(std::lround(value)); }

// Windows ascent/descent in font units: OS/2 usWinAscent/usWinDescent as GDI
// takes them, else the horizontal header's.
void WindowsExtents(FT_Face face, int& ascent, int& descent) {
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  // FreeType marks a missing OS/2 table with version 0xFFFF. Extents that add up to zero are also
  // passed over, since PpemForHeight divides by the sum.
  if (os2 != nullptr && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
    ascent = os2->usWinAscent;
    descent = os2->usWinDescent;
  } else {
    ascent = face->ascender;
    // The face's descender is negative below the baseline; the sign is turned to match
    // usWinDescent.
    descent = -face->descender;
  }
}

int PpemForHeight(FT_Face face, int height) {
  // A negative height is the em size itself, so -16 gives 16. A positive one is the whole cell: 16
  // with 2048 units per em and extents of 2288 gives 14.32, rounded to 14.
  if (height < 0) return std::max(1, -height);
  if (height == 0) height = kDefaultCellHeight;
  int ascent, descent;
  WindowsExtents(face, ascent, descent);
  return std::max(1, Round(double(height) * face->units_per_EM / double(ascent + descent)));
}

// Cell metrics the way GDI reports them: the cell is the Windows ascent plus
// descent scaled to the em size and rounded as a whole, the ascent rounded
// on its own and the descent the rest, so ascent + descent = height exactly.
FontMetrics MeasureFace(FT_Face face, int ppem, int requestedWeight, bool requestedItalic,
                        int faceWeight) {
  FontMetrics m;
  const double scale = double(ppem) / face->units_per_EM;
  int winAscent, winDescent;
  WindowsExtents(face, winAscent, winDescent);
  m.ppem = ppem;
  m.height = Round((winAscent + winDescent) * scale);
  m.ascent = Round(winAscent * scale);
  // With extents 1854 and 434, 2048 units and 16 ppem, the height is 17.875, rounded to 18, and
  // the ascent 14.48, rounded to 14. The descent is then 4, where rounding it alone would give 3.
  m.descent = m.height - m.ascent;
  m.internalLeading = std::max(0, m.height - ppem);
  const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
  if (hhea != nullptr) {
    const int lineSpacing = hhea->Ascender - hhea->Descender + hhea->Line_Gap;
    m.externalLeading = std::max(0, Round((lineSpacing - winAscent - winDescent) * scale));
  }
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  m.averageCharWidth = os2 != nullptr ? Round(os2->xAvgCharWidth * scale) : Round(face->max_advance_width * scale / 2);
  m.maxCharWidth = Round(face->max_advance_width * scale);
  // OpenFont passes the requested weight only when bold is synthesised, else 0, which leaves the
  // face's own weight.
  m.weight = std::max(faceWeight, requestedWeight >= 600 ? requestedWeight : faceWeight);
  m.italic = requestedItalic || (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
  m.fixedPitch = FT_IS_FIXED_WIDTH(face);
  // PANOSE: family kind 2 (Latin text) with a serif style below 11 has serifs.
  m.serif = os2 != nullptr && os2->panose[0] == 2 && os2->panose[1] >= 2 && os2->panose[1] <= 10;
  m.underlineThickness = std::max(1, Round(face->underline_thickness * scale));
  // FreeType gives the centre of the underline, negative below the baseline; taking off half the
  // thickness yields the distance down to its top edge.
  m.underlinePosition = std::max(1, Round(-face->underline_position * scale - m.underlineThickness / 2.0));
  m.familyName = face->family_name != nullptr ? face->family_name : "";
  return m;
}

void Rasterise(Library& lib, SizedFont& font, unsigned char ch, GlyphSlot& slot) {
  // Set before any step that can fail, so a glyph that cannot be loaded is not retried on each
  // use.
  slot.ready = true;
  ++lib.rasterisations;
  FT_Activate_Size(font.size);
  const FT_UInt index = FT_Get_Char_Index(font.face, UnicodeFromAnsi(ch));
  const FT_Int32 load = FT_LOAD_DEFAULT | (font.antialiased ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO);
  if (FT_Load_Glyph(font.face, index, load) != 0) return;
  FT_GlyphSlot glyph = font.face->glyph;
  // Both effects reshape the outline, so they come before rendering. Emboldening also widens the
  // advance, which is why it is read afterwards.
  if (font.syntheticItalic) FT_GlyphSlot_Oblique(glyph);
  if (font.syntheticBold) FT_GlyphSlot_Embolden(glyph);
  // The advance is in 64ths of a pixel, and adding 32 rounds to nearest: 600 is 9.375 pixels and
  // gives 9. It is kept even if rendering fails.
  slot.glyph.advance = int((glyph->advance.x + 32) >> 6);
  if (FT_Render_Glyph(glyph, font.antialiased ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) != 0) return;
  const FT_Bitmap& bitmap = glyph->bitmap;
  const int width = int(bitmap.width), height = int(bitmap.rows);
  slot.coverage.assign(std::size_t(width) * std::size_t(height), 0);
  for (int y = 0; y < height; ++y) {
    const unsigned char* row = bitmap.buffer + std::ptrdiff_t(y) * bitmap.pitch;
    std::uint8_t* out = slot.coverage.data() + std::size_t(y) * std::size_t(width);
    for (int x = 0; x < width; ++x) {
      // Monochrome rows hold eight pixels a byte, highest bit first: x = 10 is bit 5 of byte 1.
      // They are widened to 0 or 255, so both modes yield one byte per pixel.
      out[x] = bitmap.pixel_mode == FT_PIXEL_MODE_MONO ? ((row[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0) : row[x];
    }
  }
  slot.glyph.left = glyph->bitmap_left;
  slot.glyph.top = glyph->bitmap_top;
  slot.glyph.width = width;
  slot.glyph.height = height;
  slot.glyph.coverage = slot.coverage.empty() ? nullptr : slot.coverage.data();
}

}  // namespace

FontId OpenFont(const FontRequest& request) {
  Library& lib = Lib();
  const int weight = std::clamp(request.weight <= 0 ? 400 : request.weight, 100, 1000);
  FaceLocation location = FindFace(request.family, weight, request.italic);
  FT_Face face = location.file.empty() ? nullptr : OpenFace(lib, location.file, location.index);
  if (face == nullptr) {
    // This second search covers a found file that cannot be opened as well as a search without a
    // result.
    location = FindFace("Liberation Sans", weight, request.italic);
    face = location.file.empty() ? nullptr : OpenFace(lib, location.file, location.index);
    if (face == nullptr) return kNoFont;
  }
  const int ppem = PpemForHeight(face, request.height);
  // A request for 700 answered by a 400 face is emboldened; a face of 600 or more is used as it
  // is.
  const bool syntheticBold = weight >= 600 && location.weight < 600;
  const bool syntheticItalic = request.italic && !location.italic;
  // The key holds what was resolved, not what was asked, so different family names that lead to
  // the same file and size share one font and its glyphs.
  SizedKey key{location.file, location.index, ppem, syntheticBold, syntheticItalic, request.antialiased};
  auto found = lib.byKey.find(key);
  if (found != lib.byKey.end()) return found->second;

  SizedFont& font = lib.fonts.emplace_back();
  font.face = face;
  font.syntheticBold = syntheticBold;
  font.syntheticItalic = syntheticItalic;
  font.antialiased = request.antialiased;
  // FT_Set_Pixel_Sizes changes the face's active size, so the new one must be activated first or
  // another font's size would be altered.
  if (FT_New_Size(face, &font.size) != 0 || FT_Activate_Size(font.size) != 0 ||
      FT_Set_Pixel_Sizes(face, 0, FT_UInt(ppem)) != 0) {
    lib.fonts.pop_back();
    return kNoFont;
  }
  font.metrics = MeasureFace(face, ppem, syntheticBold ? weight : 0, request.italic, location.weight);
  const FontId id = FontId(lib.fonts.size() - 1);
  lib.byKey.emplace(std::move(key), id);
  return id;
}

// The id is used as an index without a check, so it must come from a successful OpenFont.
const FontMetrics& Metrics(FontId font) { return Lib().fonts[std::size_t(font)].metrics; }

// The reference stays valid as more fonts are opened, because growing the deque at its end does
// not move its elements.
const Glyph& GlyphFor(FontId id, unsigned char ch) {
  Library& lib = Lib();
  SizedFont& font = lib.fonts[std::size_t(id)];
  GlyphSlot& slot = font.glyphs[ch];
  if (!slot.ready) Rasterise(lib, font, ch, slot);
  return slot.glyph;
}

// Attempts are counted, including failed ones, so the number rises at most once per font and
// character.
std::uint64_t RasterisationCount() { return Lib().rasterisations; }

}  // namespace platform::fonts
