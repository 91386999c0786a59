// The scancode <-> virtual-key table.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/backends/sdl_gl/sdl_keys.h"

namespace platform::host::sdl {
namespace {

// An unused slot of a set holds SDL_SCANCODE_UNKNOWN, so a search for that value would succeed on
// any set with a free slot. The round-trip test below calls this only for scancodes that have a
// mapping.
bool Contains(const ScancodeSet& set, SDL_Scancode scancode) {
  return std::find(set.begin(), set.end(), scancode) != set.end();
}

TEST(KeyTable, KnownKeysGiveWindowsCodes) {
  struct Case {
    SDL_Scancode scancode;
    int virtualKey;
    // Differs from virtualKey only in the Shift, Ctrl and Alt rows: left Shift is 0x10 as the
    // shared code and 0xA0 as the sided one. Every other row repeats the same value.
    int sidedVirtualKey;
  };
  const Case cases[] = {
      {SDL_SCANCODE_A, 'A', 'A'},           {SDL_SCANCODE_Z, 'Z', 'Z'},
      {SDL_SCANCODE_0, '0', '0'},           {SDL_SCANCODE_9, '9', '9'},
      {SDL_SCANCODE_F1, 0x70, 0x70},        {SDL_SCANCODE_F12, 0x7B, 0x7B},
      {SDL_SCANCODE_ESCAPE, 0x1B, 0x1B},    {SDL_SCANCODE_RETURN, 0x0D, 0x0D},
      {SDL_SCANCODE_KP_ENTER, 0x0D, 0x0D},  {SDL_SCANCODE_TAB, 0x09, 0x09},
      {SDL_SCANCODE_SPACE, 0x20, 0x20},     {SDL_SCANCODE_BACKSPACE, 0x08, 0x08},
      {SDL_SCANCODE_LEFT, 0x25, 0x25},      {SDL_SCANCODE_UP, 0x26, 0x26},
      {SDL_SCANCODE_RIGHT, 0x27, 0x27},     {SDL_SCANCODE_DOWN, 0x28, 0x28},
      {SDL_SCANCODE_LSHIFT, 0x10, 0xA0},    {SDL_SCANCODE_RSHIFT, 0x10, 0xA1},
      {SDL_SCANCODE_LCTRL, 0x11, 0xA2},     {SDL_SCANCODE_RCTRL, 0x11, 0xA3},
      {SDL_SCANCODE_LALT, 0x12, 0xA4},      {SDL_SCANCODE_RALT, 0x12, 0xA5},
      {SDL_SCANCODE_INSERT, 0x2D, 0x2D},    {SDL_SCANCODE_DELETE, 0x2E, 0x2E},
      {SDL_SCANCODE_HOME, 0x24, 0x24},      {SDL_SCANCODE_END, 0x23, 0x23},
      {SDL_SCANCODE_PAGEUP, 0x21, 0x21},    {SDL_SCANCODE_PAGEDOWN, 0x22, 0x22},
      {SDL_SCANCODE_SEMICOLON, 0xBA, 0xBA}, {SDL_SCANCODE_EQUALS, 0xBB, 0xBB},
      {SDL_SCANCODE_COMMA, 0xBC, 0xBC},     {SDL_SCANCODE_MINUS, 0xBD, 0xBD},
      {SDL_SCANCODE_SLASH, 0xBF, 0xBF},     {SDL_SCANCODE_GRAVE, 0xC0, 0xC0},
      {SDL_SCANCODE_APOSTROPHE, 0xDE, 0xDE}, {SDL_SCANCODE_KP_0, 0x60, 0x60},
      {SDL_SCANCODE_KP_9, 0x69, 0x69},
  };
  for (const Case& c : cases) {
    const KeyMapping mapping = MapScancode(c.scancode);
    EXPECT_EQ(mapping.virtualKey, c.virtualKey) << SDL_GetScancodeName(c.scancode);
    EXPECT_EQ(mapping.sidedVirtualKey, c.sidedVirtualKey) << SDL_GetScancodeName(c.scancode);
  }
}

TEST(KeyTable, EveryMappedKeyRoundTripsThroughItsVirtualKeys) {
  int mapped = 0;
  // Walks the whole scancode range instead of a list, so a key added to the table is checked
  // without a change here.
  for (int code = 0; code < SDL_NUM_SCANCODES; ++code) {
    const SDL_Scancode scancode = SDL_Scancode(code);
    const KeyMapping mapping = MapScancode(scancode);
    // Zero marks a scancode without a mapping. It must be skipped before the lookups, because
    // virtual key 0 gives back an empty set and the membership checks would fail.
    if (mapping.virtualKey == 0) continue;
    ++mapped;
    // Membership is checked, not equality, because a shared code gives two scancodes: 0x10 yields
    // both Shift keys.
    EXPECT_TRUE(Contains(ScancodesOfVirtualKey(mapping.virtualKey), scancode)) << SDL_GetScancodeName(scancode);
    EXPECT_TRUE(Contains(ScancodesOfVirtualKey(mapping.sidedVirtualKey), scancode)) << SDL_GetScancodeName(scancode);
  }
  // Keeps the loop from passing without checking anything: if MapScancode returned 0 throughout,
  // no expectation above would run.
  EXPECT_GT(mapped, 90);
}

TEST(KeyTable, SidedCodesNameOneKeyAndSharedCodesBoth) {
  EXPECT_EQ(ScancodesOfVirtualKey(0x10), (ScancodeSet{SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RSHIFT}));
  // A code that names a single key leaves the second slot at SDL_SCANCODE_UNKNOWN.
  EXPECT_EQ(ScancodesOfVirtualKey(0xA0), (ScancodeSet{SDL_SCANCODE_LSHIFT, SDL_SCANCODE_UNKNOWN}));
  EXPECT_EQ(ScancodesOfVirtualKey(0xA5), (ScancodeSet{SDL_SCANCODE_RALT, SDL_SCANCODE_UNKNOWN}));
  EXPECT_EQ(ScancodesOfVirtualKey(0x0D), (ScancodeSet{SDL_SCANCODE_RETURN, SDL_SCANCODE_KP_ENTER}));
}

TEST(KeyTable, CodesOutsideTheTableMapToNothing) {
  const ScancodeSet none{SDL_SCANCODE_UNKNOWN, SDL_SCANCODE_UNKNOWN};
  // The values -1, 256 and 100000 lie outside one byte, while 0x07 and 0xFF fit in a byte but have
  // no key.
  for (int virtualKey : {-1, 0, 0x07, 0xFF, 256, 100000}) {
    EXPECT_EQ(ScancodesOfVirtualKey(virtualKey), none) << virtualKey;
  }
  EXPECT_EQ(MapScancode(SDL_SCANCODE_UNKNOWN).virtualKey, 0);
  // The casts make values below and beyond the scancode range, which must give the empty mapping
  // just as an unmapped key does.
  EXPECT_EQ(MapScancode(SDL_Scancode(-5)).virtualKey, 0);
  EXPECT_EQ(MapScancode(SDL_Scancode(SDL_NUM_SCANCODES + 1)).virtualKey, 0);
}

}  // namespace
}  // namespace platform::host::sdl
