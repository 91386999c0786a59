// The GL device's drawing state and draws: one path for shader pairs and
// generated fixed-function programs, fed by the vertex binder
// (gl_vertex_input.h), with the constant register files and the target's
// conventions (gl_conventions.h) in uniform blocks. Fixed GL state and
// texture bindings go through the state shadow (gl_state_shadow.h), which
// sends only what changed; the host's compositor, which shares the
// context, tells which parts it changed (GlDevice::MakeCurrent). The
// uniforms of generated programs are sent to each program only when they
// differ from what it holds (gl_fixed_uniforms.h).
//
// Sections: translation tables, drawing state, render states and textures,
// programs and constants, vertex input, the draw.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "platform/backends/sdl_gl/d3d/gl_conventions.h"
#include "platform/backends/sdl_gl/d3d/gl_state_values.h"
#include "platform/backends/sdl_gl/d3d/gl_device.h"
#include "platform/backends/sdl_gl/d3d/gl_stats.h"
#include "platform/d3d9/vertex_format.h"

namespace platform::d3d9::gl {
namespace {

// --- Translation tables, indexed by the Direct3D value ---------------------

constexpr GLenum kComparisons[] = {GL_ALWAYS, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL,
                                   GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
// The table has sixteen entries, 0 to 15, so a larger factor takes the fallback given to
// Translate. The two BOTH entries give just the source half; ApplyRenderStates has to override the
// destination for them.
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
// Entry 0 repeats the add that Direct3D numbers 1, so a state left at zero still blends by adding.
constexpr GLenum kBlendOperations[] = {GL_FUNC_ADD, GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT,
                                       GL_MIN, GL_MAX};
// Direct3D's saturating steps (4 and 5) become GL_INCR and GL_DECR, which clamp, and its plain
// steps (7 and 8) become the wrapping forms. Swapping the pairs would break counts that pass 0 or
// 255.
constexpr GLenum kStencilOperations[] = {GL_KEEP, GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR,
                                         GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
// Direct3D counts point 1, wireframe 2 and solid 3; the unused 0 is filled as solid.
constexpr GLenum kFillModes[] = {GL_FILL, GL_POINT, GL_LINE, GL_FILL};
// IssueDraw indexes this table directly, without Translate, so it relies on Draw having refused
// every type at or past the table's size.
constexpr GLenum kPrimitiveModes[] = {GL_POINTS, GL_POINTS, GL_LINES, GL_LINE_STRIP,
                                      GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN};

// The table's length is taken from its type, so a longer table widens the accepted range by
// itself. The value is unsigned, which makes one comparison enough: comparison 9 against the nine
// entries of kComparisons gives the fallback.
template <std::size_t N>
GLenum Translate(const GLenum (&table)[N], DWORD value, GLenum fallback) {
  return value < N ? table[value] : fallback;
}

D3DMATRIX Identity() {
  D3DMATRIX identity{};
  for (int i = 0; i < 4; ++i) identity.m[i][i] = 1.0f;
  return identity;
}

}  // namespace

namespace {
// One total for the register files of all devices, raised in RegisterFile::Upload. The target,
// clip plane and bump blocks are sent by other calls and are not counted.
std::uint64_t gConstantBytes = 0;
}  // namespace

std::uint64_t ConstantBytesUploaded() { return gConstantBytes; }

// Maps a Direct3D sampler number to the index that textures, sampler states and sampler objects
// share here. The unit is written only when the result is true, so callers must test the result
// first.
bool SamplerUnit(DWORD sampler, UINT* unit) {
  if (sampler < 16) {
    *unit = sampler;
    return true;
  }
  // The vertex samplers start at 257 in Direct3D, so 258 becomes kVertexSamplerUnitBase + 1.
  // Sampler 256, the displacement map, lies between the two ranges and is refused.
  if (sampler >= D3DVERTEXTEXTURESAMPLER0 && sampler <= D3DVERTEXTEXTURESAMPLER3) {
    *unit = kVertexSamplerUnitBase + (sampler - D3DVERTEXTEXTURESAMPLER0);
    return true;
  }
  return false;  // the displacement map sampler has no use here
}

// Copies whole registers of four floats into the CPU copy and widens the range that Upload will
// send. GL is not called here, so many small writes between two draws cost one transfer.
void RegisterFile::Write(UINT start, const float* values, UINT count) {
  // A write that does not fit is dropped whole, not cut short. The room left is found by
  // subtraction so that start + count cannot wrap: with 256 registers, start 250 leaves 6, and a
  // count of 10 is refused.
  if (start >= registers.size() || count > registers.size() - start) return;
  std::memcpy(registers[start].data(), values, static_cast<size_t>(count) * 16);
  // Equal ends mean that nothing is waiting, whatever their value, so the old ends must not be
  // merged in. Otherwise one range covers all writes: 4 to 6 and then 20 to 21 gives 4 to 21. The
  // registers between are sent again with the values they already hold.
  if (dirtyBegin == dirtyEnd) {
    dirtyBegin = start;
    dirtyEnd = start + count;
  } else {
    dirtyBegin = std::min(dirtyBegin, start);
    dirtyEnd = std::max(dirtyEnd, start + count);
  }
}

// Sends the waiting range and returns its size in bytes, 0 if there was none. A range of 4 to 21
// is 17 registers: 272 bytes at offset 64. The end is exclusive, as Write sets it.
size_t RegisterFile::Upload() {
  if (dirtyBegin == dirtyEnd) return 0;
  const size_t bytes = static_cast<size_t>(dirtyEnd - dirtyBegin) * 16;
  glNamedBufferSubData(buffer, static_cast<GLintptr>(dirtyBegin) * 16, static_cast<GLsizeiptr>(bytes),
                       registers[dirtyBegin].data());
  dirtyBegin = dirtyEnd = 0;
  gConstantBytes += bytes;
  return bytes;
}

// ---------------------------------------------------------------------------
// Drawing state
// ---------------------------------------------------------------------------

void DrawState::SetDefaults(UINT width, UINT height, bool autoDepthStencil) {
  *this = DrawState{};
  // The numbering of the states has gaps. The predicates skip them, so DefaultRenderState and its
  // two counterparts below are asked just about states that exist, and the gaps keep what the
  // fresh DrawState holds.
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
  }
  for (auto& sampler : samplerStates) {
    for (DWORD type = 0; type < kSamplerStateLimit; ++type) {
      if (IsSamplerState(type)) sampler[type] = DefaultSamplerState(static_cast<D3DSAMPLERSTATETYPE>(type));
    }
  }
  // The scissor starts as the whole target, so turning the scissor test on before setting a
  // rectangle cuts nothing off.
  scissor = RECT{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
  world = view = projection = Identity();
}

// Stores the value without comparing it and makes the next draw run ApplyRenderStates. Setting the
// same value again therefore costs one pass over the states, while the shadow still keeps
// unchanged ones from GL.
void GlDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
  if (state >= kRenderStateLimit) return;
  draw_.renderStates[state] = value;
  glState_.renderStatesSent = false;
}

namespace {
// These are the six states that UploadBumpEnv gathers. The two lists must agree: a state read
// there but missing here would not reach the block until one of the others changed.
bool IsBumpEnvState(D3DTEXTURESTAGESTATETYPE type) {
  return type == D3DTSS_BUMPENVMAT00 || type == D3DTSS_BUMPENVMAT01 || type == D3DTSS_BUMPENVMAT10 ||
         type == D3DTSS_BUMPENVMAT11 || type == D3DTSS_BUMPENVLSCALE || type == D3DTSS_BUMPENVLOFFSET;
}
}  // namespace

void GlDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
  if (stage >= kTextureStageCount || type >= kTextureStageStateLimit) return;
  draw_.stageStates[stage][type] = value;
  // The uniform block has room for kBumpEnvStages stages. Bump states of later stages are stored
  // but do not cause an upload.
  if (stage < kBumpEnvStages && IsBumpEnvState(type)) bumpEnvChanged_ = true;
}

void GlDevice::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
  UINT unit = 0;
  if (!SamplerUnit(sampler, &unit) || type >= kSamplerStateLimit) return;
  if (draw_.samplerStates[unit][type] == value) return;  // effects set their samplers again every pass
  // The sampler object is not touched here. UpdateSampler looks it up at the next draw that
  // samples a texture on this unit, so several changes in a row lead to one lookup.
  draw_.samplerStates[unit][type] = value;
  samplerDirty_[unit] = true;
}

