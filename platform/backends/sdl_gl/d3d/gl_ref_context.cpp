/*
 * Opens a surfaceless GL context on EGL's software device and passes the thread's current context
 * between it and the host. Open returns a context that is already current. MakeCurrent registers
 * Release with the host, which calls it to take the thread back; current_ records which side holds
 * it. TakeState and Touch let several users share the context's state without each resetting all
 * of it.
 */
#include "platform/backends/sdl_gl/d3d/gl_ref_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <array>
#include <cstring>

#include "platform/backends/sdl_gl/sdl_host.h"

namespace platform::d3d9::gl {
namespace {

// Matches whole words only, since one extension name can begin another. Looking for
// "EGL_EXT_device" in "EGL_EXT_device_base EGL_EXT_device", the first hit is followed by '_' and
// is passed over; the second ends the list and counts.
bool HasWord(const char* list, const char* word) {
  // eglQueryString gives null where EGL has no client extensions to report.
  if (list == nullptr) return false;
  const std::size_t length = std::strlen(word);
  for (const char* at = std::strstr(list, word); at != nullptr; at = std::strstr(at + 1, word)) {
    const bool starts = at == list || at[-1] == ' ';
    const bool ends = at[length] == '\0' || at[length] == ' ';
    if (starts && ends) return true;
  }
  return false;
}

EGLDeviceEXT FindSoftwareDevice() {
  if (!HasWord(eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS), "EGL_EXT_device_enumeration")) return nullptr;
  auto queryDevices = reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(eglGetProcAddress("eglQueryDevicesEXT"));
  auto queryString = reinterpret_cast<PFNEGLQUERYDEVICESTRINGEXTPROC>(eglGetProcAddress("eglQueryDeviceStringEXT"));
  if (queryDevices == nullptr || queryString == nullptr) return nullptr;
  std::array<EGLDeviceEXT, 16> devices{};
  EGLint count = 0;
  if (queryDevices(static_cast<EGLint>(devices.size()), devices.data(), &count) != EGL_TRUE) return nullptr;
  // EGL writes at most the 16 devices asked for, so count stays within the array.
  for (EGLint index = 0; index < count; ++index) {
    if (HasWord(queryString(devices[index], EGL_EXTENSIONS), "EGL_MESA_device_software")) return devices[index];
  }
  return nullptr;
}

}  // namespace

std::shared_ptr<RefContext> RefContext::Open(host::sdl::SdlHost& host) {
  EGLDeviceEXT device = FindSoftwareDevice();
  if (device == nullptr) return nullptr;
  if (!HasWord(eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS), "EGL_EXT_platform_device")) return nullptr;
  auto platformDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (platformDisplay == nullptr) return nullptr;
  EGLDisplay display = platformDisplay(EGL_PLATFORM_DEVICE_EXT, device, nullptr);
  EGLint major = 0;
  EGLint minor = 0;
  // Initialising a display that is already initialised is harmless, so a later Open can come
  // through here again.
  if (display == EGL_NO_DISPLAY || eglInitialize(display, &major, &minor) != EGL_TRUE) return nullptr;
  const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
  // Framebuffer objects only: no surface, hence no config either.
  if (!HasWord(extensions, "EGL_KHR_surfaceless_context") || !HasWord(extensions, "EGL_KHR_no_config_context") ||
      eglBindAPI(EGL_OPENGL_API) != EGL_TRUE) {
    return nullptr;
  }
  const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                               EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
  // Makes a context of the API bound above; without that call EGL would default to OpenGL ES.
  EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
  if (context == EGL_NO_CONTEXT) return nullptr;
  std::shared_ptr<RefContext> opened(new RefContext(host, display, context));
  // On failure the shared pointer's destructor destroys the context.
  if (!opened->MakeCurrent()) return nullptr;
  return opened;
}

bool RefContext::SoftwareDeviceExists() { return FindSoftwareDevice() != nullptr; }

RefContext::RefContext(host::sdl::SdlHost& host, void* display, void* context)
    : host_(host), display_(display), context_(context) {}

RefContext::~RefContext() {
  // Through the host, so that it knows its context is free to bind again.
  if (current_) host_.MakeContextCurrent(host::kNoWindow);
  // The display stays initialised: EGL hands every driver the same display
  // for the device, and terminating it would take the others' contexts.
  eglDestroyContext(display_, context_);
}

bool RefContext::MakeCurrent() {
  if (current_) return true;
  host_.YieldContext([this] { Release(); });
  // Stays false on failure, so a later call tries again.
  current_ = eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_) == EGL_TRUE;
  if (!current_) host_.MakeContextCurrent(host::kNoWindow);  // the host must not call back into nothing
  return current_;
}

// Example: user 7 comes first and gets kGlAll; after Touch(4) it gets 4, and if it asks again at
// once, 0. User 8 then gets kGlAll, as does 7 when it returns. User 0 gets kGlAll every time.
std::uint32_t RefContext::TakeState(std::uint64_t user) {
  const std::uint32_t changed = user != 0 && user == stateUser_ ? touched_ : std::uint32_t{host::sdl::kGlAll};
  stateUser_ = user;
  touched_ = 0;
  return changed;
}

// Only unbinds: the context and its objects live on for the next MakeCurrent.
void RefContext::Release() {
  if (!current_) return;
  eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  current_ = false;
}

}  // namespace platform::d3d9::gl
