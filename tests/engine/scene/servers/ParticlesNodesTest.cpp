// The particles server's nodes: pooled handles and instances, binding to a
// game unit's meshes, the per-frame update, emission, reset and the two
// queries.
#include "ParticlesTestSupport.h"

#include "scene/NodeRecords.h"
#include "scene/SgAnimatedModelNode.h"
#include "scene/SgGameUnitNode.h"

#include <gtest/gtest.h>

// A kind of game unit: a subclass, which binding does not take for one.
class UnitKind : public SgGameUnitNode
{
    DECLARE_RTCLASS(UnitKind)
};
IMPLEMENT_RTCLASS(UnitKind, SgGameUnitNode, nullptr)

namespace {

using test::FakeSystem;

// A kernel allocation function that counts calls and passes them on. Its state is static because
// the kernel holds a plain function pointer, and saved must be set before Alloc is installed, or
// the first allocation would call through null.
struct CountingAlloc
{
    static KernelAllocFn saved;
    static int count;
    static void* Alloc(size_t size, const char* file, int line)
    {
        ++count;
        return saved(size, file, line);
    }
};
KernelAllocFn CountingAlloc::saved = nullptr;
int CountingAlloc::count = 0;

// Gives the tests a server with one item, id 0 from fx/a.xml, whose system records its calls in
// the device log. Tests place a node, drive it through the server and then compare the instance
// behind its handle, the recorded calls and the model server's queries and frees.
class ParticlesNodes : public test::ParticlesTest
{
protected:
    ParticlesNodes()
    {
        EXPECT_EQ(particles->AddItem("file:fx/a.xml", "a"), 0);
        // Adding the item may leave calls in the log, so it is cleared to let a test see only its
        // own.
        Device().Log().Clear();
    }

