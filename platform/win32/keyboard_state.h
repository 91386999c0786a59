// The keyboard as the message stream has seen it (GetKeyState), and the
// character a key gives (TranslateMessage).
#pragma once

#include <windows.h>

namespace platform::win32 {

// Generic modifier codes for messages: VK_LSHIFT / VK_RSHIFT -> VK_SHIFT ...
int GenericVirtualKey(int virtualKey);

// Two views of the keyboard. The input view follows the host's events as
// they are translated (it decides "sys" keys and mouse key flags); the
// stream view follows the key messages as the program retrieves them, so
// that GetKeyState, accelerators and characters see the modifiers that went
// with each key even when many events were translated at once.
void NoteKeyTransition(int virtualKey, bool down);  // input view
bool IsKeyDownAtInput(int virtualKey);
void NoteKeyMessage(const MSG& msg);  // stream view: a key message was retrieved
bool IsKeyDownInStream(int virtualKey);

// Alt pressed and released with no other key or button in between: the
// keyboard's way into the menu bar. Set by the input translation, taken by
// DefWindowProcA(WM_SYSKEYUP, VK_MENU).
void SetAltTapped(bool tapped);
bool TakeAltTapped();

// The character of a key for the current shift / caps / control state;
// 0 when the key gives none.
char CharacterForKey(int virtualKey);

}  // namespace platform::win32
