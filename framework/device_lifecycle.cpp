// Device creation with the fall-back to the reference rasterizer, the
// presentation parameters, reset after loss or resize, and release.

#include <cstdio>
#include <initializer_list>

#include "framework/debug_trace.h"
#include "framework/device_stats_text.h"
#include "framework/render_app.h"
#include "framework/window_placement.h"
#include "framework/text_cut.h"
#include "helpers/device_cursor.h"
#include "helpers/frame_timer.h"
#include "helpers/media_search.h"
#include "settings/value_names.h"

namespace {

// The platform's "file not found" result, which like MediaMissing means the
// reference rasterizer would fail just the same.
constexpr HRESULT kFileNotFound = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);

const char* DeviceTypeShortName(D3DDEVTYPE type) {
  switch (type) {
    case D3DDEVTYPE_HAL: return "HAL";
    case D3DDEVTYPE_REF: return "REF";
    case D3DDEVTYPE_SW: return "SW";
    default: return "";
  }
}

// First match wins: a pure device also carries the hardware bit.
const char* VertexProcessingSuffix(DWORD flags, bool hal) {
  if ((flags & D3DCREATE_HARDWARE_VERTEXPROCESSING) && (flags & D3DCREATE_PUREDEVICE))
    return hal ? " (pure hw vp)" : " (simulated pure hw vp)";
  if (flags & D3DCREATE_HARDWARE_VERTEXPROCESSING) return hal ? " (hw vp)" : " (simulated hw vp)";
  if (flags & D3DCREATE_MIXED_VERTEXPROCESSING) return hal ? " (mixed vp)" : " (simulated mixed vp)";
  if (flags & D3DCREATE_SOFTWARE_VERTEXPROCESSING) return " (sw vp)";
  return "";
}

}  // namespace

void BuildDeviceStatsText(char (&text)[90], D3DDEVTYPE type, DWORD flags, const AdapterRecord* adapter) {
  const bool hal = type == D3DDEVTYPE_HAL;
  text[0] = '\0';
  AppendCut(text, sizeof(text), DeviceTypeShortName(type));
  AppendCut(text, sizeof(text), VertexProcessingSuffix(flags, hal));
  if (hal) {
    AppendCut(text, sizeof(text), ": ");
    char szDescription[512];
    BoundedCopy(szDescription, adapter->identifier.Description, 512);
    AppendCut(text, sizeof(text), szDescription);
  }
}

// What a new or reset swap chain needs from the framework: the back-buffer
// description, the device cursor in full screen and the cursor clip.
static void AdoptSwapChain(RenderApp& app) {
  IDirect3DSurface9* pBackBuffer = nullptr;
  if (SUCCEEDED(app.device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &pBackBuffer))) {
    pBackBuffer->GetDesc(&app.backBufferDesc);
    pBackBuffer->Release();
  }
  if (app.showCursorFullScreen && !app.windowed) {
    HCURSOR cursor = reinterpret_cast<HCURSOR>(GetClassLongPtrA(app.mainWindow, GCLP_HCURSOR));
    ApplyDeviceCursor(app.device, cursor, true);
    app.device->ShowCursor(TRUE);
  }
  if (app.clipCursorFullScreen) {
    if (app.windowed) {
      ClipCursor(nullptr);
    } else {
      RECT rcWindow;
      GetWindowRect(app.mainWindow, &rcWindow);
      ClipCursor(&rcWindow);
    }
  }
}

// The vertex processing a device was created with, read back from its
// creation flags: a reset keeps the device's own, whatever the half that is
// current now says.
static const char* CreatedVertexProcessingName(DWORD behaviorFlags) {
  for (auto type : {VertexProcessingType::SOFTWARE_VP, VertexProcessingType::MIXED_VP,
                    VertexProcessingType::HARDWARE_VP, VertexProcessingType::PURE_HARDWARE_VP})
    if (RenderApp::BehaviorFlagsFor(type) == behaviorFlags) return VertexProcessingName(type);
  return "(unknown)";
}

// One line per device made or reset: what the device was created with and
// what it presents now.
static void TraceDevice(const RenderApp& app, const char* event) {
  if (!DebugTraceEnabled()) return;
  const D3DPRESENT_PARAMETERS& pp = app.presentParams;
  char line[1024];
  std::snprintf(line, sizeof(line),
                "%s: type=%s; windowed=%d; size=%ux%u; adapterFormat=%s; backBuffer=%s; depth=%s; "
                "multisample=%s/%lu; vertexProcessing=%s; interval=%s; adapter=%s\n",
                event, DeviceTypeName(app.settings.CurrentDevice()->deviceType), pp.Windowed, pp.BackBufferWidth,
                pp.BackBufferHeight, FormatName(app.settings.CurrentDisplayMode().Format, true),
                FormatName(pp.BackBufferFormat, true),
                pp.EnableAutoDepthStencil ? FormatName(pp.AutoDepthStencilFormat, true) : "(not used)",
                MultisampleTypeName(pp.MultiSampleType), static_cast<unsigned long>(pp.MultiSampleQuality),
                CreatedVertexProcessingName(app.behaviorFlags),
                PresentIntervalName(pp.PresentationInterval), app.settings.CurrentAdapter()->identifier.Description);
  OutputDebugStringA(line);
}

