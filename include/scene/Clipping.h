#pragma once
// Clipping helpers of the ray picking and the projected-polygon batches.
// The clipper keeps a shared work area: not re-entrant, main thread only.
#include "core/CVector.h"

struct OrientedBox;

const int CLIP_MAX_POINTS = 32;

// Keeps the part of the polygon (at most 32 points, in place) on the side
// where n · p − w < 0, plane = (n, w); points within 0.1 of the plane count
// as on it. Answers the new count (0: nothing left).
int ClipPolygonByPlane(CVector* points, int count, const float plane[4]);
// Clips the segment to the box [min, max] by its six faces; false when
// nothing is left.
bool ClipSegmentToBox(CVector* points, int& count, const CVector& min, const CVector& max);
// Distance from origin to where the ray enters the box, -1 when it misses
// within 20000 units along direction.
float OrientedBoxRayDistance(const OrientedBox& box, const CVector& origin, const CVector& direction);
