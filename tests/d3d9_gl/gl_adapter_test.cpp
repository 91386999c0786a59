// The GL driver's adapter answers on this machine's real GL and displays.
#include <algorithm>
#include <string>

// Must stand before the GL header, which declares functions such as glGetString only when this is
// defined and otherwise offers just their pointer types.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include "gl_device_fixture.h"

namespace gl_test {
namespace {

using GlAdapterTest = GlDeviceTest;

// Asks GL directly, so the adapter's description is compared with an independent answer.
// glGetString needs a current context, which is why one is made current first, without a window.
std::string HostRenderer() {
  auto* host = platform::host::sdl::CurrentSdlHost();
  host->MakeContextCurrent(platform::host::kNoWindow);
  return reinterpret_cast<const char*>(glGetString(GL_RENDERER));
}

TEST_F(GlAdapterTest, AdaptersAreTheHostDisplaysWithTheirModes) {
  auto* host = platform::host::sdl::CurrentSdlHost();
  // One adapter per display; the rest of this test looks at adapter 0 and therefore at display 0.
  ASSERT_EQ(direct3d_->GetAdapterCount(), static_cast<UINT>(host->DisplayCount()));

  D3DADAPTER_IDENTIFIER9 identifier{};
  ASSERT_EQ(direct3d_->GetAdapterIdentifier(0, 0, &identifier), D3D_OK);
  EXPECT_EQ(std::string(identifier.Description), HostRenderer() + " on Display 0");

  const platform::host::DisplayInfo display = host->Display(0);
  D3DDISPLAYMODE desktop{};
  ASSERT_EQ(direct3d_->GetAdapterDisplayMode(0, &desktop), D3D_OK);
  EXPECT_EQ(desktop.Format, D3DFMT_X8R8G8B8);  // a 24/32-bit desktop
  EXPECT_EQ(desktop.Width, static_cast<UINT>(display.desktop.width));
  EXPECT_EQ(desktop.Height, static_cast<UINT>(display.desktop.height));

  // Every listed mode carries the queried format, and the desktop is one of them.
  const UINT count = direct3d_->GetAdapterModeCount(0, D3DFMT_X8R8G8B8);
  ASSERT_GE(count, 1u);
  // Set by any mode of the desktop's width and height. Refresh rates are not compared.
  bool desktopListed = false;
  for (UINT i = 0; i < count; ++i) {
    D3DDISPLAYMODE mode{};
    ASSERT_EQ(direct3d_->EnumAdapterModes(0, D3DFMT_X8R8G8B8, i, &mode), D3D_OK);
    EXPECT_EQ(mode.Format, D3DFMT_X8R8G8B8);
    desktopListed |= mode.Width == desktop.Width && mode.Height == desktop.Height;
  }
  EXPECT_TRUE(desktopListed);
  // Valid indices run from 0 to count - 1, so count itself is the first that must be refused.
  D3DDISPLAYMODE beyond{};
  EXPECT_EQ(direct3d_->EnumAdapterModes(0, D3DFMT_X8R8G8B8, count, &beyond), D3DERR_INVALIDCALL);
  // A format without modes answers with a count of 0, as the call has no way to return an error
  // code.
  EXPECT_EQ(direct3d_->GetAdapterModeCount(0, D3DFMT_A2R10G10B10), 0u);
}

// The queries are made while the two arrays are initialised; the loops then compare the stored
// results.
TEST_F(GlAdapterTest, FormatChecksFollowWhatGlCanMake) {
  const D3DFORMAT desktop = D3DFMT_X8R8G8B8;
  struct Case {
    const char* what;
    HRESULT result;
  };
  const Case cases[] = {
      {"windowed A8R8G8B8 back buffer",
       direct3d_->CheckDeviceType(0, D3DDEVTYPE_HAL, desktop, D3DFMT_A8R8G8B8, TRUE)},
      {"windowed X8R8G8B8 back buffer",
       direct3d_->CheckDeviceType(0, D3DDEVTYPE_HAL, desktop, D3DFMT_X8R8G8B8, TRUE)},
      {"full-screen X8R8G8B8 back buffer",
       direct3d_->CheckDeviceType(0, D3DDEVTYPE_HAL, desktop, D3DFMT_X8R8G8B8, FALSE)},
      {"D24S8 depth", direct3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, desktop, D3DUSAGE_DEPTHSTENCIL,
                                                   D3DRTYPE_SURFACE, D3DFMT_D24S8)},
      {"D16 depth", direct3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, desktop, D3DUSAGE_DEPTHSTENCIL,
                                                 D3DRTYPE_SURFACE, D3DFMT_D16)},
      {"R16F render-target texture", direct3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, desktop, D3DUSAGE_RENDERTARGET,
                                                                  D3DRTYPE_TEXTURE, D3DFMT_R16F)},
      {"A4R4G4B4 texture",
       direct3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, desktop, 0, D3DRTYPE_TEXTURE, D3DFMT_A4R4G4B4)},
      {"D24S8 beside A8R8G8B8",
       direct3d_->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, desktop, D3DFMT_A8R8G8B8, D3DFMT_D24S8)},
  };
  // Covers back buffers, depth surfaces, a render-target texture, a plain texture and a colour and
  // depth pairing, each of which must be accepted outright.
  for (const Case& c : cases) EXPECT_EQ(c.result, D3D_OK) << c.what;

  // These are well-formed questions with the answer no, so the result must be D3DERR_NOTAVAILABLE
  // and not D3DERR_INVALIDCALL. Several differ from an accepted case in one argument: D24S8 is
  // accepted as a surface above and refused as a texture here.
  const Case refused[] = {
      {"windowed on a desktop format that is not the desktop's",
       direct3d_->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, D3DFMT_R5G6B5, TRUE)},
      {"full screen with a back buffer of another display format",
       direct3d_->CheckDeviceType(0, D3DDEVTYPE_HAL, desktop, D3DFMT_R5G6B5, FALSE)},
      {"D15S1 has no GL form", direct3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, desktop, D3DUSAGE_DEPTHSTENCIL,
                                                            D3DRTYPE_SURFACE, D3DFMT_D15S1)},
      {"depth textures", direct3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, desktop, D3DUSAGE_DEPTHSTENCIL,
                                                      D3DRTYPE_TEXTURE, D3DFMT_D24S8)},
      {"a colour format as depth", direct3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, desktop, D3DUSAGE_DEPTHSTENCIL,
                                                                D3DRTYPE_SURFACE, D3DFMT_A8R8G8B8)},
      {"compressed render target", direct3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, desktop, D3DUSAGE_RENDERTARGET,
                                                                D3DRTYPE_TEXTURE, D3DFMT_DXT1)},
  };
  for (const Case& c : refused) EXPECT_EQ(c.result, D3DERR_NOTAVAILABLE) << c.what;
}

