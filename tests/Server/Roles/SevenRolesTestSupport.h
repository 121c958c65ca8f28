#pragma once
// The seven roles' fixture, on the roles' fixture (RoleTestSupport.h):
// - GunTestVehicle: the role vehicle with guns answered from fields: its
//   firing range, its gun value and a line-of-fire sum that a test may
//   replace by a rule of the standing point and the target point;
// - TestTower: a physical object that is a static auto gun of a range;
// - a server host whose world is 1024 m a side (ClampToWorld keeps points
//   inside 5 .. 1019);
// - a world host whose ground ray meets an analytic height field, every
//   ray written down (none when no field is set: the ray misses, height 0).
// Prototypes: "gunCar" (GunTestVehicle), "tower" (TestTower, range 0 until
// set) and tests/data/roles/roles7.xml.
#include "RoleTestSupport.h"

#include "Server/ObjectInterfaces.h"
#include "core/GeomRay.h"
#include "landscape/WorldHost.h"

#include "Server/Ai/AIManager.h"
#include "Server/Roles/VehicleRoleSniper.h"
#include "core/Random.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

namespace test {

class GunTestVehicle : public RoleTestVehicle, public IVehicleFirepower
{
public:
    static rtClass* GetStaticClass()
    {
        static rtClass record = {"GunTestVehicle", sizeof(GunTestVehicle), nullptr, &Base, -1, nullptr, 0};
        return &record;
    }
    rtClass* GetClass() const override { return GetStaticClass(); }
    using RoleTestVehicle::RoleTestVehicle;

    float GetMaxFiringRange() override { return firingRange; }
    float GetTotalGunValue() override { return gunValue; }
    float GetLineOfFireValue(const CVector& point, const IdList& ignored) override
    {
        return GetLineOfFireValueFrom(GetPosition(), point, ignored);
    }
    float GetLineOfFireValueFrom(const CVector& from, const CVector& point, const IdList& ignored) override
    {
        lastIgnored = ignored;
        ++lineOfFireQueries;
        return lineOfFire ? lineOfFire(from, point) : lineOfFireValue;
    }

    float firingRange = 100.0f;
    float gunValue = 10.0f;
    float lineOfFireValue = 3.0f;
    std::function<float(const CVector& from, const CVector& point)> lineOfFire;
    IdList lastIgnored;
    int lineOfFireQueries = 0;

private:
    static rtClass* Base() { return RoleTestVehicle::GetStaticClass(); }
};

class TestTower : public TestPhysic, public IStaticAutoGun
{
public:
    static rtClass* GetStaticClass()
    {
        static rtClass record = {"TestTower", sizeof(TestTower), nullptr, &Base, -1, nullptr, 0};
        return &record;
    }
    rtClass* GetClass() const override { return GetStaticClass(); }
    using TestPhysic::TestPhysic;
    float GetMaxFiringRange() const override { return range; }

    float range = 0.0f;

private:
    static rtClass* Base() { return TestPhysic::GetStaticClass(); }
};

class GunTestVehicleInfo : public PhysicObjPrototypeInfo
{
public:
    Obj* CreateObject() override { return new GunTestVehicle(this); }
};

class TestTowerInfo : public PhysicObjPrototypeInfo
{
public:
    Obj* CreateObject() override { return new TestTower(this); }
};

inline PrototypeInfo* SevenRolesInfo(const CStr& className)
{
    if (className == "GunTestVehicle")
        return new GunTestVehicleInfo;
    if (className == "TestTower")
        return new TestTowerInfo;
    return RoleLevelInfo(className);
}

class SizedWorld : public LevelWorld
{
public:
    int GetLandSize() override { return 8; }
};

class SizedWorldHost : public RecordingGameHost
{
public:
    SceneWorld* GetWorld() override { return &world; }
    SizedWorld world;
};

class HeightFieldHost : public WorldHost
{
public:
    bool TraceRay(GeomRay* ray, RayHit& hit, int, int, int, int, void*, int, int) override
    {
        const dReal* at = dGeomGetPosition(ray->GetGeom());
        const float x = float(at[0]), z = float(at[2]);
        rays.push_back(CVector(x, 0, z));
        if (!height)
            return false;
        hit.point = CVector(x, height(x, z), z);
        return true;
    }
    std::function<float(float x, float z)> height;
    std::vector<CVector> rays;  // (x, 0, z) of every ray
};

class SevenRolesLevel : public RoleLevel
{
public:
    SevenRolesLevel()
    {
        for (rtClass* record : {GunTestVehicle::GetStaticClass(), TestTower::GetStaticClass()})
            if (!g_Kernel->FindClass(CStr(record->m_name)))
                g_Kernel->RegisterClass(record);
        m_previousWorldHost = SetWorldHost(&ground);
        PrototypeManager::SetInfoFactory(SevenRolesInfo);
        AddPrototypes("<Prototype Class=\"GunTestVehicle\" Name=\"gunCar\" />\n"
                      "<Prototype Class=\"TestTower\" Name=\"tower\" />\n");
        prototypes.LoadPrototypes(RoleData("roles7.xml").c_str());
        PrototypeManager::SetInfoFactory(RoleLevelInfo);
    }
    ~SevenRolesLevel() { SetWorldHost(m_previousWorldHost); }

    GunTestVehicle* NewGunCar(Team* team, const char* name, const CVector& at, int belong = kBelong)
    {
        const int id = theObjects->CreateNewObject(prototypes.GetPrototypeId(CStr("gunCar")), CStr(name),
                                                   team ? team->GetId() : -1, belong);
        auto* car = dynamic_cast<GunTestVehicle*>(theObjects->GetEntityByObjId(id));
        if (car)
            car->SetPosition(at);
        return car;
    }
    template <class T>
    T* NewRoleOf(const char* prototype)
    {
        return Make<T>(prototype);
    }

