// How each Direct3D format is stored in GL.
//
// Texel bytes arrive in Direct3D's layout; the upload format and type are
// chosen so that GL reads those bytes unchanged, and the swizzle gives the
// channels a format lacks Direct3D 9's defaults (missing colour = 1, missing
// alpha = 1). X8 formats are stored as RGBA8 with alpha read as 1: GL has no
// renderable 32-bit format without alpha.
#pragma once

#include <d3d9.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

namespace platform::d3d9::gl {

struct GlFormat {
  D3DFORMAT d3d;
  GLenum internalFormat;
  GLenum uploadFormat;  // 0 for compressed formats
  GLenum uploadType;
  GLint swizzle[4];
  UINT bytesPerTexel;  // compressed: bytes per 4x4 block
  bool compressed;
  bool depth;
  bool stencil;
  // DXT without S3TC: stored as RGBA8, uploads decoded (gl_dxt_decode.h).
  bool decodesBlocks = false;
};

// Null for a format that GL cannot hold.
const GlFormat* FindGlFormat(D3DFORMAT format);
// The RGBA8 storage of a DXT format on a GL without S3TC; null otherwise.
const GlFormat* FindDecodedGlFormat(D3DFORMAT format);

// Every entry, for probing.
const GlFormat* GlFormatsBegin();
const GlFormat* GlFormatsEnd();

}  // namespace platform::d3d9::gl
