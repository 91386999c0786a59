// TextureFont on the scripted driver and the headless host (real GDI text):
// texture sizes and the narrow-device scale, the margin, the glyph texture,
// batches, the quads a string writes, centring, the caller's states and
// the failure paths.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "../d3d9/d3d9_fixture.h"
#include "helpers/texture_font.h"

namespace {

using d3d9_test::D3D9Test;

// Runs the font against a scripted Direct3D 9 device and checks it from three sides: the calls the
// script logged, the vertices left in the font's buffer, and the font's own fields. A drawing test
// opens a device, lets CreateDeviceResources build the glyph texture, lets RestoreDeviceResources
// build the vertex buffer and state blocks, and only then calls DrawScreenText. Expected positions
// are derived from the font's glyph coordinates and from text measured separately through GDI.
// Fonts are locals of the test body, so they are destroyed before TearDown expects the device's
// last reference to go.
class TextureFontTest : public D3D9Test {
 protected:
  void TearDown() override {
    if (device != nullptr) {
      // A count of 0 proves that nothing made during the test still holds the device, so a leaked
      // reference fails the test that caused it.
      EXPECT_EQ(device->Release(), 0u);
    }
    // The base fixture is torn down last, after the device made through it has been released.
    D3D9Test::TearDown();
  }

  // A device with a 512x512 back buffer and an open scene.
  void Open() {
    device = Create();
    ASSERT_NE(device, nullptr);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
  }

  // A drawable font on the open device.
  void MakeDrawable(TextureFont& font) {
    // The order matters: the texture comes first, then the objects that drawing needs. A failed
    // ASSERT returns from this helper only, so the calling test carries on to its next statement.
    ASSERT_EQ(font.CreateDeviceResources(device), S_OK);
    ASSERT_EQ(font.RestoreDeviceResources(), S_OK);
  }

  // The vertices the last batch wrote.
  std::vector<ScreenTextVertex> LastBatch(TextureFont& font, UINT quads) {
    // A quad is two triangles without shared vertices, hence six entries. Reading starts at the
    // front of the buffer, where each batch begins, so `quads` must not exceed what the last batch
    // wrote; beyond that lie older contents.
    std::vector<ScreenTextVertex> vertices(quads * 6);
    void* data = nullptr;
    // This helper returns a value, and gtest's ASSERT macros work only in functions returning
    // void, so the check has to be an EXPECT.
    EXPECT_EQ(font.vertexBuffer->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);
    std::memcpy(vertices.data(), data, vertices.size() * sizeof(ScreenTextVertex));
    font.vertexBuffer->Unlock();
    return vertices;
  }

  std::vector<std::string> Draws() const { return Logged("Draw"); }

  IDirect3DDevice9* device = nullptr;
};

// The extent GDI gives `text` in this font at `dotsPerInch`.
SIZE TextExtent(const char* text, DWORD points, int dotsPerInch, bool bold) {
  HDC dc = CreateCompatibleDC(nullptr);
  // A negative height asks GDI for that character height rather than a cell height. MulDiv rounds
  // to nearest: 12 points at 96 dots per inch give 16, and 61 points at 48 give 41.
  HFONT font = CreateFontA(-MulDiv(int(points), dotsPerInch, 72), 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE,
                           FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY,
                           VARIABLE_PITCH, "Arial");
  HGDIOBJ old = SelectObject(dc, font);
  SIZE size{};
  GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &size);
  // The old font goes back first, because a GDI font must not be deleted while it is selected into
  // a device context.
  SelectObject(dc, old);
  DeleteObject(font);
  DeleteDC(dc);
  return size;
}

// The character height, measured the way the font measures it: the extent
// of one space.
LONG SpaceHeight(DWORD points, int dotsPerInch, bool bold) { return TextExtent(" ", points, dotsPerInch, bold).cy; }

// The width of a character's whole cell in drawn pixels, both margins included; at scale 0.5 a
// cell of 40 texels gives 80. The pen advance is this less the two margins. `c` must lie between
// 32 and 126, since it indexes the coordinates directly.
float Width(const TextureFont& font, char c) {
  const float* t = font.glyphCoords[c - 32];
  return (t[2] - t[0]) * float(font.textureWidth) / font.textureScale;
}

