// The scripted driver and its devices: answers from the script, every call
// recorded, nothing drawn.
#include "platform/backends/headless/d3d/scripted_driver.h"

#include <cstdio>
#include <cstring>

#include "platform/d3d9/format_info.h"
#include "platform/d3d9/state_defaults.h"
#include "platform/d3d9/vertex_format.h"

namespace platform::d3d9 {

// Plays the part of a Direct3D 9 driver by asking a shared Script for its answers and writing the
// calls made to a device into that script's log. The driver reads adapters, modes and caps
// straight from the script and passes capability checks to rules held there. Devices it creates
// share the same script, which supplies resource ids, planned failures and the cooperative level.
// Each device also tracks part of the bound state, and a successful draw hands the script a copy
// of it. Calls that can fail ask the script for a failure first and record afterwards, so the log
// entry carries the result the caller got.
std::unique_ptr<Driver> CreateScriptedDriver();

namespace scripted {
namespace {

// Upper-case digits without leading zeros, so 324 becomes "0x144". The longest result, "0x" with
// eight digits and the terminator, takes 11 of the 16 characters.
std::string Hex(DWORD value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(value));
  return text;
}

// Corners in the form "left,top-right,bottom": a full 640x480 surface reads "0,0-640,480".
std::string RectText(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "-" + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

// Optional parts appear only when they apply, so log text compared with an expected string must
// follow the same conditions. A full-screen 640x480 chain at 60 Hz starts with "640x480", then the
// format name, then " fullscreen 60Hz"; a windowed one shows no rate.
std::string SwapChainText(const SwapChainDesc& d) {
  std::string text = std::to_string(d.width) + "x" + std::to_string(d.height) + " " + FormatName(d.format) +
                     (d.windowed ? " windowed" : " fullscreen");
  if (!d.windowed) text += " " + std::to_string(d.refreshRate) + "Hz";
  if (d.autoDepthStencil) text += " depth " + FormatName(d.depthStencilFormat);
  // The default interval is left out of the text; D3DPRESENT_INTERVAL_IMMEDIATE, for example, adds
  // " interval=0x80000000".
  if (d.presentationInterval != D3DPRESENT_INTERVAL_DEFAULT) text += " interval=" + Hex(d.presentationInterval);
  return text;
}

const char* StageName(ShaderStage stage) { return stage == ShaderStage::Vertex ? "Vertex" : "Pixel"; }

// One device as the script sees it. It holds no pixels or buffer contents: resources are just ids
// handed out by the script, and bound_ gathers the state that a DrawRecord reports. Setters change
// bound_ and log the call; Draw copies bound_; Reset puts it back to the defaults.
class ScriptedDevice final : public DeviceDriver {
 public:
  ScriptedDevice(std::shared_ptr<Script> script, const DeviceDesc& desc)
      : script_(std::move(script)), desc_(desc) {
    // bound_ takes its defaults from the parameter, while MakeSurfaces reads desc_ and script_,
    // which the initialiser list has already filled.
    bound_ = DefaultBound(desc.swapChain.autoDepthStencil);
    MakeSurfaces();
    script_->DeviceCreated();
  }
  ~ScriptedDevice() override {
    // The device's own surfaces go back before the live count is read below, so they do not show
    // up in the "live resources" figure of the log line.
    DropSurfaces();
    script_->DeviceDestroyed();
    script_->Record("DestroyDevice", "DestroyDevice(live resources=" + std::to_string(script_->LiveResources()) + ")");
  }

  SwapChainSurfaces Surfaces() override { return surfaces_; }

  // A failed reset is logged and returns before anything changes, so the old description, bound
  // state and surface ids stay in force. A successful one gives the surfaces new ids, so callers
  // must fetch Surfaces() again. Remembered vertex declarations are kept across both.
  HRESULT Reset(const SwapChainDesc& desc) override {
    HRESULT result = script_->TakeFailure("Reset");
    script_->Record("Reset", "Reset(" + SwapChainText(desc) + ")", {desc.width, desc.height, desc.format}, result);
    if (FAILED(result)) return result;
    // Must come before MakeSurfaces, which reads desc_ to decide whether a depth surface is
    // needed. DropSurfaces looks only at the stored ids, so it still releases an old depth surface
    // when the new description has none.
    desc_.swapChain = desc;
    bound_ = DefaultBound(desc.autoDepthStencil);
    DropSurfaces();
    MakeSurfaces();
    script_->ResetSucceeded();
    return D3D_OK;
  }

  HRESULT CooperativeLevel() override { return script_->CooperativeLevel(); }

  HRESULT Present(const RECT* source, const RECT* dest, HWND) override {
    // Any cooperative level other than D3D_OK is reported as D3DERR_DEVICELOST, including
    // D3DERR_DEVICENOTRESET. In that case TakeFailure is not called, so a failure planned for
    // Present is left for a later call.
    HRESULT result = script_->CooperativeLevel() != D3D_OK ? D3DERR_DEVICELOST : script_->TakeFailure("Present");
    // The text tells only whether a rectangle was passed, not its coordinates.
    script_->Record("Present", source || dest ? "Present(rects)" : "Present()", {}, result);
    return result;
  }

  // A windowed device shows the adapter's desktop mode, whatever the size of its back buffer. A
  // full-screen one owns the display, so its mode is put together from the swap chain, with the
  // back buffer's format turned into a display format.
  HRESULT DisplayMode(D3DDISPLAYMODE* mode) override {
    const SwapChainDesc& s = desc_.swapChain;
    if (s.windowed)
      *mode = script_->adapters.at(desc_.adapter).desktop;
    else
      *mode = D3DDISPLAYMODE{s.width, s.height, s.refreshRate, DisplayFormatFor(s.format)};
    return D3D_OK;
  }

  // A fixed 256 MB (268,435,456 bytes); creating textures does not lower it.
  UINT AvailableTextureMemory() override { return 256u << 20; }

  // The argument list repeats the values of the text as integers in the same order: width, height,
  // levels, usage, format, pool. Create adds the new id to the text only, not to this list.
  HRESULT CreateTexture(const TextureDesc& d, ResourceId* id) override {
    return Create("CreateTexture",
                  "CreateTexture(" + std::to_string(d.width) + "x" + std::to_string(d.height) + ", levels=" +
                      std::to_string(d.levels) + ", usage=" + Hex(d.usage) + ", " + FormatName(d.format) +
                      ", pool=" + std::to_string(d.pool) + ")",
                  {d.width, d.height, d.levels, d.usage, d.format, d.pool}, id);
  }
  HRESULT CreateSurface(const SurfaceDesc& d, ResourceId* id) override {
    return Create("CreateSurface",
                  "CreateSurface(" + std::to_string(d.width) + "x" + std::to_string(d.height) + ", usage=" +
                      Hex(d.usage) + ", " + FormatName(d.format) + ")",
                  {d.width, d.height, d.usage, d.format}, id);
  }
  HRESULT CreateBuffer(const BufferDesc& d, ResourceId* id) override {
    return Create("CreateBuffer",
                  std::string("CreateBuffer(") + (d.type == D3DRTYPE_VERTEXBUFFER ? "vertex" : "index") + ", " +
                      std::to_string(d.size) + ", usage=" + Hex(d.usage) + ", pool=" + std::to_string(d.pool) + ")",
                  {d.type, d.size, d.usage, d.pool}, id);
  }
  // The element list ends with the D3DDECL_END entry, which the count leaves out: position, colour
  // and the end marker are logged as 2 elements. The list must therefore hold at least that
  // marker.
  HRESULT CreateVertexDeclaration(const std::vector<D3DVERTEXELEMENT9>& elements, ResourceId* id) override {
    const HRESULT result = Create("CreateVertexDeclaration",
                                  "CreateVertexDeclaration(" + std::to_string(elements.size() - 1) + " elements)",
                                  {static_cast<std::int64_t>(elements.size() - 1)}, id);
    // Kept so that SetVertexDeclaration can work out the matching FVF later. Done only on success,
    // because Create leaves *id unwritten when it fails.
    if (SUCCEEDED(result)) declarations_[*id] = elements;
    return result;
  }
  // Only the stage and the number of words are logged; the shader code itself is neither parsed
  // nor kept.
  HRESULT CreateShader(ShaderStage stage, const std::vector<DWORD>& words, ResourceId* id) override {
    return Create("CreateShader",
                  std::string("CreateShader(") + StageName(stage) + ", " + std::to_string(words.size()) + " words)",
                  {static_cast<std::int64_t>(stage), static_cast<std::int64_t>(words.size())}, id);
  }
  void DestroyResource(ResourceId id) override {
    script_->DestroyResource(id);
    script_->Record("DestroyResource", "DestroyResource(" + std::to_string(id) + ")", {static_cast<std::int64_t>(id)});
  }

  // The pixel pointer is not read. The log tells which area of which level was sent and with what
  // pitch, but not the contents.
  void UpdateTextureLevel(ResourceId texture, UINT level, const RECT& a, const void*, UINT pitch) override {
    script_->Record("UpdateTextureLevel",
                    "UpdateTextureLevel(" + std::to_string(texture) + ", " + std::to_string(level) + ", " +
                        std::to_string(a.left) + "," + std::to_string(a.top) + "-" + std::to_string(a.right) + "," +
                        std::to_string(a.bottom) + ", pitch=" + std::to_string(pitch) + ")",
                    {static_cast<std::int64_t>(texture), level, a.left, a.top, a.right, a.bottom, pitch});
  }
  // Lock flags appear in the text only when they are not zero, but the argument list always has
  // them as its fourth value, so checks on the arguments need no special case.
  void UpdateBuffer(ResourceId buffer, UINT offset, UINT size, const void*, DWORD lockFlags) override {
    script_->Record("UpdateBuffer",
                    "UpdateBuffer(" + std::to_string(buffer) + ", " + std::to_string(offset) + ", " +
                        std::to_string(size) + (lockFlags != 0 ? ", flags=" + Hex(lockFlags) : std::string()) + ")",
                    {static_cast<std::int64_t>(buffer), offset, size, lockFlags});
  }
  void SetTextureLod(ResourceId texture, DWORD lod) override {
    Set("SetTextureLod", std::to_string(texture) + ", " + std::to_string(lod), {static_cast<std::int64_t>(texture), lod});
  }
  void GenerateMipSubLevels(ResourceId texture) override {
    Set("GenerateMipSubLevels", std::to_string(texture), {static_cast<std::int64_t>(texture)});
  }
  // Writes nothing to the destination memory: the caller's buffer keeps what it held before,
  // although the call reports success.
  bool ReadRenderTarget(ResourceId target, UINT level, void*, UINT) override {
    script_->Record("ReadRenderTarget", "ReadRenderTarget(" + std::to_string(target) + ", " + std::to_string(level) + ")",
                    {static_cast<std::int64_t>(target), level});
    return true;
  }

  // Recorded only: a test loses the device with Script::LoseDevice.
  void FocusLost() override { script_->Record("FocusLost", "FocusLost()"); }

  // The surface levels and both rectangles are in the text alone; the argument list carries just
  // the source id, the destination id and the filter.
  HRESULT StretchRect(SurfaceRef source, const RECT& s, SurfaceRef dest, const RECT& d,
                      D3DTEXTUREFILTERTYPE filter) override {
    const HRESULT result = script_->TakeFailure("StretchRect");
    script_->Record("StretchRect",
                    "StretchRect(" + std::to_string(source.id) + "/" + std::to_string(source.level) + " " + RectText(s) +
                        " -> " + std::to_string(dest.id) + "/" + std::to_string(dest.level) + " " + RectText(d) +
                        ", filter=" + std::to_string(filter) + ")",
                    {static_cast<std::int64_t>(source.id), static_cast<std::int64_t>(dest.id), filter}, result);
    return result;
  }
  HRESULT ColorFill(SurfaceRef target, const RECT& r, D3DCOLOR color) override {
    const HRESULT result = script_->TakeFailure("ColorFill");
    script_->Record("ColorFill",
                    "ColorFill(" + std::to_string(target.id) + "/" + std::to_string(target.level) + " " + RectText(r) +
                        ", " + Hex(color) + ")",
                    {static_cast<std::int64_t>(target.id), color}, result);
    return result;
  }

  void SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override {
    // Tracked as well as logged, so the next successful Draw reports this value in its DrawRecord.
    bound_.renderStates[state] = value;
    Set("SetRenderState", std::to_string(state) + ", " + Hex(value), {state, value});
  }
  void SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override {
    // A stage beyond the tracked range is still logged below but leaves bound_ alone.
    if (stage < bound_.stageStates.size()) bound_.stageStates[stage][type] = value;
    Set("SetTextureStageState", std::to_string(stage) + ", " + std::to_string(type) + ", " + Hex(value),
        {stage, type, value});
  }
  // Logged only. bound_ is not touched, so a sampler setting has to be looked up in the call log
  // rather than in a DrawRecord.
  void SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override {
    Set("SetSamplerState", std::to_string(sampler) + ", " + std::to_string(type) + ", " + Hex(value),
        {sampler, type, value});
  }
  void SetTexture(DWORD sampler, ResourceId texture) override {
    DWORD slot = 0;
    // Direct3D 9 sampler numbers have a gap: pixel samplers are 0 to 15 and vertex samplers start
    // at 257. SamplerSlot turns the number into an index for bound_.textures; a number it refuses
    // is only logged. The log keeps the sampler number, not the slot.
    if (SamplerSlot(sampler, &slot)) bound_.textures[slot] = texture;
    Set("SetTexture", std::to_string(sampler) + ", " + std::to_string(texture),
        {sampler, static_cast<std::int64_t>(texture)});
  }
  void SetStreamSource(UINT stream, ResourceId buffer, UINT offset, UINT stride) override {
    // Buffer, offset and stride are replaced together, so a DrawRecord never mixes values from two
    // calls for one stream.
    if (stream < bound_.streams.size()) bound_.streams[stream] = DrawRecord::Stream{buffer, offset, stride};
    Set("SetStreamSource",
        std::to_string(stream) + ", " + std::to_string(buffer) + ", " + std::to_string(offset) + ", " +
            std::to_string(stride),
        {stream, static_cast<std::int64_t>(buffer), offset, stride});
  }
  void SetIndices(ResourceId buffer) override {
    bound_.indices = buffer;
    Set("SetIndices", std::to_string(buffer), {static_cast<std::int64_t>(buffer)});
  }
  // A declaration that an FVF spells is logged with it: "SetVertexDeclaration(3, fvf=0x144)".
  void SetVertexDeclaration(ResourceId declaration) override {
    // An id with no remembered declaration gives an FVF of 0, the same value as a declaration
    // without an FVF form, and the text then omits it. In the example above, 0x144 is
    // D3DFVF_XYZRHW (0x4), D3DFVF_DIFFUSE (0x40) and D3DFVF_TEX1 (0x100) together.
    auto found = declarations_.find(declaration);
    const DWORD fvf = found != declarations_.end() ? FvfFromDeclaration(found->second) : 0;
    bound_.declaration = declaration;
    bound_.fvf = fvf;
    Set("SetVertexDeclaration", std::to_string(declaration) + (fvf != 0 ? ", fvf=" + Hex(fvf) : std::string()),
        {static_cast<std::int64_t>(declaration), fvf});
  }
  // The conditional selects the member itself, not a copy, so the assignment lands in the vertex
  // or the pixel slot of bound_.
  void SetShader(ShaderStage stage, ResourceId shader) override {
    (stage == ShaderStage::Vertex ? bound_.vertexShader : bound_.pixelShader) = shader;
    Set("SetShader", std::string(StageName(stage)) + ", " + std::to_string(shader),
        {static_cast<std::int64_t>(stage), static_cast<std::int64_t>(shader)});
  }
  // `count` is in registers, and a float register is four floats, so a count of 4 covers the 16
  // floats of one matrix.
  void SetShaderConstants(ShaderStage stage, UINT start, const float* values, UINT count) override {
    std::vector<std::int64_t> args{static_cast<std::int64_t>(stage), start, count};
    Set("SetShaderConstants",
        std::string(StageName(stage)) + ", c" + std::to_string(start) + ", " + std::to_string(count) + " registers",
        args);
    // The log entry has only stage, start and count. The values go to the script separately, so
    // that a test can look at register contents.
    script_->WriteConstants(stage, start, values, count);
  }
  // Unlike the float constants, the values are not passed on to the script; the same holds for the
  // boolean constants below.
  void SetShaderIntConstants(ShaderStage stage, UINT start, const int*, UINT count) override {
    Set("SetShaderIntConstants",
        std::string(StageName(stage)) + ", i" + std::to_string(start) + ", " + std::to_string(count) + " registers",
        {static_cast<std::int64_t>(stage), start, count});
  }
  void SetShaderBoolConstants(ShaderStage stage, UINT start, const BOOL*, UINT count) override {
    Set("SetShaderBoolConstants",
        std::string(StageName(stage)) + ", b" + std::to_string(start) + ", " + std::to_string(count) + " registers",
        {static_cast<std::int64_t>(stage), start, count});
  }
  // The depth range (MinZ and MaxZ) is not part of the log entry.
  void SetViewport(const D3DVIEWPORT9& v) override {
    Set("SetViewport",
        std::to_string(v.X) + ", " + std::to_string(v.Y) + ", " + std::to_string(v.Width) + "x" +
            std::to_string(v.Height),
        {v.X, v.Y, v.Width, v.Height});
  }
  void SetScissorRect(const RECT& r) override {
    Set("SetScissorRect", std::to_string(r.left) + "," + std::to_string(r.top) + "-" + std::to_string(r.right) + "," +
                              std::to_string(r.bottom),
        {r.left, r.top, r.right, r.bottom});
  }
  // Only the number of the transform is logged, not the matrix.
  void SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX&) override {
    Set("SetTransform", std::to_string(state), {state});
  }
  void SetMaterial(const D3DMATERIAL9&) override { Set("SetMaterial", "", {}); }
  void SetLight(DWORD index, const D3DLIGHT9& light) override {
    Set("SetLight", std::to_string(index) + ", type " + std::to_string(light.Type), {index, light.Type});
  }
  void LightEnable(DWORD index, bool enable) override {
    Set("LightEnable", std::to_string(index) + ", " + (enable ? "TRUE" : "FALSE"), {index, enable ? 1 : 0});
  }
  // Not tracked in bound_: which target a draw went to follows from the order of the calls in the
  // log.
  void SetRenderTarget(DWORD index, ResourceId surface, UINT level) override {
    Set("SetRenderTarget", std::to_string(index) + ", " + std::to_string(surface) + ", " + std::to_string(level),
        {index, static_cast<std::int64_t>(surface), level});
  }
  void SetDepthStencil(ResourceId surface) override {
    Set("SetDepthStencil", std::to_string(surface), {static_cast<std::int64_t>(surface)});
  }

  HRESULT BeginScene() override { return Simple("BeginScene"); }
  HRESULT EndScene() override { return Simple("EndScene"); }
  HRESULT Clear(DWORD count, const D3DRECT*, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override {
    HRESULT result = script_->TakeFailure("Clear");
    char text[96];
    // Rectangles are logged by their count only. The depth value appears just here, because the
    // argument list below holds integers.
    std::snprintf(text, sizeof text, "Clear(%u, flags=0x%X, color=0x%08X, z=%g, stencil=%u)", count, flags, color, z,
                  stencil);
    script_->Record("Clear", text, {count, flags, color, stencil}, result);
    return result;
  }
  // Handles all four Direct3D draw calls. The log name is "Draw" for each of them, so one planned
  // failure or one search by name covers them all; the variant shows only at the start of the
  // text, as in "DrawIndexedUP(type=4, ...".
  HRESULT Draw(const DrawCall& c) override {
    HRESULT result = script_->TakeFailure("Draw");
    std::string kind = c.userVertices ? (c.indexed ? "DrawIndexedUP" : "DrawUP") : (c.indexed ? "DrawIndexed" : "Draw");
    script_->Record("Draw",
                    kind + "(type=" + std::to_string(c.primitiveType) + ", primitives=" +
                        std::to_string(c.primitiveCount) + ", start=" +
                        std::to_string(c.indexed ? c.startIndex : c.startVertex) +
                        (c.userVertices ? ", stride=" + std::to_string(c.userStride) : std::string()) + ")",
                    {c.primitiveType, c.primitiveCount, c.indexed ? c.startIndex : c.startVertex, c.userStride}, result);
    // A failed draw is in the call log but gets no DrawRecord, so the records list only draws that
    // took effect.
    if (SUCCEEDED(result)) {
      // A copy, because bound_ stays in force for the next draw and later setters must not alter
      // what this one reports.
      DrawRecord record = bound_;
      record.call = c;
      // The caller's vertex and index memory is only good for the duration of the call, while the
      // record outlives it; the pointers are cleared so that nobody follows them later.
      record.call.userVertices = nullptr;
      record.call.userIndices = nullptr;
      script_->RecordDraw(std::move(record));
    }
    return result;
  }

  HRESULT SetCursorImage(const CursorImage& image) override {
    HRESULT result = script_->TakeFailure("SetCursorImage");
    script_->Record("SetCursorImage",
                    "SetCursorImage(" + std::to_string(image.width) + "x" + std::to_string(image.height) + ", hot " +
                        std::to_string(image.hotX) + "," + std::to_string(image.hotY) + ")",
                    {image.width, image.height, image.hotX, image.hotY}, result);
    // After a failure the script keeps the cursor it had before.
    if (SUCCEEDED(result)) script_->SetCursor(image);
    return result;
  }
  void SetCursorPosition(int x, int y, DWORD flags) override {
    Set("SetCursorPosition", std::to_string(x) + ", " + std::to_string(y) + ", " + Hex(flags), {x, y, flags});
  }
  void ShowCursor(bool show) override { Set("ShowCursor", show ? "TRUE" : "FALSE", {show ? 1 : 0}); }

  // The answer comes from the script, so a test can act out a device that still has references
  // held on it.
  ULONG HeldDeviceReferences() override { return script_->LeakedReferences(); }

 private:
  // Builds the state of a fresh or newly reset device. State numbers have gaps, so both loops run
  // through every number below the limit and skip those that name no state. The depth-stencil flag
  // matters because Direct3D 9 turns the depth test on by default only when the device has an
  // automatic depth buffer. Textures, streams, shaders and indices keep the initial values of
  // DrawRecord.
  static DrawRecord DefaultBound(bool autoDepthStencil) {
    DrawRecord bound;
    for (DWORD state = 0; state < kRenderStateLimit; ++state)
      if (IsRenderState(state))
        bound.renderStates[state] = DefaultRenderState(static_cast<D3DRENDERSTATETYPE>(state), autoDepthStencil);
    // The stage number goes into the lookup because defaults differ by stage: in Direct3D 9, stage
    // 0 modulates colour while the later stages are disabled.
    for (DWORD stage = 0; stage < bound.stageStates.size(); ++stage)
      for (DWORD type = 0; type < kTextureStageStateLimit; ++type)
        if (IsTextureStageState(type))
          bound.stageStates[stage][type] = DefaultTextureStageState(stage, static_cast<D3DTEXTURESTAGESTATETYPE>(type));
    return bound;
  }

  // Shared path of the creating calls. On success the script issues an id, which is written to *id
  // and added to the text, for example "CreateShader(Vertex, 40 words) -> 7". On failure *id is
  // left alone and the text has no arrow, but the call is still logged with its result. `name` is
  // both the log name and the key for the planned failure.
  HRESULT Create(const char* name, std::string text, std::vector<std::int64_t> args, ResourceId* id) {
    const HRESULT result = script_->TakeFailure(name);
    if (SUCCEEDED(result)) {
      *id = script_->NewResource();
      text += " -> " + std::to_string(*id);
    }
    script_->Record(name, std::move(text), std::move(args), result);
    return result;
  }
  // For calls that return no result: the script is not asked for a failure. The name is used
  // twice, so SetIndices with the arguments "5" is logged as "SetIndices(5)".
  void Set(const char* name, const std::string& arguments, std::vector<std::int64_t> args) {
    script_->Record(name, std::string(name) + "(" + arguments + ")", std::move(args));
  }
  // For calls without arguments that can still be made to fail.
  HRESULT Simple(const char* name) {
    const HRESULT result = script_->TakeFailure(name);
    script_->Record(name, std::string(name) + "()", {}, result);
    return result;
  }
  // Reads desc_, which must already describe the new swap chain. Without an automatic depth buffer
  // the depth id is kNoResource, and DropSurfaces relies on that to skip it.
  void MakeSurfaces() {
    surfaces_.backBuffer = script_->NewResource();
    surfaces_.depthStencil = desc_.swapChain.autoDepthStencil ? script_->NewResource() : kNoResource;
  }
  void DropSurfaces() {
    script_->DestroyResource(surfaces_.backBuffer);
    if (surfaces_.depthStencil != kNoResource) script_->DestroyResource(surfaces_.depthStencil);
    // Clears the ids so that a released surface is not handed out or released again.
    surfaces_ = {};
  }

  // Shared with the driver and other devices, so the script is still there when the destructor
  // writes its last entry.
  std::shared_ptr<Script> script_;
  // Element lists by declaration id, used to find the FVF when a declaration is bound.
  std::map<ResourceId, std::vector<D3DVERTEXELEMENT9>> declarations_;
  DrawRecord bound_;  // what the next draw draws with
  DeviceDesc desc_;
  SwapChainSurfaces surfaces_;
};

// The adapter side of the script. Queries read the script at the time of the call, so a change to
// its adapters or rules shows in the next answer. Of these methods only CreateDevice is logged and
// can be given a planned failure.
class ScriptedDriver final : public Driver {
 public:
  explicit ScriptedDriver(std::shared_ptr<Script> script) : script_(std::move(script)) {}
  const char* Name() const override { return "scripted"; }

  UINT AdapterCount() override { return static_cast<UINT>(script_->adapters.size()); }

  HRESULT AdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER9* identifier) override {
    const AdapterScript& a = script_->adapters.at(adapter);
    // The caller's structure is filled only when the scripted result is a success.
    if (SUCCEEDED(a.identifierResult)) *identifier = a.identifier;
    return a.identifierResult;
  }

  // A format the adapter has no list for counts as 0 modes, not as an error.
  UINT AdapterModeCount(UINT adapter, D3DFORMAT format) override {
    const auto& modes = script_->adapters.at(adapter).modes;
    auto found = modes.find(format);
    return found == modes.end() ? 0 : static_cast<UINT>(found->second.size());
  }

  HRESULT EnumAdapterMode(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* out) override {
    const auto& modes = script_->adapters.at(adapter).modes;
    auto found = modes.find(format);
    // Valid mode numbers run from 0 to the count minus 1: with three modes, 2 is the last and 3
    // gives D3DERR_INVALIDCALL. The missing format is tested first because the size may only be
    // read from an entry that was found.
    if (found == modes.end() || mode >= found->second.size()) return D3DERR_INVALIDCALL;
    *out = found->second[mode];
    return D3D_OK;
  }

  HRESULT AdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* out) override {
    *out = script_->adapters.at(adapter).desktop;
    return D3D_OK;
  }

