// The schema file: slider textures, palette, metrics, the standard fonts'
// descriptions, then the theme and the sounds hanging on it.
#include "ui/GfxServer.h"

#include "core/Kernel.h"
#include "core/KernelAlloc.h"
#include "core/Log.h"
#include "core/XmlFile.h"
#include "core/ref_ptr.h"
#include "plugins/RenderDevice.h"
#include "ui/FontManager.h"
#include "ui/UiHost.h"
#include "ui/UiXmlRead.h"
#include "win32/CodePage.h"

#include <cstdio>
#include <vector>

namespace {

// The order is that of the standard texture slots: entry i is loaded into slot STD_SLIDER_BODY +
// i, that is 8 to 11.
const char* const kSliderAttributes[4] = {"sliderBody", "sliderThumb", "sliderLeft", "sliderRight"};

struct PaletteDefault
{
    const char* attribute;
    unsigned colour;
};

// The position in this table is the palette index, so colour 5 is the default text colour. The
// schema sets these six entries only.
const PaletteDefault kPalette[6] = {
    {"clrDefault", 0x90808080u},    {"clrSelected", 0x90F0F0F0u},    {"clrMouseover", 0x90A0A0A0u},
    {"clrWndDisable", 0x80808080u}, {"clrTextDisable", 0xFF7F7F7Fu}, {"clrTextDefault", 0xFFFFFFFFu},
};

// In font index order, 0 to 3. Each prefix is joined to the attribute endings, as in
// "titleFontFace".
const char* const kFontPrefixes[GfxServer::FONT_COUNT] = {"title", "wnd", "tooltip", "misc"};

// "normal" 0, "bold" 1, "italic" 2, anything else 3, compared lower-cased.
int FontStyleOf(const CStr& word)
{
    // The length passed on leaves out the terminator, so the extra zeroed character ends the text.
    // For an empty word the call fails, the buffer stays empty and the answer is 3.
    std::vector<char, KernelAllocator<char>> lower(word.length() + 1, '\0');
    LCMapStringA(LOCALE_USER_DEFAULT, LCMAP_LOWERCASE, word.c_str(), word.length(), lower.data(), word.length());
    CStr text(lower.data());
    if (text == "normal")
        return 0;
    if (text == "bold")
        return 1;
    if (text == "italic")
        return 2;
    return 3;
}

}  // namespace

// Until the "schema" element is found, no member of the server is changed, so an answer of 0
// leaves the earlier palette, metrics and fonts in place. After that nothing makes it fail, since
// each value read has a default.
int GfxServer::Create(const CStr& schemaPath)
{
    if (schemaPath.empty())
        return 0;
    CStr error;
    ref_ptr<XmlDocument> document(ReadXmlFile(schemaPath.c_str(), &error));
    if (!document)
    {
        KLOG(LOG_LEVEL_INFO, CStr("SetSchema: ") + error);
        return 0;
    }
    ref_ptr<XmlNode> resource(document->CreateNode(XML_NODE_NONE, nullptr));
    if (!resource || !document->FirstChild(resource.get(), "resource"))
    {
        KLOG(LOG_LEVEL_INFO, CStr("GfxServer:: Create cannot find resources in ") + schemaPath);
        return 0;
    }
    ref_ptr<XmlNode> schema(document->CreateNode(XML_NODE_NONE, nullptr));
    if (!schema || !resource->FirstChild(schema.get(), "schema"))
    {
        KLOG(LOG_LEVEL_INFO, CStr("GfxServer:: Create cannot find schema in ") + schemaPath);
        return 0;
    }
    XmlNode* s = schema.get();
    ReadSchemaTextures(s);
    ReadSchemaColours(s);
    m_cornerSize = uixml::Int(s, "cornerSize", 32);
    m_btnWidth = uixml::Int(s, "btnWidth", 50);
    m_btnHeight = uixml::Int(s, "btnHeight", 140);
    m_sliderHeight = uixml::Int(s, "sliderHeight", 32);
    m_sliderNotchWidthRatio = uixml::Float(s, "sliderNotchWidthRatio", 0.75f);
    ReadSchemaFonts(s);
    // Must follow ReadSchemaFonts, whose faces, sizes, styles and types it turns into fonts.
    MakeStandardFonts();
    m_forcedFontIndex = -1;

    // The theme's and the sounds' failures are their loaders' to report;
    // the schema stands without them.
    LoadThemes();
    // Without a sound device the section is not even looked for.
    if (Sounds())
    {
        ref_ptr<XmlNode> sounds(document->CreateNode(XML_NODE_NONE, nullptr));
        if (sounds && s->FirstChild(sounds.get(), "Sounds"))
            LoadSoundsFromXml(document.get(), sounds.get());
    }

    m_glyphHeight = uixml::Float(s, "glyphHeight", 15.0f);
    m_tabBtnMinWidth = uixml::Float(s, "tabBtnMinWidth", 10.0f);
    m_tabBtnMaxWidth = uixml::Float(s, "tabBtnMaxWidth", 50.0f);
    m_tabBtnHeight = uixml::Float(s, "tabBtnHeight", 30.0f);
    m_tabBtnSpace = uixml::Float(s, "tabBtnSpace", 5.0f);
    return 1;
}

