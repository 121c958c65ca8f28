// The soil-properties reader on arbitrary text: the input is a soil file
// read over a landscape of four tile kinds (one whose texture never
// loaded) and two road sets; then every soil and effect-name getter is
// asked, in range and out of it. Each name must be the empty one or begin
// with "ET_PS_". Nothing may crash or trip a sanitizer.
#include "FuzzSupport.h"
#include "tests/Server/SoilTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// One level for the run, gone at exit before the kernel.
test::SoilLevel& FuzzSoilLevel()
{
    static test::SoilLevel level(FuzzFile("soil-tiles"));
    static bool ready = false;
    if (!ready)
    {
        ready = true;
        std::remove(FuzzFile("soil-tiles").c_str());
        level.AddRoadset("asphalt", "data\\fx\\road.tga");
        level.AddRoadset("dirt", "data\\fx\\dirt.tga");
        // Kinds registered before any soil file, as the prototypes do.
        level.scene.GetWheelEffectKindIndex(CStr("Wheel"));
        level.scene.GetExplosionKindIndex(CStr("Fire"));
        level.scene.GetHitKindIndex(CStr("Metal"));
    }
    return level;
}

void Check(const CStr& name)
{
    if (!name.empty() && std::strncmp(name.c_str(), "ET_PS_", 6) != 0)
    {
        fprintf(stderr, "an effect name without its prefix: '%s'\n", name.c_str());
        abort();
    }
}

void AskEveryGetter(DynamicScene& scene)
{
    const int indices[] = {-1, 0, 1, 2, 3, 4, 65535, 65536};
    for (int a : indices)
    {
        for (int b : indices)
        {
            Check(scene.GetWheelSplashEffectName(a, b, (a & 1) != 0));
            Check(scene.GetSoilExplosionEffectName(a, b));
            Check(scene.GetHitEffectName(a, b));
            const SoilType& soil = scene.GetSoilTypeAtCell(a, b);
            if (soil.m_index < 0)
                abort();
        }
        Check(scene.GetRoadSmokeEffectName(a, a == 0));
        Check(scene.GetWaterSplashEffectName(a));
        Check(scene.GetStaticsExplosionEffectName(a));
        Check(scene.GetVehicleExplosionEffectName(a));
        Check(scene.GetRoadExplosionEffectName(a));
        Check(scene.GetSparkleEffectName(a));
        Check(scene.GetVehicleHitEffectName(a));
        scene.GetHitKindName(a);
        scene.GetNamedEffect(a);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    test::SoilLevel& level = FuzzSoilLevel();
    const std::string& path = FuzzFile("soil-props");
    WriteFuzzFile(path, data, size);
    level.scene.ReadSoilProps(path.c_str());
    // A kind met for the first time after the file, against its splashes.
    level.scene.GetExplosionKindIndex(CStr("Ice"));
    AskEveryGetter(level.scene);
    std::remove(path.c_str());
    return 0;
}
