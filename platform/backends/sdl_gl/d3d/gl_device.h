// One Direct3D device on the GL context of its device type (the host's for
// HAL, the reference rasterizer's for REF: gl_device_context.h).
//
// Every surface is a GL object with row 0 = the Direct3D top row, so a
// Direct3D rectangle addresses GL framebuffer rows unchanged; drawing flips
// y in clip space and the host's composition flips once more on present.
// The one exception is a back buffer whose frame goes straight into its
// window's client area (single-sampled, the HAL device, the client area as
// large as the back buffer): that frame is drawn into the window's default
// framebuffer, GL's bottom row first, with the window's depth buffer
// standing in for the automatic depth-stencil surface. Which way a frame
// goes is decided when it is first drawn into (WindowFrame); TargetRect and
// TargetRowsTopFirst are the only places that know the rows differ.
// The host's context is shared with the compositor, which leaves its own
// state behind, and any host call may bind another context: every entry
// point makes its context current (MakeCurrent), which also forgets the
// state the compositor or another device changed since (gl_state_shadow.h),
// and then sends what differs from what it last sent.
//
// Sections of the implementation:
//   gl_device.cpp            lifetime, swap chain, display, Present, loss, Clear, cursor
//   gl_device_resources.cpp  textures, surfaces, buffers, declarations, shaders, uploads, reads
//   gl_draw.cpp              drawing state and draws (fixed function)
// and gl_resource_pools.h has the records of the resource tables.
#pragma once

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/backends/sdl_gl/d3d/gl_adapters.h"
#include "platform/backends/sdl_gl/d3d/gl_conventions.h"
#include "platform/backends/sdl_gl/d3d/gl_device_context.h"
#include "platform/backends/sdl_gl/d3d/gl_fixed_function.h"
#include "platform/backends/sdl_gl/d3d/gl_fixed_uniforms.h"
#include "platform/backends/sdl_gl/d3d/gl_programs.h"
#include "platform/backends/sdl_gl/d3d/gl_resource_pools.h"
#include "platform/backends/sdl_gl/d3d/gl_sampler_cache.h"
#include "platform/backends/sdl_gl/d3d/gl_state_shadow.h"
#include "platform/backends/sdl_gl/d3d/gl_vertex_input.h"
#include "platform/d3d9/state_defaults.h"
#include "platform/backends/sdl_gl/sdl_host.h"

namespace platform::d3d9::gl {

// GL texture units: the sixteen pixel samplers, then the four vertex ones.
constexpr UINT kSamplerUnits = 20;
// The unit of a Direct3D sampler number; false for the displacement map
// sampler and numbers that are no sampler.
bool SamplerUnit(DWORD sampler, UINT* unit);

static_assert(kSamplerUnits == kShadowedTextureUnits);

// One register file (float4 registers) with the range written since its
// last upload.
struct RegisterFile {
  std::vector<std::array<float, 4>> registers;
  UINT dirtyBegin = 0;
  UINT dirtyEnd = 0;
  GLuint buffer = 0;
  void Write(UINT start, const float* values, UINT count);
  // Sends the changed range; returns the bytes sent.
  size_t Upload();
};

// What the next draw uses, as the front last set it.
struct DrawState {
  std::array<DWORD, kRenderStateLimit> renderStates{};
  std::array<std::array<DWORD, kTextureStageStateLimit>, kTextureStageCount> stageStates{};
  std::array<std::array<DWORD, kSamplerStateLimit>, kSamplerUnits> samplerStates{};
  std::array<ResourceId, kSamplerUnits> textures{};
  struct Stream {
    ResourceId buffer = kNoResource;
    UINT offset = 0;
    UINT stride = 0;
  };
  std::array<Stream, kStreamCount> streams{};
  ResourceId indices = kNoResource;
  ResourceId declaration = kNoResource;
  ResourceId vertexShader = kNoResource;
  ResourceId pixelShader = kNoResource;
  RECT scissor{};
  D3DMATRIX world{};
  D3DMATRIX view{};
  D3DMATRIX projection{};
  std::array<std::array<float, 4>, 6> clipPlanes{};
  std::array<D3DMATRIX, 8> textureMatrices{};
  D3DMATERIAL9 material{};
  struct Light {
    D3DLIGHT9 light{};
    bool enabled = false;
  };
  std::map<DWORD, Light> lights;
  // Set by the setters, cleared once the draw path has used them: the
  // derived matrices and the clip block follow only real changes.
  bool transformsChanged = true;  // WORLD, VIEW or PROJECTION
  bool clipPlanesChanged = true;

