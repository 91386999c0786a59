// The GL device: lifetime, swap chain, the display, Present, loss, Clear
// and the cursor. Resources are in gl_device_resources.cpp.
#include "platform/backends/sdl_gl/d3d/gl_device.h"

#include <algorithm>
#include <utility>


namespace platform::d3d9::gl {
namespace {

// The host applies one swap interval to every window; remember what was
// asked last so that a steady frame loop does not ask again.
int gRequestedInterval = -1;

int SwapIntervalFor(UINT presentationInterval) {
  switch (presentationInterval) {
    case D3DPRESENT_INTERVAL_IMMEDIATE: return 0;
    case D3DPRESENT_INTERVAL_TWO: return 2;
    case D3DPRESENT_INTERVAL_THREE: return 3;
    case D3DPRESENT_INTERVAL_FOUR: return 4;
    default: return 1;  // DEFAULT and ONE
  }
}

RECT Intersect(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

}  // namespace

void ForgetRequestedSwapInterval() { gRequestedInterval = -1; }

HRESULT CreateGlDevice(std::shared_ptr<const MachineInfo> machine, const DeviceDesc& desc,
                       std::unique_ptr<DeviceDriver>* device) {
  auto created = std::make_unique<GlDevice>(std::move(machine), desc);
  if (HRESULT result = created->Initialize(); FAILED(result)) return result;
  *device = std::move(created);
  return D3D_OK;
}

// ---------------------------------------------------------------------------
// Lifetime
// ---------------------------------------------------------------------------

GlDevice::GlDevice(std::shared_ptr<const MachineInfo> machine, const DeviceDesc& desc)
    : machine_(std::move(machine)),
      host_(*machine_->host),
      context_(machine_->refContext != nullptr ? MakeRefDeviceContext(host_, machine_->refContext)
                                               : MakeHostDeviceContext(host_)),
      windows_(*desc.windows),
      adapter_(desc.adapter),
      swapChain_(desc.swapChain) {
  hostWindow_ = windows_.HostWindow(swapChain_.window);
}

HRESULT GlDevice::Initialize() {
  if (hostWindow_ == host::kNoWindow || !MakeCurrent()) return D3DERR_INVALIDCALL;
  glGenFramebuffers(1, &targetFramebuffer_);
  glGenFramebuffers(1, &readFramebuffer_);
  glGenFramebuffers(1, &resolveFramebuffer_);
  CreateDrawObjects();
  if (HRESULT result = ApplyDisplay(swapChain_); FAILED(result)) return result;
  if (HRESULT result = BuildSwapChain(swapChain_); FAILED(result)) {
    LeaveFullscreen();
    return result;
  }
  ApplySwapInterval();
  return MakeCurrent() ? D3D_OK : D3DERR_DRIVERINTERNALERROR;
}

GlDevice::~GlDevice() {
  AbandonWindowFrame();
  if (cursorShown_) ShowCursor(false);
  LeaveFullscreen();
  if (!MakeCurrent()) return;  // the context went with the host
  for (auto& [id, texture] : textures_) Release(texture);
  for (auto& [id, surface] : colourSurfaces_) Release(surface);
  for (auto& [id, surface] : depthSurfaces_) Release(surface);
  for (auto& [id, buffer] : buffers_) Release(buffer);
  ReleaseDrawObjects();
  glDeleteFramebuffers(1, &targetFramebuffer_);
  glDeleteFramebuffers(1, &readFramebuffer_);
  glDeleteFramebuffers(1, &resolveFramebuffer_);
}

bool GlDevice::MakeCurrent() {
  if (!context_->MakeCurrent(hostWindow_)) return false;
  // The host's composition or another device may have used the context
  // since this device last did: what they changed is sent again.
  glState_.Forget(context_->TakeState(contextUser_));
  return true;
}

// ---------------------------------------------------------------------------
// Swap chain and display
// ---------------------------------------------------------------------------

HRESULT GlDevice::ApplyDisplay(const SwapChainDesc& next) {
  if (next.windowed) {
    LeaveFullscreen();
    return D3D_OK;
  }
  const host::DisplayMode mode{static_cast<int>(next.width), static_cast<int>(next.height),
                               static_cast<int>(next.refreshRate), DepthForFormat(next.format)};
  if (!host_.SetWindowFullscreen(hostWindow_, true, &mode)) {
    // The host may have covered the display at another mode: undo it.
    if (!fullscreen_) host_.SetWindowFullscreen(hostWindow_, false, nullptr);
    windows_.AdoptHostBounds(next.window, fullscreen_);
    MakeCurrent();
    return D3DERR_NOTAVAILABLE;
  }
  fullscreen_ = true;
  windows_.AdoptHostBounds(next.window, true);
  MakeCurrent();  // the host and the front's messages may have bound another context
  return D3D_OK;
}

void GlDevice::LeaveFullscreen() {
  if (!fullscreen_) return;
  fullscreen_ = false;
  host_.SetWindowFullscreen(hostWindow_, false, nullptr);
  windows_.AdoptHostBounds(swapChain_.window, false);
  MakeCurrent();
}

HRESULT GlDevice::BuildSwapChain(const SwapChainDesc& desc) {
  const GlFormat* colour = FindGlFormat(desc.format);
  const int samples = SampleCountFor(machine_->gl, desc.format, desc.multiSampleType, desc.multiSampleQuality);
  if (colour == nullptr || samples == 0) return D3DERR_INVALIDCALL;
  SwapChainSurfaces surfaces;
  if (HRESULT result = MakeColourSurface(*colour, desc.width, desc.height, samples, true, &surfaces.backBuffer);
      FAILED(result)) {
    return result;
  }
  if (desc.autoDepthStencil) {
    const GlFormat* depth = FindGlFormat(desc.depthStencilFormat);
    const HRESULT result = depth != nullptr
                               ? MakeDepthSurface(*depth, desc.width, desc.height, samples, &surfaces.depthStencil)
                               : D3DERR_INVALIDCALL;
    if (FAILED(result)) {
      DestroyResource(surfaces.backBuffer);
      return result;
    }
  }
  surfaces_ = surfaces;
  colourTarget_ = surfaces.backBuffer;
  colourTargetLevel_ = 0;
  depthTarget_ = surfaces.depthStencil;
  targetsChanged_ = true;
  viewport_ = D3DVIEWPORT9{0, 0, desc.width, desc.height, 0.0f, 1.0f};
  draw_.SetDefaults(desc.width, desc.height, desc.autoDepthStencil);
  bumpEnvChanged_ = true;
  ++streamBindingsSerial_;  // no streams bound any more
  uniformChanges_.ChangedAll();
  samplerDirty_.fill(true);  // the sampler states are the defaults again
  glState_.Forget();
  // A new back buffer starts black, both textures of it, its depth buffer
  // far and stencil 0; its first frame decides afresh where it is drawn.
  windowFrame_ = WindowFrame{true, false, {}};
  Clear(0, nullptr, D3DCLEAR_TARGET | (desc.autoDepthStencil ? D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL : 0u),
        0xFF000000u, 1.0f, 0);
  GlColourSurface& backBuffer = *FindColourSurface(surfaces.backBuffer);
  std::swap(backBuffer.texture, backBuffer.spareTexture);
  targetsChanged_ = true;
  Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
  std::swap(backBuffer.texture, backBuffer.spareTexture);
  targetsChanged_ = true;
  windowFrame_ = presentedFrame_ = WindowFrame{};
  return D3D_OK;
}

void GlDevice::DestroySwapChain() {
  AbandonWindowFrame();
  DestroyResource(surfaces_.backBuffer);
  DestroyResource(surfaces_.depthStencil);
  surfaces_ = SwapChainSurfaces{};
}

HRESULT GlDevice::Reset(const SwapChainDesc& desc) {
  if (HRESULT result = ValidateSwapChain(*machine_, adapter_, desc); FAILED(result)) return result;
  if (!desc.windowed && CannotHoldDisplay()) return D3DERR_DEVICELOST;
  if (!MakeCurrent()) return D3DERR_DRIVERINTERNALERROR;
  const host::WindowId window = windows_.HostWindow(desc.window);
  if (window == host::kNoWindow) return D3DERR_INVALIDCALL;
  if (window != hostWindow_) {
    LeaveFullscreen();
    hostWindow_ = window;
  }
  DestroySwapChain();
  HRESULT result = ApplyDisplay(desc);
  if (SUCCEEDED(result)) result = BuildSwapChain(desc);
  if (FAILED(result)) return result;
  swapChain_ = desc;
  lost_ = false;
  ApplySwapInterval();
  return MakeCurrent() ? D3D_OK : D3DERR_DRIVERINTERNALERROR;
}

// Before the first frame, not at a present: the host binds its context to
// another window for it, and on X a window's buffer loses a frame drawn
// into it when the context moves away.
void GlDevice::ApplySwapInterval() {
  const int interval = SwapIntervalFor(swapChain_.presentationInterval);
  if (interval == gRequestedInterval) return;
  gRequestedInterval = interval;
  host_.SetSwapInterval(interval);  // refused intervals were never offered in the caps
}

// ---------------------------------------------------------------------------
// Loss
// ---------------------------------------------------------------------------

bool GlDevice::CannotHoldDisplay() const { return windows_.CannotHoldDisplay(swapChain_.window); }

// Latched on the front's word, when the window is minimised or the
// application deactivates, not only when a Present happens to see it: a
// paused program presents nothing. While lost the desktop has its own mode
// back (the window leaves full screen); Reset takes the full-screen mode
// again.
void GlDevice::FocusLost() {
  if (!fullscreen_ || lost_) return;
  lost_ = true;
  // Where nothing can minimise the window (no window manager) a focus
  // loss leaves it over the display until the focus comes back, and it must
  // go on showing its last frame there. The host covered the display at the
  // desktop mode, so there is no mode to give back; leaving full screen
  // would put the window at its windowed bounds and back, and a bare X
  // server shows black where the frame was. The program's own minimise
  // still gives the display back.
  if (!windows_.Minimized(swapChain_.window) && !host_.CanMinimizeWindow(hostWindow_)) return;
  // The window keeps its full-screen bounds, as the focus window keeps them
  // on the platform: restored, it has the size its swap chain was made for,
  // and the program's Reset (on seeing the loss) takes the mode again. At
  // its windowed bounds the restore would be a resize, whose Reset of a
  // device still lost fails. Given while the window is still full screen,
  // the bounds are those it leaves full screen at: one change, not a
  // resize to the windowed bounds and back, whose echoes the window system
  // may not all send (a stale one would swallow a later resize).
  const host::Rect covered = host_.GetWindowBounds(hostWindow_);
  fullscreen_ = false;
  host_.SetWindowBounds(hostWindow_, covered);
  host_.SetWindowFullscreen(hostWindow_, false, nullptr);
  windows_.AdoptHostBounds(swapChain_.window, false);
  MakeCurrent();
}

HRESULT GlDevice::CooperativeLevel() {
  if (!lost_ && fullscreen_ && CannotHoldDisplay()) lost_ = true;
  if (!lost_) return D3D_OK;
  return CannotHoldDisplay() ? D3DERR_DEVICELOST : D3DERR_DEVICENOTRESET;
}

// ---------------------------------------------------------------------------
// Present
// ---------------------------------------------------------------------------

HRESULT GlDevice::Present(const RECT* source, const RECT* dest, HWND destOverride) {
  // Only whole-buffer presents: the program never asks for rectangles.
  if (source != nullptr || dest != nullptr) return D3DERR_INVALIDCALL;
  if (CooperativeLevel() != D3D_OK) return D3DERR_DEVICELOST;
  const host::WindowId window = destOverride != nullptr ? windows_.HostWindow(destOverride) : hostWindow_;
  GlColourSurface* backBuffer = FindColourSurface(surfaces_.backBuffer);
  if (window == host::kNoWindow || backBuffer == nullptr) return D3DERR_INVALIDCALL;
  ApplySwapInterval();  // before MakeCurrent: the host binds its own context for it
  if (!MakeCurrent()) return D3DERR_INVALIDCALL;
  if (windowFrame_.decided && windowFrame_.inWindow) {
    // Drawn where it is shown: the host adds the menu strip and swaps.
    presentedFrame_ = windowFrame_;
    windowFrame_ = WindowFrame{};
    context_->LeaveState(contextUser_, glState_.shadow.ItemsNotAtReset());
    context_->PresentInWindow(hostWindow_);
    return MakeCurrent() ? D3D_OK : D3DERR_INVALIDCALL;
  }
  presentedFrame_ = windowFrame_;
  windowFrame_ = WindowFrame{};
  const GLuint texture = ResolvedTexture(*backBuffer);
  context_->LeaveState(contextUser_, glState_.shadow.ItemsNotAtReset());
  context_->Present(window, texture, static_cast<int>(backBuffer->width), static_cast<int>(backBuffer->height));
  if (!MakeCurrent()) return D3DERR_INVALIDCALL;  // and forgets what the composition changed
  FlipBackBuffer(*backBuffer);
  return D3D_OK;
}

void GlDevice::FlipBackBuffer(GlColourSurface& backBuffer) {
  // The program cannot rely on what a back buffer holds after a present
  // (the swap effects it uses discard or flip), so the frame before last
  // is as good a start as any.
  std::swap(backBuffer.texture, backBuffer.spareTexture);
  context_->ReleaseFrame(backBuffer.texture);  // shown elsewhere through an override window
  if (colourTarget_ != surfaces_.backBuffer || backBuffer.renderbuffer != 0) return;
  if (targetsChanged_) return;  // attached at the next draw or clear anyway
  // Same format and size: the framebuffer stays complete, so the texture
  // is swapped in without asking GL again.
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, targetFramebuffer_);
  glState_.drawFramebuffer = targetFramebuffer_;
  glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, backBuffer.texture,
                         static_cast<GLint>(colourTargetLevel_));
}

