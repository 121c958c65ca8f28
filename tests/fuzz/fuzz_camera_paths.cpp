// A camera paths file from arbitrary bytes: every path it yields is played
// from its start and from its second entry, flown around, edited and drawn
// with labels; the device must be left as it was found.
#include "Cinematic/Cinematic.h"
#include "FuzzSceneHost.h"
#include "FuzzSupport.h"
#include "core/CameraProperties.h"

#include <string>
#include <vector>

namespace {

void Fly(Cinematic& player, FuzzSceneHost& host, const CStr& name)
{
    CameraProperties camera;
    player.SetPath(name);
    player.Play(2);
    player.PlayFromPoint(1.5f, 2);
    while (player.StartIfQueued())
        for (int frame = 0; frame < 4; ++frame)
            player.Update(camera, 0.6f);
    player.SetAim(CVector(1, 2, 3));
    player.FlyAround(1.5f, 0.5f, -1, 1, camera.WorldOrigin, name);
    player.StartCinematic();
    player.Update(camera, 0.3f);
    player.SetEditing(true);
    player.SetCurrentPoint(2);
    host.WatchForMisuse();
    player.DrawDebug();
    host.AbortOnMisuse();
    player.InsertPathPoint(camera.WorldOrigin, Quaternion(), 1);
    player.RemovePathPoint();
    player.SetEditing(false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    static FuzzSceneHost host;
    static const bool ready = [] {
        SetServerHost(&host);
        return true;
    }();
    (void)ready;
    const std::string& input = FuzzFile("camera-paths");
    WriteFuzzFile(input, data, size);

    Cinematic player;
    if (!player.Load(input.c_str()))
        return 0;
    std::vector<CStr> names;
    for (const auto& entry : player.GetPaths())
        names.push_back(entry.first);
    for (const CStr& name : names)
        Fly(player, host, name);
    return 0;
}
