#pragma once
// The guns' fixture: the vehicles' level with the gun classes registered,
// a launcher that counts its shots (and may launch a test shell), rocket
// launcher stand-ins for the kind tests, the models of tests/data/guns (a
// gun body with "LP_GUN", its barrel with LP_FIRE01, 02 and 04 whose Y axes
// point along the barrel, and a plain gun whose barrel has no fire point)
// and the gun prototypes of tests/data/guns/guns.xml.
#include "../VehicleTestSupport.h"

#include "Server/Objects/Guns/CompoundGun.h"
#include "Server/Objects/Guns/Gun.h"
#include "Server/Objects/Guns/RocketLauncher.h"
#include "Server/Objects/Guns/RocketVolleyLauncher.h"

#include <cmath>
#include <string>
#include <vector>

namespace test {

template <class Self, class Base>
rtClass* GunRecord(const char* name)
{
    static rtClass record = {name, sizeof(Self), nullptr, &Base::GetStaticClass, -1, nullptr, 0};
    return &record;
}

class TestLauncher : public Gun
{
public:
    static rtClass* GetStaticClass() { return GunRecord<TestLauncher, Gun>("TestLauncher"); }
    rtClass* GetClass() const override { return GetStaticClass(); }
    explicit TestLauncher(const GunPrototypeInfo* info) : Gun(info) {}
    void Fire() override
    {
        ++fires;
        barrels.push_back(GetCurBarrelNum());
        if (launch)
            LaunchShell();
    }
    int fires = 0;
    std::vector<uint32_t> barrels;
    bool launch = false;
};

// Counting launchers whose records derive from the rocket launchers', for
// the kind tests (the real classes' names stay theirs alone).
class TestRocketLauncher : public TestLauncher
{
public:
    static rtClass* GetStaticClass() { return GunRecord<TestRocketLauncher, RocketLauncher>("TestRocketLauncher"); }
    rtClass* GetClass() const override { return GetStaticClass(); }
    using TestLauncher::TestLauncher;
};

class TestRocketVolleyLauncher : public TestRocketLauncher
{
public:
    static rtClass* GetStaticClass()
    {
        return GunRecord<TestRocketVolleyLauncher, RocketVolleyLauncher>("TestRocketVolleyLauncher");
    }
    rtClass* GetClass() const override { return GetStaticClass(); }
    using TestRocketLauncher::TestRocketLauncher;
};

template <class T>
class TestGunInfoOf : public GunPrototypeInfo
{
public:
    Obj* CreateObject() override { return new T(this); }
};

inline PrototypeInfo* CreateGunInfo(const CStr& className)
{
    if (className == "TestLauncher")
        return new TestGunInfoOf<TestLauncher>;
    if (className == "RocketLauncher")
        return new TestGunInfoOf<TestRocketLauncher>;
    if (className == "RocketVolleyLauncher")
        return new TestGunInfoOf<TestRocketVolleyLauncher>;
    return CreateVehicleInfo(className);
}

inline std::string GunData(const char* name)
{
    return std::string(PV_TEST_DATA) + "/guns/" + name;
}

class GunLevelTest : public VehicleLevelTest
{
protected:
    GunLevelTest()
    {
        PrototypeManager::SetInfoFactory(CreateGunInfo);
        for (rtClass* record : {Gun::GetStaticClass(), CompoundGun::GetStaticClass(), TestLauncher::GetStaticClass(),
                                TestRocketLauncher::GetStaticClass(), TestRocketVolleyLauncher::GetStaticClass()})
            if (!g_Kernel->FindClass(CStr(record->m_name)))
                g_Kernel->RegisterClass(record);
        Gun::RegisterPropertyNames();
        types.LoadResourceTypes(GunData("resourcetypes.xml").c_str());
        AddGunModels();
        LoadVehicleFile("vehicles.xml");
    }

    void AddGunModels()
    {
        AnimatedModel& body = AddModel("gunbody");
        BuildGroupModel(body, {1}, {"root", "LP_GUN"});
        body.m_bones[1].position = CVector(0, 0.5f, 0);
        AnimatedModel& barrel = AddModel("gunbodyGun");
        BuildGroupModel(barrel, {1}, {"root", "LP_FIRE01", "LP_FIRE02", "LP_FIRE04"});
        // Each fire point's Y axis along the barrel (+Z): a quarter turn
        // about X.
        const float h = std::sqrt(0.5f);
        for (int i = 1; i <= 3; ++i)
        {
            barrel.m_bones[i].rotation = Quaternion(h, 0, 0, h);
            barrel.m_bones[i].position = CVector(i == 2 ? 0.2f : -0.2f, 0, 1);
        }
        BuildGroupModel(AddModel("plaingun"), {1}, {"root", "LP_GUN"});
        BuildGroupModel(AddModel("plaingunGun"), {1});
    }
    // Both passes of tests/data/guns/<name>.
    void LoadGunFile(const char* name)
    {
        const std::string path = GunData(name);
        level->prototypes.LoadPrototypes(path.c_str());
        level->prototypes.RefreshPrototypes(path.c_str());
    }
    GunPrototypeInfo* GunInfo(const char* name) { return InfoOf<GunPrototypeInfo>(name); }
    TestLauncher* MakeGun(const char* prototype) { return level->Create<TestLauncher>(prototype); }
    // A gun truck with the named guns in its slots, its guns' post-load
    // steps run, at (64, 2, 64) facing +Z.
    Vehicle* GunTruck(const std::vector<std::pair<const char*, const char*>>& guns)
    {
        Vehicle* truck = MakeVehicle("gun_truck");
        if (!truck)
            return nullptr;
        for (const auto& slot : guns)
            truck->SetNewPart(CStr(slot.first), CStr(slot.second));
        level->world.container->ProcessQueues();
        return truck;
    }
    template <class T = TestLauncher>
    T* PartOf(Vehicle* vehicle, const char* slot)
    {
        return dynamic_cast<T*>(vehicle->GetPart(CStr(slot)));
    }
};

}  // namespace test
