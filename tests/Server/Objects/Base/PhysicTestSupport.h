#pragma once
// A level with physics for the physical objects' tests and bench: the
// physics world, the object container with physics prototypes, a landscape
// of 4 x 4 collision cells as the current world's terrain, and the game
// logic's world host, so the landscape's cell pass and its terrain geom
// reach the real objects and the real root space.
//
// Prototypes: "box" (GeomObj), "physic" (a TestPhysic with intersection
// radius 2 and look radius 5), "plain" (a TestPhysic without spheres) and
// "thing" (a game object without physics).
#include "ObjTestSupport.h"

#include "Server/AIFrameTime.h"
#include "core/GeomObject.h"
#include "landscape/CollisionCell.h"
#include "scene/servers/StatGroup.h"
#include <cmath>

#include "Server/DynamicScene.h"
#include "Server/ServerWorldHost.h"
#include "Server/Objects/Base/GeomObj.h"
#include "Server/Objects/Base/PhysicObj.h"
#include "landscape/Landscape.h"
#include "scene/SceneWorld.h"

#include <cstdint>
#include <string>

namespace test {

// A physical object that counts what its subclasses are told.
class TestPhysic : public PhysicObj
{
public:
    static rtClass* GetStaticClass()
    {
        static rtClass record = {"TestPhysic", sizeof(TestPhysic), nullptr, &Base, -1, nullptr, 0};
        return &record;
    }
    rtClass* GetClass() const override { return GetStaticClass(); }
    explicit TestPhysic(const PhysicObjPrototypeInfo* info) : PhysicObj(info) {}

    void UpdateOwnMotion(float frameTime) override
    {
        ++ownMotions;
        lastOwnMotion = frameTime;
    }
    void SetSpace(dSpaceID space) override
    {
        spacesHanded.push_back(space);
        PhysicObj::SetSpace(space);
    }

    int ownMotions = 0;
    float lastOwnMotion = 0;
    std::vector<dSpaceID> spacesHanded;

private:
    static rtClass* Base() { return PhysicObj::GetStaticClass(); }
};

class TestPhysicInfo : public PhysicObjPrototypeInfo
{
public:
    Obj* CreateObject() override { return new TestPhysic(this); }
};

inline PrototypeInfo* CreatePhysicInfo(const CStr& className)
{
    if (className == "GeomObj")
        return new GeomObjPrototypeInfo;
    if (className == "TestPhysic")
        return new TestPhysicInfo;
    return CreateThingInfo(className);
}

class LevelWorld : public SceneWorld
{
public:
    int GetLandSize() override { return land ? land->GetLevelSize() : 0; }
    CVector GetSunDirection() override { return CVector(0, -1, 0); }
    SceneTerrain* GetLandscape() override { return land; }
    SceneGraph* GetSceneGraph() override { return scene; }

    Landscape* land = nullptr;
    SceneGraph* scene = nullptr;
};

// The recording game host with the level as its world.
class LevelGameHost : public RecordingGameHost
{
public:
    SceneWorld* GetWorld() override { return &level; }
    StatGroupRegistry* GetStatGroups() override { return groups; }

    LevelWorld level;
    StatGroupRegistry* groups = nullptr;
};

// InitPhysicsWorld for the owner's lifetime: made before and destroyed
// after every object.
class PhysicsScope
{
public:
    PhysicsScope()
    {
        RegisterPhysicObjectClasses();
        if (!g_Kernel->FindClass(CStr("TestPhysic")))
            g_Kernel->RegisterClass(TestPhysic::GetStaticClass());
        InitPhysicsWorld();
    }
    ~PhysicsScope() { DestroyPhysicsWorld(); }
};

class PhysicsLevel
{
public:
    // cells: collision cells a side (the benches fill larger levels).
    explicit PhysicsLevel(int cells = 4)
    {
        m_previousWorldHost = SetWorldHost(&worldHost);
        PrototypeManager::SetInfoFactory(CreatePhysicInfo);
        G_PROTOTYPE_MANAGER = &prototypes;
        LoadPrototypes();
        PhysicObj::RegisterPropertyNames();
        land = new Landscape;
        land->PrepareGrids(cells);
        host.level.land = land;
        land->InitCollision();
    }
    ~PhysicsLevel()
    {
        world.container->RemoveAllObjects(true);
        land->DestroyCollisionGrid();
        host.level.land = nullptr;
        delete land;
        G_PROTOTYPE_MANAGER = &world.prototypes;
        SetWorldHost(m_previousWorldHost);
    }
    PhysicsLevel(const PhysicsLevel&) = delete;
    PhysicsLevel& operator=(const PhysicsLevel&) = delete;