  void SetDefaults(UINT width, UINT height, bool autoDepthStencil);
};

class GlDevice final : public DeviceDriver {
 public:
  GlDevice(std::shared_ptr<const MachineInfo> machine, const DeviceDesc& desc);
  ~GlDevice() override;

  // Takes the display (full screen) and builds the swap chain.
  HRESULT Initialize();

  SwapChainSurfaces Surfaces() override { return surfaces_; }
  HRESULT Reset(const SwapChainDesc& desc) override;
  HRESULT CooperativeLevel() override;
  void FocusLost() override;
  HRESULT Present(const RECT* source, const RECT* dest, HWND destOverride) override;
  HRESULT DisplayMode(D3DDISPLAYMODE* mode) override;
  UINT AvailableTextureMemory() override;

  HRESULT CreateTexture(const TextureDesc& desc, ResourceId* id) override;
  HRESULT CreateSurface(const SurfaceDesc& desc, ResourceId* id) override;
  HRESULT CreateBuffer(const BufferDesc& desc, ResourceId* id) override;
  HRESULT CreateVertexDeclaration(const std::vector<D3DVERTEXELEMENT9>& elements, ResourceId* id) override;
  HRESULT CreateShader(ShaderStage stage, const std::vector<DWORD>& words, ResourceId* id) override;
  void DestroyResource(ResourceId id) override;
  void UpdateTextureLevel(ResourceId texture, UINT level, const RECT& area, const void* data, UINT pitch) override;
  void UpdateBuffer(ResourceId buffer, UINT offset, UINT size, const void* data, DWORD lockFlags) override;
  void GenerateMipSubLevels(ResourceId texture) override;
  void SetTextureLod(ResourceId texture, DWORD lod) override;
  bool ReadRenderTarget(ResourceId target, UINT level, void* data, UINT pitch) override;
  HRESULT StretchRect(SurfaceRef source, const RECT& sourceRect, SurfaceRef dest, const RECT& destRect,
                      D3DTEXTUREFILTERTYPE filter) override;
  HRESULT ColorFill(SurfaceRef target, const RECT& rect, D3DCOLOR color) override;