  HRESULT DeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) override {
    const auto& all = script_->adapters.at(adapter).caps;
    auto found = all.find(type);
    // A device type without scripted caps is one the adapter does not offer; *caps stays
    // unwritten.
    if (found == all.end()) return D3DERR_NOTAVAILABLE;
    *caps = found->second;
    return D3D_OK;
  }

  // All checks pack their parameters into one CheckArgs for the rule. Fields a check does not set
  // keep their initial values, and `format` changes meaning: here it is the back buffer's format.
  HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT backBufferFormat,
                          BOOL windowed) override {
    CheckArgs args;
    args.adapter = adapter;
    args.deviceType = type;
    args.adapterFormat = adapterFormat;
    args.format = backBufferFormat;
    args.windowed = windowed;
    return Ask(script_->checkDeviceType, args);
  }

  HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                            D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) override {
    CheckArgs args;
    args.adapter = adapter;
    args.deviceType = type;
    args.adapterFormat = adapterFormat;
    args.usage = usage;
    args.resourceType = resourceType;
    // Here `format` is the format being asked about, for the given usage and resource type.
    args.format = checkFormat;
    return Ask(script_->checkDeviceFormat, args);
  }

  HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT surfaceFormat, BOOL windowed,
                                     D3DMULTISAMPLE_TYPE multiSample, DWORD* qualityLevels) override {
    CheckArgs args;
    args.adapter = adapter;
    args.deviceType = type;
    args.format = surfaceFormat;
    args.windowed = windowed;
    args.multiSample = multiSample;
    // Calls the rule directly instead of through Ask because the rule must also receive the place
    // for the quality levels. Without a rule, *qualityLevels is not written.
    return script_->checkMultiSample ? script_->checkMultiSample(args, qualityLevels) : D3DERR_NOTAVAILABLE;
  }

  HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT renderTargetFormat,
                                 D3DFORMAT depthStencilFormat) override {
    CheckArgs args;
    args.adapter = adapter;
    args.deviceType = type;
    args.adapterFormat = adapterFormat;
    // `format` is the render target's format and `depthFormat` the depth buffer's, so the rule can
    // judge the pair.
    args.format = renderTargetFormat;
    args.depthFormat = depthStencilFormat;
    return Ask(script_->checkDepthStencilMatch, args);
  }

  HRESULT CheckDeviceFormatConversion(UINT adapter, D3DDEVTYPE type, D3DFORMAT source, D3DFORMAT target) override {
    CheckArgs args;
    args.adapter = adapter;
    args.deviceType = type;
    // There is no adapter format in this check, so its field carries the source format and
    // `format` the target; a rule has to read them that way.
    args.adapterFormat = source;
    args.format = target;
    return Ask(script_->checkFormatConversion, args);
  }

  HRESULT CreateDevice(const DeviceDesc& desc, std::unique_ptr<DeviceDriver>* device) override {
    const HRESULT result = script_->TakeFailure("CreateDevice");
    // Logged before the device is built, so this entry comes ahead of any the new device makes. A
    // refused creation is logged too, but builds no device and leaves *device as it was.
    script_->Record("CreateDevice",
                    "CreateDevice(" + std::to_string(desc.adapter) + ", " + DeviceTypeName(desc.deviceType) +
                        ", flags=" + Hex(desc.behaviorFlags) + ", " + SwapChainText(desc.swapChain) + ")",
                    {desc.adapter, desc.deviceType, desc.behaviorFlags, desc.swapChain.width, desc.swapChain.height,
                     desc.swapChain.format, desc.swapChain.windowed ? 1 : 0},
                    result);
    if (FAILED(result)) return result;
    *device = std::make_unique<ScriptedDevice>(script_, desc);
    return D3D_OK;
  }

 private:
  // A check for which the script has no rule answers D3DERR_NOTAVAILABLE, so support has to be
  // granted by a rule.
  static HRESULT Ask(const CheckRule& rule, const CheckArgs& args) { return rule ? rule(args) : D3DERR_NOTAVAILABLE; }

  std::shared_ptr<Script> script_;
};

}  // namespace
}  // namespace scripted

// Without an installed script (PLATFORM_D3D_DRIVER=scripted from outside a
// test) the standard world is installed.
std::unique_ptr<Driver> CreateScriptedDriver() {
  // An installed script is reused rather than replaced, so the driver answers from the same object
  // the test set up and inspects.
  std::shared_ptr<scripted::Script> script = scripted::Current();
  if (!script) script = scripted::Install();
  return std::make_unique<scripted::ScriptedDriver>(std::move(script));
}

}  // namespace platform::d3d9
