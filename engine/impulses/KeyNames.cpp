/*
 * Translates between key names, as binding lines spell them, and the numeric codes of keys, mouse
 * inputs and joystick inputs. Both directions read one constant table sorted by code. Name to code
 * walks it from the front, while code to name halves it, so only the second depends on the order
 * of the rows. Nothing here changes state, and a miss is answered with a value (KEYCODE_NONE or
 * null) that the caller has to test for.
 */
#include "impulses/KeyNames.h"

#include <cstring>

namespace {

// Rows must stay in strictly ascending code order, or the halving search in FindKeyName misses
// rows that are there. Gaps do no harm: no row has 84, 85 or 275. Names must stay unique, since
// FindKeyCode answers the first match. A code that the KeyCode enum also names has to agree with
// it, as KEY_C and KEYCODE_C do at 46.
const KeyNameRow s_keyNames[] = {
    {1, "KEY_ESCAPE"},
    {2, "KEY_1"},
    {3, "KEY_2"},
    {4, "KEY_3"},
    {5, "KEY_4"},
    {6, "KEY_5"},
    {7, "KEY_6"},
    {8, "KEY_7"},
    {9, "KEY_8"},
    {10, "KEY_9"},
    {11, "KEY_0"},
    {12, "KEY_MINUS"},
    {13, "KEY_EQUALS"},
    {14, "KEY_BACKSPACE"},
    {15, "KEY_TAB"},
    {16, "KEY_Q"},
    {17, "KEY_W"},
    {18, "KEY_E"},
    {19, "KEY_R"},
    {20, "KEY_T"},
    {21, "KEY_Y"},
    {22, "KEY_U"},
    {23, "KEY_I"},
    {24, "KEY_O"},
    {25, "KEY_P"},
    {26, "KEY_LBRACKET"},
    {27, "KEY_RBRACKET"},
    {28, "KEY_RETURN"},
    {29, "KEY_LCONTROL"},
    {30, "KEY_A"},
    {31, "KEY_S"},
    {32, "KEY_D"},
    {33, "KEY_F"},
    {34, "KEY_G"},
    {35, "KEY_H"},
    {36, "KEY_J"},
    {37, "KEY_K"},
    {38, "KEY_L"},
    {39, "KEY_SEMICOLON"},
    {40, "KEY_APOSTROPHE"},
    {41, "KEY_GRAVE"},
    {42, "KEY_LSHIFT"},
    {43, "KEY_BACKSLASH"},
    {44, "KEY_Z"},
    {45, "KEY_X"},
    {46, "KEY_C"},
    {47, "KEY_V"},
    {48, "KEY_B"},
    {49, "KEY_N"},
    {50, "KEY_M"},
    {51, "KEY_COMMA"},
    {52, "KEY_PERIOD"},
    {53, "KEY_SLASH"},
    {54, "KEY_RSHIFT"},
    {55, "KEY_NUMPADSTAR"},
    {56, "KEY_LALT"},
    {57, "KEY_SPACE"},
    {58, "KEY_CAPSLOCK"},
    {59, "KEY_F1"},
    {60, "KEY_F2"},
    {61, "KEY_F3"},
    {62, "KEY_F4"},
    {63, "KEY_F5"},
    {64, "KEY_F6"},
    {65, "KEY_F7"},
    {66, "KEY_F8"},
    {67, "KEY_F9"},
    {68, "KEY_F10"},
    {69, "KEY_NUMLOCK"},
    {70, "KEY_SCROLL"},
    {71, "KEY_NUMPAD7"},
    {72, "KEY_NUMPAD8"},
    {73, "KEY_NUMPAD9"},
    {74, "KEY_NUMPADMINUS"},
    {75, "KEY_NUMPAD4"},
    {76, "KEY_NUMPAD5"},
    {77, "KEY_NUMPAD6"},
    {78, "KEY_NUMPADPLUS"},
    {79, "KEY_NUMPAD1"},
    {80, "KEY_NUMPAD2"},
    {81, "KEY_NUMPAD3"},
    {82, "KEY_NUMPAD0"},
    {83, "KEY_NUMPADPERIOD"},
    {86, "KEY_OEM_102"},
    {87, "KEY_F11"},
    {88, "KEY_F12"},
    {100, "KEY_F13"},
    {101, "KEY_F14"},
    {102, "KEY_F15"},
    {112, "KEY_KANA"},
    {115, "KEY_ABNT_C1"},
    {121, "KEY_CONVERT"},
    {123, "KEY_NOCONVERT"},
    {125, "KEY_YEN"},
    {126, "KEY_ABNT_C2"},
    {141, "KEY_NUMPADEQUALS"},
    {144, "KEY_PREVTRACK"},
    {145, "KEY_AT"},
    {146, "KEY_COLON"},
    {147, "KEY_UNDERLINE"},
    {148, "KEY_KANJI"},
    {149, "KEY_STOP"},
    {150, "KEY_AX"},
    {151, "KEY_UNLABELED"},
    {153, "KEY_NEXTTRACK"},
    {156, "KEY_NUMPADENTER"},
    {157, "KEY_RCONTROL"},
    {160, "KEY_MUTE"},
    {161, "KEY_CALCULATOR"},
    {162, "KEY_PLAYPAUSE"},
    {164, "KEY_MEDIASTOP"},
    {174, "KEY_VOLUMEDOWN"},
    {176, "KEY_VOLUMEUP"},
    {178, "KEY_WEBHOME"},
    {179, "KEY_NUMPADCOMMA"},
    {181, "KEY_NUMPADSLASH"},
    {183, "KEY_SYSRQ"},
    {184, "KEY_RALT"},
    {197, "KEY_PAUSE"},
    {199, "KEY_HOME"},
    {200, "KEY_UPARROW"},
    {201, "KEY_PGUP"},
    {203, "KEY_LEFTARROW"},
    {205, "KEY_RIGHTARROW"},
    {207, "KEY_END"},
    {208, "KEY_DOWNARROW"},
    {209, "KEY_PGDN"},
    {210, "KEY_INSERT"},
    {211, "KEY_DELETE"},
    {219, "KEY_LWIN"},
    {220, "KEY_RWIN"},
    {221, "KEY_APPS"},
    {222, "KEY_POWER"},
    {223, "KEY_SLEEP"},
    {227, "KEY_WAKE"},
    {229, "KEY_WEBSEARCH"},
    {230, "KEY_WEBFAVORITES"},
    {231, "KEY_WEBREFRESH"},
    {232, "KEY_WEBSTOP"},
    {233, "KEY_WEBFORWARD"},
    {234, "KEY_WEBBACK"},
    {235, "KEY_MYCOMPUTER"},
    {236, "KEY_MAIL"},
    {237, "KEY_MEDIASELECT"},
    {256, "KEY_LBUTTON"},
    {257, "KEY_RBUTTON"},
    {258, "KEY_MBUTTON"},
    {259, "KEY_MOUSE_MOVE"},
    {260, "KEY_MWHEEL"},
    {261, "KEY_CONTROL"},
    {262, "KEY_ALT"},
    {263, "KEY_SHIFT"},
    {264, "KEY_MOUSE_MOVE_ON_UI"},
    {265, "JOY_BUTTON_0"},
    {266, "JOY_BUTTON_1"},
    {267, "JOY_BUTTON_2"},
    {268, "JOY_BUTTON_3"},
    {269, "JOY_BUTTON_4"},
    {270, "JOY_BUTTON_5"},
    {271, "JOY_BUTTON_6"},
    {272, "JOY_BUTTON_7"},
    {273, "JOY_BUTTON_8"},
    {274, "JOY_BUTTON_9"},
    {276, "JOY_X_AXIS_+"},
    {277, "JOY_X_AXIS_-"},
    {278, "JOY_Y_AXIS_+"},
    {279, "JOY_Y_AXIS_-"},
    {280, "JOY_Z_AXIS_+"},
    {281, "JOY_Z_AXIS_-"},
    {282, "JOY_Z_ROT_+"},
    {283, "JOY_Z_ROT_-"},
    {284, "JOY_S0_+"},
    {285, "JOY_S0_-"},
    {286, "JOY_S1_+"},
    {287, "JOY_S1_-"},
};

// Taken from the array itself, so adding or removing a row needs no second edit (175 rows as it
// stands).
const int s_keyNameCount = sizeof(s_keyNames) / sizeof(s_keyNames[0]);

}  // namespace