  // Drawing state, applied at the next draw (gl_draw.cpp).
  void SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
  void SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
  void SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override;
  void SetTexture(DWORD sampler, ResourceId texture) override;
  void SetStreamSource(UINT stream, ResourceId buffer, UINT offset, UINT stride) override;
  void SetIndices(ResourceId buffer) override { draw_.indices = buffer; }
  void SetVertexDeclaration(ResourceId declaration) override { draw_.declaration = declaration; }
  void SetShader(ShaderStage stage, ResourceId shader) override;
  void SetShaderConstants(ShaderStage stage, UINT start, const float* values, UINT count) override;
  // Shaders from the HLSL front end keep integers and booleans among their
  // globals, which the effect framework writes as float registers: no
  // converted shader reads these registers.
  void SetShaderIntConstants(ShaderStage stage, UINT start, const int* values, UINT count) override;
  void SetShaderBoolConstants(ShaderStage stage, UINT start, const BOOL* values, UINT count) override;
  void SetScissorRect(const RECT& rect) override {
    draw_.scissor = rect;
    glState_.renderStatesSent = false;
  }
  void SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX& matrix) override;
  void SetClipPlane(DWORD index, const float* plane) override {
    if (index >= draw_.clipPlanes.size()) return;
    std::copy(plane, plane + 4, draw_.clipPlanes[index].begin());
    draw_.clipPlanesChanged = true;
    uniformChanges_.Changed(UniformSource::ClipPlanes);
  }
  void SetMaterial(const D3DMATERIAL9& material) override {
    draw_.material = material;
    uniformChanges_.Changed(UniformSource::Material);
  }
  void SetLight(DWORD index, const D3DLIGHT9& light) override {
    draw_.lights[index].light = light;
    uniformChanges_.Changed(UniformSource::Lights);
  }
  void LightEnable(DWORD index, bool enable) override {
    draw_.lights[index].enabled = enable;
    uniformChanges_.Changed(UniformSource::Lights);
  }
  void SetViewport(const D3DVIEWPORT9& viewport) override {
    viewport_ = viewport;
    targetBlockDirty_ = true;
    glState_.viewportSent = false;
  }
  void SetRenderTarget(DWORD index, ResourceId surface, UINT level) override;
  void SetDepthStencil(ResourceId surface) override;

  HRESULT BeginScene() override { return D3D_OK; }
  HRESULT EndScene() override { return D3D_OK; }
  HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override;
  HRESULT Draw(const DrawCall& call) override;

  HRESULT SetCursorImage(const CursorImage& image) override;
  void SetCursorPosition(int x, int y, DWORD flags) override;
  void ShowCursor(bool show) override;

 private:
  bool MakeCurrent();
  GlTexture* FindTexture(ResourceId id) { return FindIn(textures_, id); }
  GlColourSurface* FindColourSurface(ResourceId id) { return FindIn(colourSurfaces_, id); }
  GlDepthSurface* FindDepthSurface(ResourceId id) { return FindIn(depthSurfaces_, id); }
  GlBuffer* FindBuffer(ResourceId id) { return FindIn(buffers_, id); }
  // The colour storage `ref` names; false if it names none (another kind
  // of resource, or a level the texture does not have).
  bool FindColourLevel(SurfaceRef ref, ColourLevel* out);
  ResourceId NextId(Pool pool);
  template <typename Record>
  ResourceId Add(Pool pool, PoolTable<Record>& table, Record&& record) {
    const ResourceId id = NextId(pool);
    table.emplace(id, std::move(record));
    return id;
  }
  // Releases the GL objects of `id` and drops its record; false if `table`
  // has no such record.
  template <typename Record>
  bool DestroyIn(PoolTable<Record>& table, ResourceId id);
  void Release(GlTexture& texture);
  void Release(GlColourSurface& surface);
  void Release(GlDepthSurface& surface);
  void Release(GlBuffer& buffer);

  HRESULT ApplyDisplay(const SwapChainDesc& next);
  void LeaveFullscreen();
  HRESULT BuildSwapChain(const SwapChainDesc& desc);
  void DestroySwapChain();
  void ApplySwapInterval();
  // After a present: the back buffer draws into its spare texture, and the
  // texture just shown stays with the host.
  void FlipBackBuffer(GlColourSurface& backBuffer);
  bool CannotHoldDisplay() const;

