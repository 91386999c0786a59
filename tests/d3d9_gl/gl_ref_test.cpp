// The reference device type: offered exactly where EGL enumerates Mesa's
// software device, rendering there and presenting through the host.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <dlfcn.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <vector>

#include "gl_device_fixture.h"
#include "platform/backends/sdl_gl/d3d/gl_formats.h"

// Every EGL context made in this process through EGL's own entry point,
// counted and handed on. The driver's reference context is made this way;
// SDL reaches EGL through pointers of its own and is not counted.
namespace {
int eglContextsMade = 0;
}  // namespace

extern "C" EGLContext eglCreateContext(EGLDisplay display, EGLConfig config, EGLContext share,
                                       const EGLint* attributes) {
  using Create = EGLContext (*)(EGLDisplay, EGLConfig, EGLContext, const EGLint*);
  static const auto next = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "eglCreateContext"));
  ++eglContextsMade;
  return next(display, config, share, attributes);
}

namespace gl_test {
namespace {

// Asked of EGL here, not of the driver, so that the driver's answer is
// checked against the machine.
bool MachineHasSoftwareDevice() {
  auto queryDevices = reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(eglGetProcAddress("eglQueryDevicesEXT"));
  auto queryString = reinterpret_cast<PFNEGLQUERYDEVICESTRINGEXTPROC>(eglGetProcAddress("eglQueryDeviceStringEXT"));
  if (queryDevices == nullptr || queryString == nullptr) return false;
  std::array<EGLDeviceEXT, 16> devices{};
  EGLint count = 0;
  if (queryDevices(static_cast<EGLint>(devices.size()), devices.data(), &count) != EGL_TRUE) return false;
  for (EGLint index = 0; index < count; ++index) {
    const char* extensions = queryString(devices[index], EGL_EXTENSIONS);
    if (extensions != nullptr && std::strstr(extensions, "EGL_MESA_device_software") != nullptr) return true;
  }
  return false;
}

class GlRefTest : public GlDeviceTest {
 protected:
  void SetUp() override {
    GlDeviceTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    D3DCAPS9 caps{};
    if (direct3d_->GetDeviceCaps(0, D3DDEVTYPE_REF, &caps) != D3D_OK) GTEST_SKIP() << "REF is not offered here";
  }
};

constexpr std::uint32_t kRefColour = 0x404080;

}  // namespace

TEST_F(GlDeviceTest, RefIsOfferedExactlyWhereASoftwareDeviceExists) {
  D3DCAPS9 ref{};
  const HRESULT result = direct3d_->GetDeviceCaps(0, D3DDEVTYPE_REF, &ref);
  const HRESULT typeCheck = direct3d_->CheckDeviceType(0, D3DDEVTYPE_REF, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, TRUE);
  if (!MachineHasSoftwareDevice()) {
    EXPECT_EQ(result, D3DERR_NOTAVAILABLE);
    EXPECT_EQ(typeCheck, D3DERR_NOTAVAILABLE);
    return;
  }
  ASSERT_EQ(result, D3D_OK);
  EXPECT_EQ(ref.DeviceType, D3DDEVTYPE_REF);
  EXPECT_EQ(ref.AdapterOrdinal, 0u);
  EXPECT_GT(ref.MaxTextureWidth, 0u);
  EXPECT_EQ(ref.VertexShaderVersion, D3DVS_VERSION(3, 0));
  EXPECT_EQ(typeCheck, D3D_OK);
  // The format answers come from the REF context's own probe.
  EXPECT_EQ(direct3d_->CheckDeviceFormat(0, D3DDEVTYPE_REF, D3DFMT_X8R8G8B8, D3DUSAGE_RENDERTARGET,
                                         D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8),
            D3D_OK);
  EXPECT_EQ(direct3d_->CheckDepthStencilMatch(0, D3DDEVTYPE_REF, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_D24S8),
            D3D_OK);
  EXPECT_EQ(direct3d_->CheckDeviceFormat(0, D3DDEVTYPE_REF, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE,
                                         static_cast<D3DFORMAT>(0x12345)),
            D3DERR_NOTAVAILABLE);
}

TEST_F(GlRefTest, ClearAndPresentShowInTheClientAreaThroughResetAndRelease) {
  ASSERT_EQ(CreateDevice(WindowedParams(), D3DDEVTYPE_REF), D3D_OK);
  D3DDEVICE_CREATION_PARAMETERS creation{};
  ASSERT_EQ(device_->GetCreationParameters(&creation), D3D_OK);
  EXPECT_EQ(creation.DeviceType, D3DDEVTYPE_REF);

  ClearAndPresent(kRefColour);
  Shown shown = ReadWindow();
  ASSERT_GT(shown.clientTop, 0) << "the window has a menu strip";
  EXPECT_EQ(shown.Client(0, 0), kRefColour);
  EXPECT_EQ(shown.Client(kClientSize - 1, kClientSize - 1), kRefColour);
  EXPECT_NE(shown.At(0, shown.clientTop - 1), kRefColour) << "the menu strip stays the window system's";

  // The window system repaints between frames (the host binds its own
  // context for it); the device's next frame still reaches the window,
  // top rows on top.
  SetWindowTextA(window_, "ref device");
  InvalidateRect(window_, nullptr, TRUE);
  UpdateWindow(window_);
  PumpMessages();
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00FF0000, 1.0f, 0), D3D_OK);
  const D3DRECT top{0, 0, kClientSize, kClientSize / 4};
  ASSERT_EQ(device_->Clear(1, &top, D3DCLEAR_TARGET, 0x0000FF00, 1.0f, 0), D3D_OK);
  ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  shown = ReadWindow();
  EXPECT_EQ(shown.Client(5, 5), 0x00FF00u);
  EXPECT_EQ(shown.Client(5, kClientSize - 5), 0xFF0000u);

  D3DPRESENT_PARAMETERS params = WindowedParams(64, 32);
  ASSERT_EQ(device_->Reset(&params), D3D_OK);
  ClearAndPresent(0x000000FF);
  shown = ReadWindow();
  EXPECT_EQ(shown.Client(0, 0), 0x0000FFu);
  EXPECT_EQ(shown.Client(kClientSize - 1, kClientSize - 1), 0x0000FFu);

  // Release takes the device's frames away; the window keeps the last one.
  EXPECT_EQ(device_->Release(), 0u);
  device_ = nullptr;
  EXPECT_EQ(ReadWindow().Client(kClientSize / 2, kClientSize / 2), 0x0000FFu);

  // The HAL works on as before beside what REF left behind.
  ASSERT_EQ(CreateDevice(WindowedParams()), D3D_OK);
  ClearAndPresent(0x00808000);
  EXPECT_EQ(ReadWindow().Client(7, 7), 0x808000u);
}

