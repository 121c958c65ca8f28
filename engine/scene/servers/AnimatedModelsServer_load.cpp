// The animated models server's items: the "AnimatedModels" list file, the
// reconciling load of a servers file's references, single models on
// request and the resolution of the attached effects' names.
//
// A model element: "id", "file", the integer flags "shadow", "windwavy",
// "trans", "tessellate", "trackland", "shadowVolume" (item parameters 0, 1,
// 2, 4, 5, 6), the booleans "useImpostors", "composite", "passable", the box
// "bBoxMin" and "bBoxMax" (used only together), "sound" children (action,
// id, looped) and "action" children (name, attack frames, skin, cfg) with
// their "lp" effects (bone id, effect_id, restartOnAnimationChange,
// ImmediateRemove). Unknown action names are skipped.
#include "scene/servers/AnimatedModelsServer.h"

#include "core/Client.h"
#include "core/DataSources.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "core/NumberText.h"
#include "core/XmlFile.h"
#include "core/ref_ptr.h"
#include "scene/servers/ItemRefIndex.h"
#include "scene/servers/ServerHost.h"
#include "win32/Time.h"

#include <cstring>

// The attributes of one "model" element.
struct ModelElement
{
    CStr id;
    CStr file;
    // The index is the item parameter code that AppendItem passes to SetItemParam. No attribute
    // fills code 3; it stays 0 and is not handed on.
    int32_t params[7] = {0, 0, 0, 0, 0, 0, 0};
    bool useImpostors = false;
    bool composite = false;
    bool passable = false;
    // Set only when both corners were present; ReadModel then lets boxMin and boxMax replace the
    // box of the loaded model.
    bool hasBox = false;
    CVector boxMin = CVector(0, 0, 0);
    CVector boxMax = CVector(0, 0, 0);
};

namespace {

// The semicolon also ends the whole list, so the loop in ParseSkinFilter stops before it.
const char kSkinDelimiters[] = "(), ;\t";

// atoi of the attribute, fallback when it is absent.
int32_t IntAttribute(XmlNode* element, const char* name, int32_t fallback)
{
    const char* text = element->GetAttribute(name);
    return text ? StringToInt(text) : fallback;
}

CStr TextAttribute(XmlNode* element, const char* name)
{
    // An absent attribute becomes an empty string, so callers need no null check.
    const char* text = element->GetAttribute(name);
    return CStr(text ? text : "");
}

ModelElement ReadAttributes(XmlNode* element)
{
    ModelElement m;
    m.id = TextAttribute(element, "id");
    m.file = TextAttribute(element, "file");
    m.params[0] = IntAttribute(element, "shadow", 0);
    m.params[1] = IntAttribute(element, "windwavy", 0);
    m.params[2] = IntAttribute(element, "trans", 0);
    m.params[4] = IntAttribute(element, "tessellate", 0);
    m.params[5] = IntAttribute(element, "trackland", 0);
    m.params[6] = IntAttribute(element, "shadowVolume", 0);
    XmlGetAttributeBool(m.useImpostors, element, "useImpostors");
    XmlGetAttributeBool(m.composite, element, "composite");
    XmlGetAttributeBool(m.passable, element, "passable");
    CStr boxMin, boxMax;
    // Both corners must be there: with one of them missing hasBox stays false and the model keeps
    // the box it loaded with.
    if (XmlGetAttributeString(boxMin, element, "bBoxMin") && XmlGetAttributeString(boxMax, element, "bBoxMax"))
    {
        m.hasBox = true;
        StrToVector(m.boxMin, boxMin);
        StrToVector(m.boxMax, boxMax);
    }
    return m;
}

bool LoadFromGam()
{
    Client* client = g_Kernel ? g_Kernel->GetClient() : nullptr;
    // Without a kernel or client the answer is false, which makes LoadLevels look for ".sam"
    // files.
    return client && client->loadFromGAM.GetBool();
}

bool FileExists(const char* name)
{
    DataSources* sources = g_Kernel ? g_Kernel->GetDataSources() : nullptr;
    // Without data sources every file counts as absent, so LoadLevels adds no further levels.
    return sources && sources->FileExists(name);
}

// The list file behind a "file:" reference; null, with a log line naming
// the protocol or the reader's error, when it cannot be read.
XmlDocument* ReadList(const char* text, CStr& path, int protocolLevel, const char* protocolPrefix,
                      ResourceServer& server)
{
    if (!FileRefPath(server, text, path, protocolLevel, protocolPrefix))
        return nullptr;
    CStr error;
    // The document passes to the caller; both callers hold it in a ref_ptr, which releases it on
    // each of their early returns.
    XmlDocument* doc = ReadXmlFile(path.c_str(), &error);
    if (!doc)
        KLOG(LOG_LEVEL_ERROR, CStr("ServerAnimatedModel: ") + error);
    return doc;
}

void AddSoundName(const CStr& id)
{
    if (ServerHost* host = GetServerHost())
        host->AddModelSoundName(id);
}

}  // namespace

