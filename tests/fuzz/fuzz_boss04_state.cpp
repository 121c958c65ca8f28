// The fourth boss on arbitrary text: the input's first "Object" element is
// read as the run-time state of a boss (with its stations), a station, a
// drone flying a path (the element's "CurrentFlyPath" child replaces it)
// and one of the boss's own parts, over fixture prototypes and camera
// paths; the boss is moved on by the input's length, everything is hit,
// updated for 30 frames with its events delivered, and saved. Fatal data
// errors go to an assertion hook that only counts; nothing may crash, trip
// a sanitizer or leak.
#include "../Server/Objects/Base/PhysicTestSupport.h"
#include "../Server/Objects/Monsters/BossKindsTestSupport.h"
#include "../Server/Objects/PhysicBodies/ModelItemServer.h"
#include "../Server/Objects/PhysicBodies/PartModelSupport.h"
#include "FuzzActions.h"
#include "FuzzObjects.h"
#include "FuzzSupport.h"
#include "Cinematic/Cinematic.h"
#include "Server/AIFrameTime.h"
#include "Server/DataFile.h"
#include "Server/ObjectInterfaces.h"
#include "Server/Objects/CinematicMover.h"
#include "Server/Objects/DamageInfo.h"
#include "Server/Objects/Monsters/Boss04.h"
#include "Server/Objects/Monsters/Boss04Drone.h"
#include "Server/Objects/Monsters/Boss04Part.h"
#include "Server/Objects/Monsters/Boss04Station.h"
#include "Server/Objects/Monsters/Boss04StationPart.h"
#include "Server/Objects/PhysicBodies/PhysicBody.h"
#include "app/ApplicationFlyPaths.h"
#include "core/Assert.h"
#include "core/Kernel.h"
#include "core/ref_ptr.h"
#include "plugins/RecordingRenderDevice.h"
#include "scene/NameIndexRegistry.h"
#include "scene/SceneWorld.h"
#include "scene/servers/ServerHost.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

const char kBoss04Prototypes[] =
    "<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\" ?>\n<Prototypes>\n"
    "<Prototype Class=\"Boss04Part\" Name=\"body\" ModelFile=\"fuzzboss\" Durability=\"100\" />\n"
    "<Prototype Class=\"Boss04Part\" Name=\"plate\" ModelFile=\"fuzzboss\" Durability=\"5\" />\n"
    "<Prototype Class=\"Boss04StationPart\" Name=\"tower\" ModelFile=\"fuzzboss\" Durability=\"20\""
    " CriticalMeshGroups=\"G0 G1 G7\" />\n"
    "<Prototype Class=\"Boss04Station\" Name=\"station\">\n"
    "  <MainPartDescription id=\"TOWER\" /><Parts><Part id=\"TOWER\" Prototype=\"tower\" /></Parts>\n"
    "</Prototype>\n"
    "<Prototype Class=\"VehiclePart\" Name=\"gun\" ModelFile=\"fuzzboss\" Durability=\"30\" />\n"
    "<Prototype Class=\"Boss04Drone\" Name=\"drone\" MaxLinearVelocity=\"4\">\n"
    "  <MainPartDescription id=\"MAIN\" /><Parts><Part id=\"MAIN\" Prototype=\"gun\" /></Parts>\n"
    "</Prototype>\n"
    "<Prototype Class=\"Boss04\" Name=\"boss\" StationPrototype=\"station\" DronePrototype=\"drone\""
    " TimeBetweenDrones=\"0.2 0.05\" MaxDrones=\"2\" DroneSpawningLps=\"LP_DRONE01 LP_DRONE02\">\n"
    "  <MainPartDescription id=\"MAIN\"><PartDescription id=\"PLATE\" /></MainPartDescription>\n"
    "  <Parts><Part id=\"MAIN\" Prototype=\"body\" /><Part id=\"PLATE\" Prototype=\"plate\" /></Parts>\n"
    "  <StationToPartBindings><Station id=\"0\" Parts=\"PLATE\" /><Station id=\"1\" Parts=\"MAIN\" />"
    "</StationToPartBindings>\n"
    "</Prototype>\n"
    "</Prototypes>\n";

