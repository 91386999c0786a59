// The frame statistics line and the once-a-second rate behind it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "framework/frame_stats.h"

namespace {

// The common starting point of the text tests: equal formats, a required depth buffer and no
// multisampling, so a case needs to name only what it changes.
FrameStatsInput DemoInput() {
  return {59.94f, 512, 512, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, true, D3DFMT_D16, D3DMULTISAMPLE_NONE};
}

std::string Build(const FrameStatsInput& input) {
  // Ninety bytes leave room for 89 characters and the terminator. Filling them with 'x' first
  // means that a missing terminator can't be hidden by zeros that happened to be there.
  char text[90];
  std::memset(text, 'x', sizeof(text));
  BuildFrameStatsText(input, text, sizeof(text));
  return text;
}

TEST(FrameStatsText, Texts) {
  struct Case {
    const char* what;
    FrameStatsInput input;
    const char* expected;
  };
  const FrameStatsInput demo = DemoInput();
  // Works on a fresh copy of the demo input for each case, so one case's change can't reach the
  // next.
  auto with = [&](auto change) {
    FrameStatsInput input = demo;
    change(input);
    return input;
  };
  const Case cases[] = {
      {"matching formats with a depth buffer", demo, "59.94 fps (512x512), X8R8G8B8 (D16)"},
      {"back buffer first when the formats differ",
       with([](FrameStatsInput& in) { in.backBufferFormat = D3DFMT_A8R8G8B8; }),
       "59.94 fps (512x512), backbuf A8R8G8B8, adapter X8R8G8B8 (D16)"},
      {"no depth part without the requirement, whatever the settings name",
       with([](FrameStatsInput& in) { in.needsDepthBuffer = false; }),
       "59.94 fps (512x512), X8R8G8B8"},
      {"non-maskable multisampling",
       with([](FrameStatsInput& in) { in.multisampleType = D3DMULTISAMPLE_NONMASKABLE; }),
       "59.94 fps (512x512), X8R8G8B8 (D16) (Nonmaskable Multisample)"},
      {"four samples", with([](FrameStatsInput& in) { in.multisampleType = D3DMULTISAMPLE_4_SAMPLES; }),
       "59.94 fps (512x512), X8R8G8B8 (D16) (4x Multisample)"},
      {"sixteen samples",
       with([](FrameStatsInput& in) { in.multisampleType = D3DMULTISAMPLE_16_SAMPLES; }),
       "59.94 fps (512x512), X8R8G8B8 (D16) (16x Multisample)"},
      {"a type outside the table adds nothing",
       with([](FrameStatsInput& in) { in.multisampleType = static_cast<D3DMULTISAMPLE_TYPE>(17); }),
       "59.94 fps (512x512), X8R8G8B8 (D16)"},
      {"the first update's tiny rate",
       with([](FrameStatsInput& in) {
         // About 0.00008 frames per second, which rounds to 0.00 at two decimals.
         in.framesPerSecond = 1.0f / 12345.0f;
         in.backBufferWidth = 1024;
         in.backBufferHeight = 768;
       }),
       "0.00 fps (1024x768), X8R8G8B8 (D16)"},
      {"an unknown format keeps its whole text",
       with([](FrameStatsInput& in) { in.depthFormat = static_cast<D3DFORMAT>(37); }),
       "59.94 fps (512x512), X8R8G8B8 (Unknown format)"},
  };
  for (const Case& c : cases) EXPECT_EQ(Build(c.input), c.expected) << c.what;
}

// The fields are chosen to be long: the full line has 117 characters. Its first 77 end just before
// the depth part, so the cut at 89 falls inside that part, after "(D16_LOCKABL".
TEST(FrameStatsText, LongTextIsCutToEightyNineCharacters) {
  FrameStatsInput input = DemoInput();
  input.framesPerSecond = 123456.78f;
  input.backBufferWidth = 4294967295u;
  input.backBufferHeight = 4294967295u;
  input.backBufferFormat = D3DFMT_A2R10G10B10;
  input.displayFormat = D3DFMT_X1R5G5B5;
  input.depthFormat = D3DFMT_D16_LOCKABLE;
  input.multisampleType = D3DMULTISAMPLE_NONMASKABLE;
  const std::string full =
      "123456.78 fps (4294967295x4294967295), backbuf A2R10G10B10, adapter X1R5G5B5 "
      "(D16_LOCKABLE) (Nonmaskable Multisample)";
  // Guards the test itself: were the full text to fit, substr would return it whole and no cutting
  // would be checked.
  ASSERT_GT(full.size(), 89u);
  EXPECT_EQ(Build(input), full.substr(0, 89));
}

TEST(FrameRateCounter, UpdatesOnlyAfterMoreThanOneSecond) {
  FrameRateCounter counter;
  float fps = -1.0f;

  // The first frame always updates: the last update is at time 0.
  ASSERT_TRUE(counter.CountFrame(100.0f, fps));
  EXPECT_FLOAT_EQ(fps, 1.0f / 100.0f);

  // Frames at 100.25, 100.5, 100.75 and 101.0: exactly one second is not enough.
  fps = -1.0f;
  // Quarter seconds are exact in a float, so 101.0 minus 100.0 is exactly 1 and really tests the
  // strict comparison.
  for (float t : {100.25f, 100.5f, 100.75f, 101.0f}) EXPECT_FALSE(counter.CountFrame(t, fps)) << t;
  // The sentinel survives, so a frame that doesn't close the interval leaves the caller's rate
  // untouched.
  EXPECT_EQ(fps, -1.0f);

  // The next frame closes the interval, and it counts itself.
  ASSERT_TRUE(counter.CountFrame(101.25f, fps));
  // The four refused frames plus this one make 5 frames in 1.25 seconds, a rate of 4.
  EXPECT_FLOAT_EQ(fps, 5.0f / 1.25f);
  // Closing an interval starts the next one at once: the count returns to zero and the closing
  // time becomes the new start.
  EXPECT_EQ(counter.framesSinceUpdate, 0u);
  EXPECT_FLOAT_EQ(counter.lastUpdateTime, 101.25f);
}

}  // namespace