// A program on the HAL never pays for the reference rasterizer's context:
// with the abilities known from an earlier start, Direct3DCreate9 and every
// question about REF make none; the first REF device opens it, and it draws.
TEST_F(GlRefTest, TheReferenceContextOpensWithTheFirstRefDeviceOnly) {
  char pattern[] = "/tmp/gl_ref_test.XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  ::setenv("PLATFORM_GL_CACHE", pattern, 1);
  IDirect3D9* first = Direct3DCreate9(D3D_SDK_VERSION);  // learns the abilities
  ASSERT_NE(first, nullptr);
  first->Release();

  const int before = eglContextsMade;
  direct3d_->Release();
  direct3d_ = Direct3DCreate9(D3D_SDK_VERSION);
  ::setenv("PLATFORM_GL_CACHE", "none", 1);
  std::filesystem::remove_all(pattern);
  ASSERT_NE(direct3d_, nullptr);
  D3DCAPS9 caps{};
  EXPECT_EQ(direct3d_->GetDeviceCaps(0, D3DDEVTYPE_REF, &caps), D3D_OK);
  EXPECT_EQ(caps.DeviceType, D3DDEVTYPE_REF);
  EXPECT_EQ(direct3d_->CheckDeviceType(0, D3DDEVTYPE_REF, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, TRUE), D3D_OK);
  EXPECT_EQ(direct3d_->CheckDepthStencilMatch(0, D3DDEVTYPE_REF, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_D24S8),
            D3D_OK);
  ASSERT_EQ(CreateDevice(WindowedParams()), D3D_OK);
  ClearAndPresent(0x00808000);
  EXPECT_EQ(device_->Release(), 0u);
  device_ = nullptr;
  EXPECT_EQ(eglContextsMade, before) << "no REF context before a REF device";

  ASSERT_EQ(CreateDevice(WindowedParams(), D3DDEVTYPE_REF), D3D_OK);
  EXPECT_EQ(eglContextsMade, before + 1);
  ClearAndPresent(kRefColour);
  EXPECT_EQ(ReadWindow().Client(7, 7), kRefColour);
  // A second REF device shares the first one's context.
  EXPECT_EQ(device_->Release(), 0u);
  device_ = nullptr;
  ASSERT_EQ(CreateDevice(WindowedParams(), D3DDEVTYPE_REF), D3D_OK);
  EXPECT_EQ(eglContextsMade, before + 1);
  ClearAndPresent(0x000000FF);
  EXPECT_EQ(ReadWindow().Client(7, 7), 0x0000FFu);
}

