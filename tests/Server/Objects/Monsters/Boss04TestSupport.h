#pragma once
// The fourth boss's fixture, over the shared boss fixture: its classes
// registered, the prototypes of tests/data/monsters/boss04.xml, the models
// they name built in code, and the application's camera paths read by a
// cinematic of the test's own from tests/data/monsters/boss04_paths (the
// fly-path source of the game logic set to the application's, which asks
// the server host; the host writes down every path name asked for).
//
// Models: "boss04main" (bones "root", "LP_DRONE01" at (2, 3, 0) a quarter
// turn about +y, "LP_DRONE02" at (-2, 3, 0)), "boss04station" (groups
// "shell", "core", "vent", "antenna", two variants each, group g a cube at
// (4g, 0, 0)), "boss04drone" (one group of two variants) and "boss04plate".
#include "BossKindsTestSupport.h"
#include "BossTestSupport.h"

#include "Cinematic/Cinematic.h"
#include "Server/AIFrameTime.h"
#include "Server/Objects/Base/CompositeSupport.h"
#include "Server/Objects/CinematicMover.h"
#include "Server/Objects/DamageInfo.h"
#include "Server/Objects/Monsters/Boss04.h"
#include "Server/Objects/Monsters/Boss04Drone.h"
#include "Server/Objects/Monsters/Boss04Part.h"
#include "Server/Objects/Monsters/Boss04Station.h"
#include "Server/Objects/Monsters/Boss04StationPart.h"
#include "app/ApplicationFlyPaths.h"
#include "core/MatrixTransform.h"

#include <cmath>
#include <string>
#include <vector>

