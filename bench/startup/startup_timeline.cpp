// The shading demo's start, from main() to the first presented frame that
// shows the ball, as a timeline of what it pays for:
//   - the SDL windows it creates (the GL context's hidden anchor, the main
//     window) and the GL contexts (the host's, the reference rasterizer's);
//   - every swap before the first frame, with what it showed (white, the
//     loading message, the ball), read from the back buffer just before it;
//   - the framework's steps (Direct3DCreate9 and the catalogue, the
//     loading message, device creation, the scene's resources, the frame);
//   - the draws over half a millisecond, with their program: llvmpipe
//     compiles a program's machine code at its first draw (about 20 ms
//     each with an empty Mesa cache, whatever its size), not at the link.
// Each entry point is interposed here: the executable defines it, times it
// and forwards to the library's own (dlsym(RTLD_NEXT)). Run under X
// (scripts/xvfb-session) with SDL_VIDEODRIVER=x11 from the demo's folder;
// bench/startup/startup_vs_raw.sh does. Printed, never asserted.
#include <EGL/egl.h>
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/glcorearb.h>
#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

#include "demo/main.cpp"

namespace {

using Clock = std::chrono::steady_clock;
const Clock::time_point gStart = Clock::now();

double Now() { return std::chrono::duration<double, std::milli>(Clock::now() - gStart).count(); }

struct Entry {
  double begin;
  double end;
  std::string what;
};
std::vector<Entry> gTimeline;
bool gFirstFrameShown = false;

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// What the back buffer of `window` holds: white, mostly one colour (a
// message on a plain ground), or a picture.
std::string Classify(SDL_Window* window) {
  int width = 0;
  int height = 0;
  SDL_GL_GetDrawableSize(window, &width, &height);
  if (width <= 0 || height <= 0) return "empty";
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels.data());
  std::size_t white = 0;
  std::size_t coloured = 0;
  std::size_t dark = 0;
  for (std::uint32_t pixel : pixels) {
    pixel &= 0xFFFFFFu;
    if (pixel == 0xFFFFFFu) ++white;
    const int r = static_cast<int>(pixel >> 16) & 0xFF;
    const int g = static_cast<int>(pixel >> 8) & 0xFF;
    const int b = static_cast<int>(pixel) & 0xFF;
    if (std::abs(r - g) > 24 || std::abs(g - b) > 24) ++coloured;  // the ball and the tables are coloured
    if (r + g + b < 192) ++dark;                                    // text, or the ball's dark side
  }
  const double share = static_cast<double>(white) / static_cast<double>(pixels.size());
  const double count = static_cast<double>(pixels.size());
  const char* looks = coloured > pixels.size() / 10 ? "the scene"
                      : dark > 0 && share > 0.8  ? "text on white (the loading message)"
                      : share > 0.9              ? "white"
                                                 : "something else";
  char text[160];
  std::snprintf(text, sizeof text, "%s: %dx%d, %.0f%% white, %.2f%% dark, %.1f%% coloured", looks, width, height,
                share * 100.0, 100.0 * static_cast<double>(dark) / count, 100.0 * static_cast<double>(coloured) / count);
  return text;
}

}  // namespace

