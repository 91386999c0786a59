// The demo's first frame on the real GL driver without X (offscreen video
// driver), read back from the window: the background, the ball's projected
// silhouette, the three table previews against the tables computed here,
// the yellow overlay lines, and the ball's colour at a grid of pixels
// against the reflectance model evaluated on the CPU in closed form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "demo/main.cpp"
#include "platform/d3d9/window_link.h"
#include "platform/backends/sdl_gl/sdl_host.h"
#include "platform/d3d9/driver.h"
#include "reference_model.h"

namespace {

namespace ref = demo_reference;
namespace fs = std::filesystem;

constexpr std::uint32_t kBackgroundPixel = 0x404080;

struct Shot {
  std::vector<std::uint32_t> pixels;
  int width = 0, height = 0, clientTop = 0;
  std::uint32_t At(int x, int y) const { return pixels[std::size_t(y + clientTop) * width + x] & 0xFFFFFF; }
  ref::Rgb Rgb(int x, int y) const {
    const std::uint32_t p = At(x, y);
    return {double(p >> 16 & 0xFF) / 255, double(p >> 8 & 0xFF) / 255, double(p & 0xFF) / 255};
  }
};

class DemoGlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (platform::host::sdl::CurrentSdlHost() == nullptr) GTEST_SKIP() << "no SDL host here";
    pauseCount = 0;
    fatalShown = false;
    previous = fs::current_path();
    fs::current_path(DEMO_MEDIA_DIR);
    demo = std::make_unique<ShadingDemo>();
    ASSERT_EQ(demo->Create(GetModuleHandleA(nullptr)), S_OK);
    ASSERT_NE(demo->effect, nullptr);
    ASSERT_EQ(demo->backBufferDesc.Width, 512u);
    ASSERT_EQ(demo->backBufferDesc.Height, 512u);
    // The first frame as the loop draws it, with no time elapsed.
    demo->elapsedTime = 0.0f;
    ASSERT_EQ(demo->UpdateFrame(), S_OK);
    ASSERT_EQ(demo->DrawFrame(), S_OK);
    ASSERT_EQ(demo->device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    shot = Read();
  }

  void TearDown() override {
    if (demo != nullptr && demo->mainWindow != nullptr) SendMessageA(demo->mainWindow, WM_CLOSE, 0, 0);
    demo.reset();
    if (!previous.empty()) fs::current_path(previous);
  }

  Shot Read() const {
    Shot s;
    auto* host = platform::host::sdl::CurrentSdlHost();
    EXPECT_TRUE(host->ReadComposedPixels(platform::d3d9::HostWindowOf(demo->mainWindow), s.pixels, s.width,
                                         s.height));
    RECT bounds{};
    GetWindowRect(demo->mainWindow, &bounds);
    POINT origin{0, 0};
    ClientToScreen(demo->mainWindow, &origin);
    s.clientTop = origin.y - bounds.top;
    return s;
  }

  fs::path previous;
  std::unique_ptr<ShadingDemo> demo;
  Shot shot;
};

// Where the ball's centre and rim fall: the projection of a sphere of
// radius R seen from distance d is a disc of radius h R / sqrt(d^2 - R^2)
// in normalised units, h = cot(fov / 2); pixel centres sit at integers.
constexpr double kCentre = 255.5;
const double kProjectedRadius =
    256.0 / std::tan(ref::kPi / 8) * ref::kBallRadius / std::sqrt(ref::kDistance * ref::kDistance - 0.25);

TEST_F(DemoGlTest, BackgroundAndTheBallsSilhouette) {
  for (const auto& p : {std::pair{10, 10}, {500, 10}, {10, 300}, {500, 300}, {256, 5}})
    EXPECT_EQ(shot.At(p.first, p.second), kBackgroundPixel) << p.first << "," << p.second;
  for (int k = 0; k < 16; ++k) {
    const double angle = 2 * ref::kPi * k / 16;
    const double dx = std::cos(angle), dy = -std::sin(angle);
    const int insideX = int(std::lround(kCentre + dx * (kProjectedRadius - 3)));
    const int insideY = int(std::lround(kCentre + dy * (kProjectedRadius - 3)));
    const int outsideX = int(std::lround(kCentre + dx * (kProjectedRadius + 3)));
    const int outsideY = int(std::lround(kCentre + dy * (kProjectedRadius + 3)));
    if (outsideY >= 384 && outsideX >= 128) continue;  // under the previews
    EXPECT_NE(shot.At(insideX, insideY), kBackgroundPixel) << "inside the rim at " << insideX << "," << insideY;
    EXPECT_EQ(shot.At(outsideX, outsideY), kBackgroundPixel) << "outside the rim at " << outsideX << "," << outsideY;
  }
}

