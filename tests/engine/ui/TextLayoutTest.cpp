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

TEST_F(TextLayout, AMeterFedInPiecesMeasuresTheWholeText)
{
    // Each text is fed in the pieces that "/" separates; the markup must read across
    // the cuts as it does in one text.
    const struct
    {
        const char* pieces;
        float width, height;
    } cases[] = {
        {"ab/@FF00FF00/cd", 32.0f, 16.0f},   // a colour code whole in one piece
        {"ab@FF/00FF00cd", 32.0f, 16.0f},    // a colour code cut in two
        {"a@F/F/c/d", 8.0f, 16.0f},          // a short code passes over what follows
        {"ab#/@cd", 40.0f, 16.0f},           // the escape ends one piece, "@" starts the next
        {"a&/|b", 24.0f, 16.0f},             // "&" in one piece makes the next piece's bar a glyph
        {"#/#a", 16.0f, 16.0f},              // "##" then "a"
        {"@FF00/FF00", 0.0f, 20.0f},         // no glyph at all: as high as "A"
        {"a/A", 16.0f, 20.0f},
        {"/", 0.0f, 0.0f},                   // nothing fed
    };
    for (const auto& c : cases)
    {
        TextMeter meter(m_server.GetCurrentFont());
        std::string pieces = c.pieces;
        size_t start = 0;
        for (size_t bar = pieces.find('/'); ; bar = pieces.find('/', start))
        {
            const size_t end = bar == std::string::npos ? pieces.size() : bar;
            meter.Append(pieces.c_str() + start, int(end - start));
            if (bar == std::string::npos)
                break;
            start = bar + 1;
        }
        float size[2] = {-1.0f, -1.0f};
        meter.GetSize(size);
        EXPECT_FLOAT_EQ(c.width, size[0]) << c.pieces;
        EXPECT_FLOAT_EQ(c.height, size[1]) << c.pieces;
    }
    TextMeter none(nullptr);
    none.Append("abc", 3);
    float size[2] = {-1.0f, -1.0f};
    none.GetSize(size);
    EXPECT_FLOAT_EQ(0.0f, size[0]) << "no font measures nothing";
    EXPECT_FLOAT_EQ(0.0f, size[1]);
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
