#include "Server/Objects/PhysicBodies/RayBody.h"

#include "Server/Objects/PhysicBodies/PhysicHelpers.h"
#include "core/GeomTransform.h"

IMPLEMENT_REFUSED_RTCLASS(RayBody, SimplePhysicBody)

RayBody::RayBody(float length)
{
    ReplaceFirstShape(CreateGeomRay(nullptr, &OnGeomMoved, length));
    dMassSetSphereTotal(&m_mass, 1.0, 1.0);
}

RayBody::RayBody()
{
    AssertFailed("0", __FILE__, __LINE__);
}

RayBody::RayBody(const RayBody&) : SimplePhysicBody()
{
    AssertFailed("0", __FILE__, __LINE__);
}

RayBody::~RayBody() = default;

Object* RayBody::Clone()
{
    AssertFailed("0", __FILE__, __LINE__);
    return nullptr;
}

void RayBody::SetTotalMass(float)
{
    AssertFailed("0", __FILE__, __LINE__);
}
