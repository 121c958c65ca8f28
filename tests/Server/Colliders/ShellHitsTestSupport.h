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
#include "script/ScriptServer.h"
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
        // The collider fixture has registered the dummies and blast waves
        // already; the rest take the numbers they took before.
        RegisterShellClasses();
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

    // The live objects of the class, in slot order.
    template <class T>
    std::vector<T*> LiveOf()
    {
        return LiveObjectsOf<T>(level->world.container);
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
    std::vector<DamageInfo> damages;  // those the rocket dealt
    int playerHits = 0;        // "HitRatio" numerator
    int levelHits = 0;         // "HitRatior1m1" numerator
    int partEffects = 0;       // nodes below the hit part's node made since the shot
    uint64_t hash = 0;
};

// A truck of belong 1 (the player's) fires a rocket of "gun_rockets" along
// +Z at a rammer of belong 2 standing 44 m ahead, both settled on a floor;
// the rocket flies on its own updates and the collision pass, stepped at
// 50 Hz with the cell pass, catches it on the rammer; then the scene runs
// on to the step count. The hash takes the
// rammer's position and each of its damage records to the millimetre
// after every step.
class RocketScenario : public ShellHitTest
{
protected:
    RocketScenarioResult RunRocketScenario(int totalSteps)
    {
        RocketScenarioResult result;
        UseGameHandlers();
        level->AddStaticBox(CVector(120, 1, 120), CVector(64, -0.5f, 64), 0, 0);
        Vehicle* shooter = nullptr;
        RocketLauncher* gun = ShooterGun<RocketLauncher>("gun_rockets", &shooter, CVector(64, 0.8f, 20));
        RecordingVehicle* target = Target(CVector(64, 0.8f, 64));
        if (!gun || !target)
            return result;
        shooter->SetIsPlayerVehicle(true);
        for (Vehicle* vehicle : {shooter, static_cast<Vehicle*>(target)})
        {
            vehicle->LinkToCells();
            for (const WheelSlot& slot : vehicle->GetWheels())
                slot.m_wheel->LinkToCells();
        }
        const float dt = 0.02f;
        AIFrameTime::Set(dt, 0);
        // Both settle on the floor first.
        for (int i = 0; i < 20; ++i)
        {
            dynamicScene.Collide(dt);
            dynamicScene.PhysicsStep(dt);
            level->land->UpdateCollisionCells();
        }
        target->damages.clear();
        const int childrenBefore = CountPartNodeChildren(target);
        result.fired = gun->SetFiring(true);
        const std::vector<Rocket*> rockets = LiveOf<Rocket>();
        if (rockets.size() != 1)
            return result;
        Rocket* rocket = rockets[0];
        result.rocketId = rocket->GetId();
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
            level->land->UpdateCollisionCells();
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
        for (const DamageInfo& d : target->damages)
            if (d.m_hitterId == result.rocketId)
                result.damages.push_back(d);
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
};

// What the fight saw.
struct FightResult
{
    int playerId = -1, enemyId = -1, swimmerId = -1, rocketId = -1;
    bool fired = false;
    int ramStep = -1;           // the step both rammers had been damaged by
    int deathStep = -1;         // the step the player's vehicle died
    std::vector<DamageInfo> playerDamages, enemyDamages, swimmerDamages;
    CVector deathPosition;      // where the player's vehicle stood as it died
    CVector scriptPosition;     // what "PlayerDead" was handed
    bool scriptCalled = false;
    int dryId = -1;
    float wetSpeed = 0;         // the swimmer's speed ten frames after it set off
    float drySpeed = 0;         // the dry truck's then
    int swimmerDeathStep = -1;  // frames after it set off
    bool swimmerDead = false;
    int swimmerDeathType = -1;
    uint64_t hash = 0;
};

// The fight on the physics level with the game's pair table and the
// kernel's Lua: the player's truck (belong 1) rams an enemy truck (belong 2)
// that carries "killer_rockets"; the enemy's rocket ends the player; a
// third truck is then driven into a pond beside a fourth on dry ground, and
// drowns. The frame is the server's: objects, events, the collision pass,
// the physics step, the queues and the cell pass, at 50 Hz. The hash takes
// the trucks' positions and healths to the millimetre after every frame.
class FightScenario : public ShellHitTest
{
protected:
    // One difficulty level: the enemies' weapons hit the player at full
    // weight.
    FightScenario() : m_savedLevels(g_GlobalProperties.m_difficultyLevels)
    {
        DifficultyLevel normal;
        normal.m_name = "normal";
        normal.m_enemyWeaponCoeff = 1.0f;
        g_GlobalProperties.m_difficultyLevels.clear();
        g_GlobalProperties.m_difficultyLevels.push_back(normal);
    }
    ~FightScenario() override
    {
        g_GlobalProperties.m_difficultyLevels = m_savedLevels;
        g_Player = nullptr;
        if (ScriptServer* scripts = g_Kernel->GetScriptServer())
            scripts->ExecuteString("PlayerDead = nil", "test");
    }

