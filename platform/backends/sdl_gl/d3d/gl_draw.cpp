// The GL device's drawing state and draws. Draws without shaders go
// through the generated fixed-function programs (gl_fixed_function.h);
// every piece of GL state a draw depends on is set again per draw, because
// the host's compositor shares the context.
//
// Sections: translation tables, drawing state, render states and textures,
// vertex input, the draw.
#include <algorithm>
#include <iterator>

#include "platform/backends/sdl_gl/d3d/gl_device.h"

namespace platform::d3d9::gl {
namespace {

// --- Translation tables, indexed by the Direct3D value ---------------------

constexpr GLenum kComparisons[] = {GL_ALWAYS, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL,
                                   GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
constexpr GLenum kBlendFactors[] = {
    GL_ONE,                  // (no value 0)
    GL_ZERO,                 // D3DBLEND_ZERO
    GL_ONE,                  // ONE
    GL_SRC_COLOR,            // SRCCOLOR
    GL_ONE_MINUS_SRC_COLOR,  // INVSRCCOLOR
    GL_SRC_ALPHA,            // SRCALPHA
    GL_ONE_MINUS_SRC_ALPHA,  // INVSRCALPHA
    GL_DST_ALPHA,            // DESTALPHA
    GL_ONE_MINUS_DST_ALPHA,  // INVDESTALPHA
    GL_DST_COLOR,            // DESTCOLOR
    GL_ONE_MINUS_DST_COLOR,  // INVDESTCOLOR
    GL_SRC_ALPHA_SATURATE,   // SRCALPHASAT
    GL_SRC_ALPHA,            // BOTHSRCALPHA (source; the destination takes the inverse)
    GL_ONE_MINUS_SRC_ALPHA,  // BOTHINVSRCALPHA
    GL_CONSTANT_COLOR,       // BLENDFACTOR
    GL_ONE_MINUS_CONSTANT_COLOR,  // INVBLENDFACTOR
};
constexpr GLenum kBlendOperations[] = {GL_FUNC_ADD, GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT,
                                       GL_MIN, GL_MAX};
// MIRRORONCE has no core GL form before 4.4: mirrored repeat comes closest.
constexpr GLenum kAddressModes[] = {GL_REPEAT, GL_REPEAT, GL_MIRRORED_REPEAT, GL_CLAMP_TO_EDGE,
                                    GL_CLAMP_TO_BORDER, GL_MIRRORED_REPEAT};
constexpr GLenum kFillModes[] = {GL_FILL, GL_POINT, GL_LINE, GL_FILL};
constexpr GLenum kPrimitiveModes[] = {GL_POINTS, GL_POINTS, GL_LINES, GL_LINE_STRIP,
                                      GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN};

template <std::size_t N>
GLenum Translate(const GLenum (&table)[N], DWORD value, GLenum fallback) {
  return value < N ? table[value] : fallback;
}

UINT IndicesFor(D3DPRIMITIVETYPE type, UINT primitives) {
  switch (type) {
    case D3DPT_POINTLIST: return primitives;
    case D3DPT_LINELIST: return primitives * 2;
    case D3DPT_LINESTRIP: return primitives + 1;
    case D3DPT_TRIANGLELIST: return primitives * 3;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: return primitives + 2;
    default: return 0;
  }
}

D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
  D3DMATRIX r{};
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 4; ++column)
      for (int k = 0; k < 4; ++k) r.m[row][column] += a.m[row][k] * b.m[k][column];
  return r;
}

D3DMATRIX Identity() {
  D3DMATRIX identity{};
  for (int i = 0; i < 4; ++i) identity.m[i][i] = 1.0f;
  return identity;
}

void ColourOf(D3DCOLOR color, float out[4]) {
  out[0] = float((color >> 16) & 0xFF) / 255.0f;
  out[1] = float((color >> 8) & 0xFF) / 255.0f;
  out[2] = float(color & 0xFF) / 255.0f;
  out[3] = float(color >> 24) / 255.0f;
}

// Where each element sits in an FVF vertex.
struct FvfLayout {
  GLint positionSize = 0;
  int diffuseOffset = -1;
  int texCoordOffset[kFixedStageCount] = {};
  GLint texCoordSize[kFixedStageCount] = {};
  int texCoordSets = 0;
};

bool LayoutOf(DWORD fvf, FvfLayout& layout) {
  int offset = 0;
  switch (fvf & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZ: layout.positionSize = 3; offset = 12; break;
    case D3DFVF_XYZRHW: layout.positionSize = 4; offset = 16; break;
    default: return false;  // blended and XYZW positions are not emulated
  }
  if (fvf & D3DFVF_NORMAL) offset += 12;
  if (fvf & D3DFVF_PSIZE) offset += 4;
  if (fvf & D3DFVF_DIFFUSE) {
    layout.diffuseOffset = offset;
    offset += 4;
  }
  if (fvf & D3DFVF_SPECULAR) offset += 4;
  layout.texCoordSets = static_cast<int>((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
  if (layout.texCoordSets > kFixedStageCount) return false;
  for (int i = 0; i < layout.texCoordSets; ++i) {
    static constexpr GLint kSizes[] = {2, 3, 4, 1};  // D3DFVF_TEXCOORDSIZEn bits
    layout.texCoordOffset[i] = offset;
    layout.texCoordSize[i] = kSizes[(fvf >> (16 + i * 2)) & 3];
    offset += layout.texCoordSize[i] * 4;
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Drawing state
// ---------------------------------------------------------------------------

void DrawState::SetDefaults(UINT width, UINT height, bool autoDepthStencil) {
  *this = DrawState{};
  for (DWORD state = 0; state < kRenderStateLimit; ++state) {
    if (IsRenderState(state)) {
      renderStates[state] = DefaultRenderState(static_cast<D3DRENDERSTATETYPE>(state), autoDepthStencil);
    }
  }
  for (DWORD stage = 0; stage < kTextureStageCount; ++stage) {
    for (DWORD type = 0; type < kTextureStageStateLimit; ++type) {
      if (IsTextureStageState(type)) {
        stageStates[stage][type] = DefaultTextureStageState(stage, static_cast<D3DTEXTURESTAGESTATETYPE>(type));
      }
    }
    for (DWORD type = 0; type < kSamplerStateLimit; ++type) {
      if (IsSamplerState(type)) samplerStates[stage][type] = DefaultSamplerState(static_cast<D3DSAMPLERSTATETYPE>(type));
    }
  }
  scissor = RECT{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
  world = view = projection = Identity();
}

void GlDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
  if (state < kRenderStateLimit) draw_.renderStates[state] = value;
}

void GlDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
  if (stage < kTextureStageCount && type < kTextureStageStateLimit) draw_.stageStates[stage][type] = value;
}

void GlDevice::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
  // Vertex-texture and displacement samplers belong to the shader path.
  if (sampler < kTextureStageCount && type < kSamplerStateLimit) draw_.samplerStates[sampler][type] = value;
}

void GlDevice::SetTexture(DWORD sampler, ResourceId texture) {
  if (sampler < kTextureStageCount) draw_.textures[sampler] = texture;
}

void GlDevice::SetStreamSource(UINT stream, ResourceId buffer, UINT offset, UINT stride) {
  if (stream < kStreamCount) draw_.streams[stream] = DrawState::Stream{buffer, offset, stride};
}

void GlDevice::SetShader(ShaderStage stage, ResourceId shader) {
  (stage == ShaderStage::Vertex ? draw_.vertexShader : draw_.pixelShader) = shader;
}

void GlDevice::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX& matrix) {
  if (state == D3DTS_WORLD) draw_.world = matrix;
  if (state == D3DTS_VIEW) draw_.view = matrix;
  if (state == D3DTS_PROJECTION) draw_.projection = matrix;
}

void GlDevice::CreateDrawObjects() {
  glGenVertexArrays(1, &vertexArray_);
  glGenBuffers(1, &streamVertices_);
  glGenBuffers(1, &streamIndices_);
  glGenSamplers(static_cast<GLsizei>(samplers_.size()), samplers_.data());
}

void GlDevice::ReleaseDrawObjects() {
  fixedFunction_.Release();
  glDeleteVertexArrays(1, &vertexArray_);
  glDeleteBuffers(1, &streamVertices_);
  glDeleteBuffers(1, &streamIndices_);
  glDeleteSamplers(static_cast<GLsizei>(samplers_.size()), samplers_.data());
}

// ---------------------------------------------------------------------------
// Render states and textures
// ---------------------------------------------------------------------------

void GlDevice::ApplyRenderStates(bool hasDepth) {
  const auto& rs = draw_.renderStates;
  glDisable(GL_RASTERIZER_DISCARD);
  glDisable(GL_STENCIL_TEST);  // stencil operations are not emulated
  glDisable(GL_FRAMEBUFFER_SRGB);

  if (hasDepth && rs[D3DRS_ZENABLE] != D3DZB_FALSE) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(Translate(kComparisons, rs[D3DRS_ZFUNC], GL_LEQUAL));
  } else {
    glDisable(GL_DEPTH_TEST);
  }
  glDepthMask(hasDepth && rs[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);

  if (rs[D3DRS_ALPHABLENDENABLE]) {
    glEnable(GL_BLEND);
    GLenum source = Translate(kBlendFactors, rs[D3DRS_SRCBLEND], GL_ONE);
    GLenum destination = Translate(kBlendFactors, rs[D3DRS_DESTBLEND], GL_ZERO);
    if (rs[D3DRS_SRCBLEND] == D3DBLEND_BOTHSRCALPHA) destination = GL_ONE_MINUS_SRC_ALPHA;
    if (rs[D3DRS_SRCBLEND] == D3DBLEND_BOTHINVSRCALPHA) destination = GL_SRC_ALPHA;
    GLenum sourceAlpha = source;
    GLenum destinationAlpha = destination;
    GLenum operationAlpha = Translate(kBlendOperations, rs[D3DRS_BLENDOP], GL_FUNC_ADD);
    if (rs[D3DRS_SEPARATEALPHABLENDENABLE]) {
      sourceAlpha = Translate(kBlendFactors, rs[D3DRS_SRCBLENDALPHA], GL_ONE);
      destinationAlpha = Translate(kBlendFactors, rs[D3DRS_DESTBLENDALPHA], GL_ZERO);
      operationAlpha = Translate(kBlendOperations, rs[D3DRS_BLENDOPALPHA], GL_FUNC_ADD);
    }
    glBlendFuncSeparate(source, destination, sourceAlpha, destinationAlpha);
    glBlendEquationSeparate(Translate(kBlendOperations, rs[D3DRS_BLENDOP], GL_FUNC_ADD), operationAlpha);
    float factor[4];
    ColourOf(rs[D3DRS_BLENDFACTOR], factor);
    glBlendColor(factor[0], factor[1], factor[2], factor[3]);
  } else {
    glDisable(GL_BLEND);
  }

  // Targets store the Direct3D top row first, which mirrors the screen:
  // Direct3D's clockwise triangles are GL's counter-clockwise ones.
  switch (rs[D3DRS_CULLMODE]) {
    case D3DCULL_CW:
      glEnable(GL_CULL_FACE);
      glFrontFace(GL_CCW);
      glCullFace(GL_FRONT);
      break;
    case D3DCULL_CCW:
      glEnable(GL_CULL_FACE);
      glFrontFace(GL_CCW);
      glCullFace(GL_BACK);
      break;
    default:
      glDisable(GL_CULL_FACE);
      break;
  }

  const DWORD mask = rs[D3DRS_COLORWRITEENABLE];
  glColorMask((mask & D3DCOLORWRITEENABLE_RED) != 0, (mask & D3DCOLORWRITEENABLE_GREEN) != 0,
              (mask & D3DCOLORWRITEENABLE_BLUE) != 0, (mask & D3DCOLORWRITEENABLE_ALPHA) != 0);
  glPolygonMode(GL_FRONT_AND_BACK, Translate(kFillModes, rs[D3DRS_FILLMODE], GL_FILL));

  if (rs[D3DRS_SCISSORTESTENABLE]) {
    const RECT& r = draw_.scissor;
    glEnable(GL_SCISSOR_TEST);
    glScissor(r.left, r.top, std::max<LONG>(r.right - r.left, 0), std::max<LONG>(r.bottom - r.top, 0));
  } else {
    glDisable(GL_SCISSOR_TEST);
  }
}

void GlDevice::BindStageTextures() {
  for (DWORD stage = 0; stage < kTextureStageCount; ++stage) {
    glActiveTexture(GL_TEXTURE0 + stage);
    const GlResource* texture = Find(draw_.textures[stage]);
    glBindTexture(GL_TEXTURE_2D, texture != nullptr ? texture->texture : 0);
    if (texture == nullptr) {
      glBindSampler(stage, 0);
      continue;
    }
    const auto& ss = draw_.samplerStates[stage];
    const GLuint sampler = samplers_[stage];
    const bool linearMin = ss[D3DSAMP_MINFILTER] >= D3DTEXF_LINEAR;
    GLenum minFilter = linearMin ? GL_LINEAR : GL_NEAREST;
    if (texture->levels > 1 && ss[D3DSAMP_MIPFILTER] == D3DTEXF_POINT) {
      minFilter = linearMin ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    } else if (texture->levels > 1 && ss[D3DSAMP_MIPFILTER] >= D3DTEXF_LINEAR) {
      minFilter = linearMin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    }
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minFilter));
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, ss[D3DSAMP_MAGFILTER] >= D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, static_cast<GLint>(Translate(kAddressModes, ss[D3DSAMP_ADDRESSU], GL_REPEAT)));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, static_cast<GLint>(Translate(kAddressModes, ss[D3DSAMP_ADDRESSV], GL_REPEAT)));
    float border[4];
    ColourOf(ss[D3DSAMP_BORDERCOLOR], border);
    glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, border);
    glBindSampler(stage, sampler);
  }
  glActiveTexture(GL_TEXTURE0);
}

