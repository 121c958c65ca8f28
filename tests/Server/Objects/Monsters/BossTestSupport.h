#pragma once
// The bosses' fixture, shared by every boss's tests: the street objects'
// level (physics, container, cells, models server, scene graph, dummy
// objects, blast waves and the "BrokenModel" prototype) with the monster
// classes registered, the boss prototypes of tests/data/monsters, a
// relationship (belong 2 the bosses, 1 their enemy, 3 their ally), a fake
// player driving a fake vehicle, and a fake animation for the nodes.
//
// Models: "arm", "metalarm" and "boss02arm" (bones "root", "hand",
// "LP_LOAD01" and "LP_LOAD02", the hand 2 up and 1 ahead of the root, one
// box piece on the root), each with one sequence for each action 0 .. 5 of
// kArmFrames frames (kLongArmFrames for "boss02arm"); "armBoom" and "loadBoom" are the explosion effects.
//
// FakeAnimation stands in for the models server's playback on one node: it
// owns an animation instance of the node's model and hangs it on the node;
// each Tick starts the action last asked for through the node (and only
// then) or moves one frame on; at the end of a sequence it goes on with the
// model's follow-up, and one that holds its last frame is then reported as
// finished (no current action).
#include "../PhysicBodies/PartModelSupport.h"
#include "../StreetObjectsTestSupport.h"

#include "Server/DynamicScene.h"
#include "Server/Objects/Monsters/Boss02Arm.h"
#include "Server/Objects/Monsters/BossArm.h"
#include "Server/Objects/Monsters/BossMetalArm.h"
#include "Server/Objects/Monsters/BossMetalArmLoad.h"
#include "Server/ObjectInterfaces.h"
#include "Server/ProcessManager.h"
#include "Server/Relationship.h"
#include "core/Client.h"
#include "core/Kernel.h"
#include "core/Random.h"
#include "models/AnimatedModelInstance.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace test {

const int kBossBelong = 2;
const int kEnemyBelong = 1;
const int kAllyBelong = 3;
const int kArmFrames = 20;
const int kLongArmFrames = 40;

// A quarter turn about the vertical axis, the turn the bosses' tests place
// and pose with.
inline Quaternion QuarterTurnAboutY()
{
    Quaternion q;
    q.FromAxisAngle(CVector(0, 1, 0), 1.5707964f);
    return q;
}

inline std::string MonsterData(const std::string& name)
{
    return std::string(PV_TEST_DATA) + "/monsters/" + name;
}

inline PrototypeInfo* CreateBossInfo(const CStr& className)
{
    if (className == "BossArm")
        return new BossArmPrototypeInfo;
    if (className == "BossMetalArm")
        return new BossMetalArmPrototypeInfo;
    if (className == "BossMetalArmLoad")
        return new BossMetalArmLoadPrototypeInfo;
    if (className == "Boss02Arm")
        return new Boss02ArmPrototypeInfo;
    return CreateStreetInfo(className);
}

// The player: an object of the container that drives the vehicle of the id.
class BossPlayer : public Obj, public IPlayer
{
public:
    BossPlayer() : Obj(nullptr) {}
    Obj* GetVehicle() const override { return theObjects ? theObjects->GetEntityByObjId(vehicleId) : nullptr; }
    int vehicleId = -1;
};

// One sequence per action 0 .. 5, frames long, each holding at its end.
inline void AddActionSequences(AnimatedModel& model, int frames)
{
    model.m_sequences.clear();
    for (int16_t& entry : model.m_actionTable)
        entry = -1;
    for (int action = 0; action < 6; ++action)
    {
        ModelSequence sequence;
        sequence.frameCount = int16_t(frames);
        sequence.ticksPerFrame = 1;
        sequence.actionId = action;
        std::strncpy(sequence.name, g_ActionNameTable[action].name, sizeof sequence.name - 1);
        model.m_sequences.push_back(sequence);
        model.m_actionTable[action] = int16_t(action);
    }
    model.m_sequenceCount = int16_t(model.m_sequences.size());
}

class FakeAnimation
{
public:
    FakeAnimation(AnimatedModel& model, SgAnimatedModelNode* node) : m_model(model), m_node(node)
    {
        instance.Init(&model);
        intptr_t word = reinterpret_cast<intptr_t>(&instance);
        node->SetPropertyRaw(1, &word);
        // What the node was asked before the fake took it is not played.
        node->m_action = -1;
    }
    FakeAnimation(const FakeAnimation&) = delete;
    FakeAnimation& operator=(const FakeAnimation&) = delete;

