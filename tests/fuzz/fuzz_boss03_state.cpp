// The third boss and the submarine on arbitrary text: the input's first
// "Object" element is read as the run-time state of a third boss, of each
// of its parts and of a submarine of fixture prototypes, which are then
// updated for 30 frames with the player's vehicle near (the boss placing
// drones or flying its wing laps, the submarine sailing, by the input's
// length), their events delivered, and saved. Fatal data errors go to an
// assertion hook that only counts; nothing may crash, trip a sanitizer or
// leak.
#include "../Server/Objects/Base/PhysicTestSupport.h"
#include "../Server/Objects/Monsters/BossKindsTestSupport.h"
#include "../Server/Objects/PhysicBodies/ModelItemServer.h"
#include "Cinematic/CameraPath.h"
#include "FuzzActions.h"
#include "FuzzObjects.h"
#include "FuzzSupport.h"
#include "Server/AIFrameTime.h"
#include "Server/DataFile.h"
#include "Server/DynamicScene.h"
#include "Server/ObjectInterfaces.h"
#include "Server/PassageData.h"
#include "Server/Objects/Base/AnimatedComplexPhysicObj.h"
#include "Server/Objects/CinematicMover.h"
#include "Server/Objects/Monsters/Boss03.h"
#include "Server/Objects/Monsters/Boss03Part.h"
#include "Server/Objects/Monsters/Submarine.h"
#include "Server/Objects/PhysicBodies/PhysicBody.h"
#include "Server/Objects/PropertyIds.h"
#include "Server/Objects/Team.h"
#include "Server/Objects/Vehicle.h"
#include "Server/Objects/VehiclePrototypeInfo.h"
#include "app/ApplicationFlyPaths.h"
#include "core/Assert.h"
#include "core/CameraProperties.h"
#include "core/Kernel.h"
#include "core/ref_ptr.h"
#include "plugins/RecordingRenderDevice.h"
#include "scene/NameIndexRegistry.h"
#include "scene/SceneWorld.h"
#include "scene/servers/ServerHost.h"

#include <cstdio>
#include <string>

namespace {

// The names here tie up with the rest of the fixture: "fuzzboss" is the model item the level adds,
// and the LP_CAB, LP_WING1 and LP_WING2 load points of "body" are bones of that model. The boss
// hangs its cabin and wings on those points, so renaming one means changing the bone table too.
// "drone" is the prototype named in DronePrototypes.
const char kPrototypes[] =
    "<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\" ?>\n<Prototypes>\n"
    "<Prototype Class=\"Boss03Part\" Name=\"body\" ModelFile=\"fuzzboss\" Durability=\"50\""
    " LoadPoints=\"LP_CAB, LP_WING1, LP_WING2\" />\n"
    "<Prototype Class=\"Boss03Part\" Name=\"piece\" ModelFile=\"fuzzboss\" Durability=\"5\" />\n"
    "<Prototype Class=\"Team\" Name=\"settlementTeam\" />\n"
    "<Prototype Class=\"Boss03TestDrone\" Name=\"drone\" />\n"
    "<Prototype Class=\"Boss03\" Name=\"boss\" MaxDrones=\"2\" DronePrototypes=\"drone\""
    " MaxHorizAngularVelocity=\"3\" HorizAngularAcceleration=\"30\" MaxVertAngularVelocity=\"3\""
    " VertAngularAcceleration=\"30\" MaxLinearVelocity=\"40\" LinearAcceleration=\"400\""
    " PathTrackTiltAngle=\"20\" MaxShootingTime=\"0.1\">\n"
    "  <MainPartDescription id=\"MAIN\"><PartDescription id=\"CAB04\" lpName=\"LP_CAB\" />"
    "<PartDescription id=\"WING01\" lpName=\"LP_WING1\" /><PartDescription id=\"WING02\" lpName=\"LP_WING2\" />"
    "</MainPartDescription>\n"
    "  <Parts><Part id=\"MAIN\" Prototype=\"body\" /><Part id=\"CAB04\" Prototype=\"piece\" />"
    "<Part id=\"WING01\" Prototype=\"piece\" /><Part id=\"WING02\" Prototype=\"piece\" /></Parts>\n"
    "</Prototype>\n"
    "<Prototype Class=\"Submarine\" Name=\"submarine\" ModelFile=\"fuzzboss\" MaxLinearVelocity=\"360\""
    " LinearAcceleration=\"400\" />\n"
    "<Prototype Class=\"Vehicle\" Name=\"car\" />\n"
    "</Prototypes>\n";

// The boss's placement data, read through LoadFromXML and not as run-time state. The path name
// "lap" must match the one name CopyCameraPath accepts.
const char kBossPlaces[] =
    "<Object Prototype=\"boss\" PathNameForFlyingWithWings=\"lap\">"
    "<DronePlaces><Point Pos=\"60 0 70\" /></DronePlaces><ShootPlaces><Point Pos=\"70 0 60\" /></ShootPlaces>"
    "</Object>";

// The application: a wing lap of four corners, a camera record, the
// cinematic's operations taken and dropped.
class FixtureHost : public fuzz::FixtureHost
{
public:
    CameraProperties* GetCameraRecord() override { return &camera; }
    // Answers one path only. The output is emptied before the name is compared, so a refused name
    // leaves an empty path and not the caller's old points.
    bool CopyCameraPath(const CStr& name, CameraPath& out) override
    {
        out = EmptyCameraPath();
        if (!(name == "lap"))
            return false;
        CameraPathPoints points;
        for (const CVector& corner : {CVector(40, 30, 40), CVector(80, 30, 40), CVector(80, 30, 80)})
            points.push_back(CameraPathPoint(corner, Quaternion(), 1.0f, 1.0f));
        out.SetPoints(points);
        return true;
    }

