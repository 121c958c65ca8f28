#include "ui/TextWrap.h"

#include "ui/TextLayout.h"
#include "ui/WndRect.h"

#include <cstdio>

namespace {

bool IsUnescapedBar(const CStr& text, int p)
{
    return p >= 0 && p < text.length() && text.c_str()[p] == '|' && !IsMarkupEscaped(text, p);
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

int FindSeparator(const CStr& text, int start)
{
    const int offset = text.find_first_of(" |", start);
    return offset < 0 ? -1 : start + offset;
}

void Measure(const CStr& text, float size[2])
{
    size[0] = size[1] = 0.0f;
    if (!text.empty())
        LayoutText(text, size);
}

// The separator a word-mode token takes before it on the line being built.
CStr Separator(int mode, const CStr& current, const CStr& previous, const CStr& token)
{
    if (mode == 1 || current.empty() || previous == " " || token == " ")
        return CStr();
    return CStr(" ");
}

struct Wrapper
{
    float x;
    double limit;
    int mode;
    int alignment;
};

void WrapAt(TextLineList& lines, const Wrapper& w, float y, const CStr& text)
{
    CStr current, previousToken;
    float size[2];
    float currentWidth = 0.0f, lineHeight = 0.0f;
    int tokensInLine = 0, previousLength = -1, p = 0;
    uint32_t colour = 0xFFFFFFFFu;
    const int length = text.length();
    while (p < length)
    {
        int tokenLength = 0;
        CStr token = NextTextToken(text, p, w.mode, &tokenLength);
        const bool forced = previousLength != -1 && p - 1 >= 1 && IsUnescapedBar(text, p - 1);
        previousLength = tokenLength;
        int next;
        if (tokenLength == -1)
            next = length;
        else if (IsUnescapedBar(text, p + tokenLength))
            next = p + tokenLength + 1;
        else
            next = tokenLength == 0 ? p + 1 : p + tokenLength;

        const CStr separator = Separator(w.mode, current, previousToken, token);
        float tokenSize[2];
        Measure(separator + token, tokenSize);
        if (double(tokenSize[0]) + currentWidth > w.limit || forced)
        {
            TextLine line;
            line.m_colour = colour;
            line.m_text = tokensInLine > 0 ? current : token;
            line.m_x = w.x;
            line.m_y = y;
            line.m_forceFont = false;
            line.m_align = w.alignment == 3 && forced ? 1 : w.alignment;
            if (uint32_t last = GetLastColourCode(current))
                colour = last;
            lines.push_back(line);
            if (lineHeight == 0.0f)
                lineHeight = tokenSize[1];
            y += lineHeight;
            if (tokensInLine > 0)
            {
                current = token;
                tokensInLine = 1;
            }
            else
                current = CStr();
            Measure(current, size);
            currentWidth = size[0];
            lineHeight = size[1];
        }
        else
        {
            current += separator + token;
            ++tokensInLine;
            Measure(current, size);
            currentWidth = size[0];
            if (size[1] > lineHeight)
                lineHeight = size[1];
        }
        previousToken = token;
        p = next;
    }
    if (!current.empty())
    {
        TextLine line;
        line.m_colour = colour;
        line.m_text = current;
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
    if (text.empty() || p <= 0 || p >= text.length())
        return false;
    // Read from the start, every "#" escapes the next byte unless it is
    // itself escaped, so only the run of "#" just before p decides: an odd
    // run escapes. Reading that run alone keeps wrapping linear.
    const char* bytes = text.c_str();
    int run = 0;
    for (int i = p - 1; i >= 0 && bytes[i] == '#'; --i)
        ++run;
    return (run & 1) != 0;
}

CStr NextTextToken(const CStr& text, int p, int mode, int* length)
{
    const int size = text.length();
    int n = 1;
    if (mode == 1)
    {
        if (!IsMarkupEscaped(text, p))
        {
            const char c = text.c_str()[p];
            if (c == '#')
                n = p + 1 < size ? 2 : 1;
            else if (c == '@')
                n = p + 9 <= size ? 9 : 1;
            else if (c == '|')
                n = 0;
        }
    }
    else
    {
        // find_first_of answers the distance from where it starts.
        int found = FindSeparator(text, p);
        while (found >= 0 && text.c_str()[found] == '|' && IsMarkupEscaped(text, found))
            found = found + 1 < size ? FindSeparator(text, found + 1) : -1;
        if (found < 0)
            n = -1;
        else if (text.c_str()[found] == ' ' && found == p)
            n = 1;
        else
            n = found - p;
    }
    *length = n;
    return text.substr(p, n);
}

uint32_t GetLastColourCode(const CStr& text)
{
    uint32_t result = 0;
    const int length = text.length();
    const char* bytes = text.c_str();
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
