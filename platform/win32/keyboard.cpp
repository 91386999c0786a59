// Keyboard state and character translation.
//
// GetAsyncKeyState asks the host (the key as it is now); GetKeyState answers
// from the key messages the program has been given so far. Characters follow
// the US layout, which is what the host's virtual-key codes describe.
#include <array>

#include "platform/win32/keyboard_state.h"
#include "platform/win32/message_queue.h"
#include "platform/win32/window_internal.h"

namespace platform::win32 {
namespace {

using KeyArray = std::array<BYTE, 256>;  // 0x80 down, 0x01 toggled

// Both arrays are indexed by virtual-key code and updated by the same Note(). NoteKeyTransition
// writes only input, NoteKeyMessage only stream, so the stream can lag behind the input without
// disturbing it.
struct KeyboardState {
  KeyArray input{};
  KeyArray stream{};
  bool altTapped = false;
};

KeyboardState& State() {
  static KeyboardState state;
  return state;
}

// Each row holds the generic code, then the left and right ones. Note, GenericVirtualKey and
// GetAsyncKeyState all index the columns by number, so the order must stay.
constexpr int kLeftRight[][3] = {
    {VK_SHIFT, VK_LSHIFT, VK_RSHIFT},
    {VK_CONTROL, VK_LCONTROL, VK_RCONTROL},
    {VK_MENU, VK_LMENU, VK_RMENU},
};

// Unshifted and shifted characters of the punctuation keys.
struct PunctuationKey {
  int vk;
  char plain;
  char shifted;
};
constexpr PunctuationKey kPunctuation[] = {
    {VK_OEM_1, ';', ':'},  {VK_OEM_PLUS, '=', '+'},  {VK_OEM_COMMA, ',', '<'}, {VK_OEM_MINUS, '-', '_'},
    {VK_OEM_PERIOD, '.', '>'}, {VK_OEM_2, '/', '?'}, {VK_OEM_3, '`', '~'},     {VK_OEM_4, '[', '{'},
    {VK_OEM_5, '\\', '|'}, {VK_OEM_6, ']', '}'},     {VK_OEM_7, '\'', '"'},
};
// Indexed by digit, so ')' for the 0 key comes first; '2' picks index 2, '@'.
constexpr char kShiftedDigits[] = ")!@#$%^&*(";

bool InRange(int vk) { return vk >= 0 && vk < 256; }

}  // namespace

int GenericVirtualKey(int virtualKey) {
  for (const auto& row : kLeftRight)
    if (virtualKey == row[1] || virtualKey == row[2]) return row[0];
  return virtualKey;
}

namespace {

// Updates one key and, for a left or right modifier, its generic code too. A generic code passed
// in directly changes only its own entry.
void Note(KeyArray& keys, int virtualKey, bool down) {
  if (!InRange(virtualKey)) return;
  auto set = [&](int vk) {
    // Must run before the down bit is written below: auto-repeat sends more downs while 0x80 is
    // already set, and those must not flip the toggle again.
    if (down && !(keys[vk] & 0x80)) keys[vk] ^= 0x01;  // toggles on each press
    keys[vk] = static_cast<BYTE>(down ? (keys[vk] | 0x80) : (keys[vk] & ~0x80));
  };
  set(virtualKey);
  for (const auto& row : kLeftRight) {
    if (virtualKey != row[1] && virtualKey != row[2]) continue;
    // The generic code is down while either side is.
    bool either = (keys[row[1]] & 0x80) || (keys[row[2]] & 0x80);
    // The generic entry changes only when the combined state does. Left Shift down, then right
    // Shift down toggles VK_SHIFT once, and releasing one of them leaves it down.
    if (either != ((keys[row[0]] & 0x80) != 0)) set(row[0]);
  }
}

}  // namespace

void NoteKeyTransition(int virtualKey, bool down) { Note(State().input, virtualKey, down); }

bool IsKeyDownAtInput(int virtualKey) { return InRange(virtualKey) && (State().input[virtualKey] & 0x80) != 0; }

void NoteKeyMessage(const MSG& msg) {
  const bool down = msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN;
  const bool up = msg.message == WM_KEYUP || msg.message == WM_SYSKEYUP;
  if (down || up) Note(State().stream, static_cast<int>(msg.wParam), down);
}

bool IsKeyDownInStream(int virtualKey) { return InRange(virtualKey) && (State().stream[virtualKey] & 0x80) != 0; }

void SetAltTapped(bool tapped) { State().altTapped = tapped; }

// Reading clears the flag, so one tap is reported once.
bool TakeAltTapped() {
  bool tapped = State().altTapped;
  State().altTapped = false;
  return tapped;
}

// Reads the stream view, so the modifiers are those of the key messages noted so far, not of keys
// pressed since.
char CharacterForKey(int vk) {
  const auto& keys = State().stream;
  const bool shift = (keys[VK_SHIFT] & 0x80) != 0;
  const bool control = (keys[VK_CONTROL] & 0x80) != 0;
  const bool alt = (keys[VK_MENU] & 0x80) != 0;
  const bool caps = (keys[VK_CAPITAL] & 0x01) != 0;
  if (vk >= 'A' && vk <= 'Z') {
    // Ctrl+A to Ctrl+Z give codes 1 to 26: 'C' is 67 - 65 + 1 = 3. With Alt held as well, the key
    // falls through to its ordinary character.
    if (control && !alt) return static_cast<char>(vk - 'A' + 1);
    // Shift and Caps Lock cancel each other: with both on, the letter is lower case.
    return static_cast<char>((shift != caps) ? vk : vk - 'A' + 'a');
  }
  // Stands before the digits and the switch, so Ctrl with Space, Enter or a digit gives no
  // character.
  if (control && !alt) return 0;
  if (vk >= '0' && vk <= '9') return shift ? kShiftedDigits[vk - '0'] : static_cast<char>(vk);
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return static_cast<char>('0' + vk - VK_NUMPAD0);
  switch (vk) {
    case VK_SPACE: return ' ';
    case VK_RETURN: return '\r';
    case VK_ESCAPE: return 0x1B;
    case VK_BACK: return 0x08;
    case VK_TAB: return '\t';
    case VK_MULTIPLY: return '*';
    case VK_ADD: return '+';
    case VK_SUBTRACT: return '-';
    case VK_DECIMAL: return '.';
    case VK_DIVIDE: return '/';
    default: break;
  }
  for (const PunctuationKey& key : kPunctuation)
    if (key.vk == vk) return shift ? key.shifted : key.plain;
  return 0;
}

}  // namespace platform::win32

