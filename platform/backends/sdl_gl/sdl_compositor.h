// Composition of one window's two layers with the host's GL context.
//
// Each window keeps two textures: its content pixels (menu strip + client
// area, uploaded whenever the front changes them) and a copy of the last
// device frame. Composing draws at most two textured quads with one cached
// program; nothing is allocated per frame.
#pragma once

#include "platform/backends/host.h"

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/glcorearb.h>

namespace platform::host::sdl {

struct WindowLayers {
  GLuint contentTexture = 0;
  int contentWidth = 0;
  int contentHeight = 0;
  int menuStripHeight = 0;
  bool clientFromPixels = true;  // until the first present the pixels are all there is
  GLuint frameTexture = 0;
  int frameWidth = 0;
  int frameHeight = 0;
};

class Compositor {
 public:
  // Builds the program and the objects it needs; the context must be
  // current. False (with a line on stderr) when the GL cannot do it.
  bool Initialize();
  // Frees every object of `layers` and of the compositor itself.
  void ReleaseLayers(WindowLayers& layers);
  void Shutdown();

  void UploadContent(WindowLayers& layers, const PixelView& content);
  // Copies `texture` into the layers' frame texture (reallocated only when
  // the size changes).
  void StoreDeviceFrame(WindowLayers& layers, GLuint texture, int width, int height);
  // Draws the layers into the default framebuffer of the current window,
  // over the area `width` x `height` whose lowest GL row is `bottom`.
  // `stripPixels`: the strip's height in framebuffer pixels.
  void Compose(const WindowLayers& layers, int width, int height, int bottom, int stripPixels);

 private:
  void ResetState(GLuint drawFramebuffer);
  void DrawQuad(GLuint texture, const float screen[4], const float tex[4]);

  GLuint program_ = 0;
  GLuint vertexArray_ = 0;
  GLuint readFramebuffer_ = 0;
  GLuint drawFramebuffer_ = 0;
  GLint screenRectLocation_ = -1;
  GLint texRectLocation_ = -1;
};

}  // namespace platform::host::sdl
