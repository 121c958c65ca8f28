// Wrapping in the pinned font: letters 8 units wide, " " 4, "W" 40; lines
// 16 units high.
#include "TextTestSupport.h"
#include "ui/TextWrap.h"

#include <string>
#include <vector>

namespace {

struct Line
{
    std::string text;
    unsigned colour;
    int align;
    float y;
};

// Exact float comparison is enough for y: the expected positions are small whole numbers, 5 plus
// multiples of 16.
bool operator==(const Line& a, const Line& b)
{
    return a.text == b.text && a.colour == b.colour && a.align == b.align && a.y == b.y;
}

std::ostream& operator<<(std::ostream& out, const Line& l)
{
    // std::hex stays set on the stream, so std::dec is needed before the alignment is printed.
    return out << "{\"" << l.text << "\" " << std::hex << l.colour << std::dec << " align " << l.align << " y "
               << l.y << "}";
}

class TextWrap : public uitest::TextTest
{
protected:
    // Wraps from (10, 5) in a client rectangle from x 10 that is width wide.
    std::vector<Line> Wrap(const char* text, float width, int mode, int align)
    {
        WndDrawContext ctx;
        // The client begins at the same x as the text position, so left-aligned text has the whole
        // width to fill, while right-aligned text has 10 - 10 = 0 units to its left.
        ctx.screenClientRect = WndRect(10.0f, 0.0f, width, 300.0f);
        const float position[2] = {10.0f, 5.0f};
        TextLineList lines;
        EXPECT_EQ(1, WrapText(lines, position, text, ctx, mode, align));
        std::vector<Line> out;
        for (const TextLine& l : lines)
        {
            // Each line keeps the x it was given whatever its alignment; wrapping moves only y.
            EXPECT_EQ(10.0f, l.m_x);
            EXPECT_FALSE(l.m_forceFont);
            out.push_back(Line{l.m_text.c_str(), l.m_colour, l.m_align, l.m_y});
        }
        return out;
    }
};

const unsigned W = 0xFFFFFFFFu;
const unsigned G = 0xFF00FF00u;

struct WrapCase
{
    const char* what;
    const char* text;
    float width;
    int mode, align;
    std::vector<Line> lines;
};

TEST_F(TextWrap, LinesAsTheRulesCutThem)
{
    // Widths add up per glyph: "ab cd" is 16 + 4 + 16 = 36 and fits in 38, but the next space
    // would make 40, so it opens the second line. The expected colour is the one in force where a
    // line starts: the line holding the code "@FF00FF00" is still listed as W, and G begins with
    // the line after it. Each expected y is 5 plus 16 for every line above.
    const WrapCase cases[] = {
        {"the space that does not fit starts the next line", "ab cd ef", 38.0f, 2, 1,
         {{"ab cd", W, 1, 5.0f}, {" ef", W, 1, 21.0f}}},
        {"a word too wide for an empty line stands alone", "W ab", 30.0f, 2, 1,
         {{"W", W, 1, 5.0f}, {" ab", W, 1, 21.0f}}},
        {"a word too wide moves from a full line and overflows", "ab W", 30.0f, 2, 1,
         {{"ab ", W, 1, 5.0f}, {"W", W, 1, 21.0f}}},
        {"a bar breaks and disappears", "ab|cd", 100.0f, 2, 1, {{"ab", W, 1, 5.0f}, {"cd", W, 1, 21.0f}}},
        {"an escaped bar stays in the word", "ab#|cd", 100.0f, 2, 1, {{"ab#|cd", W, 1, 5.0f}}},
        {"a bar at the start makes no empty line", "|ab", 100.0f, 2, 1, {{"ab", W, 1, 5.0f}}},
        {"two bars make an empty line", "ab||cd", 100.0f, 2, 1,
         {{"ab", W, 1, 5.0f}, {"", W, 1, 21.0f}, {"cd", W, 1, 37.0f}}},
        {"a colour carries to the next lines", "ab@FF00FF00cd ef ghij kl", 40.0f, 2, 1,
         {{"ab@FF00FF00cd ", W, 1, 5.0f}, {"ef ", G, 1, 21.0f}, {"ghij ", G, 1, 37.0f}, {"kl", G, 1, 53.0f}}},
        {"justified: the bar-ended and the last lines are left-aligned", "ab cd ef|gh", 40.0f, 2, 3,
         {{"ab cd ", W, 3, 5.0f}, {"ef", W, 1, 21.0f}, {"gh", W, 1, 37.0f}}},
        {"per character a colour code is not split", "ab@FF00FF00cd", 20.0f, 1, 1,
         {{"ab@FF00FF00", W, 1, 5.0f}, {"cd", G, 1, 21.0f}}},
        {"per character an escape pair is not split", "a##b", 12.0f, 1, 1,
         {{"a", W, 1, 5.0f}, {"##", W, 1, 21.0f}, {"b", W, 1, 37.0f}}},
        {"per character a bar breaks", "ab|c", 100.0f, 1, 1, {{"ab", W, 1, 5.0f}, {"c", W, 1, 21.0f}}},
        // "@" with fewer than 8 bytes after it is a token of its own, yet the
        // line still passes over the 8 bytes after it: "ab@FFcd" is 16 wide.
        {"per character a short colour code hides what follows on its line", "ab@FFcd", 30.0f, 1, 1,
         {{"ab@FFcd", W, 1, 5.0f}}},
        {"right alignment has the room left of the position, none here", "ab cd", 100.0f, 2, 2,
         {{"ab", W, 2, 5.0f}, {" ", W, 2, 21.0f}, {"cd", W, 2, 37.0f}}},
        {"an alignment outside 0-3 has no room", "ab cd", 100.0f, 2, 7,
         {{"ab", W, 7, 5.0f}, {" ", W, 7, 21.0f}, {"cd", W, 7, 37.0f}}},
        {"an empty text gives no lines", "", 100.0f, 2, 1, {}},
    };
    for (const WrapCase& c : cases)
        EXPECT_EQ(c.lines, Wrap(c.text, c.width, c.mode, c.align)) << c.what;
}

TEST_F(TextWrap, MarkupReaders)
{
    // A character counts as escaped when an odd number of "#" stands directly before it. In "##a"
    // the two signs pair up and leave the "a" plain; in "x###a" the third one escapes it.
    EXPECT_FALSE(IsMarkupEscaped("", 0));
    EXPECT_FALSE(IsMarkupEscaped("#a", 0));
    EXPECT_TRUE(IsMarkupEscaped("#a", 1));
    EXPECT_FALSE(IsMarkupEscaped("##a", 2));
    EXPECT_TRUE(IsMarkupEscaped("x###a", 4));
    EXPECT_FALSE(IsMarkupEscaped("#a", 2)) << "past the end";

    struct TokenCase
    {
        const char* text;
        int p, mode;
        const char* token;
        int length;
    } tokens[] = {
        {"#|", 0, 1, "#|", 2}, {"a#", 1, 1, "#", 1},   {"#@", 1, 1, "@", 1},  {"@FF00FF00x", 0, 1, "@FF00FF00", 9},
        {"@FF", 0, 1, "@", 1}, {"a|", 1, 1, "", 0},     {"ab cd", 0, 2, "ab", 2}, {"ab cd", 2, 2, " ", 1},
        {"ab cd", 3, 2, "cd", -1}, {"a#|b|c", 0, 2, "a#|b", 4}, {"a#|", 0, 2, "a#|", -1}, {"|a", 0, 2, "", 0},
    };
    for (const TokenCase& t : tokens)
    {
        // Starts at 99, a length no case expects, so a reader that left it unwritten would fail.
        // In mode 2 the length is -1 when the word runs to the end of the text, as "cd" does in
        // "ab cd"; a bar at the position gives an empty token of length 0 in both modes.
        int length = 99;
        EXPECT_EQ(NextTextToken(t.text, t.p, t.mode, &length), t.token) << t.text << " at " << t.p;
        EXPECT_EQ(t.length, length) << t.text << " at " << t.p;
    }

    // Zero means that no complete, unescaped code was found. Otherwise the last such code wins,
    // and later ones that are escaped or too short leave the earlier result standing.
    EXPECT_EQ(0u, GetLastColourCode(""));
    EXPECT_EQ(0u, GetLastColourCode("abc"));
    EXPECT_EQ(0xFF00FF00u, GetLastColourCode("a@FF00FF00b"));
    EXPECT_EQ(0x80112233u, GetLastColourCode("@FF00FF00b@80112233"));
    EXPECT_EQ(0xFF00FF00u, GetLastColourCode("@FF00FF00#@80112233")) << "an escaped code";
    EXPECT_EQ(0xFF00FF00u, GetLastColourCode("@FF00FF00@8011223")) << "too short";
}

TEST_F(TextWrap, MeasuringTakesTheTightestWidth)
{
    // At 200: "aaaaaaaaaa bbbbbbbbbb " (168, with its space) and "cccccccccc
    // dddddddddd" (164).
    float size[2];
    // The size reports the widest line, not the 200 allowed: 80 + 4 + 80 + 4 = 168 against 164 for
    // the second line. A third word on the first line would need 248.
    EXPECT_EQ(1, MeasureTextBlock("aaaaaaaaaa bbbbbbbbbb cccccccccc dddddddddd", size, 200.0f, 2));
    EXPECT_FLOAT_EQ(168.0f, size[0]);
    EXPECT_FLOAT_EQ(32.0f, size[1]);

    // The height is the sum of the line heights, 52 here. The wrapping case with two bars steps
    // only 16 past its empty line, so the two results differ by 4.
    MeasureTextBlock("ab||cd", size, 100.0f, 2);
    EXPECT_FLOAT_EQ(16.0f, size[0]);
    EXPECT_FLOAT_EQ(16.0f + 20.0f + 16.0f, size[1]) << "an empty line is as high as \"A\"";

    // Mode 0 ignores the width of 10 and measures 16 + 4 + 16 = 36.
    MeasureTextBlock("ab cd", size, 10.0f, 0);
    EXPECT_FLOAT_EQ(36.0f, size[0]) << "mode 0 is one line";
    EXPECT_FLOAT_EQ(16.0f, size[1]);

    // The array still holds 36 and 16 from the call before, so the zeros prove that an empty text
    // writes its size.
    MeasureTextBlock("", size, 100.0f, 2);
    EXPECT_FLOAT_EQ(0.0f, size[0]);
    EXPECT_FLOAT_EQ(0.0f, size[1]);
}

}  // namespace
