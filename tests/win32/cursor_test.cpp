// Cursors and icons: the arrow's image, showing and hiding, resource icons.
#include "platform/win32/cursor_data.h"
#include "platform/win32/resource_types.h"
#include "window_test_fixture.h"

namespace win32_test {
namespace {

// Checks cursors and icons through the Win32 calls and then through the state behind them. The
// image tests load a handle and look up its stored data: two bit masks for the arrow, a list of
// colours for a resource icon. The pointer tests change the current cursor, the show count and the
// clip rectangle, and read back the host's visibility or the pointer's position.
class CursorTest : public WindowTest {};

// Each byte holds eight pixels, the leftmost in the highest bit. Pixel (30, 30) is in byte 30 * 4
// + 3 = 123 under bit 0x80 >> 6 = 0x02. The index is not checked, so x and y must lie in 0 to 31.
bool MaskBit(const std::vector<std::uint8_t>& mask, int x, int y) {
  const int rowBytes = 4;  // 32 pixels, WORD-aligned rows
  return (mask[static_cast<std::size_t>(y * rowBytes + x / 8)] & (0x80 >> (x % 8))) != 0;
}

TEST_F(CursorTest, TheArrowIsAMonochromeImageWithBothMasks) {
  HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
  ASSERT_NE(arrow, nullptr);
  EXPECT_EQ(LoadCursorA(nullptr, IDC_ARROW), arrow);  // shared
  const platform::win32::CursorData* data = platform::win32::LookupCursorData(arrow);
  ASSERT_NE(data, nullptr);
  EXPECT_FALSE(data->isIcon);
  EXPECT_TRUE(data->monochrome);
  EXPECT_EQ(data->width, 32);
  EXPECT_EQ(data->height, 32);
  EXPECT_EQ(data->hotX, 0);
  EXPECT_EQ(data->hotY, 0);
  // 32 rows of 4 bytes make 128. These are ASSERTs because MaskBit below would read past the end
  // of a shorter mask.
  ASSERT_EQ(data->andMask.size(), 128u);
  ASSERT_EQ(data->xorMask.size(), 128u);
  // The tip is black (AND 0, XOR 0), the inside white (AND 0, XOR 1), far
  // away is transparent (AND 1, XOR 0).
  EXPECT_FALSE(MaskBit(data->andMask, 0, 0));
  EXPECT_FALSE(MaskBit(data->xorMask, 0, 0));
  EXPECT_FALSE(MaskBit(data->andMask, 1, 5));
  EXPECT_TRUE(MaskBit(data->xorMask, 1, 5));
  EXPECT_TRUE(MaskBit(data->andMask, 30, 30));
  EXPECT_FALSE(MaskBit(data->xorMask, 30, 30));
  EXPECT_TRUE(DestroyCursor(arrow));  // shared: stays
  EXPECT_NE(platform::win32::LookupCursorData(arrow), nullptr);
  EXPECT_EQ(LoadCursorA(nullptr, MAKEINTRESOURCEA(1)), nullptr);
}

TEST_F(CursorTest, SetCursorNullHidesThePointerAndReturnsThePrevious) {
  HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
  SetCursor(arrow);
  EXPECT_TRUE(Host().CursorVisible());
  EXPECT_EQ(SetCursor(nullptr), arrow);
  EXPECT_FALSE(Host().CursorVisible());
  EXPECT_EQ(SetCursor(arrow), nullptr);
  EXPECT_TRUE(Host().CursorVisible());
  // The pointer shows only while a cursor is set and the show count is not negative. The count
  // goes from 0 to -1 here, which hides the arrow although it is still the current cursor.
  EXPECT_EQ(ShowCursor(FALSE), -1);
  EXPECT_FALSE(Host().CursorVisible());
  EXPECT_EQ(ShowCursor(TRUE), 0);
  EXPECT_TRUE(Host().CursorVisible());
}

TEST_F(CursorTest, ClipCursorConfinesAndFrees) {
  RECT box{100, 100, 200, 150};
  ASSERT_TRUE(ClipCursor(&box));
  SetCursorPos(500, 20);
  POINT p;
  GetCursorPos(&p);
  // The right and bottom edges lie outside the clip: x 500 is pulled back to 199, not 200, while y
  // 20 is moved down to the top edge, 100.
  EXPECT_EQ(p.x, 199);
  EXPECT_EQ(p.y, 100);
  ClipCursor(nullptr);
  EXPECT_FALSE(Host().CursorClip().has_value());
  SetCursorPos(500, 20);
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 500);
}

TEST_F(CursorTest, IconsComeFromTheResourcesOrTheSystem) {
  static const platform::win32::res::ResourceModule module = [] {
    platform::win32::res::ResourceModule m;
    // Two by two pixels need four colours, and the test expects them back in the same order and
    // unchanged.
    m.icons.push_back({{931, ""}, 2, 2, {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0x00000000u}});
    return m;
  }();
  static bool registered = false;
  if (!registered) platform::win32::res::RegisterResourceModule(&module);
  registered = true;
  HICON icon = LoadIconA(nullptr, MAKEINTRESOURCEA(931));
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(LoadIconA(nullptr, MAKEINTRESOURCEA(931)), icon);
  const platform::win32::CursorData* data = platform::win32::LookupCursorData(icon);
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(data->isIcon);
  EXPECT_EQ(data->color, (std::vector<std::uint32_t>{0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0x00000000u}));
  HICON application = LoadIconA(nullptr, IDI_APPLICATION);
  ASSERT_NE(application, nullptr);
  EXPECT_EQ(platform::win32::LookupCursorData(application)->width, 32);
  // No icon was registered under 932, and the load must return null rather than fall back to
  // another icon.
  EXPECT_EQ(LoadIconA(nullptr, MAKEINTRESOURCEA(932)), nullptr);
}

}  // namespace
}  // namespace win32_test
