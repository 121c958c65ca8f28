/*
 * Sets up a landscape with its collision grid and replaces the world and server hosts for the
 * length of a test. The fakes answer from plain tables that tests fill in, and record ray queries
 * and debug shapes for checking afterwards. The scenario owns the space, the world, the landscape
 * and the model, and its destructor takes them down in an order that keeps the space alive until
 * the geometries are gone.
 */
#include "CollisionTestSupport.h"

#include "core/Kernel.h"
#include "scene/NodeRecords.h"

namespace test {

FakeWorld::~FakeWorld()
{
    for (auto& entry : objects)
    {
        delete entry.second.object;
        if (entry.second.geom)
            dGeomDestroy(entry.second.geom);
    }
}

FakeObject& FakeWorld::Add(int32_t id, bool moving, bool sleeping)
{
    // The map does not move its entries, so the returned reference stays valid while further
    // objects are added.
    FakeObject& o = objects[id];
    o.object = new Object;
    if (moving)
    {
        o.flags = PHYSICOBJ_BODY_ENABLED | PHYSICOBJ_COLLISION_ON;
        o.movedByOde = true;
    }
    if (sleeping)
    {
        o.flags = PHYSICOBJ_COLLISION_ON;
        o.geom = dCreateSphere(space, 1.0);
        // Starts switched off to agree with an active cell count of zero; the first activated cell
        // switches it on.
        dGeomDisable(o.geom);
    }
    return o;
}

Object* FakeWorld::GetObjectById(int32_t id)
{
    auto it = objects.find(id);
    return it == objects.end() ? nullptr : it->second.object;
}

FakeObject* FakeWorld::Find(Object* object)
{
    for (auto& entry : objects)
        if (entry.second.object == object)
            return &entry.second;
    return nullptr;
}

// The physics object's rule: a disabled body with collision on switches its
// geometry on with its first active cell and off with its last.
void FakeWorld::OnCellActivated(Object* object)
{
    FakeObject* o = Find(object);
    if (!o)
        return;
    bool sleeping = !(o->flags & PHYSICOBJ_BODY_ENABLED) && (o->flags & PHYSICOBJ_COLLISION_ON);
    // The count is tested before it is raised, so only the change from 0 to 1 enables the
    // geometry.
    if (sleeping && o->activeCells == 0 && o->geom)
        dGeomEnable(o->geom);
    ++o->activeCells;
}

void FakeWorld::OnCellDeactivated(Object* object)
{
    FakeObject* o = Find(object);
    if (!o)
        return;
    // Lowered before the test, the mirror of activation, so the change from 1 to 0 disables the
    // geometry.
    --o->activeCells;
    bool sleeping = !(o->flags & PHYSICOBJ_BODY_ENABLED) && (o->flags & PHYSICOBJ_COLLISION_ON);
    if (sleeping && o->activeCells == 0 && o->geom)
        dGeomDisable(o->geom);
}

bool FakeWorld::TraceRay(GeomRay* ray, RayHit& hit, int a, int b, int c, int d, void* filter, int e, int flag)
{
    dVector3 start, direction;
    dGeomRayGet(ray->GetGeom(), start, direction);
    // The call is recorded before the answer is chosen, so misses are logged too.
    rayCalls.push_back({CVector(float(start[0]), float(start[1]), float(start[2])),
                        CVector(float(direction[0]), float(direction[1]), float(direction[2])), ray->GetLength(),
                        {a, b, c, d, e, flag}, filter == nullptr});
    if (!rayHits)
        return false;
    // The answer lies straight above or below the ray's start at the preset height, whatever the
    // ray's direction or length.
    hit.point = CVector(start[0], rayHitY, start[2]);
    return true;
}

size_t DrawingHost::Count(const std::string& kind) const
{
    size_t n = 0;
    for (const Shape& s : shapes)
        n += s.kind == kind;
    return n;
}

// Any other item or query, or a missing model, returns false and leaves the output untouched.
bool FakeModelServer::QueryItem(int id, int code, void* out)
{
    if (id != 0 || code != NODE_QUERY_MODEL || !model)
        return false;
    *static_cast<AnimatedModel**>(out) = model;
    return true;
}

// For the default size 2 there are N = 32 squares and M = 8 water cells to a side. The height
// field has one more sample than squares, hence the loops that run up to and including N.
CollisionScenario::CollisionScenario(int levelSize) : L(levelSize), N(16 * levelSize), M(4 * levelSize)
{
    space = dSimpleSpaceCreate(nullptr);
    // The geometry belongs to its objects, not to the space.
    dSpaceSetCleanup(space, 0);
    world = new FakeWorld(space);
    previousWorld = SetWorldHost(world);
    previousHost = SetServerHost(&host);
    RegisterLandscapeClasses();
    model = new AnimatedModel;
    server.model = model;
    land = new Landscape;
    EXPECT_TRUE(land->PrepareGrids(L));
    for (int r = 0; r <= N; ++r)
        for (int c = 0; c <= N; ++c)
            land->SetGridHeight(c, r, SampleHeight(c, r));
    // Wet water cells (1, 0) at 6.0, (5, 2) at 4.8 and (2, 6) at 3.0.
    std::string water(size_t(M) * M * 2, '\0');
    // Each entry is column + row * M and a raw level in steps of 0.12, so 50 gives 6.0. With M =
    // 8, cell (5, 2) is entry 21, at byte 42.
    const std::pair<int, int16_t> wet[] = {{1, 50}, {5 + 2 * M, 40}, {2 + 6 * M, 25}};
    for (const auto& cell : wet)
        water.replace(size_t(cell.first) * 2, 2, U16(uint16_t(cell.second)));
    EXPECT_TRUE(land->ParseWaterMap(reinterpret_cast<const uint8_t*>(water.data()), water.size(), 0));
    EXPECT_TRUE(land->InitCollision());
}

CollisionScenario::~CollisionScenario()
{
    // The landscape goes first, while its hosts and space still exist. The world must go before
    // the space, because its destructor destroys geometries that lie in it.
    delete land;
    delete model;
    SetServerHost(previousHost);
    SetWorldHost(previousWorld);
    delete world;
    dSpaceDestroy(space);
}

// The remainder term makes the field uneven: sample (2, 1) is 0.2 + 0.7 + 17 % 5 = 2.9.
float CollisionScenario::SampleHeight(int c, int r)
{
    return 0.05f * float(c * c) + 0.7f * float(r) + float((c * 7 + r * 3) % 5);
}

std::vector<GeomObject*> CollisionScenario::ObjectsOf(int col, int row, const rtClass* kind) const
{
    std::vector<GeomObject*> found;
    if (CollisionCell* cell = Cell(col, row))
        for (GeomObject* object : cell->m_geoms)
            if (object->GetClass() == kind)
                found.push_back(object);
    return found;
}

ModelNode* CollisionScenario::NewNode(float x0, float x1, float z0, float z1)
{
    ModelNode* node = new ModelNode;
    node->server = &server;
    // Item 0 is the one item the fake server answers for. The box height is fixed at -1 to 1.
    node->m_itemId = 0;
    node->m_box = NodeBox{{x0, -1, z0, x1, 1, z1}};
    return node;
}

std::vector<std::string> CollisionScenario::Log() const
{
    return log.Since();
}

}  // namespace test
