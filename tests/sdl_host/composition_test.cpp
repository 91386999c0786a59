// What a window shows: the front's pixels and the device's frames, composed
// into the window's framebuffer and read back.
#include <string_view>
#include <vector>

#include "host_fixture.h"

namespace platform::host::sdl::testing {
namespace {

// At this size the largest pattern terms are 63 * 4 = 252 and 47 * 5 = 235, so each colour channel
// of PatternPixel stays within its own byte.
constexpr int kWidth = 64;
constexpr int kHeight = 48;
// Rows 0 to 9 are the strip and row 10 is the first row of the client area; the checks at kStrip -
// 1 and kStrip sit on either side of that edge.
constexpr int kStrip = 10;

// Every pixel different, so a flipped, shifted or mis-swizzled copy shows.
std::uint32_t PatternPixel(int x, int y) {
  // Pixel (3, 2) gives red 12, green 10 and blue 1, so 0xFF0C0A01. In images wider than 64 the red
  // term can pass 255, but its carry lands in alpha bits that are already set.
  return 0xFF000000u | std::uint32_t(x * 4) << 16 | std::uint32_t(y * 5) << 8 | std::uint32_t(x ^ y);
}

// Owns the pixels that View only points at. A view taken from a temporary, as in
// SolidContent(...).View(), is good until the end of that full expression, which covers the call
// it is passed to and nothing later.
struct Content {
  std::vector<std::uint32_t> pixels;
  int width;
  int height;
  // Rows wider than the image, as a DIB with padding would hand them over.
  int stride;
  PixelView View() const { return {pixels.data(), width, height, stride}; }
};

// Each row ends in three padding pixels of 0xDEADBEEF. For width 64 the stride is 67, so row 1
// starts at index 67; a copy that stepped by width would pull the padding in at index 64 and skew
// every later row.
Content PatternContent(int width, int height) {
  Content content{std::vector<std::uint32_t>(std::size_t(width + 3) * height, 0xDEADBEEFu), width,
                  height, width + 3};
  // GDI leaves alpha at 0: the window must show the colour all the same.
  for (int y = 0; y < height; ++y) {
    // Only the source loses its alpha. The tests compare against the unmasked PatternPixel, so the
    // composed result has to come back opaque.
    for (int x = 0; x < width; ++x) content.pixels[std::size_t(y) * content.stride + x] = PatternPixel(x, y) & 0x00FFFFFFu;
  }
  return content;
}

// Rows are packed, with stride equal to width, which covers the case without padding.
Content SolidContent(int width, int height, std::uint32_t colour) {
  return {std::vector<std::uint32_t>(std::size_t(width) * height, colour), width, height, width};
}

// A device back buffer stand-in: its top half red, its bottom half blue,
// stored with row 0 = top as the driver stores back buffers.
GLuint TopRedBottomBlueTexture(int width, int height) {
  // With height 8, rows 0 to 3 are red and rows 4 to 7 blue.
  std::vector<std::uint32_t> texels(std::size_t(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) texels[std::size_t(y) * width + x] = y < height / 2 ? 0xFFFF0000u : 0xFF0000FFu;
  }
  // Needs a current GL context, leaves the new texture bound, and hands ownership to the caller,
  // who must delete it.
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  // GL_BGRA with the reversed packed type reads each 32-bit word as 0xAARRGGBB, the same layout
  // the pixel contents use, so 0xFFFF0000 is red in both.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
               texels.data());
  return texture;
}

class CompositionTest : public SdlHostTest {
 protected:
  std::vector<std::uint32_t> Read(WindowId window) {
    std::vector<std::uint32_t> pixels;
    int width = 0;
    int height = 0;
    EXPECT_TRUE(host().ReadComposedPixels(window, pixels, width, height));
    EXPECT_EQ(width, kWidth);
    EXPECT_EQ(height, kHeight);
    // A failed read has already failed the test; the checks after it still
    // index a whole picture.
    pixels.resize(std::size_t(kWidth) * kHeight, 0);
    return pixels;
  }
  static std::uint32_t At(const std::vector<std::uint32_t>& pixels, int x, int y) {
    return pixels[std::size_t(y) * kWidth + x];
  }
};

TEST_F(CompositionTest, ContentPixelsShowOneToOneInStripAndClient) {
  const WindowId window = MakeWindow(kWidth, kHeight);
  ASSERT_NE(window, kNoWindow);
  const Content content = PatternContent(kWidth, kHeight);
  // The last argument says that the image also supplies the client area, so here the strip edge
  // must leave no visible seam.
  host().UpdateWindowContent(window, content.View(), kStrip, true);

  const std::vector<std::uint32_t> shown = Read(window);
  // Mismatches are counted so that a broken copy gives one failure, not up to 3072 of them.
  int wrong = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) wrong += At(shown, x, y) != PatternPixel(x, y) ? 1 : 0;
  }
  EXPECT_EQ(wrong, 0) << "first pixel shows " << std::hex << At(shown, 0, 0);
}

