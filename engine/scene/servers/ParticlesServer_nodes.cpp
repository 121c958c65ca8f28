// ParticlesServer: node handles, binding to a unit's model meshes, the
// per-frame update and emission at points.
#include "scene/servers/ParticlesServer.h"

#include "particles/ParticleSystem.h"
#include "core/KernelAlloc.h"
#include "scene/NodeRecords.h"
#include "scene/SgGameUnitNode.h"
#include "scene/SgNode.h"
#include "scene/servers/AnimatedModelsServer.h"
#include "scene/servers/ServerHost.h"
#include "scene/servers/StatGroup.h"

#include <utility>

namespace {

// This must stay 1 unless RenderNodes changes too, because that method skips the property call and
// reads the same value straight from the node's m_userSlots[0].
const int kPropHandle = 1;
const int kPropEmitterMesh = 0x2500;
const float kEmitStep = 0.001f;  // seconds: the update before emitting into a still instance

// The pointer travels as a pointer-sized integer, and the property call takes the address of that
// integer. A null handle is stored as 0, which GetHandle turns back into null.
void SetHandle(SgNode* node, ParticleNodeHandle* handle)
{
    intptr_t word = reinterpret_cast<intptr_t>(handle);
    node->SetPropertyRaw(kPropHandle, &word);
}

// The first ancestor whose class is exactly the game unit's (a subclass
// does not count), null when there is none.
SgNode* FindGameUnit(SgNode* node)
{
    // The walk starts at the parent, so a node that is itself a game unit is not its own answer.
    // With nested units the nearest one wins.
    for (Object* o = node->GetParent(); o; o = o->GetParent())
        if (o->GetClass() == SgGameUnitNode::GetStaticClass())
            return static_cast<SgNode*>(o);
    return nullptr;
}

}  // namespace

ParticleNodeHandle* ParticlesServer::GetHandle(SgNode* node)
{
    intptr_t word = 0;
    if (!node || !node->GetPropertyRaw(kPropHandle, &word))
        return nullptr;
    return reinterpret_cast<ParticleNodeHandle*>(word);
}

// Both outputs are written even when the result is false, so callers may use them only after a
// true result. True means that the handle, its instance and the system all exist.
bool ParticlesServer::NodeTarget(SgNode* node, ParticleNodeHandle*& handle, ParticleSystem*& system) const
{
    handle = GetHandle(node);
    system = node ? GetSystem(node->m_itemId) : nullptr;
    return handle && handle->instance && system;
}

// ---- registration

void ParticlesServer::OnNodeAdded(SgNode* node)
{
    if (!node)
        return;
    ParticlesServerState& state = GetParticlesServerState();
    ParticleNodeHandle* handle = state.AllocHandle();
    if (!handle)
        return;
    // The handle is kept even when no instance could be had. This is why the other methods test
    // handle->instance separately from the handle.
    handle->instance = state.AllocInstance();
    if (handle->instance)
    {
        handle->instance->transform = node->m_worldMatrix;
        handle->instance->glowTest.owner = node;
    }
    // The handle is stored before the binding, since both the return below and those in
    // BindToModel leave a node that still owns it. OnNodeRemoved finds it through this property.
    SetHandle(node, handle);

    // A mesh index of 0 is valid. A missing property or a negative value means that the node is
    // not tied to a model.
    int32_t mesh = -1;
    if (!node->GetPropertyRaw(kPropEmitterMesh, &mesh) || mesh < 0)
        return;
    BindToModel(node, *handle, mesh);
}

// Asks the unit's model server for the mesh arrays and lends them to the instance. What is needed
// to give them back stays in the handle for UnbindFromModel. Each early return leaves a handle
// that UnbindFromModel can still take.
void ParticlesServer::BindToModel(SgNode* node, ParticleNodeHandle& handle, int32_t mesh)
{
    SgNode* unit = FindGameUnit(node);
    if (!unit)
        return;
    handle.modelNode = unit;
    handle.modelServer = unit->GetServer();
    handle.mesh = mesh;
    int32_t item = -1;
    if (!unit->GetPropertyRaw(SGNODE_PROP_ITEM_ID, &item))
        item = -1;
    // The server, item and mesh are remembered because the release has to name the same three as
    // the query did.
    handle.modelItem = item;
    if (item == -1 || !handle.modelServer)
        return;

    ModelLinkRecord record;
    record.mesh = mesh;
    record.modelNode = unit;
    handle.modelServer->QueryItem(item, AMODEL_QUERY_MESH_LINK, &record);
    // The scratch block is needed only during the query, so it is freed whether or not the query
    // found a mesh. The pointer is cleared so that the record does not keep a dangling one.
    KFree(record.scratch);
    record.scratch = nullptr;
    // The link is saved before the instance is tested. A handle without an instance can then still
    // return the arrays.
    handle.link = ParticleModelLink{record.linkKey, record.word1, record.word2, record.word3, record.word4};

    ParticleSystemInstance* instance = handle.instance;
    if (!instance || !record.linkKey)
        return;
    // From here the instance holds the same pointers as the handle's link and does not own them.
    // UnbindFromModel has to clear both together.
    instance->meshCount = record.mesh;
    instance->meshVertices = record.linkKey;
    instance->vertexCounts = record.word1;
    instance->meshIndices = record.word2;
    instance->triangleCounts = record.word3;
    instance->meshTransforms = const_cast<CMatrix**>(record.word4);
    // Swapping takes over the two lists without copying them. The instance's former lists go into
    // the record and are destroyed with it.
    instance->vertexFormats.swap(record.listA);
    instance->vertexStrides.swap(record.listB);
    instance->currentMesh = mesh;
}

