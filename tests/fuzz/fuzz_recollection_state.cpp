// A vehicle recollection's, an NPC motion controller's and a cinematic
// mover's run-time states on arbitrary text: the input's
// "RecollectionRuntime", "ControllerRuntime" and "MoverRuntime" elements
// are read as the three objects' states, over a fixture vehicle (id 0),
// the player's vehicle (id 1, moving along x), the player (id 2) and a
// camera-path file of two paths ("rise", "turn"); then the post-load steps, 100 updates with their
// debug drawing, and a save. Ids, styles, times, samples and saved paths
// come from the input; nothing may crash or trip a sanitizer.
#include "../Server/Objects/Base/PhysicTestSupport.h"
#include "../Server/Objects/Base/VehicleKindStub.h"
#include "FuzzSupport.h"
#include "Cinematic/Cinematic.h"
#include "Server/DynamicScene.h"
#include "Server/Objects/CinematicMover.h"
#include "Server/Objects/NPCMotionController.h"
#include "Server/Objects/VehicleRecollection.h"
#include "Server/Server.h"
#include "app/ApplicationFlyPaths.h"
#include "core/Kernel.h"
#include "core/ref_ptr.h"

#include <cstdio>

namespace {

// Sends the three classes under test to the server's own factory and leaves other names to the
// test factory, which the fixture's plain objects still need.
PrototypeInfo* CreateRecollectionFuzzInfo(const CStr& className)
{
    if (className == "VehicleRecollection" || className == "NPCMotionController" || className == "CinematicMover")
        return Server::CreatePrototypeInfo(className);
    return test::CreatePhysicInfo(className);
}

// A stub vehicle that can be placed without any ground: the position is taken as given, height
// included, and the flag is ignored.
class FuzzVehicle : public test::PhysicVehicleStub<test::TestPhysic>
{
public:
    using PhysicVehicleStub::PhysicVehicleStub;
    void SetGamePositionOnGround(const CVector& at, bool) override { SetPosition(at); }
};

// Is both an object the container can hold and the IPlayer that SetGlobalPlayer takes. The vehicle
// pointer is only borrowed, and is null until the run sets it.
class FuzzDriver : public test::TestThing, public IPlayer
{
public:
    using TestThing::TestThing;
    Obj* GetVehicle() const override { return vehicle; }
    Obj* vehicle = nullptr;
};

// The application's camera paths over the fixture's cinematic.
class FuzzPathHost : public test::LevelGameHost
{
public:
    // Needs the cinematic pointer, which the fixture's constructor sets once the paths are loaded.
    bool CopyCameraPath(const CStr& name, CameraPath& out) override { return cinematic->CopyPath(name, out); }
    Cinematic* cinematic = nullptr;
};

// The world, prototypes and camera paths shared by all runs. It is built once, so a run has to
// empty the container behind it and leave the rest as it found it.
class RecollectionFuzzLevel
{
public:
    RecollectionFuzzLevel()
    {
        // A class the kernel already knows by name is skipped, so none is registered twice.
        for (rtClass* record : {test::TestPhysic::GetStaticClass(), VehicleRecollection::GetStaticClass(),
                                NPCMotionController::GetStaticClass(), CinematicMover::GetStaticClass()})
            if (!g_Kernel->FindClass(CStr(record->m_name)))
                g_Kernel->RegisterClass(record);
        // Set before the text below is loaded, since its three prototypes need infos that this
        // factory makes.
        PrototypeManager::SetInfoFactory(CreateRecollectionFuzzInfo);
        test::LoadPrototypeText(level.prototypes,
                                "<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\" ?>\n<Prototypes>\n"
                                "<Prototype Class=\"VehicleRecollection\" Name=\"someRecollection\" />\n"
                                "<Prototype Class=\"NPCMotionController\" Name=\"npcController\" />\n"
                                "<Prototype Class=\"CinematicMover\" Name=\"mover\" />\n"
                                "</Prototypes>\n");
        const std::string paths = FuzzFile("recollection-paths");
        WriteFuzzFile(paths, "<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\" ?>\n<Paths>\n"
                             "<Path Name=\"rise\"><Point coord=\"0 0 0\" /><Point coord=\"20 10 0\" />"
                             "<Point coord=\"40 20 10\" rotation=\"0 0.7071068 0 0.7071068\" /></Path>\n"
                             "<Path Name=\"turn\"><Point coord=\"100 0 100\" speed=\"2\" /><Point coord=\"110 0 120\" />"
                             "<Point coord=\"90 5 140\" rotation=\"0 1 0 0\" /></Path>\n</Paths>\n");
        cinematic.Load(CStr(paths.c_str()));
        std::remove(paths.c_str());
        host.cinematic = &cinematic;
        CinematicMover::SetFlyPaths(&ApplicationFlyPaths::Shared());
    }

