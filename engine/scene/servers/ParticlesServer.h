#pragma once
// ParticlesServer: the resource server of particle effects. Each item is one
// particle system description (ParticleSystem.h), read from a "PSEditor"
// file named by the servers file or, all at once, from the binary effect
// cache "data\models\effects.bps". Every particles node gets its own
// running instance from a process-wide pool while it is registered; the
// server moves and updates it each frame and draws a frame's particle nodes
// in one batch ordered by shader effect.
//
// Lifetimes: the server owns its descriptions and deletes them in Release.
// The instances and the node handles live in two process-wide pools
// (ParticlesServerState) and are reused, last freed first, for the rest of
// the process; a node holds its handle in user word 1 from OnNodeAdded to
// OnNodeRemoved. The eight shared particle index buffers are made by the
// constructor and released by the destructor.
//
// The cache: once one cache of version 2 has been read, no later
// LoadItemRefs loads anything in this process. A cache that is missing or
// of another version makes the server load the references from their own
// files; a damaged one (counts reaching past its end, a short file) is
// refused whole with a log line before any item is made, and the references
// load. Saving writes beside the cache and replaces it only when every
// write and the close succeeded.
//
// Errors surface as -1 or false and a log line at level 18. A node without
// a handle, or whose item id names no item, makes every node operation do
// nothing.
//
// Sections: ParticlesServer.cpp (items, queries, state, pools),
// ParticlesServer_nodes.cpp (handles, binding to model meshes, updates and
// emission), ParticlesServer_cache.cpp (the effect cache),
// ParticlesServer_render.cpp (the batch).

#include "PoolManager.h"
#include "particles/ParticleSystemDesc.h"
#include "particles/ParticleSystemInstance.h"
#include "scene/ParticleNodeServices.h"
#include "scene/servers/ModelLinkRecord.h"
#include "scene/servers/ResourceServer.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class ParticleSystem;
class RenderDevice;
class StatGroup;

// The arrays the animated models server handed over for one binding (query
// 0x4007), kept until they go back with 0x4008. The run time may replace
// the instance's mesh fields (an emission mesh of its own), so the server
// does not rely on finding them there again.
struct ParticleModelLink
{
    uint8_t** linkKey = nullptr;
    int* word1 = nullptr;
    uint16_t** word2 = nullptr;
    int* word3 = nullptr;
    const CMatrix** word4 = nullptr;
};

// What a particles node holds in user word 1 (property 1).
struct ParticleNodeHandle
{
    KERNEL_ALLOCATED

    ParticleSystemInstance* instance = nullptr;  // owned through the instance pool
    SgNode* modelNode = nullptr;           // the game unit the effect is bound to, or null
    ResourceServer* modelServer = nullptr;  // that unit's server, or null
    int32_t modelItem = -1;                // that unit's item id, -1 unbound
    int32_t mesh = -1;                     // the model mesh the effect emits from, -1 unbound
    int32_t m_poolIndex = 0;               // place in the handle pool
    ParticleModelLink link;                // the bound model's arrays, null unbound
};

// The process-wide state every particles server shares, made on first use
// (after the kernel exists) and kept to the end of the process.
struct ParticlesServerState
{
    bool cacheLoaded = false;  // a cache was read: later loads load nothing
    PoolManager<ParticleSystemInstance> instancePool;
    PoolManager<ParticleNodeHandle> handlePool;

    // A constructed instance (reused ones are constructed afresh), null
    // when memory runs out.
    ParticleSystemInstance* AllocInstance();
    // Releases the instance's particles and buffers, destroys and
    // reconstructs it in place, queues it free and nulls the pointer.
    void FreeInstance(ParticleSystemInstance*& instance, RenderDevice* device);
    // A handle with every field at its unbound value, null when memory runs
    // out.
    ParticleNodeHandle* AllocHandle();
    void FreeHandle(ParticleNodeHandle*& handle);
};

ParticlesServerState& GetParticlesServerState();
// Tests only: forgets that a cache was read. The pools stay.
void ResetParticlesServerState();

// The shared shader values of one batch; each is set once, through the
// first effect in draw order that has its parameter.
struct ParticleShaderParams
{
    CVector ambient = CVector(0, 0, 0);  // 0..1 per channel
    CVector diffuse = CVector(0, 0, 0);  // 0..1 per channel
    CVector fog = CVector(0, 0, 0);      // far, 1 / (far - near), near in world units
    bool ambientPending = true;
    bool diffusePending = true;
    bool fogPending = true;
};

// QueryItem codes of the particles server.
enum ParticlesQuery
{
    PARTICLES_QUERY_BOX = 0x3000,          // NodeBoxQuery: the box of the node's own item
    PARTICLES_QUERY_UPDATE_XFORM = 0x3005,  // one byte: the item's UpdateXForm flag
};

// How the server makes its descriptions: from a file and from a cache
// record. Tests replace them to watch what the server does with a system.
struct ParticleSystemMakers
{
    ParticleSystem* (*fromFile)(const CStr& path);
    ParticleSystem* (*fromDesc)(const ParticleEffectDesc& desc, const AttractorDescArray& attractors);
};