// Taken from the space's cell and left in texels: unlike Width it does not divide by textureScale,
// so at half resolution the drawn height is twice this.
float LineHeight(const TextureFont& font) {
  return (font.glyphCoords[0][3] - font.glyphCoords[0][1]) * float(font.textureHeight);
}

// --- Glyph texture ----------------------------------------------------------

TEST_F(TextureFontTest, TextureSideFollowsTheHeightInPoints) {
  Open();
  // The sizes come in pairs on either side of each step: 15 and 16 points, 30 and 31, 60 and 61. A
  // comparison that is off by one therefore picks the wrong side for one of them.
  const struct {
    DWORD points;
    UINT side;
  } cases[] = {{15, 256}, {16, 512}, {30, 512}, {31, 1024}, {60, 1024}, {61, 2048}};
  for (const auto& c : cases) {
    TextureFont font("Arial", c.points, 0);
    ASSERT_EQ(font.CreateDeviceResources(device), S_OK) << c.points;
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(font.texture->GetLevelDesc(0, &desc), D3D_OK);
    EXPECT_EQ(desc.Width, c.side) << c.points << " points";
    EXPECT_EQ(desc.Height, c.side) << c.points << " points";
    EXPECT_EQ(desc.Format, D3DFMT_A4R4G4B4);
    EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
    EXPECT_EQ(font.texture->GetLevelCount(), 1u);
    // A scale of 1 shows that the device's limit did not interfere, so the side measured is the
    // one the point size asked for.
    EXPECT_EQ(font.textureScale, 1.0f);
  }
}

TEST_F(TextureFontTest, NarrowDeviceRasterisesAtHalfResolutionAndDrawsFullSize) {
  // The limit is in place before Open makes the device. 61 points call for a side of 2048, so a
  // limit of 1024 gives 1024 / 2048 = 0.5.
  script->adapters[0].caps[D3DDEVTYPE_HAL].MaxTextureWidth = 1024;
  script->adapters[0].caps[D3DDEVTYPE_HAL].MaxTextureHeight = 4096;  // not consulted
  Open();
  TextureFont font("Arial", 61, FontBold);
  MakeDrawable(font);
  EXPECT_EQ(font.textureWidth, 1024u);
  EXPECT_EQ(font.textureHeight, 1024u);
  EXPECT_EQ(font.textureScale, 0.5f);
  // rfind with position 0 matches only at the start, so this is a prefix test that ignores
  // whatever the log adds after the pool.
  EXPECT_EQ(Logged("CreateTexture").back().rfind("CreateTexture(1024x1024, levels=1, usage=0x0, A4R4G4B4, pool=1)", 0), 0u);

  // Rasterised with 96 x 0.5 dots per inch: the space's cell is that font's.
  EXPECT_EQ(LineHeight(font), float(SpaceHeight(61, 48, true)));

  // The cell is the glyph's half-resolution extent and its two margins.
  const float cellTexels = (font.glyphCoords['A' - 32][2] - font.glyphCoords['A' - 32][0]) * float(font.textureWidth);
  // The margin is counted in texels of the reduced texture, so it is added to the 48 dots per inch
  // extent without scaling.
  EXPECT_EQ(cellTexels, float(TextExtent("A", 61, 48, true).cx + 2 * LONG(font.spacing)));

  // Drawn twice as tall and as wide as its texels, so about the size it has
  // at full resolution.
  ASSERT_EQ(font.DrawScreenText(10, 10, 0xFFFFFFFF, "A", 0), S_OK);
  const std::vector<ScreenTextVertex> quad = LastBatch(font, 1);
  // Vertex 0 is the bottom left corner, 1 the top left and 2 the bottom right. Screen y grows
  // downwards, so bottom minus top is positive.
  const float drawnHeight = quad[0].y - quad[1].y;
  const float drawnWidth = quad[2].x - quad[1].x;
  EXPECT_EQ(drawnHeight, 2.0f * LineHeight(font));
  // Doubling also doubles the rounding: the requested height is 41 at 48 dots per inch, or 82 when
  // doubled, against 81 at 96. That is why the comparison with the full-size font needs a
  // tolerance.
  EXPECT_NEAR(drawnHeight, float(SpaceHeight(61, 96, true)), 3.0f);
  EXPECT_EQ(drawnWidth, 2.0f * cellTexels);
  const float fullCell = float(TextExtent("A", 61, 96, true).cx) + 2.0f * std::ceil(float(SpaceHeight(61, 96, true)) * 0.3f);
  EXPECT_NEAR(drawnWidth, fullCell, 4.0f);
}

