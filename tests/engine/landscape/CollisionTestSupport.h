#pragma once
// The collision tests' scenario: a landscape of land size L with an uneven
// height field and three wet water cells, its collision grid built in an
// ODE space of the test's own, a fake world (objects by id with their
// physics flags, the ground-ray query) and a server host that records the
// debug primitives.
#include "LandscapeTestSupport.h"
#include "models/AnimatedModel.h"
#include "core/GeomObject.h"
#include "landscape/CollisionCell.h"
#include "scene/servers/ResourceServer.h"
#include "landscape/WorldHost.h"

#include <map>
#include <string>
#include <vector>

namespace test {

// One fake game object of the world's table.
struct FakeObject
{
    Object* object = nullptr;
    bool physic = true;
    uint32_t flags = 0;      // PhysicObjFlags
    bool movedByOde = false;
    int activeCells = 0;
    dGeomID geom = nullptr;  // its collision geometry, switched by the cell count
};

class FakeWorld : public WorldHost
{
public:
    explicit FakeWorld(dSpaceID rootSpace) : space(rootSpace) {}
    ~FakeWorld() override;

    // A new object under id; moving: enabled body moved by the physics
    // world; sleeping: disabled body with collision on and its own geom.
    FakeObject& Add(int32_t id, bool moving, bool sleeping);

    Object* GetObjectById(int32_t id) override;
    bool IsPhysicObj(Object* object) override { return Find(object) && Find(object)->physic; }
    uint32_t GetPhysicFlags(Object* object) override { return Find(object) ? Find(object)->flags : 0; }
    bool IsUpdatingByODE(Object* object) override { return Find(object) && Find(object)->movedByOde; }
    void OnCellActivated(Object* object) override;
    void OnCellDeactivated(Object* object) override;
    bool TraceRay(GeomRay* ray, RayHit& hit, int a, int b, int c, int d, void* filter, int e, int flag) override;
    dSpaceID GetRootSpace() override { return space; }

    FakeObject* Find(Object* object);

    dSpaceID space;
    std::map<int32_t, FakeObject> objects;
    // What the ray query saw, and what it answers.
    struct RayCall
    {
        CVector start, direction;
        float length;
        std::vector<int> settings;
        bool filterNull;
    };
    std::vector<RayCall> rayCalls;
    bool rayHits = false;
    float rayHitY = 0;
};

// The server host with the recording device that also records the debug
// primitives.
class DrawingHost : public LandscapeServerHost
{
public:
    struct Shape
    {
        std::string kind;  // "line", "triangle", "box"
        std::vector<CVector> points;
        uint32_t colour;
    };
    void DrawLine(const CVector& a, const CVector& b, uint32_t colour) override { shapes.push_back({"line", {a, b}, colour}); }
    void DrawTriangle(const CVector& a, const CVector& b, const CVector& c, uint32_t colour) override
    {
        shapes.push_back({"triangle", {a, b, c}, colour});
    }
    void DrawBox(const CVector& min, const CVector& max, uint32_t colour) override
    {
        shapes.push_back({"box", {min, max}, colour});
    }
    size_t Count(const std::string& kind) const;
    std::vector<Shape> shapes;
};

// A model server of one item whose model query answers the test's model.
class FakeModelServer : public ResourceServer
{
public:
    int AddItem(const char*, const char*) override { return -1; }
    bool QueryItem(int id, int code, void* out) override;
    bool Notify(int) override { return true; }
    void RenderItem(int, void*) override {}
    bool SaveServerFile(const char*) override { return true; }
    void LoadItemRefs(ItemRefs&) override {}

    AnimatedModel* model = nullptr;  // the answer for item 0
};

// A scene node of that server with its box and world matrix set directly;
// it answers its item id as model nodes do.
class ModelNode : public SgNode
{
public:
    ResourceServer* GetServer() override { return server; }
    bool GetPropertyRaw(int id, void* value) override
    {
        if (value && id == SGNODE_PROP_ITEM_ID)
        {
            *static_cast<int32_t*>(value) = m_itemId;
            return true;
        }
        if (value && id == 8718 && obstacle)
        {
            *static_cast<intptr_t*>(value) = reinterpret_cast<intptr_t>(obstacle);
            return true;
        }
        return SgNode::GetPropertyRaw(id, value);
    }
    ResourceServer* server = nullptr;
    GeomUserData* obstacle = nullptr;  // answered as property 8718
};

class CollisionScenario : public ::testing::Test
{
public:
    // Sample (c, r) of the uneven field: no two triangles of a square lie
    // in one plane.
    static float SampleHeight(int c, int r);

protected:
    explicit CollisionScenario(int levelSize = 2);
    ~CollisionScenario() override;
    // The objects of the class in cell (col, row).
    std::vector<GeomObject*> ObjectsOf(int col, int row, const rtClass* kind) const;
    CollisionCell* Cell(int col, int row) const { return land->GetCollisionCell(col, row); }
    // A node of the fake server, at the origin with identity transforms,
    // whose box spans the given world x and z ranges.
    ModelNode* NewNode(float x0, float x1, float z0, float z1);
    std::vector<std::string> Log() const;

    int L, N, M;
    dSpaceID space = nullptr;
    FakeWorld* world = nullptr;
    WorldHost* previousWorld = nullptr;
    DrawingHost host;
    ServerHost* previousHost = nullptr;
    Landscape* land = nullptr;
    FakeModelServer server;
    AnimatedModel* model = nullptr;
    KernelLog log;
};

}  // namespace test
