// The key table. Virtual-key numbers are Windows' published values; the
// host knows them by number only, so they are named here for this table.
#include "platform/backends/sdl_gl/sdl_keys.h"

#include <cstddef>

namespace platform::host::sdl {
namespace {

namespace vk {
// Builds two lookup tables at compile time, one from SDL scancodes to virtual keys and one back,
// and answers the two public lookups from them. Contiguous runs of keys are generated in loops and
// the rest come from a hand-written list; together they fill the scancode table, and the reverse
// table is derived from that one, so a key is entered in one place only. A compile-time check then
// compares the two tables and stops the build on a bad entry. At run time the lookups are
// bounds-checked reads of constant data, with no set-up call and no shared state that changes.
constexpr int kBack = 0x08, kTab = 0x09, kReturn = 0x0D, kShift = 0x10, kControl = 0x11,
              kMenu = 0x12, kPause = 0x13, kCapital = 0x14, kEscape = 0x1B, kSpace = 0x20,
              kPrior = 0x21, kNext = 0x22, kEnd = 0x23, kHome = 0x24, kLeft = 0x25, kUp = 0x26,
              kRight = 0x27, kDown = 0x28, kSnapshot = 0x2C, kInsert = 0x2D, kDelete = 0x2E,
              kLWin = 0x5B, kRWin = 0x5C, kApps = 0x5D, kNumpad0 = 0x60, kMultiply = 0x6A,
              kAdd = 0x6B, kSubtract = 0x6D, kDecimal = 0x6E, kDivide = 0x6F, kF1 = 0x70,
              kNumLock = 0x90, kScroll = 0x91, kLShift = 0xA0, kRShift = 0xA1, kLControl = 0xA2,
              kRControl = 0xA3, kLMenu = 0xA4, kRMenu = 0xA5, kOem1 = 0xBA, kOemPlus = 0xBB,
              kOemComma = 0xBC, kOemMinus = 0xBD, kOemPeriod = 0xBE, kOem2 = 0xBF, kOem3 = 0xC0,
              kOem4 = 0xDB, kOem5 = 0xDC, kOem6 = 0xDD, kOem7 = 0xDE, kOem102 = 0xE2;
}  // namespace vk

// One key that the loops of BuildScancodeTable do not cover. Only Shift, Control and Alt give a
// sided code; the two GUI keys already have distinct codes of their own, so they leave it 0.
struct KeyEntry {
  SDL_Scancode scancode;
  int virtualKey;
  int sidedVirtualKey;  // 0: same as virtualKey
};

// Letters, digits, F1..F12 and the number pad are contiguous in both
// numberings and are added by BuildScancodeTable below.
constexpr KeyEntry kNamedKeys[] = {
    {SDL_SCANCODE_BACKSPACE, vk::kBack, 0},
    {SDL_SCANCODE_TAB, vk::kTab, 0},
    {SDL_SCANCODE_RETURN, vk::kReturn, 0},
    {SDL_SCANCODE_KP_ENTER, vk::kReturn, 0},  // Windows marks it extended, same code
    {SDL_SCANCODE_LSHIFT, vk::kShift, vk::kLShift},
    {SDL_SCANCODE_RSHIFT, vk::kShift, vk::kRShift},
    {SDL_SCANCODE_LCTRL, vk::kControl, vk::kLControl},
    {SDL_SCANCODE_RCTRL, vk::kControl, vk::kRControl},
    {SDL_SCANCODE_LALT, vk::kMenu, vk::kLMenu},
    {SDL_SCANCODE_RALT, vk::kMenu, vk::kRMenu},
    {SDL_SCANCODE_PAUSE, vk::kPause, 0},
    {SDL_SCANCODE_CAPSLOCK, vk::kCapital, 0},
    {SDL_SCANCODE_ESCAPE, vk::kEscape, 0},
    {SDL_SCANCODE_SPACE, vk::kSpace, 0},
    {SDL_SCANCODE_PAGEUP, vk::kPrior, 0},
    {SDL_SCANCODE_PAGEDOWN, vk::kNext, 0},
    {SDL_SCANCODE_END, vk::kEnd, 0},
    {SDL_SCANCODE_HOME, vk::kHome, 0},
    {SDL_SCANCODE_LEFT, vk::kLeft, 0},
    {SDL_SCANCODE_UP, vk::kUp, 0},
    {SDL_SCANCODE_RIGHT, vk::kRight, 0},
    {SDL_SCANCODE_DOWN, vk::kDown, 0},
    {SDL_SCANCODE_PRINTSCREEN, vk::kSnapshot, 0},
    {SDL_SCANCODE_INSERT, vk::kInsert, 0},
    {SDL_SCANCODE_DELETE, vk::kDelete, 0},
    {SDL_SCANCODE_LGUI, vk::kLWin, 0},
    {SDL_SCANCODE_RGUI, vk::kRWin, 0},
    {SDL_SCANCODE_APPLICATION, vk::kApps, 0},
    {SDL_SCANCODE_KP_MULTIPLY, vk::kMultiply, 0},
    {SDL_SCANCODE_KP_PLUS, vk::kAdd, 0},
    {SDL_SCANCODE_KP_MINUS, vk::kSubtract, 0},
    {SDL_SCANCODE_KP_PERIOD, vk::kDecimal, 0},
    {SDL_SCANCODE_KP_DIVIDE, vk::kDivide, 0},
    {SDL_SCANCODE_NUMLOCKCLEAR, vk::kNumLock, 0},
    {SDL_SCANCODE_SCROLLLOCK, vk::kScroll, 0},
    {SDL_SCANCODE_SEMICOLON, vk::kOem1, 0},
    {SDL_SCANCODE_EQUALS, vk::kOemPlus, 0},
    {SDL_SCANCODE_COMMA, vk::kOemComma, 0},
    {SDL_SCANCODE_MINUS, vk::kOemMinus, 0},
    {SDL_SCANCODE_PERIOD, vk::kOemPeriod, 0},
    {SDL_SCANCODE_SLASH, vk::kOem2, 0},
    {SDL_SCANCODE_GRAVE, vk::kOem3, 0},
    {SDL_SCANCODE_LEFTBRACKET, vk::kOem4, 0},
    {SDL_SCANCODE_BACKSLASH, vk::kOem5, 0},
    {SDL_SCANCODE_RIGHTBRACKET, vk::kOem6, 0},
    {SDL_SCANCODE_APOSTROPHE, vk::kOem7, 0},
    {SDL_SCANCODE_NONUSBACKSLASH, vk::kOem102, 0},
};

// Codes index VirtualKeyTable directly, so this is both its size and the exclusive upper bound
// that the checks and ScancodesOfVirtualKey use.
constexpr std::size_t kVirtualKeyCount = 256;
using ScancodeTable = std::array<KeyMapping, SDL_NUM_SCANCODES>;
using VirtualKeyTable = std::array<ScancodeSet, kVirtualKeyCount>;

// Resolves the 0 shorthand, so a mapped key always has both codes set: Tab is stored as {0x09,
// 0x09}, left Shift as {0x10, 0xA0}. An earlier mapping of the same scancode is overwritten.
constexpr void Put(ScancodeTable& table, SDL_Scancode scancode, int virtualKey, int sided) {
  table[scancode] = KeyMapping{virtualKey, sided != 0 ? sided : virtualKey};
}

constexpr ScancodeTable BuildScancodeTable() {
  // Value-initialised: a scancode no line below fills keeps virtualKey 0, which means unmapped.
  ScancodeTable table{};
  for (int i = 0; i < 26; ++i) Put(table, SDL_Scancode(SDL_SCANCODE_A + i), 'A' + i, 0);
  // SDL orders the digit row 1..9, 0 as the keyboard does.
  for (int i = 0; i < 9; ++i) Put(table, SDL_Scancode(SDL_SCANCODE_1 + i), '1' + i, 0);
  // Apart from the loop because '0' comes before '1' in virtual-key codes but after 9 in SDL's
  // scancodes; the number pad's 0 is split off below for the same reason.
  Put(table, SDL_SCANCODE_0, '0', 0);
  for (int i = 0; i < 12; ++i) Put(table, SDL_Scancode(SDL_SCANCODE_F1 + i), vk::kF1 + i, 0);
  // KP_1 gives 0x60 + 1 + 0 = 0x61 and KP_9 gives 0x60 + 1 + 8 = 0x69, leaving 0x60 for KP_0.
  for (int i = 0; i < 9; ++i) Put(table, SDL_Scancode(SDL_SCANCODE_KP_1 + i), vk::kNumpad0 + 1 + i, 0);
  Put(table, SDL_SCANCODE_KP_0, vk::kNumpad0, 0);
  for (const KeyEntry& entry : kNamedKeys) Put(table, entry.scancode, entry.virtualKey, entry.sidedVirtualKey);
  return table;
}

constexpr ScancodeTable kScancodeTable = BuildScancodeTable();

// Inverts kScancodeTable, so that table must be defined first. Scancodes are visited in ascending
// order, and each takes the first free slot of its virtual key's set: 0x0D ends up holding Return,
// then keypad Enter.
constexpr VirtualKeyTable BuildVirtualKeyTable() {
  VirtualKeyTable table{};
  for (ScancodeSet& set : table) set.fill(SDL_SCANCODE_UNKNOWN);
  for (std::size_t code = 0; code < kScancodeTable.size(); ++code) {
    const KeyMapping& mapping = kScancodeTable[code];
    // Without this every unmapped scancode would be entered under virtual key 0.
    if (mapping.virtualKey == 0) continue;
    for (int key : {mapping.virtualKey, mapping.sidedVirtualKey}) {
      ScancodeSet& set = table[static_cast<std::size_t>(key)];
      for (SDL_Scancode& slot : set) {
        // When both codes are equal the inner loop visits the same set twice; stopping here keeps
        // the scancode from taking the second slot too.
        if (slot == SDL_Scancode(code)) break;
        // A set with no free slot drops the scancode silently; TableIsConsistent finds the loss by
        // counting.
        if (slot == SDL_SCANCODE_UNKNOWN) {
          slot = SDL_Scancode(code);
          break;
        }
      }
    }
  }
  return table;
}

constexpr VirtualKeyTable kVirtualKeyTable = BuildVirtualKeyTable();

// The checks that keep the table honest: every code in the virtual-key
// range, no scancode listed twice (a later entry would silently win), and no
// virtual key made of more physical keys than a ScancodeSet holds.
constexpr bool TableIsConsistent() {
  for (std::size_t i = 0; i < std::size(kNamedKeys); ++i) {
    const KeyEntry& entry = kNamedKeys[i];
    if (entry.virtualKey <= 0 || entry.virtualKey >= int(kVirtualKeyCount)) return false;
    if (entry.sidedVirtualKey < 0 || entry.sidedVirtualKey >= int(kVirtualKeyCount)) return false;
    for (std::size_t j = 0; j < i; ++j) {
      if (kNamedKeys[j].scancode == entry.scancode) return false;
    }
    // Keys the loops already map must not be listed by hand as well. The first range covers
    // letters and digits together, since SDL numbers A to Z, 1 to 9 and 0 in one run.
    const bool generated = (entry.scancode >= SDL_SCANCODE_A && entry.scancode <= SDL_SCANCODE_0) ||
                           (entry.scancode >= SDL_SCANCODE_F1 && entry.scancode <= SDL_SCANCODE_F12) ||
                           (entry.scancode >= SDL_SCANCODE_KP_1 && entry.scancode <= SDL_SCANCODE_KP_0);
    if (generated) return false;
  }
  std::size_t mapped = 0;
  for (const ScancodeSet& set : kVirtualKeyTable) {
    for (SDL_Scancode code : set) mapped += code != SDL_SCANCODE_UNKNOWN ? 1 : 0;
  }
  std::size_t expected = 0;
  for (const KeyMapping& mapping : kScancodeTable) {
    if (mapping.virtualKey == 0) continue;
    // A sided key is entered under two virtual keys, others under one. Left and right Shift
    // together expect 4 entries: two under 0x10 and one each under 0xA0 and 0xA1.
    expected += mapping.sidedVirtualKey != mapping.virtualKey ? 2 : 1;
  }
  return mapped == expected;  // fewer: a ScancodeSet overflowed
}
static_assert(TableIsConsistent(), "key table: bad code, duplicate scancode or overfull virtual key");

}  // namespace

KeyMapping MapScancode(SDL_Scancode scancode) {
  // Guards the array index; the result is the same {0, 0} that an unmapped scancode gives, so
  // callers need only test virtualKey.
  if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) return {};
  return kScancodeTable[scancode];
}

ScancodeSet ScancodesOfVirtualKey(int virtualKey) {
  if (virtualKey <= 0 || virtualKey >= int(kVirtualKeyCount)) {
    return {SDL_SCANCODE_UNKNOWN, SDL_SCANCODE_UNKNOWN};
  }
  return kVirtualKeyTable[static_cast<std::size_t>(virtualKey)];
}

}  // namespace platform::host::sdl
