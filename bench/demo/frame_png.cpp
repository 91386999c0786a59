/*
 * Reads the back buffer as RGBA bytes and writes them as an opaque PNG, turning the picture over
 * with a negative stride instead of a second buffer.
 */
#include "frame_png.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <vector>

namespace bench_demo {

bool WriteFrontBufferPng(const char* path, int width, int height) {
  if (width <= 0 || height <= 0) return false;
  std::vector<unsigned char> pixels(std::size_t(width) * std::size_t(height) * 4);
  glFinish();
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  if (glGetError() != GL_NO_ERROR) return false;
  for (std::size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;  // the window shows no alpha
  // GL's rows run bottom-up; a PNG's top-down.
  const int stride = width * 4;
  // Starts at the last row in memory, the picture's top: at width 2 and height 3 that is byte 16,
  // and a stride of -8 steps back to byte 0.
  return stbi_write_png(path, width, height, 4, pixels.data() + std::size_t(height - 1) * std::size_t(stride),
                        -stride) != 0;
}

}  // namespace bench_demo
