// A font's entry in the fonts file, and the pictures of its pages.
#include "ui/Font.h"

#include "core/Client.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "core/NumberText.h"
#include "core/XmlFile.h"
#include "core/ref_ptr.h"
#include "plugins/RenderDevice.h"
#include "ui/CharDictionary.h"
#include "ui/FontSymbol.h"

#include <algorithm>
#include <cmath>

namespace {

const int kTextureLoadFlags = 4;

CStr FontsPath() { return g_Kernel->GetClient()->ui_pathToFonts.GetText(); }

// The space-separated words of the text (runs of spaces skipped).
std::vector<CStr> Words(const CStr& text)
{
    std::vector<CStr> words;
    CStr::SplitByDelimiters(&text, words, " ");
    words.erase(std::remove_if(words.begin(), words.end(), [](const CStr& w) { return w.empty(); }), words.end());
    return words;
}

// Empty text gives an empty list, so a missing attribute shows up as a wrong count in ReadSymbol.
std::vector<float> Numbers(const CStr& text)
{
    std::vector<float> out;
    for (const CStr& word : Words(text))
        out.push_back(float(TextToDouble(word.c_str())));
    return out;
}

CStr Attribute(XmlNode* node, const char* name)
{
    CStr text;
    XmlGetAttributeString(text, node, name);
    return text;
}

// floor(t x size) within 0..size; what is not a number is 0.
int ClampToPage(float t, int size)
{
    float p = std::floor(t * float(size));
    if (!(p > 0.0f))
        return 0;
    // The test comes before the conversion, so a huge value never reaches int. On a page of 256,
    // 0.5 gives 128 and 1.7 gives 256, which serves as an exclusive end.
    return p < float(size) ? int(p) : size;
}

}  // namespace

// Checks run from name through height and textures to symbols, and the first failure ends the
// load. The font may then be half filled, so a false result means delete it, as LoadFonts does.
bool Font::CreateFromXmlNode(XmlDocument* document, XmlNode* item)
{
    Clear();
    if (!document || !item || item->IsNull())
    {
        KLOG(LOG_LEVEL_ERROR, "Font unknown: fail to create from xml - invalid node");
        return false;
    }
    m_name = Attribute(item, "name");
    if (m_name.empty())
    {
        KLOG(LOG_LEVEL_ERROR, "Font unknown: fail to create from xml - name was not specified");
        return false;
    }
    // Marks the font as one from the file: ValidateFont then asks for it by name alone and lets it
    // be scaled rather than rendered.
    m_isNamed = 1;
    m_key = MakeKey(m_name, 0, 0);
    m_pixelHeight = 0.0f;
    if (item->GetAttribute("height"))
        m_pixelHeight = float(TextToDouble(item->GetAttribute("height")));
    // Catches a missing height, which is still 0, as well as zero, negative and NaN values.
    if (!(m_pixelHeight > 0.0f))
    {
        KLOG(LOG_LEVEL_ERROR, CStr("Font ") + m_name + ": fail to create from xml - height is not valid");
        return false;
    }
    if (item->GetAttribute("heightVirtual"))
        m_virtualHeight = float(TextToDouble(item->GetAttribute("heightVirtual")));
    CStr height = HeightText();

    // Order counts: the place of a file in this list is the page number that the symbols' tcs
    // values refer to.
    std::vector<CStr> files = Words(Attribute(item, "file"));
    if (files.empty())
    {
        KLOG(LOG_LEVEL_ERROR,
             CStr("Font ") + m_name + "_" + height + ": fail to create from xml - texture files were not specified");
        return false;
    }
    RenderDevice* device = Device();
    for (const CStr& file : files)
    {
        // With no device the id is -1, so a font from the file cannot be loaded without one.
        int id = device ? device->LoadTexture(file.c_str(), kTextureLoadFlags) : -1;
        if (id < 0)
        {
            Clear();
            KLOG(LOG_LEVEL_ERROR, CStr("Font ") + m_name + "_" + height + ": fail to create from xml - invalid texture");
            return false;
        }
        m_textures.push_back(id);
        device->SetTextureState(id, 0, 2.0f);
    }

    ref_ptr<XmlNode> symbol(document->CreateNode(XML_NODE_NONE, nullptr));
    if (!symbol)
        return false;
    // One bad symbol rejects the whole font; nodes that are not elements are passed over.
    for (item->FirstChild(symbol.get(), "Symbol"); !symbol->IsNull(); symbol->NextSibling(symbol.get(), "Symbol"))
        if (symbol->IsType(XML_NODE_ELEMENT) && !ReadSymbol(symbol.get(), height))
            return false;

    m_scale = 1.0f;
    // The file carries no advance; it is worked out here, after every symbol is in place.
    UpdateSymbolMetrics();
    KLOG(LOG_LEVEL_INFO, CStr("Font ") + m_name + "_" + height + " was loaded successfully");
    return true;
}

