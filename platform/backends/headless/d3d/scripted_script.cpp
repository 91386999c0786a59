// The script of the scripted driver: the described world, failures on
// demand, loss, the call log.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/backends/headless/d3d/scripted_driver.h"
#include "platform/d3d9/format_info.h"
#include "platform/d3d9/misuse.h"
#include "platform/d3d9/results.h"

namespace platform::d3d9::scripted {
namespace {

// Keeps one current script for the whole process and builds the default world a new script starts
// with. Install stores the script first, then hooks the misuse listener and selects the driver, so
// both find a script when they run; Uninstall takes these apart in the opposite order. A script
// answers queries through replaceable rules and caps, hands out planned failures and a device-loss
// state, and logs calls as text that can be listed or counted by name. The mutex guards which
// script is current, not the contents of that script.
std::mutex gScriptMutex;
std::shared_ptr<Script> gScript;

// The local shared_ptr keeps the script alive through Record even if Uninstall runs meanwhile.
// With no script installed the report is dropped.
void RecordMisuse(const std::string& what) {
  if (std::shared_ptr<Script> script = Current()) script->Record("Misuse", "Misuse(" + what + ")");
}

struct NamedFormat {
  D3DFORMAT format;
  const char* name;
};

constexpr NamedFormat kFormatNames[] = {
    {D3DFMT_UNKNOWN, "UNKNOWN"},     {D3DFMT_R8G8B8, "R8G8B8"},       {D3DFMT_A8R8G8B8, "A8R8G8B8"},
    {D3DFMT_X8R8G8B8, "X8R8G8B8"},   {D3DFMT_R5G6B5, "R5G6B5"},       {D3DFMT_X1R5G5B5, "X1R5G5B5"},
    {D3DFMT_A1R5G5B5, "A1R5G5B5"},   {D3DFMT_A4R4G4B4, "A4R4G4B4"},   {D3DFMT_A2R10G10B10, "A2R10G10B10"},
    {D3DFMT_A8, "A8"},               {D3DFMT_L8, "L8"},               {D3DFMT_D16, "D16"},
    {D3DFMT_D15S1, "D15S1"},         {D3DFMT_D24X8, "D24X8"},         {D3DFMT_D24S8, "D24S8"},
    {D3DFMT_D24X4S4, "D24X4S4"},     {D3DFMT_D32, "D32"},             {D3DFMT_R16F, "R16F"},
    {D3DFMT_R32F, "R32F"},           {D3DFMT_A16B16G16R16F, "A16B16G16R16F"},
    {D3DFMT_INDEX16, "INDEX16"},     {D3DFMT_INDEX32, "INDEX32"},     {D3DFMT_DXT1, "DXT1"},
};

bool OneOf(D3DFORMAT format, std::initializer_list<D3DFORMAT> formats) {
  return std::find(formats.begin(), formats.end(), format) != formats.end();
}

}  // namespace

const char* DeviceTypeName(D3DDEVTYPE type) {
  switch (type) {
    case D3DDEVTYPE_HAL: return "HAL";
    case D3DDEVTYPE_REF: return "REF";
    case D3DDEVTYPE_SW: return "SW";
    case D3DDEVTYPE_NULLREF: return "NULLREF";
    default: return "?";
  }
}

// Searches the table from the top, so the first entry for a format decides its name.
std::string FormatName(D3DFORMAT format) {
  for (const NamedFormat& entry : kFormatNames)
    if (entry.format == format) return entry.name;
  // Formats missing from the table still get a distinct, stable text: D3DFMT_DXT5 comes out as
  // "FMT894720068".
  return "FMT" + std::to_string(static_cast<long long>(format));
}

// Builds a rule that owns its table and its fallback, so it can outlive the caller's copies. Only
// adapter format, format and windowed form the key; a case that depends on usage or multisampling
// has to go into the fallback.
CheckRule AnswerTable(std::map<std::tuple<D3DFORMAT, D3DFORMAT, BOOL>, HRESULT> table, CheckRule otherwise) {
  return [table = std::move(table), otherwise = std::move(otherwise)](const CheckArgs& args) {
    auto found = table.find({args.adapterFormat, args.format, args.windowed});
    if (found != table.end()) return found->second;
    // An empty fallback would throw when called, so it is tested first and a missing answer
    // becomes "not available".
    return otherwise ? otherwise(args) : D3DERR_NOTAVAILABLE;
  };
}

D3DCAPS9 StandardCaps(D3DDEVTYPE type, UINT adapter) {
  // Zeroes the whole structure, so a capability not set below reads as unsupported.
  D3DCAPS9 caps{};
  caps.DeviceType = type;
  caps.AdapterOrdinal = adapter;
  caps.Caps2 = D3DCAPS2_CANMANAGERESOURCE | D3DCAPS2_DYNAMICTEXTURES | D3DCAPS2_FULLSCREENGAMMA;
  caps.Caps3 = D3DCAPS3_ALPHA_FULLSCREEN_FLIP_OR_DISCARD;
  caps.PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_TWO |
                               D3DPRESENT_INTERVAL_THREE | D3DPRESENT_INTERVAL_FOUR;
  caps.CursorCaps = D3DCURSORCAPS_COLOR;
  caps.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE | D3DDEVCAPS_HWRASTERIZATION |
                 D3DDEVCAPS_DRAWPRIMITIVES2EX | D3DDEVCAPS_TEXTUREVIDEOMEMORY;
  caps.PrimitiveMiscCaps = D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW | D3DPMISCCAPS_CULLCCW |
                           D3DPMISCCAPS_COLORWRITEENABLE | D3DPMISCCAPS_BLENDOP | D3DPMISCCAPS_MASKZ;
  caps.RasterCaps = D3DPRASTERCAPS_ZTEST | D3DPRASTERCAPS_SCISSORTEST;
  caps.ZCmpCaps = caps.AlphaCmpCaps = 0xFF;
  caps.SrcBlendCaps = caps.DestBlendCaps = 0x3FFF;
  caps.TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_MIPMAP |
                     D3DPTEXTURECAPS_PROJECTED | D3DPTEXTURECAPS_CUBEMAP;
  caps.TextureFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MIPFPOINT |
                           D3DPTFILTERCAPS_MIPFLINEAR | D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR;
  caps.TextureAddressCaps = D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_MIRROR | D3DPTADDRESSCAPS_CLAMP |
                            D3DPTADDRESSCAPS_BORDER | D3DPTADDRESSCAPS_INDEPENDENTUV;
  caps.MaxTextureWidth = caps.MaxTextureHeight = 4096;
  caps.MaxTextureRepeat = 8192;
  caps.MaxTextureAspectRatio = 4096;
  caps.MaxAnisotropy = 16;
  caps.MaxVertexW = 1e10f;
  caps.StencilCaps = 0xFF;
  caps.FVFCaps = 8;
  caps.TextureOpCaps = 0x03FFFFFF;
  caps.MaxTextureBlendStages = caps.MaxSimultaneousTextures = 8;
  caps.MaxActiveLights = 8;
  caps.MaxUserClipPlanes = 6;
  caps.MaxPointSize = 64.0f;
  caps.MaxPrimitiveCount = 0x00FFFFFF;
  caps.MaxVertexIndex = 0x00FFFFFF;
  caps.MaxStreams = 16;
  caps.MaxStreamStride = 255;
  caps.VertexShaderVersion = D3DVS_VERSION(3, 0);
  caps.MaxVertexShaderConst = 256;
  caps.PixelShaderVersion = D3DPS_VERSION(3, 0);
  caps.PixelShader1xMaxValue = 65504.0f;
  // Each adapter is its own master in a group of one, so no multi-head group is described.
  caps.MasterAdapterOrdinal = adapter;
  caps.NumberOfAdaptersInGroup = 1;
  caps.NumSimultaneousRTs = 1;
  return caps;
}

// Builds an adapter whose strings are cut to their fixed buffers by snprintf, which also
// terminates them. Display names count from one: ordinal 0 becomes DISPLAY1.
AdapterScript StandardAdapter(UINT ordinal, const char* description) {
  AdapterScript adapter;
  std::snprintf(adapter.identifier.Driver, sizeof adapter.identifier.Driver, "scripted.drv");
  std::snprintf(adapter.identifier.Description, sizeof adapter.identifier.Description, "%s", description);
  std::snprintf(adapter.identifier.DeviceName, sizeof adapter.identifier.DeviceName, "\\\\.\\DISPLAY%u", ordinal + 1);
  adapter.identifier.VendorId = 0x1234;
  adapter.identifier.DeviceId = 0x5678;
  // Gives six modes per format, ordered by width and then refresh rate. Heights follow from 4:3 in
  // whole numbers: 640 gives 480, 800 gives 600, 1024 gives 768.
  for (D3DFORMAT format : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5})
    for (UINT width : {640u, 800u, 1024u})
      for (UINT refresh : {60u, 85u})
        adapter.modes[format].push_back(D3DDISPLAYMODE{width, width * 3 / 4, refresh, format});
  // Only HAL and REF receive caps here; SW and NULLREF are left without an entry.
  adapter.caps[D3DDEVTYPE_HAL] = StandardCaps(D3DDEVTYPE_HAL, ordinal);
  adapter.caps[D3DDEVTYPE_REF] = StandardCaps(D3DDEVTYPE_REF, ordinal);
  return adapter;
}

