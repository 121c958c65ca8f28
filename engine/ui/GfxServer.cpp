// The UI server's life cycle, palette and theme lookups.
#include "ui/GfxServer.h"

#include "plugins/RenderDevice.h"
#include "ui/BackgroundStyle.h"
#include "ui/FontManager.h"
#include "ui/FrameStyle.h"
#include "ui/Pane.h"
#include "ui/ScrollStyle.h"
#include "ui/UiHost.h"

GfxServer* g_GfxServer = nullptr;

int UiSrvStartupHook() { return 1; }

void UiSrvShutdownHook() {}

// Every slot starts at -1 because 0 counts as a held texture id, which ReleaseResources would hand
// to the device.
GfxServer::GfxServer() : m_fontManager(new FontManager)
{
    for (int& id : m_stdTextures)
        id = -1;
}

void GfxServer::SetHost(UiHost* host)
{
    m_host = host;
    if (m_fontManager)
        m_fontManager->SetHost(host);
}

// Shutdown leaves the manager pointer null, so the delete below does work only for a server that
// was never marked created.
GfxServer::~GfxServer()
{
    if (m_created)
        Shutdown();
    delete m_fontManager;
}

RenderDevice* GfxServer::Device() const { return m_host ? m_host->GetRenderDevice() : nullptr; }

SoundDevice* GfxServer::Sounds() const { return m_host ? m_host->GetSoundDevice() : nullptr; }

// The host must still be set and alive here, since the render device is reached through it. The
// current font goes with its manager, so its pointer is cleared too.
int GfxServer::Shutdown()
{
    ReleaseResources();
    delete m_fontManager;
    m_fontManager = nullptr;
    m_curFont = nullptr;
    m_created = false;
    return 1;
}

namespace {

// Release comes before delete because a record needs the device to give its textures back, and its
// destructor is not handed one.
template <class Records>
void DestroyAll(Records& records, RenderDevice* device)
{
    for (auto* record : records)
    {
        record->Release(device);
        delete record;
    }
    records.clear();
}

}  // namespace

// Panes are deleted through m_panes alone; m_paneMap only looks them up by name and is just
// cleared.
void GfxServer::ReleaseResources()
{
    RenderDevice* device = Device();
    for (int& id : m_stdTextures)
    {
        if (id >= 0 && device)
            device->ReleaseTexture(&id);
        id = -1;
    }
    DestroyAll(m_frames, device);
    DestroyAll(m_backgrounds, device);
    for (Pane* pane : m_panes)
        delete pane;
    m_panes.clear();
    m_paneMap.clear();
    DestroyAll(m_scrollStyles, device);
    // A glyph id holds the load's reference and the one added beside it.
    for (auto& glyph : m_glyphs)
        if (glyph.second >= 0 && device)
        {
            int id = glyph.second;
            device->ReleaseTexture(&id);
            // The first call got a pointer to id and may have changed it, so the id is loaded
            // afresh for the second reference.
            id = glyph.second;
            device->ReleaseTexture(&id);
        }
    m_glyphs.clear();
    ClearSounds();
}

// Index 254 is the last palette entry; 255 comes back unchanged as ARGB 0x000000FF.
unsigned GfxServer::MapColor(unsigned colour) const
{
    if (colour < PALETTE_SIZE)
        return m_palette[colour];
    return colour;
}

Pane* GfxServer::FindPane(const CStr& name) const
{
    auto it = m_paneMap.find(name);
    return it == m_paneMap.end() ? nullptr : it->second;
}

int GfxServer::GetGlyph(const CStr& name) const
{
    auto it = m_glyphs.find(name);
    return it == m_glyphs.end() ? -1 : it->second;
}

// The whole list is searched for the name before the fallback, so an earlier "Scroll1" cannot win
// over a later exact match.
ScrollStyle* GfxServer::GetScrollPane(const CStr& name) const
{
    for (ScrollStyle* style : m_scrollStyles)
        if (style->m_name == name)
            return style;
    for (ScrollStyle* style : m_scrollStyles)
        if (style->m_name == "Scroll1")
            return style;
    return nullptr;
}
