// The bosses' arms and loads on arbitrary text: the input's first "Object"
// element is read as the run-time state of a boss arm, a metal-arm boss, a
// load and the second boss's arm of fixture prototypes, which are then updated for 30 frames with
// an enemy player's vehicle near, their events delivered, and saved. Fatal
// data errors go to an assertion hook that only counts; nothing may crash,
// trip a sanitizer or leak.
#include "../Server/Objects/Base/PhysicTestSupport.h"
#include "../Server/Objects/PhysicBodies/ModelItemServer.h"
#include "FuzzSupport.h"
#include "Server/AIFrameTime.h"
#include "Server/DataFile.h"
#include "Server/DynamicScene.h"
#include "Server/ObjectInterfaces.h"
#include "Server/Objects/Monsters/Boss02Arm.h"
#include "Server/Objects/Monsters/BossArm.h"
#include "Server/Objects/Monsters/BossMetalArm.h"
#include "Server/Objects/Monsters/BossMetalArmLoad.h"
#include "Server/Objects/PhysicBodies/PhysicBody.h"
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
    "</Prototypes>\n";

const char kRelationship[] =
    "<relationship MinPlayerID=\"1\" MaxPlayerID=\"4\" DefaultTolerance=\"neutral\">"
    "<set who=\"2\" forwhom=\"1\" tolerance=\"enemy\"/></relationship>";

// Every name is the fixture arm: bones "root" and "hand", one box, one
// sequence per action 0 .. 5.
class FixtureModels : public test::ModelItemServer
{
public:
    AnimatedModel model;

protected:
    bool FindModel(int, AnimatedModel*& found) override
    {
        found = &model;
        return true;
    }
};

class FixtureWorld : public SceneWorld
{
public:
    int GetLandSize() override { return 16; }
    CVector GetSunDirection() override { return CVector(0, -1, 0); }
    SceneTerrain* GetLandscape() override { return nullptr; }
    SceneGraph* GetSceneGraph() override { return nullptr; }
};

class FixtureHost : public ServerHost
{
public:
    RenderDevice* GetRenderDevice() override { return &device; }
    SceneWorld* GetWorld() override { return &world; }
    NameIndexRegistry* GetStatistics() override { return &statistics; }
    SceneServers& GetServers() override { return servers; }

    RecordingRenderDevice device;
    FixtureWorld world;
    NameIndexRegistry statistics;
    SceneServers servers;
};

class FuzzPlayer : public Obj, public IPlayer
{
public:
    FuzzPlayer() : Obj(nullptr) {}
    Obj* GetVehicle() const override { return theObjects ? theObjects->GetEntityByObjId(vehicleId) : nullptr; }
    int vehicleId = -1;
};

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
    return test::CreatePhysicInfo(className);
}

int g_assertions = 0;

void CountAssertion(const char*, const char*, int)
{
    ++g_assertions;
}

// The level the inputs load into, made once.
struct BossFuzzLevel
{
    BossFuzzLevel()
    {
        SetServerHost(&host);
        host.servers.animatedModels = &models;
        // Bones and a box, no meshes: the parts' triangle data stays out.
        for (const char* name : {"root", "hand"})
        {
            ModelBone bone{};
            bone.position = CVector(0, 1, 0);
            bone.rotation = Quaternion();
            std::snprintf(bone.name, sizeof bone.name, "%s", name);
            bone.id = int32_t(models.model.m_bones.size());
            bone.parent = bone.id - 1;
            models.model.m_bones.push_back(bone);
        }
        models.model.m_boneCount = 2;
        CollisionPrimitive box;
        box.position = CVector(0, 0, 0);
        box.size = CVector(1, 1, 1);
        models.model.m_collisionPrimitives.push_back(box);
        for (int16_t& entry : models.model.m_actionTable)
            entry = -1;
        for (int action = 0; action < 6; ++action)
        {
            ModelSequence sequence;
            sequence.frameCount = 8;
            sequence.ticksPerFrame = 1;
            sequence.actionId = action;
            models.model.m_sequences.push_back(sequence);
            models.model.m_actionTable[action] = int16_t(action);
        }
        models.model.m_sequenceCount = 6;
        models.AddItem("", "fuzzarm");
        PhysicBody::RegisterClasses();
        for (rtClass* record : {VehiclePart::GetStaticClass(), BossArm::GetStaticClass(),
                                BossMetalArm::GetStaticClass(), BossMetalArmLoad::GetStaticClass(),
                                Boss02Arm::GetStaticClass()})
            if (!g_Kernel->FindClass(CStr(record->m_name)))
                g_Kernel->RegisterClass(record);
        VehiclePart::RegisterPropertyNames();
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

    FixtureHost host;
    FixtureModels models;
    Relationship relationship;
    test::PhysicsLevel level;
};

int Create(BossFuzzLevel& fixture, const char* prototype, int belong)
{
    return fixture.level.world.container->CreateNewObject(fixture.level.prototypes.GetPrototypeId(CStr(prototype)),
                                                          CStr(), -1, belong);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    static BossFuzzLevel* fixture = new BossFuzzLevel;
    ObjContainer* objects = fixture->level.world.container;
    AssertHandler previous = SetAssertHandler(&CountAssertion);
    const std::string input = FuzzFile("boss-state");
    WriteFuzzFile(input, data, size);
    ref_ptr<XmlDocument> doc = ReadFuzzDocument(input);
    ref_ptr<XmlNode> element(doc ? doc->CreateNode(XML_NODE_NONE, nullptr) : nullptr);
    if (element && doc->FirstChild(element.get(), "Object") && element->IsType(XML_NODE_ELEMENT))
    {
        PhysicObj* vehicle = fixture->level.Create<PhysicObj>("plain");
        FuzzPlayer* player = new FuzzPlayer;
        objects->AddObject(player);
        if (vehicle)
        {
            vehicle->SetBelong(1);
            vehicle->SetPosition(CVector(64, 0, 90));
            vehicle->DisableBody();
            player->vehicleId = vehicle->GetId();
        }
        SetGlobalPlayer(player);
        const int ids[] = {Create(*fixture, "arm", 2), Create(*fixture, "metalArm", 2), Create(*fixture, "load", 2),
                           Create(*fixture, "boss02Arm", 2)};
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
        objects->ProcessQueues();
        AIFrameTime::Set(0.02f, 0);
        for (int frame = 0; frame < 30; ++frame)
        {
            for (int id : ids)
                if (Obj* object = objects->GetEntityByObjId(id))
                    object->Update(0.02f, 0);
            fixture->level.world.events.Update(0.02f, 1);
            objects->ProcessQueues();
        }
        ref_ptr<XmlDocument> saved(g_Kernel->NewXmlDocument());
        for (int id : ids)
            if (Obj* object = objects->GetEntityByObjId(id))
            {
                ref_ptr<XmlNode> state(saved->CreateNode(XML_NODE_ELEMENT, "Object"));
                saved->AppendChild(state.get());
                object->SaveRuntimeToXML(saved.get(), state.get());
            }
        SaveFuzzDocument(saved.get(), input + ".saved");
        SetGlobalPlayer(nullptr);
        objects->RemoveAllObjects(true);
        fixture->level.world.events.Init();
    }
    SetAssertHandler(previous);
    std::remove(input.c_str());
    std::remove((input + ".saved").c_str());
    return 0;
}
