#pragma once
// OrientedBox: a box turned and placed by a matrix: a position, three axis
// vectors (the columns of the matrix's upper 3 × 3) and a min and max corner
// measured along those axes from the position.
#include "core/CMatrix.h"
#include "core/CVector.h"

// An axis-aligned box: min and max corners. A box being accumulated starts
// inverted at +-10000 and is widened point by point.
struct AABB
{
    CVector min{10000, 10000, 10000};
    CVector max{-10000, -10000, -10000};

    void Add(const CVector& p)
    {
        min = CVector(p.x < min.x ? p.x : min.x, p.y < min.y ? p.y : min.y, p.z < min.z ? p.z : min.z);
        max = CVector(p.x > max.x ? p.x : max.x, p.y > max.y ? p.y : max.y, p.z > max.z ? p.z : max.z);
    }
    // The smaller minimum and the larger maximum on each axis.
    void Merge(const AABB& other)
    {
        Add(other.min);
        Add(other.max);
    }
    // Inside (edges included) on x and y; z is not tested.
    bool ContainsXY(const CVector& p) const { return min.x <= p.x && p.x <= max.x && min.y <= p.y && p.y <= max.y; }
};

struct OrientedBox
{
    CVector position{0, 0, 0};
    CVector axis[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    CVector min{0, 0, 0};
    CVector max{0, 0, 0};

    // With normalizeOnly each axis is divided by sqrt(|axis|² + 1.1920929e-7)
    // and the corners stay; without it the axes become unit vectors and the
    // corners take their lengths (the scale moves into the extents).
    void Set(const CVector& boxMin, const CVector& boxMax, const CMatrix& m, bool normalizeOnly);
    void SetFromAABB(const AABB& box, const CMatrix& m, bool normalizeOnly) { Set(box.min, box.max, m, normalizeOnly); }
    // The world box around the eight placed corners.
    AABB GetAABB() const;
    // Whether the point, taken into the box's frame, lies within the box's
    // x and y extents (edges included); the local z is not tested.
    bool ContainsXY(const CVector& p) const;
    // v in the box's frame: (row j of the axis matrix) · v for j = 0, 1, 2;
    // a point is taken relative to the position first.
    CVector WorldToLocal(const CVector& v) const
    {
        return CVector(axis[0].x * v.x + axis[1].x * v.y + axis[2].x * v.z,
                       axis[0].y * v.x + axis[1].y * v.y + axis[2].y * v.z,
                       axis[0].z * v.x + axis[1].z * v.y + axis[2].z * v.z);
    }
};