TEST_F(CompositionTest, DeviceFrameStretchesBelowTheStripUntilPixelsTakeOver) {
  const WindowId window = MakeWindow(kWidth, kHeight);
  ASSERT_NE(window, kNoWindow);
  host().UpdateWindowContent(window, SolidContent(kWidth, kHeight, 0xFF00FF00u).View(), kStrip, true);

  // The texture calls below act on the current context, so this has to come first.
  ASSERT_TRUE(host().MakeContextCurrent(window));
  // The client area is 64 by 38, so each frame row covers 4.75 window rows: red fills rows 10 to
  // 28 and blue rows 29 to 47.
  const GLuint frame = TopRedBottomBlueTexture(16, 8);  // smaller than the client area: stretched
  host().PresentDeviceFrame(window, frame, 16, 8);
  // The driver deletes its texture; told first, the host keeps a copy.
  host().ReleaseDeviceFrame(frame);
  // From here on the texture name is dead, so the reads below can only succeed from what the host
  // kept.
  glDeleteTextures(1, &frame);

  std::vector<std::uint32_t> shown = Read(window);
  EXPECT_EQ(At(shown, 5, 0), 0xFF00FF00u) << "strip comes from the pixels";
  EXPECT_EQ(At(shown, 5, kStrip - 1), 0xFF00FF00u);
  EXPECT_EQ(At(shown, 5, kStrip), 0xFFFF0000u) << "frame's top row at the client's top";
  // Column 63 lies far beyond the frame's 16 columns, so it is red only if the frame was stretched
  // sideways too.
  EXPECT_EQ(At(shown, kWidth - 1, kStrip + 2), 0xFFFF0000u);
  EXPECT_EQ(At(shown, 5, kHeight - 1), 0xFF0000FFu) << "frame's bottom row at the bottom";

  // A new menu strip that leaves the client area to the device.
  host().UpdateWindowContent(window, SolidContent(kWidth, kHeight, 0xFF202020u).View(), kStrip, false);
  // The new image is grey all over, but only its strip may show because the flag was false.
  shown = Read(window);
  EXPECT_EQ(At(shown, 5, 0), 0xFF202020u);
  EXPECT_EQ(At(shown, 5, kHeight - 1), 0xFF0000FFu) << "kept frame composed again without the driver";

  // GDI drew on the client area: its pixels show there now.
  host().UpdateWindowContent(window, SolidContent(kWidth, kHeight, 0xFF808000u).View(), kStrip, true);
  shown = Read(window);
  EXPECT_EQ(At(shown, 5, kStrip), 0xFF808000u);
  EXPECT_EQ(At(shown, 5, kHeight - 1), 0xFF808000u);
}