// Reads the skin numbers between "skins:" and the next semicolon. For "skins:(1, 3);" the scan
// runs from index 6 to 12 and gives the set {1, 3}. Without the keyword or the closing semicolon
// the filter is returned just as constructed, and the same holds for a list with no numbers in it.
SkinFilter AnimatedModelsServer::ParseSkinFilter(const CStr& params)
{
    SkinFilter filter;
    int start = params.find("skins:");
    if (start < 0)
        return filter;
    start += 6;
    int end = params.findChar(';', start);
    if (end < 0)
        return filter;
    // The pieces between the delimiters, each read as a number where it
    // starts: a number ends at the first character that is no digit, and
    // every delimiter is one, so this reads what splitting would.
    const char* text = params.c_str();
    for (int i = start; i < end;)
    {
        while (i < end && std::strchr(kSkinDelimiters, text[i]))
            ++i;
        if (i >= end)
            break;
        // Cleared only once a piece has been found, so "skins:;" does not turn into a filter that
        // admits no skin.
        filter.m_all = false;
        filter.m_skinIndices.insert(StringToInt(text + i));
        while (i < end && !std::strchr(kSkinDelimiters, text[i]))
            ++i;
    }
    return filter;
}

// Creates an item with its sounds and its most detailed model, or returns null when that model
// cannot be loaded. Further levels, actions and the impostor are the caller's steps, and they rely
// on m_models[0] being loaded here. A null filter leaves the skin choice of the new model alone.
// The time of the load is added to readTime, not stored in it, so one counter can serve many
// models.
AnimatedModelItem* AnimatedModelsServer::ReadModel(XmlDocument* doc, XmlNode* element, const ModelElement& m,
                                                   const SkinFilter* filter, uint32_t& readTime)
{
    AnimatedModelItem* item = new AnimatedModelItem;
    if (!item)
    {
        KLOG(LOG_LEVEL_INFO, CStr("ServerAnimatedModels: no memory for model ") + m.id);
        return nullptr;
    }
    ref_ptr<XmlNode> sound(doc->CreateNode(XML_NODE_NONE, nullptr));
    for (bool found = sound && element->FirstChild(sound.get(), "sound"); found;
         found = sound->NextSibling(sound.get(), "sound"))
    {
        int slot = GetActionSlotByName(sound->GetAttribute("action") ? sound->GetAttribute("action") : "");
        if (slot < 0 || slot >= kActionCount)
            continue;
        item->m_sounds[slot] = TextAttribute(sound.get(), "id");
        item->m_soundLooped[slot] = IntAttribute(sound.get(), "looped", 0);
        AddSoundName(item->m_sounds[slot]);
    }

    AnimatedModel* model = new AnimatedModel;
    if (!model)
    {
        delete item;
        return nullptr;
    }
    model->m_keepAnimated = m.composite;
    model->m_passable = m.passable;
    item->m_models[0] = model;
    item->m_lodCount = 1;
    // The skin choice has to be in the model before Load runs. Models that are already loaded get
    // theirs through SetLoadedSkins in KeepReferencedItems.
    if (filter && !filter->m_all)
    {
        model->m_loadAllSkins = false;
        model->m_skinsToLoad = filter->m_skinIndices;
    }
    uint32_t before = GetTickCount();
    bool loaded = model->Load(m.file, true);
    // The unsigned difference stays right even when the tick counter wraps between the two
    // readings.
    readTime += GetTickCount() - before;
    if (!loaded)
    {
        delete item;
        return nullptr;
    }
    // Done after Load so that the box from the list wins. BuildImpostor later sizes its quads from
    // this box.
    if (m.hasBox)
    {
        model->m_boxMin = m.boxMin;
        model->m_boxMax = m.boxMax;
    }
    return item;
}