TEST_F(DemoGlTest, PreviewsShowTheTablesAlongTheBottomRight) {
  // Preview j covers x from 512 - 128 (j + 1) to 512 - 128 j, y from 384 to
  // 512, two table texels per pixel. The quad's corners lie on integer
  // coordinates and pixel centres too, so pixel i samples u = i / 128:
  // halfway between texels 2i - 1 and 2i (linear filtering, clamped at the
  // edge). R16F reads (r, 1, 1, 1): green and blue are full.
  float (*const tables[3])(float, float) = {ref::Diffuse, ref::Gp, ref::Gs};
  const char* names[3] = {"tDiffuse", "tGp", "tGs"};
  const int samples[][2] = {{0, 0}, {32, 32}, {64, 10}, {100, 60}, {127, 0}, {127, 64}, {10, 64}};
  for (int j = 0; j < 3; ++j) {
    const int left = 512 - 128 * (j + 1);
    for (const auto& s : samples) {
      const int i = s[0], k = s[1];
      double expected = 0;
      for (int du = -1; du < 1; ++du)
        for (int dv = -1; dv < 1; ++dv)
          expected += tables[j](ref::Centre(std::max(0, 2 * i + du)), ref::Centre(std::max(0, 2 * k + dv))) / 4;
      const ref::Rgb shown = shot.Rgb(left + i, 384 + k);
      EXPECT_NEAR(shown.r, std::min(1.0, expected), 2.5 / 255) << names[j] << " at " << i << "," << k;
      EXPECT_EQ(shown.g, 1.0) << names[j];
      EXPECT_EQ(shown.b, 1.0) << names[j];
    }
  }
  EXPECT_EQ(shot.At(383, 450) & 0xFFFF, 0xFFFFu) << "tGp begins left of tDiffuse";
  EXPECT_EQ(shot.At(127, 400), kBackgroundPixel) << "nothing left of tGs";
}

// The tables as the device holds them, read back from the render targets:
// the values the fill functions must write, as 16-bit floats.
TEST_F(DemoGlTest, TablesHoldTheirClosedFormsAtTheEdgeTexels) {
  auto readBack = [&](IDirect3DTexture9* table) {
    std::vector<float> values(256 * 256, -1.0f);
    IDirect3DSurface9* level = nullptr;
    IDirect3DSurface9* copy = nullptr;
    EXPECT_EQ(table->GetSurfaceLevel(0, &level), D3D_OK);
    EXPECT_EQ(demo->device->CreateOffscreenPlainSurface(256, 256, D3DFMT_R16F, D3DPOOL_SYSTEMMEM, &copy, nullptr),
              D3D_OK);
    if (level == nullptr || copy == nullptr) return values;
    EXPECT_EQ(demo->device->GetRenderTargetData(level, copy), D3D_OK);
    D3DLOCKED_RECT locked{};
    if (SUCCEEDED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
      for (int y = 0; y < 256; ++y)
        D3DXFloat16To32Array(values.data() + y * 256,
                             reinterpret_cast<const D3DXFLOAT16*>(static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch),
                             256);
      copy->UnlockRect();
    }
    copy->Release();
    level->Release();
    return values;
  };
  const std::vector<float> diffuse = readBack(demo->texDiffuse), gp = readBack(demo->texGp), gs = readBack(demo->texGs);
  auto at = [](const std::vector<float>& t, int x, int y) { return t[std::size_t(y) * 256 + x]; };
  // 16-bit floats keep 11 significant bits; below 2^-14 their step is 2^-24.
  auto near = [](float got, double want) {
    return std::abs(got - want) <= std::max(std::abs(want) * (1.0 / 2048), 1.0 / (1 << 25));
  };
  const struct {
    const char* name;
    const std::vector<float>* table;
    int x, y;
    double value;
  } cases[] = {
      {"tDiffuse", &diffuse, 0, 0, 2.3749e-5},  {"tGs", &gs, 0, 0, 0.0},          {"tGp", &gp, 0, 0, 255.75},
      {"tDiffuse", &diffuse, 255, 255, 0.93788}, {"tGs", &gs, 255, 255, 0.045021}, {"tGp", &gp, 255, 255, 0.50486},
      {"tDiffuse", &diffuse, 64, 64, 0.24005},  {"tGs", &gs, 64, 64, 0.10392},    {"tGp", &gp, 64, 64, 14.832},
      {"tGs", &gs, 254, 0, 0.044206},           {"tGs", &gs, 255, 0, 0.045021},
  };
  for (const auto& c : cases)
    EXPECT_TRUE(near(at(*c.table, c.x, c.y), c.value))
        << c.name << " at " << c.x << "," << c.y << ": " << at(*c.table, c.x, c.y) << ", expected " << c.value;
  // And every texel against the closed forms computed here.
  int wrong = 0;
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      const float u = ref::Centre(x), v = ref::Centre(y);
      wrong += !near(at(diffuse, x, y), ref::Diffuse(u, v)) + !near(at(gp, x, y), ref::Gp(u, v)) +
               !near(at(gs, x, y), ref::Gs(u, v));
    }
  EXPECT_EQ(wrong, 0);
  for (int k = 0; k < 256; ++k) {
    EXPECT_EQ(at(gs, k, 127), at(gs, k, 128)) << "tGs depends on (v - 1/2)^2";
    EXPECT_EQ(at(gs, k, 0), at(gs, k, 255));
    for (int j = 0; j < 256; ++j) {
      if (at(diffuse, k, j) != at(diffuse, j, k)) {
        ADD_FAILURE() << "tDiffuse is not its own transpose at " << k << "," << j;
        return;
      }
    }
  }
}

