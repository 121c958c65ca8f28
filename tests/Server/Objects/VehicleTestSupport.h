#pragma once
// The vehicles' fixture: the vehicle parts' level (physics, container,
// models, scene, decals) with the wheel, cabin, chassis and basket classes
// registered, the resource types and vehicle part types of
// tests/data/vehicles, and the wheel models built in the test: one, two
// and three skins. Prototypes come from files under tests/data/vehicles,
// loaded in both passes.
#include "PhysicBodies/VehiclePartTestSupport.h"

#include "Server/DynamicScene.h"
#include "Server/Objects/Basket.h"
#include "Server/Objects/Cabin.h"
#include "Server/Objects/Chassis.h"
#include "Server/Objects/Wheel.h"
#include "Server/ResourceManager.h"

#include <string>

namespace test {

inline PrototypeInfo* CreateVehicleInfo(const CStr& className)
{
    if (className == "Cabin")
        return new CabinPrototypeInfo;
    if (className == "Chassis")
        return new ChassisPrototypeInfo;
    if (className == "Basket")
        return new BasketPrototypeInfo;
    if (className == "Wheel")
        return new WheelPrototypeInfo;
    return CreatePartInfo(className);
}

inline std::string VehicleData(const char* name)
{
    return std::string(PV_TEST_DATA) + "/vehicles/" + name;
}

class VehicleLevelTest : public PartLevelTest
{
protected:
    VehicleLevelTest() : m_previousScene(DynamicScene::GetInstance()), m_previousTypes(g_ResourceManager)
    {
        PrototypeManager::SetInfoFactory(CreateVehicleInfo);
        for (rtClass* record : {Wheel::GetStaticClass(), Cabin::GetStaticClass(), Chassis::GetStaticClass(),
                                Basket::GetStaticClass()})
            if (!g_Kernel->FindClass(CStr(record->m_name)))
                g_Kernel->RegisterClass(record);
        Cabin::RegisterPropertyNames();
        Chassis::RegisterPropertyNames();
        DynamicScene::SetInstance(&dynamicScene);
        types.LoadResourceTypes(VehicleData("resourcetypes.xml").c_str());
        types.LoadVehiclePartTypes(VehicleData("vehicleparttypes.xml").c_str());
        g_ResourceManager = &types;
    }
    ~VehicleLevelTest() override
    {
        level->world.container->RemoveAllObjects(true);
        g_ResourceManager = m_previousTypes;
        DynamicScene::SetInstance(m_previousScene);
        PrototypeManager::SetInfoFactory(CreatePartInfo);
    }

    // Both passes of tests/data/vehicles/<name>.
    void LoadVehicleFile(const char* name)
    {
        AddPartModels();
        BuildGroupModel(AddModel("wheel_one_skin"), {1});
        BuildGroupModel(AddModel("wheel_two_skins"), {2});
        BuildGroupModel(AddModel("wheel_three_skins"), {3});
        AddModel("spring");
        const std::string path = VehicleData(name);
        level->prototypes.LoadPrototypes(path.c_str());
        level->prototypes.RefreshPrototypes(path.c_str());
    }
    template <class Info>
    Info* InfoOf(const char* name)
    {
        return dynamic_cast<Info*>(level->prototypes.FindPrototypeInfo(CStr(name)));
    }

    DynamicScene dynamicScene;
    ResourceManager types;

private:
    DynamicScene* m_previousScene;
    ResourceManager* m_previousTypes;
};

}  // namespace test