HRESULT RenderApp::OpenDevice() {
  AdapterRecord* adapter = settings.CurrentAdapter();
  DeviceRecord* deviceRecord = settings.CurrentDevice();

  windowed = settings.windowed;
  AdjustWindowForDeviceChange();
  FillPresentParams();

  // The boxes below run a modal loop in which the user may close the
  // window; the close path then has released the Direct3D object.
  if (deviceRecord->caps.PrimitiveMiscCaps & D3DPMISCCAPS_NULLREFERENCE) {
    ReportError(AppError::ReferenceDeviceIsNull, ErrorKind::Notice);
    if (ProgramClosed()) return E_ABORT;
  }

  const DWORD flags = BehaviorFlagsFor(settings.CurrentVertexProcessing());

  HRESULT hr = direct3d->CreateDevice(settings.CurrentAdapterOrdinal(), deviceRecord->deviceType, focusWindow,
                                      flags, &presentParams, &device);
  if (SUCCEEDED(hr)) {
    if (windowed) PlaceWindow(mainWindow, windowBounds);

    device->GetDeviceCaps(&deviceCaps);
    behaviorFlags = flags;
    BuildDeviceStatsText(deviceStatsText, deviceRecord->deviceType, flags, adapter);

    AdoptSwapChain(*this);

    hr = CreateDeviceResources();
    if (FAILED(hr)) {
      DestroyDeviceResources();
    } else {
      resourcesCreated = true;
      hr = RestoreDeviceResources();
      if (SUCCEEDED(hr)) {
        resourcesRestored = true;
        TraceDevice(*this, "device opened");
        return S_OK;
      }
      ReleaseDeviceResources();
    }
    CloseDevice();
    // A leaked reference was reported as fatal and the close path has run:
    // there is no Direct3D object left to fall back on.
    if (ProgramClosed()) return E_ABORT;
  }

  const bool mayFallBack = hr != AppError::MediaMissing && hr != kFileNotFound &&
                           deviceRecord->deviceType == D3DDEVTYPE_HAL && PickWindowedSettings(false, true);
  if (!mayFallBack) return hr;

  windowed = true;
  AdjustWindowForDeviceChange();
  PlaceWindow(mainWindow, windowBounds);
  ReportError(hr, ErrorKind::ReferenceFallback);
  if (ProgramClosed()) return E_ABORT;
  return OpenDevice();
}

void RenderApp::FillPresentParams() {
  const DeviceCombo* combo = settings.CurrentCombo();
  const D3DDISPLAYMODE displayMode = settings.CurrentDisplayMode();

  if (windowed) {
    presentParams.BackBufferWidth = static_cast<UINT>(clientRect.right - clientRect.left);
    presentParams.BackBufferHeight = static_cast<UINT>(clientRect.bottom - clientRect.top);
  } else {
    presentParams.BackBufferWidth = displayMode.Width;
    presentParams.BackBufferHeight = displayMode.Height;
  }
  presentParams.BackBufferFormat = combo->backBufferFormat;
  presentParams.BackBufferCount = 1;
  presentParams.MultiSampleType = settings.CurrentMultisampleType();
  presentParams.MultiSampleQuality = settings.CurrentMultisampleQuality();
  presentParams.SwapEffect = D3DSWAPEFFECT_DISCARD;
  presentParams.hDeviceWindow = mainWindow;
  presentParams.Windowed = settings.windowed ? TRUE : FALSE;
  presentParams.EnableAutoDepthStencil = catalog.needsDepthBuffer ? TRUE : FALSE;
  if (catalog.needsDepthBuffer) presentParams.AutoDepthStencilFormat = settings.CurrentDepthFormat();
  presentParams.Flags = catalog.needsDepthBuffer ? D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL : 0;
  presentParams.FullScreen_RefreshRateInHz = windowed ? 0 : settings.fullscreenHalf.displayMode.RefreshRate;
  presentParams.PresentationInterval = settings.CurrentPresentInterval();
}

HRESULT RenderApp::ResetDevice() {
  if (resourcesRestored) {
    resourcesRestored = false;
    ReleaseDeviceResources();
  }

  HRESULT hr = device->Reset(&presentParams);
  if (FAILED(hr)) return hr;

  AdoptSwapChain(*this);

  hr = RestoreDeviceResources();
  if (FAILED(hr)) {
    ReleaseDeviceResources();
    return hr;
  }
  resourcesRestored = true;
  TraceDevice(*this, "device reset");

  // A still picture gets one update after the reset, with the clock held.
  if (!animating) {
    singleStep = true;
    FrameTimer(TimerCommand::Start);
    FrameTimer(TimerCommand::Stop);
  }
  return S_OK;
}

void RenderApp::CloseDevice() {
  if (device == nullptr) return;

  if (resourcesRestored) {
    resourcesRestored = false;
    ReleaseDeviceResources();
  }
  if (resourcesCreated) {
    resourcesCreated = false;
    DestroyDeviceResources();
  }

  // The field is cleared before the report: a fatal report closes the
  // window, and the close path comes back here while the box is handled.
  IDirect3DDevice9* released = device;
  device = nullptr;
  if (released->Release() > 0) ReportError(AppError::ObjectsStillReferenced, ErrorKind::Fatal);
}