TEST_F(GlAdapterTest, MultisampleTypesAreTheSampleCountsGlOffers) {
  // Starts at 0 so that the expected single quality level must have been written by the call.
  DWORD levels = 0;
  ASSERT_EQ(direct3d_->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE, D3DMULTISAMPLE_NONE,
                                                  &levels),
            D3D_OK);
  EXPECT_EQ(levels, 1u);

  auto* host = platform::host::sdl::CurrentSdlHost();
  // glGetIntegerv answers only with a current context. maxSamples then serves as an independent
  // bound on what the adapter may offer.
  host->MakeContextCurrent(platform::host::kNoWindow);
  GLint maxSamples = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
  DWORD offered = 0;
  // The enumerators from 2 to 16 equal their sample counts, so type can be compared with
  // maxSamples directly.
  for (int type = D3DMULTISAMPLE_2_SAMPLES; type <= D3DMULTISAMPLE_16_SAMPLES; ++type) {
    // Neither branch expects 99, so both prove that levels was written: 1 when the type is offered
    // and 0 when it is refused.
    levels = 99;
    const HRESULT result = direct3d_->CheckDeviceMultiSampleType(
        0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE, static_cast<D3DMULTISAMPLE_TYPE>(type), &levels);
    if (result == D3D_OK) {
      // Counts the accepted types, for the comparison with the non-maskable levels after the loop.
      ++offered;
      EXPECT_EQ(levels, 1u);
      EXPECT_LE(type, maxSamples);
      // The depth buffer must be able to follow the colour buffer.
      EXPECT_EQ(direct3d_->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_D24S8, TRUE,
                                                      static_cast<D3DMULTISAMPLE_TYPE>(type), nullptr),
                D3D_OK);
    } else {
      EXPECT_EQ(result, D3DERR_NOTAVAILABLE);
      EXPECT_EQ(levels, 0u);
    }
  }
  // Holds in both directions: a GL with more than one sample must lead to at least one offered
  // type, and a GL without must lead to none.
  EXPECT_EQ(offered > 0, maxSamples > 1);
  const HRESULT nonMaskable = direct3d_->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE,
                                                                    D3DMULTISAMPLE_NONMASKABLE, &levels);
  // The non-maskable type reaches the same sample counts through quality levels. If 2, 4 and 8
  // samples were accepted above, offered is 3 and levels must be 3 as well.
  if (offered > 0) {
    ASSERT_EQ(nonMaskable, D3D_OK);
    EXPECT_EQ(levels, offered);  // one quality level per sample count
  } else {
    EXPECT_EQ(nonMaskable, D3DERR_NOTAVAILABLE);
  }
}