    // The container's prototypes are these while the level lives.
    template <class T = PhysicObj>
    T* Create(const char* prototype, const char* name = "")
    {
        int id = world.container->CreateNewObject(prototypes.GetPrototypeId(CStr(prototype)), CStr(name), -1,
                                                  OBJ_DEFAULT_BELONG);
        return dynamic_cast<T*>(world.container->GetEntityByObjId(id));
    }
    GeomObj* CreateBox(const CVector& size, float mass, const CVector& at)
    {
        GeomObj* box = Create<GeomObj>("box");
        box->SetBox(size, mass, 1.0f, true);
        box->SetPosition(at);
        return box;
    }
    CollisionCell* Cell(int x, int y) const { return land->GetCollisionCell(x, y); }
    // A still box of the level's statics in the root space, held by the
    // cell (x, y), which owns it; on only while the cell is active.
    GeomObjectStatics* AddStaticBox(const CVector& size, const CVector& at, int x, int y)
    {
        GeomObjectStatics* statics = new GeomObjectStatics;
        dGeomID geom = dCreateBox(GetRootCollisionSpace(), size.x, size.y, size.z);
        OdeLayer::dGeomSetPosition(geom, at.x, at.y, at.z);
        statics->SetGeom(geom);
        statics->m_releaseGeom = false;
        Cell(x, y)->m_geoms.insert(statics);
        if (Cell(x, y)->m_active)
            statics->AddUser();
        return statics;
    }
    // The landscape's per-frame cell pass over every cell.
    void RunCellPass()
    {
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                if (CollisionCell* c = Cell(x, y))
                    c->m_dirty = true;
        land->UpdateCollisionCells();
    }

    PhysicsScope physics;
    ObjectWorld world;
    PrototypeManager prototypes;
    ServerWorldHost worldHost;
    LevelGameHost host;
    Landscape* land = nullptr;

private:
    void LoadPrototypes()
    {
        const char text[] =
            "<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\" ?>\n<Prototypes>\n"
            "<Prototype Class=\"GeomObj\" Name=\"box\" />\n"
            "<Prototype Class=\"TestPhysic\" Name=\"physic\" IntersectionRadius=\"2\" LookRadius=\"5\" />\n"
            "<Prototype Class=\"TestPhysic\" Name=\"plain\" />\n"
            "<Prototype Class=\"TestThing\" Name=\"thing\" />\n"
            "</Prototypes>\n";
        LoadPrototypeText(prototypes, text);
    }

    WorldHost* m_previousWorldHost = nullptr;
};

// The falling-box scenario: a 1 m box of mass 10 dropped from 3 m onto a
// static 10 x 1 x 10 box (its top at 0.5), auto-disabling after 5 idle
// steps, stepped and collided at 100 Hz. The hash covers the box's state
// after every step (positions to the millimetre, the sleep and collision
// marks); sleptAt is the step at which its body went to sleep, -1 never.
struct FallResult
{
    uint64_t hash = 1469598103934665603ull;
    int sleptAt = -1;
    bool collisionOffAfterSleep = false;
    float restingY = 0;
};

inline void HashValue(uint64_t& hash, int64_t value)
{
    for (int i = 0; i < 8; ++i)
    {
        hash ^= uint64_t(value >> (8 * i)) & 0xFF;
        hash *= 1099511628211ull;
    }
}

inline FallResult RunFallingBoxScenario(PhysicsLevel& level, int steps)
{
    FallResult result;
    level.AddStaticBox(CVector(10, 1, 10), CVector(64, 0, 64), 0, 0);
    GeomObj* box = level.CreateBox(CVector(1, 1, 1), 10, CVector(64, 3, 64));
    box->SetAutoDisable(true, 0.1f, 0.1f, 5);
    box->LinkToCells();
    AIFrameTime::Set(0.01f, 0);
    DynamicScene scene;
    for (int i = 0; i < steps; ++i)
    {
        scene.Collide(0.01f);
        scene.PhysicsStep(0.01f);
        level.land->UpdateCollisionCells();
        const CVector p = box->GetPosition();
        HashValue(result.hash, int64_t(std::lround(p.x * 1000)));
        HashValue(result.hash, int64_t(std::lround(p.y * 1000)));
        HashValue(result.hash, int64_t(std::lround(p.z * 1000)));
        HashValue(result.hash, int64_t(box->GetPhysicFlags()));
        if (result.sleptAt < 0 && !(box->GetPhysicFlags() & PHYSICOBJ_BODY_ENABLED))
        {
            result.sleptAt = i;
            result.collisionOffAfterSleep = !dGeomIsEnabled(reinterpret_cast<dGeomID>(box->GetSpace()));
        }
    }
    result.restingY = box->GetPosition().y;
    return result;
}

}  // namespace test