extern "C" {

SDL_Window* SDL_CreateWindow(const char* title, int x, int y, int w, int h, Uint32 flags) {
  static auto next = Next<SDL_Window* (*)(const char*, int, int, int, int, Uint32)>("SDL_CreateWindow");
  const double begin = Now();
  SDL_Window* window = next(title, x, y, w, h, flags);
  gTimeline.push_back({begin, Now(), std::string("SDL_CreateWindow \"") + title + "\" " + std::to_string(w) + "x" +
                                         std::to_string(h) + ((flags & SDL_WINDOW_HIDDEN) ? " hidden" : "")});
  return window;
}

SDL_GLContext SDL_GL_CreateContext(SDL_Window* window) {
  static auto next = Next<SDL_GLContext (*)(SDL_Window*)>("SDL_GL_CreateContext");
  const double begin = Now();
  SDL_GLContext context = next(window);
  gTimeline.push_back({begin, Now(), "SDL_GL_CreateContext (the host's)"});
  return context;
}

void SDL_GL_SwapWindow(SDL_Window* window) {
  static auto next = Next<void (*)(SDL_Window*)>("SDL_GL_SwapWindow");
  const double begin = Now();
  const std::string what = gFirstFrameShown ? std::string() : Classify(window);
  next(window);
  if (!gFirstFrameShown) gTimeline.push_back({begin, Now(), "swap: " + what});
}

void glLinkProgram(GLuint program) {
  static auto next = Next<void (*)(GLuint)>("glLinkProgram");
  const double begin = Now();
  next(program);
  if (!gFirstFrameShown) gTimeline.push_back({begin, Now(), "glLinkProgram " + std::to_string(program)});
}

void glCompileShader(GLuint shader) {
  static auto next = Next<void (*)(GLuint)>("glCompileShader");
  const double begin = Now();
  next(shader);
  if (!gFirstFrameShown) gTimeline.push_back({begin, Now(), "glCompileShader " + std::to_string(shader)});
}

// Draws: llvmpipe compiles a program's machine code for the state it is
// drawn with at its first draw, so a slow draw is a compilation. Only those
// over half a millisecond are kept, with the program that drew.
void KeepSlowDraw(double begin, const char* what) {
  const double end = Now();
  if (gFirstFrameShown || end - begin < 0.5) return;
  GLint program = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  gTimeline.push_back({begin, end, std::string(what) + " (program " + std::to_string(program) + ")"});
}

void glDrawArrays(GLenum mode, GLint first, GLsizei count) {
  static auto next = Next<void (*)(GLenum, GLint, GLsizei)>("glDrawArrays");
  const double begin = Now();
  next(mode, first, count);
  KeepSlowDraw(begin, "glDrawArrays");
}

void glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
  static auto next = Next<void (*)(GLenum, GLsizei, GLenum, const void*)>("glDrawElements");
  const double begin = Now();
  next(mode, count, type, indices);
  KeepSlowDraw(begin, "glDrawElements");
}

void glDrawElementsBaseVertex(GLenum mode, GLsizei count, GLenum type, const void* indices, GLint base) {
  static auto next = Next<void (*)(GLenum, GLsizei, GLenum, const void*, GLint)>("glDrawElementsBaseVertex");
  const double begin = Now();
  next(mode, count, type, indices, base);
  KeepSlowDraw(begin, "glDrawElementsBaseVertex");
}

void glBlitFramebuffer(GLint x0, GLint y0, GLint x1, GLint y1, GLint dx0, GLint dy0, GLint dx1, GLint dy1,
                       GLbitfield mask, GLenum filter) {
  static auto next =
      Next<void (*)(GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLbitfield, GLenum)>("glBlitFramebuffer");
  const double begin = Now();
  next(x0, y0, x1, y1, dx0, dy0, dx1, dy1, mask, filter);
  KeepSlowDraw(begin, "glBlitFramebuffer");
}

// Texture uploads: the host's window content, the tables, the font.
void glTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLint border,
                  GLenum format, GLenum type, const void* pixels) {
  static auto next = Next<void (*)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*)>(
      "glTexImage2D");
  const double begin = Now();
  next(target, level, internalFormat, width, height, border, format, type, pixels);
  if (!gFirstFrameShown && pixels != nullptr && width * height >= 64 * 64) {
    gTimeline.push_back({begin, Now(), "glTexImage2D " + std::to_string(width) + "x" + std::to_string(height)});
  }
}

void glTexSubImage2D(GLenum target, GLint level, GLint x, GLint y, GLsizei width, GLsizei height, GLenum format,
                     GLenum type, const void* pixels) {
  static auto next =
      Next<void (*)(GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, const void*)>("glTexSubImage2D");
  const double begin = Now();
  next(target, level, x, y, width, height, format, type, pixels);
  if (!gFirstFrameShown && width * height >= 64 * 64) {
    gTimeline.push_back({begin, Now(), "glTexSubImage2D " + std::to_string(width) + "x" + std::to_string(height)});
  }
}

