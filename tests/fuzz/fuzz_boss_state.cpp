// The bosses, their arms and loads on arbitrary text: the input's first
// "Object" element is read as the run-time state of a boss arm, a metal-arm
// boss, a load and the second boss's arm of fixture prototypes, and as the
// level element (its "States" and "Runtime" included) and the run-time state
// of a walking second boss and of its own arm; all are then updated for 30
// frames with an enemy player's vehicle near, their events delivered, and
// saved. Fatal data errors go to an assertion hook that only counts; nothing
// may crash, trip a sanitizer or leak.
#include "../Server/Objects/Base/PhysicTestSupport.h"
#include "../Server/Objects/PhysicBodies/ModelItemServer.h"
#include "FuzzActions.h"
#include "FuzzObjects.h"
#include "FuzzSupport.h"
#include "Server/AIFrameTime.h"
#include "Server/DataFile.h"
#include "Server/DynamicScene.h"
#include "Server/ObjectInterfaces.h"
#include "Server/Objects/Monsters/Boss02.h"
#include "Server/Objects/Monsters/Boss02Arm.h"
#include "Server/Objects/Monsters/BossArm.h"
#include "Server/Objects/Monsters/BossMetalArm.h"
#include "Server/Objects/Monsters/BossMetalArmLoad.h"
#include "Server/Objects/PhysicBodies/PhysicBody.h"
#include "Server/Objects/PhysicBodies/VehiclePartPrototypeInfo.h"
#include "Server/Relationship.h"
#include "core/Assert.h"
#include "core/Kernel.h"
#include "core/ref_ptr.h"
#include "plugins/RecordingRenderDevice.h"
#include "scene/NameIndexRegistry.h"
#include "scene/SceneWorld.h"
#include "scene/servers/ServerHost.h"

#include <cstdio>
#include <string>

