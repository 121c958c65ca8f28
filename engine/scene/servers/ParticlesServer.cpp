// ParticlesServer: items, queries, the shared state and its pools.
#include "scene/servers/ParticlesServer.h"

#include "particles/ParticleIndexBuffers.h"
#include "particles/ParticleSystem.h"
#include "core/Log.h"
#include "scene/NodeRecords.h"
#include "scene/SgNode.h"
#include "scene/servers/ServerHost.h"
#include "scene/servers/StatGroup.h"

#include <cstring>
#include <new>

// SaveEffectCache writes this name and ReadEffectCache opens it, so both must keep using the same
// constant.
const char* const ParticlesServer::kCacheFile = "data\\models\\effects.bps";

namespace {

// Construction in place keeps the object where the pool holds it; only the
// pool index survives.
template <class T>
void Reconstruct(T* object)
{
    // The fresh object would start with its default index, so without the copy a handle from place
    // 7 would claim place 0 and go back to the pool wrongly.
    int32_t index = object->m_poolIndex;
    object->~T();
    new (object) T();
    object->m_poolIndex = index;
}

}  // namespace

// ---- shared state

ParticlesServerState& GetParticlesServerState()
{
    static ParticlesServerState state;
    return state;
}

void ResetParticlesServerState()
{
    GetParticlesServerState().cacheLoaded = false;
}

ParticleSystemInstance* ParticlesServerState::AllocInstance()
{
    // A reused object still holds the state of its last user, so it is rebuilt before it is handed
    // out. Null from the pool is passed on.
    ParticleSystemInstance* instance = instancePool.Acquire();
    if (instance)
        Reconstruct(instance);
    return instance;
}

void ParticlesServerState::FreeInstance(ParticleSystemInstance*& instance, RenderDevice* device)
{
    if (!instance)
        return;
    // The order matters: the device resources go while the instance still knows them, then the
    // object is reset, and only then may the pool hand it out again. Nulling the caller's pointer
    // makes a second call harmless.
    instance->Release(device);
    Reconstruct(instance);
    instancePool.Release(instance);
    instance = nullptr;
}

ParticleNodeHandle* ParticlesServerState::AllocHandle()
{
    ParticleNodeHandle* handle = handlePool.Acquire();
    if (handle)
        Reconstruct(handle);
    return handle;
}

void ParticlesServerState::FreeHandle(ParticleNodeHandle*& handle)
{
    if (!handle)
        return;
    // The handle goes back as it is and AllocHandle resets it on reuse. Its instance is not freed
    // here, so the caller must do that first or the pointer to it is lost.
    handlePool.Release(handle);
    handle = nullptr;
}

// ---- life

ParticlesServer::ParticlesServer()
    : m_renderStats(FindOrAddServerGroup("particles")),
      m_updateStats(FindOrAddServerGroup("particles update")),
      m_makers{LoadParticleSystemFile, CreateParticleSystemFromDesc}
{
    CreateParticleIndexBuffers(ServerRenderDevice());
}

ParticlesServer::~ParticlesServer()
{
    ReleaseParticleIndexBuffers(ServerRenderDevice());
    Release();
}

bool ParticlesServer::Init()
{
    m_initialised = true;
    return true;
}

bool ParticlesServer::Release()
{
    m_initialised = false;
    DeleteSystems();
    return true;
}

void ParticlesServer::DeleteSystems()
{
    // The items hold untyped pointers, so the descriptions must be deleted here before the array
    // is cleared. The name indexes and ranks refer to item ids and have to go with them.
    for (ResourceItem& item : m_items)
    {
        delete static_cast<ParticleSystem*>(item.payload);
        item.payload = nullptr;
    }
    m_items.clear();
    m_nameIndex.clear();
    m_addedNames.clear();
    m_ranksStale = true;
}

namespace {

// Only A to Z change; other bytes stay as they are. The name must not be null, which FindAddedName
// checks before calling.
std::string AsciiLowered(const char* name)
{
    std::string key(name);
    for (char& c : key)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return key;
}

}  // namespace