// Needs three attributes: value with one byte, abc with the three widths, and tcs with page, left,
// top, right and bottom. For example value A, abc 1 8 1 and tcs 0 0.25 0.25 0.3125 0.5 describe a
// cell on page 0 whose advance becomes 10. Nothing is allocated until all of them have passed.
bool Font::ReadSymbol(XmlNode* node, const CStr& height)
{
    const char* raw = node->GetAttribute("value");
    CStr value = raw ? raw : "";
    CStr where = CStr(" for font ") + m_name + "-" + height;
    if (value.length() != 1)
    {
        KLOG(LOG_LEVEL_ERROR, CStr("Font::CreateFromXmlNode error: invalid symbol name ") + value + where);
        return false;
    }
    unsigned char c = static_cast<unsigned char>(value[0]);
    // Only a warning: the symbol is still stored, but SaveToXml walks the dictionary and would not
    // write it back.
    if (GetCharDictionary().m_chars.findChar(char(c)) < 0)
        KLOG(LOG_LEVEL_WARNING, CStr("Font::CreateFromXmlNode warning: symbol ") + value + " in font " + m_name + "-" +
                                    height + " not found in dictionary");
    std::vector<float> abc = Numbers(Attribute(node, "abc"));
    if (abc.size() != 3)
    {
        KLOG(LOG_LEVEL_ERROR, CStr("Font::CreateFromXmlNode error: invalid size of ABC structure for symbol ") + value +
                                  where);
        return false;
    }
    std::vector<float> tcs = Numbers(Attribute(node, "tcs"));
    if (tcs.size() != 5)
    {
        KLOG(LOG_LEVEL_ERROR, CStr("Font::CreateFromXmlNode error: invalid size of TCS structure for symbol ") + value +
                                  where);
        return false;
    }
    FontSymbol* symbol = new FontSymbol;
    if (!symbol)
        return false;
    symbol->m_char = char(c);
    symbol->m_abcA = abc[0];
    symbol->m_abcB = abc[1];
    symbol->m_abcC = abc[2];
    // Truncated toward zero; a page outside int is no page.
    symbol->m_page = std::fabs(tcs[0]) < 2147483647.0f ? int(tcs[0]) : -1;
    symbol->m_u0 = tcs[1];
    symbol->m_v0 = tcs[2];
    symbol->m_u1 = tcs[3];
    symbol->m_v1 = tcs[4];
    ReplaceSymbol(c, symbol);
    return true;
}

// The saved files lie in the folder of the fonts file, named by key and height. The path is put
// into one form first because only backslashes are searched for.
CStr Font::GetFileBaseName() const
{
    CStr path = FontsPath();
    PathToBackslashesLower(path);
    int slash = path.rfind('\\');
    CStr folder = slash < 0 ? CStr("") : path.substr(0, slash);
    return folder + "\\" + m_key + "_" + HeightText();
}

// Page 3 ends in _03.tga. SaveToXml writes these names into the entry and SaveTextures saves under
// them, so the two must keep using this one method.
CStr Font::GetTextureFileName(int page) const { return GetFileBaseName() + StrFormat("_%02d.tga", page); }
CStr Font::GetGridFileName(int page) const { return GetFileBaseName() + StrFormat("_%02d_grid.tga", page); }
CStr Font::GetInfoFileName() const { return GetFileBaseName() + ".txt"; }