// The rows are static, so the caller frees nothing. No end marker follows them: a walk has to stop
// at GetKeyNameCount().
const KeyNameRow* GetKeyNameTable() { return s_keyNames; }
int GetKeyNameCount() { return s_keyNameCount; }

// Bytes are compared, so "KEY_C" gives 46 and "key_c" gives KEYCODE_NONE.
int FindKeyCode(const char* name)
{
    if (!name || !*name)
        return KEYCODE_NONE;
    // A linear scan: the table is small and names are looked up only when
    // bindings change.
    for (int i = 0; i < s_keyNameCount; ++i)
        if (strcmp(s_keyNames[i].m_name, name) == 0)
            return s_keyNames[i].m_code;
    // No row has the code -1, so a miss cannot be mistaken for a key, and FindKeyName answers null
    // for it.
    return KEYCODE_NONE;
}

// Binary search by code. For 46 the probes meet codes 101, 44, 66, 55, 49 and then 46, which
// answers "KEY_C".
const char* FindKeyName(int code)
{
    // Both bounds are inclusive, hence the - 1 here and the <= in the loop.
    int lo = 0, hi = s_keyNameCount - 1;
    while (lo <= hi)
    {
        int mid = (lo + hi) / 2;
        if (s_keyNames[mid].m_code == code)
            return s_keyNames[mid].m_name;
        // The probed row is ruled out, so the bound moves one past it; without that step a range
        // of one row would never shrink.
        if (s_keyNames[mid].m_code < code)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return nullptr;
}