    // The FakeSystem calls since the last Clear, as text.
    std::vector<std::string> SystemCalls() const
    {
        std::vector<std::string> out;
        // The prefix "FakeSystem::" is 12 characters long. It selects the calls and is then cut
        // off, which leaves text such as Update("fx/a.xml", 0.1, 1).
        for (const RecordedCall& c : particlesHost.device.Log().Calls())
            if (c.name.compare(0, 12, "FakeSystem::") == 0)
                out.push_back(c.ToString().substr(12));
        return out;
    }
    // The matrix and m_worldPosition hold the position separately, so both are set to keep them in
    // agreement.
    static void PlaceAt(SgNode* node, float x, float y, float z)
    {
        node->m_worldMatrix = CMatrix::Identity();
        node->m_worldMatrix.m[3][0] = x;
        node->m_worldMatrix.m[3][1] = y;
        node->m_worldMatrix.m[3][2] = z;
        node->m_worldPosition = CVector(x, y, z);
    }
    // The elapsed time is in milliseconds, while the system gets seconds: 100 arrives as 0.1.
    void Update(SgNode* node, int32_t elapsed)
    {
        NodeUpdateRecord record{node, elapsed};
        particles->UpdateItem(node->m_itemId, &record);
    }
    // A particles node emitting from mesh `mesh` under parent.
    SgParticlesNode* AddBound(SgNode* parent, int32_t mesh)
    {
        SgParticlesNode* node = AddEffect("fx", 0, parent);
        // Setting this property on a node that already has its handle is what makes it bind to the
        // mesh. Adding the node alone sends no query, as the binding test counts exactly one.
        node->SetPropertyRaw(0x2500, &mesh);
        return node;
    }
};

// ---- pools

TEST_F(ParticlesNodes, FreedInstancesAndHandlesComeBackLastFreedFirstAndConstructedAfresh)
{
    ParticlesServerState& state = GetParticlesServerState();
    ParticleSystemInstance* a = state.AllocInstance();
    ParticleSystemInstance* b = state.AllocInstance();
    ASSERT_TRUE(a && b && a != b);
    // Any value other than the constructor's 200 would do. It shows below whether the reused
    // memory was constructed again.
    b->capacity = 5;
    // FreeInstance sets the pointer it is given to null, so copies are passed and a and b keep the
    // addresses for the comparisons. The handles below are treated the same way.
    ParticleSystemInstance* freeA = a;
    ParticleSystemInstance* freeB = b;
    state.FreeInstance(freeA, &Device());
    state.FreeInstance(freeB, &Device());
    EXPECT_EQ(freeA, nullptr);
    // a was freed first and b second, so b comes back first and a after it.
    ParticleSystemInstance* first = state.AllocInstance();
    EXPECT_EQ(first, b);
    EXPECT_EQ(first->capacity, 200u) << "a reused instance is constructed afresh";
    EXPECT_EQ(state.AllocInstance(), a);
    state.FreeInstance(first, &Device());
    state.FreeInstance(a, &Device());

    ParticleNodeHandle* h1 = state.AllocHandle();
    ParticleNodeHandle* h2 = state.AllocHandle();
    h2->modelItem = 7;
    ParticleNodeHandle* f1 = h1;
    ParticleNodeHandle* f2 = h2;
    state.FreeHandle(f1);
    state.FreeHandle(f2);
    ParticleNodeHandle* again = state.AllocHandle();
    EXPECT_EQ(again, h2);
    EXPECT_EQ(again->modelItem, -1);
    EXPECT_EQ(state.AllocHandle(), h1);
    state.FreeHandle(again);
    state.FreeHandle(h1);
}

TEST_F(ParticlesNodes, WarmAddAndRemoveCyclesMakeNoKernelAllocation)
{
    SgParticlesNode* node = AddEffect("fx", 0);
    // These uncounted rounds let the pools and containers reach their working size, so that the
    // counted loop measures the steady state only.
    for (int i = 0; i < 3; ++i)
    {
        particles->OnNodeRemoved(node);
        particles->OnNodeAdded(node);
    }
    CountingAlloc::saved = g_Kernel->m_allocate;
    CountingAlloc::count = 0;
    g_Kernel->m_allocate = CountingAlloc::Alloc;
    for (int i = 0; i < 50; ++i)
    {
        particles->OnNodeRemoved(node);
        particles->OnNodeAdded(node);
    }
    // The kernel's own function is put back before the checks, so that nothing after the loop is
    // counted and no later test allocates through the counter.
    g_Kernel->m_allocate = CountingAlloc::saved;
    EXPECT_EQ(CountingAlloc::count, 0);
    EXPECT_NE(InstanceOf(node), nullptr);
}

// ---- binding to a unit's meshes

TEST_F(ParticlesNodes, BindsToTheNearestNodeOfExactlyTheGameUnitClassAndHandsItsArraysBack)
{
    // The chain above the effect is outer (1), unit (4), kind (6) and group. The search passes
    // over group, which is a plain node, and kind, which is only a subclass, and stops at unit
    // without going on to outer. That is why the query carries id 4.
    SgGameUnitNode* outer = Add<SgGameUnitNode>("outer");
    outer->m_itemId = 1;
    SgGameUnitNode* unit = Add<SgGameUnitNode>("unit", outer);
    unit->m_itemId = 4;
    UnitKind* kind = Add<UnitKind>("kind", unit);
    kind->m_itemId = 6;
    SgNode* group = Add<SgNode>("group", kind);
    SgParticlesNode* node = AddBound(group, 2);

    ASSERT_EQ(models.queries.size(), 1u);
    EXPECT_EQ(models.queries[0].id, 4);
    EXPECT_EQ(models.queries[0].mesh, 2) << "the emitter mesh goes in";
    EXPECT_EQ(models.queries[0].modelNode, unit);
    ParticleNodeHandle* handle = ParticlesServer::GetHandle(node);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->modelNode, unit);
    EXPECT_EQ(handle->modelServer, &models);
    EXPECT_EQ(handle->modelItem, 4);
    EXPECT_EQ(handle->mesh, 2);
    ParticleSystemInstance* instance = handle->instance;
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->meshCount, 3) << "the answer replaces the mesh by the model's mesh count";
    EXPECT_EQ(instance->meshVertices, models.lastLinkKey);
    EXPECT_EQ(instance->vertexFormats.size(), 3u);
    EXPECT_EQ(instance->vertexStrides[2], 32);
    EXPECT_EQ(instance->currentMesh, 2);

    // Binding again (a new emitter mesh) frees the scratch of the answer
    // and hands the old arrays back: the memory in use stays level.
    size_t used = g_Kernel->GetMemoryUsed();
    // The same mesh is set again, so the new arrays are as large as the old ones and a difference
    // in memory use would mean that something was not given back.
    int32_t mesh = 2;
    node->SetPropertyRaw(0x2500, &mesh);
    EXPECT_EQ(g_Kernel->GetMemoryUsed(), used);
    ASSERT_EQ(models.frees.size(), 1u);

    // Taken after the second binding and before the removal. The removal has to return the arrays
    // of the latest answer, since those of the first were already returned when the node was bound
    // again.
    uint8_t** handed = models.lastLinkKey;
    particles->OnNodeRemoved(node);
    ASSERT_EQ(models.frees.size(), 2u);
    EXPECT_EQ(models.frees[1].id, 4);
    EXPECT_EQ(models.frees[1].mesh, 2);
    EXPECT_EQ(models.frees[1].modelNode, unit);
    EXPECT_EQ(models.frees[1].linkKey, handed);
    EXPECT_EQ(ParticlesServer::GetHandle(node), nullptr);

    // Without a handle the node's own removal does nothing more.
    scene->Clear();
    EXPECT_EQ(models.frees.size(), 2u);
}

