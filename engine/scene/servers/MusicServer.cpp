/*
 * Keeps the opened music pieces as items and passes their handles to the sound device for playing
 * and control. A name becomes a handle through the XML music list: its "model" entry gives the
 * file, and the device opens that file. AddItem does this for one name, while LoadItemRefs first
 * drops the items that are not referenced and then walks the list once for the references still
 * open. Opening, playing and device control do nothing while the music switch is off.
 */
#include "scene/servers/MusicServer.h"

#include "core/Client.h"
#include "core/Log.h"
#include "core/Xml.h"
#include "core/XmlFile.h"
#include "core/ref_ptr.h"
#include "plugins/SoundDevice.h"
#include "scene/servers/ItemRefIndex.h"
#include "scene/servers/ServerHost.h"

#include <utility>

namespace {

// The device's options for a streamed piece; their meaning is the device's.
const int kMusicMode = 2;
const int kMusicA = 0;
const int kMusicB = 1;
const int kMusicVolume = 128;

// The item payload: a handle in its own allocation, so that an item without
// one (a record broken elsewhere) can be told apart when it is dropped.
struct MusicPiece
{
    KERNEL_ALLOCATED
    int32_t handle = -1;
};

// Read from the client on each call, so a change of the setting takes effect at the next request.
bool MusicOn()
{
    return g_Kernel->GetClient()->mus_Enable.GetBool();
}

const CStr& MusicListPath()
{
    return g_Kernel->GetClient()->snd_pathToMusic.GetText();
}

// A missing sound device gives the same -1 as a piece that cannot be opened, so callers test one
// value.
int OpenPiece(const char* file)
{
    SoundDevice* device = ServerSoundDevice();
    return device ? device->LoadMusic(file, kMusicMode, kMusicA, kMusicB, kMusicVolume) : -1;
}

// The music list's "Music" element in cursor; false (logged when the file
// cannot be read) otherwise. The document stays referenced by doc.
bool ReadMusicList(ref_ptr<XmlDocument>& doc, ref_ptr<XmlNode>& music)
{
    CStr error;
    doc = ReadXmlFile(MusicListPath().c_str(), &error);
    if (!doc)
    {
        KLOG(LOG_LEVEL_ERROR, CStr("ServerMusic: ") + error);
        return false;
    }
    // An empty node serves as the cursor: FirstChild moves it onto the "Music" element. A document
    // without that element gives false with no log line.
    music = doc->CreateNode(XML_NODE_NONE, nullptr);
    return music && doc->FirstChild(music.get(), "Music");
}

void LogMissingPiece(const CStr& id)
{
    KLOG(LOG_LEVEL_ERROR, CStr("MusicServer: cannot read file: ") + MusicListPath() + " id = '" + id + "'");
}

}  // namespace

MusicServer::~MusicServer()
{
    // Once this destructor ends, a base destructor can no longer reach this override, and the
    // payloads are untyped pointers that need the cast made here.
    Release();
}

bool MusicServer::Release()
{
    m_initialised = false;
    for (ResourceItem& item : m_items)
        delete static_cast<MusicPiece*>(item.payload);
    m_items.clear();
    m_nameIndex.clear();
    return true;
}

int MusicServer::GetHandle(int id) const
{
    if (!IsValidId(id))
        return -1;
    // An item may have lost its payload, so a valid id can still give -1.
    const MusicPiece* piece = static_cast<const MusicPiece*>(m_items[static_cast<size_t>(id)].payload);
    return piece ? piece->handle : -1;
}

int MusicServer::AppendPiece(int handle, const CStr& file, const CStr& name)
{
    MusicPiece* piece = new MusicPiece;
    if (!piece)
        return -1;
    piece->handle = handle;
    m_items.push_back(ResourceItem(piece, file, CStr(), name));
    // The id is the position in m_items, so the piece just appended has the last one. The name
    // index is left to the caller.
    return GetItemCount() - 1;
}

int MusicServer::AddItem(const char* fileRef, const char* name)
{
    if (!MusicOn())
        return -1;
    // This lookup ignores case while the list search below does not: an existing "Theme" answers
    // for "theme", but a list entry "Theme" is not opened for it.
    int existing = GetItemByName(name, false);
    if (existing != -1)
        return existing;
    // The reference must name a file, though the pieces are listed in the
    // music folder's own list.
    CStr unused;
    if (!FileRefPath(*this, fileRef, unused))
        return -1;
    ref_ptr<XmlDocument> doc;
    ref_ptr<XmlNode> model;
    if (!ReadMusicList(doc, model))
        return -1;
    CStr wanted(name);
    // The cursor is moved from "Music" to its first "model" child, and the same node then steps
    // through the siblings. When the loop ends with found true, it stands on the wanted entry.
    bool found = model->FirstChild(model.get(), "model");
    while (found && XmlAttributeText(model.get(), "id") != wanted)
        found = model->NextSibling(model.get(), "model");
    if (!found)
        return -1;
    CStr file = XmlAttributeText(model.get(), "file");
    int handle = OpenPiece(file.c_str());
    if (handle == -1)
    {
        LogMissingPiece(wanted);
        return -1;
    }
    int id = AppendPiece(handle, file, wanted);
    RebuildNameIndex();
    return id;
}

