#pragma once
// The walking second boss's fixture: the bosses' fixture with the boss's
// own prototypes (tests/data/monsters/boss02boss.xml) and its platform
// models: "boss02platform" with the bones "root", "LP_LOAD01" (3 up and 2
// ahead, a quarter turn about the vertical) and "LP_LOAD02", and
// "boss02bare" with the root only. The log of the prototypes' model step
// is kept in modelLog.
#include "BossTestSupport.h"

#include "Server/DataFile.h"
#include "Server/ObjectLoader.h"
#include "Server/Objects/Monsters/Boss02.h"
#include "Server/Objects/PhysicBodies/PhysicHelpers.h"
#include "Server/Objects/PhysicBodies/VehiclePartPrototypeInfo.h"
#include "core/XmlAttributes.h"

#include <cmath>
#include <string>
#include <vector>

namespace test {

inline PrototypeInfo* CreateBoss02TestInfo(const CStr& className)
{
    if (className == "Boss02")
        return new Boss02PrototypeInfo;
    if (className == "VehiclePart")
        return new VehiclePartPrototypeInfo;
    return CreateBossInfo(className);
}

class Boss02Test : public BossTest
{
protected:
    Boss02Test()
    {
        for (rtClass* record : {Boss02::GetStaticClass(), VehiclePart::GetStaticClass()})
            if (!g_Kernel->FindClass(CStr(record->m_name)))
                g_Kernel->RegisterClass(record);
        RegisterComplexObjectClasses();
        PhysicObj::RegisterPropertyNames();
        AnimatedModel& platform = AddModel("boss02platform");
        BuildGroupModel(platform, {1}, {"root", "LP_LOAD01", "LP_LOAD02"});
        platform.m_bones[1].position = CVector(0, 3, 2);
        platform.m_bones[1].rotation = QuarterTurnAboutY();
        AnimatedModel& bare = AddModel("boss02bare");
        BuildGroupModel(bare, {1}, {"root"});
        PrototypeManager::SetInfoFactory(CreateBoss02TestInfo);
        LoadPrototypes(ReadFile(MonsterData("boss02boss.xml")));
    }

