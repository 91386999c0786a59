// Composition of one window's two layers with the host's GL context.
//
// Each window has two layers: its content pixels (menu strip + client area,
// uploaded whenever the front changes them) and the last device frame. The
// frame is the driver's own back-buffer texture, shown where it is, with no
// copy per present; only when the driver is about to draw into or delete a
// texture that a window still shows does the window take a copy of its own
// (KeepDeviceFrame), so that it can be composed again on expose or resize.
// Composing draws at most two textured quads with one cached program;
// nothing is allocated per frame.
#pragma once

#include "platform/backends/host.h"
#include "platform/backends/sdl_gl/gl_context_state.h"

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/glcorearb.h>

#include <array>
#include <cmath>
#include <cstdint>

namespace platform::host::sdl {

struct WindowLayers {
  GLuint contentTexture = 0;
  int contentWidth = 0;
  int contentHeight = 0;
  int menuStripHeight = 0;
  bool clientFromPixels = true;  // until the first present the pixels are all there is
  GLuint frameTexture = 0;  // the driver's texture, or frameCopy once kept
  int frameWidth = 0;
  int frameHeight = 0;
  // The client area of the window's framebuffer holds the device frame
  // itself, drawn there by the driver: composing draws only the strip.
  bool frameInWindow = false;
  GLuint frameCopy = 0;  // the window's own texture, made on the first keep
  int copyWidth = 0;
  int copyHeight = 0;
};

class Compositor {
 public:
  // Builds the program and the objects it needs; the context must be
  // current. False (with a line on stderr) when the GL cannot do it.
  bool Initialize();
  // Frees every object of `layers` and of the compositor itself.
  void ReleaseLayers(WindowLayers& layers);
  void Shutdown();

  // Uploads the content pixels; only the strip rows while the client area
  // shows the device frame and the size is unchanged, since no other row
  // of the pixels is on screen then.
  void UploadContent(WindowLayers& layers, const PixelView& content, int menuStripHeight, bool clientFromPixels);
  // The layers show `texture` (the driver's) from now on.
  void ShowDeviceFrame(WindowLayers& layers, GLuint texture, int width, int height);
  // The layers show a frame the driver drew into the window itself.
  void ShowWindowFrame(WindowLayers& layers);
  // When the layers show the driver's `texture`, copies it into their own
  // texture (reallocated only when the size changes) and shows that.
  void KeepDeviceFrame(WindowLayers& layers, GLuint texture);
  // Draws the layers into the default framebuffer of the current window,
  // over the area `width` x `height` whose lowest GL row is `bottom`.
  // `stripPixels`: the strip's height in framebuffer pixels.
  void Compose(const WindowLayers& layers, int width, int height, int bottom, int stripPixels);

  // The parts of the context's state (GlContextPart) the calls above
  // changed since the last take. Each records what it sets, where it sets
  // it, so that a device sharing the context sends again exactly those.
  // The next reset sets again only `itemsNotAtReset` (GlResetItem bits):
  // the context's user vouches for the rest. Any reset after it, or a
  // forget, sets all of them again.
  void AssumeResetItemsExcept(std::uint32_t itemsNotAtReset) { resetItemsToSet_ = itemsNotAtReset; }
  void ForgetResetItems() { resetItemsToSet_ = kGlResetAllItems; }

  std::uint32_t TakeTouchedParts() {
    const std::uint32_t parts = touched_;
    touched_ = 0;
    return parts;
  }

 private:
  void ResetState(GLuint drawFramebuffer);
  void DrawQuad(GLuint texture, GLuint sampler, const float screen[4], const float tex[4]);

  GLuint program_ = 0;
  GLuint vertexArray_ = 0;
  GLuint readFramebuffer_ = 0;
  GLuint drawFramebuffer_ = 0;
  // Samplers override whatever filters the driver gave its textures. A
  // frame that maps one to one onto the window is read with nearest
  // filtering: the same pixels as linear at texel centres, at less cost.
  GLuint nearestSampler_ = 0;
  GLuint linearSampler_ = 0;
  bool clipControl_ = false;  // GL can set the clip origin, which the driver may have turned
  GLint screenRectLocation_ = -1;
  GLint texRectLocation_ = -1;
  // The rectangles the program holds; NaN until the first draw.
  std::array<float, 4> screenRectSent_{std::nanf(""), 0, 0, 0};
  std::array<float, 4> texRectSent_{std::nanf(""), 0, 0, 0};
  std::uint32_t touched_ = 0;
  std::uint32_t resetItemsToSet_ = kGlResetAllItems;
};

}  // namespace platform::host::sdl
