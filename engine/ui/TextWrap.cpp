#include "ui/TextWrap.h"

#include "ui/GfxServer.h"
#include "ui/TextLayout.h"
#include "ui/WndRect.h"

#include <cstdio>
#include <string>

namespace {

// The text's bytes and length, taken once: wrapping walks a text token by
// token, and asking the string for its length at every token would measure
// the whole text each time.
struct Bytes
{
    const char* s;
    int n;
};

// A line being built; its bytes live in kernel memory like every string's.
typedef std::basic_string<char, std::char_traits<char>, KernelAllocator<char>> LineBytes;

bool Escaped(const Bytes& t, int p)
{
    if (t.n == 0 || p <= 0 || p >= t.n)
        return false;
    // Read from the start, every "#" escapes the next byte unless it is
    // itself escaped, so only the run of "#" just before p decides: an odd
    // run escapes. Reading that run alone keeps wrapping linear.
    int run = 0;
    for (int i = p - 1; i >= 0 && t.s[i] == '#'; --i)
        ++run;
    return (run & 1) != 0;
}

bool IsUnescapedBar(const Bytes& t, int p)
{
    return p >= 0 && p < t.n && t.s[p] == '|' && !Escaped(t, p);
}

// The eight bytes after an "@" read as "%x" reads them.
uint32_t ReadColour(const char* digits)
{
    char buffer[9];
    for (int k = 0; k < 8; ++k)
        buffer[k] = digits[k];
    buffer[8] = 0;
    unsigned value = 0;
    if (std::sscanf(buffer, "%x", &value) != 1)
        return 0;
    return value;
}

uint32_t LastColour(const char* bytes, int length)
{
    uint32_t result = 0;
    bool escape = false;
    for (int i = 0; i < length; ++i)
    {
        const char c = bytes[i];
        if (!escape && c == '#')
        {
            escape = true;
            continue;
        }
        if (!escape && c == '@' && i + 8 < length)
        {
            result = ReadColour(bytes + i + 1);
            i += 8;
        }
        escape = false;
    }
    return result;
}

// The first " " or "|" at or after start; -1 when none or start is outside.
int FindSeparator(const Bytes& t, int start)
{
    if (start < 0)
        return -1;
    for (int i = start; i < t.n; ++i)
        if (t.s[i] == ' ' || t.s[i] == '|')
            return i;
    return -1;
}

// NextTextToken's length of the token at p.
int TokenLength(const Bytes& t, int p, int mode)
{
    int n = 1;
    if (mode == 1)
    {
        if (!Escaped(t, p))
        {
            const char c = p >= 0 && p < t.n ? t.s[p] : 0;
            if (c == '#')
                n = p + 1 < t.n ? 2 : 1;
            else if (c == '@')
                n = p + 9 <= t.n ? 9 : 1;
            else if (c == '|')
                n = 0;
        }
    }
    else
    {
        int found = FindSeparator(t, p);
        while (found >= 0 && t.s[found] == '|' && Escaped(t, found))
            found = found + 1 < t.n ? FindSeparator(t, found + 1) : -1;
        if (found < 0)
            n = -1;
        else if (t.s[found] == ' ' && found == p)
            n = 1;
        else
            n = found - p;
    }
    return n;
}

CStr Piece(const char* bytes, int count)
{
    return CStr(LineBytes(bytes, size_t(count)).c_str());
}

void Measure(const CStr& text, float size[2])
{
    size[0] = size[1] = 0.0f;
    if (!text.empty())
        LayoutText(text, size);
}

struct Wrapper
{
    float x;
    double limit;
    int mode;
    int alignment;
};

// The line being built is measured as tokens join it, which gives the size
// LayoutText gives for the whole line; measuring the line again at every
// token made wrapping cost the square of the line length.
void WrapAt(TextLineList& lines, const Wrapper& w, float y, const CStr& text)
{
    const Font* font = g_GfxServer ? g_GfxServer->GetCurrentFont() : nullptr;
    const Bytes t{text.c_str(), text.length()};
    LineBytes current;
    TextMeter currentMeter(font);
    bool previousIsSpace = false;
    float size[2];
    float currentWidth = 0.0f, lineHeight = 0.0f;
    int tokensInLine = 0, previousLength = -1, p = 0;
    uint32_t colour = 0xFFFFFFFFu;
    while (p < t.n)
    {
        const int tokenLength = TokenLength(t, p, w.mode);
        const char* token = t.s + p;
        const int tokenBytes = tokenLength < 0 ? t.n - p : tokenLength;
        const bool tokenIsSpace = tokenBytes == 1 && token[0] == ' ';
        const bool forced = previousLength != -1 && p - 1 >= 1 && IsUnescapedBar(t, p - 1);
        previousLength = tokenLength;
        int next;
        if (tokenLength == -1)
            next = t.n;
        else if (IsUnescapedBar(t, p + tokenLength))
            next = p + tokenLength + 1;
        else
            next = tokenLength == 0 ? p + 1 : p + tokenLength;

        // Word tokens after a word on the line take a space before them.
        const bool separated = w.mode != 1 && !current.empty() && !previousIsSpace && !tokenIsSpace;
        TextMeter tokenMeter(font);
        if (separated)
            tokenMeter.Append(" ", 1);
        tokenMeter.Append(token, tokenBytes);
        float tokenSize[2];
        tokenMeter.GetSize(tokenSize);
        if (double(tokenSize[0]) + currentWidth > w.limit || forced)
        {
            TextLine line;
            line.m_colour = colour;
            line.m_text = tokensInLine > 0 ? CStr(current.c_str()) : Piece(token, tokenBytes);
            line.m_x = w.x;
            line.m_y = y;
            line.m_forceFont = false;
            line.m_align = w.alignment == 3 && forced ? 1 : w.alignment;
            if (uint32_t last = LastColour(current.data(), int(current.size())))
                colour = last;
            lines.push_back(line);
            if (lineHeight == 0.0f)
                lineHeight = tokenSize[1];
            y += lineHeight;
            if (tokensInLine > 0)
            {
                current.assign(token, size_t(tokenBytes));
                tokensInLine = 1;
            }
            else
                current.clear();
            currentMeter = TextMeter(font);
            currentMeter.Append(current.data(), int(current.size()));
            currentMeter.GetSize(size);
            currentWidth = size[0];
            lineHeight = size[1];
        }
        else
        {
            if (separated)
            {
                current += ' ';
                currentMeter.Append(" ", 1);
            }
            current.append(token, size_t(tokenBytes));
            currentMeter.Append(token, tokenBytes);
            ++tokensInLine;
            currentMeter.GetSize(size);
            currentWidth = size[0];
            if (size[1] > lineHeight)
                lineHeight = size[1];
        }
        previousIsSpace = tokenIsSpace;
        p = next;
    }
    if (!current.empty())
    {
        TextLine line;
        line.m_colour = colour;
        line.m_text = CStr(current.c_str());
        line.m_x = w.x;
        line.m_y = y;
        line.m_align = w.alignment == 3 ? 1 : w.alignment;
        lines.push_back(line);
    }
}

// The widest line and the sum of the heights of text wrapped at width.
void MeasureWrapped(const CStr& text, float width, int mode, float size[2])
{
    TextLineList lines;
    const float origin[2] = {0.0f, 0.0f};
    WrapAt(lines, Wrapper{origin[0], double(width) + 0.01, mode, 1}, origin[1], text);
    size[0] = size[1] = 0.0f;
    for (const TextLine& line : lines)
    {
        float lineSize[2];
        Measure(line.m_text.empty() ? CStr("A") : line.m_text, lineSize);
        if (!line.m_text.empty() && lineSize[0] > size[0])
            size[0] = lineSize[0];
        size[1] += lineSize[1];
    }
}

}  // namespace

