/*
 * Creates and resizes collision boxes, passing the sides through one helper in both cases so the
 * lower bound cannot differ, and reads lengths back from the library.
 */
#include "core/GeomBox.h"

#include <algorithm>

namespace {

const dReal kMinSide = 0.1f;

dReal Side(float length)
{
    // Zero and negative sides are raised too: 0.02 and -3 both give 0.1.
    return std::max(dReal(length), kMinSide);
}

}  // namespace

GeomBox* CreateGeomBox(dSpaceID space, const CVector& sides, OdeLayer::dGeomMovedCallback callback)
{
    return MakeGeomWrapper<GeomBox>([&] { return dCreateBox(space, Side(sides.x), Side(sides.y), Side(sides.z)); },
                                    callback);
}

CVector GeomBox::GetLengths() const
{
    dVector3 sides;
    dGeomBoxGetLengths(m_geom, sides);
    return CVector(float(sides[0]), float(sides[1]), float(sides[2]));
}

void GeomBox::SetLengths(const CVector& sides)
{
    OdeLayer::dGeomBoxSetLengths(m_geom, Side(sides.x), Side(sides.y), Side(sides.z));
}
