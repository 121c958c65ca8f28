#pragma once
// The vehicles' fixture: the vehicle parts' level (physics, container,
// models, scene, decals) with the wheel, cabin, chassis and basket classes
// registered, the resource types and vehicle part types of
// tests/data/vehicles, and the wheel models built in the test: one, two
// and three skins. Prototypes come from files under tests/data/vehicles,
// loaded in both passes.
#include "PhysicBodies/VehiclePartTestSupport.h"
#include "../RepositoryTestSupport.h"

#include "Server/AIFrameTime.h"
#include "Server/DynamicScene.h"
#include "Server/ProcessManager.h"
#include "Server/Objects/Basket.h"
#include "Server/Objects/Cabin.h"
#include "Server/Objects/Chassis.h"
#include "Server/Objects/Vehicle.h"
#include "Server/Objects/Wheel.h"
#include "Server/ResourceManager.h"
#include "Server/Server.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace test {

// A gun as the vehicle weighs its damage: a fixed amount at every point.
class TestDamageGun : public VehiclePart, public IGunDamage
{
public:
    static rtClass* GetStaticClass()
    {
        static rtClass record = {"TestDamageGun", sizeof(TestDamageGun), nullptr, &Base, -1, nullptr, 0};
        return &record;
    }
    rtClass* GetClass() const override { return GetStaticClass(); }
    explicit TestDamageGun(const VehiclePartPrototypeInfo* info) : VehiclePart(info) {}
    float GetDamageAt(const CVector&, const IdList& ignored) override
    {
        lastIgnored = ignored;
        return damage;
    }
    float GetDamageFrom(const CVector&, const CVector&, const IdList& ignored) override
    {
        lastIgnored = ignored;
        return damage * 2;
    }
    float damage = 12.5f;
    IdList lastIgnored;

private:
    static rtClass* Base() { return VehiclePart::GetStaticClass(); }
};

class TestDamageGunInfo : public VehiclePartPrototypeInfo
{
public:
    Obj* CreateObject() override { return new TestDamageGun(this); }
};

inline PrototypeInfo* CreateVehicleInfo(const CStr& className)
{
    if (className == "TestDamageGun")
        return new TestDamageGunInfo;
    if (className == "TestChest")
        return new TestChestInfo;
    if (PrototypeInfo* info = Server::CreatePrototypeInfo(className))
        return info;
    return CreatePartInfo(className);
}

inline std::string VehicleData(const char* name)
{
    return std::string(PV_TEST_DATA) + "/vehicles/" + name;
}

// The parts' message host that also notes the messages sent at once.
class VehicleMessageHost : public MessageHost
{
public:
    int SendMessage(int type, int p1, int p2, int p3, int p4, const CStr& text, const AIParam&) override
    {
        sent.push_back({type, p1, p2 | p3 | p4, text.c_str()});
        return 0;
    }
    std::vector<Message> sent;
};

// Every event the manager delivers.
class RecordedEvents : public GameEventReceivers
{
public:
    bool DeliverTo(int, const GameEventRecord& event) override
    {
        events.push_back(event);
        return true;
    }
    void DeliverToAll(const GameEventRecord& event) override { events.push_back(event); }
    int Count(int eventId) const
    {
        int n = 0;
        for (const GameEventRecord& event : events)
            n += event.m_eventId == eventId ? 1 : 0;
        return n;
    }
    std::vector<GameEventRecord> events;
};

// The player, driving the vehicle it is given.
class VehicleTestDriver : public TestThing, public IPlayer
{
public:
    using TestThing::TestThing;
    Obj* GetVehicle() const override { return vehicle; }
    Obj* vehicle = nullptr;
};

class VehicleLevelTest : public PartLevelTest
{
protected:
    VehicleLevelTest() : m_previousScene(DynamicScene::GetInstance()), m_previousTypes(g_ResourceManager)
    {
        PrototypeManager::SetInfoFactory(CreateVehicleInfo);
        RegisterComplexObjectClasses();
        for (rtClass* record : {Wheel::GetStaticClass(), Cabin::GetStaticClass(), Chassis::GetStaticClass(),
                                Basket::GetStaticClass(), Vehicle::GetStaticClass(),
                                TestDamageGun::GetStaticClass(), GeomRepository::GetStaticClass(),
                                IzvratRepository::GetStaticClass()})
            if (!g_Kernel->FindClass(CStr(record->m_name)))
                g_Kernel->RegisterClass(record);
        Cabin::RegisterPropertyNames();
        Chassis::RegisterPropertyNames();
        Vehicle::RegisterPropertyNames();
        SimplePhysicObj::RegisterPropertyNames();
        DynamicScene::SetInstance(&dynamicScene);
        types.LoadResourceTypes(VehicleData("resourcetypes.xml").c_str());
        types.LoadVehiclePartTypes(VehicleData("vehicleparttypes.xml").c_str());
        g_ResourceManager = &types;
        messages.TakeOver(host);
    }
    ~VehicleLevelTest() override
    {
        level->world.container->RemoveAllObjects(true);
        SetServerHost(&host);
        g_ResourceManager = m_previousTypes;
        DynamicScene::SetInstance(m_previousScene);
        PrototypeManager::SetInfoFactory(CreatePartInfo);
    }