// Fills the item's action slots from the "action" children. The model must be loaded first,
// because bone names are turned into bone ids here; effect names stay unresolved until PostLoad.
// When two elements name the same action their effects add up, while the frames, skin and cfg of
// the later one replace those of the earlier.
void AnimatedModelsServer::ReadActions(XmlDocument* doc, AnimatedModelItem* item, XmlNode* element)
{
    AnimatedModel* model = item->m_models[0];
    ref_ptr<XmlNode> action(doc->CreateNode(XML_NODE_NONE, nullptr));
    ref_ptr<XmlNode> lp(doc->CreateNode(XML_NODE_NONE, nullptr));
    if (!action || !lp)
        return;
    for (bool found = element->FirstChild(action.get(), "action"); found;
         found = action->NextSibling(action.get(), "action"))
    {
        const char* name = action->GetAttribute("name");
        int slot = GetActionSlotByName(name ? name : "");
        if (slot < 0 || slot >= kActionCount)
            continue;
        ModelAction& target = item->m_actions[slot];
        for (bool more = action->FirstChild(lp.get(), "lp"); more; more = lp->NextSibling(lp.get(), "lp"))
        {
            AttachedEffect effect;
            effect.m_boneName = TextAttribute(lp.get(), "id");
            effect.m_effectName = TextAttribute(lp.get(), "effect_id");
            effect.m_bone = model ? model->GetBoneIdByName(effect.m_boneName.c_str()) : -1;
            // PostLoad looks up the real id by m_effectName, since the effect's own item may not
            // be loaded yet.
            effect.m_effectId = -1;
            effect.m_restartOnAnimationChange = IntAttribute(lp.get(), "restartOnAnimationChange", 0) == 1;
            // An absent attribute means true here, unlike restartOnAnimationChange above; in both,
            // a number other than 1 means false.
            effect.m_immediateRemove = IntAttribute(lp.get(), "ImmediateRemove", 1) == 1;
            target.m_effects.push_back(effect);
        }
        target.m_startAttackFrame = IntAttribute(action.get(), "startAttackFrame", -1);
        target.m_endAttackFrame = IntAttribute(action.get(), "endAttackFrame", -1);
        target.m_skin = IntAttribute(action.get(), "skin", -1);
        target.m_cfg = IntAttribute(action.get(), "cfg", -1);
    }
}

// Adds the coarser levels behind m_models[0]. For "models/tank.gam" the names tried are
// "models/tank_lod1", "models/tank_lod2" and so on, with the extension that LoadFromGam selects,
// whatever the extension of the file itself.
void AnimatedModelsServer::LoadLevels(AnimatedModelItem* item, const CStr& file)
{
    // The name without its extension and dot: four characters from the
    // last "." go (fewer when the name ends sooner).
    const char* text = file.c_str();
    int length = file.length();
    int dot = length ? file.rfind('.') : -1;
    const char* extension = LoadFromGam() ? ".gam" : ".sam";
    // base + "_lod" + digit + extension, built once; only the digit changes.
    ModelVector<char> name;
    // Ten more characters are enough for the longest case, a name without a dot: five for "_lod1"
    // and five for the extension with its terminator.
    name.reserve(size_t(length) + 10);
    if (dot < 0)
        name.insert(name.end(), text, text + length);
    else
    {
        name.insert(name.end(), text, text + dot);
        if (dot + 4 < length)
            name.insert(name.end(), text + dot + 4, text + length);
    }
    name.insert(name.end(), {'_', 'l', 'o', 'd', '1'});
    size_t digit = name.size() - 1;
    name.insert(name.end(), extension, extension + 5);  // with the terminator
    item->m_lodCount = 1;
    for (int level = 1; level < kModelLevels; ++level)
    {
        // One character holds the level, so this works only while kModelLevels is at most 10.
        name[digit] = char('0' + level);
        // A missing file is passed over, not the end of the search: with only "_lod2" present,
        // that model becomes m_models[1] and the count 2. The count never exceeds level, which
        // keeps the index below kModelLevels.
        if (!FileExists(name.data()))
            continue;
        AnimatedModel* model = new AnimatedModel;
        if (!model)
            break;
        // Loaded levels stay contiguous, so that a renderer indexing below
        // the count never meets a missing one.
        if (!model->Load(CStr(name.data()), true))
        {
            model->Clear();
            delete model;
            break;
        }
        item->m_models[item->m_lodCount++] = model;
    }
}

// Stores the item at the end of m_items and returns its position, which is its id. The item must
// be in the list before its parameters are set, as SetItemParam finds it by that id.
int AnimatedModelsServer::AppendItem(AnimatedModelItem* item, const ModelElement& m, const CStr& listPath,
                                     bool fromRefs)
{
    m_items.push_back(ResourceItem(item, m.file, listPath, m.id));
    int id = GetItemCount() - 1;
    static const int kRefCodes[6] = {0, 1, 4, 5, 6, 2};
    // The order of kRefCodes matters: a model added singly gets the first four codes, 0, 1, 4 and
    // 5, while 6 and 2 are set only for models loaded from references.
    int codes = fromRefs ? 6 : 4;
    for (int i = 0; i < codes; ++i)
        SetItemParam(id, kRefCodes[i], &m.params[kRefCodes[i]]);
    return id;
}

