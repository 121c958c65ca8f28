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

#include <functional>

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

}  // namespace test