    const Boss02PrototypeInfo* BossInfo(const char* name)
    {
        return dynamic_cast<const Boss02PrototypeInfo*>(level->prototypes.FindPrototypeInfo(CStr(name)));
    }
    float Ground(float x, float z) { return GetPointOnGround(CVector(x, 0, z), true).y; }
    // A boss of the prototype, of the bosses' belong, placed (turned
    // first) and with its arm animated; its stages are turned at its
    // first update.
    Boss02* MakeBoss(const char* prototype = "boss02", const CVector& at = CVector(64, 0, 64),
                     const Quaternion& rotation = Quaternion())
    {
        Boss02* boss = level->Create<Boss02>(prototype);
        if (!boss)
            return nullptr;
        boss->SetBelong(kBossBelong);
        boss->SetRotation(rotation);
        boss->SetPosition(at);
        AnimateArm(boss);
        return boss;
    }
    void AnimateArm(Boss02* boss)
    {
        Boss02Arm* arm = boss->GetArm();
        if (FakeAnimation* animation = arm ? Animate(arm->GetNode(), ArmModel(2)) : nullptr)
            m_armAnimations.push_back({arm->GetNode(), animation});
    }
    // The boss goes, and the fake animation of its arm's node with it.
    void RemoveBoss(Boss02* boss)
    {
        SgAnimatedModelNode* node = boss->GetArm() ? boss->GetArm()->GetNode() : nullptr;
        for (size_t i = 0; i < m_armAnimations.size(); ++i)
            if (m_armAnimations[i].node == node)
            {
                for (size_t k = 0; k < animations.size(); ++k)
                    if (animations[k].get() == m_armAnimations[i].animation)
                        animations.erase(animations.begin() + long(k));
                m_armAnimations.erase(m_armAnimations.begin() + long(i));
                break;
            }
        boss->Remove();
        Deliver();
    }
    // One frame of the boss and its arm, then the events. An action the
    // boss orders starts before the arm's update, as the models server
    // starts it on the node at once.
    void Step(Boss02* boss, float dt = 0.02f)
    {
        for (auto& animation : animations)
            animation->Tick();
        AIFrameTime::Set(dt, 0);
        boss->Update(dt, 0);
        StartOrderedActions();
        if (Boss02Arm* arm = boss->GetArm())
            arm->Update(dt, 0);
        Deliver();
    }
    void StartOrderedActions()
    {
        for (const ArmAnimation& entry : m_armAnimations)
            if (entry.node->m_action >= 0)
                entry.animation->Tick();
    }
    // Frames until the condition holds (at most limit); the frames taken.
    template <class Condition>
    int StepUntil(Boss02* boss, Condition condition, int limit = 1000, float dt = 0.02f)
    {
        int frames = 0;
        while (!condition() && frames < limit)
        {
            Step(boss, dt);
            ++frames;
        }
        return frames;
    }
    // An event from the arm to the boss, delivered.
    void ArmTells(Boss02* boss, int eventId)
    {
        GameEventRecord event;
        event.m_eventId = eventId;
        event.m_senderId = boss->GetArm() ? boss->GetArm()->GetId() : -1;
        event.m_receiverId = boss->GetId();
        boss->ProcessEvent(event);
        StartOrderedActions();
    }
    BossMetalArmLoad* Container(const Boss02* boss) { return Load(boss->GetContainerId()); }
    // The boss's level element: prototype, position, rotation and the
    // given attributes and children.
    ref_ptr<XmlNode> BossElement(const char* prototype, const CVector& at, const Quaternion& rotation,
                                 const std::string& inner = "", const std::string& attributes = "")
    {
        const std::string rot = std::string(CStrFromFloat(rotation.x).c_str()) + " " +
                                CStrFromFloat(rotation.y).c_str() + " " + CStrFromFloat(rotation.z).c_str() + " " +
                                CStrFromFloat(rotation.w).c_str();
        const std::string pos = std::string(CStrFromFloat(at.x).c_str()) + " " + CStrFromFloat(at.y).c_str() + " " +
                                CStrFromFloat(at.z).c_str();
        return Parsed("<Object Prototype=\"" + std::string(prototype) + "\" Pos=\"" + pos + "\" Rot=\"" + rot +
                      "\" " + attributes + ">" + inner + "</Object>");
    }
    // Reads the element as a level object, without the post-load steps
    // (the arm's node is made by the arm's own).
    Boss02* ReadBoss(XmlNode* element, XmlDocument* doc = nullptr)
    {
        const int id = DynamicScene::LoadObjectFromXml(doc ? doc : xml.get(), element, ObjectClassFilter());
        Boss02* boss = dynamic_cast<Boss02*>(level->world.container->GetEntityByObjId(id));
        if (!boss)
            return nullptr;
        boss->SetBelong(kBossBelong);
        return boss;
    }
    // The post-load steps of the boss and then of its container.
    void FinishLoad(Boss02* boss)
    {
        boss->RunPostLoadStep1();
        boss->RunPostLoadStep2();
        if (Obj* container = level->world.container->GetEntityByObjId(boss->GetContainerId()))
        {
            container->RunPostLoadStep1();
            container->RunPostLoadStep2();
        }
    }
    Boss02* LoadBoss(XmlNode* element, XmlDocument* doc = nullptr)
    {
        Boss02* boss = ReadBoss(element, doc);
        if (!boss)
            return nullptr;
        FinishLoad(boss);
        AnimateArm(boss);
        return boss;
    }

    KernelLog modelLog;  // marked before the boss's prototypes load

private:
    struct ArmAnimation
    {
        SgAnimatedModelNode* node;
        FakeAnimation* animation;
    };
    std::vector<ArmAnimation> m_armAnimations;
};

}  // namespace test
