#pragma once
// The contact handlers' fixture: the guns' level (vehicles, guns, models)
// with the street objects' classes, a vehicle that records the damage it
// takes, shells that record how they were set off, the prototypes of
// tests/data/colliders/colliders.xml, a record of every effect asked for
// by name, and (on request) a soil world: one collision cell of 4 x 4
// squares, square (1, 0) mud and the rest sand, with its wheel traces.
//
// Contacts are built in the test: a position, a normal and the default
// surface, no geoms.
#include "../Objects/Guns/GunTestSupport.h"

#include "Server/Colliders/BulletColliders.h"
#include "Server/Colliders/CollisionCallbacks.h"
#include "Server/Colliders/CollisionPairs.h"
#include "Server/Objects/Base/Shell.h"
#include "Server/Objects/BlastWave.h"
#include "Server/Objects/BreakableObject.h"
#include "Server/Objects/DummyObject.h"
#include "Server/Objects/ParticleSplinter.h"
#include "Server/Objects/PhysicUnit.h"
#include "core/ClientItemsHost.h"
#include "core/Xml.h"
#include "landscape/CollisionCell.h"
#include "landscape/Landscape.h"
#include "world/World.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace test {

// A vehicle that notes every damage record before taking it.
class RecordingVehicle : public Vehicle
{
public:
    static rtClass* GetStaticClass() { return GunRecord<RecordingVehicle, Vehicle>("RecordingVehicle"); }
    rtClass* GetClass() const override { return GetStaticClass(); }
    explicit RecordingVehicle(const VehiclePrototypeInfo* info) : Vehicle(info) {}
    void Damage(const DamageInfo& damage) override
    {
        damages.push_back(damage);
        Vehicle::Damage(damage);
    }
    void SetTrailerIdForTest(int id) { m_trailerId = id; }
    std::vector<DamageInfo> damages;
};

class RecordingVehicleInfo : public VehiclePrototypeInfo
{
public:
    Obj* CreateObject() override { return new RecordingVehicle(this); }
};

// What a test shell was made to do.
struct ShellReactions
{
    int explosions = 0;
    std::vector<CVector> tracerHits;
};

class TestShellBase : public Shell
{
public:
    explicit TestShellBase(const ShellPrototypeInfo* info) : Shell(info) {}
    ~TestShellBase() override {}
    ShellReactions reactions;
};

// A shell of no kind of its own.
class PlainTestShell : public TestShellBase
{
public:
    static rtClass* GetStaticClass() { return GunRecord<PlainTestShell, Shell>("PlainTestShell"); }
    rtClass* GetClass() const override { return GetStaticClass(); }
    using TestShellBase::TestShellBase;
};

class TestBullet : public TestShellBase, public IBullet
{
public:
    static rtClass* GetStaticClass() { return GunRecord<TestBullet, Shell>("TestBullet"); }
    rtClass* GetClass() const override { return GetStaticClass(); }
    using TestShellBase::TestShellBase;
    void SetTracerHit(const CVector& point) override { reactions.tracerHits.push_back(point); }
};

class TestRocket : public TestShellBase, public IRocket
{
public:
    static rtClass* GetStaticClass() { return GunRecord<TestRocket, Shell>("TestRocket"); }
    rtClass* GetClass() const override { return GetStaticClass(); }
    using TestShellBase::TestShellBase;
    void Explode() override { ++reactions.explosions; }
};

class TestMortarShell : public TestShellBase, public IMortarShell
{
public:
    static rtClass* GetStaticClass() { return GunRecord<TestMortarShell, Shell>("TestMortarShell"); }
    rtClass* GetClass() const override { return GetStaticClass(); }
    using TestShellBase::TestShellBase;
    void Explode() override { ++reactions.explosions; }
};

template <class T>
class TestShellInfoOf : public ShellPrototypeInfo
{
public:
    // Shells collide as their model's shapes.
    TestShellInfoOf() { m_collisionKind = SIMPLE_COLLISION_MODEL; }
    Obj* CreateObject() override { return new T(this); }
};

inline PrototypeInfo* CreateColliderInfo(const CStr& className)
{
    if (className == "RecordingVehicle")
        return new RecordingVehicleInfo;
    if (className == "PlainTestShell")
        return new TestShellInfoOf<PlainTestShell>;
    if (className == "TestBullet")
        return new TestShellInfoOf<TestBullet>;
    if (className == "TestRocket")
        return new TestShellInfoOf<TestRocket>;
    if (className == "TestMortarShell")
        return new TestShellInfoOf<TestMortarShell>;
    return CreateGunInfo(className);
}