// Where the HAL is Mesa's software rasterizer, a start that finds no
// abilities file describes REF without a context either.
TEST_F(GlRefTest, OnTheSoftwareRasterizerNoStartOpensAReferenceContext) {
  D3DADAPTER_IDENTIFIER9 identifier{};
  ASSERT_EQ(direct3d_->GetAdapterIdentifier(0, 0, &identifier), D3D_OK);
  if (std::strncmp(identifier.Description, "llvmpipe", 8) != 0) GTEST_SKIP() << "the HAL is not llvmpipe";
  const int before = eglContextsMade;
  IDirect3D9* other = Direct3DCreate9(D3D_SDK_VERSION);  // PLATFORM_GL_CACHE=none: nothing known
  ASSERT_NE(other, nullptr);
  D3DCAPS9 caps{};
  EXPECT_EQ(other->GetDeviceCaps(0, D3DDEVTYPE_REF, &caps), D3D_OK);
  other->Release();
  EXPECT_EQ(eglContextsMade, before);
}

// What REF answers before its context exists (a description) is what it
// answers once the first REF device has opened and probed it.
TEST_F(GlRefTest, TheAnswersBeforeTheFirstRefDeviceAreTheContextsOwn) {
  auto answers = [&] {
    std::vector<HRESULT> results;
    D3DCAPS9 caps{};
    results.push_back(direct3d_->GetDeviceCaps(0, D3DDEVTYPE_REF, &caps));
    const auto* bytes = reinterpret_cast<const unsigned char*>(&caps);
    results.insert(results.end(), bytes, bytes + sizeof caps);
    for (const auto* format = platform::d3d9::gl::GlFormatsBegin(); format != platform::d3d9::gl::GlFormatsEnd();
         ++format) {
      for (DWORD usage : {DWORD{0}, DWORD{D3DUSAGE_RENDERTARGET}, DWORD{D3DUSAGE_DEPTHSTENCIL}}) {
        for (D3DRESOURCETYPE type : {D3DRTYPE_TEXTURE, D3DRTYPE_SURFACE}) {
          results.push_back(
              direct3d_->CheckDeviceFormat(0, D3DDEVTYPE_REF, D3DFMT_X8R8G8B8, usage, type, format->d3d));
        }
      }
      for (D3DMULTISAMPLE_TYPE type : {D3DMULTISAMPLE_2_SAMPLES, D3DMULTISAMPLE_4_SAMPLES, D3DMULTISAMPLE_8_SAMPLES,
                                       D3DMULTISAMPLE_NONMASKABLE}) {
        DWORD levels = 0;
        results.push_back(direct3d_->CheckDeviceMultiSampleType(0, D3DDEVTYPE_REF, format->d3d, TRUE, type, &levels));
        results.push_back(static_cast<HRESULT>(levels));
      }
    }
    return results;
  };
  const std::vector<HRESULT> described = answers();
  ASSERT_EQ(CreateDevice(WindowedParams(), D3DDEVTYPE_REF), D3D_OK);
  EXPECT_EQ(answers(), described);
}

TEST_F(GlRefTest, AnotherDirect3DObjectComingAndGoingLeavesTheDeviceWorking) {
  ASSERT_EQ(CreateDevice(WindowedParams(), D3DDEVTYPE_REF), D3D_OK);
  ClearAndPresent(0x00FF0000);
  // Both Direct3D objects open the software device's one EGL display.
  IDirect3D9* other = Direct3DCreate9(D3D_SDK_VERSION);
  ASSERT_NE(other, nullptr);
  D3DCAPS9 caps{};
  EXPECT_EQ(other->GetDeviceCaps(0, D3DDEVTYPE_REF, &caps), D3D_OK);
  other->Release();
  ClearAndPresent(kRefColour);
  EXPECT_EQ(ReadWindow().Client(7, 7), kRefColour);
}

}  // namespace gl_test
