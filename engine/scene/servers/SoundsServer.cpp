/*
 * Builds the sound items from the sounds file and frees them again. LoadItemRefs first has
 * DropUnnamedItems release what the level no longer lists, then ReadNamedModels walks the XML and
 * hands wanted elements to ReadSoundModel. That picks an add by type, and a successful add ends in
 * AppendItem. While a load runs, m_loadNames points at a name index that FindByScan reads and
 * AppendItem extends. An item's id is its position in m_items, so ids hold only until items are
 * dropped.
 */
#include "scene/servers/SoundsServer.h"

#include "models/SoundTypeNames.h"
#include "core/Client.h"
#include "core/Log.h"
#include "core/Xml.h"
#include "core/XmlFile.h"
#include "core/ref_ptr.h"
#include "plugins/SoundDevice.h"
#include "scene/servers/ItemRefIndex.h"
#include "scene/servers/ServerHost.h"

#include <utility>

const char* const SoundsServer::kFakeName = "Fake_Sound_Do_Not_Use_It";

namespace {

// The device's codes for a positioned sound; their meaning is the device's.
const int kSoundMode = 1;
const int kSoundFlags = 8;
const int kSoundVolume = 128;

bool SoundOn()
{
    return g_Kernel->GetClient()->snd_Enable.GetBool();
}

}  // namespace

SoundsServer::~SoundsServer()
{
    // Called here because a base destructor can no longer reach this class's override, and the
    // payloads would be left unfreed.
    Release();
}

// Unused slots hold -1 and are skipped, so the fake item releases nothing. The record keeps its
// ids afterwards: a caller must delete it next, or a second call would release the same sounds
// twice.
void SoundsServer::ReleaseSounds(const SoundItem& record)
{
    SoundDevice* device = ServerSoundDevice();
    if (!SoundOn() || !device)
        return;
    for (int i = 0; i < record.UsedCount(); ++i)
        if (record.sounds[i] != -1)
            device->ReleaseSound(record.sounds[i]);
}

bool SoundsServer::Release()
{
    m_initialised = false;
    for (ResourceItem& item : m_items)
    {
        SoundItem* record = static_cast<SoundItem*>(item.payload);
        if (record)
            ReleaseSounds(*record);
        // Outside the check above because the record is the server's memory and must go even when
        // sound is off or there is no device. Deleting null does nothing.
        delete record;
    }
    // The payloads are dangling from here on. Emptying the list lets Release run again, as the
    // destructor does after an explicit call, without freeing anything twice.
    m_items.clear();
    m_nameIndex.clear();
    return true;
}

int SoundsServer::AddItem(const char*, const char*)
{
    g_Kernel->OnAssert(StrFormat("%s:%d", __FILE__, __LINE__), CStr("!\"obsolete\""));
    return -1;
}

const SoundItem* SoundsServer::GetSoundItem(int id) const
{
    return IsValidId(id) ? static_cast<const SoundItem*>(m_items[static_cast<size_t>(id)].payload) : nullptr;
}

bool SoundsServer::QueryItem(int id, int code, void* out)
{
    if (id == -1)
        return false;
    // These codes are answered by the base class; the sound codes start at 0x3020, so the ranges
    // do not meet.
    if (code >= 0 && code <= 6)
        return ResourceServer::QueryItem(id, code, out);
    const SoundItem* record = GetSoundItem(id);
    if (!record || !out || code < SOUND_QUERY_FIRST_SOUND || code > SOUND_QUERY_IS_TRIPLE)
        return false;
    int32_t value = 0;
    if (code == SOUND_QUERY_FIRST_SOUND)
        value = record->sounds[0];
    else
        value = record->kind == code - SOUND_QUERY_IS_SINGLE ? 1 : 0;
    *static_cast<int32_t*>(out) = value;
    return true;
}

// Answers -1 for an unknown name. During a load the index must know every item, or an add would
// miss a duplicate.
int SoundsServer::FindByScan(const char* name) const
{
    return m_loadNames ? m_loadNames->Find(name) : GetItemByName(name, false);
}

// The list takes over the record, which Release or DropUnnamedItems later deletes. The new name
// also goes into the load's index, so a later element with the same id finds this item.
int SoundsServer::AppendItem(SoundItem* record, const char* file, const char* name)
{
    CStr path(file);
    m_items.push_back(ResourceItem(record, path, path, CStr(name)));
    int id = GetItemCount() - 1;
    if (m_loadNames)
        m_loadNames->Add(m_items.back().name, id);
    return id;
}