// ---------------------------------------------------------------------------
// Vertex input
// ---------------------------------------------------------------------------

// Points the attributes at the vertices: the bound stream 0, or the
// program's memory copied into the streaming buffer.
bool GlDevice::BindFvfVertices(const DrawCall& call, UINT firstVertex, UINT vertexCount) {
  FvfLayout layout;
  if (!LayoutOf(draw_.fvf, layout)) return false;
  GLsizei stride = 0;
  std::size_t base = 0;
  if (call.userVertices != nullptr) {
    stride = static_cast<GLsizei>(call.userStride);
    const std::size_t bytes = static_cast<std::size_t>(firstVertex + vertexCount) * call.userStride;
    glBindBuffer(GL_ARRAY_BUFFER, streamVertices_);
    // Fresh storage each draw: no earlier draw still reads it.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), call.userVertices, GL_STREAM_DRAW);
  } else {
    const DrawState::Stream& stream = draw_.streams[0];
    const GlResource* buffer = Find(stream.buffer);
    if (buffer == nullptr || buffer->kind != GlResource::Kind::Buffer || stream.stride == 0) return false;
    stride = static_cast<GLsizei>(stream.stride);
    base = stream.offset;
    glBindBuffer(GL_ARRAY_BUFFER, buffer->buffer);
  }
  auto at = [&](int offset) { return reinterpret_cast<const void*>(base + static_cast<std::size_t>(offset)); };
  glEnableVertexAttribArray(kPositionLocation);
  glVertexAttribPointer(kPositionLocation, layout.positionSize, GL_FLOAT, GL_FALSE, stride, at(0));
  if (layout.diffuseOffset >= 0) {
    // D3DCOLOR bytes are B, G, R, A: GL swizzles them with size GL_BGRA.
    glEnableVertexAttribArray(kDiffuseLocation);
    glVertexAttribPointer(kDiffuseLocation, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride, at(layout.diffuseOffset));
  } else {
    glDisableVertexAttribArray(kDiffuseLocation);
    glVertexAttrib4f(kDiffuseLocation, 1.0f, 1.0f, 1.0f, 1.0f);  // opaque white without a colour
  }
  for (int i = 0; i < kFixedStageCount; ++i) {
    const GLuint location = kTexCoordLocation + static_cast<GLuint>(i);
    if (i < layout.texCoordSets) {
      glEnableVertexAttribArray(location);
      glVertexAttribPointer(location, layout.texCoordSize[i], GL_FLOAT, GL_FALSE, stride, at(layout.texCoordOffset[i]));
    } else {
      glDisableVertexAttribArray(location);
      glVertexAttrib4f(location, 0.0f, 0.0f, 0.0f, 1.0f);
    }
  }
  return true;
}