TEST_F(TextureFontTest, MarginIsThreeTenthsOfTheSpaceHeightRoundedUp) {
  // A height that is a multiple of 10 gets one texel more than 3/10 of it,
  // because 0.3 in single precision is a little above 0.3.
  const struct {
    LONG spaceHeight;
    DWORD spacing;
  } expected[] = {{10, 4}, {19, 6}, {20, 7}, {30, 10}};
  // Space heights at 96 dots per inch skip 20; a device limited to 448
  // texels rasterises 61 points at 21 dots per inch, which gives it.
  const struct {
    // 61 points want 2048 texels, so 448 gives a scale of 0.21875, and 96 times that is 21 dots
    // per inch.
    UINT maxTextureWidth;
    DWORD firstPoints, lastPoints;
  } devices[] = {{4096, 6, 30}, {448, 61, 61}};
  std::vector<LONG> seen;
  for (const auto& d : devices) {
    script->adapters[0].caps[D3DDEVTYPE_HAL].MaxTextureWidth = d.maxTextureWidth;
    // Kept in a local instead of the fixture's `device`, which stays null so that TearDown skips
    // it. Each pass therefore has to release its own device.
    IDirect3DDevice9* narrow = Create();
    ASSERT_NE(narrow, nullptr);
    for (DWORD points = d.firstPoints; points <= d.lastPoints; ++points) {
      TextureFont font("Arial", points, FontBold);
      ASSERT_EQ(font.CreateDeviceResources(narrow), S_OK);
      const LONG cy = LONG(LineHeight(font));
      for (const auto& e : expected) {
        // Most point sizes are only a way of reaching the listed heights; one that yields another
        // height is passed over without a check.
        if (e.spaceHeight != cy) continue;
        EXPECT_EQ(font.spacing, e.spacing) << points << " points, space " << cy << " texels high";
        seen.push_back(cy);
      }
    }
    EXPECT_EQ(narrow->Release(), 0u);
  }
  // The order is that of discovery: the first device reaches 10, 19 and 30 as the points rise, and
  // the second adds 20. Exact equality also fails if a height is never reached or is reached
  // twice, so the skipping above cannot hide an untested row.
  EXPECT_EQ(seen, (std::vector<LONG>{10, 19, 30, 20})) << "the heights the table covers";
}