// Keeps the id and nothing else. BindTextures resolves it at each draw, so no changed flag is
// needed, and an id that no longer leads to a texture ends up as texture 0.
void GlDevice::SetTexture(DWORD sampler, ResourceId texture) {
  UINT unit = 0;
  if (SamplerUnit(sampler, &unit)) draw_.textures[unit] = texture;
}

// The serial rises even when the binding is the same as before. Draw compares it with the serial a
// vertex array was last pointed for; without the increase, that array would go on reading the old
// buffer, offset or stride.
void GlDevice::SetStreamSource(UINT stream, ResourceId buffer, UINT offset, UINT stride) {
  if (stream >= kStreamCount) return;
  draw_.streams[stream] = DrawState::Stream{buffer, offset, stride};
  ++streamBindingsSerial_;
}

void GlDevice::SetShader(ShaderStage stage, ResourceId shader) {
  (stage == ShaderStage::Vertex ? draw_.vertexShader : draw_.pixelShader) = shader;
}

// Both start and count are in registers of four floats. The bounds check is in
// RegisterFile::Write, which ignores a range that does not fit.
void GlDevice::SetShaderConstants(ShaderStage stage, UINT start, const float* values, UINT count) {
  (stage == ShaderStage::Vertex ? vertexConstants_ : pixelConstants_).Write(start, values, count);
}

void GlDevice::SetShaderIntConstants(ShaderStage stage, UINT start, const int* values, UINT count) {
  // This check is stricter than the one in Write: the same file also holds the booleans behind the
  // integers, and too long an integer write would run into them.
  if (start >= kIntegerRegisters || count > kIntegerRegisters - start) return;
  RegisterFile& file = stage == ShaderStage::Vertex ? vertexIntegers_ : pixelIntegers_;
  // The registers keep the integers' bits; the block reads them as ivec4.
  std::array<float, 4> bits{};
  for (UINT i = 0; i < count; ++i) {
    // The bits are copied, not converted. The integer 1 must stay 0x00000001; as the float 1.0 it
    // would be 0x3F800000, and the shader would read 1065353216.
    std::memcpy(bits.data(), values + 4 * i, sizeof bits);
    file.Write(start + i, bits.data(), 1);
  }
}

// Packs four booleans into a register, after the integer registers of the same file. Boolean 5
// goes to register kIntegerRegisters + 1, component 1.
void GlDevice::SetShaderBoolConstants(ShaderStage stage, UINT start, const BOOL* values, UINT count) {
  if (start >= kBooleanRegisters || count > kBooleanRegisters - start) return;
  RegisterFile& file = stage == ShaderStage::Vertex ? vertexIntegers_ : pixelIntegers_;
  for (UINT i = start; i < start + count; ++i) {
    const UINT reg = kIntegerRegisters + i / 4;
    // Starts from the register's present contents, because Write replaces all four components and
    // the three neighbouring booleans have to survive.
    std::array<float, 4> bits = file.registers[reg];
    // A BOOL may hold any nonzero value for true; it is stored as exactly 1.
    const int value = values[i - start] != FALSE ? 1 : 0;
    std::memcpy(&bits[i % 4], &value, sizeof value);
    file.Write(reg, bits.data(), 1);
  }
}

// World, view and projection raise a flag so that Draw rebuilds what is derived from them. Texture
// matrices are stored as they are, without that flag. uniformChanges_ hears of every state,
// including those that are not stored here.
void GlDevice::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX& matrix) {
  if (state == D3DTS_WORLD) draw_.world = matrix;
  if (state == D3DTS_VIEW) draw_.view = matrix;
  if (state == D3DTS_PROJECTION) draw_.projection = matrix;
  if (state == D3DTS_WORLD || state == D3DTS_VIEW || state == D3DTS_PROJECTION) draw_.transformsChanged = true;
  if (state >= D3DTS_TEXTURE0 && state <= D3DTS_TEXTURE7) draw_.textureMatrices[state - D3DTS_TEXTURE0] = matrix;
  uniformChanges_.TransformSet(state);
}

