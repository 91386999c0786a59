// Parts of a GL context's state, as one user of a shared context tells the
// next what it changed: the host's composition and every device drawing in
// the host's context keep their own picture of the GL state, and each
// sends only what differs from it. A part names a group of GL state that
// is set together; what is not named here goes only with kAll.
#pragma once

#include <cstdint>

namespace platform::host::sdl {

enum GlContextPart : std::uint32_t {
  kGlFramebuffers = 1u << 0,   // read and draw framebuffer bindings, read and draw buffers
  kGlProgram = 1u << 1,        // the current program
  kGlVertexArray = 1u << 2,    // the bound vertex array
  kGlTextureUnit0 = 1u << 3,   // texture unit 0's textures and sampler, the active unit
  kGlPixelStore = 1u << 4,     // pack and unpack buffers and pixel store parameters
  kGlViewport = 1u << 5,       // viewport
  kGlScissor = 1u << 6,        // scissor test and box
  kGlCapabilities = 1u << 7,   // blend, depth, stencil, cull, sRGB and rasterizer-discard switches
  kGlColourMask = 1u << 8,
  kGlPolygonMode = 1u << 9,
  kGlClipControl = 1u << 10,   // clip origin and depth mode
  kGlClearValues = 1u << 11,   // clear colour, depth and stencil
  // Left at known values, not merely changed: the switches of
  // kGlCapabilities and the scissor test off, the colour mask open,
  // polygons filled (kGlStateReset); clip control at GL's default, lower
  // left and -1..1 (kGlClipControlReset). Whoever wants those values has
  // nothing to send again; a part also named as changed is unknown.
  kGlStateReset = 1u << 12,
  kGlClipControlReset = 1u << 13,
  kGlAll = 0xFFFFFFFFu,
};

// The pieces of state the host's composition wants at known values (the
// ones kGlStateReset and kGlClipControlReset name). A device leaving the
// context to the composition says which of them it cannot vouch for being
// at those values; the composition sets only those again.
enum GlResetItem : std::uint32_t {
  kGlResetBlend = 1u << 0,
  kGlResetDepthTest = 1u << 1,
  kGlResetStencilTest = 1u << 2,
  kGlResetScissorTest = 1u << 3,
  kGlResetCullFace = 1u << 4,
  kGlResetFramebufferSrgb = 1u << 5,
  kGlResetRasterizerDiscard = 1u << 6,
  kGlResetColourMask = 1u << 7,
  kGlResetPolygonMode = 1u << 8,
  kGlResetClipControl = 1u << 9,
  kGlResetAllItems = (1u << 10) - 1,
};

}  // namespace platform::host::sdl
