/*
 * Turns the present parameters a program passes in into a swap chain description, or refuses them.
 * The checks run from cheap tests on the fields alone to questions put to the driver, with the
 * missing sizes and formats filled into local variables in between. The parameters and the
 * description are written only after the last check, so a failed call leaves both as they were.
 */
#include "platform/d3d9/present_params.h"

#include "platform/d3d9/format_info.h"
#include "platform/d3d9/window_link.h"

namespace platform::d3d9 {
namespace {

bool WindowedInterval(UINT interval) {
  return interval == D3DPRESENT_INTERVAL_DEFAULT || interval == D3DPRESENT_INTERVAL_ONE ||
         interval == D3DPRESENT_INTERVAL_IMMEDIATE;
}

bool FullScreenInterval(UINT interval) {
  return WindowedInterval(interval) || interval == D3DPRESENT_INTERVAL_TWO ||
         interval == D3DPRESENT_INTERVAL_THREE || interval == D3DPRESENT_INTERVAL_FOUR;
}

// A refresh rate of 0 matches any rate. A mode the driver fails to describe is skipped and does
// not end the search.
bool AdapterHasMode(Driver& driver, UINT adapter, D3DFORMAT format, UINT width, UINT height, UINT refresh) {
  const UINT count = driver.AdapterModeCount(adapter, format);
  for (UINT i = 0; i < count; ++i) {
    D3DDISPLAYMODE mode{};
    if (FAILED(driver.EnumAdapterMode(adapter, format, i, &mode))) continue;
    if (mode.Width == width && mode.Height == height && (refresh == 0 || mode.RefreshRate == refresh)) return true;
  }
  return false;
}

}  // namespace

HRESULT ResolvePresentParameters(Driver& driver, UINT adapter, D3DDEVTYPE type, HWND focusWindow,
                                 D3DPRESENT_PARAMETERS& pp, SwapChainDesc* out) {
  if (pp.BackBufferCount > 1) return D3DERR_INVALIDCALL;  // one back buffer on this platform
  if (pp.SwapEffect < D3DSWAPEFFECT_DISCARD || pp.SwapEffect > D3DSWAPEFFECT_COPY) return D3DERR_INVALIDCALL;
  if (pp.MultiSampleType > D3DMULTISAMPLE_16_SAMPLES) return D3DERR_INVALIDCALL;
  // Multisampling is accepted only together with the DISCARD swap effect.
  if (pp.MultiSampleType != D3DMULTISAMPLE_NONE && pp.SwapEffect != D3DSWAPEFFECT_DISCARD)
    return D3DERR_INVALIDCALL;
  // A focus window that is given must be live even when hDeviceWindow is the one presented to.
  if (focusWindow != nullptr && !IsLiveWindow(focusWindow)) return D3DERR_INVALIDCALL;
  HWND window = pp.hDeviceWindow != nullptr ? pp.hDeviceWindow : focusWindow;
  if (!IsLiveWindow(window)) return D3DERR_INVALIDCALL;

  D3DFORMAT backBufferFormat = pp.BackBufferFormat;
  D3DFORMAT adapterFormat = D3DFMT_UNKNOWN;
  UINT width = pp.BackBufferWidth;
  UINT height = pp.BackBufferHeight;
  if (pp.Windowed) {
    // Windowed mode runs at the desktop's refresh rate, so a requested rate is an error, as are
    // intervals of two or more.
    if (pp.FullScreen_RefreshRateInHz != 0 || !WindowedInterval(pp.PresentationInterval))
      return D3DERR_INVALIDCALL;
    D3DDISPLAYMODE desktop{};
    if (FAILED(driver.AdapterDisplayMode(adapter, &desktop))) return D3DERR_NOTAVAILABLE;
    adapterFormat = desktop.Format;
    if (backBufferFormat == D3DFMT_UNKNOWN) backBufferFormat = desktop.Format;
    // Each dimension is filled in by itself: with width 640 and height 0, only the height comes
    // from the client area.
    if (width == 0 || height == 0) {
      UINT clientWidth = 0;
      UINT clientHeight = 0;
      ClientSize(window, &clientWidth, &clientHeight);
      // A window without a client area still gets a 1x1 back buffer.
      if (width == 0) width = clientWidth > 0 ? clientWidth : 1;
      if (height == 0) height = clientHeight > 0 ? clientHeight : 1;
    }
  } else {
    // Full screen has no desktop or client size to fall back on, so the program must name size and
    // format itself.
    if (width == 0 || height == 0 || backBufferFormat == D3DFMT_UNKNOWN ||
        !FullScreenInterval(pp.PresentationInterval))
      return D3DERR_INVALIDCALL;
    // Modes are listed by display format, which has no alpha: an A8R8G8B8 back buffer is looked up
    // among the X8R8G8B8 modes.
    adapterFormat = DisplayFormatFor(backBufferFormat);
    if (!AdapterHasMode(driver, adapter, adapterFormat, width, height, pp.FullScreen_RefreshRateInHz))
      return D3DERR_INVALIDCALL;
  }
  // Tested after defaults are filled in, so a format taken from the desktop must pass as well.
  const FormatInfo* format = FindFormat(backBufferFormat);
  if (format == nullptr || format->kind != FormatKind::Color) return D3DERR_INVALIDCALL;
  if (FAILED(driver.CheckDeviceType(adapter, type, adapterFormat, backBufferFormat, pp.Windowed)))
    return D3DERR_INVALIDCALL;
  // The depth format has to be a known depth format, usable as a depth surface on this adapter,
  // and compatible with the back buffer.
  if (pp.EnableAutoDepthStencil) {
    const FormatInfo* depth = FindFormat(pp.AutoDepthStencilFormat);
    if (depth == nullptr || depth->kind != FormatKind::Depth) return D3DERR_INVALIDCALL;
    if (FAILED(driver.CheckDeviceFormat(adapter, type, adapterFormat, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                        pp.AutoDepthStencilFormat)) ||
        FAILED(driver.CheckDepthStencilMatch(adapter, type, adapterFormat, backBufferFormat,
                                             pp.AutoDepthStencilFormat)))
      return D3DERR_INVALIDCALL;
  }
  if (pp.MultiSampleType != D3DMULTISAMPLE_NONE) {
    // The driver reports how many quality levels exist, and valid ones count from 0: with 2
    // levels, qualities 0 and 1 pass. A count left at 0 refuses all.
    DWORD levels = 0;
    if (FAILED(driver.CheckDeviceMultiSampleType(adapter, type, backBufferFormat, pp.Windowed, pp.MultiSampleType,
                                                 &levels)) ||
        pp.MultiSampleQuality >= levels)
      return D3DERR_INVALIDCALL;
  }

  // Nothing can fail from here on.
  if (pp.BackBufferCount == 0) pp.BackBufferCount = 1;
  pp.BackBufferWidth = width;
  pp.BackBufferHeight = height;
  pp.BackBufferFormat = backBufferFormat;

  out->window = window;
  out->width = width;
  out->height = height;
  out->format = backBufferFormat;
  out->multiSampleType = pp.MultiSampleType;
  out->multiSampleQuality = pp.MultiSampleQuality;
  out->windowed = pp.Windowed != FALSE;
  out->autoDepthStencil = pp.EnableAutoDepthStencil != FALSE;
  // The program's depth format was checked only if the automatic surface was asked for, so
  // otherwise it is not passed on.
  out->depthStencilFormat = pp.EnableAutoDepthStencil ? pp.AutoDepthStencilFormat : D3DFMT_UNKNOWN;
  out->refreshRate = pp.Windowed ? 0 : pp.FullScreen_RefreshRateInHz;
  out->presentationInterval = pp.PresentationInterval;
  return D3D_OK;
}

}  // namespace platform::d3d9