TEST_F(ParticlesNodes, PlainAnimatedModelParentLeavesTheEffectUnbound)
{
    SgAnimatedModelNode* model = Add<SgAnimatedModelNode>("model");
    // The parent has an item id that would do for a query, so it is its class alone that leaves
    // the effect unbound. The node still gets a handle, with null pointers and -1 in its model
    // fields.
    model->m_itemId = 4;
    SgParticlesNode* node = AddBound(model, 3);
    EXPECT_TRUE(models.queries.empty());
    ParticleNodeHandle* handle = ParticlesServer::GetHandle(node);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->modelNode, nullptr);
    EXPECT_EQ(handle->modelServer, nullptr);
    EXPECT_EQ(handle->modelItem, -1);
    EXPECT_EQ(handle->mesh, -1);
    particles->OnNodeRemoved(node);
    EXPECT_TRUE(models.frees.empty());
}

// ---- per frame

TEST_F(ParticlesNodes, UpdateMovesTheInstanceAndMeasuresItsVelocity)
{
    SgParticlesNode* node = AddEffect("fx", 0);
    ParticleSystemInstance* instance = InstanceOf(node);
    ASSERT_NE(instance, nullptr);
    PlaceAt(node, 10, 0, 0);
    Update(node, 100);
    EXPECT_FLOAT_EQ(instance->transform.m[3][0], 10.0f);
    EXPECT_FLOAT_EQ(instance->ownerVelocity.x, 0.0f) << "no velocity before the first update";

    // Velocity is the distance since the previous update divided by the time in seconds: (12 - 10)
    // / 0.2 = 10 along x and (1 - 0) / 0.2 = 5 along z.
    PlaceAt(node, 12, 0, 1);
    Update(node, 200);
    EXPECT_FLOAT_EQ(instance->ownerVelocity.x, 10.0f);
    EXPECT_FLOAT_EQ(instance->ownerVelocity.z, 5.0f);
    EXPECT_FLOAT_EQ(instance->transform.m[3][2], 1.0f);

    // The node moves again, but no time passes. The velocity must come out as zero and not as a
    // division by zero, and the system is still updated.
    PlaceAt(node, 14, 0, 0);
    Update(node, 0);
    EXPECT_FLOAT_EQ(instance->ownerVelocity.x, 0.0f) << "two updates in one frame time";
    EXPECT_EQ(SystemCalls(), (std::vector<std::string>{"Update(\"fx/a.xml\", 0.1, 1)", "Update(\"fx/a.xml\", 0.2, 1)",
                                                      "Update(\"fx/a.xml\", 0, 1)"}));
}

TEST_F(ParticlesNodes, EmitAtUpdatesAStillInstanceOnceThenEmits)
{
    SgParticlesNode* node = AddEffect("fx", 0);
    ParticleSystemInstance* instance = InstanceOf(node);
    PlaceAt(node, 3, 4, 5);
    // The instance has not been updated yet, so its transform does not hold the node's place.
    // EmitAt therefore runs one update of a millisecond first, after which the transform has y =
    // 4.
    particles->EmitAt(node, CVector(1, 1, 1));
    EXPECT_EQ(instance->count, 1u);
    EXPECT_FLOAT_EQ(instance->transform.m[3][1], 4.0f);
    particles->EmitAt(node, CVector(2, 2, 2));
    // The later emissions find an updated instance and add particles only: 1 + 1 + 3 makes 5, with
    // a single Update in the log.
    const CVector points[3] = {CVector(0, 0, 0), CVector(1, 0, 0), CVector(2, 0, 0)};
    particles->EmitAtPoints(node, ParticlePoints{points, 3});
    EXPECT_EQ(instance->count, 5u);
    EXPECT_EQ(SystemCalls(), std::vector<std::string>{"Update(\"fx/a.xml\", 0.001, 1)"});
}