    void Frame(float dt)
    {
        level->world.container->Update(dt, 0, false);
        level->world.events.Update(dt, 1);
        dynamicScene.Collide(dt);
        dynamicScene.PhysicsStep(dt);
        level->world.container->ProcessQueues();
        level->land->UpdateCollisionCells();
    }
    RecordingVehicle* Truck(const CVector& at, int belong)
    {
        RecordingVehicle* truck = Rammer(at, CVector(0, 0, 0), "fight_truck");
        if (!truck)
            return nullptr;
        truck->SetBelong(belong);
        truck->LinkToCells();
        for (const WheelSlot& slot : truck->GetWheels())
            slot.m_wheel->LinkToCells();
        return truck;
    }
    // Whether a record of the hitter dealt damage.
    static bool HitBy(const std::vector<DamageInfo>& damages, int hitterId)
    {
        for (const DamageInfo& d : damages)
            if (d.m_hitterId == hitterId && d.m_damage > 0)
                return true;
        return false;
    }
    // The truck of the id while the container holds it.
    static RecordingVehicle* Held(int id)
    {
        return dynamic_cast<RecordingVehicle*>(theObjects ? theObjects->GetEntityByObjId(id) : nullptr);
    }
    // The trucks' positions and healths; a truck gone counts as -1.
    static void Hash(uint64_t& hash, std::initializer_list<int> ids)
    {
        for (int id : ids)
        {
            RecordingVehicle* truck = Held(id);
            if (!truck)
            {
                HashValue(hash, -1);
                continue;
            }
            const CVector p = truck->GetPosition();
            for (float v : {p.x, p.y, p.z, truck->GetHealth()})
                HashValue(hash, int64_t(std::lround(v * 1000)));
        }
    }
    // A frame, and the trucks' damage records kept while they are held.
    void TrackedFrame(float dt, FightResult& result, uint64_t& hash)
    {
        Frame(dt);
        // The driver asks for its vehicle by pointer: not past its removal.
        if (m_driver)
            m_driver->vehicle = Held(result.playerId);
        Hash(hash, {result.playerId, result.enemyId});
        if (RecordingVehicle* player = Held(result.playerId))
            result.playerDamages = player->damages;
        if (RecordingVehicle* enemy = Held(result.enemyId))
            result.enemyDamages = enemy->damages;
    }

