#pragma once
// The shell hits' fixture: the contact handlers' level with the real
// shells, launchers and mines and the prototypes of
// tests/data/guns/shells.xml and tests/data/colliders/shellhits.xml (the
// gun "hit_cannon": explosion kind SMALL, decal DC_HOLE, 40 energy damage,
// blast wave "hit_wave"; "quiet_cannon": BIG, 25 piercing, no wave;
// rockets and boxes of two masses), the statistics manager on level
// "r1m1", effect nodes for the vehicle explosions, and a shooter: a gun
// truck of belong 1 with a gun in its front slot, moved by the physics.
//
// RocketScenario is the shared scene of a rocket fired at a test vehicle
// and caught by the collision pass.
#include "CollidersTestSupport.h"
#include "../Objects/Guns/ShellsTestSupport.h"

#include "Server/Objects/PropertyIds.h"
#include "Server/Statistic/StatisticManager.h"
#include "core/Random.h"
#include "scene/SgNode.h"

#include <cstdint>
#include <string>
#include <vector>

namespace test {

inline int CountChildren(SgNode* node)
{
    int n = 0;
    for (Object* child = node->GetFirstChild(); child; child = child->GetNextSibling())
        ++n;
    return n;
}

inline PrototypeInfo* CreateShellHitInfo(const CStr& className)
{
    int count = 0;
    const char* const* names = ShellClassNames(count);
    for (int i = 0; i < count; ++i)
        if (className == names[i])
            return CreateShellInfo(className);
    if (className == "DamageSink")
        return new SinkInfo;
    return CreateColliderInfo(className);
}

class ShellHitTest : public ColliderTest
{
protected:
    ShellHitTest()
    {
        for (rtClass* record :
             {Bullet::GetStaticClass(), BulletLauncher::GetStaticClass(), Rocket::GetStaticClass(),
              RocketLauncher::GetStaticClass(), RocketVolleyLauncher::GetStaticClass(), MortarShell::GetStaticClass(),
              Mortar::GetStaticClass(), MortarVolleyLauncher::GetStaticClass(), PlasmaBunch::GetStaticClass(),
              PlasmaBunchLauncher::GetStaticClass(), Thunderbolt::GetStaticClass(),
              ThunderboltLauncher::GetStaticClass(), TurboAccelerationPusher::GetStaticClass(),
              LocationPusher::GetStaticClass(), MinePusher::GetStaticClass(), Mine::GetStaticClass(),
              TemporaryLocation::GetStaticClass(), Location::GetStaticClass(),
              EngineOilLocation::GetStaticClass(), SmokeScreenLocation::GetStaticClass(),
              NailLocation::GetStaticClass(), VehicleSplinter::GetStaticClass(), Shell::GetStaticClass(),
              DamageSink::GetStaticClass()})
            if (!g_Kernel->FindClass(CStr(record->m_name)))
                g_Kernel->RegisterClass(record);
        BulletLauncher::RegisterPropertyNames();
        Location::RegisterPropertyNames();
        PrototypeManager::SetInfoFactory(CreateShellHitInfo);
        BuildGroupModel(AddModel("tracer"), {1});
        for (const char* effect : {"ET_PS_SMALLVEHICLEEXPLOSION", "ET_PS_BIGVEHICLEEXPLOSION"})
            AddModel(effect);
        // The scattering guns group within 10 degrees.
        g_GlobalProperties.m_maxGroupingAngle = 10 * 0.017453292f * 0.5f;
        LoadGunFile("guns.xml");
        LoadGunFile("shells.xml");
        const std::string path = ColliderData("shellhits.xml");
        level->prototypes.LoadPrototypes(path.c_str());
        level->prototypes.RefreshPrototypes(path.c_str());
        m_savedStatistics = g_StatisticManager;
        g_StatisticManager = &statistics;
        colliderHost.levelName = CStr("r1m1");
        EngineSrand(7);
    }
    ~ShellHitTest() override
    {
        g_StatisticManager = m_savedStatistics;
        g_GlobalProperties.m_maxGroupingAngle = m_savedMaxGrouping;
    }

    // The shooter's gun of the prototype; the truck at the point, belong 1,
    // moved by the physics world.
    template <class T = TestLauncher>
    T* ShooterGun(const char* prototype, Vehicle** truck = nullptr, const CVector& at = CVector(64, 2, 20))
    {
        Vehicle* made = GunTruck({{"GUN_FRONT", prototype}});
        if (!made)
            return nullptr;
        made->SetPosition(at);
        level->world.container->ProcessQueues();
        made->SetPositionImpl(at);
        made->SetBelong(1);
        made->SetUpdatingByODE(true);
        if (truck)
            *truck = made;
        T* gun = PartOf<T>(made, "GUN_FRONT");
        if (gun)
            gun->SetStopAngles(-4, 4);
        return gun;
    }
    // A shell of the prototype fired by the gun: at the point, flying
    // along the direction, of the gun's belong.
    template <class T>
    T* ShotBy(const char* prototype, Obj* gun, const CVector& at, const CVector& direction = CVector(0, 0, 1))
    {
        T* shell = Make<T>(prototype, at);
        if (!shell)
            return nullptr;
        shell->SetGun(gun ? gun->GetId() : -1);
        shell->SetDirection(direction);
        if (PhysicObj* carrier = dynamic_cast<PhysicObj*>(shell->GetEmittingObject()))
            shell->SetBelong(carrier->GetBelong());
        return shell;
    }
    // The handler with one contact at the point; the contact kept.
    int Hit(Object* shell, Object* other, const CVector& at, const CVector& normal = CVector(0, 0, -1))
    {
        contact = MakeContact(at, normal);
        contact.geom.depth = 0.25;
        count = 1;
        return CollideShellWithObject(shell, other, &contact, count, false);
    }
    int HitRatioNumerator(const char* name)
    {
        IntIntRatioStatistic* ratio = dynamic_cast<IntIntRatioStatistic*>(statistics.FindStatistic(CStr(name)));
        return ratio ? ratio->m_numerator : -1;
    }
    // The rammer's part, or its first wheel's vehicle, as a target of
    // belong 2.
    RecordingVehicle* Target(const CVector& at = CVector(64, 2, 64))
    {
        RecordingVehicle* target = Rammer(at);
        if (target)
            target->SetBelong(2);
        return target;
    }

