#pragma once
// Landscape: the level's ground, a scene node of its own class. This is the
// part the scene code calls; every query answers as a landscape without a
// level does (height 0, a box left as it is, soil 255, nothing to move or
// unlink) until the landscape's own code fills it in.
#include "scene/SgNode.h"

#include <cstdint>

class Landscape : public SgNode
{
    DECLARE_RTCLASS(Landscape)
public:
    Object* Clone() override { return new Landscape(*this); }

    // Ground height at (x, z), clamped to the level.
    virtual float GetHeightClamped(float x, float z, int mode, int flags);
    // Fits the y range of box (min x, y, z, max x, y, z) to the ground
    // heights under its x-z extent.
    virtual void FitBoxToHeights(float box[6]);
    // The soil kind under (x, z); 255 where there is none.
    virtual uint8_t GetSoilAt(float x, float z);
    // Moves the physics geometries listed in the node's property 4357 to
    // its world transform.
    virtual void UpdateNodeGeomTransforms(SgNode* node);
    // Takes the node out of the collision cell (x, z); last marks the final
    // cell of the node's rectangle.
    virtual void UnlinkNodeFromCollisionCell(SgNode* node, int x, int z, bool last);
};
