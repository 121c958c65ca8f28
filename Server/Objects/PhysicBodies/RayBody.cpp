#include "Server/Objects/PhysicBodies/RayBody.h"

#include "Server/Objects/PhysicBodies/PhysicHelpers.h"
#include "core/GeomTransform.h"

IMPLEMENT_REFUSED_RTCLASS(RayBody, SimplePhysicBody)

namespace {

// Every ray body has the same mass: the physics library checks a mass
// record each time it builds one, so it is built once and copied.
const dMass& UnitSphereMass()
{
    static const dMass mass = [] {
        dMass m;
        dMassSetSphereTotal(&m, 1.0, 1.0);
        return m;
    }();
    return mass;
}

}  // namespace

RayBody::RayBody(float length) : RayBody(length, CStr("BOX")) {}

RayBody::RayBody(float length, const CStr& modelName) : SimplePhysicBody(modelName)
{
    ReplaceFirstShape(CreateGeomRay(nullptr, &OnGeomMoved, length));
    m_mass = UnitSphereMass();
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
