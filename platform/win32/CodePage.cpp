/*
 * Converts text between code page 1251, UTF-8 and wide characters, and changes the case of 1251
 * bytes. Both wide conversions pass through single code points and build the whole result before
 * looking at the destination, so a size query and the real call agree. CP_UTF8 selects UTF-8 and
 * every other code page number is handled as 1251. Case changes are lookups in two 256-byte tables
 * shared by the mapping functions.
 */
#include "win32/CodePage.h"

#include <cstring>
#include <string>

namespace {

// Unicode of the bytes 0x80..0xBF; 0xC0..0xFF are U+0410..U+044F in order.
// 0x98 is unassigned in 1251 and maps to U+0098 as the system's table does.
const char16_t kHigh[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
};

// Upper/lower pairs among 0x80..0xBF.
const unsigned char kPairs[][2] = {
    {0x80, 0x90}, {0x81, 0x83}, {0x8A, 0x9A}, {0x8C, 0x9C}, {0x8D, 0x9D}, {0x8E, 0x9E},
    {0x8F, 0x9F}, {0xA1, 0xA2}, {0xA3, 0xBC}, {0xA5, 0xB4}, {0xA8, 0xB8}, {0xAA, 0xBA},
    {0xAF, 0xBF}, {0xB2, 0xB3}, {0xBD, 0xBE},
};

// Every byte first maps to itself, then the letters that have a pair are overwritten, so digits,
// signs and the zero terminator pass through unchanged.
struct CaseTables
{
    unsigned char lower[256];
    unsigned char upper[256];
    CaseTables()
    {
        for (int i = 0; i < 256; ++i)
            lower[i] = upper[i] = static_cast<unsigned char>(i);
        for (int c = 'A'; c <= 'Z'; ++c)
        {
            lower[c] = static_cast<unsigned char>(c + 32);
            upper[c + 32] = static_cast<unsigned char>(c);
        }
        // The main Cyrillic capitals lie 32 below their small letters, as in ASCII: 0xC0 pairs
        // with 0xE0 and 0xDF with 0xFF.
        for (int c = 0xC0; c <= 0xDF; ++c)
        {
            lower[c] = static_cast<unsigned char>(c + 32);
            upper[c + 32] = static_cast<unsigned char>(c);
        }
        for (const auto& p : kPairs)
        {
            lower[p[0]] = p[1];
            upper[p[1]] = p[0];
        }
    }
};

const CaseTables& Tables()
{
    // Built on the first call, so static constructors in other files can already use it; the
    // language makes that first construction thread-safe.
    static const CaseTables tables;
    return tables;
}

bool IsUtf8(UINT cp) { return cp == CP_UTF8; }

// Writes the shortest form for the value: U+0410 takes two bytes, 0xC0 | 0x10 = 0xD0 and 0x80 |
// 0x10 = 0x90.
void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80)
        out += static_cast<char>(cp);
    else if (cp < 0x800)
    {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    else if (cp < 0x10000)
    {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    else
    {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Decodes one UTF-8 sequence at s (n bytes left); a malformed byte becomes
// U+FFFD and consumes one byte.
char32_t DecodeUtf8(const unsigned char* s, int n, int* used)
{
    unsigned char c = s[0];
    // The lead byte's high bits give the length; 0 marks a stray continuation byte or an
    // impossible lead.
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    *used = 1;
    if (len == 0 || len > n)
        return len == 1 ? c : 0xFFFD;
    // Strips the length bits from the lead: for two bytes the mask is 0x1F, so 0xD0 leaves 0x10,
    // and a following 0x90 makes U+0410.
    char32_t cp = len == 1 ? c : c & (0x7F >> len);
    for (int i = 1; i < len; ++i)
    {
        // used is still 1 here, so decoding resumes at the next byte: 0xD0 0x41 gives U+FFFD and
        // then "A".
        if ((s[i] & 0xC0) != 0x80)
            return 0xFFFD;
        cp = (cp << 6) | (s[i] & 0x3F);
    }
    *used = len;
    return cp;
}

}  // namespace

UINT GetACP() { return 1251; }

unsigned char Cp1251ToLower(unsigned char c) { return Tables().lower[c]; }
unsigned char Cp1251ToUpper(unsigned char c) { return Tables().upper[c]; }

char32_t Cp1251ToUnicode(unsigned char c)
{
    if (c < 0x80)
        return c;
    if (c >= 0xC0)
        return 0x0410 + (c - 0xC0);
    return kHigh[c - 0x80];
}

// The reverse of Cp1251ToUnicode. U+0401 is found at index 40 of kHigh and gives 0x80 + 40 = 0xA8.
// When nothing matches, out is left unwritten.
bool UnicodeToCp1251(char32_t cp, unsigned char* out)
{
    if (cp < 0x80)
    {
        *out = static_cast<unsigned char>(cp);
        return true;
    }
    if (cp >= 0x0410 && cp <= 0x044F)
    {
        *out = static_cast<unsigned char>(0xC0 + (cp - 0x0410));
        return true;
    }
    for (int i = 0; i < 64; ++i)
        if (kHigh[i] == cp)
        {
            *out = static_cast<unsigned char>(0x80 + i);
            return true;
        }
    return false;
}

// A negative srcLen takes the text with its terminator; an explicit length converts just those
// bytes and adds no terminator. The answer counts wide characters, and 0 means failure or an
// explicit length of 0.
int MultiByteToWideChar(UINT codePage, DWORD, const char* src, int srcLen, wchar_t* dst, int dstLen)
{
    if (!src)
        return 0;
    int n = srcLen < 0 ? static_cast<int>(strlen(src)) + 1 : srcLen;
    const unsigned char* s = reinterpret_cast<const unsigned char*>(src);
    std::u32string wide;
    // Each step consumes at least one byte for one character, so n is enough.
    wide.reserve(n);
    for (int i = 0; i < n;)
    {
        int used = 1;
        char32_t cp = IsUtf8(codePage) ? DecodeUtf8(s + i, n - i, &used) : Cp1251ToUnicode(s[i]);
        wide += cp;
        i += used;
    }
    int need = static_cast<int>(wide.size());
    if (dstLen == 0)
        return need;
    // A destination that is too small receives nothing, not a cut-off text.
    if (!dst || dstLen < need)
        return 0;
    for (int i = 0; i < need; ++i)
        dst[i] = static_cast<wchar_t>(wide[i]);
    return need;
}

int WideCharToMultiByte(UINT codePage, DWORD, const wchar_t* src, int srcLen, char* dst, int dstLen,
                        const char* defaultChar, BOOL* usedDefault)
{
    if (!src)
        return 0;
    int n = 0;
    if (srcLen < 0)
    {
        while (src[n])
            ++n;
        ++n;
    }
    else
        n = srcLen;
    std::string out;
    bool defaulted = false;
    for (int i = 0; i < n; ++i)
    {
        char32_t cp = static_cast<char32_t>(src[i]);
        if (IsUtf8(codePage))
        {
            AppendUtf8(out, cp);
            continue;
        }
        unsigned char b;
        // Only the 1251 branch can substitute a character; for UTF-8 usedDefault is always set to
        // false.
        if (UnicodeToCp1251(cp, &b))
            out += static_cast<char>(b);
        else
        {
            out += defaultChar ? *defaultChar : '?';
            defaulted = true;
        }
    }
    // Reported on a size query too, since the conversion has already run.
    if (usedDefault)
        *usedDefault = defaulted;
    int need = static_cast<int>(out.size());
    if (dstLen == 0)
        return need;
    if (!dst || dstLen < need)
        return 0;
    memcpy(dst, out.data(), need);
    return need;
}

// Maps byte for byte, so the size needed equals the input length and dst may be src itself.
// Uppercase wins if both flags are given; with neither the bytes are copied.
int LCMapStringA(DWORD, DWORD flags, const char* src, int srcLen, char* dst, int dstLen)
{
    if (!src)
        return 0;
    int n = srcLen < 0 ? static_cast<int>(strlen(src)) + 1 : srcLen;
    if (dstLen == 0)
        return n;
    if (!dst || dstLen < n)
        return 0;
    const CaseTables& t = Tables();
    const unsigned char* map = (flags & LCMAP_UPPERCASE) ? t.upper : (flags & LCMAP_LOWERCASE) ? t.lower : nullptr;
    for (int i = 0; i < n; ++i)
    {
        unsigned char c = static_cast<unsigned char>(src[i]);
        dst[i] = static_cast<char>(map ? map[c] : c);
    }
    return n;
}

// Works on exactly length bytes and does not stop at a zero.
DWORD CharLowerBuffA(char* text, DWORD length)
{
    for (DWORD i = 0; i < length; ++i)
        text[i] = static_cast<char>(Cp1251ToLower(static_cast<unsigned char>(text[i])));
    return length;
}

DWORD CharUpperBuffA(char* text, DWORD length)
{
    for (DWORD i = 0; i < length; ++i)
        text[i] = static_cast<char>(Cp1251ToUpper(static_cast<unsigned char>(text[i])));
    return length;
}