// A frame the driver drew in the window itself keeps its pixels; the strip
// over it comes from the front's pixels one to one, whatever scissor box
// the driver left on.
TEST_F(CompositionTest, StripOverAFrameDrawnInTheWindowShowsOneToOne) {
  // What a window shows after its swap is read back from the X server; a
  // Wayland compositor gives a client no such read.
  if (std::string_view(SDL_GetCurrentVideoDriver()) == "wayland") GTEST_SKIP() << "no read-back of a swapped frame on Wayland";
  const WindowId window = MakeWindow(kWidth, kHeight);
  ASSERT_NE(window, kNoWindow);
  const Content content = PatternContent(kWidth, kHeight);
  host().UpdateWindowContent(window, content.View(), kStrip, false);
  int bottom = 0;
  int width = 0;
  int height = 0;
  ASSERT_TRUE(host().ClientArea(window, bottom, width, height));
  ASSERT_EQ(height, kHeight - kStrip);
  ASSERT_TRUE(host().MakeContextCurrent(window));
  // The whole framebuffer red: after a swap the strip's rows hold nothing
  // the next present can rely on.
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glDisable(GL_SCISSOR_TEST);
  glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, 1, 1);
  for (int present = 0; present < 2; ++present) {
    host().PresentWindowFrame(window);
    const std::vector<std::uint32_t> shown = Read(window);
    int wrong = 0;
    for (int y = 0; y < kStrip; ++y) {
      for (int x = 0; x < kWidth; ++x) wrong += At(shown, x, y) != PatternPixel(x, y) ? 1 : 0;
    }
    EXPECT_EQ(wrong, 0) << "strip's first pixel shows " << std::hex << At(shown, 0, 0) << ", present " << present;
    EXPECT_EQ(At(shown, 5, kStrip), 0xFFFF0000u) << "the frame's top row, present " << present;
    EXPECT_EQ(At(shown, kWidth - 1, kHeight - 1), 0xFFFF0000u) << "present " << present;
  }
  glDisable(GL_SCISSOR_TEST);
}

// The composition sets again only the state a device says it left off its
// wanted values; what a device changes without vouching, or after a take
// that follows its vouching, is set again all the same. Each read composes
// over a window the "device" cleared black.
TEST_F(CompositionTest, CompositionSetsAgainWhatTheDeviceLeftChanged) {
  const WindowId window = MakeWindow(kWidth, kHeight);
  ASSERT_NE(window, kNoWindow);
  host().UpdateWindowContent(window, SolidContent(kWidth, kHeight, 0xFF00FF00u).View(), kStrip, true);
  ASSERT_TRUE(host().MakeContextCurrent(window));
  const GLuint frame = TopRedBottomBlueTexture(kWidth, kHeight - kStrip);
  host().PresentDeviceFrame(window, frame, kWidth, kHeight - kStrip);
  constexpr std::uint64_t kDevice = 77;
  struct Case {
    const char* what;
    GLenum capability;  // switched on by the "device", or 0
    bool lineFill;
    std::uint64_t vouching;  // who calls LeaveContextState after the work, or 0
    std::uint32_t itemsNotAtReset;
  };
  const Case cases[] = {
      {"all at rest, vouched", 0, false, kDevice, 0},
      {"discard on, vouched as changed", GL_RASTERIZER_DISCARD, false, kDevice, kGlResetRasterizerDiscard},
      {"discard on, not vouched", GL_RASTERIZER_DISCARD, false, 0, 0},
      {"discard on, vouched by another user", GL_RASTERIZER_DISCARD, false, kDevice + 1, 0},
      {"line fill, vouched as changed", 0, true, kDevice, kGlResetPolygonMode},
      {"all at rest again", 0, false, kDevice, 0},
  };
  for (const Case& c : cases) {
    host().LeaveContextState(kDevice, 0);  // spent by the take below
    host().TakeContextState(kDevice);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    if (c.capability != 0) glEnable(c.capability);
    if (c.lineFill) glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    if (c.vouching != 0) host().LeaveContextState(c.vouching, c.itemsNotAtReset);
    const std::vector<std::uint32_t> shown = Read(window);
    EXPECT_EQ(At(shown, 5, 2), 0xFF00FF00u) << c.what;
    EXPECT_EQ(At(shown, kWidth / 2, kStrip + 2), 0xFFFF0000u) << c.what;
    EXPECT_EQ(At(shown, kWidth / 3, kHeight - 3), 0xFF0000FFu) << c.what;
  }
  host().ReleaseDeviceFrame(frame);
  glDeleteTextures(1, &frame);
}

