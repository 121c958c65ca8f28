#pragma once
// The third boss's fixture over the shared boss fixture: the prototypes of
// tests/data/monsters/boss03.xml, the models of its parts, a drone class
// of its own, the application's camera paths over a cinematic of the
// test's reading tests/data/monsters/boss03/camera_paths.xml, and ground
// of height 3 around (10, 20).
//
// Models: "boss03main" (bones "root", "LP_CAB" 2 ahead, "LP_WING1" 3 to
// the left, "LP_WING2" 3 to the right), "boss03cab" (bones "root" and
// "LP_LOAD01" 1 down and 0.5 ahead, a quarter turn about the vertical) and
// "boss03wing" (the bone "root" only), each with one sequence for each
// action 0 .. 5 of kArmFrames frames; the body also has "LP_GUN01" 3 up.
// A gun that counts its shots ("boss03gun", its mount "LP_GUN" 0.5 up and
// its barrel's fire point 1 ahead, pointing ahead) and a splinter that
// takes the broken parts' nodes over come with them.
#include "BossTestSupport.h"
#include "BossKindsTestSupport.h"

#include "Cinematic/Cinematic.h"
#include "app/ApplicationFlyPaths.h"
#include "Server/Objects/Base/CompositeSupport.h"
#include "Server/Objects/CinematicMover.h"
#include "Server/Objects/Guns/Gun.h"
#include "Server/Objects/Guns/GunPrototypeInfo.h"
#include "Server/Objects/Monsters/Boss03.h"
#include "Server/Objects/Monsters/Boss03Part.h"
#include "Server/Objects/Team.h"
#include "Server/Objects/Vehicle.h"

#include <cmath>

