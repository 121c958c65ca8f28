#include "landscape/Landscape.h"

IMPLEMENT_RTCLASS(Landscape, SgNode, nullptr)

float Landscape::GetHeightClamped(float, float, int, int)
{
    return 0.0f;
}

void Landscape::FitBoxToHeights(float*) {}

uint8_t Landscape::GetSoilAt(float, float)
{
    return 255;
}

void Landscape::UpdateNodeGeomTransforms(SgNode*) {}

void Landscape::UnlinkNodeFromCollisionCell(SgNode*, int, int, bool) {}
