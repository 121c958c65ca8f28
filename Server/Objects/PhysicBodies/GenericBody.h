#pragma once
// GenericBody: a simple body of whatever geoms its records describe,
// massed as a sphere around its first geom.
#include "Server/Objects/PhysicBodies/SimplePhysicBody.h"

class GenericBody : public SimplePhysicBody
{
    DECLARE_RTCLASS(GenericBody)
public:
    // No geoms (the owner builds them from its records) and the mass of a
    // unit sphere.
    explicit GenericBody(float totalMass);
    // Refused.
    GenericBody();
    GenericBody(const GenericBody& other);
    ~GenericBody() override;
    Object* Clone() override;

    // A sphere of half the largest extent of the first geom's box; radius
    // 1 without geoms.
    void SetTotalMass(float totalMass) override;
};
