/*
 * Moves the contents of nine resource servers between memory and XML files. Loading, both kinds of
 * saving and the post-load step each start from a table built afresh from the host, which pairs a
 * server pointer with its element name and sets the order of work. Loading parses the document,
 * then takes each server through progress setup, reading, precaching and progress removal. Saving
 * builds a new document and passes it to one shared writer. The progress callbacks are static, so
 * they look the host up themselves and receive their text through the user pointer.
 */
#include "scene/servers/DataServer.h"

#include "core/Log.h"
#include "core/XmlFile.h"
#include "core/ref_ptr.h"
#include "plugins/RenderDevice.h"
#include "scene/SceneGraph.h"
#include "scene/SceneWorld.h"
#include "scene/SgNode.h"
#include "scene/servers/ServerHost.h"

#include <vector>

// The parameter is a reference to an array, so the compiler rejects a table of another size. The
// order matters beyond the file layout: SaveUsedServers relies on slot 0 being the animated models
// and slot 1 the static ones.
void DataServer::BuildTable(Entry (&table)[kServerCount]) const
{
    SceneServers& s = m_host.GetServers();
    const Entry entries[kServerCount] = {
        {s.animatedModels, "AnimatedModelsServer"},
        {s.staticModels, "StaticModelsServer"},
        {s.lights, "LightsServer"},
        {s.sprites, "SpritesServer"},
        {s.particles, "ParticlesServer"},
        {s.sounds, "SoundsServer"},
        {s.music, "MusicServer"},
        {s.projectors, "ProjectorsServer"},
        {s.decals, "DecalsServer"},
    };
    for (int i = 0; i < kServerCount; ++i)
        table[i] = entries[i];
}

bool DataServer::LoadServers(const CStr& fileName, bool drawOwnProgress)
{
    Entry table[kServerCount];
    BuildTable(table);
    KLOG(LOG_LEVEL_INFO, CStr("Loading Servers: ") + fileName);
    CStr error;
    ref_ptr<XmlDocument> doc(ReadXmlFile(fileName.c_str(), &error));
    if (!doc)
    {
        KLOG(LOG_LEVEL_INFO, CStr("Load servers: ") + error);
        return false;
    }
    // An empty node serves as a holder that FirstChild points at the element it finds. The same
    // pattern is used for the server elements below, where one holder is reused for every server.
    ref_ptr<XmlNode> root(doc->CreateNode(XML_NODE_NONE, nullptr));
    if (!root || !doc->FirstChild(root.get(), "Servers"))
    {
        KLOG(LOG_LEVEL_INFO, "Load servers: cannot find Servers");
        return false;
    }
    ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_NONE, nullptr));
    for (const Entry& entry : table)
    {
        if (!entry.server)
            continue;
        CStr caption = m_host.GetString(entry.elementName);
        // The server gets the address of this string, not its text. Assigning the "Precaching"
        // text to it later therefore changes what the forwarding callback shows, without another
        // SetProgress call.
        CStr status = m_host.GetString("Loading") + " " + caption;
        // The status text lives on this stack: the callback is cleared
        // below before it goes.
        entry.server->SetProgress(drawOwnProgress ? DrawLoadingBar : ForwardLoadingProgress, &status);
        // A server without an element in the file keeps this true and goes on to precaching; only
        // a failed LoadFromXml ends the load.
        bool ok = true;
        if (element && root->FirstChild(element.get(), entry.elementName))
            ok = entry.server->LoadFromXml(doc.get(), element.get());
        if (!ok)
        {
            // This early return also destroys the status string, so the callback has to be cleared
            // here as well as at the end of the loop.
            entry.server->SetProgress(nullptr, nullptr);
            KLOG(LOG_LEVEL_INFO, CStr("Load servers: server ") + entry.elementName + " failed to load");
            return false;
        }
        status = m_host.GetString("Precaching") + ": " + caption;
        // The id -4 names no item; it is the request to precache. It runs while the callback is
        // still set, so that a server can report its progress.
        entry.server->RenderItem(-4, nullptr);
        entry.server->SetProgress(nullptr, nullptr);
    }
    return true;
}

bool DataServer::Write(const CStr& fileName, XmlDocument* doc)
{
    CStr error;
    if (WriteXmlFile(fileName.c_str(), doc, error))
        return true;
    KLOG(LOG_LEVEL_INFO, CStr("Save servers: could not save servers into file ") + fileName);
    return false;
}

bool DataServer::SaveServers(const CStr& fileName)
{
    Entry table[kServerCount];
    BuildTable(table);
    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    if (!doc)
        return false;
    ref_ptr<XmlNode> servers(doc->CreateNode(XML_NODE_ELEMENT, "Servers"));
    for (const Entry& entry : table)
    {
        ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, entry.elementName));
        // A null server still gets its empty element, so a saved file has all nine elements in
        // table order.
        if (entry.server)
            entry.server->SaveItems(doc.get(), element.get());
        servers->AppendChild(element.get());
    }
    doc->AppendChild(servers.get());
    return Write(fileName, doc.get());
}

