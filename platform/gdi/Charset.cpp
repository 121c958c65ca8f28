/*
 * Answers three questions from fixed tables: which code page belongs to a charset or the reverse,
 * how a code page is described, and which Unicode character a byte stands for. The first two
 * search one table through FindBy, by charset or by code page. CP_ACP is replaced by the system's
 * page in GetCPInfoExA and GdiByteToUnicode, but not in TranslateCharsetInfo. No call changes
 * shared state, so they may come in any order.
 */
#include "gdi/Charset.h"

#include "win32/CodePage.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

struct CharsetEntry
{
    UINT charset;
    UINT codePage;
    UINT maxCharSize;
    const char* name;
};

const CharsetEntry kCharsets[] = {
    {0, 1252, 1, "1252  (ANSI - Latin I)"},
    {238, 1250, 1, "1250  (ANSI - Central Europe)"},
    {204, 1251, 1, "1251  (ANSI - Cyrillic)"},
    {161, 1253, 1, "1253  (ANSI - Greek)"},
    {162, 1254, 1, "1254  (ANSI - Turkish)"},
    {177, 1255, 1, "1255  (ANSI - Hebrew)"},
    {178, 1256, 1, "1256  (ANSI - Arabic)"},
    {186, 1257, 1, "1257  (ANSI - Baltic)"},
    {163, 1258, 1, "1258  (ANSI/OEM - Viet Nam)"},
    {222, 874, 1, "874   (ANSI/OEM - Thai)"},
    {128, 932, 2, "932   (ANSI/OEM - Japanese Shift-JIS)"},
    {134, 936, 2, "936   (ANSI/OEM - Simplified Chinese GBK)"},
    {129, 949, 2, "949   (ANSI/OEM - Korean)"},
    {136, 950, 2, "950   (ANSI/OEM - Traditional Chinese Big5)"},
    {2, 42, 1, "42    (Symbol)"},
};

// Scans from the top and returns a pointer into the static table, so the caller must not free it;
// null means no row matched.
const CharsetEntry* FindBy(UINT value, bool byCharset)
{
    for (const CharsetEntry& e : kCharsets)
        if ((byCharset ? e.charset : e.codePage) == value)
            return &e;
    return nullptr;
}

// 0x80-0x9F of 1252; the rest of its upper half is Latin-1.
const char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

const UINT kAnsiCodePage = 1251;

}  // namespace

BOOL TranslateCharsetInfo(DWORD* source, CHARSETINFO* out, DWORD flags)
{
    if (!out || (flags != TCI_SRCCHARSET && flags != TCI_SRCCODEPAGE))
        return FALSE;
    // The pointer is never dereferenced: its value is the number, so charset 204 arrives as
    // address 204 and yields code page 1251.
    UINT value = UINT(reinterpret_cast<uintptr_t>(source));
    const CharsetEntry* e = FindBy(value, flags == TCI_SRCCHARSET);
    if (!e)
        return FALSE;
    memset(out, 0, sizeof *out);
    out->ciCharset = e->charset;
    out->ciACP = e->codePage;
    return TRUE;
}

BOOL GetCPInfoExA(UINT codePage, DWORD, CPINFOEXA* out)
{
    if (!out)
        return FALSE;
    if (codePage == CP_ACP)
        codePage = kAnsiCodePage;
    // UTF-8 has no GDI charset, so it is not in the table.
    static const CharsetEntry kUtf8 = {0, CP_UTF8, 4, "65001 (UTF-8)"};
    const CharsetEntry* e = codePage == CP_UTF8 ? &kUtf8 : FindBy(codePage, false);
    if (!e)
        return FALSE;
    // Clearing first leaves the fields not set below, LeadByte among them, at zero.
    memset(out, 0, sizeof *out);
    out->MaxCharSize = e->maxCharSize;
    out->DefaultChar[0] = '?';
    out->UnicodeDefaultChar = L'?';
    out->CodePage = e->codePage;
    snprintf(out->CodePageName, sizeof out->CodePageName, "%s", e->name);
    return TRUE;
}

char32_t GdiByteToUnicode(UINT codePage, unsigned char byte)
{
    if (byte < 0x80)
        return byte;
    if (codePage == CP_ACP)
        codePage = kAnsiCodePage;
    if (codePage == 1251)
        return Cp1251ToUnicode(byte);
    // Byte 0x80 takes entry 0, U+20AC, while 0xE9 is returned unchanged. The zero entries mark
    // bytes without a character, such as 0x81.
    if (codePage == 1252)
        return byte < 0xA0 ? kCp1252High[byte - 0x80] : byte;
    return 0;
}
