#pragma once
// FontManager: every font of the UI in one list, handed out by index.
//
// Fonts are only appended, exchanged by PlaceFontAt or destroyed all
// together, so an index stays valid while the manager lives. A font asked
// for by face, height, style and code page is found by its key, else
// rendered; a named font of another size is scaled from the best one there
// is. Heights are virtual units; pixel heights follow the display height
// the render device reports at the moment they are made (Font).
//
// Errors: answers -1, null or false; a font that failed to be made is not
// kept. Main thread only.
#include "core/KernelAlloc.h"
#include "core/stringqel.h"

#include <vector>

class Font;
class UiHost;

class FontManager
{
public:
    KERNEL_ALLOCATED

    explicit FontManager(UiHost* host = nullptr) : m_host(host) {}
    ~FontManager() { Clear(); }
    FontManager(const FontManager&) = delete;
    FontManager& operator=(const FontManager&) = delete;

    // Fonts made later use this host; those already made keep theirs.
    void SetHost(UiHost* host) { m_host = host; }

    // Appends the fonts of the file "ui_pathToFonts"; false when the file
    // is unreadable, has no "Fonts" root or an item failed.
    bool LoadFonts();
    // The font of the face (its key: the face itself when useNameAsIs,
    // else face_style_codePage) at the virtual height; rendered when there
    // is none and useNameAsIs is 0; for a named face styleOrFallback is a
    // fallback level (0 none, 1 scale the best font of that name, more:
    // of any name).
    int GetFont(const CStr& face, float virtualHeight, int useNameAsIs, unsigned styleOrFallback,
                unsigned codePage);
    // The font whose pixel height matches the virtual height's within
    // 0.001, else (unless exactOnly) a scaled copy of the nearest larger,
    // or the largest smaller, candidate; once a candidate of the same
    // virtual height is seen, only those compete.
    int FindFont(const CStr& key, float virtualHeight, bool matchKey, bool exactOnly);
    // Keeps index when its font still has the pixel height of its virtual
    // height; otherwise moves it to a matching font (false when none).
    bool ValidateFont(int& index);
    // Puts font `from` at index `to`: exchanged when from > to, else a
    // scaled copy appended until the count exceeds to, then exchanged.
    void PlaceFontAt(int from, int to);
    Font* GetFontByIndex(int index) const;
    int GetFontCount() const { return int(m_fonts.size()); }
    void Clear();

    // 1 (logged) when the code page has no charset.
    static int GetCharsetByCodePage(unsigned codePage);
    // 0 (logged) when the charset has no code page.
    static unsigned GetCodePageByCharset(int charset);

private:
    Font* NewFont() const;
    float PixelHeightOf(float virtualHeight) const;
    int Append(Font* font);

    UiHost* m_host;
    std::vector<Font*, KernelAllocator<Font*>> m_fonts;
};
