#pragma once
// The locations' level: the physical objects' level (container, events,
// cells, the recording game host with its messages and level name "r1m1")
// with the relationship table, the location classes and their property
// names, a player double and an event probe that records what the
// locations send.
//
// Prototypes: "spot" (a TestLocation of radius 10), "genericLocation" (a
// Location of radius 5), "car" (a vehicle double with an intersection
// sphere of radius 2) and "probe".
#include "Base/PhysicTestSupport.h"

#include "Server/Objects/Location.h"
#include "Server/Objects/PropertyIds.h"
#include "Server/Objects/Vehicle.h"
#include "Server/Objects/PhysicBodies/PhysicBody.h"
#include "Server/PassageData.h"
#include "Server/ProcessManager.h"
#include "Server/Relationship.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace test {

// A physical object whose class record the test chooses: Vehicle's unless
// told otherwise.
class VehicleDouble : public TestPhysic
{
public:
    explicit VehicleDouble(const PhysicObjPrototypeInfo* info) : TestPhysic(info) {}
    rtClass* GetClass() const override { return record; }
    rtClass* record = Vehicle::GetStaticClass();
};

// A record of a class derived from Vehicle (a trailer, say).
inline rtClass* DerivedVehicleClass()
{
    static rtClass* (*base)() = [] { return Vehicle::GetStaticClass(); };
    static rtClass record = {"TestTrailer", sizeof(VehicleDouble), nullptr, base, -1, nullptr, 0};
    return &record;
}

// The intersection records of the objects, as a look of theirs would find.
inline void InsertIntersections(const std::vector<Obj*>& objects, GeomUserDataSet& result)
{
    for (Obj* object : objects)
        if (PhysicObj* physical = dynamic_cast<PhysicObj*>(object))
            if (physical->GetIntersection())
                result.Insert(physical->GetIntersection());
}

// A location whose looks find what the test scripts for each frame (the
// real query while nothing is scripted), and whose hooks are journalled.
class TestLocation : public Location
{
public:
    static rtClass* GetStaticClass()
    {
        static rtClass record = {"TestLocation", sizeof(TestLocation), nullptr, &Base, -1, nullptr, 0};
        return &record;
    }
    rtClass* GetClass() const override { return GetStaticClass(); }
    explicit TestLocation(const SimplePhysicObjPrototypeInfo* info) : Location(info) {}

    void OnObjectEnter(Obj* object) override { hooks.push_back("enter " + std::to_string(object->GetId())); }
    void OnObjectLeave(Obj* object) override { hooks.push_back("leave " + std::to_string(object->GetId())); }

    // The next looks find these objects; real queries after clear().
    std::vector<Obj*> scripted;
    bool useScript = false;
    std::vector<std::string> hooks;
    int looks = 0;

protected:
    void CollectIntersected(GeomUserDataSet& result) override
    {
        ++looks;
        if (!useScript)
            return Location::CollectIntersected(result);
        InsertIntersections(scripted, result);
    }

private:
    static rtClass* Base() { return Location::GetStaticClass(); }
};

// Records every event it receives: "<event> <sender> <param1> <param2>",
// an empty parameter written as "-".
class EventProbe : public Obj
{
public:
    explicit EventProbe(const PrototypeInfo* info) : Obj(info) {}
    int ProcessEvent(const GameEventRecord& event) override
    {
        received.push_back(std::to_string(event.m_eventId) + " " + std::to_string(event.m_senderId) + " " +
                           Param(event.m_param1) + " " + Param(event.m_param2));
        return Obj::ProcessEvent(event);
    }
    static std::string Param(const AIParam& value)
    {
        return value.GetType() == AIPARAM_UNDEFINE ? "-" : std::to_string(value.AsInt());
    }
    std::vector<std::string> received;
};