    CameraProperties camera;
};

// Tries the boss test kinds first, then the two classes this target adds, and leaves every other
// class name to the physic tests' factory. Each prototype class in kPrototypes has to be answered
// by one of these steps.
PrototypeInfo* CreateFuzzInfo(const CStr& className)
{
    if (PrototypeInfo* info = test::CreateBoss03KindInfo(className))
        return info;
    if (className == "Submarine")
        return new SubmarinePrototypeInfo;
    if (className == "Vehicle")
        return new VehiclePrototypeInfo;
    return test::CreatePhysicInfo(className);
}

// The level all inputs of a run share. It is set up once, so whatever an input adds to it has to
// be cleared before the next one.
struct Boss03FuzzLevel
{
    Boss03FuzzLevel()
    {
        SetServerHost(&host);
        // The slot keeps the address of a member, so the level must stay where it was built for as
        // long as the host is in use.
        host.servers.animatedModels = &models;
        const struct
        {
            const char* name;
            CVector at;
        } bones[] = {{"root", CVector(0, 0, 0)},     {"LP_CAB", CVector(0, 0, 2)},   {"LP_WING1", CVector(3, 0, 0)},
                     {"LP_WING2", CVector(-3, 0, 0)}, {"LP_LOAD01", CVector(0, -1, 0)}, {"LP_PART01", CVector(0, 1, 2)}};
        // The first entry finds no bones yet and becomes the root with parent -1; each later one
        // gets parent 0. So "root" must stay first in the table: LP_CAB, for instance, hangs on
        // bone 0 at (0, 0, 2).
        for (const auto& entry : bones)
            fuzz::AddBone(models.model, entry.name, entry.at, models.model.m_bones.empty() ? -1 : 0);
        fuzz::AddBoxAndActions(models.model, 4);
        models.AddItem("", "fuzzboss");
        PhysicBody::RegisterClasses();
        RegisterComplexObjectClasses();
        // A class the kernel already knows, perhaps from the two calls above, is skipped, so no
        // record is registered twice.
        for (rtClass* record : {VehiclePart::GetStaticClass(), Boss03::GetStaticClass(), Boss03Part::GetStaticClass(),
                                Team::GetStaticClass(), Vehicle::GetStaticClass(), test::Boss03TestDrone::GetStaticClass(),
                                DummyObject::GetStaticClass(), Submarine::GetStaticClass()})
            if (!g_Kernel->FindClass(CStr(record->m_name)))
                g_Kernel->RegisterClass(record);
        VehiclePart::RegisterPropertyNames();
        DummyObject::RegisterPropertyNames();
        Submarine::RegisterPropertyNames();
        // Installed before the prototypes are loaded, so that the loader can get infos for this
        // target's classes.
        PrototypeManager::SetInfoFactory(CreateFuzzInfo);
        const std::string path = FuzzFile("boss03-prototypes");
        WriteFuzzFile(path, kPrototypes);
        level.prototypes.LoadPrototypes(path.c_str());
        // The refresh takes the same path as the load, so the file may be removed only after both.
        level.prototypes.RefreshPrototypes(path.c_str());
        std::remove(path.c_str());
        CinematicMover::SetFlyPaths(&ApplicationFlyPaths::Shared());
    }

    FixtureHost host;
    // The one model, every name's: the boss's and the submarine's bones,
    // one box, one sequence per action 0 .. 5.
    fuzz::FixtureModels models;
    test::PhysicsLevel level;
};

}  // namespace