// Creates the GL objects that the draws use, and needs a current context. Each block either starts
// with the same contents as its CPU copy or has its flag set, so that the first draw fills it.
void GlDevice::CreateDrawObjects() {
  glCreateBuffers(1, &streamVertices_);
  glCreateBuffers(1, &streamIndices_);
  samplers_.fill(0);
  samplerDirty_.fill(true);
  // Register files and the target block live in buffers of their own.
  for (RegisterFile* file : {&vertexConstants_, &pixelConstants_}) {
    // Both files get the vertex shader's register count, the pixel file too, so that one loop
    // serves them. RegisterFile::Write takes its limit from this size.
    file->registers.assign(kVertexShaderConstantCount, {0.0f, 0.0f, 0.0f, 0.0f});
    glCreateBuffers(1, &file->buffer);
    glNamedBufferData(file->buffer, static_cast<GLsizeiptr>(file->registers.size() * 16), file->registers.data(),
                      GL_DYNAMIC_DRAW);
    // The buffer was just filled from the registers, so nothing is waiting to be sent.
    file->dirtyBegin = file->dirtyEnd = 0;
  }
  for (RegisterFile* file : {&vertexIntegers_, &pixelIntegers_}) {
    file->registers.assign(kIntegerBlockRegisters, {0.0f, 0.0f, 0.0f, 0.0f});  // all-zero bits: 0 and FALSE
    glCreateBuffers(1, &file->buffer);
    glNamedBufferData(file->buffer, static_cast<GLsizeiptr>(file->registers.size() * 16), file->registers.data(),
                      GL_DYNAMIC_DRAW);
    file->dirtyBegin = file->dirtyEnd = 0;
  }
  glCreateBuffers(1, &targetBlock_);
  // 32 bytes are the eight floats that UploadConstantsAndTarget writes. The storage starts
  // undefined, which is why the flag below must be set before a draw reads it.
  glNamedBufferData(targetBlock_, 32, nullptr, GL_DYNAMIC_DRAW);
  targetBlockDirty_ = true;
  glCreateBuffers(1, &bumpEnvBlock_);
  // The buffer and bumpEnvSent_ must start equal: UploadBumpEnv skips the transfer when the
  // gathered values match this copy.
  bumpEnvSent_.fill(0.0f);
  glNamedBufferData(bumpEnvBlock_, sizeof bumpEnvSent_, bumpEnvSent_.data(), GL_DYNAMIC_DRAW);
  bumpEnvChanged_ = true;
  glCreateBuffers(1, &clipBlock_);
  glNamedBufferData(clipBlock_, sizeof draw_.clipPlanes, nullptr, GL_DYNAMIC_DRAW);
  draw_.clipPlanesChanged = true;
}

// Gives back what CreateDrawObjects and the draws have made. The context must still be current,
// since the GL names mean nothing outside it.
void GlDevice::ReleaseDrawObjects() {
  fixedFunction_.Release();
  vertexArrays_.Release();
  for (auto& [key, program] : programs_) glDeleteProgram(program.program);
  programs_.clear();
  glDeleteBuffers(1, &streamVertices_);
  glDeleteBuffers(1, &streamIndices_);
  glDeleteBuffers(1, &vertexConstants_.buffer);
  glDeleteBuffers(1, &pixelConstants_.buffer);
  glDeleteBuffers(1, &vertexIntegers_.buffer);
  glDeleteBuffers(1, &pixelIntegers_.buffer);
  glDeleteBuffers(1, &targetBlock_);
  glDeleteBuffers(1, &clipBlock_);
  glDeleteBuffers(1, &bumpEnvBlock_);
  samplerCache_.Release();
  // The sampler objects belong to samplerCache_, so the names are forgotten here and not deleted a
  // second time. A zero makes UpdateSampler look the object up again.
  samplers_.fill(0);
}

// ---------------------------------------------------------------------------
// Render states and textures
// ---------------------------------------------------------------------------

void GlDevice::ApplyStencil(bool hasStencil) {
  const auto& rs = draw_.renderStates;
  GlStateShadow& gl = glState_.shadow;
  // With the test off, the remaining stencil states stay as they are in GL. They are sent when the
  // test comes back on, because enabling it runs ApplyRenderStates again.
  if (!hasStencil || rs[D3DRS_STENCILENABLE] == FALSE) {
    gl.Switch(GlSwitch::StencilTest, false);
    return;
  }
  gl.Switch(GlSwitch::StencilTest, true);
  const GLint reference = static_cast<GLint>(rs[D3DRS_STENCILREF]);
  const GLuint readMask = rs[D3DRS_STENCILMASK];
  // GL's front faces are Direct3D's clockwise ones (ApplyRenderStates):
  // the plain stencil states, and the CCW_ ones for the back in two-sided mode.
  const bool twoSided = rs[D3DRS_TWOSIDEDSTENCILMODE] != FALSE;
  // GL keeps separate state for each face, so the one-sided mode has to give the back the same
  // values as the front. If STENCILFUNC is EQUAL and two-sided mode is off, both faces get
  // GL_EQUAL. Reference and masks are common to both faces in either mode.
  const DWORD backFunc = twoSided ? rs[D3DRS_CCW_STENCILFUNC] : rs[D3DRS_STENCILFUNC];
  gl.StencilFunc(GlStateShadow::kFront, Translate(kComparisons, rs[D3DRS_STENCILFUNC], GL_ALWAYS), reference, readMask);
  gl.StencilFunc(GlStateShadow::kBack, Translate(kComparisons, backFunc, GL_ALWAYS), reference, readMask);
  gl.StencilOp(GlStateShadow::kFront, Translate(kStencilOperations, rs[D3DRS_STENCILFAIL], GL_KEEP),
               Translate(kStencilOperations, rs[D3DRS_STENCILZFAIL], GL_KEEP),
               Translate(kStencilOperations, rs[D3DRS_STENCILPASS], GL_KEEP));
  gl.StencilOp(GlStateShadow::kBack, Translate(kStencilOperations, rs[twoSided ? D3DRS_CCW_STENCILFAIL : D3DRS_STENCILFAIL], GL_KEEP),
               Translate(kStencilOperations, rs[twoSided ? D3DRS_CCW_STENCILZFAIL : D3DRS_STENCILZFAIL], GL_KEEP),
               Translate(kStencilOperations, rs[twoSided ? D3DRS_CCW_STENCILPASS : D3DRS_STENCILPASS], GL_KEEP));
  gl.StencilMask(rs[D3DRS_STENCILWRITEMASK]);
}