    StatisticManager statistics;
    dContact contact;
    int count = 0;

private:
    StatisticManager* m_savedStatistics = nullptr;
    float m_savedMaxGrouping = g_GlobalProperties.m_maxGroupingAngle;
};

// What the rocket scenario saw.
struct RocketScenarioResult
{
    bool fired = false;
    int rocketId = -1;
    int steps = 0;             // the steps until the rocket was gone
    bool rocketRemoved = false;
    int blastWaves = 0;        // live after the hit
    std::vector<DamageInfo> damages;
    int playerHits = 0;        // "HitRatio" numerator
    int levelHits = 0;         // "HitRatior1m1" numerator
    int partEffects = 0;       // nodes below the hit part's node made since the shot
    uint64_t hash = 0;
};

// A truck of belong 1 (the player's) fires a rocket of "gun_rockets" along
// +Z at a rammer of belong 2 standing 44 m ahead; the rocket flies on its
// own updates and the collision pass, stepped at 50 Hz, catches it on the
// rammer; then the scene runs on to the step count. The hash takes the
// rammer's position and each of its damage records to the millimetre
// after every step.
class RocketScenario : public ShellHitTest
{
protected:
    RocketScenarioResult RunRocketScenario(int totalSteps)
    {
        RocketScenarioResult result;
        UseGameHandlers();
        Vehicle* shooter = nullptr;
        RocketLauncher* gun = ShooterGun<RocketLauncher>("gun_rockets", &shooter);
        RecordingVehicle* target = Target();
        if (!gun || !target)
            return result;
        shooter->SetIsPlayerVehicle(true);
        target->LinkToCells();
        const int childrenBefore = CountPartNodeChildren(target);
        result.fired = gun->SetFiring(true);
        const std::vector<Rocket*> rockets = LiveOf<Rocket>();
        if (rockets.size() != 1)
            return result;
        Rocket* rocket = rockets[0];
        result.rocketId = rocket->GetId();
        const float dt = 0.02f;
        AIFrameTime::Set(dt, 0);
        uint64_t hash = 1469598103934665603ull;
        for (int i = 0; i < totalSteps; ++i)
        {
            if (!rocket->IsRemoved())
            {
                rocket->Update(dt, 0);
                result.steps = i + 1;
            }
            dynamicScene.Collide(dt);
            dynamicScene.PhysicsStep(dt);
            if (rocket->IsRemoved() && !result.rocketRemoved)
            {
                result.rocketRemoved = true;
                result.blastWaves = CountLive<BlastWave>();
                result.partEffects = CountPartNodeChildren(target) - childrenBefore;
            }
            const CVector p = target->GetPosition();
            for (float v : {p.x, p.y, p.z})
                HashValue(hash, int64_t(std::lround(v * 1000)));
            for (const DamageInfo& d : target->damages)
                for (float v : {d.m_damage, d.m_hitPoint.x, d.m_hitPoint.y, d.m_hitPoint.z})
                    HashValue(hash, int64_t(std::lround(v * 1000)));
        }
        result.damages = target->damages;
        result.playerHits = HitRatioNumerator("HitRatio");
        result.levelHits = HitRatioNumerator("HitRatior1m1");
        result.hash = hash;
        return result;
    }

    // The nodes below the nodes of the vehicle's parts.
    static int CountPartNodeChildren(Vehicle* vehicle)
    {
        int n = 0;
        for (const char* name : {"CHASSIS", "CABIN", "BASKET"})
            if (VehiclePart* part = vehicle->GetPart(CStr(name)))
                if (SgNode* node = part->GetNode())
                    n += CountChildren(node);
        return n;
    }
    template <class T>
    std::vector<T*> LiveOf()
    {
        std::vector<T*> found;
        const ObjSlotTable& table = level->world.container->GetAllObjects();
        for (int slot = 0; slot < ObjSlotTable::kSlots; ++slot)
            if (table.IsUsed(slot))
                if (T* object = dynamic_cast<T*>(table.Find(table.IdOf(slot))))
                    if (!object->IsRemoved())
                        found.push_back(object);
        return found;
    }
};

}  // namespace test
