// The GL driver's device seen through the driver contract itself, where
// nothing stops an id of one kind of resource from arriving where another
// kind is wanted (the front checks kinds before it calls).
#include <array>
#include <cstdint>
#include <memory>

#include "platform/d3d9/driver.h"
#include "platform/d3d9/window_link.h"
#include "tests/d3d9_gl/gl_device_fixture.h"

namespace gl_test {
namespace {

using platform::d3d9::BufferDesc;
using platform::d3d9::DeviceDesc;
using platform::d3d9::DeviceDriver;
using platform::d3d9::ResourceId;
using platform::d3d9::SurfaceDesc;
using platform::d3d9::SurfaceRef;
using platform::d3d9::TextureDesc;

constexpr UINT kSide = 4;
constexpr RECT kWhole{0, 0, kSide, kSide};

class GlDriverDeviceTest : public GlDeviceTest {
 protected:
  void SetUp() override {
    GlDeviceTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    driver_ = platform::d3d9::CreateNamedDriver();
    ASSERT_NE(driver_, nullptr);
    DeviceDesc desc;
    desc.windows = &platform::d3d9::FrontDeviceWindows();
    desc.focusWindow = window_;
    desc.swapChain.window = window_;
    desc.swapChain.width = kClientSize;
    desc.swapChain.height = kClientSize;
    desc.swapChain.format = D3DFMT_X8R8G8B8;
    desc.swapChain.autoDepthStencil = true;
    desc.swapChain.depthStencilFormat = D3DFMT_D24S8;
    ASSERT_EQ(driver_->CreateDevice(desc, &driverDevice_), D3D_OK);
  }

  void TearDown() override {
    driverDevice_.reset();
    driver_.reset();
    GlDeviceTest::TearDown();
  }

  ResourceId Texture() {
    TextureDesc desc{kSide, kSide, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT};
    ResourceId id = platform::d3d9::kNoResource;
    EXPECT_EQ(driverDevice_->CreateTexture(desc, &id), D3D_OK);
    return id;
  }

  ResourceId Surface(DWORD usage, D3DFORMAT format) {
    SurfaceDesc desc{kSide, kSide, usage, format, D3DMULTISAMPLE_NONE};
    ResourceId id = platform::d3d9::kNoResource;
    EXPECT_EQ(driverDevice_->CreateSurface(desc, &id), D3D_OK);
    return id;
  }

  ResourceId Buffer() {
    BufferDesc desc{D3DRTYPE_VERTEXBUFFER, 64, D3DUSAGE_WRITEONLY, D3DFMT_UNKNOWN, D3DPOOL_DEFAULT};
    ResourceId id = platform::d3d9::kNoResource;
    EXPECT_EQ(driverDevice_->CreateBuffer(desc, &id), D3D_OK);
    return id;
  }

  std::uint32_t TopLeftOf(ResourceId target) {
    std::array<std::uint32_t, kSide * kSide> pixels{};
    EXPECT_TRUE(driverDevice_->ReadRenderTarget(target, 0, pixels.data(), kSide * 4));
    return pixels[0];
  }

  std::unique_ptr<platform::d3d9::Driver> driver_;
  std::unique_ptr<DeviceDriver> driverDevice_;
};

// Each call names storage of the wrong kind: it is refused and reported,
// never carried out on whatever GL object the record of the other kind
// holds, and the real resources keep what they had.
TEST_F(GlDriverDeviceTest, AnIdOfOneKindNamesNothingOfAnother) {
  const ResourceId texture = Texture();
  const ResourceId colour = Surface(D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8);
  const ResourceId depth = Surface(D3DUSAGE_DEPTHSTENCIL, D3DFMT_D24S8);
  const ResourceId buffer = Buffer();
  ASSERT_EQ(driverDevice_->ColorFill({texture, 0}, kWhole, 0xFF0000FFu), D3D_OK);
  ASSERT_EQ(driverDevice_->ColorFill({colour, 0}, kWhole, 0xFF00FF00u), D3D_OK);

  for (ResourceId wrong : {depth, buffer}) {
    SCOPED_TRACE(wrong == depth ? "a depth surface as colour" : "a buffer as colour");
    std::array<std::uint32_t, kSide * kSide> read{};
    EXPECT_FALSE(driverDevice_->ReadRenderTarget(wrong, 0, read.data(), kSide * 4));
    EXPECT_EQ(driverDevice_->ColorFill({wrong, 0}, kWhole, 0xFFFF0000u), D3DERR_INVALIDCALL);
    EXPECT_EQ(driverDevice_->StretchRect({wrong, 0}, kWhole, {texture, 0}, kWhole, D3DTEXF_NONE),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(driverDevice_->StretchRect({texture, 0}, kWhole, {wrong, 0}, kWhole, D3DTEXF_NONE),
              D3DERR_INVALIDCALL);
    driverDevice_->SetRenderTarget(0, wrong, 0);
    EXPECT_EQ(driverDevice_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000u, 1.0f, 0), D3DERR_INVALIDCALL);
  }
  // A colour surface or texture as the depth buffer: the clear must not
  // go ahead without one.
  driverDevice_->SetRenderTarget(0, colour, 0);
  for (ResourceId wrong : {colour, texture}) {
    driverDevice_->SetDepthStencil(wrong);
    EXPECT_EQ(driverDevice_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFFF0000u, 1.0f, 0),
              D3DERR_INVALIDCALL);
  }
  // A texture level it does not have, a surface level beyond the surface.
  EXPECT_EQ(driverDevice_->ColorFill({texture, 1}, kWhole, 0xFFFF0000u), D3DERR_INVALIDCALL);
  EXPECT_EQ(driverDevice_->ColorFill({colour, 1}, kWhole, 0xFFFF0000u), D3DERR_INVALIDCALL);

  EXPECT_EQ(TopLeftOf(texture), 0xFF0000FFu);
  EXPECT_EQ(TopLeftOf(colour), 0xFF00FF00u);
  driverDevice_->SetDepthStencil(platform::d3d9::kNoResource);
  EXPECT_EQ(driverDevice_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFF00u, 1.0f, 0), D3D_OK);
  EXPECT_EQ(TopLeftOf(colour), 0xFFFFFF00u);
  EXPECT_EQ(TopLeftOf(texture), 0xFF0000FFu);
}

}  // namespace
}  // namespace gl_test