TEST_F(TextureFontTest, GlyphTextureHoldsWhiteCoverageInAbuttingCells) {
  Open();
  TextureFont font("Arial", 12, FontBold);
  ASSERT_EQ(font.CreateDeviceResources(device), S_OK);
  const DWORD side = font.textureWidth;
  ASSERT_EQ(side, 256u);

  // Cells abut from texel 0: each is cx + 2 x spacing wide.
  EXPECT_EQ(font.glyphCoords[0][0], 0.0f);
  for (int c = 33; c <= 126; ++c) {
    const float* previous = font.glyphCoords[c - 33];
    const float* cell = font.glyphCoords[c - 32];
    // An equal top edge means the same row, where the cell must start exactly at its predecessor's
    // right edge. Otherwise a new row has begun and must start at the left edge.
    if (cell[1] == previous[1]) {
      EXPECT_EQ(cell[0], previous[2]) << "character " << c;
    } else {
      EXPECT_EQ(cell[0], 0.0f) << "character " << c << " starts a row";
    }
    EXPECT_LE(cell[3], 1.0f) << "character " << c << " below the texture";
  }

  D3DLOCKED_RECT locked{};
  ASSERT_EQ(font.texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  auto texel = [&](int x, int y) {
    // Pitch counts bytes, so the row offset is applied to a BYTE pointer before the cast to 16-bit
    // texels.
    return reinterpret_cast<const WORD*>(static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch)[x];
  };
  // Counts the non-zero texels in a character's cell. With a side of 256, a power of two, texel
  // edges are exact fractions in floating point, so the truncating casts give back the whole texel
  // numbers.
  auto covered = [&](int c) {
    const float* t = font.glyphCoords[c - 32];
    int count = 0;
    for (int y = int(t[1] * side); y < int(t[3] * side); ++y)
      for (int x = int(t[0] * side); x < int(t[2] * side); ++x) count += texel(x, y) != 0;
    return count;
  };
  int malformed = 0;
  for (DWORD y = 0; y < side; ++y)
    for (DWORD x = 0; x < side; ++x) {
      const WORD value = texel(int(x), int(y));
      // In A4R4G4B4 the top four bits are alpha and the lower twelve colour. 0x8FFF is white at
      // partial coverage and passes; 0x8777 fails for its grey colour and 0x0FFF for colour
      // without alpha.
      malformed += value != 0 && ((value & 0x0FFF) != 0x0FFF || (value >> 12) == 0);
    }
  EXPECT_EQ(malformed, 0) << "texels are either 0 or white with alpha";
  EXPECT_EQ(covered(' '), 0);
  EXPECT_GT(covered('W'), covered('.'));
  EXPECT_GT(covered('.'), 0);
  font.texture->UnlockRect(0);
}

// --- Drawing ------------------------------------------------------------------

TEST_F(TextureFontTest, StringsAreDrawnInBatchesOfFiftyVisibleCharacters) {
  Open();
  TextureFont font("Arial", 12, FontBold);
  MakeDrawable(font);
  // Two triangles per visible character: "a b" gives 4 primitives because the space draws nothing,
  // and 51 letters give 100 and then 2, both from vertex 0. Sixty spaces before a letter do not
  // fill a batch. Bytes outside the printable range draw nothing, yet the call still succeeds.
  const struct {
    std::string text;
    std::vector<std::string> draws;
  } cases[] = {
      {"", {}},
      {"a b", {"Draw(type=4, primitives=4, start=0)"}},
      {std::string(50, 'a'), {"Draw(type=4, primitives=100, start=0)"}},
      {std::string(51, 'a'),
       {"Draw(type=4, primitives=100, start=0)", "Draw(type=4, primitives=2, start=0)"}},
      {std::string(60, ' ') + "a", {"Draw(type=4, primitives=2, start=0)"}},
      {"\t\r\x01\x7f\x80\xff", {}},
  };
  for (const auto& c : cases) {
    // Clears the log for each string, so the comparison sees this string's draws alone.
    script->ClearCalls();
    EXPECT_EQ(font.DrawScreenText(2, 2, 0xFFFFFF00, c.text.c_str(), 0), S_OK);
    EXPECT_EQ(Draws(), c.draws) << "\"" << c.text << "\"";
  }
}

TEST_F(TextureFontTest, QuadsStartAtTheRequestedPointAndAdvanceByTheMeasuredWidth) {
  Open();
  TextureFont font("Arial", 12, FontBold);
  MakeDrawable(font);
  const float s = float(font.spacing);
  const float L = LineHeight(font);
  // A space has a cell with margins like any other character and moves the pen by the width
  // between them, though it gets no quad.
  const float aw = Width(font, 'a'), spaceAdvance = Width(font, ' ') - 2 * s;

  // Each case: the string, and where its first two quads begin (left, top).
  const struct {
    const char* text;
    float x0, y0, x1, y1;
  } cases[] = {
      {"ab", 100, 50, 100 + aw - 2 * s, 50},
      {"a b", 100, 50, 100 + aw - 2 * s + spaceAdvance, 50},
      {"\t\ra\x80\x05" "b", 100, 50, 100 + aw - 2 * s, 50},  // control bytes neither draw nor advance
      {"\na\nb", 100, 50 + L, 100, 50 + 2 * L},               // a leading newline starts one line lower
  };
  for (const auto& c : cases) {
    ASSERT_EQ(font.DrawScreenText(100, 50, 0xFF00FF00, c.text, 0), S_OK);
    const std::vector<ScreenTextVertex> v = LastBatch(font, 2);
    // Index 1 is the first quad's top left corner and 7 the second's. The cell starts one margin
    // left of the pen so that the glyph itself begins at the requested x, and the half pixel lines
    // texels up with Direct3D 9 pixel centres. With a margin of 6, x = 100 gives 93.5.
    EXPECT_FLOAT_EQ(v[1].x, c.x0 - s - 0.5f) << c.text;
    EXPECT_FLOAT_EQ(v[1].y, c.y0 - 0.5f) << c.text;
    EXPECT_FLOAT_EQ(v[7].x, c.x1 - s - 0.5f) << c.text;
    EXPECT_FLOAT_EQ(v[7].y, c.y1 - 0.5f) << c.text;
  }

  // One quad in full: two triangles over the cell, z 0.9, rhw 1, the colour.
  ASSERT_EQ(font.DrawScreenText(100, 50, 0x80FF0000, "a", 0), S_OK);
  const std::vector<ScreenTextVertex> v = LastBatch(font, 1);
  const float* t = font.glyphCoords['a' - 32];
  const float l = 99.5f - s, top = 49.5f, r = l + aw, b = top + (t[3] - t[1]) * float(font.textureHeight);
  // The corners run bottom left, top left, bottom right, then top right, bottom right, top left.
  // Both triangles are clockwise on the screen, so they face the same way for culling.
  const ScreenTextVertex expected[6] = {{l, b, 0.9f, 1.0f, 0x80FF0000, t[0], t[3]},
                                        {l, top, 0.9f, 1.0f, 0x80FF0000, t[0], t[1]},
                                        {r, b, 0.9f, 1.0f, 0x80FF0000, t[2], t[3]},
                                        {r, top, 0.9f, 1.0f, 0x80FF0000, t[2], t[1]},
                                        {r, b, 0.9f, 1.0f, 0x80FF0000, t[2], t[3]},
                                        {l, top, 0.9f, 1.0f, 0x80FF0000, t[0], t[1]}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_FLOAT_EQ(v[i].x, expected[i].x) << i;
    EXPECT_FLOAT_EQ(v[i].y, expected[i].y) << i;
    EXPECT_EQ(v[i].z, 0.9f);
    EXPECT_EQ(v[i].rhw, 1.0f);
    EXPECT_EQ(v[i].colour, 0x80FF0000u);
    EXPECT_EQ(v[i].u, expected[i].u) << i;
    EXPECT_EQ(v[i].v, expected[i].v) << i;
  }
}

TEST_F(TextureFontTest, CentringUsesTheFirstLineAndTheViewport) {
  Open();
  // Smaller than the 512x512 back buffer and not square, so centring on the buffer or swapping
  // width and height would give other positions.
  D3DVIEWPORT9 viewport{0, 0, 400, 300, 0.0f, 1.0f};
  ASSERT_EQ(device->SetViewport(&viewport), D3D_OK);
  TextureFont font("Arial", 12, FontBold);
  MakeDrawable(font);
  const float s = float(font.spacing);
  // The sum of the pen advances of the first line. The second line is longer, so using the widest
  // line instead would move the text further left.
  const float firstLine = Width(font, 'W') - 2 * s + Width(font, 'i') - 2 * s;

  ASSERT_EQ(font.DrawScreenText(7, 9, 0xFFFFFFFF, "Wi\nabcdefgh", TextCenterX), S_OK);
  std::vector<ScreenTextVertex> v = LastBatch(font, 3);
  const float centredX = (400.0f - firstLine) / 2.0f;
  EXPECT_FLOAT_EQ(v[1].x, centredX - s - 0.5f);
  EXPECT_FLOAT_EQ(v[1].y, 9.0f - 0.5f);
  // Index 13 is the top left corner of the third quad, the "a" that opens the second line. That
  // line is not centred by itself but returns to the x worked out for the first.
  EXPECT_FLOAT_EQ(v[13].x, v[1].x) << "both lines start at the same x";

  ASSERT_EQ(font.DrawScreenText(7, 9, 0xFFFFFFFF, "W", TextCenterY), S_OK);
  v = LastBatch(font, 1);
  // Each flag replaces one coordinate only: here the caller's x of 7 survives, while the 9 passed
  // as y has no effect.
  EXPECT_FLOAT_EQ(v[1].x, 7.0f - s - 0.5f);
  EXPECT_FLOAT_EQ(v[1].y, (300.0f - LineHeight(font)) / 2.0f - 0.5f);
}

// The thirty entries the font draws with, and a caller's different values.
struct StateEntry {
  enum Kind { Render, Stage, Sampler } kind;
  // The texture stage, or the sampler number for a Sampler entry; render states ignore it.
  DWORD stage;
  DWORD type;
  DWORD callersValue;
};
constexpr StateEntry kDrawingStates[] = {
    {StateEntry::Render, 0, D3DRS_ZENABLE, TRUE},
    {StateEntry::Render, 0, D3DRS_ALPHABLENDENABLE, FALSE},
    {StateEntry::Render, 0, D3DRS_SRCBLEND, D3DBLEND_ONE},
    {StateEntry::Render, 0, D3DRS_DESTBLEND, D3DBLEND_ZERO},
    {StateEntry::Render, 0, D3DRS_ALPHATESTENABLE, FALSE},
    {StateEntry::Render, 0, D3DRS_ALPHAREF, 0x80},
    {StateEntry::Render, 0, D3DRS_ALPHAFUNC, D3DCMP_LESS},
    {StateEntry::Render, 0, D3DRS_FILLMODE, D3DFILL_WIREFRAME},
    {StateEntry::Render, 0, D3DRS_CULLMODE, D3DCULL_NONE},
    {StateEntry::Render, 0, D3DRS_STENCILENABLE, TRUE},
    {StateEntry::Render, 0, D3DRS_CLIPPING, FALSE},
    {StateEntry::Render, 0, D3DRS_CLIPPLANEENABLE, 3},
    {StateEntry::Render, 0, D3DRS_VERTEXBLEND, D3DVBF_2WEIGHTS},
    {StateEntry::Render, 0, D3DRS_INDEXEDVERTEXBLENDENABLE, TRUE},
    {StateEntry::Render, 0, D3DRS_FOGENABLE, TRUE},
    {StateEntry::Render, 0, D3DRS_COLORWRITEENABLE, 0x7},
    {StateEntry::Stage, 0, D3DTSS_COLOROP, D3DTOP_SELECTARG1},
    {StateEntry::Stage, 0, D3DTSS_COLORARG1, D3DTA_DIFFUSE},
    {StateEntry::Stage, 0, D3DTSS_COLORARG2, D3DTA_CURRENT},
    {StateEntry::Stage, 0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2},
    {StateEntry::Stage, 0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE},
    {StateEntry::Stage, 0, D3DTSS_ALPHAARG2, D3DTA_CURRENT},
    {StateEntry::Stage, 0, D3DTSS_TEXCOORDINDEX, 1},
    {StateEntry::Stage, 0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2},
    {StateEntry::Stage, 1, D3DTSS_COLOROP, D3DTOP_MODULATE},
    {StateEntry::Stage, 1, D3DTSS_ALPHAOP, D3DTOP_MODULATE},
    {StateEntry::Sampler, 0, D3DSAMP_MINFILTER, D3DTEXF_ANISOTROPIC},
    {StateEntry::Sampler, 0, D3DSAMP_MAGFILTER, D3DTEXF_POINT},
    {StateEntry::Sampler, 0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR},
};

DWORD Read(IDirect3DDevice9* device, const StateEntry& e) {
  // A starting value that no entry uses, so a query that writes nothing shows up as a mismatch.
  DWORD value = 0xDEADBEEF;
  switch (e.kind) {
    case StateEntry::Render: device->GetRenderState(D3DRENDERSTATETYPE(e.type), &value); break;
    case StateEntry::Stage: device->GetTextureStageState(e.stage, D3DTEXTURESTAGESTATETYPE(e.type), &value); break;
    case StateEntry::Sampler: device->GetSamplerState(e.stage, D3DSAMPLERSTATETYPE(e.type), &value); break;
  }
  return value;
}

void Write(IDirect3DDevice9* device, const StateEntry& e) {
  switch (e.kind) {
    case StateEntry::Render: device->SetRenderState(D3DRENDERSTATETYPE(e.type), e.callersValue); break;
    case StateEntry::Stage:
      device->SetTextureStageState(e.stage, D3DTEXTURESTAGESTATETYPE(e.type), e.callersValue);
      break;
    case StateEntry::Sampler: device->SetSamplerState(e.stage, D3DSAMPLERSTATETYPE(e.type), e.callersValue); break;
  }
}

TEST_F(TextureFontTest, CallersStatesComeBackAfterADraw) {
  Open();
  TextureFont font("Arial", 12, FontBold);
  MakeDrawable(font);
  IDirect3DTexture9* callers = nullptr;
  ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &callers, nullptr), D3D_OK);
  ASSERT_EQ(device->SetTexture(0, callers), D3D_OK);
  for (const StateEntry& e : kDrawingStates) Write(device, e);

  // The first pass has no flags and the second has all three. The second needs no new setup,
  // because the first must have left the caller's values in place.
  for (DWORD flags : {DWORD{0}, TextFiltered | TextCenterX | TextCenterY}) {
    script->ClearCalls();
    ASSERT_EQ(font.DrawScreenText(5, 5, 0xFFFFFFFF, "Restore", flags), S_OK);
    // Confirms that a draw really took place; without one, unchanged states would prove nothing.
    ASSERT_EQ(Draws().size(), 1u);
    for (const StateEntry& e : kDrawingStates)
      EXPECT_EQ(Read(device, e), e.callersValue) << "entry " << e.type << " of kind " << e.kind << ", flags " << flags;
    IDirect3DBaseTexture9* bound = nullptr;
    ASSERT_EQ(device->GetTexture(0, &bound), D3D_OK);
    EXPECT_EQ(bound, callers);
    // GetTexture adds a reference to what it returns, and keeping it would leak the texture. The
    // same holds for the stream fetched below.
    if (bound != nullptr) bound->Release();
  }
  // What the font set outside its blocks stays.
  DWORD fvf = 0;
  device->GetFVF(&fvf);
  EXPECT_EQ(fvf, kScreenTextFvf);
  IDirect3DVertexBuffer9* stream = nullptr;
  UINT offset = 1, stride = 0;
  ASSERT_EQ(device->GetStreamSource(0, &stream, &offset, &stride), D3D_OK);
  EXPECT_EQ(stream, font.vertexBuffer);
  EXPECT_EQ(stride, 28u);
  if (stream != nullptr) stream->Release();
  // Unbinds the texture so the device gives up its reference before the caller's own is released.
  device->SetTexture(0, nullptr);
  callers->Release();
}