TEST_F(DemoGlTest, ThreeYellowLinesAtTheBottomLeft) {
  auto yellowIn = [&](int top) {
    int count = 0;
    for (int y = top; y < top + 20; ++y)
      for (int x = 0; x < 128; ++x) {
        const std::uint32_t p = shot.At(x, y);
        count += (p >> 16 & 0xFF) > 200 && (p >> 8 & 0xFF) > 200 && (p & 0xFF) < 100;
      }
    return count;
  };
  EXPECT_GT(yellowIn(492), 40) << "the hint line";
  EXPECT_GT(yellowIn(472), 40) << "the device line: " << demo->deviceStatsText;
  if (demo->frameStatsText[0] != '\0') {
    EXPECT_GT(yellowIn(452), 40) << "the frame line: " << demo->frameStatsText;
  }
  EXPECT_EQ(yellowIn(380), 0) << "no text above the three lines";
}

// The closed-form model against the pixels. The tolerance covers the
// tables' 16-bit storage (a relative 2^-11, raised to the 16th power in the
// lobe), bilinear filtering of the tables at 256 texels, the ball's
// tessellation (48 x 24 facets with interpolated normals) and 8-bit output.
TEST_F(DemoGlTest, BallColoursMatchTheReflectanceModelInClosedForm) {
  constexpr double kTolerance = 8.0 / 255;
  const ref::Mat4 world = ref::RotationY(ref::kYaw) * ref::RotationX(ref::kPitch);
  const ref::Mat4 toModel = ref::Transposed(world);
  const ref::Vec3 eye = ref::TransformPoint({0, 0, -ref::kDistance}, toModel);
  const ref::Vec3 light = ref::TransformDirection(ref::kLight, toModel);
  const double h = 1.0 / std::tan(ref::kPi / 8);

  double largest = 0, sum = 0;
  int compared = 0, worstX = 0, worstY = 0;
  for (int py = 140; py < 380; py += 6)
    for (int px = 140; px < 380; px += 6) {
      // The ray through the pixel centre, in model space.
      const ref::Vec3 viewDir{((px + 0.5) / 256 - 1) / h, (1 - (py + 0.5) / 256) / h, 1};
      const ref::Vec3 dir = ref::Normalized(ref::TransformDirection(viewDir, toModel));
      const double b = ref::Dot(eye, dir), c = ref::Dot(eye, eye) - ref::kBallRadius * ref::kBallRadius;
      const double disc = b * b - c;
      if (disc <= 0) continue;
      const ref::Vec3 p = eye + dir * (-b - std::sqrt(disc));
      const ref::Vec3 n = p * (1 / ref::kBallRadius);
      // Off the rim, where facets and sphere part ways.
      if (ref::Dot(n, ref::Normalized(eye - p)) < 0.35) continue;
      // The panel from the longitude; away from its borders (2 degrees).
      double phi = std::atan2(n.z, n.x);
      if (phi < 0) phi += 2 * ref::kPi;
      const double panel = phi / (2 * ref::kPi) * 6;
      const double toBorder = std::min(panel - std::floor(panel), std::ceil(panel) - panel) * 60;
      if (toBorder < 2 || std::abs(n.y) > 0.97) continue;
      const D3DCOLORVALUE& d = demo->meshModel->materials[int(panel) % 6].Diffuse;
      const ref::Rgb want = ref::Shade(n, p, light, eye, {d.r, d.g, d.b});
      const ref::Rgb got = shot.Rgb(px, py);
      const double diff = std::max({std::abs(got.r - want.r), std::abs(got.g - want.g), std::abs(got.b - want.b)});
      sum += diff;
      ++compared;
      if (diff > largest) {
        largest = diff;
        worstX = px;
        worstY = py;
      }
      EXPECT_LE(diff, kTolerance) << "pixel " << px << "," << py << ": shown " << got.r * 255 << " " << got.g * 255
                                  << " " << got.b * 255 << ", model " << want.r * 255 << " " << want.g * 255 << " "
                                  << want.b * 255;
    }
  ASSERT_GT(compared, 600);
  std::printf("closed-form comparison: %d pixels, largest difference %.1f/255 at %d,%d, mean %.2f/255\n", compared,
              largest * 255, worstX, worstY, sum / compared * 255);
}

}  // namespace
