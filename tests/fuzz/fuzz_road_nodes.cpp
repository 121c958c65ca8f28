// The road manager on arbitrary bytes taken as a level's road-node file, on
// a small flat level with one roadset of every piece type: whatever it
// loaded is linked and built, found visible and drawn in every pass, saved,
// and the saved file must load again.
#include "FuzzSceneHost.h"
#include "FuzzLevel.h"
#include "FuzzSupport.h"
#include "models/AnimatedModel.h"
#include "core/Kernel.h"
#include "landscape/Landscape.h"
#include "landscape/roads/RoadManager.h"
#include "landscape/WorldHost.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ode/ode.h>

namespace {

// Each input gets a fresh Landscape on hosts that last for the whole process, and passes through
// at most two RoadManagers. The first loads the raw bytes; if that works and its save reports
// success, a second one loads the save, and a failure there aborts. Both get the same roadset from
// SetUp before loading and the same calls from Exercise afterwards.
const int kLevel = 2;

class FuzzWorld : public WorldHost
{
public:
    dSpaceID GetRootSpace() override { return space; }
    dSpaceID space = nullptr;
};

// A flat strip of 3 x 2 vertices, x +- halfWidth, z -5 ... 5.
AnimatedModel* StripModel(float halfWidth)
{
    AnimatedModel* model = new AnimatedModel;
    model->m_noRenderResources = true;
    model->m_staticMeshCount = 1;
    model->m_meshes = new ModelMesh[1];
    model->m_meshCount = 1;
    model->m_skins.resize(2);
    model->m_skins[0].resize(1);
    model->m_skins[1].resize(1);
    ModelMesh& mesh = model->m_meshes[0];
    mesh.m_type = MESH_STATIC;
    mesh.m_materialSets = &model->m_skins;
    mesh.m_stride = 24;
    mesh.m_vertexFormat = 31;
    mesh.m_vertexCount = 6;
    mesh.m_vertices = static_cast<uint8_t*>(KAlloc(6 * 24));
    for (int k = 0; k < 6; ++k)
    {
        // Six floats fill the 24-byte stride. k % 3 - 1 runs -1, 0, 1 across the strip and k < 3
        // picks the row, so with halfWidth 2 vertex 5 gets x 2, z 5.
        const float v[6] = {halfWidth * float(k % 3 - 1), 0, k < 3 ? -5.0f : 5.0f, 0, 1, 0};
        memcpy(mesh.m_vertices + k * 24, v, 24);
    }
    mesh.m_drawVertices = mesh.m_vertices;
    mesh.m_drawVertexCount = 6;
    mesh.m_triangleCount = 4;
    // Twelve 16-bit indices take exactly 24 bytes, the size the memcpy below copies.
    mesh.m_triangles = static_cast<uint16_t*>(KAlloc(24));
    const uint16_t t[12] = {0, 3, 1, 1, 3, 4, 1, 4, 2, 2, 4, 5};
    memcpy(mesh.m_triangles, t, sizeof t);
    mesh.m_drawIndices = mesh.m_triangles;
    mesh.m_drawIndexCount = 12;
    return model;
}

struct Scenario
{
    FuzzSceneHost host;
    FuzzWorld world;
    FuzzLevel level;
};

void Exercise(RoadManager& manager)
{
    manager.UpdateVisibility();
    int32_t cells[kLevel * kLevel];
    // The quotient goes into the high 16 bits and the remainder into the low ones: i = 3 gives 1
    // << 16 | 1 = 65537.
    for (int i = 0; i < kLevel * kLevel; ++i)
        cells[i] = (i / kLevel) << 16 | (i % kLevel);
    for (int pass = 0; pass <= 5; ++pass)
        manager.DrawRoads(cells, kLevel * kLevel, pass, nullptr, pass == 3);
    manager.Validate();
}

void SetUp(RoadManager& manager, Landscape* land)
{
    manager.SetLandscape(land);
    manager.Init();
    Roadset* set = new Roadset;
    set->m_name = "asphalt";
    const float halves[4] = {2, 4, 6, 3};
    // halves is indexed by piece type, so ROAD_TYPE_COUNT must not exceed its four entries.
    for (int t = 0; t < ROAD_TYPE_COUNT; ++t)
        set->AddModel(t, StripModel(halves[t]));
    set->BuildEdgeTables();
    manager.AddRoadset(set);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    static Scenario* scenario = [] {
        Scenario* made = new Scenario;
        made->host.counting = true;
        made->level.size = kLevel;
        made->level.levelFloat = 0;
        made->host.device.SetFormatStride(31, 24);
        made->world.space = dSimpleSpaceCreate(nullptr);
        // With cleanup off, ODE does not destroy the geoms left in a space along with it; they
        // stay with their owners.
        dSpaceSetCleanup(made->world.space, 0);
        RegisterLandscapeClasses();
        if (!g_Kernel->FindClass("Landscape"))
            g_Kernel->RegisterClass(Landscape::GetStaticClass());
        return made;
    }();
    // Both hosts are in place before the landscape is made and are put back only after it is
    // deleted.
    ServerHost* previousHost = SetServerHost(&scenario->host);
    WorldHost* previousWorld = SetWorldHost(&scenario->world);
    Landscape* land = new Landscape;
    land->SetHost(&scenario->level);
    land->PrepareGrids(kLevel);
    land->InitCollision();

    const std::string& file = FuzzFile("roads");
    WriteFuzzFile(file, data, size);
    const std::string saved = file + "-saved";
    bool wrote = false;
    {
        RoadManager manager;
        SetUp(manager, land);
        if (manager.LoadRoadNodes(file.c_str()))
        {
            Exercise(manager);
            wrote = manager.SaveRoadNodes(saved.c_str());
        }
        // The manager lets go of the landscape, then the collision grid is made anew, so the
        // second manager starts on a fresh one.
        manager.SetLandscape(nullptr);
        land->DestroyCollisionGrid();
        land->InitCollision();
    }
    if (wrote)
    {
        RoadManager again;
        SetUp(again, land);
        if (!again.LoadRoadNodes(saved.c_str()))
        {
            fprintf(stderr, "a saved road-node file did not load\n");
            abort();
        }
        Exercise(again);
    }
    // Both managers have left their blocks by now, so neither outlives the landscape.
    delete land;
    // The host is shared by all inputs, so its statistics lines are reset after each.
    scenario->host.statistics.ResetLines();
    SetWorldHost(previousWorld);
    SetServerHost(previousHost);
    return 0;
}
