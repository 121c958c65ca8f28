// The gadget and generator prototypes on arbitrary text: the input is read
// as a prototypes file (the server's infos for "Gadget", "AffixGenerator",
// "RepositoryObjectsGenerator", "WanderersGenerator" and
// "VehiclesGenerator", the test classes otherwise), post-loaded, and every
// generator then runs one request and every gadget one application, with
// no object container: whatever the text says about counts, lists and
// names, nothing may crash, divide by zero or trip a sanitizer.
#include "../Server/PrototypeTestSupport.h"
#include "FuzzSupport.h"
#include "Server/GeomRepository.h"
#include "Server/Objects/AffixGenerator.h"
#include "Server/Objects/Base/PrototypeManager.h"
#include "Server/Objects/Gadget.h"
#include "Server/Objects/RepositoryObjectsGenerator.h"
#include "Server/Objects/VehicleGeneratorInfoCache.h"
#include "Server/Objects/VehiclesGenerator.h"
#include "Server/Objects/WanderersGenerator.h"
#include "Server/Server.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

PrototypeInfo* CreateFuzzGeneratorInfo(const CStr& className)
{
    for (const char* name :
         {"Gadget", "AffixGenerator", "RepositoryObjectsGenerator", "WanderersGenerator", "VehiclesGenerator"})
        if (className == name)
            return Server::CreatePrototypeInfo(className);
    return test::CreateTestInfo(className);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    static bool registered = false;
    if (!registered)
    {
        test::RegisterTestPrototypeClasses();
        PrototypeManager::SetInfoFactory(CreateFuzzGeneratorInfo);
        registered = true;
    }
    const std::string& path = FuzzFile("generator_prototypes");
    WriteFuzzFile(path, data, size);

    PrototypeManager manager;
    PrototypeManager* previous = G_PROTOTYPE_MANAGER;
    G_PROTOTYPE_MANAGER = &manager;
    VehicleGeneratorInfoCache::CreateInstance();
    manager.LoadPrototypes(path.c_str());
    manager.RefreshPrototypes(path.c_str());
    for (int id = 0; id < manager.GetPrototypeCount(); ++id)
    {
        PrototypeInfo* info = manager.GetPrototypeInfo(id);
        if (GadgetPrototypeInfo* gadget = dynamic_cast<GadgetPrototypeInfo*>(info))
        {
            gadget->ApplyToVehicle(nullptr, true);
            gadget->ApplyToPart(nullptr, false);
        }
        else if (RepositoryObjectsGeneratorPrototypeInfo* repository =
                     dynamic_cast<RepositoryObjectsGeneratorPrototypeInfo*>(info))
        {
            GeomRepository grid(4, 4);
            repository->Fill(3, &grid);
        }
        else if (AffixGeneratorPrototypeInfo* affixes = dynamic_cast<AffixGeneratorPrototypeInfo*>(info))
            affixes->ApplyRandomAffixes(nullptr, 2);
        else if (WanderersGeneratorPrototypeInfo* wanderers = dynamic_cast<WanderersGeneratorPrototypeInfo*>(info))
        {
            WanderersGeneratorPrototypeInfo::IdList ids;
            wanderers->CreateWanderers(ids, -1);
            wanderers->CreateWanderersAt(ids, CVector(0, 0, 0), 1);
        }
        else if (VehiclesGeneratorPrototypeInfo* vehicles = dynamic_cast<VehiclesGeneratorPrototypeInfo*>(info))
        {
            VehiclesGeneratorPrototypeInfo::IdList ids;
            vehicles->GenerateVehicles(1000, ids);
            vehicles->GenerateVehiclesAt(std::vector<CVector>{CVector(0, 0, 0)}, 500, ids);
        }
    }
    VehicleGeneratorInfoCache::DestroyInstance();
    G_PROTOTYPE_MANAGER = previous;
    std::remove(path.c_str());
    return 0;
}
