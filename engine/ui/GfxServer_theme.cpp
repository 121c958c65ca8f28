// The theme file: frame styles, background styles, panes, scroll styles and
// glyph textures, section by section in that fixed order.
#include "ui/GfxServer.h"

#include "core/Client.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "core/XmlFile.h"
#include "core/ref_ptr.h"
#include "plugins/RenderDevice.h"
#include "ui/BackgroundStyle.h"
#include "ui/FrameStyle.h"
#include "ui/Pane.h"
#include "ui/ScrollStyle.h"
#include "ui/UiXmlRead.h"

namespace {

// The order is also the reading order, and panes must follow frames and backgrounds because
// Pane::Read is given both lists. The values index kSections, so the two must change together.
enum SectionKind
{
    SECTION_FRAMES,
    SECTION_BACKGROUNDS,
    SECTION_PANES,
    SECTION_SCROLLS,
    SECTION_GLYPHS,
    SECTION_COUNT
};

const char* const kSections[SECTION_COUNT] = {"Frames", "Backgrounds", "Panes", "Scrolls", "GlyphButtons"};

const int kTextureLoadFlags = 4;

// Reads one record; a record whose read fails is freed, not kept.
template <class Record, class... Args>
Record* ReadRecord(XmlNode* item, Args&&... args)
{
    // The caller owns what comes back and must expect null.
    Record* record = new Record;
    if (record && !record->Read(item, args...))
    {
        delete record;
        record = nullptr;
    }
    return record;
}

}  // namespace

bool GfxServer::LoadThemes()
{
    CStr path = g_Kernel->GetClient()->ui_pathToFrames.GetText();
    CStr error;
    ref_ptr<XmlDocument> document(ReadXmlFile(path.c_str(), &error));
    if (!document)
    {
        KLOG(LOG_LEVEL_INFO, CStr("cannot load ") + path + " err: " + error);
        return false;
    }
    ref_ptr<XmlNode> themes(document->CreateNode(XML_NODE_NONE, nullptr));
    // The node is a cursor: FirstChild moves it onto the child found, so the sections are then
    // looked up beneath Themes.
    bool found = themes && document->FirstChild(themes.get(), "Themes");
    // The first section that cannot be opened ends the loop. Without Panes, for example, frames
    // and backgrounds are loaded but scrolls and glyphs are not read.
    for (int kind = 0; found && kind < SECTION_COUNT; ++kind)
        found = ReadThemeSection(document.get(), themes.get(), kSections[kind], kind);
    if (!found)
    {
        // What the sections before the missing one gave stays loaded.
        const char* reason = document->GetErrorText();
        KLOG(LOG_LEVEL_INFO, CStr("cannot parse ") + path + " err: " + (reason ? reason : ""));
        return false;
    }
    return true;
}

// False means that the section itself could not be opened. An empty section, or one whose records
// all fail to read, still counts as read, so LoadThemes goes on.
bool GfxServer::ReadThemeSection(XmlDocument* document, XmlNode* themes, const char* section, int kind)
{
    ref_ptr<XmlNode> node(document->CreateNode(XML_NODE_NONE, nullptr));
    if (!node || !themes->FirstChild(node.get(), section))
        return false;
    ref_ptr<XmlNode> item(document->CreateNode(XML_NODE_NONE, nullptr));
    if (!item)
        return true;
    RenderDevice* device = Device();
    for (bool more = node->FirstChild(item.get(), "Item"); more; more = item->NextSibling(item.get(), "Item"))
    {
        XmlNode* it = item.get();
        switch (kind)
        {
        case SECTION_FRAMES:
            if (FrameStyle* frame = ReadRecord<FrameStyle>(it, device))
                m_frames.push_back(frame);
            break;
        case SECTION_BACKGROUNDS:
            if (BackgroundStyle* background = ReadRecord<BackgroundStyle>(it, device))
                m_backgrounds.push_back(background);
            break;
        case SECTION_PANES:
            if (Pane* pane = ReadRecord<Pane>(it, m_frames, m_backgrounds))
            {
                // The list keeps every pane, while the map keeps the last one read under a name.
                // Both hold the same pointer.
                m_panes.push_back(pane);
                m_paneMap[pane->m_name] = pane;
            }
            break;
        case SECTION_SCROLLS:
            if (ScrollStyle* scroll = ReadRecord<ScrollStyle>(it, device))
                m_scrollStyles.push_back(scroll);
            break;
        default:
            ReadGlyph(it);
            break;
        }
    }
    return true;
}

// A texture that fails to load is still stored under its name with its negative id, and so
// replaces an earlier glyph of that name.
void GfxServer::ReadGlyph(XmlNode* item)
{
    CStr name = uixml::Text(item, "name");
    if (name.empty())
        return;
    RenderDevice* device = Device();
    if (!device)
        return;
    // The file goes to the device as it stands, empty or not.
    int id = device->LoadTexture(uixml::Text(item, "file").c_str(), kTextureLoadFlags);
    // A second reference on top of the one from loading; StoreGlyph counts on two for each id that
    // is not negative.
    if (id >= 0)
        device->AddRefTexture(id);
    StoreGlyph(name, id);
}

// The new id already has its references when it gets here, so reloading the same texture cannot
// drop its count to zero while the old ones are released.
void GfxServer::StoreGlyph(const CStr& name, int texture)
{
    auto it = m_glyphs.find(name);
    if (it == m_glyphs.end())
    {
        m_glyphs[name] = texture;
        return;
    }
    // The id replaced gives back both of its references.
    RenderDevice* device = Device();
    if (it->second >= 0 && device)
    {
        int old = it->second;
        device->ReleaseTexture(&old);
        // ReleaseTexture gets the id by pointer and could change it, so the copy is set again from
        // the map before the second release.
        old = it->second;
        device->ReleaseTexture(&old);
    }
    it->second = texture;
}