void StandardChecks(Script& script) {
  script.checkDeviceType = [](const CheckArgs& a) {
    // All three conditions must hold. A windowed R5G6B5 back buffer on an X8R8G8B8 display passes,
    // since the format match is waived for windows.
    const bool displayFormat = OneOf(a.adapterFormat, {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5});
    const bool backBuffer = OneOf(a.format, {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5,
                                             D3DFMT_A1R5G5B5});
    // Full screen shows the back buffer as it is; a window converts.
    const bool matches = a.windowed || DisplayFormatFor(a.format) == a.adapterFormat;
    return displayFormat && backBuffer && matches ? D3D_OK : D3DERR_NOTAVAILABLE;
  };
  script.checkDeviceFormat = [](const CheckArgs& a) {
    // Depth usage is tested first, so a query that carries both usage bits is judged by the depth
    // list alone.
    if (a.usage & D3DUSAGE_DEPTHSTENCIL)
      return OneOf(a.format, {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D32}) ? D3D_OK : D3DERR_NOTAVAILABLE;
    if (a.usage & D3DUSAGE_RENDERTARGET)
      return OneOf(a.format, {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_R16F, D3DFMT_R32F,
                              D3DFMT_A16B16G16R16F})
                 ? D3D_OK
                 : D3DERR_NOTAVAILABLE;
    // Without those two usages, every format FindFormat knows is accepted unless it is a depth
    // format.
    const FormatInfo* info = FindFormat(a.format);
    return info != nullptr && info->kind != FormatKind::Depth ? D3D_OK : D3DERR_NOTAVAILABLE;
  };
  script.checkDepthStencilMatch = [](const CheckArgs&) { return D3D_OK; };
  script.checkFormatConversion = [](const CheckArgs&) { return D3D_OK; };
  script.checkMultiSample = [](const CheckArgs& a, DWORD* quality) {
    // A refusal returns before the quality count is touched, so the caller's variable keeps its
    // old value.
    if (a.multiSample != D3DMULTISAMPLE_NONE) return D3DERR_NOTAVAILABLE;
    if (quality != nullptr) *quality = 1;
    return D3D_OK;
  };
}