HRESULT GlDevice::DisplayMode(D3DDISPLAYMODE* mode) {
  if (mode == nullptr) return D3DERR_INVALIDCALL;
  if (fullscreen_) {
    *mode = D3DDISPLAYMODE{swapChain_.width, swapChain_.height, swapChain_.refreshRate,
                           DisplayFormatOf(swapChain_.format)};
    return D3D_OK;
  }
  return machine_->DesktopMode(adapter_, *mode) ? D3D_OK : D3DERR_INVALIDCALL;
}

UINT GlDevice::AvailableTextureMemory() {
  // GL does not tell; textures live in system memory on a software
  // rasterizer, so half the machine's memory (under 2 GiB) is the answer.
  const unsigned long long halfMemory = static_cast<unsigned long long>(std::max(SDL_GetSystemRAM(), 0)) / 2;
  return static_cast<UINT>(std::min<unsigned long long>(halfMemory, 2047) * 1024 * 1024);
}

// ---------------------------------------------------------------------------
// Clear
// ---------------------------------------------------------------------------

HRESULT GlDevice::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) {
  if (!MakeCurrent()) return D3DERR_DRIVERINTERNALERROR;
  glState_.renderStatesSent = false;  // masks and scissor
  UINT width = 0;
  UINT height = 0;
  if (!BindTargets(width, height)) return D3DERR_INVALIDCALL;
  GLbitfield mask = 0;
  if ((flags & D3DCLEAR_TARGET) != 0 && colourTarget_ != kNoResource) mask |= GL_COLOR_BUFFER_BIT;
  if (depthTarget_ != kNoResource) {
    if ((flags & D3DCLEAR_ZBUFFER) != 0) mask |= GL_DEPTH_BUFFER_BIT;
    if ((flags & D3DCLEAR_STENCIL) != 0) mask |= GL_STENCIL_BUFFER_BIT;
  }
  if (mask == 0) return D3D_OK;

  // Clear writes whatever the masks and tests of the draw state say.
  GlStateShadow& gl = glState_.shadow;
  gl.Switch(GlSwitch::RasterizerDiscard, false);
  if (mask & GL_COLOR_BUFFER_BIT) gl.ColourMask(true, true, true, true);
  if (mask & GL_DEPTH_BUFFER_BIT) gl.DepthMask(true);
  if (mask & GL_STENCIL_BUFFER_BIT) gl.StencilMask(0xFFFFFFFFu);
  // A program clears with the same values every frame: sent only when they change.
  if (mask & GL_COLOR_BUFFER_BIT) {
    gl.ClearColour({float((color >> 16) & 0xFF) / 255.0f, float((color >> 8) & 0xFF) / 255.0f,
                    float(color & 0xFF) / 255.0f, TargetAlphaIsOne() ? 1.0f : float(color >> 24) / 255.0f});
  }
  if (mask & GL_DEPTH_BUFFER_BIT) gl.ClearDepth(std::clamp(z, 0.0f, 1.0f));
  if (mask & GL_STENCIL_BUFFER_BIT) gl.ClearStencil(static_cast<GLint>(stencil));

  // Direct3D 9 clears the viewport, or the given rectangles within it
  // (TargetRect: in the target's GL rows).
  const RECT target{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
  const RECT viewport = Intersect(
      target, RECT{static_cast<LONG>(viewport_.X), static_cast<LONG>(viewport_.Y),
                   static_cast<LONG>(viewport_.X + viewport_.Width), static_cast<LONG>(viewport_.Y + viewport_.Height)});
  auto clearArea = [&](const RECT& area) {
    if (area.right <= area.left || area.bottom <= area.top) return;
    // A clear of the whole target without scissor is the rasterizer's
    // fast path (llvmpipe marks its tiles instead of writing them).
    const bool whole = area.left == 0 && area.top == 0 && area.right == target.right && area.bottom == target.bottom;
    if (whole) {
      gl.Switch(GlSwitch::ScissorTest, false);
    } else {
      const RECT rows = TargetRect(area, height);
      gl.Switch(GlSwitch::ScissorTest, true);
      gl.Scissor(rows.left, rows.top, rows.right - rows.left, rows.bottom - rows.top);
    }
    glClear(mask);
  };
  if (count == 0 || rects == nullptr) {
    clearArea(viewport);
  } else {
    for (DWORD i = 0; i < count; ++i) clearArea(Intersect(viewport, RECT{rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2}));
  }
  return D3D_OK;
}

// ---------------------------------------------------------------------------
// Cursor
// ---------------------------------------------------------------------------

HRESULT GlDevice::SetCursorImage(const CursorImage& image) {
  if (image.width == 0 || image.height == 0 || image.pixels.size() != std::size_t(image.width) * image.height ||
      image.hotX >= image.width || image.hotY >= image.height) {
    return D3DERR_INVALIDCALL;
  }
  cursor_.width = static_cast<int>(image.width);
  cursor_.height = static_cast<int>(image.height);
  cursor_.hotX = static_cast<int>(image.hotX);
  cursor_.hotY = static_cast<int>(image.hotY);
  cursor_.pixels = image.pixels;
  if (cursorShown_) host_.SetCursorImage(&cursor_);
  return D3D_OK;
}

void GlDevice::ShowCursor(bool show) {
  cursorShown_ = show;
  if (show) {
    host_.SetCursorImage(cursor_.pixels.empty() ? nullptr : &cursor_);
    host_.SetCursorVisible(true);
  } else {
    // The window's own cursor takes over again.
    host_.SetCursorImage(nullptr);
  }
}

void GlDevice::SetCursorPosition(int x, int y, DWORD) {
  // Screen coordinates in a window, client coordinates full screen.
  if (fullscreen_) {
    const host::Rect bounds = host_.GetWindowBounds(hostWindow_);
    x += bounds.x;
    y += bounds.y;
  }
  int currentX = 0;
  int currentY = 0;
  host_.GetCursorPos(currentX, currentY);
  // Warping to where the pointer already is would only echo a move event.
  if (currentX != x || currentY != y) host_.SetCursorPos(x, y);
}

}  // namespace platform::d3d9::gl
