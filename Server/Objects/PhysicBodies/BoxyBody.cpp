/*
 * Builds a body around a single box geom and gives it the mass of a solid box. The constructor
 * takes the sides from the first record, while SetTotalMass reads them back from the geom. Default
 * construction, copying and cloning end in an assertion.
 */
#include "Server/Objects/PhysicBodies/BoxyBody.h"

#include "core/GeomBox.h"
#include "core/GeomTransform.h"

#include <algorithm>

IMPLEMENT_REFUSED_RTCLASS(BoxyBody, SimplePhysicBody)

namespace {

// The library's contacts degrade on flatter boxes; the mass follows the
// box the geom really is.
const float kMinSide = 0.1f;

}  // namespace

BoxyBody::BoxyBody(const ModelGeomInfos& records, float totalMass)
{
    const CVector sides = records.empty() ? CVector(kMinSide, kMinSide, kMinSide) : records.front().m_sizes;
    ReplaceFirstShape(CreateGeomBox(nullptr, sides, nullptr));
    SetGeomSizes(records);
    // Massed with the clamped sides: a record of 2 x 0.02 x 1 weighs in as 2 x 0.1 x 1.
    dMassSetBoxTotal(&m_mass, totalMass, std::max(sides.x, kMinSide), std::max(sides.y, kMinSide),
                     std::max(sides.z, kMinSide));
}

BoxyBody::BoxyBody()
{
    AssertFailed("0", __FILE__, __LINE__);
}

BoxyBody::BoxyBody(const BoxyBody&) : SimplePhysicBody()
{
    AssertFailed("0", __FILE__, __LINE__);
}

BoxyBody::~BoxyBody() = default;

Object* BoxyBody::Clone()
{
    AssertFailed("0", __FILE__, __LINE__);
    return nullptr;
}

void BoxyBody::SetTotalMass(float totalMass)
{
    // The class check guards the cast below; with no box in first place the mass stays as it was.
    if (m_geoms.empty() || !m_geoms.front()->GetInner() || m_geoms.front()->GetInner()->GetClass() != dBoxClass)
        return;
    const CVector sides = static_cast<GeomBox*>(m_geoms.front()->GetInner())->GetLengths();
    dMassSetBoxTotal(&m_mass, totalMass, sides.x, sides.y, sides.z);
}
