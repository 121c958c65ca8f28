/*
 * Keeps the UI's fonts in one owning list and answers requests with positions in it. GetFont
 * builds a key and lets FindFont look for it at the wanted height; on a miss it renders a new font
 * or has FindFont scale an existing one, and Append stores the result. ValidateFont repeats such a
 * request once a font's pixel height no longer fits the display. Clear deletes the fonts, so
 * pointers from GetFontByIndex end with it.
 */
#include "ui/FontManager.h"

#include "core/Client.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "core/XmlFile.h"
#include "core/ref_ptr.h"
#include "gdi/Charset.h"
#include "plugins/RenderDevice.h"
#include "ui/Font.h"
#include "ui/UiHost.h"

#include <cmath>
#include <utility>

namespace {

// Heights no further apart than this count as equal, in pixels and in virtual units alike.
const float kEpsilon = 0.001f;

}  // namespace

Font* FontManager::NewFont() const { return new Font(m_host); }

float FontManager::PixelHeightOf(float virtualHeight) const { return PixelHeightFor(m_host, virtualHeight); }

int FontManager::Append(Font* font)
{
    m_fonts.push_back(font);
    return int(m_fonts.size()) - 1;
}

Font* FontManager::GetFontByIndex(int index) const
{
    return index >= 0 && index < int(m_fonts.size()) ? m_fonts[index] : nullptr;
}

void FontManager::Clear()
{
    for (Font* font : m_fonts)
        delete font;
    m_fonts.clear();
    m_fonts.shrink_to_fit();
}

int FontManager::GetCharsetByCodePage(unsigned codePage)
{
    CHARSETINFO info;
    // With these flags TranslateCharsetInfo takes the number itself in its pointer argument, not
    // an address, hence the cast.
    if (TranslateCharsetInfo(reinterpret_cast<DWORD*>(uintptr_t(codePage)), &info, TCI_SRCCODEPAGE))
        return int(info.ciCharset);
    KLOG(LOG_LEVEL_INFO,
         StrFormat("FontManager::GetCharsetByCodePage error: cannot find charset for code page %u", codePage));
    return 1;
}

unsigned FontManager::GetCodePageByCharset(int charset)
{
    CHARSETINFO info;
    if (TranslateCharsetInfo(reinterpret_cast<DWORD*>(uintptr_t(unsigned(charset))), &info, TCI_SRCCHARSET))
        return info.ciACP;
    KLOG(LOG_LEVEL_INFO,
         StrFormat("FontManager::GetCharsetByCodePage error: cannot find code page for charset %d", charset));
    return 0;
}

// An exact pixel height ends the search at once; otherwise one pass keeps the best source for
// scaling. With a target of 20 and candidates of 12, 16, 30 and 24 pixels, none of the wanted
// virtual height, best goes 12, 16, 30, 24, and a copy scaled from 24 is appended.
int FontManager::FindFont(const CStr& key, float virtualHeight, bool matchKey, bool exactOnly)
{
    if (key.empty() || virtualHeight <= 0.0f)
        return -1;
    float target = PixelHeightOf(virtualHeight);
    Font* best = nullptr;
    bool sameVirtual = false;
    for (size_t i = 0; i < m_fonts.size(); ++i)
    {
        Font* font = m_fonts[i];
        if (!font || (matchKey && font->m_key != key))
            continue;
        float d = std::fabs(font->m_pixelHeight - target);
        if (d > kEpsilon && exactOnly)
            continue;
        if (d <= kEpsilon)
            return int(i);
        float dv = std::fabs(font->m_virtualHeight - virtualHeight);
        if (sameVirtual && dv > kEpsilon)
            continue;
        if (!sameVirtual && dv <= kEpsilon)
        {
            best = font;
            sameVirtual = true;
            continue;
        }
        if (!best)
        {
            best = font;
            continue;
        }
        float l = font->m_pixelHeight, m = best->m_pixelHeight;
        if (l > target)
        {
            // A larger font draws better than a smaller one; of two larger,
            // the nearer.
            if (m < target || (m > target && m - target > l - target))
                best = font;
        }
        else if (l < target && m < target && target - m > target - l)
            best = font;
    }
    if (!best)
        return -1;
    Font* scaled = NewFont();
    if (!scaled || !scaled->CreateScaled(best, virtualHeight))
    {
        delete scaled;
        return -1;
    }
    return Append(scaled);
}

