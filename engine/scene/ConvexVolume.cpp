/*
 * Describes a convex region by planes whose normals point outwards, so a point is inside when its
 * distance to no tested plane is positive. The setters fill the planes from a view or a polygon
 * and finish with RebuildCorners, which prepares the box tests and turns every plane on again.
 * Narrowing to a box then switches off planes that cannot cut anything inside that box, and the
 * later tests skip them. The same planes clip polygons, and the free functions at the end work in
 * x and y only.
 */
#include "scene/ConvexVolume.h"

#include "plugins/RenderDevice.h"
#include "scene/Clipping.h"
#include "scene/servers/ServerHost.h"

#include <cmath>

namespace {

// Slack that ClassifyBox allows before it rejects. A box whose nearest corner lies 30 units beyond
// a plane is still answered with 1, not 0.
const float CLASSIFY_MARGIN = 50.0f;

// The fourth element is the plane's distance along its normal, hence the subtraction. With a unit
// normal the result is a signed length, positive on the outer side.
float PlaneDistance(const float plane[4], const CVector& p)
{
    return plane[0] * p.x + plane[1] * p.y + plane[2] * p.z - plane[3];
}

// The epsilon under the root keeps a zero vector from causing a division by zero.
CVector Normalised(const CVector& v)
{
    return v * (1.0f / std::sqrt(v.LengthSq() + VECTOR_NORMALIZE_EPSILON));
}

}  // namespace

// The order of the points decides which side is outside. Points (0,0,0), (1,0,0) and (0,1,0) give
// the normal (0,0,1), so everything above z = 0 is outside.
void ConvexVolume::PlaneFromPoints(float out[4], const CVector& p0, const CVector& p1, const CVector& p2)
{
    CVector n = Normalised(CrossProduct(p1 - p0, p2 - p0));
    out[0] = n.x;
    out[1] = n.y;
    out[2] = n.z;
    out[3] = DotProduct(n, p1);
}

void ConvexVolume::PlaneFromViewNormal(float out[4], const CVector& n, const CMatrix& m, const CVector& origin,
                                       float offset)
{
    // Each world component is the normal dotted with a matrix row, which treats the columns of the
    // 3x3 part as the view axes in world space. For a pure rotation this undoes the world-to-view
    // turn.
    CVector w(n.x * m.m[0][0] + n.y * m.m[0][1] + n.z * m.m[0][2],
              n.x * m.m[1][0] + n.y * m.m[1][1] + n.z * m.m[1][2],
              n.x * m.m[2][0] + n.y * m.m[2][1] + n.z * m.m[2][2]);
    w = Normalised(w);
    out[0] = w.x;
    out[1] = w.y;
    out[2] = w.z;
    // The plane passes through the origin point and is then pushed along its own normal by offset.
    out[3] = DotProduct(w, origin) + offset;
}

// Negating the distance together with the normal leaves the plane where it is and swaps its sides.
// Corner choices depend on the signs of the normal, so RebuildCorners has to follow.
void ConvexVolume::ReversePlane(float plane[4])
{
    for (int i = 0; i < 4; ++i)
        plane[i] = -plane[i];
}

// A box holds its minimum in elements 0 to 2 and its maximum in 3 to 5. For each plane the first
// three indices name the corner furthest along the normal and the last three the opposite corner.
// A normal of (1,-1,0) gives 3, 1, 5 and then 0, 4, 2.
void ConvexVolume::RebuildCorners()
{
    for (unsigned i = 0; i < m_planeCount; ++i)
        for (int k = 0; k < 3; ++k)
        {
            bool positive = m_planes[i][k] >= 0.0f;
            m_cornerIndex[i][k] = positive ? k + 3 : k;
            m_cornerIndex[i][k + 3] = positive ? k : k + 3;
        }
    m_activeMask = 0xFFFFFFFFu;
}

void ConvexVolume::SetFrustum(const CVector& origin, const CMatrix& matrix, float fovX, float fovY, float nearZ,
                              float farZ)
{
    // Half the width and height of the view rectangle at nearZ; the angles are full angles in
    // radians.
    float e = static_cast<float>(nearZ * std::tan(static_cast<long double>(fovX) / 2));
    float h = static_cast<float>(nearZ * std::tan(static_cast<long double>(fovY) / 2));
    // The four side normals come first, then far and near. For the first, a point at depth nearZ
    // and height h gives 2*e*nearZ*h - 2*e*h*nearZ = 0, so it lies exactly on the plane.
    const CVector normals[6] = {
        {0, 2 * e * nearZ, -2 * e * h}, {0, -2 * e * nearZ, -2 * e * h}, {-2 * h * nearZ, 0, -2 * e * h},
        {2 * h * nearZ, 0, -2 * e * h}, {0, 0, 1},                       {0, 0, -1},
    };
    // The side planes pass through the eye and need no offset. The near normal points backwards,
    // hence the minus: with nearZ = 1, depth 0.5 gives a distance of 0.5 and is outside, while
    // depth 3 gives -2.
    const float offsets[6] = {0, 0, 0, 0, farZ, -nearZ};
    for (int i = 0; i < 6; ++i)
        PlaneFromViewNormal(m_planes[i], normals[i], matrix, origin, offsets[i]);
    m_planeCount = 6;
    RebuildCorners();
}

