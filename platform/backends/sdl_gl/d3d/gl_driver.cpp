// The GL driver's IDirect3D9 side: adapters, modes, identifiers, the
// Check* answers, caps and device creation. Answers come from what the GL
// and the host really offer (gl_abilities.cpp, the host's displays).
//
// Device types: HAL is this driver on the host's context. REF is the same
// driver on Mesa's software device where EGL enumerates one; elsewhere its
// caps query fails. SW is never offered.
//
// Start-up: the answers of both device types come from the abilities file
// of this GL (gl_abilities_file.h) or, without one, from probing the
// host's context; REF's from the same probe where the HAL is Mesa's
// software rasterizer too, else from a REF context made for the probe
// alone. A REF device's own context is opened (and probed) when the first
// REF device is created, so a program that uses the HAL never pays for it.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/backends/sdl_gl/d3d/gl_abilities_file.h"
#include "platform/backends/sdl_gl/d3d/gl_adapters.h"
#include "platform/backends/sdl_gl/gl_cache_folder.h"
#include "platform/backends/sdl_gl/d3d/gl_device_context.h"
#include "platform/backends/sdl_gl/d3d/gl_ref_context.h"
#include "platform/backends/sdl_gl/sdl_host.h"

namespace platform::d3d9 {
namespace gl {
namespace {

// Two modes count as equal only when all four fields match, so 60 Hz and 75 Hz versions of one
// size remain separate entries. CreateGlDriver uses this to drop repeats.
bool SameMode(const D3DDISPLAYMODE& a, const D3DDISPLAYMODE& b) {
  return a.Width == b.Width && a.Height == b.Height && a.RefreshRate == b.RefreshRate && a.Format == b.Format;
}

// Negative host values are clamped to 0 before the cast, because -1 as a UINT would become
// 4294967295. A depth that FormatForDepth does not map comes out as D3DFMT_UNKNOWN, which callers
// must test for.
D3DDISPLAYMODE ToD3D(const host::DisplayMode& mode) {
  return {static_cast<UINT>(std::max(mode.width, 0)), static_cast<UINT>(std::max(mode.height, 0)),
          static_cast<UINT>(std::max(mode.refreshRate, 0)), FormatForDepth(mode.bitsPerPixel)};
}

// Copies at most size - 1 bytes and always terminates, cutting longer text short. The size must be
// at least 1, since size - 1 is unsigned and would wrap at 0. With size 4, "abcdef" is stored as
// "abc".
void BoundedCopy(char* destination, std::size_t size, const std::string& text) {
  const std::size_t length = std::min(size - 1, text.size());
  std::memcpy(destination, text.data(), length);
  destination[length] = '\0';
}

// A stable identifier for one renderer on one display.
GUID IdentifierFor(const std::string& renderer, int display) {
  // The renderer is hashed byte by byte, then the display index is mixed in as one value. For one
  // renderer, two displays always end in different hashes, because the XOR differs and multiplying
  // by an odd constant modulo 2^64 loses nothing.
  std::uint64_t hash = 1469598103934665603ull;  // FNV-1a
  for (unsigned char c : renderer) hash = (hash ^ c) * 1099511628211ull;
  hash = (hash ^ static_cast<unsigned>(display)) * 1099511628211ull;
  GUID guid{};
  guid.Data1 = static_cast<std::uint32_t>(hash);
  guid.Data2 = static_cast<std::uint16_t>(hash >> 32);
  // Keeps 12 bits of the hash and sets the top hex digit to 4, the version digit of a GUID. If the
  // top 16 bits of the hash are 0xABCD, this field becomes 0x4BCD.
  guid.Data3 = static_cast<std::uint16_t>(0x4000 | ((hash >> 48) & 0x0FFF));
  // Stores all 64 bits of the hash, lowest byte first, so two different hashes can never give the
  // same GUID even though the other fields hold only parts of it.
  for (int i = 0; i < 8; ++i) guid.Data4[i] = static_cast<unsigned char>(hash >> (i * 8));
  return guid;
}

class GlDriver final : public Driver {
 public:
  // `ref`: null where no software rasterizer can be had.
  GlDriver(std::shared_ptr<const MachineInfo> hal, std::shared_ptr<const MachineInfo> ref)
      : machine_(std::move(hal)), ref_(std::move(ref)) {}
  const char* Name() const override { return "gl"; }

  UINT AdapterCount() override { return static_cast<UINT>(machine_->adapters.size()); }