TEST_F(ParticlesNodes, PlaceParticlesPutsTheLiveParticlesAtThePoints)
{
    SgParticlesNode* node = AddEffect("fx", 0);
    particles->EmitAt(node, CVector(1, 1, 1));
    particles->EmitAt(node, CVector(2, 2, 2));
    const CVector points[2] = {CVector(5, 6, 7), CVector(-1, -2, -3)};
    particles->PlaceParticles(node, ParticlePoints{points, 2});
    ParticleSystemInstance* instance = InstanceOf(node);
    int i = 0;
    // Points are matched to particles in list order, starting at firstParticle. A particle's place
    // in the world is the sum of its origin and its position, so neither is compared alone. The
    // assertion keeps the index inside the two points.
    for (Particle* p = instance->firstParticle; p; p = p->next, ++i)
    {
        ASSERT_LT(i, 2);
        CVector world = p->origin + p->position;
        EXPECT_FLOAT_EQ(world.x, points[i].x) << i;
        EXPECT_FLOAT_EQ(world.z, points[i].z) << i;
    }
    EXPECT_EQ(i, 2);
}

TEST_F(ParticlesNodes, ResetNodeInstanceReturnsTheParticlesOrAnswersNull)
{
    SgParticlesNode* node = AddEffect("fx", 0);
    particles->EmitAt(node, CVector(1, 1, 1));
    ParticleSystemInstance* instance = InstanceOf(node);
    EXPECT_EQ(particles->GetLiveCount(node), 1);
    // The reset answers the node's own instance, which stays with the node and only loses its
    // particles.
    EXPECT_EQ(particles->ResetNodeInstance(node), instance);
    EXPECT_EQ(instance->count, 0u);
    particles->OnNodeRemoved(node);
    // Cleared after the removal, so that the calls the removal itself makes are not taken for
    // calls of the reset.
    Device().Log().Clear();
    EXPECT_EQ(particles->ResetNodeInstance(node), nullptr);
    EXPECT_TRUE(SystemCalls().empty());
}

TEST_F(ParticlesNodes, NodeWithoutHandleIsLeftAlone)
{
    SgParticlesNode* node = AddEffect("fx", 0);
    // Removal takes the handle away while the node stays in the scene, which is the state each
    // call below has to cope with. The second OnNodeRemoved finds no handle and does nothing.
    particles->OnNodeRemoved(node);
    Device().Log().Clear();
    Update(node, 100);
    particles->EmitAt(node, CVector(1, 1, 1));
    const CVector points[1] = {CVector(0, 0, 0)};
    particles->PlaceParticles(node, ParticlePoints{points, 1});
    particles->OnNodeRemoved(node);
    EXPECT_TRUE(SystemCalls().empty());
    EXPECT_EQ(particles->GetLiveCount(node), 0);
}

// ---- queries

TEST_F(ParticlesNodes, BoxOfTheNodesOwnItemOrSixZeros)
{
    SgParticlesNode* node = AddEffect("fx", 0);
    particles->GetSystem(0)->m_bboxMin = CVector(-1, -2, -3);
    particles->GetSystem(0)->m_bboxMax = CVector(1, 2, 3);
    // Filled with nines so that a box left unwritten cannot pass for zeros. The six values are the
    // lower corner and then the upper one: v[1] is the lower y and v[5] the upper z.
    NodeBox box{{9, 9, 9, 9, 9, 9}};
    NodeBoxQuery query{node, &box};
    EXPECT_TRUE(particles->QueryItem(77, PARTICLES_QUERY_BOX, &query)) << "the id argument does not count";
    EXPECT_FLOAT_EQ(box.v[1], -2.0f);
    EXPECT_FLOAT_EQ(box.v[5], 3.0f);

    // The server has one item, so 5 lies past the end and -1 stands for no item. Both still answer
    // true.
    for (int32_t item : {5, -1})
    {
        node->m_itemId = item;
        // The query holds the address of box, so the refilled box is the one written to next.
        box = NodeBox{{9, 9, 9, 9, 9, 9}};
        EXPECT_TRUE(particles->QueryItem(0, PARTICLES_QUERY_BOX, &query));
        for (float v : box.v)
            EXPECT_EQ(v, 0.0f) << "item " << item;
    }
}

TEST_F(ParticlesNodes, UpdateXFormFlagOfAnItemOnlyForAValidId)
{
    particles->GetSystem(0)->m_updateXForm = true;
    // A marker that is neither 0 nor 1. The query answers false for valid and invalid ids alike,
    // so only a changed marker shows that the item was found.
    uint8_t flag = 0xAB;
    EXPECT_FALSE(particles->QueryItem(0, PARTICLES_QUERY_UPDATE_XFORM, &flag));
    EXPECT_EQ(flag, 1);
    // With a single item, 1 is the first id past the end.
    for (int id : {1, -1, 1000})
    {
        flag = 0xAB;
        EXPECT_FALSE(particles->QueryItem(id, PARTICLES_QUERY_UPDATE_XFORM, &flag));
        EXPECT_EQ(flag, 0xAB) << id;
    }
}

}  // namespace