    SizedWorldHost sizedHost;
    HeightFieldHost ground;

private:
    WorldHost* m_previousWorldHost = nullptr;
};

// The shared scenario: a team of three gun cars under the tactic
// "mixedRoles" (Cheater, Coward, Sniper) against an enemy car that drives
// a wide curve, on rolling ground, for the given frames of 0.1 s (1 s of
// game time each) with the engine's generator seeded. Each car drives to its destination at its
// cruising speed. The hash (FNV-1a) covers every car's destination in
// millimetres and move status, and the Sniper's state and peak, each frame.
struct SevenRolesScenarioResult
{
    uint64_t hash = 1469598103934665603ull;
    int sniperChoices = 0;  // updates that left state 0
    int fleeingFrames = 0;  // frames the Coward's destination was not its car
    std::string roles;      // the cars' role classes at the end, in order
};

inline void HashRoleValue(uint64_t& hash, int64_t value)
{
    for (int i = 0; i < 8; ++i)
    {
        hash ^= uint64_t(value >> (8 * i)) & 0xFF;
        hash *= 1099511628211ull;
    }
}

inline void HashRoleVector(uint64_t& hash, const CVector& v)
{
    HashRoleValue(hash, int64_t(std::lround(v.x * 1000)));
    HashRoleValue(hash, int64_t(std::lround(v.y * 1000)));
    HashRoleValue(hash, int64_t(std::lround(v.z * 1000)));
}

inline SevenRolesScenarioResult RunSevenRolesScenario(SevenRolesLevel& level, int frames)
{
    SevenRolesScenarioResult result;
    EngineSrand(1234);
    level.ground.height = [](float x, float z) { return 20.0f + 15.0f * std::sin(x * 0.02f) * std::cos(z * 0.03f); };
    Team* team = level.NewTeam("plainTeam");
    GunTestVehicle* cars[3] = {
        level.NewGunCar(team, "v0", CVector(400, 0, 400)),
        level.NewGunCar(team, "v1", CVector(420, 0, 400)),
        level.NewGunCar(team, "v2", CVector(440, 0, 400)),
    };
    const float speeds[3] = {30, 12, 20};
    const float guns[3] = {5, 1, 40};
    for (int i = 0; i < 3; ++i)
    {
        cars[i]->topSpeed = speeds[i];
        cars[i]->gunValue = guns[i];
        cars[i]->firingRange = 90;
        // Free lines of fire from high ground within 70 m only.
        cars[i]->lineOfFire = [](const CVector& from, const CVector& point) {
            return from.y > 25 && (point - from).Length() < 70 ? 4.0f : 2.0f;
        };
    }
    GunTestVehicle* enemy = level.NewGunCar(nullptr, "enemy", CVector(450, 0, 450), RoleLevel::kEnemy);
    enemy->firingRange = 60;
    TeamTacticWithRoles* tactic = level.NewTactic("mixedRoles");
    team->SetTactic(tactic);
    tactic->ApplyAgainstVehicle(team, enemy);

    const float dt = 0.1f;
    for (int frame = 0; frame < frames; ++frame)
    {
        g_AIManager->m_frameTime = dt;
        // The game clock runs ten times faster than the frames.
        theObjects->GetGameTime().Advance(10.0f * dt);
        const float turn = float(frame) * 0.01f;
        enemy->velocity = CVector(8.0f * std::cos(turn), 0, 8.0f * std::sin(turn));
        enemy->heading = enemy->velocity;
        enemy->SetPosition(enemy->GetPosition() + enemy->velocity * dt);
        for (int i = 0; i < 3; ++i)
        {
            GunTestVehicle* car = cars[i];
            VehicleRole* role = dynamic_cast<VehicleRole*>(car->GetRole());
            if (!role)
                continue;
            const int stateBefore =
                dynamic_cast<VehicleRoleSniper*>(role) ? dynamic_cast<VehicleRoleSniper*>(role)->GetSniperState() : -1;
            role->Update(dt, car);
            if (auto* sniper = dynamic_cast<VehicleRoleSniper*>(car->GetRole()))
            {
                if (stateBefore == 0 && sniper->GetSniperState() == 1)
                    ++result.sniperChoices;
                HashRoleValue(result.hash, sniper->GetSniperState());
                HashRoleVector(result.hash, sniper->GetPeak());
            }
            if (car->GetRole() && std::string(car->GetRole()->GetClass()->m_name) == "VehicleRoleCoward" &&
                (car->movePoint - car->GetPosition()).Length() > 0.01f)
                ++result.fleeingFrames;
            HashRoleVector(result.hash, car->movePoint);
            HashRoleValue(result.hash, car->moveStatus);
            // Drive towards the destination at the cruising speed.
            const CVector to = car->movePoint - car->GetPosition();
            const float distance = to.Length();
            const float stepLength = std::min(distance, speeds[i] * dt);
            car->velocity = distance > 1e-4f ? to * (stepLength / distance / dt) : CVector(0, 0, 0);
            CVector next = car->GetPosition() + car->velocity * dt;
            next.y = GetGroundHeightByRay(next.x, next.z, 0);
            car->SetPosition(next);
        }
        theObjects->ProcessQueues();
    }
    for (GunTestVehicle* car : cars)
        result.roles += std::string(car->GetRole() ? car->GetRole()->GetClass()->m_name : "none") + " ";
    return result;
}

}  // namespace test
