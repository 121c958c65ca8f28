// The model texture table file from arbitrary bytes, read from where the
// engine reads it, then names resolved through what it holds: a resolved
// path must always come out with backslashes and without ASCII capitals.
#include "models/AnimatedModel.h"
#include "FuzzSupport.h"
#include "models/ModelTextures.h"
#include "core/DataSources.h"
#include "core/Kernel.h"

#include <cstdlib>
#include <filesystem>

namespace {

const char kTableFile[] = "data/models/ModelTextures.xml";

// A working folder of the process's own that holds data/models.
void EnterWorkingFolder()
{
    std::filesystem::path dir = FuzzFile("model-textures");
    std::filesystem::create_directories(dir / "data" / "models");
    std::filesystem::current_path(dir);
}

void Check(const AnimatedModel& model, const CStr& name)
{
    CStr path = model.ResolveTexturePath(name);
    for (const char* p = path.c_str(); *p; ++p)
        if (*p == '/' || (*p >= 'A' && *p <= 'Z'))
            abort();  // a path that was not normalised
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    static bool ready = [] {
        EnterWorkingFolder();
        return true;
    }();
    (void)ready;
    WriteFuzzFile(kTableFile, data, size);
    g_Kernel->GetDataSources()->AddFile(kTableFile);
    ModelTextureTable.clear();
    LoadModelTextures();
    AnimatedModel model;
    model.m_folder = "data/models/Fuzz";
    for (const char* name : {"hull.dds", "Hull.DDS", "", "a/b\\c.tga"})
        Check(model, name);
    int count = 0;
    for (const auto& entry : ModelTextureTable)
    {
        if (++count > 8)
            break;
        Check(model, entry.first);
        SetEnvironmentMap(entry.second);
        Check(model, g_CubeMapName);
    }
    return 0;
}