// Keeps the loaded items that a reference still names, destroys the others and closes the gaps. Of
// items 0 to 4 with 1 and 3 unreferenced, 2 moves to position 1, 4 to position 2, and the size
// becomes 3. Ids are positions, so those obtained before this call may no longer fit.
void AnimatedModelsServer::KeepReferencedItems(ItemRefs& refs, const std::vector<SkinFilter>& filters,
                                               int& matched)
{
    ItemRefIndex index(refs);
    const int n = static_cast<int>(refs.size());
    size_t kept = 0;
    for (size_t i = 0; i < m_items.size(); ++i)
    {
        AnimatedModelItem* item = static_cast<AnimatedModelItem*>(m_items[i].payload);
        // Once as many items are matched as there are references, the lookup is skipped and the
        // remaining items are destroyed.
        ResourceItemRef* ref = matched < n ? index.FirstOpen(m_items[i].name) : nullptr;
        if (!ref || !item)
        {
            // An item without payload cannot be kept whatever names it.
            if (!item)
                KLOG(LOG_LEVEL_INFO, "Warning: Something goes wrong!");
            DestroyItem(item);
            m_items[i].payload = nullptr;
            continue;
        }
        // The mark uses up the reference, so one reference keeps one item; ReadReferencedModels
        // reports those still at 0 after reading the list.
        ref->flag = 1;
        ++matched;
        // Kept items do not pass through ReadModel again, so their sound names are announced here.
        for (const CStr& sound : item->m_sounds)
            if (!sound.empty())
                AddSoundName(sound);
        if (AnimatedModel* model = item->m_models[0])
        {
            // Filters run parallel to refs, so the reference's offset is also the filter's index.
            // Neither vector may be reordered or resized between the parsing and this use.
            const SkinFilter& filter = filters[size_t(ref - refs.data())];
            AnimatedModel::SkinRequest request;
            request.all = filter.m_all;
            request.indices.insert(filter.m_skinIndices.begin(), filter.m_skinIndices.end());
            model->SetLoadedSkins(request);
            model->RebindEnvironmentMaps();
        }
        if (kept != i)
            m_items[kept] = std::move(m_items[i]);
        ++kept;
    }
    m_items.resize(kept);
}

// Walks the list file once and loads the models that open references ask for. The result is false
// only when the list cannot be read or has no "AnimatedModels" element; single models that fail
// are logged and the result is still true.
bool AnimatedModelsServer::ReadReferencedModels(ItemRefs& refs, const std::vector<SkinFilter>& filters, int pending,
                                                uint32_t& readTime)
{
    CStr listPath;
    // The list of the first reference serves all of them. LoadItemRefs has already turned away an
    // empty vector, so refs[0] exists.
    ref_ptr<XmlDocument> doc(ReadList(refs[0].fileRef.c_str(), listPath, LOG_LEVEL_ERROR, "Error: ", *this));
    if (!doc)
        return false;
    ref_ptr<XmlNode> model(doc->CreateNode(XML_NODE_NONE, nullptr));
    if (!model || !doc->FirstChild(model.get(), "AnimatedModels"))
        return false;

    ItemRefIndex index(refs);
    ItemNameIndex present;
    for (int i = 0; i < GetItemCount(); ++i)
        present.Add(m_items[size_t(i)].name, i);
    int done = 0;
    for (bool found = model->FirstChild(model.get(), "model"); found;
         found = model->NextSibling(model.get(), "model"))
    {
        // Entries already present count in done too, so it can pass pending; the test keeps the
        // percentage below 100. With 3 of 8 done it reports 37. The caller guarantees that pending
        // is at least 1, so the division is defined.
        if (m_progress && done < pending)
            m_progress(done * 100 / pending, m_progressUser);
        ModelElement attributes = ReadAttributes(model.get());
        if (present.Find(attributes.id.c_str()) != -1)
        {
            ++done;
            continue;
        }
        ResourceItemRef* ref = index.FirstOpen(attributes.id);
        if (!ref)
            continue;
        const SkinFilter& filter = filters[size_t(ref - refs.data())];
        AnimatedModelItem* item = ReadModel(doc.get(), model.get(), attributes, &filter, readTime);
        // The reference keeps its flag at 0, so the loop at the end names it unless a later
        // element with the same id loads.
        if (!item)
            continue;
        LoadLevels(item, attributes.file);
        ReadActions(doc.get(), item, model.get());
        // ReleaseImpostor does nothing for an item without this flag, so it must be set whenever
        // BuildImpostor has made resources.
        item->m_useImpostors = attributes.useImpostors;
        if (item->m_useImpostors)
            BuildImpostor(item);
        int id = AppendItem(item, attributes, listPath, true);
        present.Add(attributes.id, id);
        ref->flag = 1;
        ++done;
    }
    for (const ResourceItemRef& ref : refs)
        if (!ref.flag)
            KLOG(LOG_LEVEL_ERROR, CStr("ServerAnimatedModels: cannot read file: ") + ref.fileRef + " id = " + ref.id);
    return true;
}