// --- Lifecycle and failures --------------------------------------------------

TEST_F(TextureFontTest, ResetCycleKeepsTheTextureAndRebuildsTheDrawingObjects) {
  Open();
  // The device keeps the declaration it makes for an FVF for its whole life;
  // make the font's one first so that only the font's own objects are counted.
  device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
  device->SetFVF(0);
  // Taken before the font exists. The inner scope then ends the font's life before the second
  // count.
  const size_t before = script->LiveResources();
  {
    TextureFont font("Arial", 12, FontBold);
    MakeDrawable(font);
    // Usage 0x208 is dynamic and write-only, and pool 0 is the default pool, whose resources must
    // be released before a device reset; the managed texture may stay. A full batch takes 50 x 6 x
    // 28 = 8400 bytes, which fits in the 9600.
    EXPECT_EQ(Logged("CreateBuffer").back().rfind("CreateBuffer(vertex, 9600, usage=0x208, pool=0)", 0), 0u);
    // Remembered so that the check after the restore can tell the same texture from a rebuilt one.
    IDirect3DTexture9* texture = font.texture;
    EXPECT_EQ(font.ReleaseDeviceResources(), S_OK);
    EXPECT_EQ(font.vertexBuffer, nullptr);
    EXPECT_EQ(font.savedStateBlock, nullptr);
    EXPECT_EQ(font.drawStateBlock, nullptr);
    EXPECT_EQ(font.DrawScreenText(0, 0, 0xFFFFFFFF, "x", 0), E_FAIL) << "textured, not drawable";
    ASSERT_EQ(font.RestoreDeviceResources(), S_OK);
    EXPECT_EQ(font.texture, texture);
    EXPECT_EQ(font.DrawScreenText(0, 0, 0xFFFFFFFF, "x", 0), S_OK);
    // Drawing leaves the buffer bound to stream 0, and that binding would keep it alive after the
    // font lets go, so the final count would be too high.
    device->SetStreamSource(0, nullptr, 0, 0);  // the device's own reference to the buffer
    // The destructor releases and destroys.
  }
  EXPECT_EQ(script->LiveResources(), before);
}