  // Colour targets, depth surfaces (gl_device_resources.cpp).
  // `flipPair`: a back buffer, with a spare texture to present from.
  HRESULT MakeColourSurface(const GlFormat& format, UINT width, UINT height, int samples, bool flipPair,
                            ResourceId* id);
  HRESULT MakeDepthSurface(const GlFormat& format, UINT width, UINT height, int samples, ResourceId* id);
  // The single-sample texture that shows `surface`, resolving first.
  GLuint ResolvedTexture(GlColourSurface& surface);
  bool AttachColour(GLenum target, SurfaceRef ref, bool forReading);
  // Binds the target framebuffer with the current targets; false when it
  // cannot be drawn into. `width`/`height`: the colour target's size.
  bool BindTargets(UINT& width, UINT& height);
  // Whether the current frame of the back buffer is in the window's own
  // framebuffer; decides it on the frame's first use.
  bool BackBufferInWindow();
  // The context is leaving the window with the frame unpresented: the
  // frame so far goes into the back buffer's texture and is finished and
  // presented from there.
  void MoveFrameOutOfWindow();
  // Forgets a frame begun in the window (the swap chain or device goes).
  void AbandonWindowFrame();
  // The bound colour target is the window's own framebuffer.
  bool DrawsIntoWindow() const {
    return windowFrame_.decided && windowFrame_.inWindow && colourTarget_ == surfaces_.backBuffer &&
           colourTargetLevel_ == 0;
  }
  // Whether the bound colour target keeps the Direct3D top row first (every
  // texture and offscreen surface); the window's own framebuffer does not.
  bool TargetRowsTopFirst() const { return !DrawsIntoWindow(); }
  // Whether clip-space y is flipped for the bound target. The window's
  // rows run the other way, and clip control's upper-left origin turns
  // them, where GL has it: then the window is drawn exactly as a texture
  // is, with the same flip, winding and edge rule (GL's edge rule applied
  // in a framebuffer with flipped rows is Direct3D's top-left one).
  bool TargetFlipsY() const { return TargetRowsTopFirst() || machine_->gl.clipControl; }
  // X8 targets are stored with an alpha channel that must stay 1, so that
  // blending with the destination's alpha reads 1 as Direct3D does.
  bool TargetAlphaIsOne() {
    ColourLevel colour;
    return FindColourLevel({colourTarget_, colourTargetLevel_}, &colour) && colour.format->swizzle[3] == GL_ONE;
  }
  // A Direct3D rectangle of the bound target in GL's framebuffer rows.
  RECT TargetRect(const RECT& rect, UINT targetHeight) const {
    if (TargetRowsTopFirst()) return rect;
    return WindowRect(rect, targetHeight);
  }
  // A Direct3D rectangle of the back buffer in the window's framebuffer rows.
  RECT WindowRect(const RECT& rect, UINT targetHeight) const {
    const LONG top = windowFrame_.area.bottom + static_cast<LONG>(targetHeight);
    return RECT{rect.left, top - rect.bottom, rect.right, top - rect.top};
  }
  // Reads (x, y, width, height) of the back buffer's frame in the window,
  // top row first, into `data` rows `pitch` bytes apart.
  void ReadWindowRows(const GlFormat& format, UINT width, UINT height, void* data, UINT pitch);

  // Draws (gl_draw.cpp).
  void CreateDrawObjects();
  void ReleaseDrawObjects();
  void ApplyRenderStates(bool hasDepth, UINT targetHeight);
  void ApplyStencil(bool hasStencil);
  // Binds the textures and sampler objects of the units `program` reads.
  void BindTextures(const GlProgram& program);
  void UpdateSampler(UINT unit, const GlTexture& texture);
  // The program for the bound shaders (linked on first use), or the
  // fixed-function one for the bound states; null with the reason logged.
  const GlProgram* ProgramForDraw(const GlDeclaration& declaration, FixedFunctionProgram** fixed);
  const GlProgram* ShaderProgram(ResourceId vertexShader, ResourceId pixelShader, bool clipping);
  void UploadConstantsAndTarget(UINT targetWidth, UINT targetHeight);
  void UploadBumpEnv();
  // Points the vertex array's streams at their buffers; false if one is missing.
  bool BindStreams(VertexArray& array, const GlDeclaration& declaration, const DrawCall& call);
  HRESULT IssueDraw(const DrawCall& call, VertexArray& array);
  static void SetClipDistances(BYTE planes, bool enable);
  void BindElements(VertexArray& array, GLuint buffer);
  void DestroyShader(ResourceId id);

