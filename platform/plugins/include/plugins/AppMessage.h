#pragma once
// AppMessage: the engine message record that input, the application, the
// console, the key bindings and the window station exchange.
//
// A message carries a time (seconds), a type, an optional text and value,
// and four 32-bit parameters p1..p4. Input messages pack 16-bit words into
// the first two: w0 and w1 are the low and high halves of p1, w2 and w3
// those of p2.
//
// - Key messages (AM_KEY_DOWN, AM_KEY_UP): w0 is the key word, its low byte
//   the key code (a character or control code), its high byte the modifier
//   bits (APPKEY_*); the high byte of w1 is the keyboard scan code.
// - Mouse messages: w0, w1 the position in device pixels (signed); w2 the
//   button state (1 pressed, 0 released) or the wheel steps (signed); a
//   move carries its movement in w2 (x) and w3 (y).
// - Joystick (extra) buttons 0-9 are types 16-25 with the state in w2.
//
// Types above 0xFFFF are the game's own.
//
// The record's operations are the engine's (engine/plugins/AppMessage.cpp),
// as are CStr's and AIParam's: a plug-in, which links nothing of the
// engine, does not make or copy messages.

#include "core/AIParam.h"
#include "core/stringqel.h"

#include <cstddef>
#include <cstdint>

enum AppMessageType
{
    AM_NONE = 0,
    AM_QUIT = 1,
    AM_ACTIVATE = 2,         // p1: non-zero when activated
    AM_DISPLAY_MODE = 3,     // p1 width, p2 height, p3 full screen
    AM_DISPLAY_RESET = 4,
    AM_FOCUS_LOST = 5,       // the receiver loses the input focus
    AM_FOCUS_GAINED = 6,     // the receiver gains it
    AM_KEY_DOWN = 7,
    AM_KEY_UP = 8,
    AM_MOUSE_MOVE = 9,
    AM_LBUTTON = 10,
    AM_RBUTTON = 11,
    AM_MBUTTON = 12,
    AM_WHEEL = 15,
    AM_EXTRA_BUTTON = 16,    // 16 + button index, buttons 0-9
    AM_EXTRA_BUTTON_LAST = 25,
    AM_WND_MOUSE_MOVE = 38,  // mouse move over the in-game windows
    AM_KEYBINDINGS_CHANGED = 46,  // p1 the impulse id, -1 for all
    AM_GAME_FIRST = 0x10000,
};

// Modifier bits of the key word (w0), held keys.
enum AppKeyModifier
{
    APPKEY_ALT = 0x0800,
    APPKEY_LSHIFT = 0x1000,
    APPKEY_RSHIFT = 0x2000,
    APPKEY_LCONTROL = 0x4000,
    APPKEY_RCONTROL = 0x8000,
    APPKEY_SHIFT = APPKEY_LSHIFT | APPKEY_RSHIFT,
    APPKEY_CONTROL = APPKEY_LCONTROL | APPKEY_RCONTROL,
};

// Key codes and scan codes the engine itself acts on.
enum
{
    APPKEY_ESCAPE = 1,
    APPKEY_ENTER = 4,
    SCANCODE_GRAVE = 0x29,         // the key left of 1: the console key
    SCANCODE_NUMPAD_ENTER = 0x9C,
};

class AppMessage
{
public:
    // Through the kernel's callbacks, as KERNEL_ALLOCATED classes do.
    static void* operator new(size_t size) noexcept;
    static void* operator new[](size_t size) noexcept;
    static void* operator new(size_t, void* where) noexcept { return where; }
    static void operator delete(void* p) noexcept;
    static void operator delete[](void* p) noexcept;
    static void operator delete(void*, void*) noexcept {}

    AppMessage() {}

    // Back to the cleared state: time 0, type 0, no text, no value, zeros.
    void Clear();
    // Copies time, type, text, value and the four parameters.
    void Assign(const AppMessage& other);

    // Sets p1 and p2 from the four 16-bit words.
    void SetWords(int w0, int w1, int w2, int w3);
    uint16_t Word(int index) const;
    int16_t SignedWord(int index) const { return static_cast<int16_t>(Word(index)); }

    // Key messages.
    static void MakeKey(AppMessage& out, int type, int keyWord, int scanCode, double time);
    int KeyWord() const { return Word(0); }
    int KeyCode() const { return Word(0) & 0xFF; }
    int KeyModifiers() const { return Word(0) & 0xFF00; }
    int ScanCode() const { return Word(1) >> 8; }

    // Mouse and joystick messages.
    static void MakeMouse(AppMessage& out, int type, int x, int y, int value, int valueY, double time);
    int MouseX() const { return SignedWord(0); }
    int MouseY() const { return SignedWord(1); }
    int ButtonState() const { return SignedWord(2); }
    int WheelSteps() const { return SignedWord(2); }
    int MoveX() const { return SignedWord(2); }
    int MoveY() const { return SignedWord(3); }

    double m_time = 0.0;
    int m_type = AM_NONE;
    CStr m_text;
    AIParam m_param;
    int32_t m_p1 = 0;
    int32_t m_p2 = 0;
    int32_t m_p3 = 0;
    int32_t m_p4 = 0;
};
