#pragma once
// Code pages and letter case. The system's ANSI code page is 1251; letter
// case of 1251 text follows fixed tables (ASCII plus the Cyrillic pairs), so
// nothing depends on the C library's locale.
#include "win32/Types.h"

#define CP_ACP 0
#define CP_UTF8 65001
#define LOCALE_USER_DEFAULT 0x0400
#define LOCALE_SYSTEM_DEFAULT 0x0800
#define LCMAP_LOWERCASE 0x00000100
#define LCMAP_UPPERCASE 0x00000200

UINT GetACP();

// Wide characters are code points (wchar_t is 32 bits here).
int MultiByteToWideChar(UINT codePage, DWORD flags, const char* src, int srcLen, wchar_t* dst, int dstLen);
int WideCharToMultiByte(UINT codePage, DWORD flags, const wchar_t* src, int srcLen, char* dst, int dstLen,
                        const char* defaultChar, BOOL* usedDefault);

// Maps srcLen bytes (-1: up to and with the terminator) into dst; answers
// the bytes written, or the bytes needed when dstLen is 0.
int LCMapStringA(DWORD locale, DWORD flags, const char* src, int srcLen, char* dst, int dstLen);
DWORD CharLowerBuffA(char* text, DWORD length);
DWORD CharUpperBuffA(char* text, DWORD length);

// The tables behind the calls above.
unsigned char Cp1251ToLower(unsigned char c);
unsigned char Cp1251ToUpper(unsigned char c);
char32_t Cp1251ToUnicode(unsigned char c);
// Answers false when the code point has no 1251 byte.
bool UnicodeToCp1251(char32_t cp, unsigned char* out);