const char kCameraPaths[] =
    "<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\" ?>\n<Paths>\n"
    "<Path Name=\"line\"><Point coord=\"64 5 74\" /><Point coord=\"64 5 84\" /></Path>\n"
    "<Path Name=\"loop\"><Point coord=\"70 5 64\" /><Point coord=\"70 5 70\" /><Point coord=\"64 5 70\" /></Path>\n"
    "</Paths>\n";

class FixtureHost : public fuzz::FixtureHost
{
public:
    bool CopyCameraPath(const CStr& name, CameraPath& out) override { return cinematic.CopyPath(name, out); }

    Cinematic cinematic;
};

PrototypeInfo* CreateBoss04FuzzInfo(const CStr& className)
{
    if (PrototypeInfo* info = test::CreateBoss04KindInfo(className))
        return info;
    return test::CreatePhysicInfo(className);
}

// The level the inputs load into, made once.
struct Boss04FuzzLevel
{
    Boss04FuzzLevel()
    {
        SetServerHost(&host);
        host.servers.animatedModels = &models;
        test::BuildGroupModel(models.model, {2, 2}, {"root", "LP_DRONE01", "LP_DRONE02"});
        models.model.m_bones[1].position = CVector(2, 3, 0);
        models.model.m_bones[2].position = CVector(-2, 3, 0);
        models.AddItem("", "fuzzboss");
        PhysicBody::RegisterClasses();
        for (rtClass* record : {VehiclePart::GetStaticClass(), Boss04::GetStaticClass(), Boss04Part::GetStaticClass(),
                                Boss04Station::GetStaticClass(), Boss04StationPart::GetStaticClass(),
                                Boss04Drone::GetStaticClass()})
            if (!g_Kernel->FindClass(CStr(record->m_name)))
                g_Kernel->RegisterClass(record);
        VehiclePart::RegisterPropertyNames();
        PrototypeManager::SetInfoFactory(CreateBoss04FuzzInfo);
        const std::string path = FuzzFile("boss04-prototypes");
        WriteFuzzFile(path, kBoss04Prototypes);
        level.prototypes.LoadPrototypes(path.c_str());
        level.prototypes.RefreshPrototypes(path.c_str());
        std::remove(path.c_str());
        // The cinematic reads its paths file from a folder of its own.
        const std::string folder = FuzzFile("boss04-paths");
        std::remove((folder + "/camera_paths.xml").c_str());
        std::remove(folder.c_str());
        host.cinematic.SetFolder(CStr(folder.c_str()));
        const std::string paths = FuzzFile("boss04-camera-paths");
        WriteFuzzFile(paths, kCameraPaths);
        host.cinematic.Load(CStr(paths.c_str()));
        std::remove(paths.c_str());
        CinematicMover::SetFlyPaths(&ApplicationFlyPaths::Shared());
    }
    ~Boss04FuzzLevel()
    {
        CinematicMover::SetFlyPaths(nullptr);
        SetServerHost(nullptr);
    }

    FixtureHost host;
    // The one model, every name's: two cube groups "G0" and "G1" of two
    // variants, bones "root", "LP_DRONE01" and "LP_DRONE02".
    fuzz::FixtureModels models;
    test::PhysicsLevel level;
};