// Fonts: fontconfig's set-up and the faces the menus and text open.
int FcInit() {
  static auto next = Next<int (*)()>("FcInit");
  const double begin = Now();
  const int result = next();
  gTimeline.push_back({begin, Now(), "FcInit (fontconfig)"});
  return result;
}

void* FcFontMatch(void* config, void* pattern, void* result) {
  static auto next = Next<void* (*)(void*, void*, void*)>("FcFontMatch");
  const double begin = Now();
  void* match = next(config, pattern, result);
  if (!gFirstFrameShown) gTimeline.push_back({begin, Now(), "FcFontMatch"});
  return match;
}

int FT_New_Face(void* library, const char* path, long index, void* face) {
  static auto next = Next<int (*)(void*, const char*, long, void*)>("FT_New_Face");
  const double begin = Now();
  const int result = next(library, path, index, face);
  if (!gFirstFrameShown) gTimeline.push_back({begin, Now(), std::string("FT_New_Face ") + path});
  return result;
}

EGLBoolean eglInitialize(EGLDisplay display, EGLint* major, EGLint* minor) {
  static auto next = Next<EGLBoolean (*)(EGLDisplay, EGLint*, EGLint*)>("eglInitialize");
  const double begin = Now();
  const EGLBoolean result = next(display, major, minor);
  gTimeline.push_back({begin, Now(), "eglInitialize"});
  return result;
}

EGLContext eglCreateContext(EGLDisplay display, EGLConfig config, EGLContext share, const EGLint* attributes) {
  static auto next = Next<EGLContext (*)(EGLDisplay, EGLConfig, EGLContext, const EGLint*)>("eglCreateContext");
  const double begin = Now();
  const EGLContext context = next(display, config, share, attributes);
  gTimeline.push_back({begin, Now(), "eglCreateContext (the reference rasterizer's)"});
  return context;
}

}  // extern "C"

namespace {

// The demo with its framework steps timed.
class TimedDemo : public ShadingDemo {
 public:
  HRESULT InitOnce() override { return Timed("InitOnce (the loading message)", [&] { return ShadingDemo::InitOnce(); }); }
  HRESULT CreateDeviceResources() override {
    createBegin = Now();
    return Timed("CreateDeviceResources (mesh, effect, font)", [&] { return ShadingDemo::CreateDeviceResources(); });
  }
  HRESULT RestoreDeviceResources() override {
    return Timed("RestoreDeviceResources (tables, states)", [&] { return ShadingDemo::RestoreDeviceResources(); });
  }
  template <typename Step>
  HRESULT Timed(const char* name, Step step) {
    const double begin = Now();
    const HRESULT result = step();
    gTimeline.push_back({begin, Now(), name});
    return result;
  }
  double createBegin = 0;
};

}  // namespace

int main() {
  pauseCount = 0;
  static TimedDemo app;
  double created = 0;
  if (FAILED(app.Create(GetModuleHandleA(nullptr)))) {
    std::fprintf(stderr, "the demo did not start\n");
    return 1;
  }
  created = Now();
  app.elapsedTime = 0.0f;
  app.UpdateFrame();
  app.DrawFrame();
  app.device->Present(nullptr, nullptr, nullptr, nullptr);
  gFirstFrameShown = true;
  const double firstFrame = Now();
  gTimeline.push_back({created, firstFrame, "the first frame (update, draw, present)"});

  std::sort(gTimeline.begin(), gTimeline.end(), [](const Entry& a, const Entry& b) { return a.begin < b.begin; });
  for (const Entry& entry : gTimeline) {
    std::printf("%8.1f %8.1f  %6.1f ms  %s\n", entry.begin, entry.end, entry.end - entry.begin, entry.what.c_str());
  }
  std::printf("startup_ms %.1f\n", firstFrame);
  SendMessageA(app.mainWindow, WM_CLOSE, 0, 0);
  return 0;
}
