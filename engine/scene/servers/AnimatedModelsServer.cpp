// AnimatedModelsServer: construction, Init and Release, the item payload
// and the look-ups game code makes by model name.
#include "scene/servers/AnimatedModelsServer.h"

#include "core/Client.h"
#include "core/Kernel.h"
#include "scene/NameIndexRegistry.h"
#include "scene/ShadowVolumes.h"
#include "scene/servers/MeshMaterialManager.h"
#include "scene/servers/ServerHost.h"
#include "scene/servers/StatGroup.h"

namespace {

// Sets up and tears down the server of skeletal models and answers look-ups by model name. The
// constructor takes the statistics counters, which stay null without a host or registry, and
// reserves the drawing queues. Init then loads the logos and the impostor programs, and Release
// frees the items and programs but keeps the logo manager, so Init can follow again. Look-ups go
// from name to id to item to its level-0 model, and a null at any step becomes an empty answer.
StatCounter* TakeCounter(const char* name)
{
    ServerHost* host = GetServerHost();
    NameIndexRegistry* registry = host ? host->GetStatistics() : nullptr;
    if (!registry)
        return nullptr;
    StatCounter* counter = registry->GetCounter(registry->FindOrAdd(name));
    if (counter)
    {
        counter->kind = STAT_COUNTER_INT;
        counter->value = 0;
    }
    return counter;
}

}  // namespace

AnimatedModelItem::AnimatedModelItem()
{
    for (int i = 0; i < kActionCount; ++i)
        m_soundLooped[i] = 0;
    // The destructor tests each slot, so those that no level fills must be null.
    for (int i = 0; i < kModelLevels; ++i)
        m_models[i] = nullptr;
}

AnimatedModelItem::~AnimatedModelItem()
{
    for (int i = 0; i < kModelLevels; ++i)
    {
        if (m_models[i])
        {
            m_models[i]->Clear();
            delete m_models[i];
        }
        m_models[i] = nullptr;
    }
}

AnimatedModelsServer::AnimatedModelsServer()
{
    m_stats = FindOrAddServerGroup("animated");
    m_nodesCounter = TakeCounter("nodes");
    m_meshesCounter = TakeCounter("meshes");
    // The passes' queues are reserved once, so no pass allocates per mesh.
    m_meshQueue.reserve(kQueueSize);
    m_impostorQueue.reserve(kQueueSize);
    m_meshOrder.reserve(kQueueSize);
    m_impostorOrder.reserve(kQueueSize);
    m_impostorData.reserve(kQueueSize);
    m_impostorKeys.reserve(kQueueSize);
    m_logos = new MeshMaterialManager;
}

AnimatedModelsServer::~AnimatedModelsServer()
{
    // Release still uses m_logos, so it has to run before the manager is deleted.
    Release();
    delete m_logos;
    m_logos = nullptr;
    delete m_shadows;
    m_shadows = nullptr;
}

bool AnimatedModelsServer::Init()
{
    if (m_logos)
    {
        Client* client = g_Kernel ? g_Kernel->GetClient() : nullptr;
        // Without a client the .sam file and the default table path are used.
        bool gam = client && client->loadFromGAM.GetBool();
        CStr table = client ? client->pathToBelongsToLogos.GetText() : CStr("data\\models\\BelongsToLogos.xml");
        m_logos->Load(gam ? CStr("data\\models\\Logos\\Logos.gam") : CStr("data\\models\\Logos\\Logos.sam"), table);
    }
    if (!LoadImpostorPrograms())
        return false;
    // Set only after the impostor programs have loaded; on failure the logos stay loaded but the
    // server does not count as initialised.
    m_initialised = true;
    return true;
}

bool AnimatedModelsServer::Release()
{
    m_initialised = false;
    if (m_logos)
        m_logos->ReleaseLogosModel();
    // The set holds plain pointers to items, so it is emptied before the items are deleted.
    m_failedImpostors.clear();
    for (ResourceItem& item : m_items)
    {
        DestroyItem(static_cast<AnimatedModelItem*>(item.payload));
        item.payload = nullptr;
    }
    m_items.clear();
    // Cleared along with the items, as a name left here would lead to an id that no longer exists.
    m_nameIndex.clear();
    if (m_impostorVS)
        m_impostorVS->Release();
    if (m_impostorPS)
        m_impostorPS->Release();
    // Nulled so that a second Release, such as the one from the destructor, does not release the
    // programs twice.
    m_impostorVS = nullptr;
    m_impostorPS = nullptr;
    return true;
}

void AnimatedModelsServer::DestroyItem(AnimatedModelItem* item)
{
    if (!item)
        return;
    // The item holds the ids of its impostor's texture, vertices and indices, so these are
    // released while it still exists.
    ReleaseImpostor(item);
    delete item;
}

AnimatedModelItem* AnimatedModelsServer::GetItem(int id) const
{
    // Null for an id out of range, and also for a valid id whose payload is null.
    return IsValidId(id) ? static_cast<AnimatedModelItem*>(m_items[size_t(id)].payload) : nullptr;
}

AnimatedModel* AnimatedModelsServer::LevelZero(int id) const
{
    AnimatedModelItem* item = GetItem(id);
    return item ? item->m_models[0] : nullptr;
}

bool AnimatedModelsServer::GetModelBoneMatrix(const char* modelName, const CStr& boneName, CMatrix& out,
                                              bool localOnly) const
{
    // A name that is not found needs no test of its own: its id fails in GetItem, LevelZero gives
    // null and the answer is false with out untouched.
    AnimatedModel* model = LevelZero(GetItemByName(modelName, true));
    return model && model->GetBoneMatrixByName(boneName.c_str(), localOnly, out);
}

void AnimatedModelsServer::GetModelExtent(CVector& size, const char* modelName) const
{
    AnimatedModel* model = LevelZero(GetItemByName(modelName, true));
    if (!model)
    {
        size = CVector(0, 0, 0);
        return;
    }
    // Largest minus smallest corner on each axis: a box from (-1, 0, -1) to (1, 3, 1) gives (2, 3,
    // 2).
    size = CVector(model->m_boxMax.x - model->m_boxMin.x, model->m_boxMax.y - model->m_boxMin.y,
                   model->m_boxMax.z - model->m_boxMin.z);
}

ResourceServer* CreateAnimatedModelsServer()
{
    return new AnimatedModelsServer;
}
