// Rendering a font's glyph pages from a face through the GDI layer.
#include "ui/Font.h"

#include "core/Log.h"
#include "gdi/Gdi.h"
#include "plugins/RenderDevice.h"
#include "ui/CharDictionary.h"
#include "ui/FontManager.h"
#include "ui/FontSymbol.h"

#include <cmath>

namespace {

// One page being packed: its bitmap and the pen of the packing.
struct PageBitmap
{
    HBITMAP bitmap = nullptr;
    uint8_t* bits = nullptr;
    int stride = 0;
};

// Selecting the new page pushes the previous bitmap out of the context, which is what lets
// Generate delete that one afterwards.
PageBitmap NewPage(HDC dc, int width, int height)
{
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A negative height makes the rows run top-down, so row 0 is the top one, as the packing pen
    // and the v coordinates count.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    PageBitmap page;
    void* bits = nullptr;
    page.bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    page.bits = static_cast<uint8_t*>(bits);
    // Rows of a DIB are padded to four bytes: 5 pixels take 15 bytes and become 16.
    page.stride = (width * 3 + 3) & ~3;
    if (page.bitmap)
        SelectObject(dc, page.bitmap);
    return page;
}

}  // namespace

// The bounds are exclusive: 13 pixels still get 256x256, 13.5 get 512x256, and a charset of the
// wide group gets 512x512 at every height.
void Font::PageSize(float pixelHeight, int charset, int* width, int* height)
{
    bool wide = charset == SYMBOL_CHARSET || charset == HANGUL_CHARSET || charset == GB2312_CHARSET ||
                charset == CHINESEBIG5_CHARSET || charset == VIETNAMESE_CHARSET;
    if (wide || pixelHeight > 19.0f)
        *width = 512, *height = 512;
    else if (pixelHeight > 13.0f)
        *width = 512, *height = 256;
    else if (pixelHeight > 8.0f)
        *width = 256, *height = 256;
    else
        *width = 256, *height = 128;
}

