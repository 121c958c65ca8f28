#pragma once
// The GDI font subset the UI's glyph pages are rendered with: memory device
// contexts, top-down 24-bit DIB sections, fonts, text metrics and opaque
// text output.
//
// Fonts are DejaVu faces opened by file from one folder (GdiSetFontFolder),
// so a face name renders the same on every machine: a name holding "Mono"
// or "Console" is DejaVuSansMono, one holding "Serif" but not "Sans" is
// DejaVuSerif, every other name DejaVuSans (compared without regard to
// case); weight 700 takes the "-Bold" file, italic is a synthetic oblique.
// The device context reports 96 dpi.
//
// Metrics are whole pixels at the character height given to CreateFontA:
// the extent of a character is (advance, ascender + descender); its ABC
// widths are the left bearing, the ink width and advance - A - B (0, 0,
// advance for a glyph without ink). Bytes map to Unicode through the code
// page of the font's charset: 1251 and 1252 fully, every other page ASCII
// only (other bytes give the face's missing-glyph box).
//
// Ink is 8-bit coverage blended from the background colour to the text
// colour; ETO_OPAQUE fills the character's extent with the background first.
//
// Handles are owned by the caller: DeleteObject frees a font or bitmap,
// DeleteDC the context (not what is selected into it). Calls with a null
// or foreign handle fail (FALSE, 0 or null). Not thread-safe.
#include "win32/Types.h"

typedef uint32_t COLORREF;
typedef struct HDC__* HDC;
typedef struct GdiObject* HGDIOBJ;
typedef HGDIOBJ HFONT;
typedef HGDIOBJ HBITMAP;

#ifndef RGB
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r)) | ((WORD)((BYTE)(g)) << 8) | (((DWORD)(BYTE)(b)) << 16)))
#endif

struct SIZE
{
    LONG cx;
    LONG cy;
};
struct RECT
{
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

struct ABC
{
    int abcA;
    UINT abcB;
    int abcC;
};

struct BITMAPINFOHEADER
{
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;  // negative: top-down rows
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};
struct RGBQUAD
{
    BYTE rgbBlue, rgbGreen, rgbRed, rgbReserved;
};
struct BITMAPINFO
{
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};

#define MM_TEXT 1
#define LOGPIXELSY 90
#define BI_RGB 0
#define DIB_RGB_COLORS 0
#define ETO_OPAQUE 0x0002
#define FW_NORMAL 400
#define FW_BOLD 700
#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define SYMBOL_CHARSET 2
#define HANGUL_CHARSET 129
#define GB2312_CHARSET 134
#define CHINESEBIG5_CHARSET 136
#define VIETNAMESE_CHARSET 163
#define RUSSIAN_CHARSET 204
#define OUT_DEFAULT_PRECIS 0
#define CLIP_DEFAULT_PRECIS 0
#define DEFAULT_QUALITY 0
#define VARIABLE_PITCH 2

// A memory context; the reference context is ignored (there is no screen).
HDC CreateCompatibleDC(HDC reference);
BOOL DeleteDC(HDC dc);
// Only MM_TEXT is known; answers the previous mode, 0 for another mode.
int SetMapMode(HDC dc, int mode);
// LOGPIXELSY is 96; every other index 0.
int GetDeviceCaps(HDC dc, int index);

// Only top-down (negative height), 24-bit, uncompressed, one-plane sections
// up to 16384 pixels a side. The rows are zeroed, each padded to 4 bytes;
// *bits points at the top row and lives until DeleteObject.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset);
// Selects a font or bitmap; answers the one of that kind it replaces (null
// for none) or null on failure.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// Fails for an object still selected into a context.
BOOL DeleteObject(HGDIOBJ object);

// height < 0 is the character (em) height in pixels, > 0 the cell height,
// 0 a default of 12 pixels. Null when the face file cannot be opened.
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charset, DWORD outPrecision, DWORD clipPrecision,
                  DWORD quality, DWORD pitchAndFamily, const char* faceName);
COLORREF SetTextColor(HDC dc, COLORREF colour);
COLORREF SetBkColor(HDC dc, COLORREF colour);
// Width: the sum of the advances; height: ascender + descender.
BOOL GetTextExtentPoint32A(HDC dc, const char* text, int length, SIZE* size);
BOOL GetCharABCWidthsA(HDC dc, UINT first, UINT last, ABC* widths);
// The cell's top-left corner at (x, y); clips to the selected bitmap. The
// clip rectangle and the spacing array are not supported (must be null).
BOOL ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* rect, const char* text, UINT count,
                 const int* dx);

// ---- the layer's settings

// The folder the DejaVu files are opened from; null restores the installed
// one ("/usr/share/fonts/truetype/dejavu").
void GdiSetFontFolder(const char* folder);
const char* GdiGetFontFolder();
// The file (without folder) a face name and weight open.
const char* GdiFaceFileName(const char* faceName, int weight);
