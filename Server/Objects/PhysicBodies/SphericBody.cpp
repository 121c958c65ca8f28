/*
 * Builds a body from one sphere: the constructor puts the geom into the first transform, then
 * applies the records and fills the mass record.
 */
#include "Server/Objects/PhysicBodies/SphericBody.h"

#include "core/GeomSphere.h"
#include "core/GeomTransform.h"

IMPLEMENT_REFUSED_RTCLASS(SphericBody, SimplePhysicBody)

SphericBody::SphericBody(const ModelGeomInfos& records, float totalMass)
{
    const float radius = records.empty() ? 0.0f : records.front().m_radius;
    ReplaceFirstShape(CreateGeomSphere(nullptr, nullptr, radius));
    SetGeomSizes(records);
    dMassSetSphereTotal(&m_mass, totalMass, radius);
}

SphericBody::SphericBody()
{
    AssertFailed("0", __FILE__, __LINE__);
}

SphericBody::SphericBody(const SphericBody&) : SimplePhysicBody()
{
    AssertFailed("0", __FILE__, __LINE__);
}

SphericBody::~SphericBody() = default;

Object* SphericBody::Clone()
{
    AssertFailed("0", __FILE__, __LINE__);
    return nullptr;
}

void SphericBody::SetTotalMass(float totalMass)
{
    // The class check makes the cast below valid. Without a sphere in the first transform the mass
    // record stays as it was.
    if (m_geoms.empty() || !m_geoms.front()->GetInner() ||
        m_geoms.front()->GetInner()->GetClass() != dSphereClass)
        return;
    dMassSetSphereTotal(&m_mass, totalMass, static_cast<GeomSphere*>(m_geoms.front()->GetInner())->GetRadius());
}