  HRESULT AdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER9* identifier) override {
    const Adapter* found = machine_->FindAdapter(adapter);
    if (found == nullptr || identifier == nullptr) return D3DERR_INVALIDCALL;
    *identifier = D3DADAPTER_IDENTIFIER9{};
    BoundedCopy(identifier->Driver, sizeof identifier->Driver, "platform_d3d9_gl");
    BoundedCopy(identifier->Description, sizeof identifier->Description,
                machine_->gl.renderer + " on Display " + std::to_string(found->display));
    // Device names count from 1 while the display index counts from 0, so display 0 is reported as
    // \\.\DISPLAY1. The description above keeps the index as it is.
    BoundedCopy(identifier->DeviceName, sizeof identifier->DeviceName,
                "\\\\.\\DISPLAY" + std::to_string(found->display + 1));
    identifier->DeviceIdentifier = IdentifierFor(machine_->gl.renderer, found->display);
    return D3D_OK;
  }

  // Counts with the same filter and over the same list as EnumAdapterMode, so the valid indices
  // there run from 0 to this count minus 1. An unknown adapter gives 0 rather than an error.
  UINT AdapterModeCount(UINT adapter, D3DFORMAT format) override {
    const Adapter* found = machine_->FindAdapter(adapter);
    if (found == nullptr) return 0;
    return static_cast<UINT>(std::count_if(found->modes.begin(), found->modes.end(),
                                           [&](const D3DDISPLAYMODE& mode) { return mode.Format == format; }));
  }

  HRESULT EnumAdapterMode(UINT adapter, D3DFORMAT format, UINT index, D3DDISPLAYMODE* out) override {
    const Adapter* found = machine_->FindAdapter(adapter);
    if (found == nullptr || out == nullptr) return D3DERR_INVALIDCALL;
    for (const D3DDISPLAYMODE& mode : found->modes) {
      if (mode.Format != format) continue;
      // The index counts only modes of the requested format, so it drops only on a match. With
      // formats X8R8G8B8, R5G6B5, X8R8G8B8 and R5G6B5 in the list, asking for R5G6B5 at index 1
      // returns the fourth entry. The return at 0 comes before the wrapped value could be used.
      if (index-- == 0) {
        *out = mode;
        return D3D_OK;
      }
    }
    return D3DERR_INVALIDCALL;
  }

  HRESULT AdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* out) override {
    if (out == nullptr || !machine_->DesktopMode(adapter, *out)) return D3DERR_INVALIDCALL;
    return D3D_OK;
  }

  HRESULT DeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) override {
    if (caps == nullptr) return D3DERR_INVALIDCALL;
    HRESULT result = D3D_OK;
    const MachineInfo* machine = MachineFor(adapter, type, result);
    if (machine == nullptr) return result;
    FillCaps(*machine, adapter, *caps);
    return D3D_OK;
  }

  HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT backBufferFormat,
                          BOOL windowed) override {
    HRESULT result = D3D_OK;
    const MachineInfo* machine = MachineFor(adapter, type, result);
    if (machine == nullptr) return result;
    if (!IsDisplayFormat(adapterFormat)) return D3DERR_NOTAVAILABLE;
    if (!IsBackBufferFormat(backBufferFormat)) return D3DERR_NOTAVAILABLE;
    // A format may be a legal back buffer and still fail here, as the selected machine's GL must
    // be able to render to it. HAL and REF can therefore answer differently.
    if (!RenderTarget(*machine, backBufferFormat)) return D3DERR_NOTAVAILABLE;
    if (windowed) {
      // A window shows on the desktop as it is; the host composes any
      // back-buffer format into it.
      D3DDISPLAYMODE desktop{};
      // Windowed, the adapter format must equal the current desktop format, but the back buffer
      // need not. On an X8R8G8B8 desktop, an R5G6B5 back buffer passes if GL can render to it.
      if (!machine_->DesktopMode(adapter, desktop) || desktop.Format != adapterFormat) return D3DERR_NOTAVAILABLE;
      return D3D_OK;
    }
    // Full screen, the back buffer must match the mode apart from alpha: A8R8G8B8 goes with
    // X8R8G8B8, while R5G6B5 needs an R5G6B5 mode. The adapter must also list at least one mode in
    // that format.
    if (DisplayFormatOf(backBufferFormat) != adapterFormat) return D3DERR_NOTAVAILABLE;
    if (AdapterModeCount(adapter, adapterFormat) == 0) return D3DERR_NOTAVAILABLE;
    return D3D_OK;
  }

  HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                            D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) override {
    HRESULT result = D3D_OK;
    const MachineInfo* machine = MachineFor(adapter, type, result);
    if (machine == nullptr) return result;
    if (!IsDisplayFormat(adapterFormat)) return D3DERR_NOTAVAILABLE;
    const FormatAbilities* abilities = machine->gl.Find(checkFormat);
    if (abilities == nullptr) return D3DERR_NOTAVAILABLE;
    constexpr DWORD kKnownUsage = D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL | D3DUSAGE_DYNAMIC | D3DUSAGE_AUTOGENMIPMAP |
                                  D3DUSAGE_QUERY_FILTER | D3DUSAGE_QUERY_WRAPANDMIP |
                                  D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING;
    // Any usage bit outside the known set refuses the whole request, so a caller is not told yes
    // about a flag this function never looked at.
    if ((usage & ~kKnownUsage) != 0) return D3DERR_NOTAVAILABLE;
    const bool depth = abilities->format->depth;
    if ((usage & D3DUSAGE_DEPTHSTENCIL) != 0) {
      // Depth buffers are renderbuffers: surfaces, not textures.
      return depth && abilities->depthStencil && resourceType == D3DRTYPE_SURFACE ? D3D_OK : D3DERR_NOTAVAILABLE;
    }
    // Reached only without the depth-stencil usage, so a depth format asked for as a plain texture
    // or surface is refused here.
    if (depth) return D3DERR_NOTAVAILABLE;
    // Blending after the pixel shader is answered by the render target ability, so asking about it
    // for a format that can only be sampled fails even without the render target flag.
    if ((usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING)) != 0 &&
        !abilities->renderTarget) {
      return D3DERR_NOTAVAILABLE;
    }
    switch (resourceType) {
      case D3DRTYPE_SURFACE:
        // A render target surface has already passed the ability test above, so it needs no
        // texture support. Any other surface needs a format GL can use as a texture.
        return (usage & D3DUSAGE_RENDERTARGET) != 0 || abilities->texture ? D3D_OK : D3DERR_NOTAVAILABLE;
      case D3DRTYPE_TEXTURE:
        if (!abilities->texture) return D3DERR_NOTAVAILABLE;
        // GL makes mipmaps of any uncompressed format it samples.
        return (usage & D3DUSAGE_AUTOGENMIPMAP) != 0 && abilities->format->compressed ? D3DOK_NOAUTOGEN : D3D_OK;
      default:
        return D3DERR_NOTAVAILABLE;  // the front makes 2D textures and surfaces only
    }
  }

  HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT surfaceFormat, BOOL,
                                     D3DMULTISAMPLE_TYPE multiSample, DWORD* qualityLevels) override {
    // Cleared before any check, so each failing path leaves 0 levels in the caller's variable. The
    // pointer may be null when only the result code matters.
    if (qualityLevels != nullptr) *qualityLevels = 0;
    HRESULT result = D3D_OK;
    const MachineInfo* machine = MachineFor(adapter, type, result);
    if (machine == nullptr) return result;
    if (multiSample < D3DMULTISAMPLE_NONE || multiSample > D3DMULTISAMPLE_16_SAMPLES) return D3DERR_INVALIDCALL;
    const FormatAbilities* abilities = machine->gl.Find(surfaceFormat);
    if (abilities == nullptr || !(abilities->renderTarget || abilities->depthStencil)) return D3DERR_NOTAVAILABLE;
    DWORD levels = 0;
    if (multiSample == D3DMULTISAMPLE_NONE) {
      levels = 1;
    } else if (multiSample == D3DMULTISAMPLE_NONMASKABLE) {
      // One quality level per sample count GL can make.
      levels = static_cast<DWORD>(abilities->sampleCounts.size());
    } else {
      // From 2 samples upward the enum value is the sample count itself, so it can be looked up
      // directly. With counts 2, 4 and 8, asking for 4 samples gives one level and asking for 6
      // gives none.
      const int wanted = static_cast<int>(multiSample);
      const bool offered = std::find(abilities->sampleCounts.begin(), abilities->sampleCounts.end(), wanted) !=
                           abilities->sampleCounts.end();
      levels = offered ? 1 : 0;
    }
    if (levels == 0) return D3DERR_NOTAVAILABLE;
    if (qualityLevels != nullptr) *qualityLevels = levels;
    return D3D_OK;
  }

  HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                 D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat) override {
    HRESULT result = D3D_OK;
    const MachineInfo* machine = MachineFor(adapter, type, result);
    if (machine == nullptr) return result;
    if (!IsDisplayFormat(adapterFormat)) return D3DERR_NOTAVAILABLE;
    const FormatAbilities* depth = machine->gl.Find(depthStencilFormat);
    if (depth == nullptr || !depth->depthStencil) return D3DERR_NOTAVAILABLE;
    // A GL framebuffer takes any depth format beside any colour format.
    return RenderTarget(*machine, renderTargetFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
  }

  HRESULT CheckDeviceFormatConversion(UINT adapter, D3DDEVTYPE type, D3DFORMAT source, D3DFORMAT target) override {
    HRESULT result = D3D_OK;
    const MachineInfo* machine = MachineFor(adapter, type, result);
    if (machine == nullptr) return result;
    // Presenting and blits convert between any two colour targets.
    return RenderTarget(*machine, source) && RenderTarget(*machine, target) ? D3D_OK : D3DERR_NOTAVAILABLE;
  }

  HRESULT CreateDevice(const DeviceDesc& desc, std::unique_ptr<DeviceDriver>* device) override {
    if (device == nullptr) return D3DERR_INVALIDCALL;
    HRESULT result = D3D_OK;
    const MachineInfo* machine = MachineFor(desc.adapter, desc.deviceType, result);
    if (machine == nullptr) return result;
    if (FAILED(result = ValidateSwapChain(*machine, desc.adapter, desc.swapChain))) return result;
    if (machine != ref_.get()) return CreateGlDevice(machine_, desc, device);
    if (FAILED(result = OpenRefContext())) return result;
    return CreateGlDevice(ref_, desc, device);
  }

 private:
  // The machine of a device type on `adapter`, or null with `result`
  // saying why. SW is never offered; REF only beside a software device.
  const MachineInfo* MachineFor(UINT adapter, D3DDEVTYPE type, HRESULT& result) const {
    result = D3D_OK;
    if (machine_->FindAdapter(adapter) == nullptr) {
      result = D3DERR_INVALIDCALL;
    } else if (type == D3DDEVTYPE_HAL) {
      return machine_.get();
    } else if (type == D3DDEVTYPE_REF && ref_ != nullptr) {
      return ref_.get();
    } else if (type == D3DDEVTYPE_REF || type == D3DDEVTYPE_SW || type == D3DDEVTYPE_NULLREF) {
      result = D3DERR_NOTAVAILABLE;
    } else {
      result = D3DERR_INVALIDCALL;
    }
    return nullptr;
  }
  // The REF devices' one context, opened for the first of them and kept
  // for the ones after.
  HRESULT OpenRefContext() {
    if (ref_->refContext != nullptr) return D3D_OK;
    std::shared_ptr<RefContext> context = RefContext::Open(*ref_->host);
    if (context == nullptr) return D3DERR_NOTAVAILABLE;  // the software device went away since it was described
    auto opened = std::make_shared<MachineInfo>(*ref_);
    opened->refContext = std::move(context);
    // From now on the answers are the context's own (the description may
    // have been the HAL's, taken for the same software renderer's).
    ProbeCurrentContext(opened->gl);  // Open leaves the REF context current
    ref_ = std::move(opened);
    return D3D_OK;
  }
  static bool RenderTarget(const MachineInfo& machine, D3DFORMAT format) {
    const FormatAbilities* abilities = machine.gl.Find(format);
    return abilities != nullptr && abilities->renderTarget;
  }

  std::shared_ptr<const MachineInfo> machine_;
  // Null when OpenRefMachine got no context; MachineFor then answers D3DERR_NOTAVAILABLE for REF.
  std::shared_ptr<const MachineInfo> ref_;
};

}  // namespace