// Through the shadow: only what differs from the last draw reaches GL.
void GlDevice::ApplyRenderStates(bool hasDepth, UINT targetHeight) {
  const auto& rs = draw_.renderStates;
  GlStateShadow& gl = glState_.shadow;
  // Discard would drop primitives before they are rasterized, and sRGB encoding would change the
  // colours written to an sRGB target. Both are forced off here, not read from a render state.
  gl.Switch(GlSwitch::RasterizerDiscard, false);
  gl.Switch(GlSwitch::FramebufferSrgb, false);
  // The stencil test needs a depth surface that is found and whose format has stencil bits;
  // otherwise it is switched off, whatever the render state says.
  const GlDepthSurface* depth = FindDepthSurface(depthTarget_);
  ApplyStencil(hasDepth && depth != nullptr && depth->format->stencil);

  // Depth bias in Direct3D is in depth units; GL counts steps of the
  // 24-bit buffer.
  const float bias = FloatBits(rs[D3DRS_DEPTHBIAS]);
  // Render states are DWORDs, and these two carry the bits of a float, so they are reinterpreted
  // and not converted.
  const float slope = FloatBits(rs[D3DRS_SLOPESCALEDEPTHBIAS]);
  const bool offset = bias != 0.0f || slope != 0.0f;
  // Filled and line polygons have separate switches in GL. Both follow the bias, so wireframe
  // drawing is offset as well.
  gl.Switch(GlSwitch::PolygonOffsetFill, offset);
  gl.Switch(GlSwitch::PolygonOffsetLine, offset);
  // 16777215 is 2^24 - 1, the largest value of a 24-bit depth buffer. A Direct3D bias of 0.00001
  // becomes about 168 units. The slope factor is passed on without scaling.
  if (offset) gl.PolygonOffset(slope, bias * 16777215.0f);

  // The test is on for any value but D3DZB_FALSE, so D3DZB_USEW gets the ordinary depth test too.
  const bool depthTest = hasDepth && rs[D3DRS_ZENABLE] != D3DZB_FALSE;
  gl.Switch(GlSwitch::DepthTest, depthTest);
  if (depthTest) gl.DepthFunc(Translate(kComparisons, rs[D3DRS_ZFUNC], GL_LEQUAL));
  // The mask does not look at ZENABLE: GL writes no depth while the depth test is off, so a mask
  // left open has no effect on draws then.
  gl.DepthMask(hasDepth && rs[D3DRS_ZWRITEENABLE]);

  const bool blend = rs[D3DRS_ALPHABLENDENABLE] != FALSE;
  gl.Switch(GlSwitch::Blend, blend);
  if (blend) {
    GLenum source = Translate(kBlendFactors, rs[D3DRS_SRCBLEND], GL_ONE);
    GLenum destination = Translate(kBlendFactors, rs[D3DRS_DESTBLEND], GL_ZERO);
    // The two BOTH modes set both factors and ignore DESTBLEND. SRCBLEND = BOTHSRCALPHA with
    // DESTBLEND = ONE gives GL_SRC_ALPHA and GL_ONE_MINUS_SRC_ALPHA. This has to come before the
    // alpha factors are copied from the colour factors.
    if (rs[D3DRS_SRCBLEND] == D3DBLEND_BOTHSRCALPHA) destination = GL_ONE_MINUS_SRC_ALPHA;
    if (rs[D3DRS_SRCBLEND] == D3DBLEND_BOTHINVSRCALPHA) destination = GL_SRC_ALPHA;
    // Alpha blends like colour unless separate alpha blending is enabled; then all three alpha
    // values are replaced together.
    GLenum sourceAlpha = source;
    GLenum destinationAlpha = destination;
    GLenum operationAlpha = Translate(kBlendOperations, rs[D3DRS_BLENDOP], GL_FUNC_ADD);
    if (rs[D3DRS_SEPARATEALPHABLENDENABLE]) {
      sourceAlpha = Translate(kBlendFactors, rs[D3DRS_SRCBLENDALPHA], GL_ONE);
      destinationAlpha = Translate(kBlendFactors, rs[D3DRS_DESTBLENDALPHA], GL_ZERO);
      operationAlpha = Translate(kBlendOperations, rs[D3DRS_BLENDOPALPHA], GL_FUNC_ADD);
    }
    gl.BlendFunc(source, destination, sourceAlpha, destinationAlpha);
    gl.BlendEquation(Translate(kBlendOperations, rs[D3DRS_BLENDOP], GL_FUNC_ADD), operationAlpha);
    // The constant colour matters to the BLENDFACTOR and INVBLENDFACTOR entries of the table. It
    // is set for every blended draw state, and the shadow drops repeats.
    std::array<float, 4> factor;
    ColourOf(rs[D3DRS_BLENDFACTOR], factor.data());
    gl.BlendColour(factor);
  }

  // Offscreen targets store the Direct3D top row first, which mirrors the
  // screen: there Direct3D's clockwise triangles are GL's counter-clockwise
  // ones (gl_conventions.h flips y with the rows).
  const bool flipped = TargetFlipsY();
  gl.FrontFace(flipped ? GL_CCW : GL_CW);  // GL's front = Direct3D's clockwise
  const DWORD cull = rs[D3DRS_CULLMODE];
  // Just the two known modes switch culling on; D3DCULL_NONE and unknown values draw both sides.
  gl.Switch(GlSwitch::CullFace, cull == D3DCULL_CW || cull == D3DCULL_CCW);
  // D3DCULL_CW removes clockwise triangles, which the FrontFace call above has made GL's front.
  // The target's mirroring is dealt with there, so the faces need no swap here.
  if (cull == D3DCULL_CW) gl.CullFace(GL_FRONT);
  if (cull == D3DCULL_CCW) gl.CullFace(GL_BACK);

  // Alpha has a second condition: when TargetAlphaIsOne holds, draws must leave the stored alpha
  // alone even if the render state allows alpha writes.
  const DWORD mask = rs[D3DRS_COLORWRITEENABLE];
  gl.ColourMask((mask & D3DCOLORWRITEENABLE_RED) != 0, (mask & D3DCOLORWRITEENABLE_GREEN) != 0,
                (mask & D3DCOLORWRITEENABLE_BLUE) != 0,
                (mask & D3DCOLORWRITEENABLE_ALPHA) != 0 && !TargetAlphaIsOne());
  gl.PolygonMode(Translate(kFillModes, rs[D3DRS_FILLMODE], GL_FILL));

  const bool scissor = rs[D3DRS_SCISSORTESTENABLE] != FALSE;
  gl.Switch(GlSwitch::ScissorTest, scissor);
  if (scissor) {
    const RECT r = TargetRect(draw_.scissor, targetHeight);
    // glScissor rejects a negative size and would keep the previous rectangle. A rectangle with
    // left 100 and right 80 is therefore given width 0, which cuts everything off.
    gl.Scissor(r.left, r.top, std::max<LONG>(r.right - r.left, 0), std::max<LONG>(r.bottom - r.top, 0));
  }
}

// The unit's sampler object: one cached per distinct state, looked up
// again only when the unit's states or its texture's mipmapping changed.
void GlDevice::UpdateSampler(UINT unit, const GlTexture& texture) {
  // The zero test covers a unit that has had no sampler yet or whose samplers were released. The
  // level count is compared because another texture can arrive on the unit without any sampler
  // state changing.
  if (!samplerDirty_[unit] && samplerLevels_[unit] == texture.glLevels && samplers_[unit] != 0) return;
  samplerDirty_[unit] = false;
  samplerLevels_[unit] = texture.glLevels;
  // The key takes whether there is more than one level, not how many. Going from 5 levels to 9
  // causes a lookup but ends at the same sampler object.
  samplers_[unit] = samplerCache_.Use(
      unit, MakeSamplerKey(draw_.samplerStates[unit], texture.glLevels > 1, machine_->gl.maxAnisotropy));
}

