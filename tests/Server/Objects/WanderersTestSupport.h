#pragma once
// The wanderers' fixture: the teams' fixture (TeamTestSupport.h) over a
// physics world, so that waypoint locations can be made, with the caravan,
// vagabond and manager classes registered, a game host whose world has a
// scene graph (for the spawn-blocked cells), the player double of the
// locations' fixture, and:
// - WandererCar: a vehicle double that is a physical object (placed by
//   the generator) and writes what a wandering team asks of it to a
//   journal ("ground", "skin", "join", "ware <name> <amount>");
// - prototypes: the generators "tradersGen" (two cars, every record once,
//   no draw), "guardsGen" (two cars) and "singleGen" (one car); the
//   caravans "caravanTeam" (traders with wares "fuel", "food", "water" and
//   guards), "tradersOnly" (no guards generator); the vagabonds "vagabond"
//   (wares "fuel", "food") and "bareVagabond" (no wares); "guardTeam" (a
//   plain Team); "genericLocation" (a Location), "wanderersManager" and
//   "probe" (the locations' fixture's event probe).
#include "Base/PhysicTestSupport.h"
#include "LocationTestSupport.h"
#include "TeamTestSupport.h"

#include "Server/DynamicScene.h"
#include "Server/ObjectLoader.h"
#include "Server/Objects/CaravanTeam.h"
#include "Server/Objects/Location.h"
#include "Server/Objects/VagabondTeam.h"
#include "Server/Objects/WanderersManager.h"
#include "scene/SceneGraph.h"

#include <memory>
#include <string>
#include <vector>

namespace test {

class WandererCar : public PhysicObj, public VehicleKindStub, public IFormationVehicle
{
public:
    static rtClass* GetStaticClass()
    {
        static rtClass record = {"WandererCar", sizeof(WandererCar), nullptr, &Base, -1, nullptr, 0};
        return &record;
    }
    rtClass* GetClass() const override { return GetStaticClass(); }
    explicit WandererCar(const PhysicObjPrototypeInfo* info) : PhysicObj(info) {}

    void SetGamePositionOnGround(const CVector& at, bool) override
    {
        journal.push_back("ground");
        groundedAt = at;
        PhysicObj::SetPosition(at);
    }
    CVector GetPosition() const override { return PhysicObj::GetPosition(); }
    void SetPosition(const CVector& at) override { PhysicObj::SetPosition(at); }
    CVector GetDirection() override { return PhysicObj::GetDirection(); }
    void SetDirection(const CVector& to) override { PhysicObj::SetDirection(to); }
    float GetCruisingSpeed() const override { return cruisingSpeed; }
    int GetIndexInTeam() const override { return indexInTeam; }
    void SetRandomSkin() override
    {
        journal.push_back("skin");
        VehicleKindStub::SetRandomSkin();
    }
    void SetIndexInTeam(int index) override
    {
        if (index >= 0 && indexInTeam < 0)
            journal.push_back("join");
        VehicleKindStub::SetIndexInTeam(index);
    }
    bool AddItemsToRepository(const CStr& ware, int amount) override
    {
        journal.push_back("ware " + std::string(ware.c_str()) + " " + std::to_string(amount));
        return true;
    }