// Both passes of the prototype files over the text (the second reads the
// keys that come with the model, "Radius" among them).
inline void LoadPrototypesBothPasses(PrototypeManager& prototypes, const char* text)
{
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("pv_location_prototypes_" + std::to_string(std::random_device()()) + ".xml");
    {
        std::ofstream out(path, std::ios::binary);
        out << text;
    }
    prototypes.LoadPrototypes(path.c_str());
    prototypes.RefreshPrototypes(path.c_str());
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

template <class Made, class InfoBase>
class MadeInfo : public InfoBase
{
public:
    Obj* CreateObject() override { return new Made(this); }
};

inline PrototypeInfo* CreateLocationTestInfo(const CStr& className)
{
    if (className == "Location")
        return new LocationPrototypeInfo;
    if (className == "TestLocation")
        return new MadeInfo<TestLocation, LocationPrototypeInfo>;
    if (className == "VehicleDouble")
        return new MadeInfo<VehicleDouble, PhysicObjPrototypeInfo>;
    if (className == "EventProbe")
        return new MadeInfo<EventProbe, PrototypeInfo>;
    return CreatePhysicInfo(className);
}

// The player: his vehicle by id.
class LocationPlayer : public Obj, public IPlayer
{
public:
    LocationPlayer() : Obj(nullptr) {}
    Obj* GetVehicle() const override { return theObjects ? theObjects->GetEntityByObjId(vehicleId) : nullptr; }
    int vehicleId = -1;
};

inline void RegisterLocationClassOnce(rtClass* record)
{
    if (!g_Kernel->FindClass(CStr(record->m_name)))
        g_Kernel->RegisterClass(record);
}

class LocationLevel
{
public:
    LocationLevel()
    {
        for (rtClass* record : {Location::GetStaticClass(), TestLocation::GetStaticClass()})
            RegisterLocationClassOnce(record);
        PhysicBody::RegisterClasses();
        Obj::RegisterPropertyNames();
        SimplePhysicObj::RegisterPropertyNames();
        Location::RegisterPropertyNames();
        m_previousRelationship = g_Relationship;
        g_Relationship = &relationship;
        PrototypeManager::SetInfoFactory(CreateLocationTestInfo);
        LoadPrototypesBothPasses(level.prototypes,
                          "<Prototypes>\n"
                          "<Prototype Class=\"TestLocation\" Name=\"spot\" Radius=\"10\" />\n"
                          "<Prototype Class=\"Location\" Name=\"genericLocation\" Radius=\"5\" />\n"
                          "<Prototype Class=\"VehicleDouble\" Name=\"car\" IntersectionRadius=\"2\" />\n"
                          "<Prototype Class=\"EventProbe\" Name=\"probe\" />\n"
                          "</Prototypes>\n");
        probe = level.Create<EventProbe>("probe");
    }
    ~LocationLevel()
    {
        SetGlobalPlayer(nullptr);
        SetPassageData(nullptr);
        level.world.container->RemoveAllObjects(true);
        PrototypeManager::SetInfoFactory(CreatePhysicInfo);
        g_Relationship = m_previousRelationship;
    }

    TestLocation* Spot(const char* name = "", const CVector& at = CVector(64, 0, 64))
    {
        TestLocation* spot = level.Create<TestLocation>("spot", name);
        if (spot)
        {
            spot->SetPosition(at);
            for (int event : {GE_OBJECT_ENTERS_LOCATION, GE_OBJECT_LEAVES_LOCATION, GE_OBJECT_IN_LOCATION})
                spot->Subscribe(event, probe->GetId());
        }
        return spot;
    }
    VehicleDouble* Car(const CVector& at = CVector(64, 0, 64), const char* name = "")
    {
        VehicleDouble* car = level.Create<VehicleDouble>("car", name);
        if (car)
            car->SetPosition(at);
        return car;
    }
    // The player, driving the vehicle.
    LocationPlayer* Player(Obj* vehicle)
    {
        LocationPlayer* player = new LocationPlayer;
        level.world.container->AddObject(player);
        player->vehicleId = vehicle ? vehicle->GetId() : -1;
        SetGlobalPlayer(player);
        return player;
    }
    // One update of the location at dt, the AI's frame time aiFrame (dt
    // when not given), with the events delivered afterwards.
    void Step(Location* location, float dt, float aiFrame = -1)
    {
        AIFrameTime::Set(aiFrame < 0 ? dt : aiFrame, 0);
        location->Update(dt, 0);
        level.world.events.Update(0.01f, 1);
    }
    // What the probe received since the last call.
    std::vector<std::string> Received()
    {
        std::vector<std::string> out;
        out.swap(probe->received);
        return out;
    }
    static std::string Event(int event, int sender, int p1, int p2 = -999)
    {
        return std::to_string(event) + " " + std::to_string(sender) + " " + std::to_string(p1) + " " +
               (p2 == -999 ? "-" : std::to_string(p2));
    }

    PhysicsLevel level;
    Relationship relationship;
    EventProbe* probe = nullptr;

private:
    Relationship* m_previousRelationship = nullptr;
};

}  // namespace test