int FontManager::GetFont(const CStr& face, float virtualHeight, int useNameAsIs, unsigned styleOrFallback,
                         unsigned codePage)
{
    if (face.empty() || virtualHeight <= 0.0f)
        return -1;
    // Face "Text" with style 1 and code page 1252 gives Text_1_1252. Generate must build the same
    // key, or each request would render another copy.
    CStr key = useNameAsIs ? face : face + StrFormat("_%u_%u", styleOrFallback, codePage);
    int index = FindFont(key, virtualHeight, true, true);
    if (index != -1)
        return index;
    if (!useNameAsIs)
    {
        int charset = GetCharsetByCodePage(codePage);
        // Charset 1 is the failure answer of GetCharsetByCodePage; it is let through only for code
        // page 0.
        if (charset == 1 && codePage != 0)
            return -1;
        Font* font = NewFont();
        if (!font || !font->Generate(face, virtualHeight, styleOrFallback, charset))
        {
            delete font;
            return -1;
        }
        return Append(font);
    }
    if (styleOrFallback == 0)
        return -1;
    // The exact search by name has failed, so this one may scale; level 1 stops here, higher
    // levels try other names too.
    index = FindFont(face, virtualHeight, true, false);
    if (index == -1 && styleOrFallback != 1)
        index = FindFont(face, virtualHeight, false, false);
    return index;
}

bool FontManager::ValidateFont(int& index)
{
    Font* font = GetFontByIndex(index);
    if (!font)
        return false;
    // Exact equality will do: an unchanged display height gives the same value again, and a miss
    // only leads to GetFont, which applies the tolerance.
    if (PixelHeightOf(font->m_virtualHeight) == font->m_pixelHeight)
        return true;
    int codePage = m_host ? m_host->GetCodePage() : 0;
    // A named font may be scaled from its own name only; a generated one may be rendered anew.
    int found = font->m_isNamed ? GetFont(font->m_name, font->m_virtualHeight, 1, 1, 0)
                                : GetFont(font->m_name, font->m_virtualHeight, 0, unsigned(font->m_style),
                                          unsigned(codePage));
    if (found == -1)
        return false;
    index = found;
    return true;
}

// With three fonts, moving 1 to 2 appends one copy at 3 and swaps it with 2: font 1 stays in place
// and the old font 2 ends at 3. Moving 1 to 5 appends copies at 3, 4 and 5.
void FontManager::PlaceFontAt(int from, int to)
{
    if (from < 0 || from >= int(m_fonts.size()) || from == to || to < 0)
        return;
    if (from > to)
    {
        std::swap(m_fonts[from], m_fonts[to]);
        return;
    }
    do
    {
        Font* copy = NewFont();
        if (!copy)
            return;
        // The copy stays even when it cannot be made: it holds the place.
        copy->CreateScaled(m_fonts[from], m_fonts[from]->m_virtualHeight);
        m_fonts.push_back(copy);
    } while (int(m_fonts.size()) <= to);
    std::swap(m_fonts.back(), m_fonts[to]);
}

bool FontManager::LoadFonts()
{
    CStr path = g_Kernel->GetClient()->ui_pathToFonts.GetText();
    CStr error;
    ref_ptr<XmlDocument> document(ReadXmlFile(path.c_str(), &error));
    if (!document)
    {
        KLOG(LOG_LEVEL_INFO, CStr("cannot load ") + path + " err: " + error);
        return false;
    }
    ref_ptr<XmlNode> root(document->CreateNode(XML_NODE_NONE, nullptr));
    bool ok = root && document->FirstChild(root.get(), "Fonts");
    // One node is moved along the items. A bad item turns the result false, but the loop goes on
    // and fonts already appended stay.
    ref_ptr<XmlNode> item(ok ? document->CreateNode(XML_NODE_NONE, nullptr) : nullptr);
    if (ok && item)
        for (root->FirstChild(item.get(), "Item"); !item->IsNull(); item->NextSibling(item.get(), "Item"))
        {
            if (!item->IsType(XML_NODE_ELEMENT))
                continue;
            Font* font = NewFont();
            if (font && font->CreateFromXmlNode(document.get(), item.get()))
                Append(font);
            else
            {
                delete font;
                ok = false;
            }
        }
    if (ok)
        KLOG(LOG_LEVEL_INFO, "FontManager: fonts are loaded successfully");
    else
        KLOG(LOG_LEVEL_ERROR, "FontManager: error while loading fonts");
    return ok;
}