namespace {

const char kBossPrototypes[] =
    "<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\" ?>\n<Prototypes>\n"
    "<Prototype Class=\"BossMetalArmLoad\" Name=\"load\" ModelFile=\"fuzzarm\" MaxHealth=\"3\" />\n"
    "<Prototype Class=\"BossArm\" Name=\"arm\" ModelFile=\"fuzzarm\" FrameToPickUpLoad=\"-1\""
    " CriticalNumExplodedLoads=\"2\" LoadPointForLoad=\"hand\">\n"
    "  <AttackActions><Attack FrameToReleaseLoad=\"-1\" Action=\"ATTACK1\" /></AttackActions>\n"
    "</Prototype>\n"
    "<Prototype Class=\"BossMetalArm\" Name=\"metalArm\" ModelFile=\"fuzzarm\" FrameToPickUpLoad=\"-1\""
    " LoadPrototypes=\"load\" NumExplodedLoadsToDie=\"2\" LoadPointForLoad=\"hand\">\n"
    "  <AttackActions><Attack FrameToReleaseLoad=\"-1\" Action=\"ATTACK1\" /></AttackActions>\n"
    "</Prototype>\n"
    "<Prototype Class=\"Boss02Arm\" Name=\"boss02Arm\" ModelFile=\"fuzzarm\" FrameToPickUpLoad=\"-1\""
    " FrameToPickUpContainerForBlock=\"-1\" FrameToReleaseContainerForBlock=\"2\""
    " FrameToPickUpContainerForDie=\"-1\" FrameToReleaseContainerForDie=\"-1\" ActionForBlock=\"MOVE1\""
    " ActionForDie=\"ATTACK2\" ContainerPrototype=\"load\" LoadPointForLoad=\"hand\">\n"
    "  <AttackActions><Attack FrameToReleaseLoad=\"-1\" Action=\"ATTACK1\" /></AttackActions>\n"
    "</Prototype>\n"
    "<Prototype Class=\"VehiclePart\" Name=\"platform\" ModelFile=\"fuzzarm\" />\n"
    "<Prototype Class=\"Boss02\" Name=\"boss02\" Speed=\"20\" ContainerPrototype=\"load\">\n"
    "  <MainPartDescription id=\"PLATFORM\"><PartDescription id=\"ARM\" lpName=\"NO_LP\" /></MainPartDescription>\n"
    "  <Parts><Part id=\"PLATFORM\" Prototype=\"platform\" /><Part id=\"ARM\" Prototype=\"boss02Arm\" /></Parts>\n"
    "  <States><State LoadPrototypes=\"load\" RelPos=\"3 0 0\" /><State LoadPrototypes=\"load\" RelPos=\"3 0 3\" /></States>\n"
    "</Prototype>\n"
    "</Prototypes>\n";

const char kRelationship[] =
    "<relationship MinPlayerID=\"1\" MaxPlayerID=\"4\" DefaultTolerance=\"neutral\">"
    "<set who=\"2\" forwhom=\"1\" tolerance=\"enemy\"/></relationship>";

PrototypeInfo* CreateBossFuzzInfo(const CStr& className)
{
    if (className == "BossArm")
        return new BossArmPrototypeInfo;
    if (className == "BossMetalArm")
        return new BossMetalArmPrototypeInfo;
    if (className == "BossMetalArmLoad")
        return new BossMetalArmLoadPrototypeInfo;
    if (className == "Boss02Arm")
        return new Boss02ArmPrototypeInfo;
    if (className == "Boss02")
        return new Boss02PrototypeInfo;
    if (className == "VehiclePart")
        return new VehiclePartPrototypeInfo;
    return test::CreatePhysicInfo(className);
}

// The level the inputs load into, made once.
struct BossFuzzLevel
{
    BossFuzzLevel()
    {
        SetServerHost(&host);
        host.servers.animatedModels = &models;
        fuzz::AddBone(models.model, "root", CVector(0, 1, 0), -1);
        fuzz::AddBone(models.model, "hand", CVector(0, 1, 0), 0);
        fuzz::AddBoxAndActions(models.model, 8);
        models.AddItem("", "fuzzarm");
        PhysicBody::RegisterClasses();
        for (rtClass* record : {VehiclePart::GetStaticClass(), BossArm::GetStaticClass(),
                                BossMetalArm::GetStaticClass(), BossMetalArmLoad::GetStaticClass(),
                                Boss02Arm::GetStaticClass(), Boss02::GetStaticClass()})
            if (!g_Kernel->FindClass(CStr(record->m_name)))
                g_Kernel->RegisterClass(record);
        RegisterComplexObjectClasses();
        VehiclePart::RegisterPropertyNames();
        PhysicObj::RegisterPropertyNames();
        PrototypeManager::SetInfoFactory(CreateBossFuzzInfo);
        const std::string path = FuzzFile("boss-prototypes");
        WriteFuzzFile(path, kBossPrototypes);
        level.prototypes.LoadPrototypes(path.c_str());
        level.prototypes.RefreshPrototypes(path.c_str());
        WriteFuzzFile(path, kRelationship);
        relationship.Load(path.c_str());
        relationship.Reload(path.c_str());
        std::remove(path.c_str());
        g_Relationship = &relationship;
    }