    std::vector<std::string> journal;
    CVector groundedAt{-1, -1, -1};

private:
    static rtClass* Base() { return Vehicle::GetStaticClass(); }
};

class WandererCarInfo : public PhysicObjPrototypeInfo
{
public:
    Obj* CreateObject() override { return new WandererCar(this); }
};

inline PrototypeInfo* WanderersLevelInfo(const CStr& className)
{
    if (className == "WandererCar")
        return new WandererCarInfo;
    if (className == "EventProbe")
        return new MadeInfo<EventProbe, PrototypeInfo>;
    return TeamLevelInfo(className);
}

// The fixture's prototypes: the test programs and the fuzz target share
// them.
inline const char* WanderersPrototypes()
{
    return "<Prototype Class=\"WandererCar\" Name=\"wcar\"/>\n"
           "<Prototype Class=\"WanderersGenerator\" Name=\"tradersGen\">\n"
           "  <Vehicles><Vehicle Prototype=\"wcar\"/><Vehicle Prototype=\"wcar\"/></Vehicles>\n"
           "</Prototype>\n"
           "<Prototype Class=\"WanderersGenerator\" Name=\"guardsGen\">\n"
           "  <Vehicles><Vehicle Prototype=\"wcar\"/><Vehicle Prototype=\"wcar\"/></Vehicles>\n"
           "</Prototype>\n"
           "<Prototype Class=\"WanderersGenerator\" Name=\"singleGen\">\n"
           "  <Vehicles><Vehicle Prototype=\"wcar\"/></Vehicles>\n"
           "</Prototype>\n"
           "<Prototype Class=\"CaravanTeam\" Name=\"caravanTeam\" TradersVehiclesGeneratorName=\"tradersGen\"\n"
           "  GuardVehiclesGeneratorName=\"guardsGen\" WaresPrototypes=\"(fuel, food;water)\"/>\n"
           "<Prototype Class=\"CaravanTeam\" Name=\"tradersOnly\" TradersVehiclesGeneratorName=\"tradersGen\"\n"
           "  WaresPrototypes=\"fuel\"/>\n"
           "<Prototype Class=\"VagabondTeam\" Name=\"vagabond\" VehicleGeneratorPrototype=\"singleGen\"\n"
           "  WaresPrototypes=\"fuel food\"/>\n"
           "<Prototype Class=\"VagabondTeam\" Name=\"bareVagabond\" VehicleGeneratorPrototype=\"singleGen\"/>\n"
           "<Prototype Class=\"Team\" Name=\"guardTeam\"/>\n"
           "<Prototype Class=\"Location\" Name=\"genericLocation\"/>\n"
           "<Prototype Class=\"WanderersManager\" Name=\"wanderersManager\"/>\n"
           "<Prototype Class=\"EventProbe\" Name=\"probe\"/>\n";
}

// The game host whose current world holds a scene graph (made once the
// host is current: a scene graph asks the current world for its terrain).
class WanderersHost : public RecordingGameHost
{
public:
    class World : public SceneWorld
    {
    public:
        int GetLandSize() override { return 8; }
        CVector GetSunDirection() override { return CVector(0, -1, 0); }
        SceneTerrain* GetLandscape() override { return nullptr; }
        SceneGraph* GetSceneGraph() override { return scene.get(); }
        std::unique_ptr<SceneGraph> scene;
    };
    WanderersHost() { world.scene.reset(new SceneGraph); }
    SceneWorld* GetWorld() override { return hasWorld ? &world : nullptr; }

    bool hasWorld = true;
    World world;
};

// The physics world is made before and destroyed after the level's
// objects.
struct WanderersPhysics
{
    PhysicsScope physics;
};

class WanderersLevel : public WanderersPhysics, public TeamLevel
{
public:
    WanderersLevel()
    {
        for (rtClass* record : {CaravanTeam::GetStaticClass(), VagabondTeam::GetStaticClass(),
                                WanderersManager::GetStaticClass(), WandererCar::GetStaticClass(),
                                Location::GetStaticClass()})
            if (!g_Kernel->FindClass(CStr(record->m_name)))
                g_Kernel->RegisterClass(record);
        PhysicObj::RegisterPropertyNames();
        SimplePhysicObj::RegisterPropertyNames();
        Location::RegisterPropertyNames();
        PrototypeManager::SetInfoFactory(WanderersLevelInfo);
        AddPrototypes(WanderersPrototypes());
    }
    ~WanderersLevel()
    {
        SetGlobalPlayer(nullptr);
        PrototypeManager::SetInfoFactory(TeamLevelInfo);
    }

    // An object of the prototype, no parent, no belong.
    template <class T = Obj>
    T* Make(const char* prototype, const char* name = "")
    {
        const int id = theObjects->CreateNewObject(prototypes.GetPrototypeId(CStr(prototype)), CStr(name), -1, -1);
        return dynamic_cast<T*>(theObjects->GetEntityByObjId(id));
    }
    template <class T = Obj>
    T* Get(int id) const
    {
        return dynamic_cast<T*>(theObjects->GetEntityByObjId(id));
    }
    // The player, driving the vehicle (none: on foot).
    LocationPlayer* Player(Obj* vehicle)
    {
        LocationPlayer* player = new LocationPlayer;
        theObjects->AddObject(player);
        player->vehicleId = vehicle ? vehicle->GetId() : -1;
        SetGlobalPlayer(player);
        return player;
    }
    // One frame as the server runs it: the due events, the objects' update
    // (the AI's frame time dt), the events again and the queues.
    void Frame(float dt)
    {
        AIFrameTime::Set(dt, 0);
        events.Update(0.0f, 0);
        theObjects->ProcessQueues();
        theObjects->Update(dt, 0, false);
        events.Update(dt, 1);
        theObjects->ProcessQueues();
    }
    // The team's last destination order; (-1, -1, -1) for none.
    static CVector Destination(Team* team)
    {
        CVector last(-1, -1, -1);
        if (!team)
            return last;
        for (const AICommand& command : team->GetAI()->GetCommands())
            if (command.num == 1 && !command.params.empty())
                last = command.params[0].GetVector();
        return last;
    }

    WanderersHost gameHost;
};

}  // namespace test
