#pragma once
// SphericBody: a simple body that is one sphere, massed as that sphere.
#include "Server/Objects/PhysicBodies/SimplePhysicBody.h"

class SphericBody : public SimplePhysicBody
{
    DECLARE_RTCLASS(SphericBody)
public:
    // A sphere of the first record's radius, the records applied, and the
    // mass of a sphere of that radius.
    SphericBody(const ModelGeomInfos& records, float totalMass);
    // Refused.
    SphericBody();
    SphericBody(const SphericBody& other);
    ~SphericBody() override;
    Object* Clone() override;

    // A sphere of the first geom's radius.
    void SetTotalMass(float totalMass) override;
};
