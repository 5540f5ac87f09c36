// Key state and the US keyboard layout; see keyboard.h. TranslateMessage
// lives here too, since it is the layout at work.
#include "keyboard.h"

#include "message_queue.h"
#include "messages.h"
#include "user_constants.h"
#include "window_internal.h"

#include "platform/kernel/desktop.h"

#include <array>
#include <string_view>

namespace kv {

namespace {

// One row serves both directions: character_of_key finds it by virtual_key, key_of_character by
// either of its two characters. A character listed twice would resolve to the earlier row.
struct PunctuationKey {
    UINT virtual_key;
    char plain;
    char shifted;
};

constexpr std::array<PunctuationKey, 11> punctuation_keys { {
    { VK_OEM_1, ';', ':' },
    { VK_OEM_PLUS, '=', '+' },
    { VK_OEM_COMMA, ',', '<' },
    { VK_OEM_MINUS, '-', '_' },
    { VK_OEM_PERIOD, '.', '>' },
    { VK_OEM_2, '/', '?' },
    { VK_OEM_3, '`', '~' },
    { VK_OEM_4, '[', '{' },
    { VK_OEM_5, '\\', '|' },
    { VK_OEM_6, ']', '}' },
    { VK_OEM_7, '\'', '"' },
} };

// What Shift makes of the digit keys, indexed by digit.
constexpr std::string_view shifted_digits = ")!@#$%^&*(";

// Set 1 scan codes of the letters, in alphabetical order.
constexpr std::array<BYTE, 26> letter_scan_codes { 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26,
    0x32, 0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C };

// Bit 7 of a key state byte says the key is held. Bit 0 is the toggle, and in async_keys bit 6
// (0x40) records a press not yet reported by GetAsyncKeyState.
constexpr BYTE key_down = 0x80;

// Without a running task there is no queue to ask, so the window manager's async_keys stand in and
// GetKeyState still has an array to index.
const BYTE* key_states()
{
    Task* task = Desktop::current().current_task();
    return task ? queue_of(*task).key_state : window_manager().async_keys;
}

} // namespace

int GetKeyState(int virtual_key)
{
    BYTE state = key_states()[virtual_key & 0xFF];
    // The cast to 16 bits makes bit 15 the sign: a held key with its toggle on gives 0x8001, which
    // returns as -32767. Callers rely on this when they test for a value below zero.
    return static_cast<std::int16_t>(((state & key_down) ? 0x8000 : 0) | (state & 1));
}

int GetAsyncKeyState(int virtual_key)
{
    // A reference, because reading has a side effect: the 0x40 mark is cleared below, so a second
    // call reports bit 0 only after another press. Bit 7 and the toggle stay as they are.
    BYTE& state = window_manager().async_keys[virtual_key & 0xFF];
    int result = ((state & key_down) ? 0x8000 : 0) | ((state & 0x40) ? 1 : 0);
    state &= static_cast<BYTE>(~0x40);
    return static_cast<std::int16_t>(result);
}

std::optional<char> character_of_key(UINT virtual_key, KeyboardState state)
{
    if (virtual_key >= 'A' && virtual_key <= 'Z') {
        // Ctrl is tested before the case is worked out, so Ctrl+C and Ctrl+Shift+C both give 'C' -
        // 'A' + 1 = 3.
        if (state.control)
            return static_cast<char>(virtual_key - 'A' + 1);
        // Shift and Caps Lock cancel each other: with both on, the A key types 'a'; with just one
        // of them, 'A'.
        bool upper = state.shift != state.caps_lock;
        return static_cast<char>(upper ? virtual_key : virtual_key - 'A' + 'a');
    }
    if (virtual_key >= '0' && virtual_key <= '9') {
        if (state.control)
            return std::nullopt;
        return state.shift ? shifted_digits[virtual_key - '0'] : static_cast<char>(virtual_key);
    }
    // With Num Lock off these keys type nothing; with it on, Shift and Ctrl make no difference to
    // the digit.
    if (virtual_key >= VK_NUMPAD0 && virtual_key <= VK_NUMPAD9)
        return state.num_lock ? std::optional<char>(static_cast<char>('0' + virtual_key - VK_NUMPAD0)) : std::nullopt;
    switch (virtual_key) {
    case VK_SPACE:
        return ' ';
    case VK_RETURN:
        return state.control ? '\n' : '\r';
    case VK_TAB:
        return state.control ? std::nullopt : std::optional<char>('\t');
    case VK_BACK:
        return state.control ? '\x7F' : '\b';
    case VK_ESCAPE:
        return '\x1B';
    // The same code 3 that Ctrl+C gives.
    case VK_CANCEL:
        return '\x03';
    // The keypad's operators type the same character whatever Num Lock, Shift or Ctrl say, unlike
    // the decimal key below, which needs Num Lock.
    case VK_MULTIPLY:
        return '*';
    case VK_ADD:
        return '+';
    case VK_SUBTRACT:
        return '-';
    case VK_DIVIDE:
        return '/';
    case VK_DECIMAL:
        return state.num_lock ? std::optional<char>('.') : std::nullopt;
    default:
        break;
    }
    for (const PunctuationKey& key : punctuation_keys) {
        if (key.virtual_key != virtual_key)
            continue;
        // Ctrl wins over Shift here too, and the choice goes by the plain character, so
        // Ctrl+Shift+[ is still 0x1B. The other punctuation keys type nothing with Ctrl.
        if (state.control) {
            // Ctrl with [ \ ] gives the control codes of those characters.
            switch (key.plain) {
            case '[':
                return '\x1B';
            case '\\':
                return '\x1C';
            case ']':
                return '\x1D';
            default:
                return std::nullopt;
            }
        }
        return state.shift ? key.shifted : key.plain;
    }
    return std::nullopt;
}

// Answers with keys of the main block, never the keypad: '*' comes back as Shift+8 and not as
// VK_MULTIPLY. Only Shift can be expressed, so control codes other than the few listed in the
// switch give nullopt.
std::optional<KeyStroke> key_of_character(char character)
{
    if (character >= 'a' && character <= 'z')
        return KeyStroke { static_cast<UINT>(character - 'a' + 'A'), false };
    if (character >= 'A' && character <= 'Z')
        return KeyStroke { static_cast<UINT>(character), true };
    if (character >= '0' && character <= '9')
        return KeyStroke { static_cast<UINT>(character), false };
    // The position in the string is the digit: '%' stands at index 5, so the answer is the '5' key
    // with Shift.
    if (std::size_t digit = shifted_digits.find(character); digit != std::string_view::npos)
        return KeyStroke { static_cast<UINT>('0' + digit), true };
    switch (character) {
    case ' ':
        return KeyStroke { VK_SPACE, false };
    // Both line endings become a plain Return, so text with "\r\n" yields two Return strokes if
    // each character is looked up.
    case '\r':
    case '\n':
        return KeyStroke { VK_RETURN, false };
    case '\t':
        return KeyStroke { VK_TAB, false };
    case '\b':
        return KeyStroke { VK_BACK, false };
    case '\x1B':
        return KeyStroke { VK_ESCAPE, false };
    default:
        break;
    }
    for (const PunctuationKey& key : punctuation_keys) {
        if (key.plain == character)
            return KeyStroke { key.virtual_key, false };
        if (key.shifted == character)
            return KeyStroke { key.virtual_key, true };
    }
    return std::nullopt;
}

BYTE scan_code_of_key(UINT virtual_key)
{
    // Letter codes follow the rows of the keyboard, not the alphabet, hence the table; the digits
    // and F1 to F10 run in sequence and can be computed. '9' gives 0x02 + 8 = 0x0A and F10 gives
    // 0x3B + 9 = 0x44.
    if (virtual_key >= 'A' && virtual_key <= 'Z')
        return letter_scan_codes[virtual_key - 'A'];
    if (virtual_key >= '1' && virtual_key <= '9')
        return static_cast<BYTE>(0x02 + virtual_key - '1');
    if (virtual_key >= VK_F1 && virtual_key <= VK_F10)
        return static_cast<BYTE>(0x3B + virtual_key - VK_F1);
    switch (virtual_key) {
    // Zero sits to the right of 9 on the keyboard, so its code follows that of 9 and it can't join
    // the range above.
    case '0': return 0x0B;
    case VK_ESCAPE: return 0x01;
    case VK_OEM_MINUS: return 0x0C;
    case VK_OEM_PLUS: return 0x0D;
    case VK_BACK: return 0x0E;
    case VK_TAB: return 0x0F;
    case VK_OEM_4: return 0x1A;
    case VK_OEM_6: return 0x1B;
    case VK_RETURN: return 0x1C;
    case VK_CONTROL: return 0x1D;
    case VK_OEM_1: return 0x27;
    case VK_OEM_7: return 0x28;
    case VK_OEM_3: return 0x29;
    case VK_SHIFT: return 0x2A;
    case VK_OEM_5: return 0x2B;
    case VK_OEM_COMMA: return 0x33;
    case VK_OEM_PERIOD: return 0x34;
    case VK_OEM_2: return 0x35;
    case VK_DIVIDE: return 0x35;
    case VK_MULTIPLY: return 0x37;
    case VK_MENU: return 0x38;
    case VK_SPACE: return 0x39;
    case VK_CAPITAL: return 0x3A;
    case VK_NUMLOCK: return 0x45;
    case VK_SCROLL: return 0x46;
    // Keypad digits share their codes with the navigation keys, as divide does with the slash key,
    // so a scan code alone does not lead back to one virtual key.
    case VK_NUMPAD7: case VK_HOME: return 0x47;
    case VK_NUMPAD8: case VK_UP: return 0x48;
    case VK_NUMPAD9: case VK_PRIOR: return 0x49;
    case VK_SUBTRACT: return 0x4A;
    case VK_NUMPAD4: case VK_LEFT: return 0x4B;
    case VK_NUMPAD5: return 0x4C;
    case VK_NUMPAD6: case VK_RIGHT: return 0x4D;
    case VK_ADD: return 0x4E;
    case VK_NUMPAD1: case VK_END: return 0x4F;
    case VK_NUMPAD2: case VK_DOWN: return 0x50;
    case VK_NUMPAD3: case VK_NEXT: return 0x51;
    case VK_NUMPAD0: case VK_INSERT: return 0x52;
    case VK_DECIMAL: case VK_DELETE: return 0x53;
    case VK_F11: return 0x57;
    case VK_F12: return 0x58;
    default: return 0;
    }
}

BOOL TranslateMessage(const MSG* msg)
{
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN))
        return FALSE;
    Task* task = Desktop::current().current_task();
    if (!task)
        return FALSE;
    // The queue's key states are used rather than the asynchronous ones, so a Shift released after
    // the task read the key down does not change the character.
    const BYTE* keys = queue_of(*task).key_state;
    bool system_key = msg->message == WM_SYSKEYDOWN;
    KeyboardState state;
    state.shift = keys[VK_SHIFT] & key_down;
    // Alt with Ctrl is not a system key, so Ctrl shapes system characters never.
    state.control = !system_key && (keys[VK_CONTROL] & key_down);
    // Locks count by their toggle bit, not by whether the key is held.
    state.caps_lock = keys[VK_CAPITAL] & 1;
    state.num_lock = keys[VK_NUMLOCK] & 1;
    std::optional<char> character = character_of_key(msg->wParam, state);
    if (!character)
        return FALSE;
    // The character comes next, before anything posted earlier.
    MSG typed = *msg;
    // Everything else is copied from the key down, so the character message keeps its window and
    // its lParam with the repeat count and scan code.
    typed.message = system_key ? WM_SYSCHAR : WM_CHAR;
    // Going through BYTE keeps a signed char from spreading its sign over the upper bits of
    // wParam.
    typed.wParam = static_cast<BYTE>(*character);
    post_to_task(*task, typed, true);
    return TRUE;
}

} // namespace kv