using namespace platform::win32;

SHORT WINAPI GetKeyState(int virtualKey) {
  if (!InRange(virtualKey)) return 0;
  BYTE state = State().stream[virtualKey];
  // 0xFF80 makes the SHORT negative while the key is down, so callers can test the sign; down and
  // toggled together give 0xFF81.
  return static_cast<SHORT>(((state & 0x80) ? 0xFF80 : 0) | (state & 0x01));
}

SHORT WINAPI GetAsyncKeyState(int virtualKey) {
  if (!InRange(virtualKey)) return 0;
  platform::host::Host& host = platform::host::CurrentHost();
  bool down = host.IsKeyDown(virtualKey);
  // A generic modifier counts as down when the host reports the generic code or either side.
  for (const auto& row : kLeftRight)
    if (virtualKey == row[0]) down = down || host.IsKeyDown(row[1]) || host.IsKeyDown(row[2]);
  return static_cast<SHORT>(down ? 0x8000 : 0);
}

BOOL WINAPI TranslateMessage(const MSG* msg) {
  if (msg == nullptr) return FALSE;
  const bool keyDown = msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN;
  const bool keyUp = msg->message == WM_KEYUP || msg->message == WM_SYSKEYUP;
  // A key release returns TRUE with no character, any other message FALSE.
  if (!keyDown) return keyUp;
  char ch = CharacterForKey(static_cast<int>(msg->wParam));
  if (ch == 0) return TRUE;
  // The copy keeps the window and lParam of the key message; only the message and wParam are
  // replaced.
  MSG character = *msg;
  character.message = msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
  character.wParam = static_cast<WPARAM>(static_cast<unsigned char>(ch));
  PostMessageAtFront(character);
  return TRUE;
}