    void Tick()
    {
        if (m_node->m_action >= 0)
        {
            Play(m_node->m_action);
            m_node->m_action = -1;
            return;
        }
        if (!instance.m_sequence)
            return;
        if (++instance.m_frame < instance.m_sequence->frameCount)
            return;
        const int next = instance.m_sequence->nextSequence;
        if (next < 0 || size_t(next) >= m_model.m_sequences.size())
        {
            instance.m_frame = instance.m_sequence->frameCount - 1;
            instance.m_sequence = nullptr;
            return;
        }
        instance.m_sequence = &m_model.m_sequences[size_t(next)];
        instance.m_frame = 0;
    }
    void Play(int action, int frame = 0)
    {
        const int index = action >= 0 && action < kActionCount ? m_model.m_actionTable[action] : -1;
        instance.m_sequence = index >= 0 ? &m_model.m_sequences[size_t(index)] : nullptr;
        instance.m_frame = frame;
    }
    // -1 when nothing plays.
    int Action() const { return instance.m_sequence ? instance.m_sequence->actionId : -1; }
    // The bone's current matrix: a plain translation.
    void PlaceBone(int bone, const CVector& at)
    {
        CMatrix m = CMatrix::Identity();
        m.m[3][0] = at.x;
        m.m[3][1] = at.y;
        m.m[3][2] = at.z;
        instance.GetBoneStates()[bone].matrix = m;
    }

    AnimatedModelInstance instance;

private:
    AnimatedModel& m_model;
    SgAnimatedModelNode* m_node;
};

// Records every delivered event, then hands it on.
class RecordingReceivers : public GameEventReceivers
{
public:
    bool DeliverTo(int objectId, const GameEventRecord& event) override
    {
        events.push_back(event);
        return next && next->DeliverTo(objectId, event);
    }
    void DeliverToAll(const GameEventRecord& event) override
    {
        events.push_back(event);
        if (next)
            next->DeliverToAll(event);
    }
    // The delivered events of the id, as "receiver sender".
    std::vector<std::string> Of(int eventId) const
    {
        std::vector<std::string> found;
        for (const GameEventRecord& event : events)
            if (event.m_eventId == eventId)
                found.push_back(std::to_string(event.m_receiverId) + " " + std::to_string(event.m_senderId));
        return found;
    }

    GameEventReceivers* next = nullptr;
    std::vector<GameEventRecord> events;
};

// The street's host that also records the items of the nodes made.
class BossHost : public StreetHost
{
public:
    SgNode* CreateNodeFromId(int id) override
    {
        items.push_back(id);
        return StreetHost::CreateNodeFromId(id);
    }
    // How many nodes of the item name were made.
    int Made(const char* name) const
    {
        const int item = g_Kernel->GetClient()->GetItemId(CStr(name));
        int count = 0;
        for (int made : items)
            count += made == item;
        return count;
    }
    std::vector<int> items;
};

class BossTest : public StreetObjectsTest
{
protected:
    BossTest()
    {
        for (rtClass* record :
             {BossArm::GetStaticClass(), BossMetalArm::GetStaticClass(), BossMetalArmLoad::GetStaticClass(),
              Boss02Arm::GetStaticClass()})
            if (!g_Kernel->FindClass(CStr(record->m_name)))
                g_Kernel->RegisterClass(record);
        VehiclePart::RegisterPropertyNames();
        BossMetalArmLoad::BindCollisionHandler();
        for (const char* name : {"arm", "metalarm", "boss02arm"})
        {
            AnimatedModel& model = AddModel(name);
            BuildGroupModel(model, {1}, {"root", "hand", "LP_LOAD01", "LP_LOAD02"});
            model.m_bones[1].position = CVector(0, 2, 1);
            AddActionSequences(model, std::strcmp(name, "boss02arm") == 0 ? kLongArmFrames : kArmFrames);
            // One piece for the broken model the arm leaves.
            BonePart piece;
            piece.primitive.position = CVector(0, 0, 0);
            piece.primitive.size = CVector(1, 1, 1);
            piece.bone = 0;
            model.m_partRecords.push_back(piece);
            m_armModels.push_back(&model);
        }
        AddModel("armBoom");
        AddModel("loadBoom");
        relationship.Load(MonsterData("relationship.xml").c_str());
        relationship.Reload(MonsterData("relationship.xml").c_str());
        m_previousRelationship = g_Relationship;
        g_Relationship = &relationship;
        PrototypeManager::SetInfoFactory(CreateBossInfo);
        LoadPrototypes(ReadFile(MonsterData("bosses.xml")));
        LoadPrototypes(ReadFile(MonsterData("boss02.xml")));
        EngineSrand(1);
        receivers.next = level->world.events.SetReceivers(&receivers);
        bossHost.servers = street.servers;
        bossHost.world.scene = street.world.scene;
        bossHost.world.land = street.world.land;
        bossHost.game = street.game;
        SetServerHost(&bossHost);
    }
    ~BossTest() override
    {
        level->world.events.SetReceivers(receivers.next);
        SetGlobalPlayer(nullptr);
        level->world.container->RemoveAllObjects(true);
        animations.clear();
        g_Relationship = m_previousRelationship;
        SetServerHost(&street);
    }