int SoundsServer::LoadOne(SoundDevice* device, const char* file, const char* group)
{
    // A missing device gives the same -1 as a refused file, so callers need one check and the log
    // line covers both.
    int sound = device ? device->LoadSound(file, kSoundMode, group, kSoundFlags, kSoundVolume) : -1;
    if (sound == -1)
        KLOG(LOG_LEVEL_INFO, CStr("SoundServer: cannot add sound ") + CStr(file));
    return sound;
}

// Makes no name check of its own, unlike the adds for two and three sounds: a repeated name makes
// a second item. ReadNamedModels therefore looks the id up before it gets here.
int SoundsServer::AddSingleSound(const char* file, const char* name, const char* group)
{
    if (!SoundOn())
        return 0;
    int sound = LoadOne(ServerSoundDevice(), file, group);
    if (sound == -1)
        return -1;
    SoundItem* record = new SoundItem;
    if (!record)
        return -1;
    record->sounds[0] = sound;
    return AppendItem(record, file, name);
}

int SoundsServer::AddMulti(int kind, const char* const files[3], const char* group, const char* name)
{
    if (!SoundOn())
        return 0;
    // Looked up before any file is loaded, so a known name costs no device work and answers the id
    // it already has.
    int existing = FindByScan(name);
    if (existing != -1)
        return existing;
    SoundDevice* device = ServerSoundDevice();
    int sounds[3] = {-1, -1, -1};
    // A double stops at 2, so its null third file is not read and its third slot stays -1.
    int count = kind == SOUND_ITEM_TRIPLE ? 3 : 2;
    for (int i = 0; i < count; ++i)
    {
        sounds[i] = LoadOne(device, files[i], group);
        if (sounds[i] == -1)
            return -1;
    }
    SoundItem* record = new SoundItem;
    if (!record)
        return -1;
    record->kind = kind;
    for (int i = 0; i < 3; ++i)
        record->sounds[i] = sounds[i];
    // Only the start file becomes the item's path; the other files are known by their device ids
    // alone.
    return AppendItem(record, files[0], name);
}

int SoundsServer::AddDoubleSound(const char* startFile, const char* endFile, const char* group, const char* name)
{
    const char* const files[3] = {startFile, endFile, nullptr};
    return AddMulti(SOUND_ITEM_DOUBLE, files, group, name);
}

int SoundsServer::AddTripleSound(const char* startFile, const char* loopFile, const char* endFile,
                                 const char* group, const char* name)
{
    const char* const files[3] = {startFile, loopFile, endFile};
    return AddMulti(SOUND_ITEM_TRIPLE, files, group, name);
}

// Has no check for sound being on, so the built-in item exists in a silent run too. Its record
// keeps the defaults, a single kind with every slot -1, which PlayNode treats as nothing to start.
int SoundsServer::AddFakeSound()
{
    int existing = FindByScan(kFakeName);
    if (existing != -1)
        return existing;
    SoundItem* record = new SoundItem;
    if (!record)
        return -1;
    return AppendItem(record, "", kFakeName);
}

void SoundsServer::ReadSoundModel(XmlNode* model)
{
    if (!model)
        return;
    // The document's own texts: the load reads every model of a file that
    // may hold tens of thousands, and only the item keeps copies.
    const char* id = XmlAttributeText(model, "id");
    const char* type = XmlAttributeText(model, "type");
    const char* group = XmlAttributeText(model, "group", "SOUND3D");
    const char* file = "";
    int result = 0;
    // An empty type is read as a single sound.
    if (!*type || type == g_SoundTypeNames[0])
    {
        file = XmlAttributeText(model, "file");
        result = AddSingleSound(file, id, group);
    }
    else if (type == g_SoundTypeNames[1])
    {
        file = XmlAttributeText(model, "file_start");
        result = AddDoubleSound(file, XmlAttributeText(model, "file_end"), group, id);
    }
    else if (type == g_SoundTypeNames[2])
    {
        file = XmlAttributeText(model, "file_start");
        result = AddTripleSound(file, XmlAttributeText(model, "file_loop"), XmlAttributeText(model, "file_end"), group,
                                id);
    }
    else if (type == g_SoundTypeNames[3])
    {
        if (AddFakeSound() == -1)
            KLOG(LOG_LEVEL_INFO, CStr("DataServer: cannot read ") + kFakeName);
        return;
    }
    else
        return;
    // With sound off the adds answer 0, not -1, so a silent run does not log every model as
    // unreadable.
    if (result == -1)
        KLOG(LOG_LEVEL_INFO, CStr("DataServer: cannot read ") + file + " id = " + id);
}