namespace {

// Depth first under node, not counting node itself.
void CollectUsedIds(SgNode* node, ResourceServer* const* servers, DataServer::IdSet* sets, int count)
{
    // Fills sets[i] with the ids used by nodes of servers[i]; the two arrays run in parallel. A
    // set keeps an id once, however many nodes share it.
    for (Object* child = node->GetFirstChild(); child; child = child->GetNextSibling())
    {
        // The check makes the static_cast below valid. An object of another class is passed over
        // together with everything beneath it.
        if (!child->IsKindOf(SgNode::GetStaticClass()))
            continue;
        SgNode* sg = static_cast<SgNode*>(child);
        ResourceServer* server = sg->GetServer();
        // The test for a null server keeps a node without one from matching an empty slot of the
        // table. An id of -1 is not recorded.
        for (int i = 0; server && i < count; ++i)
            if (servers[i] == server && sg->m_itemId != -1)
                sets[i].insert(sg->m_itemId);
        CollectUsedIds(sg, servers, sets, count);
    }
}

}  // namespace

// Collects the used ids from the scene, then writes only those items. Without a world or a scene,
// the extra ids are all there is to write.
bool DataServer::SaveUsedServers(const CStr& fileName, const IdSet& extraAnimatedIds)
{
    Entry table[kServerCount];
    BuildTable(table);
    ResourceServer* servers[kServerCount];
    IdSet sets[kServerCount];
    for (int i = 0; i < kServerCount; ++i)
        servers[i] = table[i].server;
    SceneWorld* world = m_host.GetWorld();
    SceneGraph* scene = world ? world->GetSceneGraph() : nullptr;
    if (scene)
        CollectUsedIds(scene->GetRoot(), servers, sets, kServerCount);
    // Slot 0 is the animated models server. Ids that the scene already uses merge with these.
    sets[0].insert(extraAnimatedIds.begin(), extraAnimatedIds.end());

    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    if (!doc)
        return false;
    ref_ptr<XmlNode> root(doc->CreateNode(XML_NODE_ELEMENT, "Servers"));
    for (int i = 0; i < kServerCount; ++i)
    {
        ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, table[i].elementName));
        bool models = i < 2;  // the animated and static models servers
        // Ids were gathered for all the servers, but only the first two sets are written. Sets
        // iterate in ascending order, so items come out by id.
        if (models && servers[i])
            for (int32_t id : sets[i])
            {
                ref_ptr<XmlNode> item(doc->CreateNode(XML_NODE_ELEMENT, "Item"));
                // An id that the server cannot save is left out, and the save carries on.
                if (servers[i]->SaveItemToXml(id, doc.get(), item.get()))
                    element->AppendChild(item.get());
            }
        root->AppendChild(element.get());
    }
    doc->AppendChild(root.get());
    return Write(fileName, doc.get());
}

void DataServer::PostLoadServers()
{
    Entry table[kServerCount];
    BuildTable(table);
    for (const Entry& entry : table)
        if (entry.server)
            entry.server->PostLoad();
}

// Draws and presents a complete frame on each call, which is why it clears the screen first and
// sets the states it needs.
void DataServer::DrawLoadingBar(int percent, void* /*user*/)
{
    ServerHost* host = GetServerHost();
    RenderDevice* device = host ? host->GetRenderDevice() : nullptr;
    if (!device)
        return;
    device->BeginScene();
    device->Clear(1, 0);
    device->SetDeviceStateB(0);
    device->SetBlendMode(0, 0);
    device->SetAlphaTestRef(0);
    device->SetSamplerState(0, 1, 1);
    device->SetSamplerState(0, 2, 1);
    device->SetDeviceModeI(0);
    float left = 3.0f, top = 750.0f;
    // The bar grows from x = 3 in virtual units: 50 percent ends at 513.5 and 100 percent at 1024.
    // Both corners are then converted to screen coordinates in place.
    float right = 3.0f + 10.21f * static_cast<float>(percent), bottom = 765.0f;
    device->VirtualToScreen(&left, &top);
    device->VirtualToScreen(&right, &bottom);
    host->DrawScreenRectUV(left, top, 0.0f, 0.0f, right, bottom, 1.0f, 1.0f, 0xFFAAAAAAu);
    device->RestoreDeviceStateB();
    device->EndScene();
    device->Present();
}

// The user pointer must be null or point at a living CStr; null shows an empty text.
void DataServer::ForwardLoadingProgress(int percent, void* user)
{
    ServerHost* host = GetServerHost();
    if (host)
        host->Progress(percent, user ? static_cast<const CStr*>(user)->c_str() : "");
}
