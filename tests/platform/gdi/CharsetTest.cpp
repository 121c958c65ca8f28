/*
 * Checks the translation between code pages and GDI charsets in both directions, the facts
 * reported about a code page, and the mapping of single bytes to Unicode. The tests share no state
 * and work from tables of expected pairs. Refused input matters as much as known values: a failed
 * translation must leave the caller's structure as it was.
 */
#include "gdi/Charset.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// For these two lookups the interface takes the number itself in its pointer parameter, so the
// value is cast and no DWORD exists behind it.
DWORD* Source(UINT value) { return reinterpret_cast<DWORD*>(uintptr_t(value)); }

TEST(Charset, CodePagesAndCharsetsTranslateBothWays)
{
    struct Case
    {
        UINT codePage, charset;
    } cases[] = {{1250, 238}, {1251, 204}, {1252, 0},  {1253, 161}, {1254, 162}, {1255, 177},
                 {1256, 178}, {1257, 186}, {1258, 163}, {874, 222},  {932, 128},  {936, 134},
                 {949, 129},  {950, 136},  {42, 2}};
    for (const Case& c : cases)
    {
        CHARSETINFO info = {};
        ASSERT_TRUE(TranslateCharsetInfo(Source(c.codePage), &info, TCI_SRCCODEPAGE)) << c.codePage;
        EXPECT_EQ(c.charset, info.ciCharset);
        EXPECT_EQ(c.codePage, info.ciACP);
        CHARSETINFO back = {};
        ASSERT_TRUE(TranslateCharsetInfo(Source(c.charset), &back, TCI_SRCCHARSET)) << c.charset;
        EXPECT_EQ(c.codePage, back.ciACP);
    }
}

TEST(Charset, UnknownValuesAreRefusedAndLeaveTheAnswerAlone)
{
    CHARSETINFO info = {};
    // 77 is a mark that must survive all three refusals: an unknown page, an unknown charset and
    // an unknown kind of lookup.
    info.ciCharset = 77;
    EXPECT_FALSE(TranslateCharsetInfo(Source(437), &info, TCI_SRCCODEPAGE));
    EXPECT_FALSE(TranslateCharsetInfo(Source(1), &info, TCI_SRCCHARSET));
    EXPECT_FALSE(TranslateCharsetInfo(Source(1251), &info, 3));
    EXPECT_EQ(77u, info.ciCharset);
}

TEST(Charset, CodePageInformation)
{
    CPINFOEXA info;
    ASSERT_TRUE(GetCPInfoExA(1251, 0, &info));
    EXPECT_EQ(1u, info.MaxCharSize);
    EXPECT_EQ(1251u, info.CodePage);
    // Page 0 stands for the system default and is answered with the real number, 1251.
    ASSERT_TRUE(GetCPInfoExA(0, 0, &info));
    EXPECT_EQ(1251u, info.CodePage) << "the system's ANSI page";
    ASSERT_TRUE(GetCPInfoExA(949, 0, &info));
    EXPECT_EQ(2u, info.MaxCharSize);
    EXPECT_FALSE(GetCPInfoExA(12345, 0, &info));
    ASSERT_TRUE(GetCPInfoExA(65001, 0, &info));
    EXPECT_EQ(65001u, info.CodePage);
    EXPECT_STREQ("65001 (UTF-8)", info.CodePageName);
    DWORD source = 65001;
    CHARSETINFO charset;
    EXPECT_FALSE(TranslateCharsetInfo(reinterpret_cast<DWORD*>(static_cast<uintptr_t>(source)), &charset,
                                      TCI_SRCCODEPAGE))
        << "UTF-8 has no GDI charset";
}

TEST(Charset, BytesToUnicode)
{
    // In 1251 the letters from 0xC0 start at U+0410, so 0xC6 gives 0x410 + 6 = 0x416. Zero is
    // expected for 0x81, unassigned in 1252, and for 0xC6 in 932.
    struct Case
    {
        UINT codePage;
        unsigned char byte;
        char32_t expected;
    } cases[] = {
        {1251, 'A', 'A'},  {1251, 0xC6, 0x416}, {1251, 0xFF, 0x44F}, {0, 0xC0, 0x410},  {1252, 0x80, 0x20AC},
        {1252, 0x81, 0},   {1252, 0x9F, 0x178}, {1252, 0xC6, 0xC6},  {1252, 0xA0, 0xA0}, {932, 0xC6, 0},
        {932, 'z', 'z'},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, GdiByteToUnicode(c.codePage, c.byte)) << c.codePage << " " << int(c.byte);
}

}  // namespace