TEST_F(GlAdapterTest, HalCapsAreHonestAndSoftwareDevicesAreNotOffered) {
  D3DCAPS9 caps{};
  ASSERT_EQ(direct3d_->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
  EXPECT_EQ(caps.VertexShaderVersion, D3DVS_VERSION(3, 0));
  EXPECT_EQ(caps.PixelShaderVersion, D3DPS_VERSION(3, 0));
  EXPECT_TRUE(caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT);
  EXPECT_TRUE(caps.DevCaps & D3DDEVCAPS_PUREDEVICE);
  EXPECT_FALSE(caps.PrimitiveMiscCaps & D3DPMISCCAPS_NULLREFERENCE);
  // The texture limits are compared with GL's own number and not with a constant, so the test
  // holds on machines with different limits.
  auto* host = platform::host::sdl::CurrentSdlHost();
  host->MakeContextCurrent(platform::host::kNoWindow);
  GLint maxTexture = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
  // Width and height share one limit, because GL reports a single maximum for both sides of a 2D
  // texture.
  EXPECT_EQ(caps.MaxTextureWidth, static_cast<DWORD>(maxTexture));
  EXPECT_EQ(caps.MaxTextureHeight, static_cast<DWORD>(maxTexture));
  // Every n-th blank cannot be promised without a blank counter.
  EXPECT_EQ(caps.PresentationIntervals & (D3DPRESENT_INTERVAL_TWO | D3DPRESENT_INTERVAL_THREE |
                                          D3DPRESENT_INTERVAL_FOUR),
            0u);

  // REF: gl_ref_test.cpp.
  EXPECT_EQ(direct3d_->GetDeviceCaps(0, D3DDEVTYPE_SW, &caps), D3DERR_NOTAVAILABLE);
  EXPECT_EQ(direct3d_->CheckDeviceType(0, D3DDEVTYPE_SW, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, TRUE),
            D3DERR_NOTAVAILABLE);
}

TEST_F(GlAdapterTest, BadInputFailsWithoutTouchingOutputs) {
  // Adapters are numbered from 0, so the count is the first missing one however many displays the
  // machine has.
  const UINT badAdapter = direct3d_->GetAdapterCount();
  // Lies outside the device types that D3DDEVTYPE defines.
  const auto unknownType = static_cast<D3DDEVTYPE>(7);
  const auto unknownFormat = static_cast<D3DFORMAT>(0x12345);
  D3DCAPS9 caps{};
  D3DDISPLAYMODE mode{};
  D3DADAPTER_IDENTIFIER9 identifier{};
  struct Case {
    const char* what;
    HRESULT result;
  };
  // Each case breaks one argument and keeps the others valid, so the error can be traced to that
  // argument.
  const Case invalid[] = {
      {"identifier of a missing adapter", direct3d_->GetAdapterIdentifier(badAdapter, 0, &identifier)},
      {"identifier into null", direct3d_->GetAdapterIdentifier(0, 0, nullptr)},
      {"display mode of a missing adapter", direct3d_->GetAdapterDisplayMode(badAdapter, &mode)},
      {"display mode into null", direct3d_->GetAdapterDisplayMode(0, nullptr)},
      {"mode into null", direct3d_->EnumAdapterModes(0, D3DFMT_X8R8G8B8, 0, nullptr)},
      {"caps of a missing adapter", direct3d_->GetDeviceCaps(badAdapter, D3DDEVTYPE_HAL, &caps)},
      {"caps of an unknown device type", direct3d_->GetDeviceCaps(0, unknownType, &caps)},
      {"caps into null", direct3d_->GetDeviceCaps(0, D3DDEVTYPE_HAL, nullptr)},
      {"device type on a missing adapter",
       direct3d_->CheckDeviceType(badAdapter, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, TRUE)},
      {"unknown device type",
       direct3d_->CheckDeviceType(0, unknownType, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, TRUE)},
      {"multisample type beyond 16",
       direct3d_->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE,
                                             static_cast<D3DMULTISAMPLE_TYPE>(17), nullptr)},
  };
  for (const Case& c : invalid) EXPECT_EQ(c.result, D3DERR_INVALIDCALL) << c.what;
  // This call returns a count and has no error code, so a missing adapter and an unknown format
  // both read as 0 modes.
  EXPECT_EQ(direct3d_->GetAdapterModeCount(badAdapter, D3DFMT_X8R8G8B8), 0u);
  EXPECT_EQ(direct3d_->GetAdapterModeCount(0, unknownFormat), 0u);
  // For an unknown format any failure code is accepted, here and in the checks that follow.
  EXPECT_TRUE(FAILED(direct3d_->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, unknownFormat, TRUE)));
  EXPECT_TRUE(FAILED(direct3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE,
                                                  unknownFormat)));
  EXPECT_TRUE(FAILED(direct3d_->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, unknownFormat, TRUE,
                                                           D3DMULTISAMPLE_NONE, nullptr)));

  D3DPRESENT_PARAMETERS params = WindowedParams();
  EXPECT_EQ(direct3d_->CreateDevice(badAdapter, D3DDEVTYPE_HAL, window_, 0x40, &params, &device_),
            D3DERR_INVALIDCALL);
  // The adapter is valid this time, leaving the device type as the reason for failure.
  EXPECT_TRUE(FAILED(direct3d_->CreateDevice(0, D3DDEVTYPE_SW, window_, 0x40, &params, &device_)));
  params.BackBufferFormat = unknownFormat;
  EXPECT_TRUE(FAILED(CreateDevice(params)));
  // Starts again from good parameters, since the back buffer format was spoiled above. The depth
  // format is then the only fault, and D15S1 is one the adapter reports as unavailable.
  params = WindowedParams();
  params.AutoDepthStencilFormat = D3DFMT_D15S1;
  EXPECT_TRUE(FAILED(CreateDevice(params)));
  // After all these refused creations, no device may have been handed out through device_.
  EXPECT_EQ(device_, nullptr);
}

}  // namespace
}  // namespace gl_test