// A hit on every part of the object by the input's length: its kind, and
// whether it lands on a group.
void HitParts(ComplexPhysicObj* object, size_t size)
{
    if (!object)
        return;
    std::vector<CStr> names;
    for (const auto& entry : object->GetParts())
        names.push_back(entry.first);
    names.push_back(CStr("NOSUCHPART"));
    names.push_back(CStr());
    for (const CStr& name : names)
    {
        DamageInfo damage;
        damage.m_damage = float(size % 40);
        damage.m_damageType = int(size % 5);
        damage.m_partName = name;
        damage.m_hitPoint = object->GetPosition();
        damage.m_hitDirection = CVector(0, -1, 0);
        object->Damage(damage);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    // Destroyed at exit, before the kernel closes the physics library that
    // the part prototypes' meshes live in.
    static Boss04FuzzLevel level;
    Boss04FuzzLevel* fixture = &level;
    ObjContainer* objects = fixture->level.world.container;
    AssertHandler previous = SetAssertHandler(&fuzz::CountAssertion);
    const std::string input = FuzzFile("boss04-state");
    WriteFuzzFile(input, data, size);
    ref_ptr<XmlDocument> doc = ReadFuzzDocument(input);
    ref_ptr<XmlNode> element = fuzz::FirstElement(doc.get(), "Object");
    if (element)
    {
        fuzz::AddPlayerInPlainVehicle(fixture->level, CVector(64, 5, 90));
        const int bossId = fuzz::CreateObject(fixture->level, "boss", 2);
        const int stationId = fuzz::CreateObject(fixture->level, "station", 2);
        const int droneId = fuzz::CreateObject(fixture->level, "drone", 2);
        Boss04* boss = dynamic_cast<Boss04*>(objects->GetEntityByObjId(bossId));
        if (boss)
        {
            boss->SetPosition(CVector(64, 5, 64));
            boss->SetPathNamesForDrones({CStr("line"), CStr("nowhere"), CStr("loop")});
        }
        if (Boss04Drone* drone = dynamic_cast<Boss04Drone*>(objects->GetEntityByObjId(droneId)))
        {
            drone->SetPosition(CVector(60, 5, 60));
            drone->SetFlyPath(CStr(size % 2 ? "line" : "nowhere"));
        }
        VehiclePart* plate = boss ? boss->GetPart(CStr("PLATE")) : nullptr;
        const int plateId = plate ? plate->GetId() : -1;
        const int ids[] = {bossId, stationId, droneId, plateId};
        for (int id : ids)
            if (Obj* object = objects->GetEntityByObjId(id))
                object->LoadRuntimeFromXML(doc.get(), element.get());
        // The boss moves on by the input's length.
        if (boss && objects->GetEntityByObjId(bossId) == boss)
        {
            for (size_t step = 0; step < size % 4; ++step)
                boss->NextState();
            boss->SetRotation(Quaternion(0, 0.7071068f, 0, 0.7071068f));
        }
        // What the game does next to a loaded object: a frame, a hit and a
        // repair.
        for (int id : ids)
            fuzz::ActAfterLoad(objects->GetEntityByObjId(id), 0.02f);
        objects->ProcessQueues();
        AIFrameTime::Set(0.05f, 0);
        for (int frame = 0; frame < 30; ++frame)
        {
            if (frame % 10 == 0)
                for (int id : {bossId, stationId, droneId})
                    HitParts(dynamic_cast<ComplexPhysicObj*>(objects->GetEntityByObjId(id)), size + size_t(frame));
            std::vector<int> live;
            const ObjSlotTable& table = objects->GetAllObjects();
            for (int slot = 0; slot < ObjSlotTable::kSlots; ++slot)
                if (table.IsUsed(slot) && table.GetRecord(slot).m_object)
                    live.push_back(table.GetRecord(slot).m_object->GetId());
            for (int id : live)
                if (Obj* object = objects->GetEntityByObjId(id))
                    if (object->IsAlive())
                        object->Update(0.05f, 0);
            fixture->level.world.events.Update(0.05f, 1);
            objects->ProcessQueues();
        }
        ref_ptr<XmlDocument> saved(g_Kernel->NewXmlDocument());
        fuzz::SaveRuntimeStates(objects, ids, saved.get());
        fuzz::SaveAndClear(fixture->level, saved.get(), input + ".saved");
    }
    SetAssertHandler(previous);
    std::remove(input.c_str());
    std::remove((input + ".saved").c_str());
    return 0;
}