void ConvexVolume::SetFrustumFromCamera(float farZ, float scale, float nearZ, float fov)
{
    RenderDevice* device = ServerRenderDevice();
    // Without a device the volume keeps the planes it had.
    if (!device)
        return;
    RenderViewport viewport;
    device->GetViewport(&viewport);
    float w = static_cast<float>(viewport.width), h = static_cast<float>(viewport.height);
    float fovX = fov * scale, fovY = fov * scale;
    // The aspect ratio scales the angle itself. A 1600 by 800 viewport with fov 1 and scale 1
    // gives fovX 2 and fovY 1. The tests on h avoid dividing by a zero height.
    if (h > 0.0f && w > h)
        fovX = (w / h) * fov * scale;
    else if (h > 0.0f)
        fovY = (w / h) * fov * scale;
    SetFrustum(device->GetCameraPosition(), device->GetViewMatrix(), fovX, fovY, nearZ, farZ);
}

void ConvexVolume::SetFromPolygon(const CVector& eye, const CVector* points, int count, bool reversed)
{
    // One plane is kept free for the polygon's own plane, which is stored after the edge planes.
    if (count > CONVEX_MAX_PLANES - 1)
        count = CONVEX_MAX_PLANES - 1;
    if (count < 3)
        return;
    for (int i = 0; i < count; ++i)
    {
        // Each side plane contains the eye and one edge; the modulo joins the last point back to
        // the first.
        CVector n = CrossProduct(points[i] - eye, points[(i + 1) % count] - eye);
        if (n.LengthSq() < 1e-20f)
            continue;  // a degenerate edge leaves its plane as it was
        n = Normalised(n);
        m_planes[i][0] = n.x;
        m_planes[i][1] = n.y;
        m_planes[i][2] = n.z;
        m_planes[i][3] = DotProduct(n, eye);
    }
    PlaneFromPoints(m_planes[count], points[0], points[1], points[2]);
    // Only the polygon's own plane is turned round. The side planes keep the direction given by
    // the winding of the points.
    if (reversed)
        ReversePlane(m_planes[count]);
    m_planeCount = static_cast<unsigned>(count + 1);
    RebuildCorners();
}

bool ConvexVolume::IntersectsSphere(const CVector& centre, float radius) const
{
    // A sphere is rejected only when it lies wholly beyond a single plane, so one near an outer
    // edge of the volume can pass without touching it.
    for (unsigned i = 0; i < m_planeCount; ++i)
        if ((m_activeMask >> i & 1) && PlaneDistance(m_planes[i], centre) > radius)
            return false;
    return true;
}

bool ConvexVolume::ContainsPoint(const CVector& p) const
{
    for (unsigned i = 0; i < m_planeCount; ++i)
        if ((m_activeMask >> i & 1) && PlaneDistance(m_planes[i], p) > 0.0f)
            return false;
    return true;
}

// The largest distance that a corner of the shifted box has to this plane. Zero or less means that
// the whole box is on the inner side.
float ConvexVolume::OuterDistance(int plane, const float box[6], const CVector& offset) const
{
    const int32_t* c = m_cornerIndex[plane];
    return PlaneDistance(m_planes[plane], CVector(box[c[0]], box[c[1]], box[c[2]]) + offset);
}

// The smallest corner distance. Above zero the whole box is beyond the plane, and so outside the
// volume.
float ConvexVolume::InnerDistance(int plane, const float box[6], const CVector& offset) const
{
    const int32_t* c = m_cornerIndex[plane];
    return PlaneDistance(m_planes[plane], CVector(box[c[3]], box[c[4]], box[c[5]]) + offset);
}

// Answers 0 for outside, 1 for partly inside or undecided, and 2 for wholly inside. With
// rejectOnly the second pass is skipped, so 2 is not given even for a box that is fully inside.
int ConvexVolume::ClassifyBox(bool rejectOnly, const float box[6], const CVector& offset) const
{
    for (unsigned i = 0; i < m_planeCount; ++i)
        if ((m_activeMask >> i & 1) && InnerDistance(static_cast<int>(i), box, offset) > CLASSIFY_MARGIN)
            return 0;
    if (rejectOnly)
        return 1;
    if (m_planeCount == 0)
        return 2;
    for (unsigned i = 0; i < m_planeCount; ++i)
        if ((m_activeMask >> i & 1) && OuterDistance(static_cast<int>(i), box, offset) > 0.0f)
            return 1;
    return 2;
}

// A plane that has the whole box on its inner side cannot cut anything within the box, so its bit
// is cleared. This suits walking from a large box to the smaller ones it contains; RebuildCorners
// sets the bits again.
void ConvexVolume::NarrowToBox(const float box[6], const CVector& offset)
{
    for (unsigned i = 0; i < m_planeCount; ++i)
        if ((m_activeMask >> i & 1) && OuterDistance(static_cast<int>(i), box, offset) <= 0.0f)
            m_activeMask &= ~(1u << i);
}

