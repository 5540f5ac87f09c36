// The keyboard: key state as a task sees it and as the hardware has it, and
// the US layout that turns virtual keys into characters (TranslateMessage)
// and characters back into keys (for tests and the host that type text).
#pragma once

#include "user_types.h"

#include <optional>

namespace kv {

// The running task's view: bit 15 set (a negative value) while the key was
// down when the task read its last input message, bit 0 the toggle of Caps
// Lock, Num Lock and Scroll Lock. VK_SHIFT, VK_CONTROL, VK_MENU, VK_LBUTTON,
// VK_RBUTTON and VK_MBUTTON work like any key.
int GetKeyState(int virtual_key);
// The state of the input events so far: bit 15 while the key is down now,
// bit 0 when it went down since the last GetAsyncKeyState of it.
int GetAsyncKeyState(int virtual_key);

// The character a key down types on the US layout with the given shift state
// and Caps Lock (Caps Lock shifts letters only); nullopt for keys that type
// none (arrows, function keys, Shift itself). Ctrl with a letter gives its
// control code (Ctrl+A = 1), Ctrl+[ Esc, Ctrl+Backspace 0x7F.
struct KeyboardState {
    bool shift = false;
    bool control = false;
    bool caps_lock = false;
    bool num_lock = false; // the keypad's digit keys type digits only with Num Lock on
};
std::optional<char> character_of_key(UINT virtual_key, KeyboardState state);

// The key and shift that type a character on the US layout; nullopt for a
// character no key types.
struct KeyStroke {
    UINT virtual_key = 0;
    bool shift = false;
};
std::optional<KeyStroke> key_of_character(char character);

// The hardware scan code of a virtual key, as key messages carry it in bits
// 16–23 of lParam; 0 for keys without one.
BYTE scan_code_of_key(UINT virtual_key);

} // namespace kv