// Rebuilds the query's record from the handle and passes it to the model server for release. A
// null linkKey means that nothing is held, so a repeated call does nothing.
void ParticlesServer::UnbindFromModel(ParticleNodeHandle& handle)
{
    if (!handle.link.linkKey)
        return;
    ModelLinkRecord record;
    record.mesh = handle.mesh;
    record.modelNode = handle.modelNode;
    record.linkKey = handle.link.linkKey;
    record.word1 = handle.link.word1;
    record.word2 = handle.link.word2;
    record.word3 = handle.link.word3;
    record.word4 = handle.link.word4;
    if (handle.modelServer)
        handle.modelServer->SetItemParam(handle.modelItem, AMODEL_PARAM_FREE_MESH_LINK, &record);
    KFree(record.scratch);
    handle.link = ParticleModelLink();
    if (ParticleSystemInstance* instance = handle.instance)
    {
        // The arrays are gone: the instance must not emit from them.
        instance->meshVertices = nullptr;
        instance->vertexCounts = nullptr;
        instance->meshIndices = nullptr;
        instance->triangleCounts = nullptr;
        instance->meshTransforms = nullptr;
        instance->meshCount = 0;
        instance->currentMesh = 0;
    }
}

void ParticlesServer::OnNodeRemoved(SgNode* node)
{
    ParticleNodeHandle* handle = GetHandle(node);
    if (!handle)
        return;
    // The unbinding comes first because it still writes to the instance and reads the handle, both
    // of which are freed next. Clearing the property last makes a second removal find no handle
    // and return.
    UnbindFromModel(*handle);
    ParticlesServerState& state = GetParticlesServerState();
    state.FreeInstance(handle->instance, ServerRenderDevice());
    state.FreeHandle(handle);
    SetHandle(node, nullptr);
}

// ---- per frame

void ParticlesServer::UpdateItem(int id, void* params)
{
    StatTimer timing(m_updateStats);
    const NodeUpdateRecord* record = static_cast<const NodeUpdateRecord*>(params);
    if (!record || !record->node)
        return;
    ParticleNodeHandle* handle = GetHandle(record->node);
    ParticleSystem* system = GetSystem(id);
    if (!handle || !handle->instance || !system)
        return;
    ParticleSystemInstance& instance = *handle->instance;
    // The elapsed time is in milliseconds: 40 becomes 0.04 seconds. If the node moved 2 units in
    // that time, the owner velocity below is 2 * (1 / 0.04) = 50 units per second.
    float dt = float(record->elapsed) * 0.001f;
    // Two updates in one frame time have no time between them to divide by.
    if (instance.updated && dt > 0.0f)
        instance.ownerVelocity = (record->node->m_worldPosition - instance.GetTranslation()) * (1.0f / dt);
    else
        instance.ownerVelocity = CVector(0, 0, 0);
    // The new transform may be stored only after the velocity is worked out, since until here the
    // instance still holds the position of its previous update. Storing it earlier would make
    // every velocity zero.
    instance.transform = record->node->m_worldMatrix;
    system->Update(instance, dt, 1.0f);
}

// ---- node services

void ParticlesServer::EmitAt(SgNode* node, const CVector& point)
{
    ParticleNodeHandle* handle = nullptr;
    ParticleSystem* system = nullptr;
    if (!NodeTarget(node, handle, system))
        return;
    ParticleSystemInstance& instance = *handle->instance;
    // An instance that has not been updated yet is first put at the node with no velocity and
    // advanced by one millisecond, so the emission does not work on a state that no update has
    // prepared.
    if (!instance.updated)
    {
        instance.transform = node->m_worldMatrix;
        instance.ownerVelocity = CVector(0, 0, 0);
        system->Update(instance, kEmitStep, 1.0f);
    }
    system->EmitParticleAt(instance, point);
}

void ParticlesServer::EmitAtPoints(SgNode* node, const ParticlePoints& points)
{
    if (!points.points)
        return;
    for (int32_t i = 0; i < points.count; ++i)
        EmitAt(node, points.points[i]);
}

// Hands the whole array to the system in one call, unlike EmitAtPoints, which goes point by point.
// An empty list is ignored and does not clear the particles.
void ParticlesServer::PlaceParticles(SgNode* node, const ParticlePoints& points)
{
    ParticleNodeHandle* handle = nullptr;
    ParticleSystem* system = nullptr;
    if (!NodeTarget(node, handle, system) || !points.points || points.count <= 0)
        return;
    system->SetParticlePositions(*handle->instance, points.points, points.count);
}

// The returned instance still belongs to the node's handle and dies in OnNodeRemoved, so callers
// must not free or outlive it. Null means that nothing was restarted.
ParticleSystemInstance* ParticlesServer::ResetNodeInstance(SgNode* node)
{
    ParticleNodeHandle* handle = nullptr;
    ParticleSystem* system = nullptr;
    if (!NodeTarget(node, handle, system))
        return nullptr;
    system->StartInstance(*handle->instance);
    return handle->instance;
}

int ParticlesServer::GetLiveCount(SgNode* node)
{
    ParticleNodeHandle* handle = GetHandle(node);
    return handle && handle->instance ? int(handle->instance->count) : 0;
}

void ParticlesServer::SetParticleLimit(SgNode* node, int limit)
{
    ParticleNodeHandle* handle = GetHandle(node);
    // Negative limits become 0. A plain cast would turn -1 into 4294967295, which is practically
    // no limit.
    if (handle && handle->instance)
        handle->instance->capacity = limit > 0 ? uint32_t(limit) : 0u;
}
