// The static models server's items: the StaticModels files, the model
// flags, the snapshots, the queries and the save. The static scene (buffer
// packing and drawing) is in StaticModelsServer_scene.cpp.
#include "scene/servers/StaticModelsServer.h"

#include "core/DataSources.h"
#include "core/Log.h"
#include "core/XmlFile.h"
#include "core/ref_ptr.h"
#include "file/FileObject.h"
#include "gsmodel/GSModel.h"
#include "scene/servers/ServerHost.h"
#include "scene/servers/StatGroup.h"

#include <climits>
#include <cstring>

namespace {

// Turns the "model" elements of StaticModels XML into items and answers for them by id. AddItem
// and LoadItemRefs both end in ReadModel, which builds a GSModel in the arena and then appends one
// entry each to m_items, m_snapshots and m_scene; one id indexes all three, so they must grow and
// be emptied together, as FreeItems does. Reading items only clears m_sceneBuilt, and the device
// buffers are made later, when RenderItem finds it false. Queries and the save work from the items
// held in memory and do not go back to the XML.
struct FlagSpec
{
    const char* attribute;
    int32_t defaultValue;
};

// In item-parameter order.
const FlagSpec kFlags[6] = {{"shadow", 1}, {"windwavy", 0}, {"trans", 1},
                            {"twosided", 0}, {"tessellate", 0}, {"trackland", 0}};

// An absent attribute keeps the default; a present one that does not start
// with a number reads 0.
int32_t ReadFlag(XmlNode* element, const FlagSpec& flag)
{
    if (!element->GetAttribute(flag.attribute))
        return flag.defaultValue;
    int64_t value = 0;
    if (!XmlGetAttributeInt64(value, element, flag.attribute))
        return 0;
    // Clamped rather than cast: 3000000000 becomes 2147483647, where a bare cast would typically
    // wrap to -1294967296.
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

// The square root rounded down, found one bit at a time from the highest: a bit stays when the
// square of the trial does not exceed n. For n = 10 the trials 8 and 4 fail, 2 (4) and 3 (9) hold,
// and the result is 3.
uint32_t IntegerSquareRoot(uint32_t n)
{
    uint32_t root = 0;
    for (uint32_t bit = 1u << 15; bit; bit >>= 1)
    {
        uint32_t trial = root | bit;
        if (uint64_t(trial) * trial <= n)
            root = trial;
    }
    return root;
}

// The first "model" child of the document's "StaticModels" whose "id" is
// id exactly; false when there is none.
bool FindModel(XmlDocument* doc, XmlNode* cursor, const char* id)
{
    ref_ptr<XmlNode> root(doc->CreateNode(XML_NODE_NONE, nullptr));
    if (!root || !doc->FirstChild(root.get(), "StaticModels"))
        return false;
    // On true the cursor is left on the matching element; AddItem passes it on to ReadModel in
    // that state.
    for (bool found = root->FirstChild(cursor, "model"); found; found = cursor->NextSibling(cursor, "model"))
    {
        const char* modelId = cursor->GetAttribute("id");
        if (modelId && std::strcmp(modelId, id) == 0)
            return true;
    }
    return false;
}

// The models live in the server's arena: ended in place, never deleted.
void EndModel(GSModel* model)
{
    // Null is accepted because ReadModel also comes here when the arena had no room for the model.
    if (model)
        model->~GSModel();
}

}  // namespace

StaticModelsServer::StaticModelsServer()
{
    ServerHost* host = GetServerHost();
    // Without a host or a registry m_stats stays null, and RenderItem then runs without timing.
    if (StatGroupRegistry* groups = host ? host->GetStatGroups() : nullptr)
    {
        uint32_t index = groups->AddGroup("static", 30);
        m_stats = groups->GetGroup(index);
    }
}

StaticModelsServer::~StaticModelsServer()
{
    // After an explicit Release the vectors are already empty and the buffer counts zero, so no
    // model or snapshot is freed a second time.
    Release();
}

bool StaticModelsServer::Init()
{
    m_initialised = true;
    return true;
}

bool StaticModelsServer::Release()
{
    m_initialised = false;
    FreeItems();
    ReleaseBuffers();
    return true;
}

void StaticModelsServer::FreeItems()
{
    for (ResourceItem& item : m_items)
        EndModel(static_cast<GSModel*>(item.payload));
    for (unsigned char* snapshot : m_snapshots)
        KFree(snapshot);
    // The destructors above work on objects that lie in the arena, so it may be cleared only after
    // them.
    m_arena.Clear();
    m_items.clear();
    m_snapshots.clear();
    m_scene.clear();
    m_nameIndex.clear();
}

// An item that is not in the scene still gets a non-null placement, with vertexBuffer -1, so
// callers test both, as DrawModel does. The pointer goes into m_scene and does not outlast the
// adding or freeing of items.
const StaticModelsServer::Placement* StaticModelsServer::GetPlacement(int id) const
{
    return IsValidId(id) && size_t(id) < m_scene.size() ? &m_scene[size_t(id)].placement : nullptr;
}

GSModel* StaticModelsServer::GetModel(int id) const
{
    return IsValidId(id) ? static_cast<GSModel*>(m_items[size_t(id)].payload) : nullptr;
}

// ---- reading

XmlDocument* StaticModelsServer::ReadModelsFile(const char* fileRef, CStr& path)
{
    // A reference that gives no path ends here without a message from this method; only a failed
    // XML read is logged below.
    if (!FileRefPath(*this, fileRef, path))
        return nullptr;
    CStr error;
    XmlDocument* doc = ReadXmlFile(path.c_str(), &error);
    if (!doc)
        KLOG(LOG_LEVEL_INFO, CStr("StaticModelsServer: ") + error);
    return doc;
}

// Returns a KAlloc block that FreeItems later gives to KFree: two bytes that both hold the
// picture's side, then the file's bytes. A 4096-byte file gives 64, 64 and the 4096 bytes. Null
// stands for any failure, and ReadModel stores it all the same so that m_snapshots keeps one entry
// per item.
unsigned char* StaticModelsServer::ReadSnapshot(const CStr& modelFile) const
{
    int length = modelFile.length();
    if (length < 4)
        return nullptr;
    // Four characters are cut whatever they are, so a dot and three letters are expected:
    // "rock.abc" becomes "rock.raw".
    CStr path = modelFile.substr(0, length - 4) + ".raw";
    DataSources* sources = g_Kernel->GetDataSources();
    FileProxy* file = sources ? sources->CreateFile() : nullptr;
    if (!file || !file->Open(path.c_str(), FILE_MODE_READ))
    {
        delete file;
        return nullptr;
    }
    uint32_t size = file->GetSize();
    // A size that is no exact square rounds down: 5000 bytes give side 70 (4900), though all 5000
    // are kept. The first size refused below is 65536, whose side is 256. An empty file gives side
    // 0 and a block of just the two side bytes.
    uint32_t side = IntegerSquareRoot(size);
    unsigned char* snapshot = nullptr;
    // The side is kept in one byte: a larger picture would be read back with
    // the wrong side.
    if (side > 0xFF)
        KLOG(LOG_LEVEL_INFO, CStr("StaticModelsServer: snapshot ") + path + " is too large (" + CStr(int(size)) +
                                 " bytes): its side does not fit 8 bits");
    else if (!(snapshot = static_cast<unsigned char*>(KAlloc(size_t(size) + 2))))
        KLOG(LOG_LEVEL_INFO, CStr("StaticModelsServer: no memory for snapshot ") + path);
    else if (size && file->Read(snapshot + 2, size) != size)
    {
        KLOG(LOG_LEVEL_INFO, CStr("StaticModelsServer: cannot read snapshot ") + path);
        KFree(snapshot);
        snapshot = nullptr;
    }
    else
        snapshot[0] = snapshot[1] = static_cast<unsigned char>(side);
    file->Close();
    delete file;
    return snapshot;
}

// Nothing is appended until the model has loaded, so a failure returns -1 and leaves no gap in the
// ids. The flags are read early but set last, because SetItemParam needs the new id.
int StaticModelsServer::ReadModel(XmlNode* element, const CStr& name, const CStr& xmlPath)
{
    CStr file;
    XmlGetAttributeString(file, element, "file");
    int32_t flags[6];
    for (int i = 0; i < 6; ++i)
        flags[i] = ReadFlag(element, kFlags[i]);

    // The model and then its vertices and indices, behind the model read
    // before it: the scene's fill walks them in this order.
    static_assert(alignof(GSModel) <= GSModelArena::kAlignment, "a model fits an arena block");
    void* where = m_arena.Allocate(sizeof(GSModel));
    GSModel* model = where ? new (where) GSModel(ServerRenderDevice()) : nullptr;
    if (!model || !model->Load(file.c_str(), &m_arena))
    {
        KLOG(LOG_LEVEL_INFO, CStr("StaticModelsServer::AddItem: cannot load model ") + file);
        EndModel(model);
        return -1;
    }
    m_items.push_back(ResourceItem(model, file, xmlPath, name));
    m_snapshots.push_back(ReadSnapshot(file));
    // The placement keeps its default of -1, so the model is not drawn until a build has placed
    // it.
    SceneEntry entry;
    entry.model = model;
    // PlaceModels lays out the buffers by these counts, and FillBuffers compares them with the
    // model's own before copying. 100 triangles count as 300 indices.
    entry.size = SizeOf(*model);
    m_scene.push_back(entry);
    int id = GetItemCount() - 1;
    for (int i = 0; i < 6; ++i)
        SetItemParam(id, i, &flags[i]);
    m_sceneBuilt = false;
    return id;
}

int StaticModelsServer::AddItem(const char* fileRef, const char* name)
{
    if (!name)
        return -1;
    // A name already present returns its id at once: the file is not opened and fileRef plays no
    // part.
    int existing = GetItemByName(name, false);
    if (existing != -1)
        return existing;
    CStr path;
    ref_ptr<XmlDocument> doc(ReadModelsFile(fileRef, path));
    if (!doc)
        return -1;
    ref_ptr<XmlNode> cursor(doc->CreateNode(XML_NODE_NONE, nullptr));
    if (!cursor || !FindModel(doc.get(), cursor.get(), name))
        return -1;
    return ReadModel(cursor.get(), CStr(name), path);
}

void StaticModelsServer::LoadItemRefs(ItemRefs& refs)
{
    // An empty list keeps the present items; any other list replaces them.
    if (refs.empty())
        return;
    // The old items go before the new file is read, so a file that cannot be read leaves the
    // server with no items.
    FreeItems();
    // Cleared here as well as in ReadModel: when no model gets read, the old scene's buffers must
    // still be replaced.
    m_sceneBuilt = false;
    CStr path;
    ref_ptr<XmlDocument> doc(ReadModelsFile(refs[0].fileRef.c_str(), path));
    // ReadReferencedModels sets the flag to 1 for each reference it loads; those still 0 are
    // reported at the end.
    for (ResourceItemRef& ref : refs)
        ref.flag = 0;
    ref_ptr<XmlNode> root(doc ? doc->CreateNode(XML_NODE_NONE, nullptr) : nullptr);
    ref_ptr<XmlNode> cursor(doc ? doc->CreateNode(XML_NODE_NONE, nullptr) : nullptr);
    if (root && cursor && doc->FirstChild(root.get(), "StaticModels"))
        ReadReferencedModels(root.get(), cursor.get(), refs, path);
    else if (doc)
        KLOG(LOG_LEVEL_INFO, CStr("StaticModelsServer: no StaticModels element in ") + path);
    for (const ResourceItemRef& ref : refs)
        if (!ref.flag)
            KLOG(LOG_LEVEL_INFO, CStr("DataServer: cannot read file:") + ref.fileRef + " id = " + ref.id);
}

// Every element is matched by look-ups, not by scans of the items and the
// references, so a load of n models is not n scans of n. An element whose id
// an item already has (equal without regard to ASCII case) only counts as
// loaded; otherwise it is read for the first unmatched reference of exactly
// its id, which stays unmatched when the model cannot be read.
void StaticModelsServer::ReadReferencedModels(XmlNode* root, XmlNode* cursor, ItemRefs& refs, const CStr& path)
{
    int n = static_cast<int>(refs.size());
    NameIndex unmatched;  // id -> its first unmatched reference
    std::vector<int, KernelAllocator<int>> nextOfId(refs.size(), n);
    // Going backwards leaves each id mapped to its first reference, with later ones chained behind
    // it. For ids a, b, a the map ends as a = 0, b = 1 and nextOfId as 2, 3, 3, where n = 3 marks
    // the end of a chain.
    for (int i = n - 1; i >= 0; --i)
    {
        auto it = unmatched.find(refs[size_t(i)].id);
        if (it != unmatched.end())
            nextOfId[size_t(i)] = it->second;
        unmatched[refs[size_t(i)].id] = i;
    }
    NameIndex itemKeys;  // AsciiFoldedName of every item read
    int loaded = 0, progress = 0;
    for (bool found = root->FirstChild(cursor, "model"); found; found = cursor->NextSibling(cursor, "model"))
    {
        // With n = 4 the reports run 0, 25, 50, 75. Repeated elements also count as loaded, so the
        // test against n keeps the figure below 100. LoadItemRefs has turned away an empty list,
        // so n is not 0 here.
        if (m_progress && loaded < n)
            m_progress(progress / n, m_progressUser);
        const char* idText = cursor->GetAttribute("id");
        CStr id(idText ? idText : "");
        CStr key = AsciiFoldedName(id.c_str());
        if (itemKeys.count(key))
        {
            ++loaded;
            progress += 100;
            continue;
        }
        auto ref = unmatched.find(id);
        // After a failed read the reference stays in the map and no key is recorded, so a later
        // element with the same id gets another try.
        if (ref == unmatched.end() || ReadModel(cursor, id, path) == -1)
            continue;
        itemKeys[key] = GetItemCount() - 1;
        ++loaded;
        progress += 100;
        int matched = ref->second;
        refs[size_t(matched)].flag = 1;
        if (nextOfId[size_t(matched)] < n)
            ref->second = nextOfId[size_t(matched)];
        else
            unmatched.erase(ref);
    }
}

// ---- queries

bool StaticModelsServer::QueryItem(int id, int code, void* out)
{
    if (code >= 0 && code <= 6)
        return ResourceServer::QueryItem(id, code, out);
    if (code == STATIC_QUERY_SNAPSHOT && !IsValidId(id))
    {
        KLOG(LOG_LEVEL_INFO, "Error: could't read snapshot for empty model");
        return false;
    }
    // GetModel answers null for a bad id, so past this check id is a valid index and out is not
    // null in every case below.
    GSModel* model = GetModel(id);
    if (!model || !out)
        return false;
    switch (code)
    {
    case STATIC_QUERY_BOX:
    {
        float* box = static_cast<StaticModelBoxQuery*>(out)->box;
        if (!box)
            return false;
        const CVector& lo = model->GetBoxMin();
        const CVector& hi = model->GetBoxMax();
        const float values[6] = {lo.x, lo.y, lo.z, hi.x, hi.y, hi.z};
        std::memcpy(box, values, sizeof values);
        return true;
    }
    case STATIC_QUERY_COLLISION_COUNTS:
    {
        // Vertices first, then triangles. Counts of 10 and 12 mean that the collision mesh query
        // needs 120 bytes for vertices and 72 for triangles.
        const uint32_t counts[2] = {model->GetCollisionVertexCount(), model->GetCollisionTriangleCount()};
        std::memcpy(out, counts, sizeof counts);
        return true;
    }
    case STATIC_QUERY_COLLISION_MESH:
    {
        StaticModelCollisionQuery* query = static_cast<StaticModelCollisionQuery*>(out);
        if (!query->vertices || !query->triangles)
            return false;
        // A model without one of these arrays leaves the caller's buffer as it was, and the query
        // still succeeds.
        if (model->GetCollisionVertices())
            std::memcpy(query->vertices, model->GetCollisionVertices(),
                        size_t(model->GetCollisionVertexCount()) * 3 * sizeof(float));
        if (model->GetCollisionTriangles())
            std::memcpy(query->triangles, model->GetCollisionTriangles(),
                        size_t(model->GetCollisionTriangleCount()) * 3 * sizeof(uint16_t));
        return true;
    }
    case STATIC_QUERY_PART:
    {
        StaticModelPartQuery* query = static_cast<StaticModelPartQuery*>(out);
        // The sign is tested before the cast, which would turn a negative part into a large
        // unsigned number.
        if (query->part < 0 || uint32_t(query->part) >= model->GetCollisionPrimitiveCount())
            return false;
        // The three little-endian floats after the primitive's kind word.
        const unsigned char* record =
            model->GetCollisionPrimitives() + size_t(query->part) * GSModel::kCollisionPrimitiveSize + 4;
        // Putting the bytes together by hand makes the result independent of the record's
        // alignment and the machine's byte order: 00 00 80 3F becomes 0x3F800000, which is 1.0.
        for (int i = 0; i < 3; ++i)
        {
            const unsigned char* p = record + 4 * i;
            uint32_t bits = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
            std::memcpy(&query->position[i], &bits, sizeof bits);
        }
        return true;
    }
    case STATIC_QUERY_SNAPSHOT:
    {
        // Only the pointer is copied out. It may be null although the query succeeds, and it is
        // valid until the items are freed.
        void* snapshot = m_snapshots[size_t(id)];
        std::memcpy(out, &snapshot, sizeof snapshot);
        return true;
    }
    case STATIC_QUERY_MODEL:
        std::memcpy(out, &model, sizeof model);
        return true;
    default:
        return false;
    }
}

// ---- save

bool StaticModelsServer::SaveServerFile(const char* fileName)
{
    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    ref_ptr<XmlNode> root(doc ? doc->CreateNode(XML_NODE_ELEMENT, "StaticModels") : nullptr);
    if (!root || !fileName)
        return false;
    for (int id = 0; id < GetItemCount(); ++id)
    {
        ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, "model"));
        // Giving up before WriteXmlFile is called leaves a file already at fileName as it was.
        if (!element)
            return false;
        element->SetAttribute("id", GetItemName(id).c_str());
        // k serves both as the item parameter's code and as the index into kFlags, so the enum and
        // the table must keep the same order.
        for (int k = STATIC_FLAG_SHADOW; k <= STATIC_FLAG_TWOSIDED; ++k)
        {
            int32_t value = 0;
            QueryItem(id, k, &value);
            element->SetAttribute(kFlags[k].attribute, CStr(int(value)).c_str());
        }
        element->SetAttribute("file", GetItemSource(id).c_str());
        root->AppendChild(element.get());
    }
    doc->AppendChild(root.get());
    CStr error;
    if (WriteXmlFile(fileName, doc.get(), error))
        return true;
    KLOG(LOG_LEVEL_INFO, CStr("StaticModelsServer::SaveServerFile: cannot save ") + fileName + ": " + error);
    return false;
}

ResourceServer* CreateStaticModelsServer()
{
    return new StaticModelsServer();
}
