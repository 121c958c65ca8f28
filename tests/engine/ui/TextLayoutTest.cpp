// Measuring text with its markup in the pinned font: advance 6 pixels = 8
// units, cells 12 pixels = 16 units high, "A" 20 units.
#include "TextTestSupport.h"
#include "ui/Font.h"
#include "ui/TextLayout.h"

#include <string>

namespace {

class TextLayout : public uitest::TextTest
{
};

struct MeasureCase
{
    const char* text;
    int glyphs;
    float width, height;
};

TEST_F(TextLayout, MarkupTakesNoRoom)
{
    ASSERT_NE(nullptr, m_server.GetCurrentFont());
    ASSERT_EQ(m_server.GetCurrentFont()->m_key, "Pinned");
    const MeasureCase cases[] = {
        {"ab#@cd", 5, 40.0f, 16.0f},           // the "@" is escaped
        {"ab@FF00FF00cd", 4, 32.0f, 16.0f},   // a colour code takes no room
        {"a&|b", 3, 24.0f, 16.0f},             // "&" makes the bar a glyph
        {"a|b", 2, 16.0f, 16.0f},              // the line-break marker
        {"##", 1, 8.0f, 16.0f},
        {"#\x01" "a", 1, 8.0f, 16.0f},         // a control character cancels the escape
        {"a$b", 2, 16.0f, 16.0f},
        {"a b", 3, 20.0f, 16.0f},
        {"aA", 2, 16.0f, 20.0f},
        {"@FF00FF00", 0, 0.0f, 20.0f},         // as high as "A"
        {"a@FF", 1, 8.0f, 16.0f},              // a short code is skipped whole
        {"a\xE0\xFF" "b", 4, 16.0f, 16.0f},    // Cyrillic bytes without symbols are glyphs without room
        {"", 0, 0.0f, 0.0f},
    };
    for (const MeasureCase& c : cases)
    {
        float size[2] = {-1.0f, -1.0f};
        EXPECT_EQ(c.glyphs, LayoutText(c.text, size)) << c.text;
        EXPECT_FLOAT_EQ(c.width, size[0]) << c.text;
        EXPECT_FLOAT_EQ(c.height, size[1]) << c.text;
    }
}

TEST_F(TextLayout, AClipRectangleGivesTheCutIndices)
{
    // Glyph k spans 8k .. 8k + 8; the clip from 12 to 28 cuts b and d.
    const float clip[4] = {12.0f, 0.0f, 16.0f, 16.0f};
    int left = -1, right = -1;
    CStr leftChars("stale"), stop("stale");
    float size[2];
    EXPECT_EQ(4, LayoutText("abcdef", size, -1, clip, &left, &right, &leftChars, &stop));
    EXPECT_EQ(0, left) << "a ends at 8, left of 12";
    EXPECT_EQ(leftChars, "a");
    EXPECT_EQ(4, right) << "e starts at 32, right of 28";
    EXPECT_EQ(stop, "e");
    EXPECT_FLOAT_EQ(32.0f, size[0]) << "the measured part";

    const float inside[4] = {0.0f, 0.0f, 100.0f, 16.0f};
    left = right = -1;
    EXPECT_EQ(6, LayoutText("abcdef", size, -1, inside, &left, &right, &leftChars, &stop));
    EXPECT_EQ(-1, left);
    EXPECT_EQ(-1, right);
    EXPECT_EQ(leftChars, "");
    EXPECT_EQ(stop, "");
}

TEST_F(TextLayout, AMissingFontMeasuresNothing)
{
    float size[2] = {-1.0f, -1.0f};
    EXPECT_EQ(0, LayoutText("abc", size, 42));
    EXPECT_FLOAT_EQ(-1.0f, size[0]) << "the size is not written";
    EXPECT_EQ(0, LayoutTextInFont(nullptr, "abc", size));
    EXPECT_EQ(3, LayoutText("abc", size, 0));
}

}  // namespace