// A new script is usable at once, with one adapter and the standard rules; a test then replaces
// only what it cares about.
Script::Script() {
  adapters.push_back(StandardAdapter(0));
  StandardChecks(*this);
}

// A second plan for the same call name replaces the first instead of queueing behind it.
void Script::FailNext(const std::string& call, HRESULT result, int times) { failures_[call] = {result, times}; }

// Uses up one planned failure and returns it, or D3D_OK when none is planned. With times at 2, the
// first call leaves 1, the second erases the entry, and the third succeeds.
HRESULT Script::TakeFailure(const std::string& call) {
  auto found = failures_.find(call);
  if (found == failures_.end()) return D3D_OK;
  const HRESULT result = found->second.result;
  if (--found->second.times <= 0) failures_.erase(found);
  return result;
}

void Script::LoseDevice() { loss_ = Loss::Lost; }

// Moves on only from Lost, so calling it on a healthy device does not make the device ask for a
// reset.
void Script::AllowReset() {
  if (loss_ == Loss::Lost) loss_ = Loss::Resettable;
}

// Translates the loss state into the result a program polls for: lost first, then ready for reset,
// then D3D_OK once ResetSucceeded has cleared it.
HRESULT Script::CooperativeLevel() const {
  switch (loss_) {
    case Loss::Lost: return D3DERR_DEVICELOST;
    case Loss::Resettable: return D3DERR_DEVICENOTRESET;
    default: return D3D_OK;
  }
}

