// SDL scancodes <-> Windows virtual-key codes.
//
// The program speaks virtual-key codes (WM_KEYDOWN, GetAsyncKeyState); SDL
// reports physical keys. One table, checked when it is compiled, maps them.
// Keys are mapped by position (scancode), so the letter keys give 'A'..'Z'
// as on a US layout whatever the desktop's keyboard layout is.
#pragma once

#include <SDL.h>

#include <array>

namespace platform::host::sdl {

struct KeyMapping {
  int virtualKey = 0;       // what key messages carry: VK_SHIFT for either Shift key
  int sidedVirtualKey = 0;  // VK_LSHIFT / VK_RSHIFT ... for the key state; else = virtualKey
};

// The mapping of one scancode; virtualKey 0 for keys the program cannot see.
KeyMapping MapScancode(SDL_Scancode scancode);

// The physical keys whose state makes up `virtualKey` (both Shift keys for
// VK_SHIFT, the left one only for VK_LSHIFT). Unused slots hold
// SDL_SCANCODE_UNKNOWN; every slot is unknown for a code no key produces.
using ScancodeSet = std::array<SDL_Scancode, 2>;
ScancodeSet ScancodesOfVirtualKey(int virtualKey);

}  // namespace platform::host::sdl