    // The cast relies on "plain" being a physics object prototype. The vehicle joins the container
    // first and is then positioned.
    FuzzVehicle* NewVehicle(const CVector& at)
    {
        const int id = level.prototypes.GetPrototypeId(CStr("plain"));
        FuzzVehicle* vehicle =
            new FuzzVehicle(static_cast<PhysicObjPrototypeInfo*>(level.prototypes.GetPrototypeInfo(id)));
        level.world.container->AddObject(vehicle);
        vehicle->SetPosition(at);
        return vehicle;
    }
    // Looks the new object up by its id, so a failed creation can come out as null; the callers
    // test for that.
    Obj* New(const char* prototype)
    {
        const int id = level.world.container->CreateNewObject(level.prototypes.GetPrototypeId(CStr(prototype)), CStr(),
                                                              -1, OBJ_DEFAULT_BELONG);
        return level.world.container->GetEntityByObjId(id);
    }

    test::PhysicsLevel level;
    Cinematic cinematic;
    FuzzPathHost host;
};

// An empty result means that the input has no such element, and the object concerned then keeps
// its freshly created state.
ref_ptr<XmlNode> Element(XmlDocument* doc, const char* name)
{
    ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_NONE, nullptr));
    if (!element || !doc->FirstChild(element.get(), name) || !element->IsType(XML_NODE_ELEMENT))
        return ref_ptr<XmlNode>();
    return element;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    static RecollectionFuzzLevel* fixture = new RecollectionFuzzLevel;
    const std::string& path = FuzzFile("recollection-state");
    WriteFuzzFile(path, data, size);
    ref_ptr<XmlDocument> doc = ReadFuzzDocument(path);
    if (doc)
    {
        // Creation order matters, because the input refers to objects by id: the escort comes
        // first, then the player's vehicle, then the driver. An object added ahead of them would
        // shift those ids.
        FuzzVehicle* escort = fixture->NewVehicle(CVector(30, 0, 30));
        FuzzVehicle* players = fixture->NewVehicle(CVector(50, 0, 40));
        const int driverInfo = fixture->level.prototypes.GetPrototypeId(CStr("thing"));
        FuzzDriver* driver = new FuzzDriver(fixture->level.prototypes.GetPrototypeInfo(driverInfo));
        fixture->level.world.container->AddObject(driver);
        driver->vehicle = players;
        SetGlobalPlayer(driver);
        // Braced initialisers run left to right, so the creation order is fixed here too. Each
        // entry pairs with the element name at the same index below.
        Obj* objects[3] = {fixture->New("someRecollection"), fixture->New("npcController"), fixture->New("mover")};
        const char* const elements[3] = {"RecollectionRuntime", "ControllerRuntime", "MoverRuntime"};
        for (int i = 0; i < 3; ++i)
            if (objects[i])
                if (ref_ptr<XmlNode> element = Element(doc.get(), elements[i]))
                    objects[i]->LoadRuntimeFromXML(doc.get(), element.get());
        // A separate loop, so that all three states are read before any post-load step runs. Both
        // steps of one object finish before the next object begins.
        for (Obj* object : objects)
            if (object)
            {
                object->RunPostLoadStep1();
                object->RunPostLoadStep2();
            }
        // 100 steps of 0.05 make 5 seconds of game time. The clock and the player's vehicle move
        // after the updates, so the first two updates see x = 50 and the last, with i = 99, sees x
        // = 148.
        for (int i = 0; i < 100; ++i)
        {
            for (Obj* object : objects)
                if (object && object->IsAlive())
                {
                    object->Update(0.05f, 0);
                    object->SyncNode();
                }
            fixture->level.world.container->GetGameTime().Advance(0.05f);
            players->SetPosition(CVector(50.0f + float(i), 0, 40));
        }
        // Asks for a position one second back, which is 20 updates ago. The cast gives null for a
        // missing object, so no separate test is needed.
        if (auto* recollection = dynamic_cast<VehicleRecollection*>(objects[0]))
            recollection->GetPositionAtTime(recollection->Now() - 1.0f);
        ref_ptr<XmlDocument> out(g_Kernel->NewXmlDocument());
        ref_ptr<XmlNode> saved(out->CreateNode(XML_NODE_ELEMENT, "Runtime"));
        out->AppendChild(saved.get());
        // The three states are saved side by side under one element, including those of objects
        // that died during the updates.
        for (Obj* object : objects)
            if (object)
                object->SaveRuntimeToXML(out.get(), saved.get());
        (void)escort;
        // Cleared while the driver still exists, so the global does not outlast the object it
        // points to.
        SetGlobalPlayer(nullptr);
        // Left until after the saves, because processing the queues may remove objects that the
        // raw pointers above still name.
        theObjects->ProcessQueues();
    }
    // Also runs when the document could not be read; the next run counts on an empty container for
    // its ids.
    theObjects->RemoveAllObjects(true);
    std::remove(path.c_str());
    return 0;
}