void Script::ResetSucceeded() { loss_ = Loss::None; }

void Script::Record(std::string name, std::string text, std::vector<std::int64_t> args, HRESULT result) {
  // Only failures add their result name to the text, so successful calls read as the plain call.
  if (FAILED(result)) text += std::string(" = ") + ResultName(result);
  calls_.push_back(Call{std::move(name), std::move(text), std::move(args), result});
}

std::vector<std::string> Script::CallTexts() const {
  std::vector<std::string> texts;
  for (const Call& call : calls_) texts.push_back(call.text);
  return texts;
}

std::vector<std::string> Script::CallTexts(const std::string& name) const {
  std::vector<std::string> texts;
  for (const Call& call : calls_)
    if (call.name == name) texts.push_back(call.text);
  return texts;
}

int Script::Count(const std::string& name) const {
  return static_cast<int>(std::count_if(calls_.begin(), calls_.end(), [&](const Call& c) { return c.name == name; }));
}

// Each register takes four floats, 16 bytes. Registers beyond the end of the array are skipped:
// with start at the last register and count 3, just one is written.
void Script::WriteConstants(ShaderStage stage, UINT start, const float* values, UINT count) {
  auto& registers = stage == ShaderStage::Vertex ? vertexConstants_ : pixelConstants_;
  for (UINT i = 0; i < count && start + i < registers.size(); ++i)
    std::memcpy(registers[start + i].data(), values + 4 * i, 16);
}

// Ids count up and are not handed out again after destruction, so an old id cannot match a newer
// resource.
ResourceId Script::NewResource() {
  const ResourceId id = nextResource_++;
  liveResources_.push_back(id);
  return id;
}

// An id that is unknown or already destroyed is ignored.
void Script::DestroyResource(ResourceId id) {
  auto found = std::find(liveResources_.begin(), liveResources_.end(), id);
  if (found != liveResources_.end()) liveResources_.erase(found);
}

// The caller shares ownership, so the log can still be read after Uninstall.
std::shared_ptr<Script> Install() {
  auto script = std::make_shared<Script>();
  Install(script);
  return script;
}

void Install(std::shared_ptr<Script> script) {
  {
    // The lock ends with this block, before the calls below: Current() takes the same
    // non-recursive mutex and would deadlock if reached from them.
    std::lock_guard<std::mutex> lock(gScriptMutex);
    gScript = std::move(script);
  }
  SetMisuseListener(RecordMisuse);
  SelectDriver("scripted");
}

void Uninstall() {
  SelectDriver("");
  SetMisuseListener(nullptr);
  std::lock_guard<std::mutex> lock(gScriptMutex);
  gScript.reset();
}

// Returns a shared copy taken under the lock, or null when nothing is installed. The copy stays
// valid after another script takes over.
std::shared_ptr<Script> Current() {
  std::lock_guard<std::mutex> lock(gScriptMutex);
  return gScript;
}

}  // namespace platform::d3d9::scripted