// Draws the dictionary's characters into as many pages as they need, turning each page into a
// texture and each cell into a symbol. A false result leaves name, key and heights set, so the
// caller must drop the font, as GetFont does.
bool Font::Generate(const CStr& face, float virtualHeight, unsigned style, int charset)
{
    Clear();
    m_isNamed = 0;
    m_style = int(style);
    float p = PixelHeightOf(virtualHeight);
    m_name = face;
    // The key takes the code page that the charset maps back to, while GetFont searches with the
    // one it was asked for: 1252 gives charset 0 and again 1252, so the font is found next time.
    m_key = MakeKey(face, style, FontManager::GetCodePageByCharset(charset));
    int pageW = 0, pageH = 0;
    PageSize(p, charset, &pageW, &pageH);
    m_pixelHeight = p;
    m_virtualHeight = virtualHeight;
    m_scale = 1.0f;

    HDC dc = CreateCompatibleDC(nullptr);
    SetMapMode(dc, MM_TEXT);
    // 0.013888889 is 1/72: at 96 dots per inch a p of 15 gives 96 x 15 / 72 = 20.
    int h = int(lroundf(float(GetDeviceCaps(dc, LOGPIXELSY)) * p * 0.013888889f));
    // The negative height asks for the character height without the internal leading. Style bit 1
    // is bold and bit 2 italic, so 3 is both.
    HFONT font = CreateFontA(-h, 0, 0, 0, (style & 1) ? FW_BOLD : FW_NORMAL, (style & 2) ? 1 : 0, 0, 0,
                             DWORD(charset), OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH,
                             face.c_str());
    if (!font)
    {
        KLOG(LOG_LEVEL_INFO, CStr("cannot create font: ") + face);
        DeleteDC(dc);
        return false;
    }
    SelectObject(dc, font);
    SetTextColor(dc, 0xFFFFFF);
    SetBkColor(dc, 0);

    // Every cell is as high as the face's extent: a face taller than a page
    // has no cell that fits, and the packing would never place one.
    SIZE extent = {0, 0};
    GetTextExtentPoint32A(dc, " ", 1, &extent);
    bool fits = extent.cy + 1 <= pageH;
    if (!fits)
        KLOGF(LOG_LEVEL_INFO, "Font::Generate error: cells of %s at %.3f pixels do not fit a %dx%d page",
              face.c_str(), p, pageW, pageH);

    RenderDevice* device = Device();
    const CStr& chars = GetCharDictionary().m_chars;
    const float du = 1.0f / float(pageW), dv = 1.0f / float(pageH);
    // Counts across pages: a character that finds no room on one page is the first of the next.
    int i = 0;
    HBITMAP previous = nullptr;
    for (int pageIndex = 0; fits && i < chars.length(); ++pageIndex)
    {
        PageBitmap page = NewPage(dc, pageW, pageH);
        int x = 0, y = 0, rowHeight = 0;
        while (i < chars.length())
        {
            char c = chars[i];
            SIZE size = {0, 0};
            GetTextExtentPoint32A(dc, &c, 1, &size);
            int cellHeight = int(size.cy) + 1;
            ABC abc = {0, 0, 0};
            GetCharABCWidthsA(dc, static_cast<unsigned char>(c), static_cast<unsigned char>(c), &abc);
            int cellWidth = abc.abcA + int(abc.abcB) + 2;
            if (cellWidth + 1 > pageW || cellHeight > pageH)
            {
                // Not even an empty page holds it: leave the character out
                // instead of closing page after page.
                KLOGF(LOG_LEVEL_INFO, "Font::Generate warning: the cell of character %u in %s is larger than a page",
                      unsigned(static_cast<unsigned char>(c)), face.c_str());
                ++i;
                continue;
            }
            if (cellHeight > rowHeight)
                rowHeight = cellHeight;
            if (x + cellWidth + 1 > pageW)
            {
                y += rowHeight + 1;
                // y has moved past the finished row. With rows of 20 on a page of 128 they start
                // at 0, 21, 42, 63, 84 and 105; a start at 126 would run to 146, so the page ends
                // with i unchanged.
                if (y + rowHeight > pageH)
                    break;
                x = 0;
                rowHeight = 0;
            }
            // A glyph with negative A starts left of the pen; with A = -2 it is drawn at x + 2, so
            // its ink begins at x and not in the neighbouring cell.
            ExtTextOutA(dc, abc.abcA < 0 ? x - abc.abcA : x, y, ETO_OPAQUE, nullptr, &c, 1, nullptr);
            FontSymbol* symbol = new FontSymbol;
            if (symbol)
            {
                symbol->m_char = c;
                symbol->m_page = pageIndex;
                symbol->m_u0 = float(x) * du;
                symbol->m_v0 = float(y) * dv;
                symbol->m_u1 = float(x + cellWidth) * du;
                symbol->m_v1 = float(y + cellHeight) * dv;
                symbol->m_abcA = float(abc.abcA);
                symbol->m_abcB = float(cellWidth - 2);
                symbol->m_abcC = float(abc.abcC);
            }
            // The cast keeps characters above 127 from becoming negative.
            ReplaceSymbol(static_cast<unsigned char>(c), symbol);
            x += cellWidth + 1;
            ++i;
        }

        // White ink on black: the blue byte is the coverage, and it goes
        // into all four bytes so the ink is opaque white and the rest clear.
        Vector<uint8_t> pixels(size_t(pageW) * pageH * 4, 0);
        if (page.bits)
            for (int row = 0; row < pageH; ++row)
                for (int col = 0; col < pageW; ++col)
                {
                    uint8_t blue = page.bits[size_t(row) * page.stride + size_t(col) * 3];
                    uint8_t* out = &pixels[(size_t(row) * pageW + col) * 4];
                    out[0] = out[1] = out[2] = out[3] = blue;
                }
        if (device)
        {
            int id = device->CreateTexture("$FontTex", pageW, pageH, 4);
            // One texture per page in page order, so m_page indexes m_textures.
            m_textures.push_back(id);
            device->SetTextureState(id, 0, 1.0f);
            device->FillTexture(id, pageW, pageH, pixels.data(), 4, 0);
        }
        // The next page's bitmap replaces this one in the context; the last
        // one goes with the context.
        if (previous)
            DeleteObject(previous);
        previous = page.bitmap;
    }

    // The context goes before the font, as GDI objects must not be deleted while selected.
    DeleteDC(dc);
    if (previous)
        DeleteObject(previous);
    DeleteObject(font);
    if (!fits)
        return false;
    UpdateSymbolMetrics();
    return true;
}
