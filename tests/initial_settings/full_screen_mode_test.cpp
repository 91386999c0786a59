// Which display mode a full-screen choice switches to, given the adapter's
// sorted modes and its desktop.
#include <gtest/gtest.h>

#include <vector>

#include "framework/initial_settings.h"

namespace {

// Feeds ChooseFullScreenMode a table of mode lists against one fixed desktop and compares the
// chosen mode field by field. The wanted format is X8 in every case, so the R5 entries are there
// only to be passed over.
constexpr D3DFORMAT X8 = D3DFMT_X8R8G8B8;
constexpr D3DFORMAT R5 = D3DFMT_R5G6B5;

struct ModeCase {
  const char* what;
  // Order matters: where several modes match equally well, the expected one depends on its
  // position, such as 75 Hz after 60 Hz at the desktop size.
  std::vector<D3DDISPLAYMODE> modes;  // sorted as the catalogue sorts them
  D3DDISPLAYMODE expected;
};

TEST(ChooseFullScreenMode, PrefersTheDesktopModeThenItsSizeThenItsWidth) {
  // The 85 Hz rate separates an exact match from a mere size match, since most lists offer
  // 1024x768 only at lower rates or not at all.
  const D3DDISPLAYMODE desktop{1024, 768, 85, X8};
  const ModeCase cases[] = {
      {"exact desktop mode",
       {{800, 600, 60, X8}, {1024, 768, 60, X8}, {1024, 768, 75, X8}, {1024, 768, 85, X8},
        {1280, 1024, 60, X8}},
       {1024, 768, 85, X8}},
      {"no 85 Hz: the highest rate of the desktop size",
       {{800, 600, 60, X8}, {1024, 768, 60, X8}, {1024, 768, 75, X8}, {1280, 1024, 60, X8}},
       {1024, 768, 75, X8}},
      {"no desktop size: the last mode of the desktop width",
       {{800, 600, 60, X8}, {1024, 600, 60, X8}, {1024, 640, 75, X8}, {1280, 1024, 60, X8}},
       {1024, 640, 75, X8}},
      {"the exact desktop mode ends the search: no later mode of its width replaces it",
       {{1024, 768, 85, X8}, {1024, 800, 60, X8}},
       {1024, 768, 85, X8}},
      {"a later mode of the desktop width replaces a size match",
       {{1024, 768, 60, X8}, {1024, 800, 60, X8}},
       {1024, 800, 60, X8}},
      {"no desktop width: the first mode of the format",
       {{640, 480, 60, R5}, {800, 600, 60, X8}, {800, 600, 75, X8}, {1280, 1024, 60, X8}},
       {800, 600, 60, X8}},
      {"modes of other formats never count",
       {{1024, 768, 85, R5}, {1280, 1024, 60, X8}},
       {1280, 1024, 60, X8}},
      {"no mode of the format: all zeros",
       {{1024, 768, 85, R5}},
       {0, 0, 0, D3DFMT_UNKNOWN}},
  };
  for (const ModeCase& c : cases) {
    // A fresh array for each case keeps the modes of one case from becoming candidates in the
    // next.
    ItemArray modes(ItemArray::ByValue, sizeof(D3DDISPLAYMODE));
    for (const D3DDISPLAYMODE& mode : c.modes) ASSERT_EQ(modes.Append(&mode), S_OK);
    const D3DDISPLAYMODE chosen = ChooseFullScreenMode(&modes, X8, desktop);
    EXPECT_EQ(chosen.Width, c.expected.Width) << c.what;
    EXPECT_EQ(chosen.Height, c.expected.Height) << c.what;
    EXPECT_EQ(chosen.RefreshRate, c.expected.RefreshRate) << c.what;
    EXPECT_EQ(chosen.Format, c.expected.Format) << c.what;
  }
}

}  // namespace
