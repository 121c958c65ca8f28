#pragma once
// Charsets and code pages: the fixed table of the ANSI code pages and their
// GDI charsets (1250-1258, 874, 932, 936, 949, 950; symbol 42 <-> 2), and
// what a code page's bytes are. The system's ANSI code page (CP_ACP) is 1251.
#include "win32/Types.h"

#define TCI_SRCCHARSET 1
#define TCI_SRCCODEPAGE 2

struct FONTSIGNATURE
{
    DWORD fsUsb[4];
    DWORD fsCsb[2];
};
struct CHARSETINFO
{
    UINT ciCharset;
    UINT ciACP;
    FONTSIGNATURE fs;
};

// As the system call: the source pointer's value is the charset or the code
// page itself. FALSE when the table has no entry (out untouched).
BOOL TranslateCharsetInfo(DWORD* source, CHARSETINFO* out, DWORD flags);

struct CPINFOEXA
{
    UINT MaxCharSize;
    BYTE DefaultChar[2];
    BYTE LeadByte[12];
    WCHAR UnicodeDefaultChar;
    UINT CodePage;
    char CodePageName[MAX_PATH];
};

// The pages of the table and 1252's neighbours; the four East Asian pages
// have 2-byte characters. FALSE for a page the table does not hold.
BOOL GetCPInfoExA(UINT codePage, DWORD flags, CPINFOEXA* out);

// The Unicode character of a byte of the code page: 1251 and 1252 fully,
// other pages ASCII only; 0 where a byte has none.
char32_t GdiByteToUnicode(UINT codePage, unsigned char byte);