int ParticlesServer::FindAddedName(const char* name) const
{
    if (!name)
        return -1;
    auto it = m_addedNames.find(AsciiLowered(name));
    return it == m_addedNames.end() ? -1 : it->second;
}

void ParticlesServer::IndexAddedName(const CStr& name, int id)
{
    // emplace keeps an existing entry, so the first item of a name wins: with "Smoke" as id 2 and
    // "smoke" as id 5, both spellings find 2.
    m_addedNames.emplace(AsciiLowered(name.c_str()), id);
}

void ParticlesServer::AppendSystem(ParticleSystem* system, const CStr& name, const CStr& path)
{
    m_items.emplace_back(system, path, path, name);
    // Runs after the append, so the count less one is the new item's id.
    IndexAddedName(m_items.back().name, GetItemCount() - 1);
    m_ranksStale = true;
}

// The name is taken by length and needs no terminating zero, as a cache name may fill its whole
// field. The item reference is valid only until m_items grows again.
void ParticlesServer::AppendSystem(ParticleSystem* system, const char* name, int length)
{
    // Three texts made from the known length, where the general form would
    // make a fourth as its argument and measure each copy.
    m_items.emplace_back();
    ResourceItem& item = m_items.back();
    item.payload = system;
    item.name = CStr(name, length);
    item.sourcePath = CStr(name, length);
    item.savedFile = CStr(name, length);
    IndexAddedName(item.name, GetItemCount() - 1);
    // Batch keys are kept per item, so a new item makes them out of date.
    m_ranksStale = true;
}

ParticleSystem* ParticlesServer::GetSystem(int id) const
{
    return IsValidId(id) ? static_cast<ParticleSystem*>(m_items[size_t(id)].payload) : nullptr;
}

// ---- items

int ParticlesServer::AddItem(const char* fileRef, const char* name)
{
    // The same answer as a scan of the items (GetItemByName without the
    // index), without the scan: loading n references stays linear.
    int existing = FindAddedName(name);
    // A known name returns its item without looking at fileRef, even if that names another file.
    if (existing != -1)
        return existing;
    CStr path;
    if (!FileRefPath(*this, fileRef, path))
        return -1;
    ParticleSystem* system = m_makers.fromFile(path);
    if (!system)
    {
        KLOG(LOG_LEVEL_INFO, CStr("ParticlesServer: no memory for the effect ") + path);
        return -1;
    }
    // A null name is stored as empty text, but FindAddedName never matches null, so each such call
    // that succeeds adds another item.
    AppendSystem(system, CStr(name ? name : ""), path);
    return GetItemCount() - 1;
}

bool ParticlesServer::QueryItem(int id, int code, void* out)
{
    // A node without a valid item still gets true, with a box of zeros. False means that the
    // record or its box pointer is missing.
    if (code == PARTICLES_QUERY_BOX)
    {
        NodeBoxQuery* query = static_cast<NodeBoxQuery*>(out);
        if (!query || !query->box)
            return false;
        // The node's own item counts, not the id it was asked with.
        ParticleSystem* system = query->node ? GetSystem(query->node->m_itemId) : nullptr;
        if (!system)
            *query->box = NodeBox{{0, 0, 0, 0, 0, 0}};
        else
        {
            const CVector& lo = system->m_bboxMin;
            const CVector& hi = system->m_bboxMax;
            *query->box = NodeBox{{lo.x, lo.y, lo.z, hi.x, hi.y, hi.z}};
        }
        return true;
    }
    if (code == PARTICLES_QUERY_UPDATE_XFORM)
    {
        ParticleSystem* system = GetSystem(id);
        if (!system || !out)
            return false;
        // Exactly one byte, 0 or 1, is written, and memcpy puts no alignment demand on out.
        uint8_t flag = system->m_updateXForm ? 1 : 0;
        std::memcpy(out, &flag, 1);
        // The base has no answer of its own for this code.
        return ResourceServer::QueryItem(id, code, out);
    }
    return ResourceServer::QueryItem(id, code, out);
}

ResourceServer* CreateParticlesServer()
{
    return new ParticlesServer();
}
