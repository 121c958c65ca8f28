// The vehicle prototypes on arbitrary text: the input is read as a
// prototypes file through the server's class table (vehicles, wheels,
// cabins, chassis and baskets among them), in both passes, against resource types of our own; then every
// basket answers its slot bounds and free cells and every cabin its slot
// counts. Critical stops go to an assertion hook that only counts; nothing
// may crash or trip a sanitizer.
#include "FuzzSupport.h"
#include "Server/Objects/Base/ComplexPhysicObj.h"
#include "Server/Objects/Base/PrototypeManager.h"
#include "Server/Objects/BasketPrototypeInfo.h"
#include "Server/Objects/CabinPrototypeInfo.h"
#include "Server/ResourceManager.h"
#include "Server/Server.h"
#include "core/Assert.h"

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int g_vehicleAssertions = 0;

void CountVehicleAssertion(const char*, const char*, int)
{
    ++g_vehicleAssertions;
}

const char kFuzzResourceTypes[] =
    "<ResourceTypes><Type Name=\"GADGET\" geomsize=\"1 1\"><Type Name=\"TURBO\" /></Type>"
    "<Type Name=\"SMALL_GUN\" geomsize=\"2 1\" /></ResourceTypes>";
const char kFuzzPartTypes[] =
    "<VehiclePartTypes><VehiclePart PartName=\"BASKET_SMALL_GUN_0\" ResourceName=\"SMALL_GUN\" />"
    "</VehiclePartTypes>";

void QueryInfo(PrototypeInfo* info)
{
    if (BasketPrototypeInfo* basket = dynamic_cast<BasketPrototypeInfo*>(info))
    {
        for (const auto& slot : basket->m_slots)
            basket->GetSlotBounds(slot.first, true);
        basket->GetFreeCellCount();
    }
    if (CabinPrototypeInfo* cabin = dynamic_cast<CabinPrototypeInfo*>(info))
        for (const auto& slot : cabin->m_gadgetSlots)
            cabin->GetSlotCount(slot.first);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    static ResourceManager* types = nullptr;
    if (!types)
    {
        RegisterComplexObjectClasses();
        const std::string& folder = FuzzFile("vehicle_types");
        mkdir(folder.c_str(), 0700);
        WriteFuzzFile(folder + "/types.xml", std::string(kFuzzResourceTypes));
        WriteFuzzFile(folder + "/parts.xml", std::string(kFuzzPartTypes));
        types = new ResourceManager;
        types->LoadResourceTypes((folder + "/types.xml").c_str());
        types->LoadVehiclePartTypes((folder + "/parts.xml").c_str());
        g_ResourceManager = types;
    }
    const std::string& folder = FuzzFile("vehicle_prototypes");
    mkdir(folder.c_str(), 0700);
    const std::string path = folder + "/vehicles.xml";
    WriteFuzzFile(path, data, size);

    AssertHandler previous = SetAssertHandler(&CountVehicleAssertion);
    PrototypeManager::InfoFactory previousFactory = PrototypeManager::SetInfoFactory(&Server::CreatePrototypeInfo);
    {
        PrototypeManager manager;
        PrototypeManager* previousManager = G_PROTOTYPE_MANAGER;
        G_PROTOTYPE_MANAGER = &manager;
        manager.LoadPrototypes(path.c_str());
        manager.RefreshPrototypes(path.c_str());
        for (int id = 0; id < manager.GetPrototypeCount(); ++id)
            QueryInfo(manager.GetPrototypeInfo(id));
        G_PROTOTYPE_MANAGER = previousManager;
    }
    PrototypeManager::SetInfoFactory(previousFactory);
    SetAssertHandler(previous);
    std::remove(path.c_str());
    rmdir(folder.c_str());
    return 0;
}
