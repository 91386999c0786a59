/*
 * Maps a Direct3D format to its GL storage, upload layout and channel swizzle through two constant
 * tables searched front to back. The main table holds native storage, and the second holds the
 * RGBA8 fallback for DXT formats. The same DXT format appears in both, so the caller decides which
 * lookup fits the GL it runs on. Results point into static tables: they stay valid for the whole
 * run and must not be freed.
 */
#include "platform/backends/sdl_gl/d3d/gl_formats.h"

#include <iterator>

namespace platform::d3d9::gl {
namespace {

// Only in glext.h, not in the core header: EXT_texture_compression_s3tc.
constexpr GLenum kCompressedDxt1 = 0x83F1;
constexpr GLenum kCompressedDxt3 = 0x83F2;
constexpr GLenum kCompressedDxt5 = 0x83F3;

// Short names keep the swizzle column readable. Each entry says what the shader reads as red,
// green, blue and alpha in turn: a stored channel or the constant one or zero.
constexpr GLint R = GL_RED, G = GL_GREEN, B = GL_BLUE, A = GL_ALPHA, ONE = GL_ONE, ZERO = GL_ZERO;

// The _REV types take the first component from the low bits. An A8R8G8B8 word 0x80FF4020 read as
// BGRA gives blue 0x20, green 0x40, red 0xFF and alpha 0x80. Single-channel formats live in red
// and are spread by the swizzle: A8 reads as (0, 0, 0, R), L8 as (R, R, R, 1). In compressed rows
// the size is per block, so a 64x64 DXT1 level takes 16 * 16 * 8 = 2048 bytes. Fields follow the
// order of GlFormat, and omitted trailing ones keep their defaults.
constexpr GlFormat kFormats[] = {
    // Direct3D's ARGB words are bytes B, G, R, A in memory: GL's BGRA.
    {D3DFMT_A8R8G8B8, GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, {R, G, B, A}, 4, false, false, false},
    {D3DFMT_X8R8G8B8, GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, {R, G, B, ONE}, 4, false, false, false},
    {D3DFMT_A8B8G8R8, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, {R, G, B, A}, 4, false, false, false},
    {D3DFMT_X8B8G8R8, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, {R, G, B, ONE}, 4, false, false, false},
    {D3DFMT_R5G6B5, GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, {R, G, B, ONE}, 2, false, false, false},
    {D3DFMT_X1R5G5B5, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, {R, G, B, ONE}, 2, false, false, false},
    {D3DFMT_A1R5G5B5, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, {R, G, B, A}, 2, false, false, false},
    {D3DFMT_A4R4G4B4, GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, {R, G, B, A}, 2, false, false, false},
    {D3DFMT_X4R4G4B4, GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, {R, G, B, ONE}, 2, false, false, false},
    {D3DFMT_A2B10G10R10, GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, {R, G, B, A}, 4, false, false, false},
    {D3DFMT_A2R10G10B10, GL_RGB10_A2, GL_BGRA, GL_UNSIGNED_INT_2_10_10_10_REV, {R, G, B, A}, 4, false, false, false},
    {D3DFMT_A8, GL_R8, GL_RED, GL_UNSIGNED_BYTE, {ZERO, ZERO, ZERO, R}, 1, false, false, false},
    {D3DFMT_L8, GL_R8, GL_RED, GL_UNSIGNED_BYTE, {R, R, R, ONE}, 1, false, false, false},
    {D3DFMT_A8L8, GL_RG8, GL_RG, GL_UNSIGNED_BYTE, {R, R, R, G}, 2, false, false, false},
    {D3DFMT_L16, GL_R16, GL_RED, GL_UNSIGNED_SHORT, {R, R, R, ONE}, 2, false, false, false},
    {D3DFMT_G16R16, GL_RG16, GL_RG, GL_UNSIGNED_SHORT, {R, G, ONE, ONE}, 4, false, false, false},
    {D3DFMT_A16B16G16R16, GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT, {R, G, B, A}, 8, false, false, false},
    {D3DFMT_R16F, GL_R16F, GL_RED, GL_HALF_FLOAT, {R, ONE, ONE, ONE}, 2, false, false, false},
    {D3DFMT_G16R16F, GL_RG16F, GL_RG, GL_HALF_FLOAT, {R, G, ONE, ONE}, 4, false, false, false},
    {D3DFMT_A16B16G16R16F, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, {R, G, B, A}, 8, false, false, false},
    {D3DFMT_R32F, GL_R32F, GL_RED, GL_FLOAT, {R, ONE, ONE, ONE}, 4, false, false, false},
    {D3DFMT_G32R32F, GL_RG32F, GL_RG, GL_FLOAT, {R, G, ONE, ONE}, 8, false, false, false},
    {D3DFMT_A32B32G32R32F, GL_RGBA32F, GL_RGBA, GL_FLOAT, {R, G, B, A}, 16, false, false, false},
    {D3DFMT_DXT1, kCompressedDxt1, 0, 0, {R, G, B, A}, 8, true, false, false},
    {D3DFMT_DXT3, kCompressedDxt3, 0, 0, {R, G, B, A}, 16, true, false, false},
    {D3DFMT_DXT5, kCompressedDxt5, 0, 0, {R, G, B, A}, 16, true, false, false},
    // Depth formats live in renderbuffers; D15S1 and D24X4S4 have no GL form.
    {D3DFMT_D16, GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, {R, G, B, A}, 2, false, true, false},
    {D3DFMT_D16_LOCKABLE, GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, {R, G, B, A}, 2, false, true, false},
    {D3DFMT_D24X8, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, {R, G, B, A}, 4, false, true, false},
    {D3DFMT_D24S8, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, {R, G, B, A}, 4, false, true, true},
    {D3DFMT_D32, GL_DEPTH_COMPONENT32, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, {R, G, B, A}, 4, false, true, false},
    {D3DFMT_D32F_LOCKABLE, GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, {R, G, B, A}, 4, false, true, false},
};

// These rows describe the texels after decoding, so `compressed` is false and the size is per
// texel: an 8-byte DXT1 block becomes 16 texels of 4 bytes, 64 in all. The last flag tells uploads
// that the incoming data is still in blocks.
constexpr GlFormat kDecodedFormats[] = {
    {D3DFMT_DXT1, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, {R, G, B, A}, 4, false, false, false, true},
    {D3DFMT_DXT3, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, {R, G, B, A}, 4, false, false, false, true},
    {D3DFMT_DXT5, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, {R, G, B, A}, 4, false, false, false, true},
};

}  // namespace

// Kept apart from FindGlFormat so that a fallback is returned only when asked for. DXT2 and DXT4
// are in neither table and give null from both.
const GlFormat* FindDecodedGlFormat(D3DFORMAT format) {
  for (const GlFormat& entry : kDecodedFormats) {
    if (entry.d3d == format) return &entry;
  }
  return nullptr;
}

// Each format has one row, so the order of the table does not affect the result. Callers must
// handle null, which D15S1 and D24X4S4 give.
const GlFormat* FindGlFormat(D3DFORMAT format) {
  for (const GlFormat& entry : kFormats) {
    if (entry.d3d == format) return &entry;
  }
  return nullptr;
}

// A half-open range over the main table only. The decoded DXT rows are left out, so a DXT format
// met here always means S3TC storage.
const GlFormat* GlFormatsBegin() { return std::begin(kFormats); }
const GlFormat* GlFormatsEnd() { return std::end(kFormats); }

}  // namespace platform::d3d9::gl
