/*
 * Checks the table that links key names with key codes, and the lookups built on it in both
 * directions. The free functions are tested first: order and uniqueness of the rows, codes without
 * a name, and exact matches. The last test goes through a binding object, which answers the same
 * questions only after Init().
 */
#include "ImpulseFixture.h"
#include "impulses/KeyNames.h"

#include <set>

namespace {

TEST(KeyNames, TableHoldsEveryNamedCodeOnceInAscendingOrder)
{
    const KeyNameRow* rows = GetKeyNameTable();
    ASSERT_EQ(175, GetKeyNameCount());
    std::set<std::string> names;
    for (int i = 0; i < GetKeyNameCount(); ++i)
    {
        // Strictly ascending codes also rule out a repeated code. Names have no such order, so the
        // set finds a repeat when an insertion fails.
        if (i > 0)
        {
            EXPECT_LT(rows[i - 1].m_code, rows[i].m_code) << rows[i].m_name;
        }
        EXPECT_TRUE(names.insert(rows[i].m_name).second) << rows[i].m_name;
    }
}

TEST(KeyNames, CodesWithoutRowHaveNoName)
{
    // Gaps of the scan-code numbering and the one gap among the joystick codes.
    for (int code : {0, 84, 85, 89, 99, 103, 111, 113, 127, 140, 152, 158, 175, 198, 212, 238, 255, 275, 288, -1})
        EXPECT_EQ(nullptr, FindKeyName(code)) << code;
}

struct NameCase
{
    const char* name;
    int code;
};

TEST(KeyNames, NamesAndCodesMatchExactly)
{
    const NameCase cases[] = {
        {"KEY_ESCAPE", 1},      {"KEY_GRAVE", 41},      {"KEY_C", 46},           {"KEY_NUMPADENTER", 156},
        {"KEY_RCONTROL", 157},  {"KEY_RALT", 184},      {"KEY_MEDIASELECT", 237}, {"KEY_LBUTTON", 256},
        {"KEY_MWHEEL", 260},    {"KEY_CONTROL", 261},   {"KEY_SHIFT", 263},      {"JOY_BUTTON_0", 265},
        {"JOY_BUTTON_9", 274},  {"JOY_X_AXIS_+", 276},  {"JOY_S1_-", 287},
    };
    for (const NameCase& c : cases)
    {
        EXPECT_EQ(c.code, FindKeyCode(c.name)) << c.name;
        ASSERT_NE(nullptr, FindKeyName(c.code)) << c.code;
        EXPECT_STREQ(c.name, FindKeyName(c.code));
    }
    // A name must match as a whole and in its case: a trailing blank or a missing axis sign
    // already gives -1.
    for (const char* unknown : {"key_c", "KEY_c", "KEY_C ", "", "C", "JOY_X_AXIS"})
        EXPECT_EQ(-1, FindKeyCode(unknown)) << unknown;
    EXPECT_EQ(-1, FindKeyCode(nullptr));
}

TEST(KeyNames, BindingObjectAnswersLookupsOnlyWhileInitialised)
{
    test::FakeImpulseHost host;
    test::TestImpulses impulses(&host);
    // Before Init() even a valid name gives -1 and a valid code the empty string, the same answers
    // as for unknown ones.
    EXPECT_EQ(-1, impulses.KeyNameToCode("KEY_W"));
    EXPECT_STREQ("", impulses.KeyCodeToName(17).c_str());
    impulses.Init();
    EXPECT_EQ(17, impulses.KeyNameToCode("KEY_W"));
    EXPECT_EQ(-1, impulses.KeyNameToCode(""));
    EXPECT_STREQ("KEY_GRAVE", impulses.KeyCodeToName(41).c_str());
    EXPECT_STREQ("", impulses.KeyCodeToName(275).c_str());
    EXPECT_STREQ("", impulses.KeyCodeToName(-1).c_str());
}

}  // namespace