TEST_F(TextureFontTest, FailuresReturnTheirCodeAndLeaveTheFontConsistent) {
  Open();
  {  // The texture cannot be made: its code, the device kept, no texture.
    TextureFont font("Arial", 12, 0);
    script->FailNext("CreateTexture", D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(font.CreateDeviceResources(device), D3DERR_OUTOFVIDEOMEMORY);
    // The device is recorded even though the call fails, so a non-null device does not mean that
    // the font has a texture.
    EXPECT_EQ(font.device, device);
    EXPECT_EQ(font.texture, nullptr);
  }
  {  // The vertex buffer cannot be made: its code, no state blocks, no drawing.
    TextureFont font("Arial", 12, 0);
    ASSERT_EQ(font.CreateDeviceResources(device), S_OK);
    script->FailNext("CreateBuffer", E_OUTOFMEMORY);
    EXPECT_EQ(font.RestoreDeviceResources(), E_OUTOFMEMORY);
    EXPECT_EQ(font.vertexBuffer, nullptr);
    EXPECT_EQ(font.savedStateBlock, nullptr);
    EXPECT_EQ(font.drawStateBlock, nullptr);
    // Clears the log after the failed restore. The empty log below then proves that the refused
    // draw returned before making a single device call.
    script->ClearCalls();
    EXPECT_EQ(font.DrawScreenText(0, 0, 0xFFFFFFFF, "x", 0), E_FAIL);
    EXPECT_TRUE(script->CallTexts().empty());
  }
  {  // No device at all: E_FAIL, nothing touched.
    TextureFont font("Arial", 12, 0);
    script->ClearCalls();
    EXPECT_EQ(font.DrawScreenText(0, 0, 0xFFFFFFFF, "x", 0), E_FAIL);
    EXPECT_EQ(font.RestoreDeviceResources(), E_FAIL);
    EXPECT_TRUE(script->CallTexts().empty());
    EXPECT_EQ(font.DestroyDeviceResources(), S_OK);
    // Destroying twice must succeed both times, the second finding nothing left to release.
    EXPECT_EQ(font.DestroyDeviceResources(), S_OK);
  }
}

TEST(TextureFontConstruction, FaceNameIsCutToSeventyNineCharactersAndNoDeviceIsTouched) {
  const std::string longName(200, 'F');
  TextureFont font(longName.c_str(), 12, FontBold | FontItalic);
  EXPECT_EQ(std::strlen(font.faceName), 79u);
  EXPECT_EQ(font.height, 12u);
  EXPECT_EQ(font.fontFlags, FontBold | FontItalic);
  // The margin depends on a measured space, so it stays 0 until the device resources are created.
  EXPECT_EQ(font.spacing, 0u);
  EXPECT_EQ(font.device, nullptr);
  EXPECT_EQ(font.texture, nullptr);
}

}  // namespace
