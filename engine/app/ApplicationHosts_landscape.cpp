// The particle host's landscape group and model drawing, from the current
// world: its landscape's water and patches, the scene graph's 128-unit cells
// with their visibility marks and road sprite shader, and the world's roads.
// Without a world, or while no level is loaded, the interface's empty
// answers.
#include "app/ApplicationHosts.h"
#include "app/AppLookups.h"

#include "app/GameClient.h"
#include "landscape/Landscape.h"
#include "models/AnimatedModel.h"
#include "scene/SceneCell.h"
#include "scene/SceneGraph.h"
#include "world/World.h"

#include <cmath>

using applookup::CurrentWorld;

namespace {

Landscape* LoadedLandscape()
{
    World* world = CurrentWorld();
    Landscape* land = world ? world->GetLandscape() : nullptr;
    return land && land->GetLevelSize() > 0 ? land : nullptr;
}

SceneGraph* CurrentScene()
{
    World* world = CurrentWorld();
    return world ? world->GetSceneGraph() : nullptr;
}

// A water-cell coordinate as an index; -1 (the landscape's "outside") for
// what is not a finite number inside the grid, so no conversion overflows.
int CellIndex(float cell, int grid)
{
    if (!(cell >= 0.0f) || !(cell < static_cast<float>(grid)))
        return -1;
    return static_cast<int>(cell);
}

// Keeps the road pieces whose bounding sphere meets the sprite's.
class SphereReach : public SphereFilter
{
public:
    SphereReach(const CVector& centre, float radius) : m_centre(centre), m_radius(radius) {}
    bool Keep(const CVector& centre, float radius) const override
    {
        const CVector d = centre - m_centre;
        const float reach = radius + m_radius;
        return d.x * d.x + d.y * d.y + d.z * d.z <= reach * reach;
    }

private:
    CVector m_centre;
    float m_radius;
};

}  // namespace

void ApplicationParticleHost::DrawAnimatedModel(AnimatedModel* model, AnimatedModelInstance* instance,
                                                const CMatrix& local)
{
    if (model)
        model->Render(local, instance, 0, false);
}

bool ApplicationParticleHost::HasLandscape() { return LoadedLandscape() != nullptr; }

float ApplicationParticleHost::GetWaterLevel(float cellX, float cellZ)
{
    Landscape* land = LoadedLandscape();
    if (!land)
        return 0.0f;
    const int grid = land->GetCellGridSize();
    return land->GetWaterLevel(CellIndex(cellX, grid), CellIndex(cellZ, grid));
}

float ApplicationParticleHost::GetCellSize() { return SCENE_CELL_SIZE; }

int ApplicationParticleHost::GetCellGridSize()
{
    World* world = CurrentWorld();
    return world && LoadedLandscape() ? world->GetLandSize() : 0;
}

bool ApplicationParticleHost::IsCellVisible(int x, int z)
{
    SceneGraph* scene = CurrentScene();
    return scene && scene->IsCellVisible(x, z);
}

ShaderEffect* ApplicationParticleHost::GetRoadEffect()
{
    SceneGraph* scene = CurrentScene();
    return scene ? scene->m_roadSpriteShader : nullptr;
}

// The flag asks for the area objects' exclusion; the patches' force is the
// opposite.
void ApplicationParticleHost::DrawLandscapeArea(float centreX, float centreZ, float halfX, float halfZ,
                                                uint32_t colour, bool flag)
{
    if (Landscape* land = LoadedLandscape())
        land->DrawPatchesInRect(centreX, centreZ, halfX, halfZ, colour, !flag);
}

void ApplicationParticleHost::DrawRoads(const int32_t* cells, int count, int pass, const CVector& centre,
                                        float radius)
{
    World* world = CurrentWorld();
    if (!world || !cells || count <= 0)
        return;
    const SphereReach reach(centre, radius);
    world->DrawRoads(cells, count, pass, &reach);
}