// Goes through the samplers that the program reads and leaves other units as they are. It runs for
// every draw, because SetTexture raises no flag; the shadow filters out bindings that have not
// changed.
void GlDevice::BindTextures(const GlProgram& program) {
  GlStateShadow& gl = glState_.shadow;
  for (const ShaderSampler& use : program.samplers) {
    const UINT unit = use.unit;
    const GlTexture* texture = FindTexture(draw_.textures[unit]);
    gl.BindTexture(unit, texture != nullptr ? texture->texture : 0);
    // UpdateSampler is skipped without a texture, so a unit marked dirty stays so until a texture
    // is bound there and the new states are used.
    if (texture == nullptr) {
      gl.BindSampler(unit, 0);
      continue;
    }
    UpdateSampler(unit, *texture);
    gl.BindSampler(unit, samplers_[unit]);
  }
}

// ---------------------------------------------------------------------------
// Programs and constants
// ---------------------------------------------------------------------------

const GlProgram* GlDevice::ShaderProgram(ResourceId vertexShader, ResourceId pixelShader, bool clipping) {
  // Clipping is part of the key because the vertex stage differs: the same two shaders can have
  // two linked programs, one that writes clip distances and one that does not.
  const ShaderPair key{vertexShader, pixelShader, clipping};
  auto found = programs_.find(key);
  if (found != programs_.end()) return &found->second;
  // A pair that failed once is refused at once. Without this, every draw with it would try to link
  // again and print the message again.
  if (failedPrograms_.count(key) != 0) return nullptr;
  auto vertex = shaders_.find(vertexShader);
  auto pixel = shaders_.find(pixelShader);
  // This text stands if one of the shaders is not found, because the condition below then stops
  // before LinkProgram can set its own error.
  std::string error = "a shader of the pair is gone";
  GlProgram linked;
  // The clipping variant is rare: its vertex stage is compiled for the link only.
  const std::string clippingGlsl = clipping && vertex != shaders_.end() ? ClippingVariant(vertex->second.converted.glsl) : "";
  // The clipping variant gets an object of its own. Using the shader's cached object instead would
  // mix the variant with the plain stage that other programs link.
  GLuint clippingObject = 0;
  if (vertex != shaders_.end() && pixel != shaders_.end() &&
      LinkProgram({GL_VERTEX_SHADER, clipping ? &clippingGlsl : &vertex->second.converted.glsl,
                   clipping ? &clippingObject : &vertex->second.object},
                  {GL_FRAGMENT_SHADER, &pixel->second.converted.glsl, &pixel->second.object},
                  vertex->second.converted.inputs,
                  [&] {
                    std::vector<ShaderSampler> both = vertex->second.converted.samplers;
                    both.insert(both.end(), pixel->second.converted.samplers.begin(),
                                pixel->second.converted.samplers.end());
                    return both;
                  }(),
                  &linked, &error)) {
    // GL keeps a deleted shader alive for as long as it is attached to a program, and ignores the
    // name 0, so this call also fits a link without clipping.
    glDeleteShader(clippingObject);
    return &programs_.emplace(key, std::move(linked)).first->second;
  }
  glDeleteShader(clippingObject);
  std::fprintf(stderr, "gl driver: draw refused: %s\n", error.c_str());
  failedPrograms_.insert(key);
  return nullptr;
}