// The client's item lookups passed on, the effect names among them noted.
class EffectRecorder : public ClientItemsHost
{
public:
    EffectRecorder() : m_previous(g_Kernel->GetClient()->SetItemsHost(this)) {}
    ~EffectRecorder() override { g_Kernel->GetClient()->SetItemsHost(m_previous); }
    EffectRecorder(const EffectRecorder&) = delete;
    EffectRecorder& operator=(const EffectRecorder&) = delete;
    int GetItemId(const CStr& name) override
    {
        if (std::string(name.c_str()).rfind("ET_PS_", 0) == 0)
            names.push_back(name.c_str());
        return m_previous ? m_previous->GetItemId(name) : -1;
    }
    CStr GetItemName(int id) override { return m_previous ? m_previous->GetItemName(id) : CStr(); }
    float GetGroundHeight(float x, float z) override { return m_previous ? m_previous->GetGroundHeight(x, z) : 0; }
    float GetUnitProperty3008(int id, int sequence) override
    {
        return m_previous ? m_previous->GetUnitProperty3008(id, sequence) : 0;
    }
    float GetUnitProperty3009(int id, int sequence) override
    {
        return m_previous ? m_previous->GetUnitProperty3009(id, sequence) : -1;
    }
    int Count(const std::string& name) const { return int(std::count(names.begin(), names.end(), name)); }

    std::vector<std::string> names;

private:
    ClientItemsHost* m_previous;
};

// The vehicles' message host whose world a test may stand in for.
class ColliderHost : public VehicleMessageHost
{
public:
    SceneWorld* GetWorld() override { return world_ ? world_ : VehicleMessageHost::GetWorld(); }
    CStr GetLevelName() override { return levelName.empty() ? VehicleMessageHost::GetLevelName() : levelName; }
    SceneWorld* world_ = nullptr;
    CStr levelName;
};

inline std::string ColliderData(const char* name)
{
    return std::string(PV_TEST_DATA) + "/colliders/" + name;
}

inline dContact MakeContact(const CVector& position, const CVector& normal)
{
    dContact contact = dContact();
    contact.geom.pos[0] = position.x;
    contact.geom.pos[1] = position.y;
    contact.geom.pos[2] = position.z;
    contact.geom.normal[0] = normal.x;
    contact.geom.normal[1] = normal.y;
    contact.geom.normal[2] = normal.z;
    ApplyDefaultContactSurface(contact);
    return contact;
}

// A base that comes before the level in a fixture's bases: the level's
// static records' classes are registered before its landscape builds its
// terrain geoms by class name, as the game's start-up registers them, so
// that the first test of the process meets the same ground as the rest.
struct LandscapeClassesFirst
{
    LandscapeClassesFirst() { RegisterLandscapeClasses(); }
};

class ColliderTest : public LandscapeClassesFirst, public GunLevelTest
{
protected:
    ColliderTest()
    {
        for (rtClass* record : {BreakableObject::GetStaticClass(), PhysicUnit::GetStaticClass(),
                                BlastWave::GetStaticClass(), DummyObject::GetStaticClass(),
                                ParticleSplinter::GetStaticClass(), RecordingVehicle::GetStaticClass(),
                                PlainTestShell::GetStaticClass(), TestBullet::GetStaticClass(),
                                TestRocket::GetStaticClass(), TestMortarShell::GetStaticClass()})
            if (!g_Kernel->FindClass(CStr(record->m_name)))
                g_Kernel->RegisterClass(record);
        DummyObject::RegisterPropertyNames();
        PhysicUnit::RegisterPropertyNames();
        PrototypeManager::SetInfoFactory(CreateColliderInfo);
        for (const char* effect : kKeptEffects)
            AddModel(effect);
        AddModel("crate");
        const std::string path = ColliderData("colliders.xml");
        level->prototypes.LoadPrototypes(path.c_str());
        level->prototypes.RefreshPrototypes(path.c_str());
        DynamicScene::InitClashMaterial();
        AIFrameTime::Set(0.02f, 0);
        effects.reset(new EffectRecorder);
        colliderHost.TakeOver(host);
    }
    ~ColliderTest() override
    {
        effects.reset();
        level->world.container->RemoveAllObjects(true);
        dynamicScene.SetWorld(nullptr);
        soilWorld.reset();
        SetServerHost(&messages);
    }

    // The effects the tests need as nodes (kept ones, to see them replaced).
    static constexpr const char* kKeptEffects[] = {"ET_PS_WATERSPLASH", "ET_PS_BIGROADSMOKE",
                                                   "ET_PS_BIGSandSPLASH", "ET_PS_BIGMudSPLASH"};

