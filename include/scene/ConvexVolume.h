#pragma once
// ConvexVolume: up to 26 planes bounding a convex region: a view pyramid
// built from a camera or a projector, or the volume swept from an eye point
// through a polygon. A point p is inside plane i when nᵢ·p − dᵢ ≤ 0 (the
// normals point out). Only the planes whose bit is set in the active mask
// take part in the tests; every builder activates all of its planes. A
// volume without planes contains everything.
#include "core/CMatrix.h"
#include "core/CVector.h"
#include "core/KernelAlloc.h"

#include <cstdint>

const int CONVEX_MAX_PLANES = 26;

class ConvexVolume
{
public:
    KERNEL_ALLOCATED

    // A view pyramid with its apex at origin opening along +z of the view
    // space matrix gives; the planes keep near ≤ z ≤ far.
    void SetFrustum(const CVector& origin, const CMatrix& matrix, float fovX, float fovY, float nearZ, float farZ);
    // SetFrustum from the render device's camera and viewport.
    void SetFrustumFromCamera(float farZ, float scale, float nearZ, float fov);
    // Planes through eye and each polygon edge, then the polygon's own plane
    // (reversed when asked); more than 25 points count as 25.
    void SetFromPolygon(const CVector& eye, const CVector* points, int count, bool reversed);

    bool IntersectsSphere(const CVector& centre, float radius) const;
    bool ContainsPoint(const CVector& p) const;
    // 0 outside (the inner corner more than 50 units out of some plane),
    // 1 partly inside, 2 wholly inside; rejectOnly answers 1 for anything
    // not rejected. box = min x, y, z, max x, y, z, moved by offset.
    int ClassifyBox(bool rejectOnly, const float box[6], const CVector& offset) const;
    // Switches off the planes the box wholly satisfies.
    void NarrowToBox(const float box[6], const CVector& offset);
    // 0 outside (no margin); otherwise narrows as NarrowToBox and answers 1.
    int ClassifyBoxAndNarrow(const float box[6], const CVector& offset);
    void ResetActivePlanes() { m_activeMask = 0xFFFFFFFFu; }
    uint32_t GetActiveMask() const { return m_activeMask; }
    void SetActiveMask(uint32_t mask) { m_activeMask = mask; }
    void Translate(const CVector& offset);
    // Clips a polygon (at most 32 points, in place) by every active plane
    // but the last; answers the new count.
    int ClipPolygon(CVector* points, int count) const;
    // Clips a polygon, or a two-point segment, by the last plane only.
    int ClipPolygonByLastPlane(CVector* points, int count) const;

    unsigned GetPlaneCount() const { return m_planeCount; }
    const float* GetPlane(int i) const { return m_planes[i]; }

    // The plane through three points and the plane of a view-space normal
    // carried to world space; both answer normal x, y, z and distance.
    static void PlaneFromPoints(float out[4], const CVector& p0, const CVector& p1, const CVector& p2);
    static void PlaneFromViewNormal(float out[4], const CVector& n, const CMatrix& m, const CVector& origin,
                                    float offset);
    static void ReversePlane(float plane[4]);

private:
    void RebuildCorners();
    float OuterDistance(int plane, const float box[6], const CVector& offset) const;
    float InnerDistance(int plane, const float box[6], const CVector& offset) const;

    float m_planes[CONVEX_MAX_PLANES][4] = {};
    int32_t m_cornerIndex[CONVEX_MAX_PLANES][6] = {};
    uint32_t m_activeMask = 0xFFFFFFFFu;
    unsigned m_planeCount = 0;
};

// Planar helpers on the x and y of their points.
// True when point lies inside the convex polygon or within 0.001 of an edge.
bool PointInConvexPolygon(const CVector* polygon, int count, const CVector& point);
// rect = min x, min y, max x, max y. Bits 1 left, 2 right, 4 below, 8 above.
int RectOutcode(const CVector& point, const float rect[4]);
// Moves the segment's ends onto the rectangle; false when it lies outside.
bool ClipSegmentToRect(CVector segment[2], const float rect[4]);