// --- Shared helpers ----------------------------------------------------------

bool MachineInfo::DesktopMode(UINT ordinal, D3DDISPLAYMODE& mode) const {
  const Adapter* adapter = FindAdapter(ordinal);
  if (adapter == nullptr || host == nullptr) return false;
  // Asks the host on each call instead of keeping a copy, so a changed desktop mode is seen. The
  // output is written even when the format is unknown and the result is false.
  mode = ToD3D(host->Display(adapter->display).desktop);
  return mode.Format != D3DFMT_UNKNOWN;
}

// Both 24 and 32 bits map to X8R8G8B8, so one host mode listed at both depths becomes two equal
// modes. Other depths, such as 15 or 8, give D3DFMT_UNKNOWN, and CreateGlDriver leaves those modes
// out.
D3DFORMAT FormatForDepth(int bitsPerPixel) {
  switch (bitsPerPixel) {
    case 32:
    case 24: return D3DFMT_X8R8G8B8;
    case 16: return D3DFMT_R5G6B5;
    default: return D3DFMT_UNKNOWN;
  }
}

// Not an exact inverse of FormatForDepth: 24 bits becomes X8R8G8B8, which comes back as 32.
int DepthForFormat(D3DFORMAT format) { return format == D3DFMT_R5G6B5 ? 16 : 32; }

