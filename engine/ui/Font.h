#pragma once
// Font: one typeface at one pixel size as texture pages of glyph cells and,
// per character of the dictionary, a FontSymbol.
//
// A font is loaded from the fonts file (CreateFromXmlNode), rendered from a
// face through the GDI layer (Generate) or copied from another font for a
// new size (CreateScaled). Heights are virtual units on a basis of 1024
// display lines; the pixel height of a virtual height v is, in single
// precision and in this order, display height x v x (1 / 1024), the
// display height read from the render device each time.
//
// Ownership: every texture id in m_textures holds one device reference
// (a scaled copy adds its own to its source's pages); Clear and the
// destructor give them back and free the symbols. All pages are as large
// as the first. Symbols are indexed by the character's unsigned byte.
//
// Errors: the creating operations log their reason and answer false; the
// caller destroys the font. Accessors answer zeros (page -1) for a
// character without symbol. Main thread only.
#include "core/KernelAlloc.h"
#include "core/stringqel.h"

#include <vector>

struct FontSymbol;
class RenderDevice;
class UiHost;
class XmlDocument;
class XmlNode;

class Font
{
public:
    KERNEL_ALLOCATED

    template <class T>
    using Vector = std::vector<T, KernelAllocator<T>>;

    // The host gives the render device and display; it may be null (then
    // textures are neither made nor released and the display is 0 lines).
    explicit Font(UiHost* host);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // The name unchanged for a named font, else name_style_codePage.
    CStr MakeKey(const CStr& name, unsigned style, unsigned codePage) const;
    // Releases the textures and the dictionary characters' symbols; names,
    // heights, scale, flags and style stay.
    void Clear();
    // A copy of source at another virtual height sharing its pages.
    bool CreateScaled(const Font* source, float virtualHeight);
    // Sizes and advances of every dictionary character's symbol.
    void UpdateSymbolMetrics();
    void ComputeSymbolSize(char c, float* width, float* height) const;
    float ComputeSymbolAdvance(char c) const;

    const FontSymbol* GetSymbol(char c) const { return m_symbols[static_cast<unsigned char>(c)]; }
    void GetSymbolSize(char c, float* width, float* height) const;
    void GetSymbolABC(char c, float* a, float* b, float* cWidth) const;
    float GetSymbolAdvance(char c) const;
    // The page, -1 without symbol.
    int GetSymbolRect(char c, float* u0, float* v0, float* u1, float* v1) const;
    // The first page's size, 0 x 0 without pages.
    void GetTextureSize(int* width, int* height) const;
    // From virtual units to this font's pixels.
    float GetPixelRatio() const { return m_pixelHeight / m_virtualHeight; }
    // The pixel height of a virtual height on the current display.
    float PixelHeightOf(float virtualHeight) const;

    // ---- rendering from a face (Font_generate.cpp)
    // Renders the dictionary's characters white on black into pages of
    // PageSize; false (logged) when the face cannot be made or its cells
    // cannot fit a page.
    bool Generate(const CStr& face, float virtualHeight, unsigned style, int charset);
    static void PageSize(float pixelHeight, int charset, int* width, int* height);

    // ---- the fonts file (Font_xml.cpp)
    // One "Item" of the fonts file.
    bool CreateFromXmlNode(XmlDocument* document, XmlNode* item);
    // Adds this font's "Item" to the fonts file, replacing one of the same
    // name; the file is replaced whole or not at all.
    bool SaveToXml();
    bool SaveTextures();
    // One grid picture per page: the cells alternately grey and white.
    bool SaveTextureGrids();
    // The three above; one error line when any failed.
    bool Save();
    // Folder of the fonts file ("\" and lower case), "\", key, "_", pixel
    // height "%.3f".
    CStr GetFileBaseName() const;
    CStr GetTextureFileName(int page) const;
    CStr GetGridFileName(int page) const;
    CStr GetInfoFileName() const;

    CStr m_name;   // the face of a rendered font, else the font's name
    CStr m_key;
    float m_pixelHeight = 0.0f;
    float m_virtualHeight = 0.0f;
    float m_scale = 0.0f;  // texture pixels to drawn pixels
    int m_isNamed = 1;     // 0: rendered, the key carries style and code page
    int m_style = 0;       // bit 0 bold, bit 1 italic
    Vector<int> m_textures;
    Vector<FontSymbol*> m_symbols;  // 256 entries, null where none

private:
    friend class FontManager;
    RenderDevice* Device() const;
    void ReplaceSymbol(unsigned char c, FontSymbol* symbol);
    // "%.3f" of the pixel height, as the messages and file names write it.
    CStr HeightText() const;
    bool ReadSymbol(XmlNode* node, const CStr& height);

    UiHost* m_host;
};

// Display height x virtual height x (1 / 1024), the display height as the
// host's render device reports it now (0 without one).
float PixelHeightFor(UiHost* host, float virtualHeight);