void SoundsServer::DropUnnamedItems(ItemRefs& refs, ItemRefIndex& index, int& found)
{
    KeepNamedItems(m_items, index, refs, found, [this](ResourceItem& item) {
        SoundItem* record = static_cast<SoundItem*>(item.payload);
        if (!record)
            KLOG(LOG_LEVEL_INFO, "Warning: Something goes wrong!");
        else
            // The level that used it is gone; its sounds would stay in the
            // device for the rest of the run.
            ReleaseSounds(*record);
        delete record;
        // The record is gone, so the item must not keep a pointer to it.
        item.payload = nullptr;
    });
}

void SoundsServer::ReadNamedModels(ItemRefs& refs, ItemRefIndex& index, int remaining)
{
    const CStr& path = g_Kernel->GetClient()->snd_pathToSounds.GetText();
    CStr error;
    ref_ptr<XmlDocument> doc(ReadXmlFile(path.c_str(), &error));
    if (!doc)
    {
        KLOG(LOG_LEVEL_ERROR, CStr("ServerMusic: ") + error);
        return;
    }
    // One node serves as the cursor for the whole walk: it is passed as its own output, first to
    // "sounds", then to each "model" in turn.
    ref_ptr<XmlNode> cursor(doc->CreateNode(XML_NODE_NONE, nullptr));
    bool found = cursor && doc->FirstChild(cursor.get(), "sounds") && cursor->FirstChild(cursor.get(), "model");
    int done = 0;
    for (; found; found = cursor->NextSibling(cursor.get(), "model"))
    {
        // Percent of the references still to load: 3 done of 12 reports 25. The test keeps the
        // figure below 100 and also rules out a division by zero, as done is never below 0.
        if (m_progress && done < remaining)
            m_progress(done * 100 / remaining, m_progressUser);
        // The document's own text: nothing below changes the document.
        const char* id = XmlAttributeText(cursor.get(), "id");
        // Already an item, either kept from before the load or added by an earlier element with
        // this id, so its files are not loaded again.
        if (FindByScan(id) != -1)
        {
            ++done;
            continue;
        }
        // The sounds file may hold far more models than the level lists; one that no reference
        // names is passed over before any of its files is touched.
        const ItemRefIndex::Positions* positions = index.Find(id);
        if (!positions)
            continue;
        for (int32_t position : *positions)
        {
            ResourceItemRef& ref = index.At(position);
            if (ref.flag)
                continue;
            ReadSoundModel(cursor.get());
            ++done;
            // Marks that the file had an element for this reference, not that its sounds loaded.
            // ReadSoundModel logs a refused file itself, and the last loop then reports the ids
            // left unmarked.
            ref.flag = 1;
        }
    }
    // Nodes without a sound of their own fall back on the built-in item,
    // so it must exist even when the sounds file does not name it.
    if (!refs.front().flag && AddFakeSound() != -1)
        refs.front().flag = 1;
    for (const ResourceItemRef& ref : refs)
        if (!ref.flag)
            KLOG(LOG_LEVEL_ERROR, CStr("MusicServer: cannot read file: ") + path + " id = '" + ref.id + "'");
}

void SoundsServer::LoadItemRefs(ItemRefs& refs)
{
    ResourceItemRef fake;
    fake.id = kFakeName;
    fake.fileRef = "file:";
    // Has to be the first entry: ReadNamedModels looks for the built-in item at refs.front(),
    // which also needs the list not to be empty.
    refs.insert(refs.begin(), fake);
    // Counted after the insertion, so the built-in item is included: 10 listed ids give 11, and
    // with 4 found 7 remain.
    const int n = static_cast<int>(refs.size());
    int found = 0;
    // The index works with positions in refs, so it is built after the insertion, which moves
    // every entry by one.
    ItemRefIndex index(refs);
    DropUnnamedItems(refs, index, found);
    int remaining = n - found;
    if (!ShouldOpenRemainingRefs(*this, refs, remaining))
        return;
    // Filled only after the drop, because kept items may have moved to lower ids and the index
    // stores those ids.
    ItemNameIndex names;
    for (int i = 0; i < GetItemCount(); ++i)
        names.Add(m_items[static_cast<size_t>(i)].name, i);
    m_loadNames = &names;
    ReadNamedModels(refs, index, remaining);
    // The index is a local of this call; a pointer left behind would send later lookups to a dead
    // object.
    m_loadNames = nullptr;
}

ResourceServer* CreateSoundsServer()
{
    return new SoundsServer;
}