D3DFORMAT DisplayFormatOf(D3DFORMAT backBufferFormat) {
  switch (backBufferFormat) {
    case D3DFMT_A8R8G8B8: return D3DFMT_X8R8G8B8;
    case D3DFMT_A1R5G5B5: return D3DFMT_X1R5G5B5;
    default: return backBufferFormat;
  }
}

bool IsDisplayFormat(D3DFORMAT format) {
  return format == D3DFMT_X8R8G8B8 || format == D3DFMT_R5G6B5 || format == D3DFMT_X1R5G5B5 ||
         format == D3DFMT_A2R10G10B10;
}

bool IsBackBufferFormat(D3DFORMAT format) {
  return format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8 || format == D3DFMT_R5G6B5;
}

// Returns the number of samples to use, 1 for no multisampling, or 0 when the request cannot be
// met. Callers must treat 0 as a refusal.
int SampleCountFor(const GlAbilities& gl, D3DFORMAT format, D3DMULTISAMPLE_TYPE type, DWORD quality) {
  const FormatAbilities* abilities = gl.Find(format);
  if (abilities == nullptr) return 0;
  const std::vector<int>& counts = abilities->sampleCounts;
  if (type == D3DMULTISAMPLE_NONE) return quality == 0 ? 1 : 0;
  // Quality is an index into the list of counts, matching the levels reported by
  // CheckDeviceMultiSampleType. With counts 2, 4 and 8, quality 2 means 8 samples and quality 3 is
  // refused.
  if (type == D3DMULTISAMPLE_NONMASKABLE) return quality < counts.size() ? counts[quality] : 0;
  if (quality != 0) return 0;
  const int wanted = static_cast<int>(type);
  return std::find(counts.begin(), counts.end(), wanted) != counts.end() ? wanted : 0;
}

HRESULT ValidateSwapChain(const MachineInfo& machine, UINT adapter, const SwapChainDesc& desc) {
  const Adapter* found = machine.FindAdapter(adapter);
  if (found == nullptr || desc.window == nullptr) return D3DERR_INVALIDCALL;
  if (!IsBackBufferFormat(desc.format)) return D3DERR_INVALIDCALL;
  if (desc.width == 0 || desc.height == 0 || desc.width > machine.gl.maxRenderbufferSize ||
      desc.height > machine.gl.maxRenderbufferSize) {
    return D3DERR_INVALIDCALL;
  }
  if (SampleCountFor(machine.gl, desc.format, desc.multiSampleType, desc.multiSampleQuality) == 0) {
    return D3DERR_INVALIDCALL;
  }
  if (desc.autoDepthStencil) {
    const FormatAbilities* depth = machine.gl.Find(desc.depthStencilFormat);
    if (depth == nullptr || !depth->depthStencil) return D3DERR_INVALIDCALL;
    // The depth buffer is used together with the back buffer, so its own format must also support
    // the requested sample type and quality.
    if (SampleCountFor(machine.gl, desc.depthStencilFormat, desc.multiSampleType, desc.multiSampleQuality) == 0) {
      return D3DERR_INVALIDCALL;
    }
  }
  // Intervals the caps do not offer are refused, as Direct3D does.
  const UINT interval = desc.presentationInterval;
  // The default interval is accepted whatever the context offers. Immediate and one each need
  // their probed ability, and longer intervals such as two are refused.
  const bool intervalOffered = interval == D3DPRESENT_INTERVAL_DEFAULT ||
                               (interval == D3DPRESENT_INTERVAL_IMMEDIATE && machine.gl.swapImmediate) ||
                               (interval == D3DPRESENT_INTERVAL_ONE && machine.gl.swapOne);
  if (!intervalOffered) return D3DERR_INVALIDCALL;
  if (!desc.windowed) {
    // Full screen runs in one of the display's own modes.
    const D3DFORMAT display = DisplayFormatOf(desc.format);
    // Size and format must match a listed mode exactly, while a refresh rate of 0 accepts any
    // rate. A 1920x1080 request at 0 Hz passes if only a 60 Hz mode exists; at 75 Hz it fails.
    const bool listed = std::any_of(found->modes.begin(), found->modes.end(), [&](const D3DDISPLAYMODE& mode) {
      return mode.Format == display && mode.Width == desc.width && mode.Height == desc.height &&
             (desc.refreshRate == 0 || mode.RefreshRate == desc.refreshRate);
    });
    if (!listed) return D3DERR_INVALIDCALL;
  }
  return D3D_OK;
}

