// The prefab reader on arbitrary text: the input is one prefab file named by
// a list file and loaded into a world with the scene classes registered;
// every prefab is then looked up, instanced and the table cleared. Nothing
// may crash or trip a sanitizer.
#include "FuzzSceneHost.h"
#include "FuzzSupport.h"
#include "core/Kernel.h"
#include "scene/SceneClasses.h"
#include "scene/SgNode.h"
#include "world/World.h"
#include "landscape/Landscape.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    static bool registered = false;
    if (!registered)
    {
        SetSceneTerrainClass(Landscape::GetStaticClass());
        RegisterSceneClasses();
        registered = true;
    }
    const std::string& path = FuzzFile("prefabs");
    WriteFuzzFile(path, data, size);
    std::string list = path + ".list";
    std::string text = "<PrefabFiles><Item file=\"" + path + "\"/></PrefabFiles>";
    WriteFuzzFile(list, text);

    FuzzSceneHost host;
    host.device.SetRecording(true);
    host.counting = true;
    ServerHost* previous = SetServerHost(&host);
    {
        World world;
        host.world = &world;
        world.CreatePrefabsFromFile(list.c_str());
        for (int i = 0; i < world.GetPrefabCount(); ++i)
        {
            int found = world.FindPrefab(world.GetPrefabName(i));
            if (found < 0 || found >= world.GetPrefabCount())
            {
                fprintf(stderr, "a prefab's own name was not found\n");
                abort();
            }
            delete world.CreatePrefabInstance(i);
        }
        world.ClearPrefabs();
    }
    host.world = nullptr;
    SetServerHost(previous);
    std::remove(list.c_str());
    return 0;
}
