// TextureFont: glyph texture, drawing objects and string drawing.
//
// Sections:
//   Construction and release   the four lifecycle operations' simple halves
//   Glyph texture              GDI rasterisation into a DIB section, copy to A4R4G4B4
//   Drawing objects            vertex buffer and the two recorded state blocks
//   Drawing a string           quads in batches of 50 characters
#include "helpers/texture_font.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

namespace {

// Entries of glyphCoords are found at c - kFirstGlyph, so the space sits at 0 and '~' at 94. The
// array's 96th entry is never filled and stays zero.
constexpr int kFirstGlyph = 32;
constexpr int kLastGlyph = 126;  // 127 has no glyph: it draws nothing and does not advance
constexpr UINT kBatchVertices = kTextBatchCharacters * 6;
// With 50 characters a batch this is 300 - 6 = 294. After the 49th quad 98 triangles give 294,
// which does not pass it; after the 50th, 100 give 300, which does, so the flush comes exactly
// when the batch is full.
constexpr UINT kBatchTriangleLimit = kBatchVertices - 6;  // flush once 3 x triangles passes this

// Clearing the pointer makes a second call harmless, which lets the destructor repeat what the
// device hooks may already have done.
template <typename T>
void ReleaseAndClear(T*& object) {
  if (object != nullptr) {
    object->Release();
    object = nullptr;
  }
}

// Texture side chosen from the size in points, before the device's limit.
DWORD TextureSizeFor(DWORD height) {
  // The bounds are exclusive: 15 points still fit the 256 texture, 16 points take 512 and 61
  // points take 2048.
  if (height > 60) return 2048;
  if (height > 30) return 1024;
  if (height > 15) return 512;
  return 256;
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction and release
// ---------------------------------------------------------------------------
TextureFont::TextureFont(const char* faceNameIn, DWORD heightIn, DWORD fontFlagsIn)
    : faceName{},
      height(heightIn),
      fontFlags(fontFlagsIn),
      device(nullptr),
      texture(nullptr),
      vertexBuffer(nullptr),
      textureWidth(0),
      textureHeight(0),
      textureScale(1.0f),
      glyphCoords{},
      spacing(0),
      savedStateBlock(nullptr),
      drawStateBlock(nullptr) {
  // strncpy writes no terminator when the name fills all 80 bytes, so the line after it sets one.
  // A null name leaves the empty string from the initialiser.
  if (faceNameIn != nullptr) std::strncpy(faceName, faceNameIn, sizeof(faceName));
  faceName[sizeof(faceName) - 1] = '\0';
}

TextureFont::~TextureFont() {
  ReleaseDeviceResources();
  DestroyDeviceResources();
}

// Direct3D 9 refuses to reset a device while default-pool resources or state blocks are alive, so
// these three go first. The managed texture can stay.
HRESULT TextureFont::ReleaseDeviceResources() {
  ReleaseAndClear(vertexBuffer);
  ReleaseAndClear(savedStateBlock);
  ReleaseAndClear(drawStateBlock);
  return S_OK;
}

HRESULT TextureFont::DestroyDeviceResources() {
  ReleaseAndClear(texture);
  // The device is borrowed, so it is forgotten and not released. RestoreDeviceResources and
  // DrawScreenText return E_FAIL until the next creation.
  device = nullptr;
  return S_OK;
}

// ---------------------------------------------------------------------------
// Glyph texture
// ---------------------------------------------------------------------------
HRESULT TextureFont::CreateDeviceResources(IDirect3DDevice9* deviceIn) {
  device = deviceIn;
  if (device == nullptr) return E_FAIL;
  textureScale = 1.0f;
  textureWidth = textureHeight = TextureSizeFor(height);

  // A device with smaller textures gets the glyphs rasterised smaller and
  // drawn scaled back up; only the width limit is consulted.
  D3DCAPS9 caps{};
  device->GetDeviceCaps(&caps);
  if (caps.MaxTextureWidth > 0 && textureWidth > caps.MaxTextureWidth) {
    // The ratio must be taken before textureWidth is overwritten. A 40-point font picks 1024; on a
    // device limited to 512 the scale is 0.5, the font below is made at half the resolution, and
    // GlyphWidth and GlyphHeight divide by 0.5 again.
    textureScale = static_cast<float>(caps.MaxTextureWidth) / static_cast<float>(textureWidth);
    textureWidth = textureHeight = caps.MaxTextureWidth;
  }

  HRESULT result =
      device->CreateTexture(textureWidth, textureHeight, 1, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED, &texture, nullptr);
  if (FAILED(result)) {
    texture = nullptr;
    return result;
  }

  HDC dc = CreateCompatibleDC(nullptr);
  if (dc == nullptr) return E_FAIL;

  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = static_cast<LONG>(textureWidth);
  info.bmiHeader.biHeight = -static_cast<LONG>(textureHeight);  // top-down rows
  info.bmiHeader.biPlanes = 1;
  // At 32 bits a DIB row needs no padding, so rows lie exactly textureWidth DWORDs apart, as
  // CopyGlyphsToTexture assumes.
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  // The pixel memory belongs to the bitmap, so the copy into the texture has to finish before the
  // bitmap is deleted.
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap == nullptr || bits == nullptr) {
    if (bitmap != nullptr) DeleteObject(bitmap);
    DeleteDC(dc);
    return E_FAIL;
  }
  SetMapMode(dc, MM_TEXT);

  // A negative height asks for the character height, not the cell height.
  const int dotsPerInch = static_cast<int>(static_cast<float>(GetDeviceCaps(dc, LOGPIXELSY)) * textureScale);
  // At 96 dots per inch and scale 1, 12 points become -(12 * 96 / 72) = -16; at scale 0.5 they
  // become -8.
  const int characterHeight = -MulDiv(static_cast<int>(height), dotsPerInch, 72);
  HFONT font = CreateFontA(characterHeight, 0, 0, 0, (fontFlags & FontBold) ? FW_BOLD : FW_NORMAL,
                           (fontFlags & FontItalic) ? TRUE : FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, VARIABLE_PITCH, faceName);
  if (font == nullptr) {
    DeleteObject(bitmap);
    DeleteDC(dc);
    return E_FAIL;
  }

  HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
  HGDIOBJ oldFont = SelectObject(dc, font);
  SetTextColor(dc, RGB(255, 255, 255));
  SetBkColor(dc, 0x00000000);
  SetTextAlign(dc, TA_LEFT | TA_TOP);

  // The result is kept and not returned at once, so that the GDI objects are freed on failure too.
  result = RasteriseGlyphs(dc, static_cast<const DWORD*>(bits));

  // GDI objects should not be deleted while selected into a device context, so the old ones go
  // back in first.
  SelectObject(dc, oldBitmap);
  SelectObject(dc, oldFont);
  DeleteObject(bitmap);
  DeleteObject(font);
  DeleteDC(dc);
  return result;
}

HRESULT TextureFont::RasteriseGlyphs(HDC dc, const DWORD* pixels) {
  // The margin is 0.3 of the line height, rounded up; the product is taken
  // in double precision from the single-precision constant, so a height
  // that is a multiple of 10 gets one texel more than 3/10 of it.
  SIZE size{};
  GetTextExtentPoint32A(dc, " ", 1, &size);
  // For a line height of 20 the product is slightly above 6, because 0.3f is slightly above 0.3,
  // and the margin becomes 7.
  spacing = static_cast<DWORD>(std::ceil(static_cast<double>(size.cy) * static_cast<double>(0.3f)));

  DWORD x = spacing;
  DWORD y = 0;
  for (int c = kFirstGlyph; c <= kLastGlyph; ++c) {
    const char text[2] = {static_cast<char>(c), '\0'};
    GetTextExtentPoint32A(dc, text, 1, &size);
    const DWORD cx = static_cast<DWORD>(size.cx);
    const DWORD cy = static_cast<DWORD>(size.cy);
    // The test includes the right margin. With a width of 256, a spacing of 5 and x at 240, a
    // glyph 11 wide ends at 256 and stays, while one 12 wide wraps. The extra texel row keeps one
    // line of cells clear of the next.
    if (x + cx + spacing > textureWidth) {
      x = spacing;
      y += cy + 1;
    }
    ExtTextOutA(dc, static_cast<int>(x), static_cast<int>(y), ETO_OPAQUE, nullptr, text, 1, nullptr);
    float* coords = glyphCoords[c - kFirstGlyph];
    // The stored cell includes the margin on both sides, leaving room for strokes that overhang
    // the character's advance. x is never below spacing, so the unsigned subtraction cannot wrap.
    coords[0] = static_cast<float>(x - spacing) / static_cast<float>(textureWidth);
    coords[1] = static_cast<float>(y) / static_cast<float>(textureHeight);
    coords[2] = static_cast<float>(x + cx + spacing) / static_cast<float>(textureWidth);
    coords[3] = static_cast<float>(y + cy) / static_cast<float>(textureHeight);
    // One margin closes this cell and one opens the next, so neighbouring cells touch without
    // overlapping.
    x += cx + 2 * spacing;
  }
  // GDI may batch its drawing; without the flush the pixels could be read before the last glyphs
  // reach them.
  GdiFlush();
  return CopyGlyphsToTexture(pixels);
}

// The rasterised text is white on black, so the blue byte is the coverage.
HRESULT TextureFont::CopyGlyphsToTexture(const DWORD* pixels) {
  D3DLOCKED_RECT locked{};
  const HRESULT result = texture->LockRect(0, &locked, nullptr, 0);
  if (FAILED(result)) return result;
  auto* row = static_cast<BYTE*>(locked.pBits);
  // The texture's pitch is in bytes and may exceed two per texel, so the destination advances by
  // pitch while the source advances by width.
  for (DWORD r = 0; r < textureHeight; ++r, row += locked.Pitch) {
    auto* texels = reinterpret_cast<WORD*>(row);
    const DWORD* source = pixels + static_cast<size_t>(r) * textureWidth;
    for (DWORD k = 0; k < textureWidth; ++k) {
      // The top four bits are kept: 0x80 becomes 8 and the texel 0x8FFF, while anything below 0x10
      // becomes an all-zero texel. Visible texels are white, so the vertex colour alone tints the
      // text.
      const WORD alpha = static_cast<WORD>((source[k] & 0xFF) >> 4);
      texels[k] = alpha > 0 ? static_cast<WORD>((alpha << 12) | 0x0FFF) : WORD{0};
    }
  }
  texture->UnlockRect(0);
  return S_OK;
}

// ---------------------------------------------------------------------------
// Drawing objects
// ---------------------------------------------------------------------------
HRESULT TextureFont::RestoreDeviceResources() {
  if (device == nullptr) return E_FAIL;
  // Dynamic usage is what permits the discarding locks in DrawScreenText.
  const HRESULT result = device->CreateVertexBuffer(kTextVertexBufferBytes, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, 0,
                                                    D3DPOOL_DEFAULT, &vertexBuffer, nullptr);
  if (FAILED(result)) {
    vertexBuffer = nullptr;
    return result;
  }
  // The same list twice: one block to take the caller's values, one that
  // holds the font's.
  for (IDirect3DStateBlock9** block : {&savedStateBlock, &drawStateBlock}) {
    // Between begin and end the calls are recorded, not applied to the device. Capture later
    // refreshes only the states a block contains, so a state changed by the draw block must be in
    // the saved block too.
    device->BeginStateBlock();
    RecordDrawingStates();
    device->EndStateBlock(block);
  }
  return S_OK;
}

// The texture pointer is recorded along with the states, so CreateDeviceResources must have run
// first.
void TextureFont::RecordDrawingStates() {
  device->SetTexture(0, texture);
  device->SetRenderState(D3DRS_ZENABLE, (fontFlags & FontDepthTest) ? TRUE : FALSE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
  // The lowest visible coverage, 1 of 15, expands to 17 of 255 and passes with an opaque colour;
  // empty texels are rejected before they can blend or write depth.
  device->SetRenderState(D3DRS_ALPHAREF, 0x08);
  device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
  device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
  // The quads in DrawScreenText are wound clockwise on screen, so this mode keeps them; reversing
  // their corner order would make the text vanish.
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  device->SetRenderState(D3DRS_STENCILENABLE, FALSE);
  device->SetRenderState(D3DRS_CLIPPING, TRUE);
  device->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
  device->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_DISABLE);
  device->SetRenderState(D3DRS_INDEXEDVERTEXBLENDENABLE, FALSE);
  device->SetRenderState(D3DRS_FOGENABLE, FALSE);
  device->SetRenderState(D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_GREEN |
                                                     D3DCOLORWRITEENABLE_BLUE | D3DCOLORWRITEENABLE_ALPHA);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
  device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
  device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  // At scale 1 a texel covers one pixel, so point sampling keeps glyphs sharp. TextFiltered
  // overrides these two filters for one draw, and being in this list they are put back afterwards.
  device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
  device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
  device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
}

// ---------------------------------------------------------------------------
// Drawing a string
// ---------------------------------------------------------------------------
// Glyph sizes in pixels: the cell as rasterised, scaled back up to full size.
float TextureFont::GlyphWidth(int c) const {
  const float* coords = glyphCoords[c - kFirstGlyph];
  // The result includes both margins, so callers subtract them to get the advance. A cell spanning
  // 0.0625 of a 512 texture is 32 texels, or 64 pixels at scale 0.5. c must lie in 32 to 126; it
  // is not checked here.
  return (coords[2] - coords[0]) * static_cast<float>(textureWidth) / textureScale;
}

float TextureFont::GlyphHeight(int c) const {
  const float* coords = glyphCoords[c - kFirstGlyph];
  return (coords[3] - coords[1]) * static_cast<float>(textureHeight) / textureScale;
}

// E_FAIL is returned only when the drawing objects are absent. A failed buffer lock ends the
// drawing early, but the caller's states are still put back and the result is S_OK.
HRESULT TextureFont::DrawScreenText(float x, float y, D3DCOLOR colour, const char* text, DWORD flags) {
  // Without the drawing objects (before a restore, after a release) there
  // is nothing to draw with; touching a missing state block would crash.
  if (device == nullptr || vertexBuffer == nullptr || savedStateBlock == nullptr || drawStateBlock == nullptr)
    return E_FAIL;
  if (text == nullptr) text = "";

  // The capture must precede the apply, or the font's own states would be saved as the caller's.
  savedStateBlock->Capture();
  drawStateBlock->Apply();
  device->SetFVF(kScreenTextFvf);
  // With no pixel shader bound, the recorded texture stage states decide how texture and colour
  // combine.
  device->SetPixelShader(nullptr);
  device->SetStreamSource(0, vertexBuffer, 0, sizeof(ScreenTextVertex));
  // This has to follow the draw block's Apply, which sets both filters to point sampling.
  if (flags & TextFiltered) {
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  }

  // The line height is the space's cell in texels, not scaled back up.
  const float lineHeight = (glyphCoords[0][3] - glyphCoords[0][1]) * static_cast<float>(textureHeight);
  const float margins = 2.0f * static_cast<float>(spacing);
  // Taking a signed char makes bytes from 0x80 up negative, so they fail the range test whatever
  // the compiler's plain char is.
  auto drawable = [](signed char c) { return c >= kFirstGlyph && c <= kLastGlyph; };

  if (flags & (TextCenterX | TextCenterY)) {
    D3DVIEWPORT9 viewport{};
    device->GetViewport(&viewport);
    if (flags & TextCenterX) {
      float lineWidth = 0.0f;
      // Only the text up to the first newline is measured; later lines start at the same x and are
      // not centred on their own.
      for (const char* p = text; *p != '\0' && *p != '\n'; ++p) {
        const auto c = static_cast<signed char>(*p);
        if (drawable(c)) lineWidth += GlyphWidth(c) - margins;
      }
      x = (static_cast<float>(viewport.Width) - lineWidth) / 2.0f;
    }
    if (flags & TextCenterY) y = (static_cast<float>(viewport.Height) - lineHeight) / 2.0f;
  }

  // Moving left by one margin puts the character itself, not the empty edge of its cell, at x.
  x -= static_cast<float>(spacing);
  const float lineStart = x;

  ScreenTextVertex* vertices = nullptr;
  // Discarding hands out fresh memory, so quads of an earlier batch that the GPU is still reading
  // are not overwritten.
  HRESULT locked = vertexBuffer->Lock(0, 0, reinterpret_cast<void**>(&vertices), D3DLOCK_DISCARD);
  UINT triangles = 0;
  for (const char* p = text; SUCCEEDED(locked) && *p != '\0'; ++p) {
    const auto c = static_cast<signed char>(*p);
    // A newline is outside the drawable range, so the test below skips it and the new line starts
    // without an advance.
    if (c == '\n') {
      x = lineStart;
      y += lineHeight;
    }
    if (!drawable(c)) continue;

    const float w = GlyphWidth(c);
    const float h = GlyphHeight(c);
    if (c != ' ') {
      const float* t = glyphCoords[c - kFirstGlyph];
      // Direct3D 9 puts pixel centres at whole coordinates; the half-pixel shift lines texels up
      // with pixels.
      const float left = x - 0.5f, top = y - 0.5f, right = x + w - 0.5f, bottom = y + h - 0.5f;
      ScreenTextVertex* v = vertices + triangles * 3;
      v[0] = {left, bottom, 0.9f, 1.0f, colour, t[0], t[3]};
      v[1] = {left, top, 0.9f, 1.0f, colour, t[0], t[1]};
      v[2] = {right, bottom, 0.9f, 1.0f, colour, t[2], t[3]};
      v[3] = {right, top, 0.9f, 1.0f, colour, t[2], t[1]};
      v[4] = {right, bottom, 0.9f, 1.0f, colour, t[2], t[3]};
      v[5] = {left, top, 0.9f, 1.0f, colour, t[0], t[1]};
      triangles += 2;
      // If the new lock fails, the loop condition stops before anything is written through the
      // null pointer.
      if (triangles * 3 > kBatchTriangleLimit) {
        vertexBuffer->Unlock();
        device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, triangles);
        vertices = nullptr;
        locked = vertexBuffer->Lock(0, 0, reinterpret_cast<void**>(&vertices), D3DLOCK_DISCARD);
        triangles = 0;
      }
    }
    // Neighbouring quads overlap by their margins: at scale 1, a cell 16 wide with a spacing of 5
    // advances by 6.
    x += w - margins;
  }
  // A lock that failed leaves nothing to unlock or draw.
  if (SUCCEEDED(locked)) {
    // Exactly 50 visible characters leave a locked but empty batch here, which is unlocked and not
    // drawn.
    vertexBuffer->Unlock();
    if (triangles > 0) device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, triangles);
  }

  savedStateBlock->Apply();
  return S_OK;
}
