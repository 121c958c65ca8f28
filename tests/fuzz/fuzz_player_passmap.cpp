// The player pass map reader on arbitrary bytes: the input is a pass map
// file, loaded into a map that holds data already. A refused file must
// leave that map as it was; a loaded one must have a bounded side and the
// words its side needs, and a small one must save and load back to the
// same bits. The world's view of it must answer squares outside the map.
// Nothing may crash or trip a sanitizer.
#include "FuzzSupport.h"
#include "Server/PlayerPassMap.h"

#include <cstdio>
#include <cstdlib>

namespace {

void Fail(const char* what)
{
    fprintf(stderr, "%s\n", what);
    abort();
}

void CheckSavedCopy(const PlayerPassMap& map)
{
    const std::string& path = FuzzFile("player_passmap-save");
    if (!map.SaveToFile(path.c_str()))
        Fail("a loaded pass map could not be saved");
    PlayerPassMap back;
    if (!back.LoadFromFile(path.c_str()) || back.GetSideSize() != map.GetSideSize())
        Fail("a saved pass map did not load back");
    const unsigned side = unsigned(map.GetSideSize());
    for (unsigned x = 0; x < side; ++x)
        for (unsigned y = 0; y < side; ++y)
            if (map.IsPassable(x, y) != back.IsPassable(x, y))
                Fail("a saved pass map came back with other bits");
    std::remove(path.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    const std::string& path = FuzzFile("player_passmap");
    WriteFuzzFile(path, data, size);
    PlayerPassMap map;
    map.Create(2, true);
    map.SetPassable(1, 1, false);
    if (!map.LoadFromFile(path.c_str()))
    {
        if (map.GetSideSize() != 2 || !map.IsPassable(0, 0) || map.IsPassable(1, 1))
            Fail("a refused pass map file changed the map");
    }
    else
    {
        const int side = map.GetSideSize();
        if (side <= 0 || side > PlayerPassMap::kMaxSide || map.GetWordCount() != PlayerPassMap::WordsForSide(side))
            Fail("a loaded pass map has a side its words do not fit");
        if (side <= 256)
            CheckSavedCopy(map);
    }
    WorldPassMap world;
    if (world.Load(CStr(path.c_str())))
    {
        const int side = world.GetMap().GetSideSize();
        if (!world.IsPassable(-1, 0) || !world.IsPassable(side, 0) || !world.IsPassable(0, side))
            Fail("squares outside the pass map must pass");
        world.IsPassable(side - 1, side - 1);
    }
    world.Free();
    std::remove(path.c_str());
    return 0;
}