TEST_F(CompositionTest, ContentFollowsTheWindowToANewSize) {
  const WindowId window = MakeWindow(kWidth, kHeight);
  ASSERT_NE(window, kNoWindow);
  // Gives the window content at the old size first, so the later update has to replace storage
  // that already exists.
  host().UpdateWindowContent(window, SolidContent(kWidth, kHeight, 0xFF112233u).View(), 0, true);
  constexpr int kWider = kWidth + 16;
  constexpr int kTaller = kHeight + 8;
  host().SetWindowBounds(window, {40, 30, kWider, kTaller});
  const Content content = PatternContent(kWider, kTaller);
  host().UpdateWindowContent(window, content.View(), kStrip, true);

  std::vector<std::uint32_t> shown;
  int width = 0;
  int height = 0;
  // Read and At assume kWidth by kHeight, so this test reads and indexes the larger buffer itself.
  ASSERT_TRUE(host().ReadComposedPixels(window, shown, width, height));
  ASSERT_EQ(width, kWider);
  ASSERT_EQ(height, kTaller);
  EXPECT_EQ(shown[0], PatternPixel(0, 0));
  // The last pixel is index 55 * 80 + 79 = 4479 of 4480; it is right only if both dimensions grew.
  EXPECT_EQ(shown[std::size_t(kTaller - 1) * kWider + kWider - 1], PatternPixel(kWider - 1, kTaller - 1));
}

TEST_F(CompositionTest, WindowsKeepTheirOwnContent) {
  const WindowId first = MakeWindow(kWidth, kHeight);
  const WindowId second = MakeWindow(kWidth, kHeight);
  ASSERT_NE(first, kNoWindow);
  ASSERT_NE(second, kNoWindow);
  // Both windows are filled before either is read; with shared storage the first would show the
  // second's colour.
  host().UpdateWindowContent(first, SolidContent(kWidth, kHeight, 0xFF112233u).View(), 0, true);
  host().UpdateWindowContent(second, SolidContent(kWidth, kHeight, 0xFF445566u).View(), 0, true);
  EXPECT_EQ(At(Read(first), 10, 10), 0xFF112233u);
  EXPECT_EQ(At(Read(second), 10, 10), 0xFF445566u);
}

TEST_F(CompositionTest, NewWindowIsWhiteBeforeAnythingIsDrawn) {
  const WindowId window = MakeWindow(kWidth, kHeight);
  ASSERT_NE(window, kNoWindow);
  EXPECT_EQ(At(Read(window), 30, 30), 0xFFFFFFFFu);
}

TEST_F(CompositionTest, BadContentAndStaleWindowsAreIgnored) {
  const WindowId window = MakeWindow(kWidth, kHeight);
  ASSERT_NE(window, kNoWindow);
  host().UpdateWindowContent(window, SolidContent(kWidth, kHeight, 0xFF123456u).View(), 0, true);

  // Real pixels stand behind the next two bad views, so their dimensions are the only reason to
  // refuse them.
  const std::vector<std::uint32_t> few(4, 0xFF000000u);
  host().UpdateWindowContent(window, PixelView{}, 0, true);                        // no pixels
  host().UpdateWindowContent(window, PixelView{few.data(), 4, 1, 2}, 0, true);     // stride < width
  host().UpdateWindowContent(window, PixelView{few.data(), 0, 1, 4}, 0, true);     // empty
  host().PresentDeviceFrame(window, 0, 16, 16);                                    // no texture
  // One read after all four calls is enough, since any of them taking effect would replace the
  // known colour.
  EXPECT_EQ(At(Read(window), 1, 1), 0xFF123456u) << "bad input changed the window";

  const WindowId destroyed = MakeWindow(8, 8);
  host().DestroyWindow(destroyed);
  host().DestroyWindow(destroyed);  // twice: harmless
  host().UpdateWindowContent(destroyed, SolidContent(8, 8, 0).View(), 0, true);
  // The texture name is not 0, so it is the stale window that must cause the refusal.
  host().PresentDeviceFrame(destroyed, 1, 8, 8);
  std::vector<std::uint32_t> pixels;
  int width = 0;
  int height = 0;
  EXPECT_FALSE(host().ReadComposedPixels(destroyed, pixels, width, height));
  EXPECT_FALSE(host().MakeContextCurrent(destroyed));
  EXPECT_EQ(host().NativeWindow(destroyed), nullptr);
  EXPECT_TRUE(host().MakeContextCurrent(kNoWindow)) << "the context outlives windows";
}

}  // namespace
}  // namespace platform::host::sdl::testing