// Finds the program in one of three ways: a linked pair, a program generated for both stages, or
// one shader joined to a generated stage. In the last two cases fixed also points to the generated
// program, which tells Draw to send its uniforms. Null means that the draw is refused.
const GlProgram* GlDevice::ProgramForDraw(const GlDeclaration& declaration, FixedFunctionProgram** fixed) {
  *fixed = nullptr;
  const bool vertexShader = draw_.vertexShader != kNoResource;
  const bool pixelShader = draw_.pixelShader != kNoResource;
  const bool clipping = (draw_.renderStates[D3DRS_CLIPPLANEENABLE] & 0x3F) != 0;
  if (vertexShader && pixelShader) return ShaderProgram(draw_.vertexShader, draw_.pixelShader, clipping);
  FixedFunctionKey key;
  DescribeInputs(declaration, &key);
  key.alphaTest = draw_.renderStates[D3DRS_ALPHATESTENABLE] != FALSE;
  // With the test off, the function is set to ALWAYS whatever the render state holds, so a
  // leftover value does not lead to a second, identical program.
  key.alphaFunc = key.alphaTest ? draw_.renderStates[D3DRS_ALPHAFUNC] : DWORD{D3DCMP_ALWAYS};
  key.specularEnable = draw_.renderStates[D3DRS_SPECULARENABLE] != FALSE;
  if (draw_.renderStates[D3DRS_LIGHTING] != FALSE && !key.pretransformed) {
    key.lighting = true;
    // Enabled lights are packed without gaps: if just lights 2 and 5 are on, their types fill
    // slots 0 and 1. Lights beyond the size of lightTypes are left out.
    size_t count = 0;
    for (const auto& [index, light] : draw_.lights)
      if (light.enabled && count < key.lightTypes.size()) key.lightTypes[count++] = static_cast<BYTE>(light.light.Type);
    // Vertex colours feed the material only with COLORVERTEX, and only the
    // colours the vertices have.
    const bool colourVertex = draw_.renderStates[D3DRS_COLORVERTEX] != FALSE;
    const D3DRENDERSTATETYPE sources[4] = {D3DRS_DIFFUSEMATERIALSOURCE, D3DRS_AMBIENTMATERIALSOURCE,
                                           D3DRS_SPECULARMATERIALSOURCE, D3DRS_EMISSIVEMATERIALSOURCE};
    for (int i = 0; i < 4; ++i) {
      DWORD source = colourVertex ? draw_.renderStates[sources[i]] : DWORD{D3DMCS_MATERIAL};
      // The two colour flags come from DescribeInputs, which must run first. COLOR1 on vertices
      // without a diffuse colour becomes MATERIAL, and so does any source above COLOR2.
      if ((source == D3DMCS_COLOR1 && !key.diffuse) || (source == D3DMCS_COLOR2 && !key.specular) || source > D3DMCS_COLOR2)
        source = D3DMCS_MATERIAL;
      key.materialSources[static_cast<std::size_t>(i)] = static_cast<BYTE>(source);
    }
    key.localViewer = draw_.renderStates[D3DRS_LOCALVIEWER] != FALSE;
  }
  if (!key.pretransformed) key.clipPlanes = static_cast<BYTE>(draw_.renderStates[D3DRS_CLIPPLANEENABLE] & 0x3F);
  if (draw_.renderStates[D3DRS_FOGENABLE] != FALSE) {
    const DWORD table = draw_.renderStates[D3DRS_FOGTABLEMODE];
    const DWORD vertex = draw_.renderStates[D3DRS_FOGVERTEXMODE];
    // Table fog wins over vertex fog. With a table mode of NONE and a vertex mode of LINEAR,
    // fogTable is false and the mode is LINEAR. An unknown table mode also falls back to the
    // vertex mode, and an unknown vertex mode means no fog.
    key.fogTable = table != D3DFOG_NONE && table <= D3DFOG_LINEAR;
    key.fogMode = key.fogTable ? table : (vertex <= D3DFOG_LINEAR ? vertex : DWORD{D3DFOG_NONE});
  }
  for (int i = 0; i < kFixedStageCount; ++i) {
    const auto& st = draw_.stageStates[static_cast<std::size_t>(i)];
    FixedStage& stage = key.stages[static_cast<std::size_t>(i)];
    stage.colorOp = st[D3DTSS_COLOROP];
    // The first disabled stage ends the chain. Its operation is already in the key, but its
    // arguments and all later stages keep their defaults, so leftover states there do not produce
    // further programs.
    if (stage.colorOp == D3DTOP_DISABLE) break;
    stage.colorArg1 = st[D3DTSS_COLORARG1];
    stage.colorArg2 = st[D3DTSS_COLORARG2];
    stage.alphaOp = st[D3DTSS_ALPHAOP];
    stage.alphaArg1 = st[D3DTSS_ALPHAARG1];
    stage.alphaArg2 = st[D3DTSS_ALPHAARG2];
    stage.colorArg0 = st[D3DTSS_COLORARG0];
    stage.alphaArg0 = st[D3DTSS_ALPHAARG0];
    stage.resultArg = st[D3DTSS_RESULTARG];
    stage.texCoordIndex = st[D3DTSS_TEXCOORDINDEX];
    stage.textureTransform = st[D3DTSS_TEXTURETRANSFORMFLAGS];
    stage.textureBound = FindTexture(draw_.textures[static_cast<std::size_t>(i)]) != nullptr;
  }
  // Recorded just when the program reads normals, so the state does not split programs that ignore
  // it. It comes after lighting and the stages because ReadsNormals judges the key filled in so
  // far.
  if (ReadsNormals(key)) key.normalizeNormals = draw_.renderStates[D3DRS_NORMALIZENORMALS] != FALSE;
  if (!vertexShader && !pixelShader) {
    *fixed = fixedFunction_.Find(key);
    return *fixed != nullptr ? &(*fixed)->linked : nullptr;
  }
  // One stage converted, the other fixed function (a null shader on
  // Direct3D 9 means the fixed pipeline for that stage).
  const ResourceId shaderId = vertexShader ? draw_.vertexShader : draw_.pixelShader;
  auto shader = shaders_.find(shaderId);
  // The id may outlast the shader; the draw is then refused.
  if (shader == shaders_.end()) return nullptr;
  if (vertexShader) {
    // The fixed pixel stage reads the coordinates the vertex shader writes.
    key.texCoordSizes = {};
    // The key described the vertex declaration up to here, but the pixel stage gets what the
    // shader writes. Specular is therefore cleared and set again only if the shader has a second
    // colour output.
    key.specular = key.lighting = false;
    for (const ShaderInput& output : shader->second.converted.outputs) {
      if (output.usage == D3DDECLUSAGE_TEXCOORD && output.usageIndex < 8) key.texCoordSizes[output.usageIndex] = 4;
      if (output.usage == D3DDECLUSAGE_COLOR && output.usageIndex == 1) key.specular = true;
    }
    key.fogMode = D3DFOG_NONE;  // a vertex shader writes no fog coordinate here
    key.clipPlanes = clipping ? 0x3F : 0;  // its planes are in clip space (Draw): all or none written
    // The upper half of the index selects coordinates generated from position or normal, which the
    // fixed vertex stage would have made. Clearing it leaves the set number: 0x20002 becomes 2.
    for (FixedStage& stage : key.stages) stage.textureTransform = 0, stage.texCoordIndex &= 0xFFFF;  // its own coordinates
  }
  *fixed = fixedFunction_.FindWithShader(key, vertexShader ? ShaderStage::Vertex : ShaderStage::Pixel,
                                         &shader->second.object, shaderId, shader->second.converted);
  return *fixed != nullptr ? &(*fixed)->linked : nullptr;
}

// Lays the block out as one vec4 of matrix per stage, followed by one vec4 of luminance per stage.
// Stage 1 has its matrix at float 4 and its scale and offset at float 4 * (kBumpEnvStages + 1);
// the last two floats of that vec4 stay 0.
void GlDevice::UploadBumpEnv() {
  bumpEnvChanged_ = false;
  std::array<float, 4 * 2 * kBumpEnvStages> bumpEnv{};
  for (UINT stage = 0; stage < kBumpEnvStages; ++stage) {
    const auto& states = draw_.stageStates[stage];
    const DWORD matrix[4] = {states[D3DTSS_BUMPENVMAT00], states[D3DTSS_BUMPENVMAT01], states[D3DTSS_BUMPENVMAT10],
                             states[D3DTSS_BUMPENVMAT11]};
    const DWORD luminance[2] = {states[D3DTSS_BUMPENVLSCALE], states[D3DTSS_BUMPENVLOFFSET]};
    std::memcpy(&bumpEnv[4 * stage], matrix, sizeof matrix);  // the states hold the floats' bits
    std::memcpy(&bumpEnv[4 * (kBumpEnvStages + stage)], luminance, sizeof luminance);
  }
  if (bumpEnv != bumpEnvSent_) {
    bumpEnvSent_ = bumpEnv;
    glNamedBufferSubData(bumpEnvBlock_, 0, sizeof bumpEnv, bumpEnv.data());
  }
}