class ParticlesServer : public ResourceServer, public ParticleNodeServices
{
public:
    static const int kMaxNodesPerClass = 2000;  // the batch draws at most kMaxNodesPerClass - 1
    static const int kCacheVersion = 2;
    static const int kNameField = 50;        // bytes of an effect name in the cache
    static const int kRecordHead = kNameField + int(ParticleEffectDesc::kSize) + 4;  // name, desc, A
    static const char* const kCacheFile;     // "data\models\effects.bps"

    ParticlesServer();
    ~ParticlesServer() override;

    bool Init() override;
    // Deletes every description in id order; true.
    bool Release() override;
    int AddItem(const char* fileRef, const char* name) override;
    bool QueryItem(int id, int code, void* out) override;
    bool Notify(int) override { return true; }
    // Particle nodes are drawn only through RenderNodes.
    void RenderItem(int, void*) override {}
    // 1 when the batch was drawn, 0 for an empty batch or a pass other than
    // the ordinary one.
    int RenderNodes(SgNode** nodes, int count, NodePassParams pass) override;
    // params: NodeUpdateRecord.
    void UpdateItem(int id, void* params) override;
    void OnNodeAdded(SgNode* node) override;
    void OnNodeRemoved(SgNode* node) override;
    bool SaveServerFile(const char*) override { return true; }
    void LoadItemRefs(ItemRefs& refs) override;

    // Writes the cache from the current items; false (logged, the old cache
    // kept) when it could not be written.
    bool SaveEffectCache();

    // ---- ParticleNodeServices
    void EmitAt(SgNode* node, const CVector& point) override;
    void PlaceParticles(SgNode* node, const ParticlePoints& points) override;
    void EmitAtPoints(SgNode* node, const ParticlePoints& points) override;
    // The instance reset, null without a handle or a valid item.
    ParticleSystemInstance* ResetNodeInstance(SgNode* node) override;
    int GetLiveCount(SgNode* node) override;
    void SetParticleLimit(SgNode* node, int limit) override;

    // ---- inspection
    ParticleSystem* GetSystem(int id) const;
    // The node's handle (user word 1), null when it has none.
    static ParticleNodeHandle* GetHandle(SgNode* node);
    StatGroup* GetRenderStats() const { return m_renderStats; }
    StatGroup* GetUpdateStats() const { return m_updateStats; }
    void SetSystemMakers(const ParticleSystemMakers& makers) { m_makers = makers; }

private:
    // ParticlesServer_cache.cpp
    enum CacheResult
    {
        CACHE_READ,
        CACHE_ABSENT,   // missing or of another version: no message
        CACHE_REFUSED,  // damaged: logged
    };
    CacheResult ReadEffectCache();
    bool MakeCacheItems(const uint8_t* bytes, uint32_t size, int32_t count);

    // ParticlesServer_nodes.cpp
    void BindToModel(SgNode* node, ParticleNodeHandle& handle, int32_t mesh);
    void UnbindFromModel(ParticleNodeHandle& handle);
    // The node's handle with an instance and the system of its item; false
    // when either is missing.
    bool NodeTarget(SgNode* node, ParticleNodeHandle*& handle, ParticleSystem*& system) const;

    // ParticlesServer_render.cpp
    struct BatchEntry
    {
        SgNode* node;
        ParticleSystemInstance* instance;
        ParticleSystem* system;
    };
    // One 64-bit key per entry: effect rank (21 bits, the last value shared
    // by every rank beyond it), system rank (the item id, 32 bits) and the
    // entry's place in the given order (11 bits), so a plain sort of the
    // keys keeps equal keys in their given order.
    static constexpr int kIndexBits = 11;
    static constexpr int kSystemBits = 32;
    static constexpr uint64_t kMaxEffectRank = (uint64_t(1) << 21) - 1;
    void FillShaderParams(ParticleShaderParams& params) const;
    void UpdateRanks();
    void SetSharedValues(ParticleSystem* system, ParticleShaderParams& params) const;

    void AppendSystem(ParticleSystem* system, const CStr& name, const CStr& path);
    // An item whose name (length bytes at name) is also its source and
    // saved file (a cache item).
    void AppendSystem(ParticleSystem* system, const char* name, int length);
    void DeleteSystems();
    // The item AddItem takes a name to: the first of that name, compared
    // as the scan over the items compares (ASCII letters without case).
    int FindAddedName(const char* name) const;
    void IndexAddedName(const CStr& name, int id);

    StatGroup* m_renderStats = nullptr;
    StatGroup* m_updateStats = nullptr;
    ParticleSystemMakers m_makers;
    // Per item: its batch key without the entry's place (the rank of its
    // effect by first appearance in id order, 0 for none, and its own id);
    // rebuilt when the items changed.
    std::vector<uint64_t, KernelAllocator<uint64_t>> m_ranks;
    bool m_ranksStale = true;
    // ASCII-lowered name to the first item of that name.
    std::unordered_map<std::string, int, std::hash<std::string>, std::equal_to<std::string>,
                       KernelAllocator<std::pair<const std::string, int>>>
        m_addedNames;
    bool m_tooManyLogged = false;  // an oversized batch was logged once
    BatchEntry m_batch[kMaxNodesPerClass];
    uint64_t m_order[kMaxNodesPerClass];
};

// The application's factory: a new server, null when the kernel has no
// memory for it.
ResourceServer* CreateParticlesServer();
