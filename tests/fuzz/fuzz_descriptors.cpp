// One descriptor file from arbitrary bytes, read as a decal kind, a
// projector kind and a point light kind; every item the readers accept is
// queried, given a decal and drawn on a recording device, then released.
#include "FuzzSceneHost.h"
#include "FuzzSupport.h"
#include "core/Kernel.h"
#include "scene/DecalPool.h"
#include "scene/NodeRecords.h"
#include "scene/SgDecalsNode.h"
#include "scene/servers/DecalsServer.h"
#include "scene/servers/LightsServer.h"
#include "scene/servers/ProjectorsServer.h"

#include <cstdlib>

namespace {

// Ids run from -1 to GetItemCount() inclusive, so with one item the calls see -1, 0 and 1, and
// both out-of-range ends must be refused by the server. The record is untyped and must match the
// server: a NodeMatrixRecord for decals, a LightRenderRecord for projectors and lights.
void Draw(ResourceServer& server, void* record)
{
    server.RenderItem(-2, nullptr);
    for (int id = -1; id <= server.GetItemCount(); ++id)
    {
        float radius = 0;
        server.QueryItem(id, 0x2801, &radius);
        server.QueryItem(id, 0x2101, &radius);
        server.RenderItem(id, record);
    }
    server.RenderItem(-3, nullptr);
}

void Decals(DecalsServer& decals)
{
    // Four corners of a 4 by 4 square at y = 0. The six indices make two triangles sharing the
    // diagonal from corner 0 to corner 2.
    static const float square[12] = {-2, 0, -2, 2, 0, -2, 2, 0, 2, -2, 0, 2};
    static const uint32_t triangles[6] = {0, 1, 2, 0, 2, 3};
    DecalTarget target{nullptr, 2, triangles, reinterpret_cast<const uint8_t*>(square), 12, nullptr};
    const float placed[9] = {1, 0, 1, 0, 1, 0, 1, 0, 0};
    DecalAddRecord add{placed, &target};
    SgDecalsNode node;
    DecalParamRecord record{&add, &node};
    // The decals go to the same node that the draw record names below, so adding has to come
    // before drawing.
    for (int id = -1; id <= decals.GetItemCount(); ++id)
        decals.SetItemParam(id, DECAL_PARAM_ADD, &record);
    CMatrix world = CMatrix::Identity();
    NodeMatrixRecord draw{&world, &node};
    Draw(decals, &draw);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    static FuzzSceneHost host;
    SetServerHost(&host);
    host.WatchForMisuse();
    const std::string& path = FuzzFile("descriptors");
    WriteFuzzFile(path, data, size);
    CStr ref = CStr("file:") + path.c_str();
    {
        // The servers live in a block of their own so that their destructors run while the host is
        // still set and before AbortOnMisuse looks at the result.
        DecalsServer decals;
        decals.AddItem(ref.c_str(), "kind");
        Decals(decals);
        ProjectorsServer projectors;
        projectors.AddItem(ref.c_str(), "kind");
        LightRenderRecord light{CMatrix::Identity(), 0};
        Draw(projectors, &light);
        LightsServer lights;
        lights.Init();
        lights.AddItem(ref.c_str(), "kind");
        Draw(lights, &light);
    }
    host.AbortOnMisuse();
    SetServerHost(nullptr);
    return 0;
}