// Builds on the present file's contents, so the entries of fonts with other names are kept. False
// can also mean that the file was written but lacks some dictionary characters.
bool Font::SaveToXml()
{
    CStr path = FontsPath();
    CStr height = HeightText();
    // The whole document is built before anything is written, and the file
    // is replaced in one step, so a failure leaves the old file as it was.
    ref_ptr<XmlDocument> document(ReadXmlFile(path.c_str()));
    if (!document)
        document = g_Kernel->NewXmlDocument();
    ref_ptr<XmlNode> root(document ? document->CreateNode(XML_NODE_NONE, nullptr) : nullptr);
    if (!root)
        return false;
    if (!document->FirstChild(root.get(), "Fonts"))
    {
        root = document->CreateNode(XML_NODE_ELEMENT, "Fonts");
        if (!root || !document->AppendChild(root.get()))
        {
            KLOG(LOG_LEVEL_ERROR, "Font::SaveToXml error: cannot create root node");
            return false;
        }
    }
    // Saving a font again replaces its entry instead of adding a second.
    ref_ptr<XmlNode> old(document->CreateNode(XML_NODE_NONE, nullptr));
    for (root->FirstChild(old.get(), "Item"); old && !old->IsNull();)
    {
        const char* name = old->GetAttribute("name");
        if (old->IsType(XML_NODE_ELEMENT) && name && m_name == name)
        {
            root->RemoveChild(old.get());
            // The old handle refers to the node just removed, so the walk starts over with a new
            // one; it ends because each restart has one Item fewer.
            old = document->CreateNode(XML_NODE_NONE, nullptr);
            root->FirstChild(old.get(), "Item");
            continue;
        }
        old->NextSibling(old.get(), "Item");
    }

    ref_ptr<XmlNode> item(document->CreateNode(XML_NODE_ELEMENT, "Item"));
    if (!item || !root->AppendChild(item.get()))
    {
        KLOG(LOG_LEVEL_ERROR, "Font::SaveToXml error: cannot create font node");
        return false;
    }
    // Names in page order, since loading numbers the pages by position.
    CStr files;
    for (size_t i = 0; i < m_textures.size(); ++i)
        files += (i ? CStr(" ") : CStr("")) + GetTextureFileName(int(i));
    item->SetAttribute("name", m_name.c_str());
    item->SetAttribute("height", height.c_str());
    item->SetAttribute("heightVirtual", StrFormat("%.3f", m_virtualHeight).c_str());
    item->SetAttribute("file", files.c_str());

    bool ok = true;
    const CStr& chars = GetCharDictionary().m_chars;
    for (int i = 0; i < chars.length(); ++i)
    {
        const FontSymbol* s = GetSymbol(chars[i]);
        if (!s)
        {
            KLOG(LOG_LEVEL_ERROR, CStr("Font::SaveToXml error: cannot find symbol structure for symbol ") +
                                      CStr(chars[i]) + " for font " + m_name + "-" + height);
            ok = false;
            continue;
        }
        ref_ptr<XmlNode> node(document->CreateNode(XML_NODE_ELEMENT, "Symbol"));
        if (!node || !item->AppendChild(node.get()))
        {
            KLOG(LOG_LEVEL_ERROR, "Font::SaveToXml error: cannot create symbol node");
            return false;
        }
        node->SetAttribute("value", CStr(chars[i]).c_str());
        node->SetAttribute("abc", StrFormat("%.3f %.3f %.3f", s->m_abcA, s->m_abcB, s->m_abcC).c_str());
        // The page goes out as a number like 0.000 and is truncated to an int again on loading.
        node->SetAttribute("tcs", StrFormat("%.3f %.3f %.3f %.3f %.3f", float(s->m_page), s->m_u0, s->m_v0, s->m_u1,
                                            s->m_v1).c_str());
    }
    CStr error;
    if (!WriteXmlFile(path.c_str(), document.get(), error))
    {
        KLOG(LOG_LEVEL_INFO, CStr("Font: fail to save - cannot open file ") + path + " for writing (" + error + ")");
        return false;
    }
    return ok;
}

bool Font::SaveTextures()
{
    RenderDevice* device = Device();
    bool ok = true;
    // The save call comes before ok in the condition, so a failed page does not keep later ones
    // from being saved.
    for (size_t i = 0; i < m_textures.size(); ++i)
        ok = device && device->SaveTexture(m_textures[i], GetTextureFileName(int(i)).c_str()) && ok;
    return ok;
}

// Draws a map of the packing: each cell becomes a plain rectangle, and two colours alternate from
// one painted character to the next.
bool Font::SaveTextureGrids()
{
    RenderDevice* device = Device();
    int w = 0, h = 0;
    GetTextureSize(&w, &h);
    // Checked before the device and the size, so a font without pages succeeds.
    if (m_textures.empty())
        return true;
    if (!device || w <= 0 || h <= 0)
        return false;
    Vector<uint32_t> pixels(size_t(w) * h, 0);
    uint32_t colour = 0xFFFFFFFFu;
    bool ok = true;
    const CStr& chars = GetCharDictionary().m_chars;
    for (size_t page = 0; page < m_textures.size(); ++page)
    {
        // The buffer is shared by all pages; what the previous page painted must go.
        std::fill(pixels.begin(), pixels.end(), 0u);
        for (int i = 0; i < chars.length(); ++i)
        {
            const FontSymbol* s = GetSymbol(chars[i]);
            if (!s || s->m_page != int(page))
                continue;
            // Flipped before painting, so the first cell drawn is grey.
            colour = colour == 0xFFFFFFFFu ? 0xFF7F7F7Fu : 0xFFFFFFFFu;
            // Coordinates from a file may lie anywhere: only the part of
            // the cell inside the page is painted.
            int x0 = ClampToPage(s->m_u0, w), x1 = ClampToPage(s->m_u1, w);
            int y0 = ClampToPage(s->m_v0, h), y1 = ClampToPage(s->m_v1, h);
            // The x0 < x1 test guards std::fill, which needs an ordered range; a cell with swapped
            // edges paints nothing.
            for (int y = y0; y < y1 && x0 < x1; ++y)
                std::fill(pixels.begin() + (size_t(y) * w + x0), pixels.begin() + (size_t(y) * w + x1), colour);
        }
        int id = device->CreateTexture("$TexGrid", w, h, 4);
        if (id < 0)
        {
            ok = false;
            continue;
        }
        // The save runs only after a successful fill; the temporary texture is released either
        // way.
        bool saved = device->FillTexture(id, w, h, pixels.data(), 4, 0) &&
                     device->SaveTexture(id, GetGridFileName(int(page)).c_str());
        ok = saved && ok;
        device->ReleaseTexture(&id);
    }
    return ok;
}

bool Font::Save()
{
    // Each result is kept first and combined afterwards, so one failure does not stop the other
    // steps.
    bool xml = SaveToXml();
    bool textures = SaveTextures();
    bool grids = SaveTextureGrids();
    if (xml && textures && grids)
        return true;
    KLOG(LOG_LEVEL_ERROR, CStr("Saving of font ") + m_key + " was with errors");
    return false;
}