  std::shared_ptr<const MachineInfo> machine_;
  host::sdl::SdlHost& host_;
  std::unique_ptr<DeviceContext> context_;
  const DeviceWindows& windows_;
  UINT adapter_;
  SwapChainDesc swapChain_;
  host::WindowId hostWindow_ = host::kNoWindow;
  SwapChainSurfaces surfaces_;
  PoolTable<GlTexture> textures_;
  PoolTable<GlColourSurface> colourSurfaces_;
  PoolTable<GlDepthSurface> depthSurfaces_;
  PoolTable<GlBuffer> buffers_;
  PoolTable<GlDeclaration> declarations_;
  PoolTable<GlShader> shaders_;
  ResourceId nextId_ = 1;

  GLuint targetFramebuffer_ = 0;
  GLuint readFramebuffer_ = 0;
  GLuint resolveFramebuffer_ = 0;
  ResourceId colourTarget_ = kNoResource;
  UINT colourTargetLevel_ = 0;
  ResourceId depthTarget_ = kNoResource;
  bool targetsChanged_ = true;
  bool targetsComplete_ = false;
  D3DVIEWPORT9 viewport_{};

  DrawState draw_;
  GlStateCache glState_;
  const std::uint64_t contextUser_ = NewContextUser();  // this device, to the context's other users
  FixedFunctionCache fixedFunction_;
  // (vertex shader, pixel shader, whether it writes the clip distances)
  using ShaderPair = std::tuple<ResourceId, ResourceId, bool>;
  std::map<ShaderPair, GlProgram> programs_;
  std::set<ShaderPair> failedPrograms_;
  VertexArrayCache vertexArrays_;
  RegisterFile vertexConstants_;
  RegisterFile pixelConstants_;
  // Integer and boolean registers, read by assembled shaders only
  // (gl_conventions.h: kIntegerRegisters).
  RegisterFile vertexIntegers_;
  RegisterFile pixelIntegers_;
  DerivedTransforms transforms_;
  UniformChanges uniformChanges_;  // when each source of the generated programs' uniforms last changed
  GLuint clipBlock_ = 0;    // gl_conventions.h: dx_Clip
  DWORD clipBlockMask_ = 0;  // the D3DRS_CLIPPLANEENABLE it holds the planes of
  GLuint bumpEnvBlock_ = 0;  // gl_conventions.h: dx_BumpEnv
  std::array<float, 4 * 2 * kBumpEnvStages> bumpEnvSent_{};  // what it holds
  bool bumpEnvChanged_ = true;  // a stage's bump state was set since the last draw
  // Counts changes of the stream bindings (SetStreamSource, a buffer
  // deleted); 0 is never current.
  unsigned streamBindingsSerial_ = 1;
  GLuint targetBlock_ = 0;  // gl_conventions.h: dx_Target
  bool targetBlockDirty_ = true;
  UINT targetBlockWidth_ = 0;
  UINT targetBlockHeight_ = 0;
  GLuint streamVertices_ = 0;  // user-pointer draws
  GLuint streamIndices_ = 0;
  SamplerCache samplerCache_;
  std::array<GLuint, kSamplerUnits> samplers_{};  // the cached sampler object each unit uses
  std::array<bool, kSamplerUnits> samplerDirty_{};
  std::array<UINT, kSamplerUnits> samplerLevels_{};  // levels of the texture each sampler was set for

  // Where the back buffer's current frame is drawn: undecided after each
  // present until the frame is first drawn into, cleared or read.
  struct WindowFrame {
    bool decided = false;
    bool inWindow = false;
    WindowArea area;
  };
  WindowFrame windowFrame_;
  // The decision the frame before last presented with: what the target's
  // rows, viewport and block were last sent for.
  WindowFrame presentedFrame_;

  bool fullscreen_ = false;
  bool lost_ = false;
  host::CursorImage cursor_;
  bool cursorShown_ = false;
};

}  // namespace platform::d3d9::gl