// Brings the items in line with refs: first what is no longer named is freed, then what is lacking
// is read, so unneeded models do not occupy memory during the load. An empty refs changes nothing
// and leaves the loaded items in place.
void AnimatedModelsServer::LoadItemRefs(ItemRefs& refs)
{
    uint32_t t0 = GetTickCount();
    uint32_t readTime = 0;
    if (refs.empty())
        return;
    std::vector<SkinFilter> filters;
    filters.reserve(refs.size());
    for (const ResourceItemRef& ref : refs)
        filters.push_back(ParseSkinFilter(ref.params));
    int matched = 0;
    KeepReferencedItems(refs, filters, matched);
    int pending = static_cast<int>(refs.size()) - matched;
    if (pending < 1)
        return;
    if (!ReadReferencedModels(refs, filters, pending, readTime))
        return;
    KLOG(LOG_LEVEL_INFO,
         CStr("### Total time: ") + CStr(int(GetTickCount() - t0)) + ", GAM time: " + CStr(int(readTime)));
}

// Returns the id of the named model, loading it from the list if it is not there yet, or -1 on
// failure. A model loaded this way has just its first level and no impostor, as neither LoadLevels
// nor BuildImpostor is called.
int AnimatedModelsServer::AddItem(const char* fileRef, const char* name)
{
    if (!name)
        return -1;
    int existing = GetItemByName(name, false);
    if (existing != -1)
        return existing;
    CStr listPath;
    ref_ptr<XmlDocument> doc(ReadList(fileRef ? fileRef : "", listPath, LOG_LEVEL_INFO, "", *this));
    if (!doc)
        return -1;
    ref_ptr<XmlNode> model(doc->CreateNode(XML_NODE_NONE, nullptr));
    if (!model || !doc->FirstChild(model.get(), "AnimatedModels"))
        return -1;
    for (bool found = model->FirstChild(model.get(), "model"); found;
         found = model->NextSibling(model.get(), "model"))
    {
        const char* id = model->GetAttribute("id");
        if (!id || std::strcmp(id, name) != 0)
            continue;
        ModelElement attributes = ReadAttributes(model.get());
        uint32_t readTime = 0;
        AnimatedModelItem* item = ReadModel(doc.get(), model.get(), attributes, nullptr, readTime);
        // A failed load ends the search; later elements with the same id are not tried.
        if (!item)
            return -1;
        ReadActions(doc.get(), item, model.get());
        const int added = AppendItem(item, attributes, listPath, false);
        // Outside the data server's load nothing else would index the name.
        RebuildNameIndex();
        return added;
    }
    return -1;
}

// Turns the effect names of all actions into item ids, so the items they name must be loaded by
// then. Effects whose name is unknown are removed for good, and without a host that is all of
// them.
void AnimatedModelsServer::PostLoad()
{
    ServerHost* host = GetServerHost();
    for (ResourceItem& record : m_items)
    {
        AnimatedModelItem* item = static_cast<AnimatedModelItem*>(record.payload);
        if (!item)
            continue;
        for (ModelAction& action : item->m_actions)
        {
            size_t kept = 0;
            for (size_t i = 0; i < action.m_effects.size(); ++i)
            {
                int id = host ? host->GetItemId(action.m_effects[i].m_effectName) : -1;
                if (id == -1)
                    continue;
                action.m_effects[i].m_effectId = id;
                // Survivors move down in their order: of three effects with the second unknown,
                // the third goes to position 1 and the size becomes 2.
                if (kept != i)
                    action.m_effects[kept] = action.m_effects[i];
                ++kept;
            }
            action.m_effects.resize(kept);
        }
    }
}