void GlDevice::UploadConstantsAndTarget(UINT targetWidth, UINT targetHeight) {
  vertexConstants_.Upload();
  pixelConstants_.Upload();
  vertexIntegers_.Upload();
  pixelIntegers_.Upload();
  // Only the target's size is compared. The block also depends on the viewport and on
  // TargetFlipsY, so code that changes either must set targetBlockDirty_.
  if (targetBlockDirty_ || targetBlockWidth_ != targetWidth || targetBlockHeight_ != targetHeight) {
    targetBlockDirty_ = false;
    targetBlockWidth_ = targetWidth;
    targetBlockHeight_ = targetHeight;
    const D3DVIEWPORT9& vp = viewport_;
    // An empty viewport counts as one pixel here, so that the reciprocals below stay finite.
    const float width = float(std::max(vp.Width, 1u));
    const float height = float(std::max(vp.Height, 1u));
    // The first vec4 holds the size of a pixel, the sign of y and a 1 when glClipControl is
    // missing; the second holds the viewport. At 800 by 600 from the origin on an unflipped target
    // with clip control: 0.00125, 0.00167, 1, 0, then 0, 0, 800, 600.
    const float block[8] = {1.0f / width, 1.0f / height, TargetFlipsY() ? -1.0f : 1.0f,
                            machine_->gl.clipControl ? 0.0f : 1.0f, float(vp.X), float(vp.Y), width, height};
    glNamedBufferSubData(targetBlock_, 0, sizeof block, block);
  }
  const DWORD clipMask = draw_.renderStates[D3DRS_CLIPPLANEENABLE] & 0x3F;
  // The mask is compared too, because switching a plane on or off changes the block although no
  // plane was set.
  if (draw_.clipPlanesChanged || clipBlockMask_ != clipMask) {
    std::array<std::array<float, 4>, 6> planes{};  // the planes left off stay 0 (gl_conventions.h)
    // A mask of 0x05 copies planes 0 and 2 and leaves the other four at zero.
    for (std::size_t i = 0; i < planes.size(); ++i)
      if ((clipMask & (1u << i)) != 0) planes[i] = draw_.clipPlanes[i];
    glNamedBufferSubData(clipBlock_, 0, sizeof planes, planes.data());
    draw_.clipPlanesChanged = false;
    clipBlockMask_ = clipMask;
  }
  // The stages' bump environment: gathered only after a bump state was set
  // (draws far outnumber those), sent only when it differs.
  if (bumpEnvChanged_) UploadBumpEnv();

  // The compositor uses no uniform buffers; only a forgotten cache binds again.
  if (!glState_.uniformBuffersBound) {
    // The binding points refer to the buffers by name, and the uploads above change contents
    // without replacing a buffer. One round of binding therefore serves all later draws.
    glBindBufferBase(GL_UNIFORM_BUFFER, kVertexConstantsBinding, vertexConstants_.buffer);
    glBindBufferBase(GL_UNIFORM_BUFFER, kPixelConstantsBinding, pixelConstants_.buffer);
    glBindBufferBase(GL_UNIFORM_BUFFER, kTargetBinding, targetBlock_);
    glBindBufferBase(GL_UNIFORM_BUFFER, kClipBinding, clipBlock_);
    glBindBufferBase(GL_UNIFORM_BUFFER, kVertexIntegersBinding, vertexIntegers_.buffer);
    glBindBufferBase(GL_UNIFORM_BUFFER, kPixelIntegersBinding, pixelIntegers_.buffer);
    glBindBufferBase(GL_UNIFORM_BUFFER, kBumpEnvBinding, bumpEnvBlock_);
    glState_.uniformBuffersBound = true;
  }
}

// ---------------------------------------------------------------------------
// Vertex input
// ---------------------------------------------------------------------------

bool GlDevice::BindStreams(VertexArray& array, const GlDeclaration& declaration, const DrawCall& call) {
  // Compares with what this vertex array holds, not with the last draw: GL stores these bindings
  // in the array object, so every array needs its own record.
  auto point = [&](UINT stream, GLuint buffer, GLintptr offset, GLsizei stride) {
    const VertexArray::Stream wanted{buffer, offset, stride};
    if (array.streams[stream] == wanted) return;
    glVertexArrayVertexBuffer(array.array, stream, buffer, offset, stride);
    array.streams[stream] = wanted;
  };
  if (call.userVertices != nullptr) {
    // The program's memory, copied into fresh storage: no earlier draw
    // still reads it. User-pointer draws read stream 0 only.
    if (declaration.streamMask != 1u) return false;
    // The buffer keeps its name when its storage is replaced, so a vertex array that already
    // points at it with the same stride stays valid and the call below sends nothing.
    glNamedBufferData(streamVertices_, static_cast<GLsizeiptr>(call.userVertexBytes), call.userVertices,
                      GL_STREAM_DRAW);
    point(0, streamVertices_, 0, static_cast<GLsizei>(call.userStride));
    return true;
  }
  for (UINT stream = 0; stream < kStreamCount; ++stream) {
    // A stream that the declaration does not read may lack a buffer without stopping the draw.
    if ((declaration.streamMask & (1u << stream)) == 0) continue;
    const DrawState::Stream& binding = draw_.streams[stream];
    const GlBuffer* buffer = FindBuffer(binding.buffer);
    // Streams pointed before this one stay recorded in the array, so its record still matches GL.
    // Draw does not store the serial after a failure, so the next attempt checks all streams
    // again.
    if (buffer == nullptr) return false;
    point(stream, buffer->buffer, static_cast<GLintptr>(binding.offset), static_cast<GLsizei>(binding.stride));
  }
  return true;
}

// The element buffer is part of the vertex array object, so the last one is remembered per array.
// It is set by name, and the array need not be bound.
void GlDevice::BindElements(VertexArray& array, GLuint buffer) {
  if (array.elementBuffer == buffer) return;
  glVertexArrayElementBuffer(array.array, buffer);
  array.elementBuffer = buffer;
}

// ---------------------------------------------------------------------------
// The draw
// ---------------------------------------------------------------------------