namespace test {

inline PrototypeInfo* CreateBoss04Info(const CStr& className)
{
    if (PrototypeInfo* info = CreateBoss04KindInfo(className))
        return info;
    return CreateBossInfo(className);
}

// The boss host that answers path copies from the test's cinematic.
class Boss04Host : public BossHost
{
public:
    bool CopyCameraPath(const CStr& name, CameraPath& out) override
    {
        asked.push_back(name.c_str());
        return cinematic ? cinematic->CopyPath(name, out) : false;
    }
    // How many times the name was asked for.
    int Asked(const std::string& name) const
    {
        int count = 0;
        for (const std::string& entry : asked)
            count += entry == name;
        return count;
    }
    Cinematic* cinematic = nullptr;
    std::vector<std::string> asked;
};

inline ::testing::AssertionResult Near(const CVector& expected, const CVector& actual, float tolerance = 1e-3f)
{
    const CVector d = actual - expected;
    if (std::fabs(d.x) <= tolerance && std::fabs(d.y) <= tolerance && std::fabs(d.z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected (" << expected.x << ", " << expected.y << ", " << expected.z
                                         << ") got (" << actual.x << ", " << actual.y << ", " << actual.z << ")";
}

// Same rotation: q and -q are one.
inline ::testing::AssertionResult SameTurn(const Quaternion& a, const Quaternion& b)
{
    const float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    if (std::fabs(std::fabs(dot) - 1.0f) < 1e-4f)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "rotations differ: dot " << dot;
}

class Boss04Test : public BossTest
{
protected:
    Boss04Test()
    {
        for (rtClass* record : {VehiclePart::GetStaticClass(), Boss04::GetStaticClass(), Boss04Part::GetStaticClass(),
                                Boss04Station::GetStaticClass(), Boss04StationPart::GetStaticClass(),
                                Boss04Drone::GetStaticClass()})
            if (!g_Kernel->FindClass(CStr(record->m_name)))
                g_Kernel->RegisterClass(record);
        AnimatedModel& main = AddModel("boss04main");
        BuildGroupModel(main, {1}, {"root", "LP_DRONE01", "LP_DRONE02"});
        main.m_bones[1].position = CVector(2, 3, 0);
        main.m_bones[1].rotation = QuarterTurnAboutY();
        main.m_bones[2].position = CVector(-2, 3, 0);
        AnimatedModel& station = AddModel("boss04station");
        BuildGroupModel(station, {2, 2, 2, 2});
        const char* groups[] = {"shell", "core", "vent", "antenna"};
        for (size_t g = 0; g < 4; ++g)
            station.m_meshGroups[g].name = CStr(groups[g]);
        BuildGroupModel(AddModel("boss04drone"), {2});
        BuildGroupModel(AddModel("boss04plate"), {1});
        PrototypeManager::SetInfoFactory(CreateBoss04Info);
        LoadPrototypes(ReadFile(MonsterData("boss04.xml")));
        cinematic.SetFolder(CStr(MonsterData("boss04_paths").c_str()));
        host.servers = bossHost.servers;
        host.world.scene = bossHost.world.scene;
        host.world.land = bossHost.world.land;
        host.game = bossHost.game;
        host.cinematic = &cinematic;
        SetServerHost(&host);
        m_previousFlyPaths = CinematicMover::SetFlyPaths(&ApplicationFlyPaths::Shared());
    }
    ~Boss04Test() override
    {
        level->world.container->RemoveAllObjects(true);
        CinematicMover::SetFlyPaths(m_previousFlyPaths);
        SetServerHost(&bossHost);
    }

    ObjContainer* Objects() { return level->world.container; }
    template <class T>
    T* Find(int id)
    {
        return dynamic_cast<T*>(Objects()->GetEntityByObjId(id));
    }
    // A boss of the prototype made as a running game makes it (its parts
    // and stations with it), then placed.
    Boss04* Boss(const char* prototype = "boss04", const CVector& at = CVector(64, 5, 64))
    {
        Boss04* boss = level->Create<Boss04>(prototype);
        if (boss)
        {
            boss->SetBelong(kBossBelong);
            boss->SetPosition(at);
        }
        return boss;
    }
    Boss04Drone* Drone(const CVector& at = CVector(64, 5, 64), const char* prototype = "boss04Drone")
    {
        Boss04Drone* drone = level->Create<Boss04Drone>(prototype);
        if (drone)
        {
            drone->SetPosition(at);
            drone->SetRotation(Quaternion());
        }
        return drone;
    }
    Boss04Station* Station(const char* prototype = "boss04Station", const CVector& at = CVector(64, 5, 64))
    {
        Boss04Station* station = level->Create<Boss04Station>(prototype);
        if (station)
            station->SetPosition(at);
        return station;
    }
    static Boss04StationPart* Tower(Boss04Station* station)
    {
        return station ? dynamic_cast<Boss04StationPart*>(station->GetPart(CStr("TOWER"))) : nullptr;
    }
    // A shot straight down onto group g of the part's model, with the loss.
    static DamageInfo ShotAtGroup(VehiclePart* part, int group, float damage, int type = DAMAGE_BLAST)
    {
        const CMatrix world = composite::GetNodeWorldMatrix(part->GetNode());
        DamageInfo info;
        info.m_damage = damage;
        info.m_damageType = type;
        info.m_partName = part->GetPartName();
        info.m_hitPoint = TransformPoint(CVector(4.0f * float(group), 0.5f, 0), world);
        info.m_hitDirection = TransformDirection(CVector(0, -3, 0), world);
        info.m_hitAxis = TransformDirection(CVector(0, 1, 0), world);
        return info;
    }
    // One frame of the world: every live object updated, the events
    // delivered and the removed objects gone.
    void Step(float dt = 0.1f)
    {
        AIFrameTime::Set(dt, 0);
        std::vector<int> ids;
        const ObjSlotTable& table = Objects()->GetAllObjects();
        for (int slot = 0; slot < ObjSlotTable::kSlots; ++slot)
            if (table.IsUsed(slot) && table.GetRecord(slot).m_object)
                ids.push_back(table.GetRecord(slot).m_object->GetId());
        for (int id : ids)
            if (Obj* object = Objects()->GetEntityByObjId(id))
                if (object->IsAlive())
                    object->Update(dt, 0);
        Deliver();
    }
    // The object and its parts updated, then the events delivered.
    void StepWithParts(ComplexPhysicObj* object, float dt = 0.1f)
    {
        AIFrameTime::Set(dt, 0);
        std::vector<VehiclePart*> parts;
        for (const auto& entry : object->GetParts())
            parts.push_back(entry.second);
        for (VehiclePart* part : parts)
            part->Update(dt, 0);
        object->Update(dt, 0);
        Deliver();
    }
    // The sender ids of the station-destroyed events delivered to the id.
    std::vector<int> StationEventsTo(int receiverId) const
    {
        std::vector<int> senders;
        for (const GameEventRecord& event : receivers.events)
            if (event.m_eventId == GE_BOSS04_STATION_DESTROYED && event.m_receiverId == receiverId)
                senders.push_back(event.m_senderId);
        return senders;
    }
    int StationEvents() const
    {
        int count = 0;
        for (const GameEventRecord& event : receivers.events)
            count += event.m_eventId == GE_BOSS04_STATION_DESTROYED;
        return count;
    }
    // Every critical group of the station's tower shot down.
    void Destroy(Boss04Station* station)
    {
        Boss04StationPart* tower = Tower(station);
        for (int group : {1, 2, 3})
            station->Damage(ShotAtGroup(tower, group, 100.0f));
    }
    // The object's run-time node as written, in its own document.
    ref_ptr<XmlNode> SavedRuntime(Obj* object)
    {
        saved = g_Kernel->NewXmlDocument();
        ref_ptr<XmlNode> node(saved->CreateNode(XML_NODE_ELEMENT, "Runtime"));
        saved->AppendChild(node.get());
        object->SaveRuntimeToXML(saved.get(), node.get());
        return node;
    }

    Cinematic cinematic;
    Boss04Host host;
    ref_ptr<XmlDocument> saved;

private:
    CinematicFlyPaths* m_previousFlyPaths = nullptr;
};

}  // namespace test