namespace {

// Mesa's software rasterizers name themselves so in GL_RENDERER.
bool IsSoftwareRenderer(const GlAbilities& gl) {
  return gl.renderer.rfind("llvmpipe", 0) == 0 || gl.renderer.rfind("softpipe", 0) == 0;
}

// The software device's answers; false where none can be had. Where the
// HAL is itself Mesa's software rasterizer, the device is the same driver
// and answers as the HAL did; elsewhere a context is made for the probe.
bool ProbeRefDevice(host::sdl::SdlHost& host, const GlAbilities& hal, GlAbilities& out) {
  if (!RefContext::SoftwareDeviceExists()) return false;
  if (IsSoftwareRenderer(hal)) {
    out = hal;
    return true;
  }
  std::shared_ptr<RefContext> context = RefContext::Open(host);
  if (context == nullptr) return false;
  ProbeCurrentContext(out);  // Open leaves the REF context current
  return true;
}

}  // namespace

bool KnownAbilities(host::sdl::SdlHost& host, DriverAbilities& out) {
  if (!host.MakeContextCurrent(host::kNoWindow)) return false;
  // A driver may start while devices of another draw in the context: the
  // probes bind and set what they use, as a user of their own.
  host.TakeContextState(NewContextUser());
  const std::string folder = host::sdl::GlCacheFolder();
  const GlIdentity identity = CurrentGlIdentity();
  if (!ReadAbilitiesFile(folder, identity, out)) {
    out = DriverAbilities{};
    ProbeCurrentContext(out.hal);
    out.refOffered = ProbeRefDevice(host, out.hal, out.ref);
    WriteAbilitiesFile(folder, identity, out);
  }
  ProbeSwapIntervals(host, out.hal);
  // REF presents through the host's windows too.
  out.ref.swapOne = out.hal.swapOne;
  out.ref.swapImmediate = out.hal.swapImmediate;
  return true;
}

std::shared_ptr<const MachineInfo> RefMachine(const MachineInfo& hal, const DriverAbilities& abilities) {
  if (!abilities.refOffered) return nullptr;
  auto ref = std::make_shared<MachineInfo>(hal);
  ref->deviceType = D3DDEVTYPE_REF;
  ref->gl = abilities.ref;
  return ref;
}

}  // namespace gl

// Null when the SDL host is not the current host or has no GL context.
std::unique_ptr<Driver> CreateGlDriver() {
  host::sdl::SdlHost* sdlHost = host::sdl::CurrentSdlHost();
  if (sdlHost == nullptr) return nullptr;
  gl::DriverAbilities abilities;
  if (!gl::KnownAbilities(*sdlHost, abilities)) {
    std::fprintf(stderr, "gl driver: the host has no OpenGL context\n");
    return nullptr;
  }
  gl::ForgetRequestedSwapInterval();
  auto machine = std::make_shared<gl::MachineInfo>();
  machine->host = sdlHost;
  machine->gl = abilities.hal;
  const int displays = sdlHost->DisplayCount();
  for (int index = 0; index < displays; ++index) {
    const host::DisplayInfo info = sdlHost->Display(index);
    gl::Adapter adapter;
    adapter.display = index;
    adapter.name = info.name;
    for (const host::DisplayMode& hostMode : info.modes) {
      const D3DDISPLAYMODE mode = gl::ToD3D(hostMode);
      if (mode.Format == D3DFMT_UNKNOWN || mode.Width == 0 || mode.Height == 0) continue;
      const bool known = std::any_of(adapter.modes.begin(), adapter.modes.end(),
                                     [&](const D3DDISPLAYMODE& other) { return gl::SameMode(other, mode); });
      if (!known) adapter.modes.push_back(mode);
    }
    machine->adapters.push_back(std::move(adapter));
  }
  return std::make_unique<gl::GlDriver>(machine, gl::RefMachine(*machine, abilities));
}

}  // namespace platform::d3d9