bool IsMarkupEscaped(const CStr& text, int p)
{
    return Escaped(Bytes{text.c_str(), text.length()}, p);
}

CStr NextTextToken(const CStr& text, int p, int mode, int* length)
{
    *length = TokenLength(Bytes{text.c_str(), text.length()}, p, mode);
    return text.substr(p, *length);
}

uint32_t GetLastColourCode(const CStr& text)
{
    return LastColour(text.c_str(), text.length());
}

int WrapText(TextLineList& lines, const float position[2], const CStr& text, const WndDrawContext& ctx, int mode,
             int alignment)
{
    const WndRect& client = ctx.screenClientRect;
    float available = 0.0f;
    if (alignment == 0)
        available = client.width;
    else if (alignment == 1 || alignment == 3)
        available = client.width - (position[0] - client.x);
    else if (alignment == 2)
        available = position[0] - client.x;
    WrapAt(lines, Wrapper{position[0], double(available) + 0.01, mode, alignment}, position[1], text);
    return 1;
}

int MeasureTextBlock(const CStr& text, float size[2], float width, int mode)
{
    if (mode == 0)
    {
        Measure(text, size);
        return 1;
    }
    float first[2];
    MeasureWrapped(text, width, mode, first);
    MeasureWrapped(text, first[0], mode, size);
    return 1;
}
