// Ray picking by a node's oriented box, and the clipper it shares with the
// projected-polygon batches.
#include "core/OrientedBox.h"
#include "scene/Clipping.h"
#include "scene/SgNode.h"

#include <cmath>

namespace {

// Points within 0.1 of a plane count as lying on it, which avoids splitting edges over rounding
// errors.
const float CLIP_ON_PLANE = 0.1f;
const float RAY_REACH = 20000.0f;

enum ClipSide
{
    CLIP_INSIDE,
    CLIP_OUTSIDE,
    CLIP_ON,
};

// The clipper's work area.
float g_distances[CLIP_MAX_POINTS];
// These buffers are shared by every call and overwritten each time, so two clips must not run at
// once.
ClipSide g_sides[CLIP_MAX_POINTS];
CVector g_output[CLIP_MAX_POINTS];

}  // namespace

// Cuts the polygon in place, keeping the side where the dot product with the normal is at most
// plane[3], and returns the new point count. A cut can add a point, so the array needs room for
// CLIP_MAX_POINTS, and input beyond that many points is ignored.
int ClipPolygonByPlane(CVector* points, int count, const float plane[4])
{
    if (count <= 0)
        return 0;
    if (count > CLIP_MAX_POINTS)
        count = CLIP_MAX_POINTS;
    const CVector n(plane[0], plane[1], plane[2]);
    int inside = 0, outside = 0;
    for (int i = 0; i < count; ++i)
    {
        float d = DotProduct(n, points[i]) - plane[3];
        g_distances[i] = d;
        g_sides[i] = d < -CLIP_ON_PLANE ? CLIP_INSIDE : d > CLIP_ON_PLANE ? CLIP_OUTSIDE : CLIP_ON;
        inside += g_sides[i] == CLIP_INSIDE;
        outside += g_sides[i] == CLIP_OUTSIDE;
    }
    if (outside == 0 || inside + outside == 0)
        return count;
    // Some points are outside and none is properly inside, so what remains could at most touch the
    // plane; it counts as fully clipped.
    if (inside == 0)
        return 0;
    int out = 0;
    for (int i = 0; i < count && out < CLIP_MAX_POINTS; ++i)
    {
        // The last point wraps to the first. A two-point segment is therefore walked both ways,
        // and a cut can turn it into three points, such as entry, end, entry.
        int j = (i + 1) % count;
        if (g_sides[i] != CLIP_OUTSIDE)
            g_output[out++] = points[i];
        // An edge gets a new point only if it runs from one side to the other. A point on the
        // plane has already been kept as it is.
        if (g_sides[i] == CLIP_ON || g_sides[j] == CLIP_ON || g_sides[j] == g_sides[i] || out >= CLIP_MAX_POINTS)
            continue;
        // Distances of 3 and -1 give t = 0.75, three quarters of the way to the next point. The
        // signs differ here, so the divisor is never zero.
        float t = g_distances[i] / (g_distances[i] - g_distances[j]);
        g_output[out++] = points[i] + (points[j] - points[i]) * t;
    }
    for (int i = 0; i < out; ++i)
        points[i] = g_output[i];
    return out;
}

// A minimum face is written with a negated normal: x >= min.x becomes -x <= -min.x. The count
// changes with each plane, and the first plane that leaves nothing ends the test.
bool ClipSegmentToBox(CVector* points, int& count, const CVector& min, const CVector& max)
{
    const float planes[6][4] = {
        {-1, 0, 0, -min.x}, {1, 0, 0, max.x}, {0, -1, 0, -min.y},
        {0, 1, 0, max.y},   {0, 0, -1, -min.z}, {0, 0, 1, max.z},
    };
    for (const auto& plane : planes)
    {
        count = ClipPolygonByPlane(points, count, plane);
        if (count == 0)
            return false;
    }
    return true;
}

// Returns the distance to the entry point, or -1 on a miss. Clipping keeps the entry point first,
// so points[0] is where the ray meets the box, or the origin itself, at distance 0, if that is
// inside. The reach is 20000 only for a direction of unit length.
float OrientedBoxRayDistance(const OrientedBox& box, const CVector& origin, const CVector& direction)
{
    // The segment runs from the origin 20000 units along the ray, both in
    // the box's frame.
    CVector points[CLIP_MAX_POINTS];
    points[0] = box.WorldToLocal(origin - box.position);
    points[1] = points[0] + box.WorldToLocal(direction) * RAY_REACH;
    int count = 2;
    if (!ClipSegmentToBox(points, count, box.min, box.max))
        return -1.0f;
    return (points[0] - box.WorldToLocal(origin - box.position)).Length();
}

// An origin inside the box returns -1 and leaves hit alone, so a node does not block a ray that
// starts within it. Otherwise hit is filled in before the ray is tested, so only a distance of 0
// or more means a real hit.
float SgNode::IntersectRay(const CVector& origin, const CVector& direction, SgNode** hit, void*)
{
    OrientedBox box;
    box.Set(m_box.Min(), m_box.Max(), m_worldMatrix, true);
    CVector a = box.WorldToLocal(origin - box.position);
    if (a.x >= box.min.x && a.x <= box.max.x && a.y >= box.min.y && a.y <= box.max.y && a.z >= box.min.z &&
        a.z <= box.max.z)
        return -1.0f;
    if (hit)
        *hit = this;
    return OrientedBoxRayDistance(box, origin, direction);
}

OrientedBox SgNode::GetOrientedBox() const
{
    OrientedBox box;
    box.Set(m_box.Min(), m_box.Max(), m_worldMatrix, true);
    return box;
}
