#pragma once
// The fixed table of key names and key codes used by the key bindings.
//
// Codes 1 to 237 are keyboard scan codes (extended keys carry 128 added to
// the base key's code); the codes from 256 up stand for the mouse buttons,
// mouse movement, the wheel, the folded modifier keys and the joystick.
// Names match byte for byte, letter case included. The table is constant
// data; lookups never fail loudly.

enum KeyCode
{
    KEYCODE_NONE = -1,
    KEYCODE_LCONTROL = 29,
    KEYCODE_LSHIFT = 42,
    KEYCODE_C = 46,
    KEYCODE_RSHIFT = 54,
    KEYCODE_LALT = 56,
    KEYCODE_RCONTROL = 157,
    KEYCODE_RALT = 184,
    KEYCODE_LBUTTON = 256,
    KEYCODE_RBUTTON = 257,
    KEYCODE_MBUTTON = 258,
    KEYCODE_MOUSE_MOVE = 259,
    KEYCODE_MWHEEL = 260,
    KEYCODE_CONTROL = 261,  // either control key
    KEYCODE_ALT = 262,      // either alt key
    KEYCODE_SHIFT = 263,    // either shift key
    KEYCODE_MOUSE_MOVE_ON_UI = 264,
    KEYCODE_JOY_BUTTON_0 = 265,
    KEYCODE_JOY_BUTTON_9 = 274,
};

struct KeyNameRow
{
    int m_code;
    const char* m_name;
};

// The rows in ascending code order.
const KeyNameRow* GetKeyNameTable();
int GetKeyNameCount();

// The code of the row whose name equals name; -1 for null, empty or unknown.
int FindKeyCode(const char* name);
// The name of the row with that code; null when no row has it.
const char* FindKeyName(int code);