    // Both passes of tests/data/vehicles/<name>.
    void LoadVehicleFile(const char* name)
    {
        AddPartModels();
        BuildGroupModel(AddModel("wheel_one_skin"), {1});
        BuildGroupModel(AddModel("wheel_two_skins"), {2});
        BuildGroupModel(AddModel("wheel_three_skins"), {3});
        AddModel("spring");
        AddChassisModel("chassis", {"LP_WHL01L", "LP_WHL01R", "LP_WHL02L", "LP_WHL02R", "LP_SSP01L", "LP_SSP01R",
                                    "LP_SSP02L", "LP_SSP02R"});
        AddChassisModel("short_chassis", {"LP_WHL01L", "LP_WHL01R"});
        const std::string path = VehicleData(name);
        level->prototypes.LoadPrototypes(path.c_str());
        level->prototypes.RefreshPrototypes(path.c_str());
    }
    // The wheel load points of a chassis: front (z 1.5) and rear (z -1.5)
    // pairs, left at x 1 and right at x -1, 0.2 below the body's centre;
    // the suspension points 0.3 above their wheels'. The collision box is
    // 2 x 0.4 x 3, 0.2 above the centre.
    static CVector LoadPointPosition(const std::string& name)
    {
        const int pair = name[7] - '1';
        const float x = name[8] == 'L' ? 1.0f : -1.0f;
        const float y = name.compare(0, 6, "LP_SSP") == 0 ? 0.1f : -0.2f;
        return CVector(x, y, pair == 0 ? 1.5f : -1.5f);
    }
    void AddChassisModel(const char* name, const std::vector<std::string>& loadPoints)
    {
        std::vector<std::string> bones{"root"};
        bones.insert(bones.end(), loadPoints.begin(), loadPoints.end());
        AnimatedModel& model = AddModel(name);
        BuildGroupModel(model, {1}, bones);
        for (size_t i = 1; i < bones.size(); ++i)
            model.m_bones[i].position = LoadPointPosition(bones[i]);
        model.m_collisionPrimitives.front().position = CVector(0, 0.2f, 0);
        model.m_collisionPrimitives.front().size = CVector(2, 0.4f, 3);
    }
    Vehicle* MakeVehicle(const char* prototype, const CVector& at = CVector(64, 2, 64))
    {
        Vehicle* vehicle = level->Create<Vehicle>(prototype);
        if (vehicle)
            vehicle->SetPosition(at);
        return vehicle;
    }
    template <class Info>
    Info* InfoOf(const char* name)
    {
        return dynamic_cast<Info*>(level->prototypes.FindPrototypeInfo(CStr(name)));
    }

    DynamicScene dynamicScene;
    ResourceManager types;
    VehicleMessageHost messages;

private:
    DynamicScene* m_previousScene;
    ResourceManager* m_previousTypes;
};

// A level with a flat floor 120 m a side under the point (64, 0, 64), the
// vehicles of tests/data/vehicles/vehicles.xml, stepped at 100 Hz.
class VehicleGroundTest : public VehicleLevelTest
{
protected:
    VehicleGroundTest() { LoadVehicleFile("vehicles.xml"); }
    // A truck dropped onto a flat floor from 0.8 m, physics on.
    Vehicle* DropTruck()
    {
        level->AddStaticBox(CVector(120, 1, 120), CVector(64, -0.5f, 64), 0, 0);
        Vehicle* truck = MakeVehicle("truck", CVector(64, 0.8f, 64));
        level->world.container->ProcessQueues();
        truck->SetPositionImpl(CVector(64, 0.8f, 64));
        truck->SetUpdatingByODE(true);
        truck->LinkToCells();
        for (const WheelSlot& slot : truck->GetWheels())
            slot.m_wheel->LinkToCells();
        AIFrameTime::Set(0.01f, 0);
        return truck;
    }
    // Collided and stepped at 100 Hz, the cells passed after each step;
    // the hash takes the vehicle's and the wheels' positions to the
    // millimetre after every step.
    uint64_t Run(Vehicle* truck, int steps)
    {
        uint64_t hash = 1469598103934665603ull;
        for (int i = 0; i < steps; ++i)
        {
            dynamicScene.Collide(0.01f);
            dynamicScene.PhysicsStep(0.01f);
            level->land->UpdateCollisionCells();
            std::vector<CVector> points{truck->GetPosition()};
            for (const WheelSlot& slot : truck->GetWheels())
                points.push_back(slot.m_wheel->GetPosition());
            for (const CVector& p : points)
                for (float v : {p.x, p.y, p.z})
                    HashValue(hash, int64_t(std::lround(v * 1000)));
        }
        return hash;
    }
};

}  // namespace test
