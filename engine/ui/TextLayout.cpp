#include "ui/TextLayout.h"

#include "ui/Font.h"
#include "ui/GfxServer.h"

namespace {

bool IsControl(char c) { return static_cast<unsigned char>(c) < 32; }

}  // namespace

int LayoutText(const CStr& text, float size[2], int fontIndex, const float* clip, int* leftIndex, int* rightIndex,
               CStr* leftChars, CStr* stopChar)
{
    if (leftChars)
        *leftChars = CStr();
    if (stopChar)
        *stopChar = CStr();
    if (text.empty())
    {
        size[0] = size[1] = 0.0f;
        return 0;
    }
    if (!g_GfxServer)
        return 0;
    const Font* font = fontIndex == -1 ? g_GfxServer->GetCurrentFont() : g_GfxServer->GetFont(fontIndex);
    return LayoutTextInFont(font, text, size, clip, leftIndex, rightIndex, leftChars, stopChar);
}

int LayoutTextInFont(const Font* font, const CStr& text, float size[2], const float* clip, int* leftIndex,
                     int* rightIndex, CStr* leftChars, CStr* stopChar)
{
    if (leftChars)
        *leftChars = CStr();
    if (stopChar)
        *stopChar = CStr();
    if (text.empty())
    {
        size[0] = size[1] = 0.0f;
        return 0;
    }
    if (!font)
        return 0;
    const float ratio = font->GetPixelRatio();
    const char* bytes = text.c_str();
    const int length = text.length();
    float pen = 0.0f, maxHeight = 0.0f;
    int glyphs = 0;
    bool escape = false, amp = false;
    for (int i = 0; i < length && bytes[i] != 0; ++i)
    {
        const char c = bytes[i];
        if (IsControl(c))
        {
            escape = false;
            continue;
        }
        if (!escape)
        {
            if (c == '#')
            {
                escape = true;
                continue;
            }
            if (c == '@')
            {
                i += 8;
                continue;
            }
            if (c == '$')
                continue;
            if (c == '&')
            {
                amp = true;
                continue;
            }
            if (c == '|')
            {
                if (!amp)
                    continue;
                amp = false;
            }
        }
        escape = false;
        if (clip && rightIndex && pen / ratio > clip[0] + clip[2])
        {
            *rightIndex = i;
            if (stopChar)
                *stopChar += CStr(c);
            break;
        }
        float w = 0.0f, h = 0.0f;
        pen += font->GetSymbolAdvance(c);
        font->GetSymbolSize(c, &w, &h);
        if (h > maxHeight)
            maxHeight = h;
        if (clip && leftIndex && clip[0] > pen / ratio)
        {
            *leftIndex = i;
            if (leftChars)
                *leftChars += CStr(c);
        }
        ++glyphs;
    }
    if (glyphs == 0 && font->GetSymbol('A'))
    {
        float w = 0.0f, h = 0.0f;
        font->GetSymbolSize('A', &w, &h);
        if (h > maxHeight)
            maxHeight = h;
    }
    size[0] = pen / ratio;
    size[1] = maxHeight / ratio;
    return glyphs;
}
