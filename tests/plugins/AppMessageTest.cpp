/*
 * Checks how a message packs keyboard and mouse input into its 32-bit parameters and how the
 * getters take it apart again, then copying and clearing. Two 16-bit values share one parameter,
 * so the risky inputs are negative numbers and values that set the top bit.
 */
#include "plugins/AppMessage.h"

#include <gtest/gtest.h>

namespace {

TEST(AppMessage, KeyWordsPackIntoTheFirstParameter)
{
    struct Case
    {
        int keyWord, scanCode;
        int32_t p1;
        int code, modifiers;
    };
    // The key word fills the low half of m_p1 and the scan code the top byte: 0x1C and 0x0804 give
    // 0x1C000804. Within 0xA061, 0x61 is the letter and the bits above it the two modifiers.
    const Case cases[] = {
        {0x0804, 0x1C, 0x1C000804, APPKEY_ENTER, APPKEY_ALT},          // Alt + Enter
        {0xA061, 0x1E, 0x1E00A061, 'a', APPKEY_RCONTROL | APPKEY_RSHIFT},  // Ctrl + Shift + a
        {0x0004, SCANCODE_NUMPAD_ENTER, static_cast<int32_t>(0x9C000004u), APPKEY_ENTER, 0},
        {0x0060, SCANCODE_GRAVE, 0x29000060, '`', 0},
    };
    for (const Case& c : cases)
    {
        AppMessage m;
        AppMessage::MakeKey(m, AM_KEY_DOWN, c.keyWord, c.scanCode, 1.5);
        EXPECT_EQ(m.m_p1, c.p1) << c.keyWord;
        EXPECT_EQ(m.m_p2, 0);
        EXPECT_EQ(m.KeyWord(), c.keyWord);
        EXPECT_EQ(m.KeyCode(), c.code);
        EXPECT_EQ(m.KeyModifiers(), c.modifiers);
        // The keypad Enter case sets the top bit, so m_p1 is negative there; the scan code must
        // still read back without its sign spread.
        EXPECT_EQ(m.ScanCode(), c.scanCode);
        EXPECT_EQ(m.m_type, AM_KEY_DOWN);
        EXPECT_EQ(m.m_time, 1.5);
    }
}

TEST(AppMessage, MouseWordsAreSignedHalves)
{
    AppMessage move;
    AppMessage::MakeMouse(move, AM_MOUSE_MOVE, -5, 700, 3, -2, 0.0);
    // In 16 bits -5 is 0xFFFB and 700 is 0x02BC, which gives 0x02BCFFFB. The getters have to widen
    // each half with its sign to return -5.
    EXPECT_EQ(move.m_p1, static_cast<int32_t>((700u << 16) | 0xFFFBu));
    EXPECT_EQ(move.m_p2, static_cast<int32_t>(0xFFFE0003u));
    EXPECT_EQ(move.MouseX(), -5);
    EXPECT_EQ(move.MouseY(), 700);
    EXPECT_EQ(move.MoveX(), 3);
    EXPECT_EQ(move.MoveY(), -2);

    AppMessage wheel;
    AppMessage::MakeMouse(wheel, AM_WHEEL, 10, 20, -1, 0, 0.0);
    EXPECT_EQ(wheel.WheelSteps(), -1);
    EXPECT_EQ(wheel.m_p2, 0xFFFF);  // the high half stays 0

    AppMessage button;
    AppMessage::MakeMouse(button, AM_EXTRA_BUTTON + 3, 0, 0, 1, 0, 0.0);
    EXPECT_EQ(button.m_type, 19);
    EXPECT_EQ(button.ButtonState(), 1);
    EXPECT_EQ(button.m_p1, 0);
}

TEST(AppMessage, AssignCopiesEverythingAndClearEmpties)
{
    AppMessage a;
    a.m_type = AM_KEYBINDINGS_CHANGED;
    a.m_time = 2.25;
    a.m_text = "impulse";
    a.m_param.SetId(12);
    a.m_p1 = -1;
    a.m_p4 = 9;
    AppMessage b;
    b.Assign(a);
    // Compared with the bare number, so renumbering the message types shows up here, as with 19
    // for the extra button above.
    EXPECT_EQ(b.m_type, 46);
    EXPECT_EQ(b.m_time, 2.25);
    EXPECT_STREQ(b.m_text.c_str(), "impulse");
    EXPECT_EQ(b.m_param.AsInt(), 12);
    EXPECT_EQ(b.m_p1, -1);
    EXPECT_EQ(b.m_p4, 9);

    b.Clear();
    EXPECT_EQ(b.m_type, AM_NONE);
    EXPECT_EQ(b.m_time, 0.0);
    EXPECT_TRUE(b.m_text.empty());
    EXPECT_EQ(b.m_param.GetType(), AIPARAM_UNDEFINE);
    EXPECT_EQ(b.m_p1 | b.m_p2 | b.m_p3 | b.m_p4, 0);
    // The source is untouched.
    EXPECT_STREQ(a.m_text.c_str(), "impulse");
}

}  // namespace