HRESULT GlDevice::Draw(const DrawCall& call) {
  // The steps depend on one another: the context and target come first, then the program, then the
  // vertex array chosen for that program, then uniforms and states, which need the target's size.
  // Checks that need no GL stand in front, so a bad call is refused before it touches the context.
  auto declarationEntry = declarations_.find(draw_.declaration);
  if (declarationEntry == declarations_.end() || call.vertexCount == 0 ||
      call.primitiveType >= std::size(kPrimitiveModes))
    return D3DERR_INVALIDCALL;
  const GlDeclaration& declaration = declarationEntry->second;
  if (!MakeCurrent()) return D3DERR_DRIVERINTERNALERROR;
  UINT width = 0;
  UINT height = 0;
  if (!BindTargets(width, height)) return D3DERR_INVALIDCALL;

  FixedFunctionProgram* fixed = nullptr;
  const GlProgram* program = ProgramForDraw(declaration, &fixed);
  if (program == nullptr) return D3DERR_INVALIDCALL;  // the reason is logged
  VertexArray& array = vertexArrays_.Find(declaration, *program);
  // Draws in a row from the same buffers (a mesh's subsets) point nothing
  // again; a user-pointer draw leaves stream 0 on the driver's own buffer.
  if (call.userVertices != nullptr || array.pointedFor != streamBindingsSerial_) {
    if (!BindStreams(array, declaration, call)) return D3DERR_INVALIDCALL;
    // Stored only after BindStreams has succeeded. User vertices record 0 instead of the serial,
    // so that a following draw from buffers points the streams again even if none was set in
    // between.
    array.pointedFor = call.userVertices != nullptr ? 0 : streamBindingsSerial_;
  }

  // BindTargets found out whether the compositor ran since the last draw.
  if (glState_.program != program->program) {
    // This must precede the uniforms below, since glUniform2f writes to the program in use.
    glUseProgram(program->program);
    glState_.program = program->program;
  }
  if (fixed != nullptr) {
    // The flag is cleared only here, where a generated program needs the result. Draws with a
    // shader pair leave it set, and the matrices are combined once when the next generated program
    // draws.
    if (draw_.transformsChanged) {
      transforms_.Update(draw_.world, draw_.view, draw_.projection);
      draw_.transformsChanged = false;
    }
    SendFixedUniforms(*fixed, draw_, transforms_, uniformChanges_);
  }
  // A negative location means that the program has no such uniform.
  if (program->alphaTest >= 0) {
    const bool test = draw_.renderStates[D3DRS_ALPHATESTENABLE] != FALSE;
    // A disabled test is sent as ALWAYS, so the shader needs no separate switch for it.
    const float function = test ? float(draw_.renderStates[D3DRS_ALPHAFUNC]) : float(D3DCMP_ALWAYS);
    // Only the low eight bits count: a reference of 0x80 becomes 128 / 255, about 0.502.
    const float reference = float(draw_.renderStates[D3DRS_ALPHAREF] & 0xFF) / 255.0f;
    // Uniform values belong to the program object, so what was sent is remembered with each
    // program and not in the device.
    if (program->alphaTestSent[0] != function || program->alphaTestSent[1] != reference) {
      glUniform2f(program->alphaTest, function, reference);
      program->alphaTestSent[0] = function;
      program->alphaTestSent[1] = reference;
    }
  }
  if (!glState_.viewportSent) {
    const D3DVIEWPORT9& vp = viewport_;
    // TargetRect turns the rectangle into the target's row order using its height, so the result
    // holds for this target alone. viewportSent has to be cleared when the target changes as well
    // as when the viewport does.
    const RECT viewport = TargetRect(RECT{static_cast<LONG>(vp.X), static_cast<LONG>(vp.Y),
                                          static_cast<LONG>(vp.X + vp.Width), static_cast<LONG>(vp.Y + vp.Height)},
                                     height);
    GlStateShadow& gl = glState_.shadow;
    gl.Viewport(viewport.left, viewport.top, viewport.right - viewport.left, viewport.bottom - viewport.top);
    gl.DepthRange(vp.MinZ, vp.MaxZ);
    // With clip control, GL takes Direct3D's depth range of 0 to 1 directly. Without it, the
    // target block carries a 1 in its fourth float for the shaders.
    if (machine_->gl.clipControl) gl.ClipControl(TargetRowsTopFirst() ? GL_LOWER_LEFT : GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    glState_.viewportSent = true;
  }
  UploadConstantsAndTarget(width, height);
  if (!glState_.renderStatesSent) {
    // The height goes into the scissor rectangle, and the target decides the winding and the alpha
    // mask, so renderStatesSent must not survive a change of target.
    ApplyRenderStates(depthTarget_ != kNoResource, height);
    glState_.renderStatesSent = true;
  }
  BindTextures(*program);

  if (glState_.vertexArray != array.array) {
    glBindVertexArray(array.array);
    glState_.vertexArray = array.array;
  }
  // Clip distances are on only around the draws whose program writes them:
  // no other program (the compositor's among them) has to know of them.
  // A vertex shader writes all six (clip space); generated programs the
  // planes of their key (world space).
  const BYTE clipPlanes = draw_.vertexShader != kNoResource
                              ? static_cast<BYTE>(draw_.renderStates[D3DRS_CLIPPLANEENABLE] & 0x3F)
                          : fixed != nullptr ? fixed->clipPlaneMask
                                             : BYTE{0};
  SetClipDistances(clipPlanes, true);
  // The result is kept until the clip distances are off again, so they are also switched off after
  // a draw that IssueDraw refuses.
  const HRESULT result = IssueDraw(call, array);
  SetClipDistances(clipPlanes, false);
  return result;
}

// Bit i stands for GL_CLIP_DISTANCE0 + i, so 0x05 switches distances 0 and 2. Draw must pass the
// same mask for on and off, or a distance would stay enabled for later programs.
void GlDevice::SetClipDistances(BYTE planes, bool enable) {
  for (GLenum i = 0; planes != 0 && i < 6; ++i)
    if (planes & (1u << i)) enable ? glEnable(GL_CLIP_DISTANCE0 + i) : glDisable(GL_CLIP_DISTANCE0 + i);
}

// Chooses among unindexed draws, indices in the caller's memory and indices in a buffer. For
// indexed draws vertexCount is the number of indices, not of distinct vertices. The program,
// states and vertex array must already be in place.
HRESULT GlDevice::IssueDraw(const DrawCall& call, VertexArray& array) {
  const GLenum mode = kPrimitiveModes[call.primitiveType];
  const GLsizei count = static_cast<GLsizei>(call.vertexCount);
  if (!call.indexed) {
    // User vertices were copied to the start of the stream buffer, so their draw begins at 0
    // whatever startVertex says.
    const GLint first = call.userVertices != nullptr ? 0 : static_cast<GLint>(call.startVertex);
    glDrawArrays(mode, first, count);
  } else if (call.userIndices != nullptr) {
    const bool wide = call.userIndexFormat == D3DFMT_INDEX32;
    // The size follows from the count: 36 indices of 16 bits take 72 bytes. Replacing the storage
    // lets earlier draws finish with the old contents.
    glNamedBufferData(streamIndices_, static_cast<GLsizeiptr>(call.vertexCount) * (wide ? 4 : 2), call.userIndices,
                      GL_STREAM_DRAW);
    BindElements(array, streamIndices_);
    // The null pointer is a byte offset of 0 into the element buffer bound just above, not a
    // client address.
    glDrawElements(mode, count, wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, nullptr);
  } else {
    const GlBuffer* indices = FindBuffer(draw_.indices);
    if (indices == nullptr) return D3DERR_INVALIDCALL;
    const bool wide = indices->indexFormat == D3DFMT_INDEX32;
    BindElements(array, indices->buffer);
    // GL wants the start as a byte offset: startIndex 100 is 200 bytes with 16-bit indices and 400
    // with 32-bit ones. The base vertex is added to each index after it is read, so it may be
    // negative.
    glDrawElementsBaseVertex(mode, count, wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                             reinterpret_cast<const void*>(static_cast<std::size_t>(call.startIndex) * (wide ? 4 : 2)),
                             call.baseVertexIndex);
  }
  return D3D_OK;
}

}  // namespace platform::d3d9::gl