    FightResult RunFight()
    {
        FightResult result;
        UseGameHandlers();
        ScriptServer* scripts = g_Kernel->GetScriptServer();
        if (!scripts || scripts->ExecuteString("function PlayerDead(p) dead = { p.x, p.y, p.z } end", "test") != 0)
            return result;
        level->AddStaticBox(CVector(120, 1, 120), CVector(64, -0.5f, 64), 0, 0);
        RecordingVehicle* player = Truck(CVector(40, 0.8f, 64), 1);
        RecordingVehicle* enemy = Truck(CVector(49, 0.8f, 64), 2);
        if (!player || !enemy)
            return result;
        // The enemy faces the player, its gun looking the same way.
        enemy->SetDirection(CVector(-1, 0, 0));
        enemy->SetNewPart(CStr("CABIN_SMALL_GUN"), CStr("killer_rockets"));
        level->world.container->ProcessQueues();
        RocketLauncher* gun = dynamic_cast<RocketLauncher*>(enemy->GetPart(CStr("CABIN_SMALL_GUN")));
        if (!gun)
            return result;
        gun->SetStopAngles(-4, 4);
        VehicleTestDriver* driver = m_driver = new VehicleTestDriver(
            level->prototypes.GetPrototypeInfo(level->prototypes.GetPrototypeId(CStr("thing"))));
        level->world.container->AddObject(driver);
        driver->vehicle = player;
        g_Player = driver;
        player->SetIsPlayerVehicle(true);
        result.playerId = player->GetId();
        result.enemyId = enemy->GetId();
        const float dt = 0.02f;
        AIFrameTime::Set(dt, 0);
        uint64_t hash = 1469598103934665603ull;
        int step = 0;
        // Settle on the floor, then the ram sideways at 15 m/s: the
        // player's cabin, which stands 5 m out to its right, runs 2 m into
        // the enemy's side.
        for (; step < 20; ++step)
            Frame(dt);
        player->SetLinearVelocity(CVector(15, 0, 0));
        for (; step < 100 && result.ramStep < 0; ++step)
        {
            TrackedFrame(dt, result, hash);
            if (HitBy(result.playerDamages, result.enemyId) && HitBy(result.enemyDamages, result.playerId))
                result.ramStep = step;
        }
        // The enemy's rocket at the player, who backs off.
        player->SetLinearVelocity(CVector(-4, 0, 0));
        gun->SetTargetId(player->GetId());
        result.fired = gun->SetFiring(true);
        for (; step < 300 && result.deathStep < 0; ++step)
        {
            if (result.rocketId < 0)
                for (Rocket* rocket : LiveOf<Rocket>())
                    result.rocketId = rocket->GetId();
            RecordingVehicle* alive = Held(result.playerId);
            if (alive && !alive->IsDead())
                result.deathPosition = alive->GetPosition();
            TrackedFrame(dt, result, hash);
            alive = Held(result.playerId);
            if (!alive || alive->IsDead())
                result.deathStep = step;
        }
        // Lua hands its results back last first.
        FuncStack stack;
        if (scripts->ExecuteString("function dead_read() return dead[1], dead[2], dead[3] end", "test") == 0 &&
            scripts->CallFunction("dead_read", stack, 3) == 0 && stack.GetNumOutArgs() == 3)
        {
            result.scriptCalled = true;
            result.scriptPosition.z = stack.NextOutArg().GetFloat();
            result.scriptPosition.y = stack.NextOutArg().GetFloat();
            result.scriptPosition.x = stack.NextOutArg().GetFloat();
        }

        // A pond 3 m deep: the landscape's water level over the squares
        // x 32 ... 96, z 96 ... 128, and its water geom from z 88 on. One
        // truck drives in it and another, beside it, on the dry floor, both
        // from 12 m/s.
        const int squares = level->land->GetCellGridSize();
        std::vector<uint8_t> wet(size_t(squares) * size_t(squares), 0);
        for (int col = 1; col <= 2; ++col)
            wet[size_t(col) + size_t(3) * size_t(squares)] = 0xFF;
        level->land->ParseWaterMap(wet.data(), wet.size(), 3.0f);
        AddWaterBox(CVector(64, 6, 40), CVector(64, 0, 108));
        RecordingVehicle* swimmer = Truck(CVector(64, 0.8f, 98), 2);
        RecordingVehicle* dry = Truck(CVector(110, 0.8f, 98), 2);
        if (!swimmer || !dry)
            return result;
        result.swimmerId = swimmer->GetId();
        result.dryId = dry->GetId();
        for (int i = 0; i < 20; ++i, ++step)
            TrackedFrame(dt, result, hash);
        swimmer->SetLinearVelocity(CVector(0, 0, 12));
        dry->SetLinearVelocity(CVector(0, 0, 12));
        for (int i = 0; i < 500 && !result.swimmerDead; ++i, ++step)
        {
            TrackedFrame(dt, result, hash);
            Hash(hash, {result.swimmerId, result.dryId});
            RecordingVehicle* held = Held(result.swimmerId);
            if (!held)
                break;
            result.swimmerDamages = held->damages;
            if (i == 9)
            {
                result.wetSpeed = held->GetLinearVelocity().Length();
                result.drySpeed = Held(result.dryId) ? Held(result.dryId)->GetLinearVelocity().Length() : -1;
            }
            if (held->IsDead())
            {
                result.swimmerDead = true;
                result.swimmerDeathStep = i;
                result.swimmerDeathType = held->GetLastDamageType();
            }
        }
        result.hash = hash;
        return result;
    }

private:
    GlobalProperties::DifficultyLevels m_savedLevels;
    VehicleTestDriver* m_driver = nullptr;
};

}  // namespace test