namespace test {

// A gun whose shots are counted where they leave the barrel; the trigger,
// the shot interval and the charge are the gun's own.
class Boss03TestGun : public Gun
{
public:
    static rtClass* GetStaticClass()
    {
        static rtClass record = {"Boss03TestGun", sizeof(Boss03TestGun), nullptr, &Gun::GetStaticClass, -1, nullptr, 0};
        return &record;
    }
    rtClass* GetClass() const override { return GetStaticClass(); }
    explicit Boss03TestGun(const GunPrototypeInfo* info) : Gun(info) {}
    void Fire() override { ++shots; }
    int shots = 0;
};

class Boss03TestGunInfo : public GunPrototypeInfo
{
public:
    Obj* CreateObject() override { return new Boss03TestGun(this); }
};

// Debris of a broken part: a box that keeps the part's node.
class Boss03TestSplinter : public SimplePhysicObj, public IVehicleSplinter
{
public:
    static rtClass* GetStaticClass()
    {
        static rtClass record = {"Boss03TestSplinter", sizeof(Boss03TestSplinter), nullptr,
                                 &SimplePhysicObj::GetStaticClass, -1, nullptr, 0};
        return &record;
    }
    rtClass* GetClass() const override { return GetStaticClass(); }
    explicit Boss03TestSplinter(const SimplePhysicObjPrototypeInfo* info) : SimplePhysicObj(info) {}
    void TakeOverNode(SgNode* node, const ModelGeomInfo*, int) override
    {
        if (GetPhysicBody())
            GetPhysicBody()->SetNode(node);
        else
            composite::DeleteOwnedNode(node);
    }
};

class Boss03TestSplinterInfo : public SimplePhysicObjPrototypeInfo
{
public:
    Boss03TestSplinterInfo()
    {
        SetCollisionKind(SIMPLE_COLLISION_BOX);
        m_size = CVector(1, 1, 1);
    }
    Obj* CreateObject() override { return new Boss03TestSplinter(this); }
};

inline PrototypeInfo* CreateBoss03Info(const CStr& className)
{
    if (PrototypeInfo* info = CreateBoss03KindInfo(className))
        return info;
    if (className == "Boss03TestGun")
        return new Boss03TestGunInfo;
    if (className == "Boss03TestSplinter")
        return new Boss03TestSplinterInfo;
    return CreateBossInfo(className);
}

// The boss host that also answers the path copies over the test's cinematic.
class Boss03Host : public BossHost
{
public:
    bool CopyCameraPath(const CStr& name, CameraPath& out) override
    {
        ++copies;
        return cinematic ? cinematic->CopyPath(name, out) : false;
    }
    void DrawCross(const CVector& point, float halfSize, uint32_t colour) override
    {
        crosses.push_back({point, halfSize, colour});
    }
    struct Cross
    {
        CVector point;
        float halfSize;
        uint32_t colour;
    };
    Cinematic* cinematic = nullptr;
    int copies = 0;
    std::vector<Cross> crosses;
};

class Boss03Test : public BossTest
{
protected:
    Boss03Test()
    {
        for (rtClass* record : {Boss03::GetStaticClass(), Boss03Part::GetStaticClass(), Team::GetStaticClass(),
                                Vehicle::GetStaticClass(), Boss03TestDrone::GetStaticClass(), Gun::GetStaticClass(),
                                Boss03TestGun::GetStaticClass(), Boss03TestSplinter::GetStaticClass()})
            if (!g_Kernel->FindClass(CStr(record->m_name)))
                g_Kernel->RegisterClass(record);
        RegisterComplexObjectClasses();
        Gun::RegisterPropertyNames();
        AnimatedModel& body = AddModel("boss03main");
        BuildGroupModel(body, {1}, {"root", "LP_CAB", "LP_WING1", "LP_WING2", "LP_GUN01"});
        body.m_bones[1].position = CVector(0, 0, 2);
        body.m_bones[2].position = CVector(3, 0, 0);
        body.m_bones[3].position = CVector(-3, 0, 0);
        body.m_bones[4].position = CVector(0, 3, 0);
        AddActionSequences(body, kArmFrames);
        AnimatedModel& cabin = AddModel("boss03cab");
        BuildGroupModel(cabin, {1}, {"root", "LP_LOAD01"});
        cabin.m_bones[1].position = CVector(0, -1, 0.5f);
        cabin.m_bones[1].rotation = Quaternion(0, std::sin(0.25f * float(M_PI)), 0, std::cos(0.25f * float(M_PI)));
        AddActionSequences(cabin, kArmFrames);
        AnimatedModel& wing = AddModel("boss03wing");
        BuildGroupModel(wing, {1}, {"root"});
        AddActionSequences(wing, kArmFrames);
        for (AnimatedModel* model : {&body, &cabin, &wing})
            m_models.push_back(model);
        AnimatedModel& gun = AddModel("boss03gun");
        BuildGroupModel(gun, {1}, {"root", "LP_GUN"});
        gun.m_bones[1].position = CVector(0, 0.5f, 0);
        AnimatedModel& barrel = AddModel("boss03gunGun");
        BuildGroupModel(barrel, {1}, {"root", "LP_FIRE01"});
        // The fire point's Y axis along the barrel (+Z): a quarter turn about X.
        barrel.m_bones[1].position = CVector(0, 0, 1);
        barrel.m_bones[1].rotation = Quaternion(std::sqrt(0.5f), 0, 0, std::sqrt(0.5f));
        PrototypeManager::SetInfoFactory(CreateBoss03Info);
        LoadPrototypes(ReadFile(MonsterData("boss03.xml")));
        // The ground around the drone place of the saving tests.
        level->AddStaticBox(CVector(10, 2, 10), CVector(10, 2, 20), 0, 0);
        cinematic.SetFolder(CStr(MonsterData("boss03").c_str()));
        wingHost.cinematic = &cinematic;
        wingHost.servers = bossHost.servers;
        wingHost.world.scene = bossHost.world.scene;
        wingHost.world.land = bossHost.world.land;
        wingHost.game = bossHost.game;
        SetServerHost(&wingHost);
        m_previousFlyPaths = CinematicMover::SetFlyPaths(&ApplicationFlyPaths::Shared());
    }
    ~Boss03Test() override
    {
        CinematicMover::SetFlyPaths(m_previousFlyPaths);
        SetServerHost(&bossHost);
    }