void GfxServer::ReadSchemaTextures(XmlNode* schema)
{
    RenderDevice* device = Device();
    if (!device)
        return;
    for (int i = 0; i < 4; ++i)
    {
        // The body tiles; the thumb and the ends are drawn whole.
        int wrap = i == 0 ? uixml::WRAP_REPEAT : uixml::WRAP_CLAMP;
        // A missing attribute skips the slot before the release below, so a texture from an
        // earlier schema stays in use.
        if (uixml::Text(schema, kSliderAttributes[i]).empty())
            continue;
        int& entry = m_stdTextures[STD_SLIDER_BODY + i];
        // A second schema read must not strand the first one's reference.
        if (entry >= 0)
            device->ReleaseTexture(&entry);
        entry = uixml::Texture(device, schema, kSliderAttributes[i], wrap, wrap);
    }
}

// The default is stored first because sscanf writes nothing when the text is not hexadecimal, so a
// bad value leaves the default standing. "90F0F0F0" is read as 0x90F0F0F0.
void GfxServer::ReadSchemaColours(XmlNode* schema)
{
    for (int i = 0; i < 6; ++i)
    {
        m_palette[i] = kPalette[i].colour;
        CStr text = uixml::Text(schema, kPalette[i].attribute);
        if (!text.empty())
            sscanf(text.c_str(), "%x", &m_palette[i]);
    }
}

void GfxServer::ReadSchemaFonts(XmlNode* schema)
{
    for (int i = 0; i < FONT_COUNT; ++i)
    {
        CStr prefix(kFontPrefixes[i]);
        CStr face = prefix + "FontFace";
        // Only an absent attribute gives Arial; one that is present is taken as it stands.
        m_fontFace[i] = uixml::Has(schema, face.c_str()) ? uixml::Text(schema, face.c_str()) : CStr("Arial");
        CStr size = prefix + "FontSize";
        m_fontSize[i] = uixml::Int(schema, size.c_str(), 12);
        if (m_fontSize[i] <= 0)
        {
            // Read as unsigned, it would ask for a font of some 4e9 units.
            KLOGF(LOG_LEVEL_WARNING, "GfxServer: %s %d is not a font size; 12 is used", size.c_str(), m_fontSize[i]);
            m_fontSize[i] = 12;
        }
        CStr flag = prefix + "FontFlag";
        // An absent flag means normal, 0, while a present but unknown word gives 3.
        m_fontStyle[i] = uixml::Has(schema, flag.c_str()) ? FontStyleOf(uixml::Text(schema, flag.c_str())) : 0;
        m_fontType[i] = uixml::Int(schema, (prefix + "FontType").c_str(), 0);
    }
}

// Fills font slots 0 to 3 in the order of kFontPrefixes, so that code can name a standard font by
// a fixed index.
void GfxServer::MakeStandardFonts()
{
    // A second Create after a Shutdown has no manager left to fill.
    if (!m_fontManager)
        m_fontManager = new FontManager(m_host);
    if (!m_fontManager)
        return;
    m_fontManager->LoadFonts();
    // Without a host the fonts are asked for with code page 0.
    unsigned codePage = m_host ? unsigned(m_host->GetCodePage()) : 0;
    for (int i = 0; i < FONT_COUNT; ++i)
    {
        // A named font's type 1 asks for the scaled best font of its name.
        unsigned styleOrFallback = m_fontType[i] == 1 ? 1u : unsigned(m_fontStyle[i]);
        int index = m_fontManager->GetFont(m_fontFace[i], float(unsigned(m_fontSize[i])), m_fontType[i],
                                           styleOrFallback, codePage);
        // The manager may answer with another index, for instance when the fonts file has already
        // taken the low ones, so the font is then put into its fixed slot.
        if (index != i)
            m_fontManager->PlaceFontAt(index, i);
    }
    // Looked up after the loop, because the placements decide what slot 0 holds.
    m_curFont = m_fontManager->GetFontByIndex(0);
}