    AnimatedModel& ArmModel(int index = 0) { return *m_armModels[size_t(index)]; }
    static int ArmModelIndex(const CStr& name)
    {
        const char* names[] = {"arm", "metalarm", "boss02arm"};
        for (int i = 0; i < 3; ++i)
            if (name == names[i])
                return i;
        return 0;
    }
    int PrototypeId(const char* name) { return level->prototypes.GetPrototypeId(CStr(name)); }

    // The fake vehicle, a box of 2 m that does not fall, driven by the player.
    TestSimple* PlayerVehicle(const CVector& at, int belong = kEnemyBelong)
    {
        TestSimple* vehicle = Make("cube", at);
        vehicle->SetBelong(belong);
        vehicle->DisableBody();
        player = new BossPlayer;
        level->world.container->AddObject(player);
        player->vehicleId = vehicle->GetId();
        SetGlobalPlayer(player);
        return vehicle;
    }
    BossArm* Arm(const char* prototype = "arm", const CVector& at = CVector(64, 5, 64))
    {
        BossArm* arm = level->Create<BossArm>(prototype);
        if (!arm)
            return nullptr;
        arm->SetBelong(kBossBelong);
        arm->SetPosition(at);
        arm->PlaceNode(at, Quaternion());
        arm->SetLoadPrototypes(PrototypeIdList{PrototypeId("load")});
        Animate(arm->GetNode(), ArmModel(ArmModelIndex(arm->GetModelName())));
        return arm;
    }
    BossMetalArm* MetalArm(const char* prototype = "metalArm", const CVector& at = CVector(64, 0, 64))
    {
        BossMetalArm* arm = level->Create<BossMetalArm>(prototype);
        if (!arm)
            return nullptr;
        arm->SetBelong(kBossBelong);
        arm->SetPosition(at);
        if (SgAnimatedModelNode* node = arm->GetPhysicBody()->GetNode())
            Animate(node, ArmModel(1));
        return arm;
    }
    FakeAnimation* Animate(SgAnimatedModelNode* node, AnimatedModel& model)
    {
        if (!node)
            return nullptr;
        animations.emplace_back(new FakeAnimation(model, node));
        return animations.back().get();
    }
    FakeAnimation& Animation(int index = 0) { return *animations[size_t(index)]; }
    BossMetalArmLoad* Load(int id)
    {
        return dynamic_cast<BossMetalArmLoad*>(level->world.container->GetEntityByObjId(id));
    }
    // One frame: the animations move on, the object is updated, the
    // events are delivered and the removed objects go.
    void Frame(Obj* object, float dt = 0.02f)
    {
        for (auto& animation : animations)
            animation->Tick();
        AIFrameTime::Set(dt, 0);
        object->Update(dt, 0);
        Deliver();
    }
    void Deliver()
    {
        level->world.events.Update(0.0f, 1);
        level->world.container->ProcessQueues();
    }

    Relationship relationship;
    RecordingReceivers receivers;
    BossHost bossHost;
    BossPlayer* player = nullptr;  // the container's
    std::vector<std::unique_ptr<FakeAnimation>> animations;
    AssertRecorder asserts;

private:
    std::vector<AnimatedModel*> m_armModels;
    Relationship* m_previousRelationship = nullptr;
};

}  // namespace test
