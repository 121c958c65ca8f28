// The level's grass file from arbitrary bytes: read into an empty plant
// table (every kind name loads as a small stand-in model), saved, read back
// into a fresh table, culled and drawn, edited and released. Counts and
// indices of the file must be refused or read without touching memory
// outside what they were given.
#include "models/AnimatedModel.h"
#include "FuzzSceneHost.h"
#include "FuzzLevel.h"
#include "FuzzSupport.h"
#include "core/Kernel.h"
#include "landscape/Grass.h"
#include "landscape/Landscape.h"

#include <cstring>
#include <memory>

namespace {

// One triangle of the 32-byte layout; a name starting with 'x' does not load.
bool StandIn(const CStr& path, bool, AnimatedModel& model)
{
    if (path.c_str()[0] == 'x')
        return false;
    model.m_meshes = new ModelMesh[1];
    model.m_meshCount = 1;
    ModelMesh& mesh = model.m_meshes[0];
    mesh.m_stride = 32;
    mesh.m_drawVertexCount = 3;
    mesh.m_drawVertices = static_cast<uint8_t*>(KAlloc(3 * 32));
    memset(mesh.m_drawVertices, 0, 3 * 32);
    mesh.m_drawIndexCount = 3;
    mesh.m_triangleCount = 1;
    mesh.m_drawIndices = static_cast<uint16_t*>(KAlloc(3 * 2));
    for (int k = 0; k < 3; ++k)
        mesh.m_drawIndices[k] = uint16_t(k);
    model.m_boxMax = CVector(1, 1, 1);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    static FuzzSceneHost host;
    static FuzzLevel level;
    host.counting = true;
    SetServerHost(&host);
    Grass::SetModelLoader(StandIn);
    std::unique_ptr<Landscape> land(new Landscape);
    land->SetHost(&level);
    Grass& grass = land->GetGrass();
    if (!grass.InitShaders())
        abort();
    const std::string& path = FuzzFile("grass");
    WriteFuzzFile(path, data, size);
    grass.Load(path.c_str());

    GrassInstance* plants[Grass::kMaxVisible];
    int kinds[Grass::kMaxVisible];
    int count = 0;
    for (int z = 0; z < 4; ++z)
        for (int x = 0; x < 4; ++x)
            grass.CullBlock(x, z, count, plants, kinds);
    grass.DrawBatches(count, plants, kinds, 0);

    std::string saved = path + ".saved";
    if (grass.Save(saved.c_str()))
    {
        grass.Release();
        if (!grass.InitShaders())
            abort();
        grass.Load(saved.c_str());
    }
    grass.FindNearestInstance(CVector(16, 0, 16));
    grass.ScaleInstances(CVector(64, 0, 64), 100, 2);
    grass.RemoveInRadius(CVector(64, 0, 64), 50);
    grass.RemoveInRect(CVector2(-1, -1), CVector2(9000, 9000));
    grass.Release();
    remove(saved.c_str());
    return 0;
}