    fuzz::FixtureHost host;
    // The one model, every name's: the arm's bones "root" and "hand", one
    // box, one sequence per action 0 .. 5.
    fuzz::FixtureModels models;
    Relationship relationship;
    test::PhysicsLevel level;
};

// The walking boss as a level reads it (made without its creation hook,
// then an element, then its post-load steps), the element holding only a
// copy of the input's "Flags" and "States": the object's own level keys (position,
// rotation, parts) belong to other targets. The input itself is the
// run-time state of the boss and of its own arm. -1 when it cannot be made.
int LoadWalkingBoss(BossFuzzLevel& fixture, XmlDocument* doc, XmlNode* element)
{
    ObjContainer* objects = fixture.level.world.container;
    const int id = objects->CreateObject(fixture.level.prototypes.GetPrototypeId(CStr("boss02")), CStr(), -1, -1);
    Boss02* boss = dynamic_cast<Boss02*>(objects->GetEntityByObjId(id));
    if (!boss)
        return -1;
    boss->SetBelong(2);
    boss->SetPosition(CVector(64, 0, 64));
    ref_ptr<XmlDocument> level(g_Kernel->NewXmlDocument());
    ref_ptr<XmlNode> object(level->CreateNode(XML_NODE_ELEMENT, "Object"));
    level->AppendChild(object.get());
    // Its flags too, so a dead boss is read back as well.
    if (const char* flags = element->GetAttribute("Flags"))
        object->SetAttribute("Flags", flags);
    if (ref_ptr<XmlNode> states = FirstChildElement(doc, element, "States"))
    {
        ref_ptr<XmlNode> copy(level->CreateNode(XML_NODE_ELEMENT, "States"));
        object->AppendChild(copy.get());
        CopyXmlContent(doc, states.get(), level.get(), copy.get());
    }
    boss->LoadFromXML(level.get(), object.get());
    boss->LoadRuntimeFromXML(doc, element);
    if (Boss02Arm* arm = boss->GetArm())
        arm->LoadRuntimeFromXML(doc, element);
    boss->RunPostLoadStep1();
    boss->RunPostLoadStep2();
    if (Obj* container = objects->GetEntityByObjId(boss->GetContainerId()))
    {
        container->RunPostLoadStep1();
        container->RunPostLoadStep2();
    }
    return id;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    static BossFuzzLevel* fixture = new BossFuzzLevel;
    ObjContainer* objects = fixture->level.world.container;
    AssertHandler previous = SetAssertHandler(&fuzz::CountAssertion);
    const std::string input = FuzzFile("boss-state");
    WriteFuzzFile(input, data, size);
    ref_ptr<XmlDocument> doc = ReadFuzzDocument(input);
    ref_ptr<XmlNode> element = fuzz::FirstElement(doc.get(), "Object");
    if (element)
    {
        fuzz::AddPlayerInPlainVehicle(fixture->level, CVector(64, 0, 90));
        const int ids[] = {fuzz::CreateObject(fixture->level, "arm", 2), fuzz::CreateObject(fixture->level, "metalArm", 2), fuzz::CreateObject(fixture->level, "load", 2),
                           fuzz::CreateObject(fixture->level, "boss02Arm", 2)};
        if (BossArm* arm = dynamic_cast<BossArm*>(objects->GetEntityByObjId(ids[0])))
            arm->SetLoadPrototypes(PrototypeIdList{fixture->level.prototypes.GetPrototypeId(CStr("load"))});
        for (int id : ids)
            if (Obj* object = objects->GetEntityByObjId(id))
                object->LoadRuntimeFromXML(doc.get(), element.get());
        // The second boss's arm handles the load as its container, by the
        // input's length: a block, a dying throw, or its end pose at once.
        if (Boss02Arm* arm = dynamic_cast<Boss02Arm*>(objects->GetEntityByObjId(ids[3])))
        {
            if (size % 3 == 0)
                arm->TakeContainerForBlock(ids[2]);
            else if (size % 3 == 1)
                arm->StartDying();
            else
                arm->FinishDying();
        }
        const int bossId = LoadWalkingBoss(*fixture, doc.get(), element.get());
        // What the game does next to a loaded object: a frame, a hit and a
        // repair.
        for (int id : ids)
            fuzz::ActAfterLoad(objects->GetEntityByObjId(id), 0.02f);
        fuzz::ActAfterLoad(objects->GetEntityByObjId(bossId), 0.02f);
        objects->ProcessQueues();
        AIFrameTime::Set(0.02f, 0);
        for (int frame = 0; frame < 30; ++frame)
        {
            for (int id : ids)
                if (Obj* object = objects->GetEntityByObjId(id))
                    object->Update(0.02f, 0);
            // The boss, then its parts, as the container's update does.
            if (Boss02* boss = dynamic_cast<Boss02*>(objects->GetEntityByObjId(bossId)))
            {
                boss->Update(0.02f, 0);
                for (const auto& part : boss->GetParts())
                    if (part.second)
                        part.second->Update(0.02f, 0);
            }
            fixture->level.world.events.Update(0.02f, 1);
            objects->ProcessQueues();
        }
        ref_ptr<XmlDocument> saved(g_Kernel->NewXmlDocument());
        fuzz::SaveRuntimeStates(objects, ids, saved.get());
        if (Boss02* boss = dynamic_cast<Boss02*>(objects->GetEntityByObjId(bossId)))
        {
            ref_ptr<XmlNode> level(saved->CreateNode(XML_NODE_ELEMENT, "Object"));
            saved->AppendChild(level.get());
            boss->SaveToXML(saved.get(), level.get());
            ref_ptr<XmlNode> state(saved->CreateNode(XML_NODE_ELEMENT, "Runtime"));
            level->AppendChild(state.get());
            boss->SaveRuntimeToXML(saved.get(), state.get());
        }
        fuzz::SaveAndClear(fixture->level, saved.get(), input + ".saved");
    }
    SetAssertHandler(previous);
    std::remove(input.c_str());
    std::remove((input + ".saved").c_str());
    return 0;
}
