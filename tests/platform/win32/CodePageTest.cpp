/*
 * Checks the conversions between bytes and wide characters, and the case mapping of code page
 * 1251. The 1251 table is compared byte by byte with iconv, and the other tests use known text.
 * Narrow Cyrillic literals must be compiled as 1251 bytes for these tests to hold, because they
 * are passed on without conversion.
 */
#include "win32/CodePage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iconv.h>
#include <string>

namespace {

// The system's own converter is the reference for our table.
char32_t IconvUnicode(unsigned char byte)
{
    // Naming the byte order keeps iconv from writing a byte order mark first, which would fill the
    // four bytes of output.
    iconv_t cd = iconv_open("UTF-32LE", "CP1251");
    char in[1] = {static_cast<char>(byte)};
    unsigned char out[4] = {};
    char* ip = in;
    char* op = reinterpret_cast<char*>(out);
    size_t il = 1, ol = 4;
    size_t r = iconv(cd, &ip, &il, &op, &ol);
    iconv_close(cd);
    if (r == static_cast<size_t>(-1))
        return 0xFFFFFFFF;
    // The lowest byte comes first: 0xC0 gives 10 04 00 00, which is U+0410.
    return out[0] | (out[1] << 8) | (out[2] << 16) | (char32_t(out[3]) << 24);
}

TEST(CodePage1251, TableAgreesWithTheSystemConverter)
{
    for (int b = 0; b < 256; ++b)
    {
        char32_t expected = IconvUnicode(static_cast<unsigned char>(b));
        if (expected == 0xFFFFFFFF)
            continue;  // unassigned in the system's table (0x98)
        EXPECT_EQ(Cp1251ToUnicode(static_cast<unsigned char>(b)), expected) << "byte " << b;
        unsigned char back = 0;
        // The reverse direction is checked from the same value, so each assigned byte must come
        // back as itself.
        ASSERT_TRUE(UnicodeToCp1251(expected, &back));
        EXPECT_EQ(back, b);
    }
}

TEST(CodePage1251, CasePairs)
{
    struct Case
    {
        const char* upper;
        const char* lower;
    } cases[] = {
        {"ABCXYZ", "abcxyz"},
        {"АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ", "абвгдежзийклмнопрстуфхцчшщъыьэюя"},
        {"ЁЂЃЄЅІЇЈЉЊЋЌЎЏҐ", "ёђѓєѕіїјљњћќўџґ"},
        {"123 .,;", "123 .,;"},
    };
    for (const Case& c : cases)
    {
        std::string u = c.upper, l = c.lower;
        std::string lowered = u, raised = l;
        // The length is given without the terminator and the text is changed in place, so these
        // work on copies.
        CharLowerBuffA(&lowered[0], static_cast<DWORD>(lowered.size()));
        CharUpperBuffA(&raised[0], static_cast<DWORD>(raised.size()));
        EXPECT_EQ(lowered, l);
        EXPECT_EQ(raised, u);
        char mapped[128] = {};
        // A length of -1 includes the terminating zero in the conversion and in the returned
        // count, hence the + 1.
        EXPECT_EQ(LCMapStringA(LOCALE_USER_DEFAULT, LCMAP_LOWERCASE, c.upper, -1, mapped, sizeof mapped),
                  static_cast<int>(u.size()) + 1);
        EXPECT_EQ(std::string(mapped), l);
    }
    EXPECT_EQ(Cp1251ToLower(0xB5), 0xB5) << "µ has no pair here";
}

TEST(CodePage1251, WideRoundTrips)
{
    const char* text = "Квест «Караван» — №5";
    wchar_t wide[64];
    int n = MultiByteToWideChar(1251, 0, text, -1, wide, 64);
    ASSERT_EQ(n, static_cast<int>(strlen(text)) + 1);
    EXPECT_EQ(wide[0], L'\u041A');
    char back[64];
    ASSERT_EQ(WideCharToMultiByte(1251, 0, wide, -1, back, 64, nullptr, nullptr), n);
    EXPECT_STREQ(back, text);
    EXPECT_EQ(MultiByteToWideChar(1251, 0, text, -1, nullptr, 0), n) << "size query";
    // A buffer that is too small gives 0 and not the number of characters that fitted.
    EXPECT_EQ(MultiByteToWideChar(1251, 0, text, -1, wide, 3), 0) << "too small";
}

TEST(CodePage1251, UnmappableCharactersUseTheDefault)
{
    const wchar_t wide[] = {L'a', 0x4E2D, L'b', 0};
    char out[8];
    BOOL used = FALSE;
    // U+4E2D has no byte in 1251 and becomes a question mark; with the terminator that makes 4
    // bytes.
    ASSERT_EQ(WideCharToMultiByte(1251, 0, wide, -1, out, 8, nullptr, &used), 4);
    EXPECT_STREQ(out, "a?b");
    EXPECT_TRUE(used);
}

TEST(CodePageUtf8, DecodesAndEncodes)
{
    const char* utf8 = "\xD0\x9A\xE2\x84\x96 x";
    wchar_t wide[16];
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide, 16);
    // D0 9A is one character, E2 84 96 another, then come the space, the x and the zero. Encoded
    // again they take 2 + 3 + 1 + 1 + 1 = 8 bytes.
    ASSERT_EQ(n, 5);
    EXPECT_EQ(wide[0], 0x041A);
    EXPECT_EQ(wide[1], 0x2116);
    char back[16];
    ASSERT_EQ(WideCharToMultiByte(CP_UTF8, 0, wide, -1, back, 16, nullptr, nullptr), 8);
    EXPECT_STREQ(back, utf8);
    const char broken[] = "\xD0";
    // With an explicit length no terminator is counted, and the cut-off sequence becomes one
    // replacement character instead of an error.
    ASSERT_EQ(MultiByteToWideChar(CP_UTF8, 0, broken, 1, wide, 16), 1);
    EXPECT_EQ(wide[0], 0xFFFD);
}

}  // namespace