// Uses no margin, unlike ClassifyBox: a box 30 units beyond a plane gives 0 here. A rejected box
// leaves the mask untouched, and a box wholly inside gives 1 and switches off the remaining
// planes.
int ConvexVolume::ClassifyBoxAndNarrow(const float box[6], const CVector& offset)
{
    for (unsigned i = 0; i < m_planeCount; ++i)
        if ((m_activeMask >> i & 1) && InnerDistance(static_cast<int>(i), box, offset) > 0.0f)
            return 0;
    NarrowToBox(box, offset);
    return 1;
}

// Moving a plane changes only its distance, by the part of the offset that runs along the normal.
// The normals stay, so the corner indices remain valid.
void ConvexVolume::Translate(const CVector& offset)
{
    for (unsigned i = 0; i < m_planeCount; ++i)
        m_planes[i][3] += m_planes[i][0] * offset.x + m_planes[i][1] * offset.y + m_planes[i][2] * offset.z;
}

int ConvexVolume::ClipPolygon(CVector* points, int count) const
{
    // Stops one plane short and leaves the last to ClipPolygonByLastPlane: the near plane after
    // SetFrustum, the polygon's own after SetFromPolygon. Writing i + 1 keeps the unsigned
    // comparison right when there are no planes.
    for (unsigned i = 0; i + 1 < m_planeCount && count > 2 && count <= CLIP_MAX_POINTS; ++i)
        if (m_activeMask >> i & 1)
            count = ClipPolygonByPlane(points, count, m_planes[i]);
    return count;
}

int ConvexVolume::ClipPolygonByLastPlane(CVector* points, int count) const
{
    if (m_planeCount == 0)
        return count;
    return ClipPolygonByPlane(points, count, m_planes[m_planeCount - 1]);
}

// ---------------------------------------------------------------------------
// Planar helpers

bool PointInConvexPolygon(const CVector* polygon, int count, const CVector& point)
{
    // The normal (dy, -dx) points to the right of each edge, so the polygon must run
    // counter-clockwise with y up. For the edge (0,0) to (1,0) the normal is (0,-1), and the point
    // (0.5,-1) has d = 1 and is outside.
    for (int i = 0; i < count; ++i)
    {
        const CVector& a = polygon[i];
        const CVector& b = polygon[(i + 1) % count];
        float dx = b.x - a.x, dy = b.y - a.y;
        float lengthSq = dx * dx + dy * dy;
        float nx = 0, ny = 0;
        if (lengthSq > 1e-5f)
        {
            float length = std::sqrt(lengthSq);
            nx = dy / length;
            ny = -dx / length;
        }
        float d = (point.x - a.x) * nx + (point.y - a.y) * ny;
        if (std::fabs(d) < 0.001f)
            return true;
        if (d > 0.0f)
            return false;
    }
    return true;
}

// The rectangle is minimum x, minimum y, maximum x, maximum y, and its border counts as inside.
// For 0, 0, 4, 4 the point (-1,5) gets 1 + 8 = 9.
int RectOutcode(const CVector& point, const float rect[4])
{
    int code = 0;
    if (point.x < rect[0])
        code |= 1;
    else if (point.x > rect[2])
        code |= 2;
    if (point.y < rect[1])
        code |= 4;
    else if (point.y > rect[3])
        code |= 8;
    return code;
}

bool ClipSegmentToRect(CVector segment[2], const float rect[4])
{
    // Each round moves one end onto one border line. An end needs at most two moves, one for x and
    // one for y, so four rounds are enough.
    for (int round = 0; round < 4; ++round)
    {
        int code0 = RectOutcode(segment[0], rect), code1 = RectOutcode(segment[1], rect);
        if (!(code0 | code1))
            return true;
        // A shared bit puts both ends beyond the same side, so the segment cannot cross the
        // rectangle.
        if (code0 & code1)
            return false;
        int end = code0 ? 0 : 1;
        int code = end == 0 ? code0 : code1;
        CVector& p = segment[end];
        const CVector& q = segment[1 - end];
        float dx = q.x - p.x, dy = q.y - p.y;
        // The divisor is not zero, because q lacks the bit that p has and so lies on the other
        // side of this line. With the rectangle 0, 0, 4, 4, p = (-2,1) and q = (2,3), p becomes
        // (0, 1 + 2*2/4) = (0,2).
        if (code & 1)
            p = CVector(rect[0], p.y + dy * (rect[0] - p.x) / dx, p.z);
        else if (code & 2)
            p = CVector(rect[2], p.y + dy * (rect[2] - p.x) / dx, p.z);
        else if (code & 4)
            p = CVector(p.x + dx * (rect[1] - p.y) / dy, rect[1], p.z);
        else
            p = CVector(p.x + dx * (rect[3] - p.y) / dy, rect[3], p.z);
    }
    // The fourth move is not tested inside the loop, so the answer is taken here. On false the
    // segment may already have been shortened.
    return !(RectOutcode(segment[0], rect) | RectOutcode(segment[1], rect));
}