    // A vehicle of the prototype with its body in the physics world, at
    // rest unless given a velocity.
    RecordingVehicle* Rammer(const CVector& at = CVector(64, 2, 64), const CVector& velocity = CVector(0, 0, 0),
                             const char* prototype = "rammer")
    {
        RecordingVehicle* vehicle = level->Create<RecordingVehicle>(prototype);
        if (!vehicle)
            return nullptr;
        vehicle->SetPosition(at);
        level->world.container->ProcessQueues();
        vehicle->SetPositionImpl(at);
        vehicle->SetUpdatingByODE(true);
        vehicle->SetLinearVelocity(velocity);
        return vehicle;
    }
    VehiclePart* Chassis(Vehicle* vehicle) { return vehicle->GetPart(CStr("CHASSIS")); }
    Wheel* FirstWheel(Vehicle* vehicle) { return vehicle->GetWheels().front().m_wheel; }
    template <class T>
    T* Make(const char* prototype, const CVector& at = CVector(70, 0, 64))
    {
        T* object = level->Create<T>(prototype);
        if (object)
            object->SetPosition(at);
        return object;
    }
    // A shell of the prototype that the object of shooterId fired from a
    // gun of the prototype (none: a shell whose gun prototype is unknown).
    template <class T>
    T* FiredShell(const char* prototype, int shooterId, const char* gunPrototype = "crash_gun")
    {
        T* shell = Make<T>(prototype, CVector(70, 1, 64));
        if (!shell)
            return nullptr;
        ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
        ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, "Shell"));
        doc->AppendChild(element.get());
        element->SetAttribute("EmittedObjId", std::to_string(shooterId).c_str());
        if (gunPrototype)
            element->SetAttribute("GunPrototypeName", gunPrototype);
        shell->LoadRuntimeFromXML(doc.get(), element.get());
        return shell;
    }
    template <class T>
    int CountLive()
    {
        int n = 0;
        const ObjSlotTable& table = level->world.container->GetAllObjects();
        for (int slot = 0; slot < ObjSlotTable::kSlots; ++slot)
            if (table.IsUsed(slot))
                if (T* object = dynamic_cast<T*>(table.GetRecord(slot).m_object))
                    n += object->IsAlive() ? 1 : 0;
        return n;
    }

    // A still water box of the level in cell (0, 0), which owns it.
    GeomObjectWater* AddWaterBox(const CVector& size, const CVector& at)
    {
        GeomObjectWater* water = new GeomObjectWater;
        dGeomID geom = dCreateBox(GetRootCollisionSpace(), size.x, size.y, size.z);
        OdeLayer::dGeomSetPosition(geom, at.x, at.y, at.z);
        water->SetGeom(geom);
        water->m_releaseGeom = false;
        level->Cell(0, 0)->m_geoms.insert(water);
        if (level->Cell(0, 0)->m_active)
            water->AddUser();
        return water;
    }
    // The pair table of the game's handlers, as a server's start-up binds
    // them before its dynamic scene, over every class the test has
    // registered by now: the level's static records' among them, or their
    // rows would be skipped and water and statics would take every contact
    // as solid ground. The fixture's scene was built before the test's
    // classes were registered, so the table and the near callback's classes
    // (shells, bullets, parts, bodies) are built again.
    void UseGameHandlers()
    {
        RegisterLandscapeClasses();
        BindCollisionCallbacks();
        DynamicScene::BuildPairTable();
    }

    // ---- the soil world
    void UseSoilWorld()
    {
        soilWorld.reset(new World);
        Landscape* land = soilWorld->GetLandscape();
        land->PrepareGrids(1);
        const std::string tiles = dir.file("tiles.txt");
        {
            std::ofstream out(tiles, std::ios::binary);
            out << "data\\tiles\\\ntiles\n";
            for (int i = 0; i < 16; ++i)
                out << (i == 1 ? "mud01.dds" : "sand01.dds") << " 0\n";
        }
        land->ReadTiles(tiles.c_str());
        dynamicScene.SetWorld(soilWorld.get());
        const std::string props = dir.file("tileprops.xml");
        WriteFile(props, "<tileprops><types>"
                         "<type name=\"GRASS_GENERAL\" splash=\"Grass\" friction=\"0.9\"/>"
                         "<type name=\"SAND\" splash=\"Sand\" friction=\"0.6\" resistance=\"0.25\"/>"
                         "<type name=\"MUD\" splash=\"Mud\" friction=\"0.5\" resistance=\"0.5\"/>"
                         "</types><tiles><sand01 type=\"SAND\"/><mud01 type=\"MUD\"/></tiles></tileprops>");
        dynamicScene.ReadSoilProps(props.c_str());
    }
    WheelTraceManager& Traces() { return soilWorld->GetWheelTraceManager(); }

    ColliderHost colliderHost;
    std::unique_ptr<EffectRecorder> effects;
    std::unique_ptr<World> soilWorld;
};

}  // namespace test
