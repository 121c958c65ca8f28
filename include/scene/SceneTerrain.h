#pragma once
// SceneTerrain: what the scene graph and its servers ask of the level's
// terrain. The terrain is a node of the scene (the trace line hits it as a
// node), and the landscape implements it; the scene reaches it through
// SceneWorld::GetLandscape and never names the landscape's class.
//
// The terrain's class record: the trace line tries the terrain's kind first
// and the scene's class registration puts it right after SgNode. The
// landscape sets it (SetSceneTerrainClass) before the classes are
// registered; while it is unset the scene has no terrain kind.
#include "core/CVector.h"
#include "scene/SgNode.h"

#include <cstdint>

class ShaderEffect;
class rtClass;

class SceneTerrain : public SgNode
{
public:
    // The ground height at (x, z), held inside the level.
    virtual float GetHeightClamped(float x, float z, int ignored, int deep) = 0;
    // Box: min x, y, z, max x, y, z; the y range is set from the ground
    // under it.
    virtual void FitBoxToHeights(float box[6]) = 0;
    // The soil kind under (x, z); 0 is water.
    virtual uint8_t GetSoilAt(float x, float z) = 0;
    // Start and end of the fade of the far terrain, in world units.
    virtual void GetViewDistances(float& start, float& end) const = 0;

    // ---- the collision cells' hooks for moving and removed nodes
    virtual void UpdateNodeGeomTransforms(SgNode* node) = 0;
    virtual void UnlinkNodeFromCollisionCell(SgNode* node, int x, int z, bool last) = 0;
    // The nearest ground hit at distance >= 0 along a unit direction in
    // collision cell (col, row); true and the distance in out on a hit.
    virtual bool TraceRayInCell(float& out, int col, int row, const CVector& origin, const CVector& direction,
                                bool testMeshes) = 0;

    // ---- the drawing servers' ground
    // The lowest and highest ground height of 128-unit cell (x, z); false
    // outside the level or while none is loaded.
    virtual bool GetCellHeightRange(int x, int z, float& low, float& high) const = 0;
    // One cell of a projectors or lights pass.
    virtual void DrawProjectedCell(int x, int z, ShaderEffect* program) = 0;
    // A ground sprite of half extents 0.5 / scale around position, turned by
    // angle (radians), drawn in colour.
    virtual void DrawSprite(uint32_t colour, const CVector& position, const float scale[2], float angle) = 0;
};

// The terrain's view distance in squares (4 ... 12), from the console
// variable lsViewDistanceDivider.
int ViewDistanceSquares();

// The class record of the level's terrain node; null while unset.
void SetSceneTerrainClass(rtClass* terrainClass);
rtClass* GetSceneTerrainClass();
