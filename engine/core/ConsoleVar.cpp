/*
 * Turns text into a setting's typed value and its display text. Init and the typed setters all end
 * in SetFromString, which checks the read-only flag, parses by m_type and rewrites m_text, so
 * there is one place where the rules apply. The first set that gets through also records the
 * resulting text as the default.
 */
#include "core/ConsoleVar.h"

#include "core/NumberText.h"

#include <cstdio>

namespace {

// ASCII case folding: the words are English, and the C library's locale
// must not decide what "YES" means.
bool EqualsNoCase(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        char x = (*a >= 'A' && *a <= 'Z') ? char(*a - 'A' + 'a') : *a;
        char y = (*b >= 'A' && *b <= 'Z') ? char(*b - 'A' + 'a') : *b;
        if (x != y)
            return false;
        // Both words end together here. A shorter word already differs at its terminator, so "no"
        // does not match "nope".
        if (!x)
            return true;
    }
}

bool IsOneOf(const char* word, const char* const* words)
{
    for (; *words; ++words)
        if (EqualsNoCase(word, *words))
            return true;
    return false;
}

const char* const kTrueWords[] = {"yes", "yeah", "yep", "true", nullptr};
const char* const kFalseWords[] = {"no", "nope", "none", "false", nullptr};

// What an integer or float variable shows when its text held no number.
const char kNoNumber[] = "\" \"";

int Clamp255(int v)
{
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

}  // namespace

uint32_t ParseColorString(const char* text, uint32_t defaultColor)
{
    if (!text)
        return defaultColor;
    // sscanf writes only the fields it converts, so a short text keeps the remaining default
    // components: "255 0" over 0xFFFFFFFF gives 0xFFFF00FF.
    int r = (defaultColor >> 16) & 0xFF;
    int g = (defaultColor >> 8) & 0xFF;
    int b = defaultColor & 0xFF;
    int a = (defaultColor >> 24) & 0xFF;
    sscanf(text, "%d %d %d %d", &r, &g, &b, &a);
    return (uint32_t(Clamp255(a)) << 24) | (uint32_t(Clamp255(r)) << 16) | (uint32_t(Clamp255(g)) << 8) |
           uint32_t(Clamp255(b));
}

ConsoleVar::ConsoleVar() = default;

ConsoleVar::ConsoleVar(const char* name, const char* defaultText, int type, int flags)
{
    Init(name, defaultText, type, flags);
}

ConsoleVar::~ConsoleVar()
{
    KFree(m_default);
    m_default = nullptr;
}

void ConsoleVar::Init(const char* name, const char* defaultText, int type, int flags)
{
    m_name = name;
    m_type = type;
    m_flags = flags;
    // Type and flags must be in place first, because the parse is chosen by m_type.
    SetFromString(defaultText, true);
}

void ConsoleVar::SetDefault(const char* text)
{
    if (!text)
        text = "";
    size_t n = strlen(text) + 1;
    char* copy = static_cast<char*>(KAlloc(n));
    if (!copy)
        return;  // out of memory: the old default stays
    // The copy is finished before the old default is freed, so text may be the old default itself.
    memcpy(copy, text, n);
    KFree(m_default);
    m_default = copy;
}

void ConsoleVar::SetFromString(const char* text, bool force)
{
    if (IsReadOnly() && !force)
        return;
    // The text may be this variable's own, which the next line empties.
    CStr given(text ? text : "");
    text = given.c_str();
    m_text = CStr();
    switch (m_type)
    {
    case CVAR_INT:
    {
        int v = 0;
        int n = sscanf(text, "%d", &v);
        if (n == 1)
            m_value = static_cast<uint32_t>(v);
        // sscanf answers 0 when the text does not start with a number and a negative value when it
        // ends before one. So "abc" stores 0, while "12abc" stores 12 and keeps its text as typed.
        if (n == 0)
        {
            m_value = 0;
            m_text = kNoNumber;
        }
        else
            m_text = text;  // also an empty text, which keeps the value
        break;
    }
    case CVAR_FLOAT:
    {
        float f = 0.0f;
        int n = ScanFloat(text, f);
        if (n == 1)
            SetFloatValue(f);
        if (n == 0)
        {
            SetFloatValue(0.0f);
            m_text = kNoNumber;
        }
        else
            m_text = text;
        break;
    }
    case CVAR_BOOL:
    {
        int v = 0;
        if (sscanf(text, "%d", &v) == 1)
        {
            // A number decides by its sign: "2" is true, "0" and "-1" are false.
            SetBoolValue(v > 0);
            m_text = v > 0 ? "true" : "false";
            break;
        }
        bool on = IsOneOf(text, kTrueWords);
        SetBoolValue(on);
        // A known word keeps its spelling, so "Yep" is shown as typed.
        m_text = (on || IsOneOf(text, kFalseWords)) ? text : "false";
        break;
    }
    case CVAR_COLOR:
    {
        m_value = ParseColorString(text, 0xFFFFFFFFu);
        m_text = StrFormat("%d %d %d %d", int((m_value >> 16) & 0xFF), int((m_value >> 8) & 0xFF),
                           int(m_value & 0xFF), int((m_value >> 24) & 0xFF));
        break;
    }
    default:
        // An unknown type is turned into a string type for good, not just for this call.
        m_type = CVAR_STRING;
        [[fallthrough]];
    case CVAR_STRING:
        m_text = text;
        break;
    }
    // The default is taken after parsing: a boolean first set from "1" gets the default "true".
    if (!m_default)
        SetDefault(m_text.c_str());
}

void ConsoleVar::SetInt(int value, bool force)
{
    // The longest int, -2147483648, needs 11 characters and the terminator.
    char text[16];
    snprintf(text, sizeof text, "%d", value);
    SetFromString(text, force);
}

void ConsoleVar::SetFloat(float value, bool force)
{
    char text[64];
    FormatFixed(text, sizeof text, value, 2);
    SetFromString(text, force);
}

void ConsoleVar::SetBool(bool value, bool force)
{
    // Digits rather than words, because an integer variable would find no number in "true".
    SetFromString(value ? "1" : "0", force);
}