    AnimatedModel& BodyModel() { return *m_models[0]; }
    AnimatedModel& CabinModel() { return *m_models[1]; }
    const Boss03PrototypeInfo* Info(const char* name)
    {
        return dynamic_cast<const Boss03PrototypeInfo*>(level->prototypes.FindPrototypeInfo(CStr(name)));
    }
    // A boss of the prototype at the point, of the bosses' belong, read
    // from the element when one is given, after its post-load steps, its
    // parts' nodes animated by fakes.
    Boss03* Boss(const char* prototype = "boss03", const CVector& at = CVector(64, 20, 64),
                 XmlNode* element = nullptr)
    {
        const int id = level->world.container->CreateNewObject(PrototypeId(prototype), CStr(), -1, kBossBelong);
        Boss03* boss = dynamic_cast<Boss03*>(level->world.container->GetEntityByObjId(id));
        if (!boss)
            return nullptr;
        if (element)
            boss->LoadFromXML(xml.get(), element);
        boss->SetPosition(at);
        boss->PostLoadStep1();
        boss->PostLoadStep2();
        AnimateParts(boss);
        return boss;
    }
    void AnimateParts(Boss03* boss)
    {
        for (const char* name : {Boss03::kMainPart, Boss03::kCabinPart})
            if (VehiclePart* part = boss->GetPart(CStr(name)))
                m_parts.push_back({part->GetId(), name == Boss03::kMainPart, nullptr, nullptr});
        Refresh();
    }
    // The fakes follow the parts' nodes: a node made anew gets a new fake,
    // and a part that is gone (or lost its node) loses its fake.
    void Refresh()
    {
        for (TrackedPart& tracked : m_parts)
        {
            VehiclePart* part = dynamic_cast<VehiclePart*>(level->world.container->GetEntityByObjId(tracked.id));
            SgAnimatedModelNode* node = part && !part->IsRemoved() ? part->GetNode() : nullptr;
            if (node == tracked.node)
                continue;
            for (auto it = animations.begin(); it != animations.end(); ++it)
                if (it->get() == tracked.fake)
                {
                    animations.erase(it);
                    break;
                }
            tracked.node = node;
            tracked.fake = nullptr;
            if (node)
            {
                animations.emplace_back(new FakeAnimation(tracked.body ? BodyModel() : CabinModel(), node));
                tracked.fake = animations.back().get();
            }
        }
    }
    void Frame(Obj* object, float dt = 0.02f)
    {
        Refresh();
        BossTest::Frame(object, dt);
        Refresh();
    }
    FakeAnimation* CabinAnimation()
    {
        for (const TrackedPart& tracked : m_parts)
            if (!tracked.body)
                return tracked.fake;
        return nullptr;
    }
    Boss03Part* BossPart(Boss03* boss, const char* name)
    {
        return dynamic_cast<Boss03Part*>(boss->GetPart(CStr(name)));
    }
    // Damage to the named part, its modifiers applied as the parts' and
    // the boss's updates apply them.
    void Hit(Boss03* boss, const char* partName, float amount, int source = 77)
    {
        DamageInfo info;
        info.m_sourceId = source;
        info.m_damage = amount;
        info.m_partName = CStr(partName);
        boss->Damage(info);
        if (VehiclePart* part = boss->GetPartByName(CStr(partName)))
            part->Update(0.0f, 0);
        Refresh();
        Deliver();
        Refresh();
    }
    std::vector<Boss03TestDrone*> Drones() { return LiveObjects<Boss03TestDrone>(); }
    Boss03TestGun* BossGun(Boss03* boss) { return dynamic_cast<Boss03TestGun*>(boss->GetPart(CStr("GUN01"))); }

    Cinematic cinematic;
    Boss03Host wingHost;

private:
    struct TrackedPart
    {
        int id;
        bool body;
        SgAnimatedModelNode* node;
        FakeAnimation* fake;  // in animations
    };
    std::vector<AnimatedModel*> m_models;
    std::vector<TrackedPart> m_parts;
    CinematicFlyPaths* m_previousFlyPaths = nullptr;
};

}  // namespace test