bool MusicServer::QueryItem(int id, int code, void* out)
{
    if (id == -1 || code < 0 || code > 6)
        return false;
    return ResourceServer::QueryItem(id, code, out);
}

bool MusicServer::SetItemParam(int id, int code, const void* value)
{
    // The base codes 0 to 6 are handled before the music switch is looked at, so they work with
    // music off.
    if (code >= 0 && code <= 6)
        return ResourceServer::SetItemParam(id, code, value);
    if (code != MUSIC_PARAM_CONTROL || !MusicOn() || !IsValidId(id))
        return false;
    SoundDevice* device = ServerSoundDevice();
    if (!device)
        return false;
    // True means the value was passed on; it says nothing about what the device did with it.
    device->ControlMusic(GetHandle(id), value);
    return true;
}

void MusicServer::RenderItem(int id, void* params)
{
    if (!MusicOn())
        return;
    if (!IsInitialised())
        g_Kernel->OnAssert(StrFormat("%s:%d", __FILE__, __LINE__), CStr("IsValid()"));
    // These pass requests return before the params check, so they may come without a record.
    if (id == -4 || id == -3 || id == -2)
        return;
    if (!params)
    {
        g_Kernel->OnAssert(StrFormat("%s:%d", __FILE__, __LINE__), CStr("params"));
        return;
    }
    // Negative ids other than the pass requests would index before the items.
    if (!IsValidId(id))
    {
        KLOG(LOG_LEVEL_INFO, CStr("Error: invalid id for RenderItem: ") + CStr(id));
        return;
    }
    SoundDevice* device = ServerSoundDevice();
    if (!device)
        return;
    MusicPlayParams* play = static_cast<MusicPlayParams*>(params);
    // Every earlier return leaves result as the caller set it, so its initial -1 then stands for
    // "not played".
    play->result = device->PlayMusic(GetHandle(id), play->flagA, play->flagB);
}

// The callback frees the payload of an item being dropped. The null test only serves the warning,
// since deleting null does nothing.
void MusicServer::DropUnnamedItems(ItemRefs& refs, int& matched)
{
    KeepNamedItems(m_items, refs, matched, [](ResourceItem& item) {
        if (!item.payload)
            KLOG(LOG_LEVEL_INFO, "Warning: Something goes wrong!");
        delete static_cast<MusicPiece*>(item.payload);
        item.payload = nullptr;
    });
}

void MusicServer::OpenNamedPieces(ItemRefs& refs, int remaining)
{
    ref_ptr<XmlDocument> doc;
    ref_ptr<XmlNode> model;
    if (!ReadMusicList(doc, model))
        return;
    // Maps an id to its positions in refs, so the list is read once instead of once per reference.
    ItemRefIndex index(refs);
    ItemNameIndex present;
    for (int i = 0; i < GetItemCount(); ++i)
        present.Add(m_items[static_cast<size_t>(i)].name, i);
    int done = 0;
    bool found = model->FirstChild(model.get(), "model");
    for (; found; found = model->NextSibling(model.get(), "model"))
    {
        // The test done < remaining also keeps the divisor above zero and the result below 100: 3
        // of 8 gives 37.
        if (m_progress && done < remaining)
            m_progress(done * 100 / remaining, m_progressUser);
        CStr id = XmlAttributeText(model.get(), "id");
        // Skips ids that already have an item, including a second "model" entry whose id was
        // opened earlier in this walk.
        if (present.Find(id.c_str()) != -1)
        {
            ++done;
            continue;
        }
        const ItemRefIndex::Positions* positions = index.Find(id);
        if (!positions)
            continue;
        // References that share an id each open the file and get their own item, because present
        // is not asked again inside this loop.
        for (int32_t position : *positions)
        {
            ResourceItemRef& ref = index.At(position);
            if (ref.flag)
                continue;
            CStr file = XmlAttributeText(model.get(), "file");
            int handle = OpenPiece(file.c_str());
            if (handle != -1)
            {
                int item = AppendPiece(handle, file, id);
                if (item != -1)
                {
                    present.Add(id, item);
                    ref.flag = 1;
                }
            }
            // Failed pieces count too, so the progress moves on past them.
            ++done;
        }
    }
    // A reference is still unflagged here if its id was not in the list or its file did not open.
    for (const ResourceItemRef& ref : refs)
        if (!ref.flag)
            LogMissingPiece(ref.id);
}

void MusicServer::LoadItemRefs(ItemRefs& refs)
{
    const int n = static_cast<int>(refs.size());
    // An empty reference list returns before anything is dropped, so the current items stay.
    if (!MusicOn() || n == 0)
        return;
    int matched = 0;
    // Dropping must come first: it shifts later ids down, and OpenNamedPieces records item
    // positions. With 10 references and 7 matched, 3 remain to open.
    DropUnnamedItems(refs, matched);
    int remaining = n - matched;
    if (!ShouldOpenRemainingRefs(*this, refs, remaining))
        return;
    OpenNamedPieces(refs, remaining);
}

ResourceServer* CreateMusicServer()
{
    return new MusicServer;
}
