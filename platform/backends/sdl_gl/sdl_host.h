// The SDL2 host as the OpenGL Direct3D driver sees it.
//
// The host owns one OpenGL context (core profile 3.3 or later) for the whole
// process. It is created with the first window on a hidden anchor window of
// its own, so it outlives every program window, and it is made current on
// whichever window is being drawn or composed. Any host call may leave it
// current on another window (events recompose windows, for one): call
// MakeContextCurrent before GL work rather than assume the last binding.
//
// Composition: a window shows two layers. The menu strip (the top
// menuStripHeight rows) always comes from the front's content pixels; the
// client area below comes either from those pixels or from the last device
// frame handed to PresentDeviceFrame, as the front last said.
//
// A new window is first swapped with the program's own drawing: its own
// parts (UpdateWindowOwnParts), its showing and its exposes are held until
// the program draws in it (UpdateWindowContent, a present) or the host is
// next asked for events, whichever comes first.
//
// A device frame drawn straight into the window's client area (the fast
// path) is not recomposed from a texture: on X the window's back buffer
// loses its pixels whenever the one context moves to another window (Mesa's
// software winsys, measured), so an expose or a strip change asks the
// program to paint again instead (PresentWindowFrame). Windows are created
// with a 24-bit depth and 8-bit stencil buffer for such frames.
//
// Full screen: where the display cannot switch to the mode asked for (Xvfb
// offers only its own size) the window still covers the display at the
// desktop mode and SetWindowFullscreen returns false. On an X server without
// a window manager the host covers the display with a borderless window
// itself, since nobody would act on SDL's request.
//
// Events: changes the front asked for are not reported back, nor are a
// window manager's placement of a window it maps and the sizes it gives a
// window being maximised or restored (for half a second after). A window
// held full screen is never reported moved or resized: one that the window
// manager (or another program) takes out of full screen is put back, as a
// full-screen window cannot be resized on the platform. Whether a window
// shown again is maximised comes from the window manager's own state
// (_NET_WM_STATE), which SDL's events do not tell right; under full screen a
// maximised window stays maximised, and leaving full screen maximises it
// again. Leaving full screen, a window that the manager frames late (a
// busy one) is put back where it was asked to be. Suspend and Resume are
// never reported: SDL has no such events on a Linux desktop.
//
// Start-up: the host opens only on a display a person sees, or on an
// invisible SDL driver named outright in SDL_VIDEODRIVER; SDL's own
// fall-back to a driver that draws to nothing is refused. With an X display
// (XWayland included) it runs on X11; in a Wayland session without one on
// SDL's Wayland driver, once the compositor has shown it offers what that
// driver needs (sdl_wayland.h). On the offscreen driver nobody can answer a modal window
// (CanAskTheUser is false).
//
// Wayland (SDL's Wayland driver): the compositor places windows and never
// tells where, nor that one was minimised; a minimised window getting the
// keyboard again is reported restored. Full screen covers the output at
// its own size whatever mode is asked for (one SDL lists), and a device
// frame of another size is stretched over it. Popups are borderless
// toplevels (sdl_wayland.h tells why SDL's own are not used).
//
// Ending: a lost X connection or Wayland display ends the process at once
// (status 1, one line on standard error); SIGTERM and SIGINT are reported as Quit and end the
// process after a grace period if the program does not (sdl_end_signals.h).
//
// Offscreen (SDL_VIDEODRIVER=offscreen): each window's EGL surface is made
// as large as the display and never resized; the window is drawn in its
// top-left corner, which DrawableSize and ReadComposedPixels describe.
//
// GL state: composing binds draw framebuffer 0 (and, while it keeps a copy
// of a device frame, read and draw framebuffers of its own), its own
// program, vertex array, textures and samplers on unit 0 and pixel unpack
// buffer 0; sets the viewport, scissor box, colour mask, fill mode and
// unpack alignment; and turns off blending, depth, stencil, scissor,
// culling, rasterizer discard and sRGB writes, and sets the clip origin back
// to GL_LOWER_LEFT where GL has clip control (the driver turns it for frames
// drawn into a window). It restores none of it; instead it records which
// parts of the state it changed (gl_context_state.h), and a device asks
// with TakeContextState before it relies on what it last set.
#pragma once

#include "platform/backends/host.h"
#include "platform/backends/sdl_gl/gl_context_state.h"

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/glcorearb.h>
#include <SDL.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace platform::host {

// Null (with one line on stderr) when SDL video cannot start here or would
// show nothing to anybody without being asked to.
std::unique_ptr<Host> CreateSdlHost();

