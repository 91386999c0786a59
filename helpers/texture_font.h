// TextureFont: short single-byte strings drawn over the frame from one
// texture of pre-rasterised glyphs.
//
// The characters 32 to 126 of one face are rasterised with GDI once per
// device into a managed A4R4G4B4 texture (white, 4-bit coverage in alpha).
// A draw turns a string into screen-space quads, written in batches of 50
// characters into a dynamic vertex buffer. The thirty states drawing needs
// are recorded once into a state block; the caller's values of the same
// states are captured before each draw and put back after it.
//
// Lifecycle, driven by the application's device hooks of the same names:
//   constructed --CreateDeviceResources--> textured (the texture survives resets)
//   textured --RestoreDeviceResources--> drawable (vertex buffer, state blocks)
//   drawable --ReleaseDeviceResources--> textured
//   textured --DestroyDeviceResources--> constructed
#pragma once

#include <d3d9.h>
#include <windows.h>

// Creation flags.
constexpr DWORD FontBold = 1;       // weight 700 instead of 400
constexpr DWORD FontItalic = 2;     // italic face
constexpr DWORD FontDepthTest = 4;  // the drawing states enable the depth test

// Draw flags of DrawScreenText; other bits are ignored.
constexpr DWORD TextCenterX = 1;   // centre the first line in the viewport's width
constexpr DWORD TextCenterY = 2;   // centre one line height in the viewport's height
constexpr DWORD TextFiltered = 8;  // sample the glyphs linearly for this draw

// One corner of a character quad, D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1.
struct ScreenTextVertex {
  float x, y, z, rhw;
  D3DCOLOR colour;
  float u, v;
};
static_assert(sizeof(ScreenTextVertex) == 28, "the vertex format's stride");

constexpr DWORD kScreenTextFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

class TextureFont {
 public:
  // Touches no device. The face name is cut to 79 characters.
  TextureFont(const char* faceName, DWORD height, DWORD fontFlags);
  ~TextureFont();

  TextureFont(const TextureFont&) = delete;
  TextureFont& operator=(const TextureFont&) = delete;

  // Rasterises the glyph texture for `device`, which is borrowed. Once per
  // device creation.
  HRESULT CreateDeviceResources(IDirect3DDevice9* device);
  // The vertex buffer and the two state blocks. After every creation and reset.
  HRESULT RestoreDeviceResources();
  // Drops what a reset must not find: the buffer and the state blocks. S_OK.
  HRESULT ReleaseDeviceResources();
  // Drops the texture and forgets the device. S_OK.
  HRESULT DestroyDeviceResources();

  // Draws `text` with its top-left corner at (x, y) in render-target
  // pixels, inside an open scene. E_FAIL without the drawing objects.
  HRESULT DrawScreenText(float x, float y, D3DCOLOR colour, const char* text, DWORD flags);

  // --- Fields, in order ----------------------------------------------------
  char faceName[80];
  DWORD height;  // points
  DWORD fontFlags;
  IDirect3DDevice9* device;  // borrowed
  IDirect3DTexture9* texture;
  IDirect3DVertexBuffer9* vertexBuffer;
  DWORD textureWidth;
  DWORD textureHeight;
  float textureScale;  // < 1 when the device's largest texture is below the chosen size
  // (left, top, right, bottom) in texture coordinates of character c at c - 32.
  float glyphCoords[96][4];
  DWORD spacing;  // texels left and right of every glyph in its cell
  IDirect3DStateBlock9* savedStateBlock;
  IDirect3DStateBlock9* drawStateBlock;

 private:
  HRESULT RasteriseGlyphs(HDC dc, const DWORD* pixels);
  HRESULT CopyGlyphsToTexture(const DWORD* pixels);
  void RecordDrawingStates();
  float GlyphWidth(int c) const;
  float GlyphHeight(int c) const;
};

// Vertex buffer of the font: 300 vertices of 32 bytes, of which 28 are used.
constexpr UINT kTextVertexBufferBytes = 9600;
// Characters per batch: six vertices each, 300 vertices per buffer.
constexpr UINT kTextBatchCharacters = 50;