// Input without an "Object" element, the empty input included, skips the whole exercise. The
// answer is 0 either way: a finding shows as a crash or a sanitizer report.
extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    // Built on the first input and never deleted; the static pointer keeps it reachable, so it
    // does not count as a leak.
    static Boss03FuzzLevel* fixture = new Boss03FuzzLevel;
    ObjContainer* objects = fixture->level.world.container;
    // The old handler is put back at the end. There is no return in between, and an early one
    // added here would leave the counting hook installed.
    AssertHandler previous = SetAssertHandler(&fuzz::CountAssertion);
    const std::string input = FuzzFile("boss03-state");
    WriteFuzzFile(input, data, size);
    ref_ptr<XmlDocument> doc = ReadFuzzDocument(input);
    ref_ptr<XmlNode> element = fuzz::FirstElement(doc.get(), "Object");
    if (element)
    {
        fuzz::Player* player = new fuzz::Player;
        objects->AddObject(player);
        if (Vehicle* vehicle = dynamic_cast<Vehicle*>(objects->GetEntityByObjId(fuzz::CreateObject(fixture->level, "car", 1))))
        {
            // Near both: 26 units along z and 20 below the boss at (64, 20, 64), and 10 units from
            // the submarine's port at (64, 0, 80).
            vehicle->SetPosition(CVector(64, 0, 90));
            player->vehicleId = vehicle->GetId();
        }
        SetGlobalPlayer(player);
        Boss03* boss = dynamic_cast<Boss03*>(objects->GetEntityByObjId(fuzz::CreateObject(fixture->level, "boss", 2)));
        Submarine* submarine = dynamic_cast<Submarine*>(objects->GetEntityByObjId(fuzz::CreateObject(fixture->level, "submarine", -1)));
        // Ids and not pointers, because a frame, a hit or an event may remove an object; the loops
        // below look each id up again and skip those gone. The boss goes in first, which the frame
        // loop relies on.
        std::vector<int> ids;
        if (boss)
        {
            const std::string placesFile = input + ".places";
            WriteFuzzFile(placesFile, kBossPlaces);
            ref_ptr<XmlDocument> places = ReadFuzzDocument(placesFile);
            std::remove(placesFile.c_str());
            ref_ptr<XmlNode> placesElement(places ? places->CreateNode(XML_NODE_NONE, nullptr) : nullptr);
            if (placesElement && places->FirstChild(placesElement.get(), "Object"))
                boss->LoadFromXML(places.get(), placesElement.get());
            boss->SetPosition(CVector(64, 20, 64));
            ids.push_back(boss->GetId());
            for (const auto& part : boss->GetParts())
                ids.push_back(part.second->GetId());
        }
        if (submarine)
        {
            AIParam port;
            port.SetVector(CVector(64, 0, 80));
            submarine->SetPropertyById(PropertyIds::PortPosition, port);
            ids.push_back(submarine->GetId());
        }
        // The same element is read by every object. Each pass covers all objects before the next
        // begins, so in either post-load step an object finds the others already through the
        // earlier one.
        for (int id : ids)
            if (Obj* object = objects->GetEntityByObjId(id))
                object->LoadRuntimeFromXML(doc.get(), element.get());
        for (int id : ids)
            if (Obj* object = objects->GetEntityByObjId(id))
                object->PostLoadStep1();
        for (int id : ids)
            if (Obj* object = objects->GetEntityByObjId(id))
                object->PostLoadStep2();
        // By the input's length: the boss loses its cabin (wing laps) or
        // keeps it, and the submarine sets off or waits.
        if (boss && size % 2 == 0)
            boss->SetLiveState(Boss03::LIVE_FIGHTING_WITH_WINGS);
        // Length 4 gives wing laps and a sailing submarine, 6 laps only, 7 sailing only, and 9
        // neither.
        if (submarine && size % 3 != 0)
            submarine->StartMotionToPort(Submarine::MOTION_SAILING);
        // What the game does next to a loaded object: a frame, a hit and a
        // repair.
        for (int id : ids)
            fuzz::ActAfterLoad(objects->GetEntityByObjId(id), 0.02f);
        objects->ProcessQueues();
        AIFrameTime::Set(0.02f, 0);
        // Thirty frames of 0.05 make 1.5 in all. Within a frame the objects move first, then
        // events are delivered, then the container's queues are processed.
        for (int frame = 0; frame < 30; ++frame)
        {
            for (int id : ids)
                if (Obj* object = objects->GetEntityByObjId(id))
                    object->Update(0.05f, 0);
            // The first id is the boss's if one was made. If only the submarine was made the cast
            // gives null, and an empty list looks up -1.
            if (Boss03* alive = dynamic_cast<Boss03*>(objects->GetEntityByObjId(ids.empty() ? -1 : ids[0])))
                alive->StartPlacingDrone();
            fixture->level.world.events.Update(0.05f, 1);
            objects->ProcessQueues();
        }
        ref_ptr<XmlDocument> saved(g_Kernel->NewXmlDocument());
        // Drones placed during the frames are not in ids, so they are not saved here; clearing the
        // container removes them. The save is written but not compared with anything.
        fuzz::SaveRuntimeStates(objects, ids, saved.get());
        fuzz::SaveAndClear(fixture->level, saved.get(), input + ".saved");
        // Global like the player, so it is reset too, and the next input starts without this one's
        // passage data.
        SetPassageData(nullptr);
    }
    SetAssertHandler(previous);
    std::remove(input.c_str());
    std::remove((input + ".saved").c_str());
    return 0;
}
