/*
 * Builds a body that starts without geoms and takes its mass as a sphere sized from its first
 * geom; default construction, copying and cloning only assert.
 */
#include "Server/Objects/PhysicBodies/GenericBody.h"

#include "core/GeomTransform.h"

#include <algorithm>

IMPLEMENT_REFUSED_RTCLASS(GenericBody, SimplePhysicBody)

GenericBody::GenericBody(float totalMass)
{
    DestroyGeoms();
    SetTotalMass(totalMass);
}

GenericBody::GenericBody()
{
    AssertFailed("0", __FILE__, __LINE__);
}

GenericBody::GenericBody(const GenericBody&) : SimplePhysicBody()
{
    AssertFailed("0", __FILE__, __LINE__);
}

GenericBody::~GenericBody() = default;

Object* GenericBody::Clone()
{
    AssertFailed("0", __FILE__, __LINE__);
    return nullptr;
}

void GenericBody::SetTotalMass(float totalMass)
{
    float radius = 1.0f;
    if (!m_geoms.empty())
    {
        const AABB box = m_geoms.front()->GetAABB();
        const CVector extent = box.max - box.min;
        // A box of 2 x 4 x 6 gives radius 3; geoms after the first do not count.
        radius = std::max(extent.x, std::max(extent.y, extent.z)) * 0.5f;
    }
    dMassSetSphereTotal(&m_mass, totalMass, radius);
}