namespace sdl {

class SdlHost : public Host {
 public:
  // The SDL window behind a host window; null for an unknown id.
  virtual SDL_Window* NativeWindow(WindowId window) = 0;
  // Makes the host's context current on `window` (kNoWindow: on the hidden
  // anchor, for work that draws on no window). Creates the context when
  // there is none yet. False when there is no context or the id is unknown.
  virtual bool MakeContextCurrent(WindowId window) = 0;
  // Releases the host's context from this thread so that the driver can
  // make a context of its own current (with libglvnd a thread may not hold
  // a GLX and an EGL context at once). Before the host next makes its
  // context current, from whatever call, it runs `takeBack`, which must
  // release the driver's context.
  virtual void YieldContext(std::function<void()> takeBack) = 0;
  // Size of the window's default framebuffer in pixels.
  virtual bool DrawableSize(WindowId window, int& width, int& height) = 0;
  // 0: presents never wait for a vertical blank. 1: at most one present
  // per blank of the display, through the window system's swap control
  // where it grants it, else by holding each PresentDeviceFrame until the
  // next blank period at the display's refresh rate (60 Hz when the mode
  // gives none). Greater n: only with swap control. Applied to each window
  // the next time it swaps. False when the interval cannot be honoured.
  virtual bool SetSwapInterval(int interval) = 0;
  // Shows `texture` (GL_TEXTURE_2D, rows stored top row first, `width` x
  // `height`) stretched over the client area of `window`, the menu strip
  // above it from the content pixels, and swaps. The host goes on showing
  // this very texture when it composes the window again without the
  // program (expose, resize), so it must stay as it is until the driver
  // calls ReleaseDeviceFrame.
  virtual void PresentDeviceFrame(WindowId window, GLuint texture, int width, int height) = 0;
  // The part of `window`'s default framebuffer under the menu strip, where
  // a device may draw its frame straight into the window (GL rows: the
  // area's lowest line is `bottom`). False for an unknown window.
  virtual bool ClientArea(WindowId window, int& bottom, int& width, int& height) = 0;
  // The driver drew its frame straight into the client area of `window`:
  // draws the menu strip above it and swaps. The host keeps no copy of such
  // a frame: when the window must be shown again (expose, resize, a changed
  // strip) and its buffer may not hold the frame any more, it reports the
  // window exposed so that the program paints (WM_PAINT) and presents.
  virtual void PresentWindowFrame(WindowId window) = 0;
  // The driver has begun a frame in `window`'s own framebuffer that it has
  // not presented yet. On X a window's buffer does not keep what was drawn
  // into it once the context is bound elsewhere, so before the context
  // next leaves the window (for another window, the anchor, or a driver's
  // own context) the host runs `keep` once, with the context still on the
  // window, and the driver moves the frame somewhere safe. A present of the
  // window, another call, or an empty `keep` forgets the one before.
  virtual void KeepWindowFrame(WindowId window, std::function<void()> keep) = 0;
  // The driver is about to draw into, resize or delete `texture`: every
  // window still showing it takes a copy of its own first. Costs nothing
  // when no window shows it.
  virtual void ReleaseDeviceFrame(GLuint texture) = 0;
  // Who last set GL state in the host's context. Each user other than the
  // host (a device) has an id of its own, never 0, and takes the state
  // before its GL work: the answer is the parts (GlContextPart bits) that
  // changed since `user` last took it, by the host's own drawing, or kGlAll
  // when another user took it in between or the context is new to `user`.
  virtual std::uint32_t TakeContextState(std::uint64_t user) = 0;
  // `user`, the last to take the state, hands the context back to the
  // host's composition with no GL work before it: of the state the
  // composition wants known (GlResetItem), only `itemsNotAtReset` may
  // differ, and only those are set again. Ignored from anyone else; every
  // take makes the composition set all of them again.
  virtual void LeaveContextState(std::uint64_t user, std::uint32_t itemsNotAtReset) = 0;
  // Composes `window` into its default framebuffer without swapping and
  // reads it back: 0xAARRGGBB, rows top-down, alpha 0xFF. For tests. On X,
  // a device frame drawn into the window is read from the server instead
  // (its buffer need not hold it after the swap).
  virtual bool ReadComposedPixels(WindowId window, std::vector<std::uint32_t>& pixels, int& width,
                                  int& height) = 0;
};

// The current host when it is the SDL host, else null.
SdlHost* CurrentSdlHost();

}  // namespace sdl
}  // namespace platform::host
