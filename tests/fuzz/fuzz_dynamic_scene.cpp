// The scene file reader on arbitrary text: the input is loaded as a scene
// file into an empty level of the test classes, once as a level's
// placement and once as a saved game, and each load is saved again. The
// container must stay consistent, the kernel's "g_Player" must name the
// player, and nothing may crash or trip a sanitizer.
#include "../Server/SceneFileSupport.h"
#include "FuzzSupport.h"
#include "core/Kernel.h"

#include <cstdio>
#include <cstdlib>

namespace {

void Check(bool condition, const char* what)
{
    if (condition)
        return;
    fprintf(stderr, "%s\n", what);
    abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    static test::SceneLevel* level = new test::SceneLevel;
    const std::string& path = FuzzFile("dynamic-scene");
    WriteFuzzFile(path, data, size);
    for (int mode : {0, 1})
    {
        level->Clear();
        theObjects->SetRuntimeMode(mode);
        const bool loaded = level->scene.LoadFromFile(path.c_str(), ObjectClassFilter());
        theObjects->ProcessQueues();
        Check(theObjects->Validate(), "the container is inconsistent after a load");
        Check(g_Kernel->FindObject(CStr("g_Player")) == g_Player, "\"g_Player\" does not name the player");
        if (loaded)
            level->scene.SaveToFile(FuzzFile("dynamic-scene-save").c_str());
    }
    level->Clear();
    theObjects->SetRuntimeMode(0);
    std::remove(path.c_str());
    std::remove(FuzzFile("dynamic-scene-save").c_str());
    return 0;
}