// ---------------------------------------------------------------------------
// The draw
// ---------------------------------------------------------------------------

HRESULT GlDevice::Draw(const DrawCall& call) {
  // TODO: declarations and shaders (SPIR-V through SPIRV-Cross, linked per
  // pair, inputs bound by semantic) are the next part of the draw path.
  if (draw_.declaration != kNoResource || draw_.vertexShader != kNoResource || draw_.pixelShader != kNoResource) {
    return E_NOTIMPL;
  }
  const UINT indexCount = IndicesFor(call.primitiveType, call.primitiveCount);
  if (draw_.fvf == 0 || indexCount == 0 || call.primitiveType >= std::size(kPrimitiveModes)) return D3DERR_INVALIDCALL;
  if (!MakeCurrent()) return D3DERR_DRIVERINTERNALERROR;
  UINT width = 0;
  UINT height = 0;
  if (!BindTargets(width, height)) return D3DERR_INVALIDCALL;

  FixedFunctionKey key;
  key.fvf = draw_.fvf;
  key.alphaTest = draw_.renderStates[D3DRS_ALPHATESTENABLE] != FALSE;
  key.alphaFunc = key.alphaTest ? draw_.renderStates[D3DRS_ALPHAFUNC] : DWORD{D3DCMP_ALWAYS};
  for (int i = 0; i < kFixedStageCount; ++i) {
    const auto& st = draw_.stageStates[static_cast<std::size_t>(i)];
    FixedStage& stage = key.stages[static_cast<std::size_t>(i)];
    stage.colorOp = st[D3DTSS_COLOROP];
    if (stage.colorOp == D3DTOP_DISABLE) break;
    stage.colorArg1 = st[D3DTSS_COLORARG1];
    stage.colorArg2 = st[D3DTSS_COLORARG2];
    stage.alphaOp = st[D3DTSS_ALPHAOP];
    stage.alphaArg1 = st[D3DTSS_ALPHAARG1];
    stage.alphaArg2 = st[D3DTSS_ALPHAARG2];
    stage.texCoordIndex = st[D3DTSS_TEXCOORDINDEX];
    stage.textureBound = Find(draw_.textures[static_cast<std::size_t>(i)]) != nullptr;
  }
  const FixedFunctionProgram* program = fixedFunction_.Find(key);
  if (program == nullptr) return E_NOTIMPL;  // a stage operation or FVF the generator does not cover

  glUseProgram(program->program);
  const D3DVIEWPORT9& vp = viewport_;
  glViewport(static_cast<GLint>(vp.X), static_cast<GLint>(vp.Y), static_cast<GLsizei>(vp.Width),
             static_cast<GLsizei>(vp.Height));
  glDepthRange(vp.MinZ, vp.MaxZ);
  glUniform4f(program->viewport, float(vp.X), float(vp.Y), float(std::max(vp.Width, 1u)), float(std::max(vp.Height, 1u)));
  const D3DMATRIX worldViewProjection = Multiply(Multiply(draw_.world, draw_.view), draw_.projection);
  glUniformMatrix4fv(program->worldViewProjection, 1, GL_FALSE, &worldViewProjection.m[0][0]);
  float factor[4];
  ColourOf(draw_.renderStates[D3DRS_TEXTUREFACTOR], factor);
  glUniform4fv(program->textureFactor, 1, factor);
  glUniform1f(program->alphaReference, float(draw_.renderStates[D3DRS_ALPHAREF] & 0xFF) / 255.0f);
  ApplyRenderStates(depthTarget_ != kNoResource);
  BindStageTextures();

  glBindVertexArray(vertexArray_);
  const GLenum mode = kPrimitiveModes[call.primitiveType];
  bool bound = false;
  if (!call.indexed) {
    const UINT first = call.userVertices != nullptr ? 0 : call.startVertex;
    bound = BindFvfVertices(call, first, call.vertexCount);
    if (bound) glDrawArrays(mode, static_cast<GLint>(first), static_cast<GLsizei>(indexCount));
  } else if (call.userIndices != nullptr) {
    const bool wide = call.userIndexFormat == D3DFMT_INDEX32;
    bound = BindFvfVertices(call, call.minVertexIndex, call.numVertices);
    if (bound) {
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, streamIndices_);
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indexCount) * (wide ? 4 : 2), call.userIndices,
                   GL_STREAM_DRAW);
      glDrawElements(mode, static_cast<GLsizei>(indexCount), wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, nullptr);
    }
  } else {
    const GlResource* indices = Find(draw_.indices);
    bound = indices != nullptr && indices->kind == GlResource::Kind::Buffer && BindFvfVertices(call, 0, 0);
    if (bound) {
      const bool wide = indices->indexFormat == D3DFMT_INDEX32;
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices->buffer);
      glDrawElementsBaseVertex(mode, static_cast<GLsizei>(indexCount), wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                               reinterpret_cast<const void*>(static_cast<std::size_t>(call.startIndex) * (wide ? 4 : 2)),
                               call.baseVertexIndex);
    }
  }
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  return bound ? D3D_OK : D3DERR_INVALIDCALL;
}

}  // namespace platform::d3d9::gl
